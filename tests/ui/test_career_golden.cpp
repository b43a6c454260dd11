// Golden pictures of the career screens on the 240 x 320 profile (and the
// map and the opponents on 480 x 640), each reached by taps and keys,
// painted, and compared with the reviewed pictures in tests/fixtures/ui.
#include "app/cqMatchSetup.h"
#include "base/ssRand.h"
#include "tests/ui/CareerTestKit.h"
#include "app/cqDlgBill.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgCareerNew.h"
#include "ui/ssKeyboard.h"
#include "ui/ssScrollBar.h"

using namespace careertest;

namespace {

class CareerGolden : public Career {
protected:
    void Check(const std::string& name)
    {
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = Paint(w, h);
        uitest::CheckGolden(pic, w, h, name);
    }

    void ThreeCareers()
    {
        AddCareer("minnow", 2, 0, 75);
        cqCareer& c = AddCareer("side pocket sal", 1, 2, 2340, 3);
        c.rating = 1560;
        c.matchesPlayed = 12;
        AddCareer("kip", 5, 3, 675);
    }

    // The map of career 1 with room 1 focused, then its room's opponents.
    void OpenMapAndOpponents(const std::string& profile)
    {
        app->m_Career = &app->m_Careers.slots[1];
        PushCareerMap(Stack(), *app);
        auto* map = TopAs<cqDlgCareerMap>();
        ASSERT_NE(map, nullptr);
        TapWindow(map->m_Icons[0]);   // opens room 0
        Press(ssKeyBack);
        Press(ssKeyUp);             // room 1 has the focus and the glow
        Check("career-map-" + profile);
        SeedRand(11);
        Press(ssKeyAccept);
        ASSERT_NE(TopAs<cqDlgOpponents>(), nullptr);
        Press(ssKeyDown);           // the second row
        Check("career-opponents-" + profile);
    }
};

}  // namespace

TEST_F(CareerGolden, SelectNewNicknameDelete)
{
    ThreeCareers();
    app->m_Prefs.careerIndex = 1;
    PushCareerSelect(Stack(), *app);
    Check("career-select-240x320");
    TapChild(7);
    auto* nick = TopAs<cqDlgNickname>();
    ASSERT_NE(nick, nullptr);
    for (const char16_t* k : {u"L", u"E", u"F", u"T", u"Y"})
        for (ssButton* b : nick->m_Keyboard->m_Keys)
            if (b != nullptr && (b->Text()[0] | 0x20) == (k[0] | 0x20) && b->Text()[1] == 0)
                TapWindow(b);
    Check("career-nickname-240x320");
    Press(ssKeyEnter);    // Done
    Press(ssKeyDown);
    Check("career-new-240x320");
    Press(ssKeyBack);     // Cancel: a fresh select screen
    TapChild(8);
    Check("career-delete-240x320");
}

TEST_F(CareerGolden, MapOpponentsAndResult)
{
    ThreeCareers();
    OpenMapAndOpponents("240x320");
    Press(ssKeyBack);
    Check("career-map-240x320");
    app->m_Careers.slots[1].money = 2340 - 450;
    host->PushResultBox(u"You lost $450.  Better luck next time.");
    Check("career-result-240x320");
}

TEST_F(CareerGolden, MapAndOpponentsOnTheLargeScreen)
{
    Reopen("480x640");
    ThreeCareers();
    OpenMapAndOpponents("480x640");
    Press(ssKeyBack);
    ASSERT_NE(TopAs<cqDlgCareerMap>(), nullptr);
    int pw = 0, ph = 0;
    Paint(pw, ph);   // the map under the popup
    host->PushResultBox(u"You lost $900 and are nearly broke. Fortunately, a kind soul has given you $150");
    Check("career-result-480x640");
}

TEST_F(CareerGolden, SelectOnTheLargeScreen)
{
    Reopen("480x640");
    ThreeCareers();
    app->m_Prefs.careerIndex = 2;
    PushCareerSelect(Stack(), *app);
    Check("career-select-480x640");
}

// The opponents list's scroll arrows are dark on the bar's light grey: the
// inside of each arrow button (its frame left out) holds a dark arrow.
TEST_F(CareerGolden, OpponentScrollArrowsShowOnTheirBar)
{
    ThreeCareers();
    app->m_Career = &app->m_Careers.slots[1];
    PushCareerMap(Stack(), *app);
    SeedRand(11);
    TopAs<cqDlgCareerMap>()->OnEnter();
    auto* opp = TopAs<cqDlgOpponents>();
    ASSERT_NE(opp, nullptr);
    ssScrollBar* bar = opp->m_List->m_Scroll;
    ASSERT_NE(bar, nullptr);
    int w = 0, h = 0;
    const std::vector<uint32_t> pic = Paint(w, h);
    for (const ssButton* arrow : {bar->m_Decrement, bar->m_Increment}) {
        ASSERT_NE(arrow, nullptr);
        const ssRect r = arrow->m_Screen;
        int dark = 0, light = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x) {
                const uint32_t c = pic[static_cast<size_t>(y) * w + x];
                const int luma = ((c >> 16 & 255) * 3 + (c >> 8 & 255) * 6 + (c & 255)) / 10;
                dark += luma < 0x50;
                light += luma > 0xB0;
            }
        EXPECT_GT(dark, 4) << "arrow at " << r.left << "," << r.top;
        EXPECT_GT(light, dark) << "arrow at " << r.left << "," << r.top;
    }
}

// The focused room's glow reads on the dark map: the band just round its
// icon is much brighter with the focus than without it.
TEST_F(CareerGolden, TheFocusedRoomGlowsOnTheMap)
{
    for (const char* profile : {"240x320", "480x640"}) {
        SCOPED_TRACE(profile);
        Reopen(profile);
        ThreeCareers();
        app->m_Career = &app->m_Careers.slots[1];
        app->m_Prefs.mapRoom = 0;
        PushCareerMap(Stack(), *app);
        auto* map = TopAs<cqDlgCareerMap>();
        ASSERT_NE(map, nullptr);
        const ssRect icon = map->m_Icons[1]->m_Screen;
        const int band = 3 * (icon.right - icon.left) / 24;   // 3 design pixels
        auto ringLuma = [&] {
            int w = 0, h = 0;
            const std::vector<uint32_t> pic = Paint(w, h);
            double sum = 0;
            int n = 0;
            for (int y = icon.top - band; y < icon.bottom + band; ++y)
                for (int x = icon.left - band; x < icon.right + band; ++x) {
                    if (x >= icon.left && x < icon.right && y >= icon.top && y < icon.bottom)
                        continue;
                    const uint32_t c = pic[static_cast<size_t>(y) * w + x];
                    sum += ((c >> 16 & 255) * 3 + (c >> 8 & 255) * 6 + (c & 255)) / 10.0;
                    ++n;
                }
            return sum / n;
        };
        const double unfocused = ringLuma();
        Press(ssKeyUp);   // room 1 takes the focus
        ASSERT_EQ(map->m_FocusChild, map->m_Icons[1]);
        const double focused = ringLuma();
        EXPECT_GT(focused, unfocused + 70) << unfocused << " -> " << focused;
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
}
