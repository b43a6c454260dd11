// Random input through the career screens: seeded taps and keys from the
// career select screen into new careers, the keyboard, deletes, the map, the
// opponents and Rack Em, with matches that end at once in a win or a loss,
// result boxes and movies skipped. Nothing may crash or hang, the careers
// stay within their sixteen slots and the career file always loads.
// CQX_SOAK_EVENTS sets the number of events (default 20000).
#include <cstdlib>
#include <map>

#include "tests/ui/CareerTestKit.h"
#include "app/cqDlgCareer.h"

using namespace careertest;

namespace {

struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

}  // namespace

TEST_F(Career, RandomInputThroughTheCareerScreens)
{
    const char* env = std::getenv("CQX_SOAK_EVENTS");
    const long events = env != nullptr ? std::strtol(env, nullptr, 10) : 20000;
    Lcg rng{20261214};
    cqPool pool;
    app->Pool = &pool;
    InstantMatch match;
    match.app = app.get();
    match.wins = [&rng] { return rng.Below(2) == 0; };
    app->SetMatchHost(&match);
    AddCareer("ann", 0, 1, 400, 2).matchesPlayed = 3;
    AddCareer("bo", 5, 3, 90000, 5).matchesPlayed = 9;
    const uint32_t keys[] = {ssKeyUp, ssKeyDown, ssKeyLeft, ssKeyRight, ssKeyEnter, ssKeyAccept, ssKeyBack,
                             ssKeyAccept, ssKeyBack, 'A', 'Q', '1'};
    const int w = Disp().m_VWidth, h = Disp().m_VHeight;
    std::map<uint32_t, int> seen;   // dialog ids on top
    int matches = 0;
    for (long i = 0; i < events; ++i) {
        // The main menu under the map after a match quits on its back key:
        // the career screens open again instead.
        if (app->m_State == cqStateQuit) {
            app->m_State = cqStateMenus;
            Stack().PopAll();
        }
        if (app->m_State == cqStateMenus && Top() == nullptr)
            PushCareerSelect(Stack(), *app);
        if (Top() != nullptr)
            ++seen[Top()->m_Id];
        matches += app->m_State == cqStateInMatch;
        if (app->m_State == cqStateMenus) {
            if (rng.Below(3) == 0)
                Press(keys[rng.Below(sizeof keys / sizeof keys[0])]);
            else
                Tap(static_cast<int>(rng.Below(static_cast<uint32_t>(w))),
                      static_cast<int>(rng.Below(static_cast<uint32_t>(h))));
        } else {
            // Allocate, start, the match, the movie that is not there.
            ssEvent ev{ssMsgKeyUp, 0, 0, now};
            now += 32;
            app->HandleEvent(ev);
        }
        ASSERT_LE(app->m_Careers.count, kMaxCareers);
        if (app->m_Career != nullptr) {
            ASSERT_GE(app->m_Career, &app->m_Careers.slots[0]);
            ASSERT_LT(app->m_Career, &app->m_Careers.slots[0] + app->m_Careers.count);
        }
        if (i % 2000 == 0) {
            int pw = 0, ph = 0;
            Paint(pw, ph);
        }
    }
    // Every career screen was reached, and matches were played.
    if (events >= 20000) {
        for (uint32_t id : {1001u, 1002u, 1003u, 1004u, 1006u, 1007u, 1017u, 1021u})
            EXPECT_GT(seen[id], 0) << id;
        EXPECT_GT(matches, 10);
    }
    cqCareerList list;
    cqPrefs prefs;
    const cqLoadResult r = LoadCareers(list, prefs, cqSaveFolders{docs, std::string()});
    EXPECT_TRUE(r == cqLoadResult::Loaded || r == cqLoadResult::Missing);
    man.reset();
    host.reset();
    app->Pool = nullptr;
}
