/*
 * Builds the two first-run welcome pages, each a full-screen dialog filled from a table of control
 * rows. Create builds the dialog and then adds the rows. OnMessage handles the dialog's init by
 * mapping both soft keys to the page's Next icon, and a click on that icon ends the page with an
 * OK result. Every other message goes to the base dialog.
 */
#include "app/cqDlgWelcome.h"

#include <iterator>

#include "app/cqScreenKit.h"

namespace {

// Five bevel colours handed only to the first picture row of each page; every other row passes
// null.
constexpr uint32_t kTitleBevels[5] = {0xFFFFFF, 0xE0E0E0, 0, 0x7F7F7F, 0x3F3F3F};
constexpr uint32_t kGrey = 0xD3D3D3;

// The Home.tga picture is given id 2, the id that cqDlgWelcomeMenu::OnMessage and OnInitDialog use
// for Next. Changing that id here means changing it there too.
const cqControlRow kMenuPage[] = {
    {ssKindPicture, 3, u"Test Picture", {0xD99, 0x555, 0xF333, 0x3666}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, kTitleBevels},
    {ssKindPicture, 0, u"Test Picture", {0x400, 0x5444, 0xFA66, 0xE111}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, nullptr},
    {ssKindStatic, 0, u"Welcome To", {0xD99, 0x888, 0xF333, 0x2000}, 0x10000201, 0x200020, 0xFFFF00, kGrey, 0,
     u"Cornerstone12", nullptr, nullptr},
    {ssKindStatic, 0, u"Cuestria", {0xD99, 0x1999, 0xF333, 0x3666}, 0x10000201, 0x200020, 0xFFFF00, kGrey, 0,
     u"Cornerstone12", nullptr, nullptr},
    {ssKindStatic, 0,
     u"Click with the stylus to activate a menu selection.  Click the arrows to the right or left of an item to "
     u"change it.",
     {0x8CC, 0x6000, 0xF999, 0x9777}, 0x10000200, 0x20, 0xFFFFFF, kGrey, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Click the 3 ball icon for the next menu.", {0x8CC, 0x9BBB, 0xF999, 0xB888}, 0x10000200,
     0x20, 0xFFFFFF, kGrey, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Click the 9 ball icon for the previous menu.", {0x8CC, 0xBEEE, 0xF999, 0xDBBB},
     0x10000200, 0x20, 0xFFFFFF, kGrey, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 2, u"Test Picture", {0xB333, 0xE222, 0xC666, 0xFBBB}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"cornerstone10", u"Home.tga", nullptr},
    {ssKindStatic, 0, u"Next", {0xD0CC, 0xE888, 0xF0CC, 0xFCCC}, 0x10000200, 0x20, 0xFFFFFF, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Menu Controls", {0x599, 0x3AAA, 0xAD99, 0x5777}, 0x10000200, 0x200020, 0xFFFFFF, kGrey, 0,
     u"Cornerstone10", nullptr, nullptr},
};

// The same layout as the menu page, but the Home.tga picture here has id 6. That is the id
// cqDlgWelcomeGame watches for and gives to both soft keys.
const cqControlRow kGamePage[] = {
    {ssKindPicture, 0, u"Test Picture", {0xD99, 0x555, 0xF333, 0x3666}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, kTitleBevels},
    {ssKindStatic, 2, u"Cuestria", {0xD99, 0x1999, 0xF333, 0x3666}, 0x10000201, 0x200020, 0xFFFF00, kGrey, 0,
     u"Cornerstone12", nullptr, nullptr},
    {ssKindStatic, 3, u"Welcome To", {0xD99, 0x888, 0xF333, 0x2000}, 0x10000201, 0x200020, 0xFFFF00, kGrey, 0,
     u"Cornerstone12", nullptr, nullptr},
    {ssKindPicture, 4, u"Test Picture", {0x400, 0x5AAA, 0xF8CC, 0xE222}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, nullptr},
    {ssKindStatic, 5, u"Game Controls", {0x666, 0x4000, 0xAE66, 0x5CCC}, 0x10000200, 0x200020, 0xFFFFFF, kGrey, 0,
     u"Cornerstone10", nullptr, nullptr},
    {ssKindPicture, 6, u"Test Picture", {0xB333, 0xE222, 0xC666, 0xFBBB}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"cornerstone10", u"Home.tga", nullptr},
    {ssKindStatic, 7, u"Next", {0xD0CC, 0xE888, 0xF0CC, 0xFCCC}, 0x10000200, 0x20, 0xFFFFFF, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0,
     u"Drag the stylus left and right on the screen to adjust your aim.  Grab the cue shaft and pull back and "
     u"push through to shoot the ball.  Grab the cue tip to adjust its position and put spin on the ball.",
     {0xA66, 0x6666, 0xF666, 0xC666}, 0x10000000, 0x20, 0xFFFFFF, kGrey, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Other functions detailed in Help.", {0xA66, 0xC444, 0xEC00, 0xD777}, 0x10000200, 0x20,
     0xFFFFFF, kGrey, 0, u"Cornerstone8", nullptr, nullptr},
};

// Both pages share one dialog row that spans the whole normalised screen, {0, 0, 0x10000,
// 0x10000}, over the Tarrowick.tga backdrop. Only the id and the font differ between the two
// pages.
bool BuildPage(ssDialog& dlg, ssDisplay* display, ssInput* input, uint32_t id, const char16_t* font,
               const cqControlRow* rows, int count)
{
    const cqDialogRow dialog = {id, u"Dialog", {0, 0, 0x10000, 0x10000}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
                                font, u"Tarrowick.tga", nullptr};
    // Because of the &&, the controls are added only if the dialog itself was created. A failure
    // at either step makes Create return false.
    return cqCreateDialog(dlg, display, input, dialog) && cqAddControls(dlg, display, rows, count);
}

}  // namespace

bool cqDlgWelcomeMenu::Create(ssDisplay* display, ssInput* input)
{
    // The count comes from std::size, so rows added to or removed from kMenuPage need no other
    // edit.
    return BuildPage(*this, display, input, cqDlgWelcomeMenuId, u"Cornerstone8", kMenuPage,
                     static_cast<int>(std::size(kMenuPage)));
}

intptr_t cqDlgWelcomeMenu::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // Only a click notification from control 2 closes the page. Other commands, and other
    // notification codes from control 2, fall through to ssDialog.
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == 2) {
        OnNext();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

// The Next icon is both soft keys' button.
void cqDlgWelcomeMenu::OnInitDialog() { SetSoftKeyButtons(2, 2); }
// The OK result is the same whether the page closes by a stylus click or by either soft key.
void cqDlgWelcomeMenu::OnNext() { EndDialog(ssResultOK); }

bool cqDlgWelcomeGame::Create(ssDisplay* display, ssInput* input)
{
    return BuildPage(*this, display, input, cqDlgWelcomeGameId, u"Small Fonts7", kGamePage,
                     static_cast<int>(std::size(kGamePage)));
}

intptr_t cqDlgWelcomeGame::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // Only a click from control 6, the Home.tga icon on this page, leads to OnNext.
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == 6) {
        OnNext();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

// Both soft keys act as the Next icon, id 6.
void cqDlgWelcomeGame::OnInitDialog() { SetSoftKeyButtons(6, 6); }
void cqDlgWelcomeGame::OnNext() { EndDialog(ssResultOK); }
