// What every menu screen is built from: a table row per control (kind, id,
// text, rectangle in 16.16 fractions of the logical screen, styles,
// colours, font, image, bevels), the dialog's own row, and the pushing of
// the next screen above the one that opens it.
#pragma once

#include <cstdint>

#include "ui/ssDialog.h"

class ssInput;

// Every screen's images and fonts come from here.
constexpr const char16_t* cqUiFolder = u"UI";
constexpr const char16_t* cqUiArchive = u"res.ark";

// The bevel colours most screens give their frames.
extern const uint32_t cqScreenBevels[5];

struct cqControlRow {
    uint32_t kind;           // ssKindStatic, ssKindPicture, ssKindButton, ssKindSelector,
                             // ssKindListBox or ssKindKeyboard
    uint32_t id;
    const char16_t* text;
    ssRect rect;
    uint32_t style, exstyle;
    uint32_t textColour, back, colour3;
    const char16_t* font;    // null or empty: the parent's
    const char16_t* image;   // null: none
    const uint32_t* bevels;  // null: the defaults
};

struct cqDialogRow {
    uint32_t id;
    const char16_t* text;
    ssRect rect;
    uint32_t style, exstyle;
    uint32_t textColour, back, colour3;
    const char16_t* font;    // null or empty: the display's first font
    const char16_t* image;   // null: none
    const uint32_t* bevels;  // null: the defaults
};

// Creates the dialog itself; false when it cannot be created.
bool cqCreateDialog(ssDialog& dlg, ssDisplay* display, ssInput* input, const cqDialogRow& row);
// Creates one control as a child of `parent`; null when it cannot be created.
ssWindow* cqAddControl(ssWindow& parent, ssDisplay* display, const cqControlRow& row);
// Creates the rows in order; false at the first that fails.
bool cqAddControls(ssWindow& parent, ssDisplay* display, const cqControlRow* rows, int count);
template <int N>
bool cqAddControls(ssWindow& parent, ssDisplay* display, const cqControlRow (&rows)[N])
{
    return cqAddControls(parent, display, rows, N);
}
// Sets the up and down neighbours of the child `id` (0: none).
void cqLinkVertical(const ssDialog& dlg, uint32_t id, uint32_t up, uint32_t down);

// Builds `screen` on the opener's display and input and pushes it on the
// opener's manager above it, then invalidates the opener. The screen is
// deleted when it cannot be built or there is no manager. Returns the
// screen, or null.
template <class T>
T* cqOpenScreen(ssDialog& opener, T* screen)
{
    if (opener.m_Owner == nullptr || !screen->Create(opener.m_Display, opener.m_Input)) {
        delete screen;
        return nullptr;
    }
    opener.m_Owner->PushDialog(screen, 0);
    opener.Invalidate();
    return screen;
}

// The OK message box over the top of `manager`.
void cqShowOkBox(ssDlgMan* manager, ssDisplay* display, ssInput* input, const char16_t* caption,
                 const char16_t* text);
// The Yes/No message box over the top of `manager`. The screen below hears
// the answer as ssMsgDialogClosed: `parameter` in the high half of wParam,
// ssResultOK (Yes) or ssResultCancel (No) in lParam.
void cqAskYesNo(ssDlgMan* manager, ssDisplay* display, ssInput* input, const char16_t* caption,
                const char16_t* text, uint32_t parameter);

// The command messages a screen reads: notification code and control id.
inline uint32_t cqCommandId(uintptr_t wParam) { return static_cast<uint32_t>(wParam & 0xFFFF); }
inline uint32_t cqCommandCode(uintptr_t wParam) { return static_cast<uint32_t>((wParam >> 16) & 0xFFFF); }
