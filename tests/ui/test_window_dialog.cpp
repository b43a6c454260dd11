// The window base and the dialog manager: geometry, dirty rectangles, focus
// from the stylus and the keys, clipping, key repeat, chained closing and
// deferred deletion.
#include "tests/ui/UiTestKit.h"
#include "gfx/ssFont.h"
#include "gfx/ssTexture.h"
#include "ui/ssControls.h"
#include "ui/ssUiDraw.h"

using namespace uitest;

namespace {

// Creates a button labelled "Button" as a child of parent. The default style is visible only, so
// passing 0 makes a hidden button. Tests that keep no pointer to it still rely on it being a child
// of the dialog.
ssButton* AddButton(ssWindow* parent, ssDisplay* d, const ssRect& r, uint32_t id,
                    uint32_t style = ssStyleVisible, uint32_t exstyle = 0)
{
    auto* b = new ssButton;
    b->Create(d, parent, r, u"Button", ssKindButton, style, exstyle, id, 0);
    return b;
}

}  // namespace

TEST_F(Ui, CaptionAndBorderPlaceChildrenBelowTheBarAndCentringMovesOnlyTheDialog)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    Open("320x240");
    for (bool centred : {false, true}) {
        ssDialog dlg;
        dlg.Create(display.get(), nullptr, Px(0, 0, 200, 120), u"Caption", 0,
                   ssStyleVisible | ssStyleCaption | (centred ? ssStyleCentred : 0u), 0, 1, 0);
        auto* child = new ssStatic;
        child->Create(display.get(), &dlg, Px(0, 0, 50, 20), u"x", ssKindStatic, ssStyleVisible, 0, 2, 0);
        // u is the unit the expectations are built on: the inset is 1 pixel across (u / 4) and gh
        // + 9 down (glyph height, two units and a quarter unit), which is the caption bar's
        // height.
        const int gh = dlg.GlyphHeight(), u = 4;
        ASSERT_GT(gh, 0);
        EXPECT_EQ(dlg.m_Inset.x, u / 4);
        EXPECT_EQ(dlg.m_Inset.y, gh + 2 * u + u / 4);
        // Centring moves the dialog by half the spare space: (320 - 200) / 2 = 60 across and (240
        // - 120) / 2 = 60 down on this 320x240 screen.
        const int dx = centred ? (320 - 200) / 2 : 0, dy = centred ? (240 - 120) / 2 : 0;
        EXPECT_EQ(dlg.m_Screen, (ssRect{dx, dy, dx + 200, dy + 120}));
        // The child is placed from the dialog's given rectangle and inset,
        // not from its centred place.
        const int ch = child->m_Rect.bottom - child->m_Rect.top;
        // The child asked for (0, 0, 50, 20) lands at the inset plus one: left 1, top gh + 9, the
        // same whether or not the dialog was centred.
        EXPECT_EQ(child->m_Screen, (ssRect{1, gh + 2 * u + 1, 51, gh + 2 * u + 1 + ch}));
        // The caption text starts a quarter glyph plus 4 pixels in from the dialog's moved corner;
        // with gh = 16 that is (dx + 8, dy + 8).
        EXPECT_EQ(dlg.m_TextOrigin, (ssPoint{dx + gh / 4 + 4, dy + gh / 4 + 4}));
    }
}

TEST_F(Ui, DirtyRectangleLifeCycle)
{
    ssDialog dlg;
    dlg.Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 1, 0);
    auto* hidden = new ssStatic;
    hidden->Create(display.get(), &dlg, Px(10, 10, 60, 40), u"", ssKindStatic, 0, ssExNoBackground, 2, 0);
    auto* shown = new ssButton;
    shown->Create(display.get(), &dlg, Px(100, 10, 160, 40), u"", ssKindButton, ssStyleVisible, 0, 3, 0);

    // Drawing a hidden window must not clear its dirty rectangle, so it still repaints once it is
    // shown.
    const ssRect before = hidden->m_Dirty;
    display->BeginDraw();
    hidden->Draw({0, 0, 320, 240});
    EXPECT_EQ(hidden->m_Dirty, before) << "a hidden window keeps its dirty rectangle";

    // A visible window whose rectangle misses the area empties it anyway.
    auto* plain = new ssWindow;
    plain->Create(display.get(), &dlg, Px(200, 100, 250, 150), u"", ssKindStatic, ssStyleVisible, 0, 4, 0);
    EXPECT_FALSE(IsRectEmpty(plain->m_Dirty));
    // The area (0, 0, 5, 5) misses plain's rectangle, yet drawing still empties plain's dirty
    // rectangle.
    plain->Draw({0, 0, 5, 5});
    EXPECT_TRUE(IsRectEmpty(plain->m_Dirty));
    dlg.ssWindow::Draw({0, 0, 320, 240});
    EXPECT_TRUE(IsRectEmpty(dlg.m_Dirty));
    const ssRect r = {20, 30, 40, 50};
    // The dialog was just drawn, so its dirty rectangle is empty and this invalidation becomes
    // exactly r rather than a union.
    dlg.InvalidateRect(r);
    EXPECT_EQ(dlg.m_Dirty, r) << "after a repaint one rectangle is exactly that rectangle";
    shown->Invalidate();
    // The dirty rectangle grows to the union of r (20, 30, 40, 50) and the button (100, 10, ...,
    // 40): left 20, top 10, right the button's right, bottom 50.
    EXPECT_EQ(dlg.m_Dirty, (ssRect{20, 10, shown->m_Screen.right, 50}));
    display->EndDraw();

    // Show(3) changes no bit but lays out and asks for a repaint.
    dlg.ssWindow::Draw({0, 0, 320, 240});
    // Show(3) leaves the visible bit clear but still marks the window's screen rectangle dirty on
    // the dialog.
    hidden->Show(3);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_EQ(dlg.m_Dirty, hidden->m_Screen);
}

TEST_F(Ui, ColoursScaleAndCopy)
{
    ssWindow w;
    w.Create(display.get(), nullptr, Norm(0, 0, 0.5, 0.5), u"", 1, 0, 0, 1, 0);
    // Each 5-6-5 channel is scaled and truncated: red 31 * 0.65 = 20.15 gives 20, green 63 * 0.65
    // = 40.95 gives 40, blue gives 20, packing to 0xA514.
    EXPECT_EQ(w.ScaleColor(0xFFFF, 0.65f), 0xA514u);
    uint32_t c = 0;
    w.GetBackColor(c);
    // The default background 0xD3D3D3 is compared after a round trip through the display's pixel
    // format, so precision lost in the conversion does not fail the test.
    EXPECT_EQ(c, display->ConvertColorBack(display->ConvertColor(0xD3D3D3)));

    ssWindow other;
    other.Create(display.get(), nullptr, Norm(0, 0, 0.5, 0.5), u"", 1, 0, 0, 2, 0);
    other.SetTextColor(0xFF0000);
    other.SetColor4(0x00FF00);
    w.SetColor4(0x0000FF);
    w.CopyColorsFrom(&other);
    EXPECT_EQ(w.m_TextColor, other.m_TextColor);
    w.GetColor4(c);
    // w keeps its own colour 4 (blue); 0xF8 is 0xFF with its low three bits dropped by the
    // display's format.
    EXPECT_EQ(c, 0x0000F8u) << "colour 4 is not copied";
}

TEST_F(Ui, StylusFocusGoesToTheLastChildHitAndATapOnNothingKeepsItAndItsKeys)
{
    RecordingDialog* dlg = PushPlain();
    man->PushDialog(dlg, 0);
    auto* a = AddButton(dlg, display.get(), Px(10, 10, 110, 60), 11);
    auto* b = AddButton(dlg, display.get(), Px(60, 10, 160, 60), 12);
    // (80, 30) lies inside both a (10..110) and b (60..160); b, created later, takes the tap and
    // gets a click that carries the packed point.
    Tap(80, 30);    // over both
    EXPECT_EQ(dlg->m_FocusChild, b);
    EXPECT_EQ(dlg->Commands(ssNotifyClick), (std::vector<Note>{Cmd(12, ssNotifyClick, ssPackPoint(80, 30))}));
    Tap(20, 30);
    EXPECT_EQ(dlg->m_FocusChild, a);
    EXPECT_EQ(b->m_Focused, 0) << "the previous child was told through OnSetFocus";
    // On no child: the focus, its look and the keys stay together.
    Tap(300, 200);
    EXPECT_EQ(dlg->m_FocusChild, a);
    EXPECT_EQ(a->m_Focused, 1);
    EXPECT_EQ(b->m_Focused, 0);
    dlg->notes.clear();
    // Enter goes to the child that kept the focus, and its click carries no point.
    Press(ssKeyEnter);
    EXPECT_EQ(dlg->Commands(ssNotifyClick), (std::vector<Note>{Cmd(11, ssNotifyClick)}));
}

TEST_F(Ui, AControlActsOnlyWhenPressedAndReleasedOnIt)
{
    RecordingDialog* dlg = PushPlain();
    man->PushDialog(dlg, 0);
    auto* a = AddButton(dlg, display.get(), Px(10, 10, 100, 60), 11);
    auto* b = AddButton(dlg, display.get(), Px(200, 10, 300, 60), 12);
    (void)a;
    struct Case {
        const char* name;
        ssPoint down, up;
        std::vector<Note> clicks;
    };
    const Case cases[] = {
        {"down on one, up on the other", {50, 30}, {250, 30}, {}},
        {"down on nothing, up on a button", {150, 150}, {250, 30}, {}},
        {"down and up on the same button", {250, 30}, {260, 40}, {Cmd(12, ssNotifyClick, ssPackPoint(260, 40))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->notes.clear();
        Down(c.down.x, c.down.y);
        MoveTo(c.up.x, c.up.y);
        Up(c.up.x, c.up.y);
        // A click needs both the press and the release on the same button; in every case the
        // button must end up not pressed.
        EXPECT_EQ(dlg->Commands(ssNotifyClick), c.clicks);
        EXPECT_EQ(b->m_Pressed, 0);
    }
}

TEST_F(Ui, InitialFocusAndFocusMovesByLinkAndGeometry)
{
    RecordingDialog* dlg = PushPlain();
    // Style 0 makes this button hidden, yet its initial-focus flag still wins when the dialog is
    // pushed.
    auto* hiddenInitial = AddButton(dlg, display.get(), Px(10, 10, 60, 30), 1, 0, ssExInitialFocus);
    auto* first = AddButton(dlg, display.get(), Px(10, 40, 60, 60), 2);
    (void)first;
    // The initial-focus child wins even while hidden.
    man->PushDialog(dlg, 0);
    EXPECT_EQ(dlg->m_FocusChild, hiddenInitial);
    EXPECT_EQ(hiddenInitial->m_Focused, 1);

    RecordingDialog* dlg2 = PushPlain(501);
    // Hidden, so it is skipped when the first focus is chosen and when a geometric move is made.
    auto* invisible = AddButton(dlg2, display.get(), Px(10, 10, 60, 30), 1, 0);
    auto* b = AddButton(dlg2, display.get(), Px(10, 40, 60, 60), 2);
    auto* hiddenMid = AddButton(dlg2, display.get(), Px(100, 40, 150, 60), 3, 0);
    auto* c = AddButton(dlg2, display.get(), Px(200, 40, 250, 60), 4);
    auto* below1 = AddButton(dlg2, display.get(), Px(40, 100, 90, 120), 5);
    auto* below2 = AddButton(dlg2, display.get(), Px(10, 100, 60, 120), 6);
    man->PushDialog(dlg2, 0);
    EXPECT_EQ(dlg2->m_FocusChild, b) << "the first visible tab stop";
    (void)invisible;

    // Right through a hidden window to the next visible one.
    b->m_Right = hiddenMid;
    hiddenMid->m_Right = c;
    Press(ssKeyRight);
    EXPECT_EQ(dlg2->m_FocusChild, c);
    EXPECT_EQ(b->m_Focused, 0);
    // Right into a hidden window with no further link: the focus stays and
    // the dialog hears about the edge.
    c->m_Right = hiddenMid;
    hiddenMid->m_Right = nullptr;
    dlg2->notes.clear();
    // The link chain ends at a hidden window, so the focus stays on c and the dialog receives the
    // Right key's release as a plain key message.
    Press(ssKeyRight);
    EXPECT_EQ(dlg2->m_FocusChild, c);
    EXPECT_EQ(dlg2->notes, (std::vector<Note>{{ssMsgKeyUp, 0, 0, ssKeyRight}}));

    // Geometric moves: lowest vertical distance + |dx| / 3; ties to the earlier child.
    dlg2->m_FocusChild->OnKillFocus();
    dlg2->m_FocusChild = b;
    // From b (10, 40), below1 and below2 are the same distance down; below2 has dx 0 and below1
    // has |dx| / 3 = 30 / 3 = 10, so below2 wins.
    dlg2->FocusDown();
    EXPECT_EQ(dlg2->m_FocusChild, below2) << "same distance down, no sideways offset";
    below2->m_Style &= ~ssStyleVisible;
    dlg2->m_FocusChild = b;
    dlg2->FocusDown();
    EXPECT_EQ(dlg2->m_FocusChild, below1);
    dlg2->FocusUp();
    EXPECT_EQ(dlg2->m_FocusChild, b);
    dlg2->m_FocusChild = b;
    // The only window above b is the hidden one, so the focus does not move.
    dlg2->FocusUp();
    EXPECT_EQ(dlg2->m_FocusChild, b) << "nothing visible above";
}

TEST_F(Ui, HeldKeyRepeatsOnSchedule)
{
    RecordingDialog* dlg = PushPlain();
    std::vector<uint32_t> actions;
    dlg->onMessage = [&](RecordingDialog&, uint32_t m, uintptr_t w, uintptr_t) {
        if (m == ssMsgKeyUp && w == '5')
            actions.push_back(now);
    };
    man->PushDialog(dlg, 0);
    // Held for 3 s: a key-down on every 32 ms tick, then the release 10 ms
    // after the last tick (42 ms after the last repeat).
    now = 1000;
    // Ticks come at 1000 + 32k. The first repeat falls at the first tick more than 1000 ms after
    // the press: 2024 (k = 32). Repeats then come every 256 ms, the smallest multiple of 32 above
    // 250, until 3048 is more than 2000 ms after the press. From there they come every 128 ms.
    for (; now <= 4000; now += 32)
        Event(ssMsgKeyDown, '5', 0);
    // The last tick is at 3976 and the loop stops at 4008; minus 22 gives 3986, which is within
    // 100 ms of the 3944 repeat, so this release is dropped.
    now -= 22;
    Event(ssMsgKeyUp, '5', 0);
    const std::vector<uint32_t> expected = {2024, 2280, 2536, 2792, 3048, 3176, 3304,
                                            3432, 3560, 3688, 3816, 3944};
    EXPECT_EQ(actions, expected);

    // A tap within one tick acts once; a release long after the last
    // repeat adds one action.
    actions.clear();
    now = 10000;
    Event(ssMsgKeyDown, '5', 0);
    now += 10;
    Event(ssMsgKeyUp, '5', 0);
    EXPECT_EQ(actions.size(), 1u);
    actions.clear();
    now = 20000;
    for (int i = 0; i < 36; ++i, now += 32)
        Event(ssMsgKeyDown, '5', 0);     // one repeat, at 21024
    // The last tick was at 21120, so the release at 21352 is 328 ms after the 21024 repeat; it is
    // kept, giving the press's repeat plus the release.
    now += 200;
    Event(ssMsgKeyUp, '5', 0);
    EXPECT_EQ(actions.size(), 2u);
}

TEST_F(Ui, ChainedScreensCloseTogetherAndReportInOrder)
{
    RecordingDialog* base = PushPlain(100);
    man->PushDialog(base, 0);
    RecordingDialog* a = PushPlain(200);
    auto* go = AddButton(a, display.get(), Px(10, 10, 60, 30), 7);
    (void)go;
    RecordingDialog* b = nullptr;
    std::vector<Note> aClosed;
    a->onMessage = [&](RecordingDialog& self, uint32_t m, uintptr_t w, uintptr_t l) {
        if (m == ssMsgDialogClosed)
            aClosed.push_back({m, static_cast<uint32_t>(w), 0, l});
        if (m == ssMsgCommand && (w & 0xFFFF) == 7 && (w >> 16) == ssNotifyClick) {
            b = PushPlain(300);
            auto* back = AddButton(b, display.get(), Px(10, 10, 60, 30), 9);
            (void)back;
            // b is pushed with code 7 before a ends, so a stays on the stack under b and the count
            // is 3.
            self.m_Owner->PushDialog(b, 7);
            b->SetSoftKeyButtons(0, 9);
            b->onMessage = [](RecordingDialog& d, uint32_t mm, uintptr_t ww, uintptr_t) {
                if (mm == ssMsgCommand && (ww & 0xFFFF) == 9)
                    d.Cancel();
            };
            self.EndDialog(ssResultOK);
        }
    };
    man->PushDialog(a, 5);
    Press(ssKeyEnter);                  // the focused button opens b and ends a
    ASSERT_EQ(man->Count(), 3);
    EXPECT_EQ(man->TopDialog(), b);
    Press(ssKeyBack);                   // b cancels: b and a close in this event
    EXPECT_EQ(man->Count(), 1);
    EXPECT_EQ(man->TopDialog(), base);
    // In each closed note the low half of w is the receiving dialog's own id and the high half is
    // the code its child was pushed with. The last field differs between b's cancel and a's OK.
    EXPECT_EQ(aClosed, (std::vector<Note>{{ssMsgDialogClosed, 200u | (7u << 16), 0, 2}}));
    EXPECT_EQ(base->notes, (std::vector<Note>{{ssMsgDialogClosed, 100u | (5u << 16), 0, 1}}));
}

TEST_F(Ui, PopAllInsideAHandlerDeletesAfterTheEvent)
{
    int deleted = 0;
    int seenInHandler = -1;
    for (int i = 0; i < 3; ++i) {
        RecordingDialog* d = PushPlain(10 + i);
        d->deleted = &deleted;
        AddButton(d, display.get(), Px(10, 10, 60, 30), 1);
        if (i == 2) {
            d->onMessage = [&](RecordingDialog& self, uint32_t m, uintptr_t, uintptr_t) {
                if (m == ssMsgCommand) {
                    self.m_Owner->PopAll();
                    // Zero here shows that PopAll only defers the deletions, so the handler can
                    // still write to its own dialog afterwards.
                    seenInHandler = deleted;
                    // Still safe to touch itself.
                    self.m_Result = ssResultClose;
                }
            };
        }
        man->PushDialog(d, 0);
    }
    ssEvent ev{ssMsgKeyUp, ssKeyEnter, 0, now};
    // DispatchInput returns -1 once the stack is emptied. All three dialogs are deleted before it
    // returns and none stay queued.
    EXPECT_EQ(man->DispatchInput(ev), -1);
    EXPECT_EQ(seenInHandler, 0);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(man->DeferredCount(), 0u);
}

TEST_F(Ui, ADialogPushedWhileAnotherIsBeingPushedKeepsTheStackWhole)
{
    int deleted = 0;
    RecordingDialog* outer = PushPlain(1);
    outer->deleted = &deleted;
    RecordingDialog* inner = nullptr;
    outer->onMessage = [&](RecordingDialog& self, uint32_t m, uintptr_t, uintptr_t) {
        if (m == ssMsgInitDialog) {
            // Push several, so the stack grows while the outer push runs.
            for (int i = 0; i < 40; ++i) {
                inner = PushPlain(static_cast<uint32_t>(100 + i));
                inner->deleted = &deleted;
                // These pushes run inside the outer dialog's own push, during its init message.
                // Outer must still end up at index 0 with the last inner dialog on top.
                self.m_Owner->PushDialog(inner, 0);
            }
        }
    };
    man->PushDialog(outer, 0);
    EXPECT_EQ(man->Count(), 41);
    EXPECT_EQ(man->At(0), outer);
    EXPECT_EQ(man->TopDialog(), inner);
    EXPECT_EQ(outer->m_Result, ssResultRunning);
    for (int i = 0; i < 41; ++i)
        man->At(40 - i)->m_Result = ssResultCancel;
    // Any event dispatched closes them (a release alone whose press the
    // manager never saw is no event for the screen).
    Event(ssMsgKeyDown, 'X', 0);
    EXPECT_EQ(man->Count(), 0);
    EXPECT_EQ(deleted, 41) << "more than 32 closed in one event are all deleted";
}

TEST_F(Ui, DrawingStaysInsideTheClipTheScreenAndTheImage)
{
    ssDisplayS16& d = *display;
    d.BeginDraw();
    d.Clear();
    // A fill past every edge of the screen and a clip.
    ssUi::PushClip(&d, {10, 10, 50, 40});
    // Both shapes reach far past the screen; only the 40 x 30 clip may be written, giving 1200
    // white pixels.
    ssUi::Fill(&d, {-100, -100, 1000, 1000}, 1, d.ConvertColor(0xFFFFFF));
    const ssPoint tri[3] = {{-500, 20}, {900, -300}, {900, 700}};
    ssUi::Triangle(&d, tri, d.ConvertColor(0xFF0000));
    ssUi::PopClip(&d);
    EXPECT_EQ(ssUi::ClipDepth(), 0);
    // A window bigger than its image: the blit reads only the image.
    ssTexture small(16);
    std::vector<uint16_t> texels(8 * 8, static_cast<uint16_t>(d.ConvertColor(0x00FF00)));
    ASSERT_EQ(small.CreateFromPixels(ssSourceRgb565, ssTexFmtSurface, texels.data(), nullptr, 8, 8, 16), 0u);
    // The texture is turned to the display's rotation before blitting, so the read-back picture
    // compares in upright coordinates.
    small.Rotate(d.m_Rotate);
    // The destination is 100 x 100 but the image is 8 x 8, so only 64 pixels may change.
    ssUi::Blit(&d, &small, {100, 100, 200, 200}, {0, 0, 100, 100}, 0);
    // Half of this blit lies off the screen, leaving a 4 x 4 corner of 16 pixels, for 80 green
    // pixels in all.
    ssUi::Blit(&d, &small, {-4, -4, 4, 4}, {0, 0, 8, 8}, 0);
    // The whole frame is copied on the flip, so anything drawn outside the clip or image would
    // show up in the picture.
    d.m_FullCopy = 1;
    d.Flip();
    d.EndDraw();
    int w = 0, h = 0;
    const std::vector<uint32_t> pic = plat::Get().UprightPicture(w, h);
    int outside = 0, white = 0, green = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pic[y * w + x];
            const bool inClip = x >= 10 && x < 50 && y >= 10 && y < 40;
            const bool inImage = (x >= 100 && x < 108 && y >= 100 && y < 108) || (x < 4 && y < 4);
            if (p == 0)
                continue;
            if (inClip)
                ++white;
            else if (inImage)
                ++green;
            else if (++outside < 5)
                ADD_FAILURE() << "drawn outside at " << x << "," << y << " " << std::hex << p;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(white, 40 * 30);
    EXPECT_EQ(green, 64 + 16);
}

TEST_F(Ui, RepaintingPartOfADialogLeavesTheRestAsItWas)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = new RecordingDialog;
    dlg->Create(display.get(), nullptr, Px(20, 20, 300, 220), u"Popup", 0,
                ssStyleVisible | ssStyleBorder, ssExTextShadow, 600, 0);
    auto* text = new ssStatic;
    text->Create(display.get(), dlg, Px(10, 10, 270, 120), u"Blended frames must not build up.", ssKindStatic,
                 ssStyleVisible | ssStyleBorder, ssExNoBackground | ssExInsetFill, 1, 0);
    auto* b = new ssButton;
    b->Create(display.get(), dlg, Px(10, 140, 120, 170), u"Button", ssKindButton,
              ssStyleVisible | ssBsFlat | ssBsCenter | ssBsVCenter, ssExNoBackground | ssExEdge | ssExTextShadow, 2, 0);
    man->PushDialog(dlg, 0);
    int w = 0, h = 0;
    const std::vector<uint32_t> first = Paint(w, h);
    std::vector<uint32_t> now;
    // The same small area is repainted five times; blended shadows, edges and inset fills must not
    // darken on each pass, so every pixel must still match the first full paint.
    for (int i = 0; i < 5; ++i) {
        // A small area across the edges of both children and the dialog.
        dlg->InvalidateRect({25, 60, 60, 200});
        now = Paint(w, h);
    }
    size_t differing = 0;
    for (size_t i = 0; i < now.size(); ++i)
        differing += now[i] != first[i];
    EXPECT_EQ(differing, 0u);
}
