/*
 * Builds dialogs, controls and message boxes from table rows. Each row sets colours first, then
 * creates the window, then applies an optional font and image from the UI folder in the archive.
 * cqAddControl picks the window class from the row's kind, and cqAddControls runs the rows in
 * order. Message boxes are created on the display and input, then pushed on the dialog manager
 * with a caller's parameter.
 */
#include "app/cqScreenKit.h"

#include "app/cqDlgMessage.h"
#include "ui/ssControls.h"
#include "ui/ssKeyboard.h"
#include "ui/ssScrollBar.h"
#include "ui/ssSelector.h"

// Five bevel colours, running from white down to the darkest grey.
const uint32_t cqScreenBevels[5] = {0xFFFFFF, 0xE0E0E0, 0xD3D3D3, 0x7F7F7F, 0x3F3F3F};

namespace {

// Both builders call this before Create, so the colours are set on the window ahead of its
// creation.
void SetColours(ssWindow& w, uint32_t text, uint32_t back, uint32_t colour3, const uint32_t* bevels)
{
    w.SetTextColor(text);
    w.SetBackColor(back);
    w.SetTextColor3(colour3);
    if (bevels != nullptr)
        w.SetBevelColors(bevels);
}

// Null and empty strings count alike, so either one keeps the inherited font.
bool Named(const char16_t* s) { return s != nullptr && s[0] != 0; }

}  // namespace

bool cqCreateDialog(ssDialog& dlg, ssDisplay* display, ssInput* input, const cqDialogRow& row)
{
    dlg.m_Input = input;
    SetColours(dlg, row.textColour, row.back, row.colour3, row.bevels);
    // The qualified call runs ssWindow's Create directly, not any override in the dialog's class.
    if (!dlg.ssWindow::Create(display, nullptr, row.rect, row.text, ssKindDialog, row.style, row.exstyle, row.id, 0))
        return false;
    if (Named(row.font))
        dlg.SetFontByName(row.font, cqUiFolder, cqUiArchive);
    // A missing background leaves the dialog's face colour.
    if (row.image != nullptr)
        dlg.SetImageByName(row.image, cqUiFolder, cqUiArchive);
    return true;
}

ssWindow* cqAddControl(ssWindow& parent, ssDisplay* display, const cqControlRow& row)
{
    ssWindow* w = nullptr;
    switch (row.kind) {
    case ssKindStatic: w = new ssStatic; break;
    case ssKindPicture: w = new ssPicture; break;
    case ssKindButton: w = new ssButton; break;
    case ssKindSelector: w = new ssSelector; break;
    case ssKindListBox: w = new ssListBox; break;
    case ssKindKeyboard: w = new ssKeyboard; break;
    // An unknown kind returns null before anything is allocated, so cqAddControls fails on that
    // row.
    default: return nullptr;
    }
    SetColours(*w, row.textColour, row.back, row.colour3, row.bevels);
    if (!w->Create(display, &parent, row.rect, row.text, row.kind, row.style, row.exstyle, row.id, 0)) {
        // The window is deleted here only when RemoveChild reports false.
        if (!parent.RemoveChild(w))
            delete w;
        return nullptr;
    }
    if (Named(row.font))
        w->SetFontByName(row.font, cqUiFolder, cqUiArchive);
    // A missing icon leaves the picture at its given size.
    if (row.image != nullptr)
        w->SetImageByName(row.image, cqUiFolder, cqUiArchive);
    return w;
}

bool cqAddControls(ssWindow& parent, ssDisplay* display, const cqControlRow* rows, int count)
{
    // A count of zero or less creates nothing and returns true. Controls made before a failing row
    // stay attached to the parent.
    for (int i = 0; i < count; ++i)
        if (cqAddControl(parent, display, rows[i]) == nullptr)
            return false;
    return true;
}

void cqLinkVertical(const ssDialog& dlg, uint32_t id, uint32_t up, uint32_t down)
{
    ssWindow* w = dlg.GetChild(id);
    if (w == nullptr)
        return;
    // An id of 0 clears that neighbour.
    w->m_Up = up != 0 ? dlg.GetChild(up) : nullptr;
    w->m_Down = down != 0 ? dlg.GetChild(down) : nullptr;
}

namespace {

void ShowBox(ssDlgMan* manager, ssDisplay* display, ssInput* input, const char16_t* caption, const char16_t* text,
             int buttons, uint32_t parameter)
{
    if (manager == nullptr)
        return;
    auto* box = new cqDlgMessage;
    // When creation fails, the box is freed and nothing is pushed, with no error reported to the
    // caller.
    if (!box->Create(display, input)) {
        delete box;
        return;
    }
    box->SetContent(caption, text, buttons);
    manager->PushDialog(box, parameter);
}

}  // namespace

void cqShowOkBox(ssDlgMan* manager, ssDisplay* display, ssInput* input, const char16_t* caption,
                 const char16_t* text)
{
    // One button, with parameter 0.
    ShowBox(manager, display, input, caption, text, 1, 0);
}

void cqAskYesNo(ssDlgMan* manager, ssDisplay* display, ssInput* input, const char16_t* caption,
                const char16_t* text, uint32_t parameter)
{
    // Two buttons, and the caller's parameter travels with the push.
    ShowBox(manager, display, input, caption, text, 2, parameter);
}
