// ssKeyboard: the text-entry control. An edit line showing a caption (the
// window's text) and the text typed so far, and, while open, a panel of 40
// key buttons below it. Letters are capitalised at the start of each word.
#pragma once

#include "ui/ssControls.h"

constexpr int ssKeyboardKeyCount = 40;
constexpr int ssKeyboardBufferSize = 256;

// Key ids.
constexpr uint32_t ssKeyFirst = 1000;
constexpr uint32_t ssKeyDel = 1010;
constexpr uint32_t ssKeyDone = 1021;
constexpr uint32_t ssKeyShift = 1031;
constexpr uint32_t ssKeySpace = 1039;

class ssKeyboard : public ssWindow {
public:
    ssKeyboard() = default;
    ~ssKeyboard() override = default;
    bool Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect, const char16_t* text,
                uint32_t kind, uint32_t style, uint32_t exstyle, uint32_t id,
                uintptr_t user) override;
    int Draw(const ssRect& dirty) override;
    int Invalidate() override;
    int InvalidateRect(const ssRect& rect) override;
    int Layout() override;
    int OnStylusDown(uint32_t keys, ssPoint point) override;
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    int OnSetFocus(ssWindow* previous) override;
    bool HitTest(ssPoint point) const override;
    int Activate() override;
    void TrackChildUnderPoint(ssPoint point) override;
    bool TakesText() const override { return m_Open != 0; }

    void SetMaxLength(int n);
    void SetMaxWidth(int pixels) { m_MaxWidth = pixels; }
    // The edit buffer (the caption is the window text). Setting it does not
    // repaint.
    void SetEditText(const char16_t* text);
    void GetEditText(char16_t* buffer, size_t capacity) const;
    const char16_t* EditText() const { return m_Buffer; }
    void SetOpen(bool open);
    void ShowKeys(bool show);
    ssButton* Key(uint32_t id) const
    {
        return id >= ssKeyFirst && id < ssKeyFirst + ssKeyboardKeyCount ? m_Keys[id - ssKeyFirst] : nullptr;
    }

    void KeyFocusUp() { KeyFocus(0); }
    void KeyFocusDown() { KeyFocus(1); }
    void KeyFocusLeft() { KeyFocus(2); }
    void KeyFocusRight() { KeyFocus(3); }

    ssButton* m_Keys[ssKeyboardKeyCount] = {};
    ssRect m_Edit = {0, 0, 0, 0};
    ssRect m_KeysRect = {0, 0, 0, 0};
    uint8_t m_Open = 1;
    uint8_t m_Built = 0;
    int32_t m_MaxLength = 16;
    int32_t m_MaxWidth = 0;
    uint32_t m_LowerCase = 0;
    // Set when the arrows last moved the key focus, cleared when a key of
    // the computer's keyboard types: Enter then presses the chosen key, or
    // accepts the text.
    uint8_t m_KeyChosen = 0;
    char16_t m_Buffer[ssKeyboardBufferSize] = {};

private:
    bool FitsWidth(const char16_t* text) const;
    void Append(char16_t c);
    void SetLowerCase(uint32_t lower);
    void Type(uint32_t id, uintptr_t lParam);
    void Close(uint32_t code, uintptr_t lParam);
    // 0 up, 1 down, 2 left, 3 right.
    void KeyFocus(int direction);
    void TypeKeyCode(uint32_t code, uintptr_t lParam);
    void MeasureM(int& mw, int& mh) const;
};
