// The toolkit at its edges: a scroll bar's thumb at both ends of its track,
// the focus when a dialog is left by '9', dimmed colours on a 12-bit screen,
// the exact times of key repeat and release, and the screen a held key acts
// in.
#include "tests/ui/UiTestKit.h"
#include "ui/ssControls.h"
#include "ui/ssScrollBar.h"

using namespace uitest;

namespace {

ssScrollBar* MakeBar(ssWindow* parent, ssDisplay* d, const ssRect& r, uint32_t style, uint32_t id)
{
    auto* bar = new ssScrollBar;
    bar->Create(d, parent, r, u"", ssKindScrollBar, ssStyleVisible | style, 0, id, 0);
    return bar;
}

}  // namespace

// At the minimum the thumb touches the decrement arrow, at the maximum the
// increment arrow, on bars of several lengths and ranges; a drag past
// either end leaves it there too.
TEST_F(Ui, ScrollThumbMeetsTheArrowsAtTheEndsOfItsTrack)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = PushPlain();
    struct Case {
        ssRect rect;
        uint32_t style;
        int32_t min, max;
    } const cases[] = {
        {Px(280, 20, 300, 220), ssSbVert, 0, 9},
        {Px(255, 20, 275, 220), ssSbVert, 0, 499},
        {Px(230, 30, 246, 131), ssSbVert, 3, 10},
        {Px(205, 30, 221, 131), ssSbVert, -7, 1000},
        {Px(20, 180, 190, 200), ssSbValueText, 0, 150},
        {Px(15, 150, 190, 171), ssSbValueText, 5, 9999},
    };
    std::vector<ssScrollBar*> bars;
    for (size_t i = 0; i < std::size(cases); ++i)
        bars.push_back(MakeBar(dlg, display.get(), cases[i].rect, cases[i].style, 30 + static_cast<uint32_t>(i)));
    man->PushDialog(dlg, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ssScrollBar* bar = bars[i];
        const bool vertical = (c.style & ssSbVert) != 0;
        SCOPED_TRACE(testing::Message() << "bar " << i);
        bar->SetRange(c.min, c.max, false);
        // The thumb's leading and trailing edges along the bar; the arrows'
        // inner edges.
        auto lead = [&] { return vertical ? bar->m_Thumb->m_Screen.top : bar->m_Thumb->m_Screen.left; };
        auto trail = [&] { return vertical ? bar->m_Thumb->m_Screen.bottom : bar->m_Thumb->m_Screen.right; };
        const int start = vertical ? bar->m_Decrement->m_Screen.bottom : bar->m_Decrement->m_Screen.right;
        const int end = vertical ? bar->m_Increment->m_Screen.top : bar->m_Increment->m_Screen.left;
        ASSERT_GT(end - start, trail() - lead()) << "a track longer than its thumb";

        bar->SetPos(c.min, false);
        EXPECT_EQ(lead(), start);
        bar->SetPos(c.max, false);
        EXPECT_EQ(trail(), end);
        bar->SetPos(c.max - 1, false);
        EXPECT_LE(trail(), end);
        EXPECT_GE(lead(), start);

        // Dragged far past each end (to the screen's edge) and let go there.
        bar->SetPos(c.min, false);
        ssPoint t = Centre(bar->m_Thumb);
        Down(t.x, t.y);
        MoveTo(vertical ? t.x : t.x + 600, vertical ? t.y + 600 : t.y);
        Up(vertical ? t.x : t.x + 600, vertical ? t.y + 600 : t.y);
        EXPECT_EQ(bar->GetPos(), c.max);
        EXPECT_EQ(trail(), end);
        t = Centre(bar->m_Thumb);
        Down(t.x, t.y);
        MoveTo(vertical ? t.x : 0, vertical ? 0 : t.y);
        Up(vertical ? t.x : 0, vertical ? 0 : t.y);
        EXPECT_EQ(bar->GetPos(), c.min);
        EXPECT_EQ(lead(), start);
    }
}

// '9' takes the focus from the focused child before the back button acts,
// so the screen that follows starts with no control shown focused; without
// a back button it does nothing.
TEST_F(Ui, LeavingByNineTakesTheFocusFirst)
{
    for (bool withBack : {true, false}) {
        SCOPED_TRACE(withBack ? "with a back button" : "without one");
        Open("240x320");
        RecordingDialog* dlg = PushPlain();
        auto* pic = new ssPicture;
        pic->Create(display.get(), dlg, Px(20, 20, 60, 60), u"", ssKindPicture, ssStyleVisible, 0, 11, 0);
        auto* button = new ssButton;
        button->Create(display.get(), dlg, Px(20, 80, 120, 100), u"Go", ssKindButton,
                       ssStyleVisible | ssStyleTabStop, 0, 12, 0);
        auto* back = new ssPicture;
        back->Create(display.get(), dlg, Px(200, 200, 240, 240), u"", ssKindPicture, ssStyleVisible, 0, 13, 0);
        dlg->SetSoftKeyButtons(0, withBack ? 13 : 99);
        man->PushDialog(dlg, 0);
        for (ssWindow* focused : {static_cast<ssWindow*>(pic), static_cast<ssWindow*>(button)}) {
            TapWindow(focused);
            ASSERT_EQ(dlg->m_FocusChild, focused);
            ASSERT_EQ(focused->m_Focused, 1u);
            dlg->notes.clear();
            Press(ssKeyBack);
            std::vector<Note> want;
            if (withBack) {
                if (focused == pic)
                    want.push_back(Cmd(11, ssNotifyKillFocus));
                want.push_back(Cmd(13, ssNotifyClick));
            }
            std::vector<Note> got;
            for (const Note& n : dlg->notes)
                if (n.message == ssMsgCommand)
                    got.push_back(n);
            EXPECT_EQ(got, want);
            EXPECT_EQ(focused->m_Focused, withBack ? 0u : 1u);
        }
    }
}

// On a 12-bit screen a colour is dimmed in its three 4-bit channels (not
// as 5-6-5). Every 12-bit pixel against whole-number arithmetic, which no
// product of a 4-bit channel and 0.65 or 0.55 brings near a whole number.
TEST_F(Ui, DimmedColoursOnATwelveBitScreen)
{
    Open("240x320x12");
    ASSERT_EQ(display->BitsPerPixel(), 12);
    ssWindow w;
    w.Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, 0, 0, 1, 0);
    int wrong = 0;
    for (uint32_t p = 0; p < 0x1000; ++p) {
        for (uint32_t percent : {65u, 55u}) {
            const uint32_t want = ((p >> 8 & 0xF) * percent / 100) << 8 | ((p >> 4 & 0xF) * percent / 100) << 4 |
                                  (p & 0xF) * percent / 100;
            wrong += w.ScaleColor(p, percent / 100.0f) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(w.ScaleColor(0xFFF, 0.65f), 0x999u);
    EXPECT_EQ(w.ScaleColor(0xF80, 0.55f), 0x840u);
}

// The repeat schedule at its exact edges: the first repeat only after more
// than 1000 ms, then after more than 250 ms, and after more than 100 ms once
// more than 2000 ms have passed since the key went down; a release is
// dropped only within 100 ms of a repeat.
TEST_F(Ui, KeyRepeatAndReleaseAtTheirExactEdges)
{
    RecordingDialog* dlg = PushPlain();
    std::vector<std::pair<uint32_t, uint32_t>> seen;  // (time, message)
    dlg->onMessage = [&](RecordingDialog&, uint32_t m, uintptr_t w, uintptr_t) {
        if ((m == ssMsgKeyUp || m == ssMsgKeyDown) && w == '5')
            seen.push_back({now, m});
    };
    man->PushDialog(dlg, 0);
    const uint32_t t0 = 50000;
    // (offset from t0, key down (else up), delivered as: 0 nothing,
    // ssMsgKeyDown or ssMsgKeyUp).
    struct Step {
        uint32_t at;
        bool down;
        uint32_t delivered;
    };
    auto run = [&](std::initializer_list<Step> steps) {
        seen.clear();
        std::vector<std::pair<uint32_t, uint32_t>> want;
        for (const Step& s : steps) {
            now = t0 + s.at;
            Event(s.down ? ssMsgKeyDown : ssMsgKeyUp, '5', 0);
            if (s.delivered != 0)
                want.push_back({now, s.delivered});
        }
        return std::make_pair(seen, want);
    };
    {
        const auto [got, want] = run({
            {0, true, ssMsgKeyDown},
            {1000, true, ssMsgKeyDown},  // not yet: exactly 1000 ms
            {1001, true, ssMsgKeyUp},    // the first repeat
            {1251, true, ssMsgKeyDown},  // exactly 250 ms after it
            {1252, true, ssMsgKeyUp},
            {1502, true, ssMsgKeyDown},
            {1503, true, ssMsgKeyUp},
            {1753, true, ssMsgKeyDown},
            {1754, true, ssMsgKeyUp},
            {2000, true, ssMsgKeyDown},  // exactly 2000 ms: still slow
            {2003, true, ssMsgKeyDown},  // 249 ms after the last: slow says no
            {2104, true, ssMsgKeyUp},    // fast now: 350 ms after the last
            {2204, true, ssMsgKeyDown},  // exactly 100 ms
            {2205, true, ssMsgKeyUp},
            {2305, false, ssMsgKeyUp},   // released exactly 100 ms after it: kept
        });
        EXPECT_EQ(got, want);
    }
    {
        const auto [got, want] = run({
            {0, true, ssMsgKeyDown},
            {1001, true, ssMsgKeyUp},
            {1100, false, 0},            // released 99 ms after the repeat: dropped
            {1200, true, ssMsgKeyDown},  // a new press starts over
            {1299, false, ssMsgKeyUp},   // released before any repeat: kept
        });
        EXPECT_EQ(got, want);
    }
}

// A key acts, and repeats, only in the screen it went down in: once its
// action opens another screen, its repeats and its release do nothing
// there; a key already held when the menus see it (its press went
// elsewhere: the ticks mark it as down before) does nothing until it is
// released, and the next press of it acts at once.
TEST_F(Ui, AHeldKeyActsOnlyInTheScreenItWentDownIn)
{
    std::vector<std::pair<uint32_t, uint32_t>> acts;  // (dialog id, key)
    RecordingDialog* second = nullptr;
    auto record = [&](RecordingDialog& self, uint32_t m, uintptr_t w, uintptr_t) {
        if (m == ssMsgKeyUp && w < 256)
            acts.push_back({self.m_Id, static_cast<uint32_t>(w)});
    };
    RecordingDialog* first = PushPlain(1);
    first->onMessage = [&](RecordingDialog& self, uint32_t m, uintptr_t w, uintptr_t l) {
        record(self, m, w, l);
        // '5' opens the second screen.
        if (m == ssMsgKeyUp && w == '5' && second == nullptr) {
            second = PushPlain(2);
            second->onMessage = record;
            self.m_Owner->PushDialog(second, 0);
        }
    };
    man->PushDialog(first, 0);
    auto hold = [&](uint32_t key, bool pressHere, uint32_t ms) {
        if (pressHere) {
            Event(ssMsgKeyDown, key, 1);
            now += 32;
        }
        for (uint32_t t = 0; t < ms; t += 32, now += 32)
            Event(ssMsgKeyDown, key, ssKeyWasDown | 1);
        Event(ssMsgKeyUp, key, 0xC0000001u);
        now += 32;
    };
    now = 5000;
    hold('5', true, 3000);
    EXPECT_EQ(acts, (std::vector<std::pair<uint32_t, uint32_t>>{{1, '5'}}))
        << "the first repeat opened the second screen; nothing more";
    ASSERT_EQ(man->TopDialog(), second);

    acts.clear();
    hold('6', false, 3000);
    EXPECT_TRUE(acts.empty()) << "a key held before the menus saw it";
    Press('6');
    EXPECT_EQ(acts, (std::vector<std::pair<uint32_t, uint32_t>>{{2, '6'}}));
}

// Of two keys held, the one pressed last repeats; once it is released the
// other, still held, repeats again, its first delay starting over from its
// next frame tick, as the repeat schedule follows no one key.
TEST_F(Ui, AHeldKeyRepeatsAgainOnceAKeyTappedMeanwhileIsReleased)
{
    RecordingDialog* dlg = PushPlain();
    std::vector<std::pair<uint32_t, uint32_t>> acts;  // (time, key)
    dlg->onMessage = [&](RecordingDialog&, uint32_t m, uintptr_t w, uintptr_t) {
        if (m == ssMsgKeyUp && w < 256)
            acts.push_back({now, static_cast<uint32_t>(w)});
    };
    man->PushDialog(dlg, 0);
    const uint32_t t0 = 20000;
    auto ticks = [&](uint32_t key, uint32_t until) {
        for (; now < until; now += 32)
            Event(ssMsgKeyDown, key, ssKeyWasDown | 1);
    };
    now = t0;
    Event(ssMsgKeyDown, '5', 1);
    now += 32;
    ticks('5', t0 + 1600);
    // '6' tapped with '5' held: its frame tick reports '6'.
    Event(ssMsgKeyDown, '6', 1);
    now += 32;
    Event(ssMsgKeyUp, '6', 0xC0000001u);
    const uint32_t resumed = now;
    ticks('5', resumed + 1600);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {t0 + 1024, '5'}, {t0 + 1280, '5'}, {t0 + 1536, '5'}, {t0 + 1632, '6'},
        {resumed + 1024, '5'}, {resumed + 1280, '5'}, {resumed + 1536, '5'}};
    EXPECT_EQ(acts, want);
}
