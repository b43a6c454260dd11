// Buttons, static texts and pictures through real taps and keys.
#include "tests/ui/UiTestKit.h"
#include "ui/ssControls.h"

using namespace uitest;

namespace {

struct StylusCase {
    const char* name;
    // The three points are the stylus down, the one move and the lift; pressedAfter is the
    // button's m_Pressed value expected once the stylus is up.
    ssPoint down, move, up;
    std::vector<uint32_t> codes;    // notification codes the dialog hears, in order
    uint32_t pressedAfter;
};

}  // namespace

// Each case builds its own dialog and button and pops them at the end, so no focus or pressed
// state carries into the next case.
TEST_F(Ui, ButtonPressAndReleaseInsideAndOutside)
{
    // The button spans (50, 50) - (150, 90).
    const StylusCase cases[] = {
        {"inside", {100, 70}, {110, 70}, {110, 70}, {ssNotifySetFocus, ssNotifyPress, ssNotifyClick}, 0},
        {"drag out", {100, 70}, {200, 70}, {200, 70}, {ssNotifySetFocus, ssNotifyPress}, 0},
        // Lifted on the button after going down elsewhere: focus, no click.
        {"from outside", {10, 10}, {100, 70}, {100, 70}, {ssNotifySetFocus}, 0},
    };
    for (const StylusCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialog* dlg = PushPlain();
        auto* b = new ssButton;
        b->Create(display.get(), dlg, Px(50, 50, 150, 90), u"Press", ssKindButton, ssStyleVisible, 0, 9, 0);
        man->PushDialog(dlg, 0);
        // Pushing the dialog gives the button the focus, as the next test shows; dropping it here
        // lets each case see the SetFocus note that the stylus itself causes.
        b->OnKillFocus();
        dlg->m_FocusChild = nullptr;
        // Creating and pushing also add notes, so only the stylus gesture's notes are compared.
        dlg->notes.clear();
        Down(c.down.x, c.down.y);
        // Only the cases that go down at (100, 70), inside the button, check that it is pressed at
        // once; "from outside" goes down at (10, 10).
        if (c.down.x == 100) {
            EXPECT_EQ(b->m_Pressed, 1u);
        }
        MoveTo(c.move.x, c.move.y);
        Up(c.up.x, c.up.y);
        std::vector<uint32_t> codes;
        for (const Note& n : dlg->notes)
            codes.push_back(n.code);
        // A click needs both the down and the lift on the button: dragging out gives no click, and
        // lifting on it after going down elsewhere gives only the focus.
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(b->m_Pressed, c.pressedAfter);
        man->PopAll();
        Event(ssMsgNone, 0, 0);
    }
}

// Enter clicks a plain button with value 0, while a check button flips m_Pressed on Enter and on
// each tap.
TEST_F(Ui, EnterClicksTheFocusedButtonAndCheckButtonsToggle)
{
    RecordingDialog* dlg = PushPlain();
    auto* push = new ssButton;
    push->Create(display.get(), dlg, Px(10, 10, 100, 40), u"Go", ssKindButton, ssStyleVisible, 0, 1, 0);
    auto* check = new ssButton;
    check->Create(display.get(), dlg, Px(10, 50, 100, 80), u"Sound", ssKindButton,
                  ssStyleVisible | ssBsCheckBox, 0, 2, 0);
    // These two links are the only way Down and Up move the focus between the buttons.
    push->m_Down = check;
    check->m_Up = push;
    man->PushDialog(dlg, 0);
    EXPECT_EQ(dlg->m_FocusChild, push);
    // Only ssStyleVisible was passed to Create, so the tab-stop bit must have been added by the
    // button itself.
    EXPECT_NE(push->m_Style & ssStyleTabStop, 0u) << "buttons are always tab stops";
    dlg->notes.clear();
    Press(ssKeyEnter);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(1, ssNotifyClick, 0)}));
    Press(ssKeyDown);
    EXPECT_EQ(dlg->m_FocusChild, check);
    Press(ssKeyEnter);
    EXPECT_EQ(check->m_Pressed, 1u);
    // Each tap flips the check: 1 to 0, then back to 1.
    TapWindow(check);
    EXPECT_EQ(check->m_Pressed, 0u);
    TapWindow(check);
    EXPECT_EQ(check->m_Pressed, 1u);
    // Focus loss keeps a check button's state.
    Press(ssKeyUp);
    EXPECT_EQ(check->m_Pressed, 1u);
}

// Moving onto the picture with Right gives two SetFocus notes for id 4, and leaving with Left
// gives one KillFocus for 4 and then SetFocus for the button, id 1.
TEST_F(Ui, PictureFocusIsToldTwiceAndItsLossOnce)
{
    RecordingDialog* dlg = PushPlain();
    auto* b = new ssButton;
    b->Create(display.get(), dlg, Px(10, 10, 100, 40), u"Go", ssKindButton, ssStyleVisible, 0, 1, 0);
    auto* pic = new ssPicture;
    pic->Create(display.get(), dlg, Px(150, 10, 180, 40), u"", ssKindPicture, ssStyleVisible, 0, 4, 0);
    // The Right and Left links are what Press(ssKeyRight) and Press(ssKeyLeft) follow.
    b->m_Right = pic;
    pic->m_Left = b;
    man->PushDialog(dlg, 0);
    dlg->notes.clear();
    Press(ssKeyRight);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(4, ssNotifySetFocus), Cmd(4, ssNotifySetFocus)}));
    dlg->notes.clear();
    Press(ssKeyEnter);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(4, ssNotifyClick, 0)}));
    dlg->notes.clear();
    Press(ssKeyLeft);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(4, ssNotifyKillFocus), Cmd(1, ssNotifySetFocus)}));
    // A tap presses and clicks with the point.
    dlg->notes.clear();
    Tap(160, 20);
    // The picture's press and click carry the tap point packed by ssPackPoint as their value,
    // where Enter gave 0.
    EXPECT_EQ(dlg->Commands(ssNotifyPress), (std::vector<Note>{Cmd(4, ssNotifyPress, ssPackPoint(160, 20))}));
    EXPECT_EQ(dlg->Commands(ssNotifyClick), (std::vector<Note>{Cmd(4, ssNotifyClick, ssPackPoint(160, 20))}));
}

TEST_F(Ui, StaticAndButtonTextPlacement)
{
    // Measuring text needs the fonts in the data folder.
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The dialog lives on the stack as a parent for measuring and drawing; it is never pushed on
    // the manager.
    ssDialog dlg;
    dlg.Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 1, 0);
    auto* right = new ssStatic;
    right->Create(display.get(), &dlg, Px(20, 20, 220, 50), u"Right", ssKindStatic,
                  ssStyleVisible | ssSsRight | ssSsNoWrap, 0, 2, 0);
    int w = 0, h = 0;
    right->Measure(u"Right", w, h);
    // Right-aligned text ends a margin of 2 * 4 before the text rectangle's right edge: with a
    // right edge of 218 and a width of 30, the origin is 218 - 8 - 30 = 180.
    EXPECT_EQ(right->m_TextOrigin.x, right->m_TextRect.right - 2 * 4 - w);
    // A centred button narrower than its text starts left of itself.
    auto* narrow = new ssButton;
    narrow->Create(display.get(), &dlg, Px(100, 100, 110, 120), u"Much too long", ssKindButton,
                   ssStyleVisible | ssBsCenter | ssBsVCenter, 0, 3, 0);
    // Centring text wider than the 10-pixel-wide button puts its origin left of the button.
    EXPECT_LT(narrow->m_TextOrigin.x, narrow->m_Screen.left);
    // ... and is drawn only inside its own rectangle.
    int pw = 0, ph = 0;
    display->BeginDraw();
    display->Clear();
    narrow->Draw({0, 0, 320, 240});
    // Only the narrow button is drawn on the cleared frame, and the full copy makes the whole
    // frame reach the picture, so any pixel that is not zero was drawn by the button.
    display->m_FullCopy = 1;
    display->Flip();
    display->EndDraw();
    const std::vector<uint32_t> pic = plat::Get().UprightPicture(pw, ph);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            if (pic[y * pw + x] != 0) {
                // Any lit pixel outside the button's screen rectangle means the text spilled past
                // it.
                ASSERT_TRUE(PointInRect(narrow->m_Screen, {x, y})) << x << "," << y;
            }
}

TEST_F(Ui, ImagesSizeTheirWindowsInLogicalPixelsOnTurnedScreens)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    // The landscape profile checks that the turned frame still sizes the window in logical pixels.
    for (const char* screen : {"240x320", "320x240", "480x640"}) {
        SCOPED_TRACE(screen);
        Open(screen);
        ssDialog dlg;
        dlg.Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 1, 0);
        auto* pic = new ssPicture;
        // The window starts at 10 x 10, so matching the screen size afterwards shows that the
        // image load resized it.
        pic->Create(display.get(), &dlg, Px(0, 0, 10, 10), u"", ssKindPicture, ssStyleVisible, 0, 2, 0);
        // A landscape title card: as wide as the logical screen whichever
        // way the frame is turned.
        ASSERT_TRUE(pic->SetImageByName(u"Brontal.tga", u"ui", u"res.ark"));
        EXPECT_EQ(pic->Width(), display->m_VWidth);
        EXPECT_EQ(pic->Height(), display->m_VHeight);
        EXPECT_FALSE(pic->SetImageByName(u"NoSuchImage.tga", u"ui", u"res.ark"));
        EXPECT_EQ(pic->Width(), display->m_VWidth) << "a failed load leaves the window as it was";
    }
}
