// The simplest controls: ssButton (push, check and box buttons, with text or
// an arrow glyph), ssStatic (a label with wrapping and alignment) and
// ssPicture (an image that acts as a button and glows while focused).
#pragma once

#include "ui/ssWindow.h"

// Button style bits.
constexpr uint32_t ssBsCheckBox = 0x0002;
constexpr uint32_t ssBsRadio = 0x0004;
constexpr uint32_t ssBsLeft = 0x0100;
constexpr uint32_t ssBsRight = 0x0200;
constexpr uint32_t ssBsCenter = 0x0300;
constexpr uint32_t ssBsTop = 0x0400;
constexpr uint32_t ssBsBottom = 0x0800;
constexpr uint32_t ssBsVCenter = 0x0C00;
constexpr uint32_t ssBsFlat = 0x8000;

// Static style bits.
constexpr uint32_t ssSsCenter = 0x0001;
constexpr uint32_t ssSsRight = 0x0002;
constexpr uint32_t ssSsNoWrap = 0x000C;
constexpr uint32_t ssSsCenterImage = 0x0200;

// Picture style bits.
constexpr uint32_t ssPsSizeToImage = 0x0002;

class ssButton : public ssWindow {
public:
    bool Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect, const char16_t* text,
                uint32_t kind, uint32_t style, uint32_t exstyle, uint32_t id,
                uintptr_t user) override;
    int Draw(const ssRect& dirty) override;
    int Layout() override;
    int OnStylusMove(uint32_t keys, ssPoint point) override;
    int OnStylusDown(uint32_t keys, ssPoint point) override;
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    int OnKillFocus() override;
    int Activate() override;

    bool IsPushButton() const { return (m_Style & (ssBsCheckBox | ssBsRadio)) == 0; }

    uint32_t m_Pressed = 0;
    ssRect m_Box = {0, 0, 0, 0};

private:
    void DrawLabel(uint32_t glyph, uint32_t second, int dx, int dy, const ssRect& textClip);
    void DrawGlyph(const ssRect& box);
};

class ssStatic : public ssWindow {
public:
    int Draw(const ssRect& dirty) override;
    int InvalidateRect(const ssRect& rect) override;
    int Layout() override;
    // Keeps as much room between a bordered text and the right and bottom
    // of its border as at the left and top (a page of wrapped text).
    void SetEvenMargins(bool even);

    ssRect m_TextRect = {0, 0, 0, 0};
    uint8_t m_EvenMargins = 0;
};

class ssPicture : public ssWindow {
public:
    int Draw(const ssRect& dirty) override;
    int Invalidate() override;
    int Layout() override;
    int OnStylusDown(uint32_t keys, ssPoint point) override;
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    int OnSetFocus(ssWindow* previous) override;
    int OnKillFocus() override;
    int Activate() override;
};

// The start of a control's drawing. A visible control without a parent
// brackets its drawing with the display's begin, flip and end; the drawing
// goes ahead (the object tests true) when the control is visible and
// `area` meets the dirty rectangle, inside m_Clip, their overlap.
class ssDrawBracket {
public:
    ssDrawBracket(ssWindow& w, const ssRect& dirty, const ssRect& area);
    ~ssDrawBracket();
    ssDrawBracket(const ssDrawBracket&) = delete;
    ssDrawBracket& operator=(const ssDrawBracket&) = delete;
    explicit operator bool() const { return m_Draw; }

    ssRect m_Clip = {0, 0, 0, 0};

private:
    ssWindow& m_Window;
    bool m_Bracketed = false;
    bool m_Draw = false;
};
