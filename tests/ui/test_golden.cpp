// Golden pictures: a demonstration dialog holding every control, a message
// box over it and the open keyboard, built on each screen profile, worked by
// taps and keys, painted, and compared with reviewed pictures in
// tests/fixtures/ui. CQX_GOLDEN_UPDATE=1 rewrites them (look at each one
// before committing it); a mismatch writes the picture it got beside the
// build as ui-golden-<name>.png.
#include <cstdio>
#include <cstdlib>

#include "tests/ui/UiTestKit.h"
#include "app/cqDlgMessage.h"
#include "ui/ssKeyboard.h"
#include "ui/ssScrollBar.h"
#include "ui/ssSelector.h"

using namespace uitest;

namespace {

// Every font and image in these tests is looked up in this folder of this archive.
const char16_t* const kFolder = u"ui";
const char16_t* const kArchive = u"res.ark";

// Sets the three colours before Create and the font after it, only when font is not null; a null
// font leaves the window's own font.
template <class T>
T* Add(ssWindow* parent, ssDisplay* d, const ssRect& r, const char16_t* text, uint32_t kind, uint32_t style,
       uint32_t exstyle, uint32_t id, uint32_t textColour, uint32_t back, uint32_t colour3, const char16_t* font)
{
    T* w = new T;
    w->SetTextColor(textColour);
    w->SetBackColor(back);
    w->SetTextColor3(colour3);
    w->Create(d, parent, r, text, kind, style, exstyle, id, 0);
    if (font != nullptr)
        w->SetFontByName(font, kFolder, kArchive);
    return w;
}

// The demonstration dialog: a captioned panel with a title, menu buttons,
// a check button, a selector, a list with its scroll bar, a value bar, the
// accept and back icons and their labels.
RecordingDialog* BuildDemo(ssDisplay* d)
{
    auto* dlg = new RecordingDialog;
    // Five bevel shades, from light to dark, set before Create like the colours in Add.
    static constexpr uint32_t kPanel[5] = {0x8FA8C8, 0x5A7290, 0x1E2A3A, 0x141C28, 0x05080C};
    dlg->SetTextColor(0xFFE9A8);
    dlg->SetBackColor(0x2B3E5C);
    dlg->SetBevelColors(kPanel);
    dlg->Create(d, nullptr, Norm(0, 0, 1, 1), u"Toolkit", 0, ssStyleVisible | ssStyleCaption, 0, 900, 0);
    dlg->SetFontByName(u"Small Fonts7", kFolder, kArchive);
    // The controls' edge shades are one step lighter than the panel's and share its two darkest.
    static constexpr uint32_t kEdge[5] = {0xC8D8F0, 0x8FA8C8, 0x2B3E5C, 0x141C28, 0x05080C};

    auto* title = Add<ssStatic>(dlg, d, Px(8, 0, 200, 22), u"Cuestria Options", ssKindStatic,
                                ssStyleVisible | ssSsNoWrap, ssExNoBackground | ssExTextShadow, 1, 0xFFFFFF,
                                0, 0x000000, u"Cornerstone10");
    (void)title;
    const char16_t* menu[3] = {u"Quick Play", u"Career Play", u"Settings"};
    ssButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        // The rows start 24 apart and are 22 high, so button 2 spans 74 to 96 and the check
        // starting at 100 sits below it.
        buttons[i] = Add<ssButton>(dlg, d, Px(8, 26 + i * 24, 118, 48 + i * 24), menu[i], ssKindButton,
                                   ssStyleVisible | ssBsFlat | ssBsLeft | ssBsVCenter,
                                   ssExNoBackground | ssExTextShadow | ssExEdge, 10 + i, 0xFFFFFF, 0x101828,
                                   0x000000, u"Cornerstone8");
        buttons[i]->SetBevelColors(kEdge);
    }
    auto* check = Add<ssButton>(dlg, d, Px(8, 100, 118, 120), u"Sound", ssKindButton,
                                ssStyleVisible | ssBsCheckBox | ssBsFlat, ssExNoBackground | ssExTextShadow, 13,
                                0xFFFFFF, 0x101828, 0x000000, u"Cornerstone12");
    check->SetBevelColors(kEdge);
    auto* selector = Add<ssSelector>(dlg, d, Px(8, 124, 205, 144), u"Game Type", ssKindSelector,
                                     ssStyleVisible, ssExNoBackground | ssExTextShadow, 14, 0xFFE9A8, 0x2B3E5C,
                                     0x000000, u"Cornerstone8");
    for (const char16_t* t : {u"8-Ball", u"9-Ball", u"Rotation", u"Straight"})
        selector->AddString(t);
    auto* list = Add<ssListBox>(dlg, d, Px(124, 26, 312, 120), u"", ssKindListBox,
                                ssStyleVisible | ssStyleBorder, ssExNoBackground | ssExInsetFill, 15, 0xFFFFFF,
                                0x0A1422, 0x000000, u"Tahoma8");
    list->SetBevelColors(kEdge);
    list->SetTextMargins(6, 1);
    // Stops in pixels, scaled from the design screen as the screens do.
    const float scale = static_cast<float>(d->m_VWidth) / 320.0f;
    const int32_t stops[2] = {static_cast<int32_t>(70 * scale), static_cast<int32_t>(110 * scale)};
    list->SetTabStops(2, stops);
    // Each row splits at its tabs into three columns, aligned on the two stops.
    const char16_t* rows[] = {u"Ravel\tB\t$500",   u"Mott\tC\t$250",   u"Quill\tA\t$1,500",
                              u"Sable\tD\t$75",    u"Tamsin\tB\t$600", u"Harrow\tC\t$300",
                              u"Inkwell\tA\t$900", u"Jory\tD\t$50"};
    for (const char16_t* r : rows)
        list->AddString(r);
    // The list's own scroll bar takes the same edge shades and white text as the other controls.
    list->m_Scroll->SetBevelColors(kEdge);
    list->m_Scroll->SetTextColor(0xFFFFFF);
    auto* bar = Add<ssScrollBar>(dlg, d, Px(212, 126, 312, 142), u"", ssKindScrollBar,
                                 ssStyleVisible | ssSbValueText, 0, 16, 0xFFFFFF, 0x2B3E5C, 0, nullptr);
    bar->SetBevelColors(kEdge);
    bar->SetRange(0, 100, false);
    bar->SetPos(35, false);
    auto* info = Add<ssStatic>(dlg, d, Px(8, 148, 312, 188),
                               u"Pick a game and an opponent, then rack them up. Every control here is "
                               u"drawn by the toolkit itself.",
                               ssKindStatic, ssStyleVisible | ssStyleBorder, ssExNoBackground | ssExInsetFill, 17,
                               0xFFFF80, 0x000000, 0xC0C0C0, u"Cornerstone8");
    info->SetBevelColors(kEdge);
    // The back and home pictures are ids 20 and 21; their load results are not checked.
    auto* back = Add<ssPicture>(dlg, d, Px(10, 192, 34, 216), u"", ssKindPicture, ssStyleVisible, 0, 20,
                                0xFFFFFF, 0, 0, nullptr);
    back->SetImageByName(u"Back.tga", kFolder, kArchive);
    auto* home = Add<ssPicture>(dlg, d, Px(286, 192, 310, 216), u"", ssKindPicture, ssStyleVisible, 0, 21,
                                0xFFFFFF, 0, 0, nullptr);
    home->SetImageByName(u"Home.tga", kFolder, kArchive);
    Add<ssStatic>(dlg, d, Px(38, 196, 120, 214), u"Back", ssKindStatic, ssStyleVisible | ssSsNoWrap,
                  ssExNoBackground | ssExTextShadow, 22, 0xFFFFFF, 0, 0, u"Cornerstone8");
    Add<ssStatic>(dlg, d, Px(190, 196, 282, 214), u"Rack Em", ssKindStatic,
                  ssStyleVisible | ssSsNoWrap | ssSsRight, ssExNoBackground | ssExTextShadow, 23, 0xFFFFFF, 0, 0,
                  u"Cornerstone8");
    // The Down chain runs buttons 0, 1 and 2, then the check, then the selector, which has no Down
    // link; only button 0 reaches the list, by Right.
    buttons[0]->m_Down = buttons[1];
    buttons[1]->m_Up = buttons[0];
    buttons[1]->m_Down = buttons[2];
    buttons[2]->m_Up = buttons[1];
    buttons[2]->m_Down = check;
    check->m_Up = buttons[2];
    check->m_Down = selector;
    selector->m_Up = check;
    buttons[0]->m_Right = list;
    list->m_Left = buttons[0];
    // Passes the ids of the home and back pictures, 21 and 20.
    dlg->SetSoftKeyButtons(21, 20);
    return dlg;
}

struct Golden : Ui {
    void Check(const std::string& name)
    {
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = Paint(w, h);
        CheckGolden(pic, w, h, name);
    }
};

}  // namespace

TEST_F(Golden, DemonstrationDialogOnEveryScreenProfile)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    for (const char* screen : {"240x320", "320x240", "240x240", "480x640"}) {
        SCOPED_TRACE(screen);
        Open(screen);
        RecordingDialog* dlg = BuildDemo(display.get());
        man->PushDialog(dlg, 0);
        // Work it: a row chosen by tap, the check button ticked, the focus
        // moved down to the selector by keys and the selector stepped.
        auto* list = static_cast<ssListBox*>(dlg->GetChild(15));
        // The middle of row 2 lies the inset, 4 pixels and two and a half rows below the list's
        // top: with a top of 26, an inset of 2 and rows 12 high, 26 + 2 + 4 + 24 + 6 = 62.
        const int rowY = list->m_Screen.top + list->m_Inset.y + 4 + 2 * list->m_RowHeight + list->m_RowHeight / 2;
        Tap(list->m_Screen.left + 20, rowY);
        EXPECT_EQ(list->GetCurSel(), 2);
        TapWindow(dlg->GetChild(13));
        EXPECT_EQ(static_cast<ssButton*>(dlg->GetChild(13))->m_Pressed, 1u);
        Press(ssKeyDown);
        Press(ssKeyDown);
        // Two presses of Down must leave the focus on the selector, id 14, the end of the Down
        // chain.
        EXPECT_EQ(dlg->m_FocusChild, dlg->GetChild(14));
        // Right steps the selector on to another entry before the picture is taken.
        Press(ssKeyRight);
        Check(std::string("demo-") + screen);

        // A message box over it.
        auto* box = new cqDlgMessage;
        ASSERT_TRUE(box->Create(display.get(), nullptr));
        box->ShowMessage(man.get(), u"Check your wallet!!",
                         u"You don't have enough money. Get some more money and then I'll play you.", 2);
        Check(std::string("message-") + screen);
        // Accept closes the box, leaving the demonstration dialog on top again.
        Press(ssKeyAccept);
        EXPECT_EQ(man->TopDialog(), dlg);
    }
}

// The open keyboard on a panel, with the game's nickname font.
ssKeyboard* PushKeyboard(ssDisplay* d, ssDlgMan& man)
{
    // A plain panel, id 901, that holds only the keyboard, id 16, in a band near the top of the
    // screen.
    auto* dlg = new RecordingDialog;
    static constexpr uint32_t kPanel[5] = {0x8FA8C8, 0x5A7290, 0x1E2A3A, 0x141C28, 0x05080C};
    dlg->SetBevelColors(kPanel);
    dlg->Create(d, nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 901, 0);
    auto* kb = new ssKeyboard;
    kb->SetTextColor(0xFFFFFF);
    kb->SetBackColor(0x0A1422);
    kb->SetTextColor3(0xFFD060);
    kb->Create(d, dlg, Norm(0.025, 0.08, 0.975, 0.18), u"Nickname", ssKindKeyboard, ssStyleVisible | ssStyleBorder,
               0, 16, 0);
    kb->SetFontByName(u"Cornerstone8", kFolder, kArchive);
    man.PushDialog(dlg, 0);
    // Activate is called after the panel is pushed on the manager.
    kb->Activate();
    return kb;
}

TEST_F(Golden, OpenKeyboard)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    for (const char* screen : {"240x320", "240x240", "480x640"}) {
        SCOPED_TRACE(screen);
        Open(screen);
        ssKeyboard* kb = PushKeyboard(display.get(), *man);
        for (uint32_t id : {1017u, 1011u, 1028u, 1039u, 1000u})   // G A Q SPACE 1
            TapWindow(kb->Key(id));
        // The key focus is moved by arrows, so the focused key shows in the picture too.
        Press(ssKeyDown);
        Press(ssKeyRight);
        Check(std::string("keyboard-") + screen);
    }
}

// On the design screen and the large one, every letter stands clear of its
// key's frame on all four sides by at least a design pixel, and the keys
// span most of the keyboard's width, as on the design screen.
TEST_F(Golden, KeyLettersStandClearOfTheirFrames)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    for (const char* screen : {"240x320", "480x640"}) {
        SCOPED_TRACE(screen);
        Open(screen);
        // Whole screen pixels per pixel of the 320-wide design screen, found by integer division.
        const int scale = display->m_VWidth / 320;
        ssKeyboard* kb = PushKeyboard(display.get(), *man);
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = Paint(w, h);
        // Ids 1011 to 1038 are the keys checked; the two skipped by the next line are left out.
        for (uint32_t id = 1011; id <= 1038; ++id) {
            if (id == 1021 || id == 1031)
                continue;   // Done, SHIFT
            const ssRect r = kb->Key(id)->m_Screen;
            const int frame = kb->m_Unit / 2;   // the flat frame's width
            // The box starts empty, with left greater than right, so a key with no bright pixel
            // fails the assertion below.
            int left = r.right, right = r.left - 1, top = r.bottom, bottom = r.top - 1;
            for (int y = r.top + frame; y < r.bottom - frame; ++y)
                for (int x = r.left + frame; x < r.right - frame; ++x) {
                    const uint32_t c = pic[static_cast<size_t>(y) * w + x];
                    // A pixel counts as the letter when its three channels add up to more than 3 *
                    // 0x50 = 240.
                    if ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255) > 3 * 0x50) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            ASSERT_LE(left, right) << "no letter on key " << id;
            // The letter must clear the frame's width plus one design pixel on every side.
            const int clear = scale + frame;
            EXPECT_GE(left - r.left, clear) << "key " << id;
            EXPECT_GE(r.right - 1 - right, clear) << "key " << id;
            EXPECT_GE(top - r.top, clear) << "key " << id;
            EXPECT_GE(r.bottom - 1 - bottom, clear) << "key " << id;
        }
        // Keys 1000 to 1010 must span more than 80% of the keyboard: on a keyboard 300 wide, more
        // than 240 pixels.
        EXPECT_GT(kb->Key(1010)->m_Screen.right - kb->Key(1000)->m_Screen.left,
                  8 * (kb->m_Screen.right - kb->m_Screen.left) / 10);
        // A fresh manager replaces the one holding this profile's keyboard panel before the next
        // profile opens.
        man.reset(new ssDlgMan);
    }
}
