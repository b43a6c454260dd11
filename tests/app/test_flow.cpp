// The window procedure, event shaping and the game-flow states, with
// stand-in consumers in place of the menus, the match and the movie player.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Backlight.h"
#include "app/WinMain.h"
#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "pool/cqReferee.h"
#include "view/cqBallSprite.h"
#include "base/ssString.h"
#include "platform/headless/Headless.h"
#include "platform/sdl/Sdl.h"

namespace {

// Drives the application object through its window procedure and its event handler, using
// recording hosts for menus, match, movie, screen and audio that append a tag to the shared g_Log
// on each call, so a test can compare the exact order of side effects. The Flow fixture installs a
// headless backend, creates the main window with WndProc, initialises cqMain with a fresh
// temporary documents folder, and marks the app ready. Tests then inject ssEvents straight into
// HandleEvent through Event, or send platform messages through WndProc, and check state changes,
// event shaping and the log. A few standalone tests cover the timer, the backlight registry values
// and the modal wait. g_Log is global because the host callbacks share no other channel.
std::vector<std::string> g_Log;

// Models the menu stack only as a depth count: IsEmpty reports depth zero, the welcome push adds
// two levels and PopAll zeroes it. Every dispatched event is kept in got. Tests set depth directly
// to simulate a menu that is open or closed.
struct FakeMenus : cqMenuHost {
    int depth = 0;
    std::vector<ssEvent> got;
    void DispatchInput(ssEvent& ev) override {
        got.push_back(ev);
        g_Log.push_back("menus.input");
    }
    void PaintTop() override { g_Log.push_back("menus.paint"); }
    void InvalidateTop() override { g_Log.push_back("menus.invalidate"); }
    bool IsEmpty() const override { return depth == 0; }
    void PushMainMenu() override { ++depth; g_Log.push_back("push.main"); }
    void PushWelcomePages() override { depth += 2; g_Log.push_back("push.welcome"); }
    void PushQuickPlaySetup() override { ++depth; g_Log.push_back("push.quickplay"); }
    void PushCareerMap() override { ++depth; g_Log.push_back("push.map"); }
    void PopAll() override { depth = 0; g_Log.push_back("pop.all"); }
};

// HandleEvent returns result, which lets a test make the match report its end (the tests set 1 for
// a single event and then 0 again). Every event received is kept in got for inspection.
struct FakeMatch : cqMatchHost {
    int result = 0;
    std::vector<ssEvent> got;
    int HandleEvent(ssEvent& ev) override {
        got.push_back(ev);
        g_Log.push_back("match.event");
        return result;
    }
    // The mode is appended to the tag, so an entry such as match.start2 shows which start mode
    // reached the host.
    void StartGame(uint32_t mode) override { g_Log.push_back("match.start" + std::to_string(mode)); }
    void EndGame() override { g_Log.push_back("match.end"); }
    void ApplyMatchResult() override { g_Log.push_back("match.result"); }
    void SaveMatch(bool career) override { g_Log.push_back(career ? "save.career" : "save.quick"); }
    void RenderFullFrame() override { g_Log.push_back("render"); }
    void PlayRoomMusic(const char16_t*) override { g_Log.push_back("music"); }
};

// Update returns result, and the tests use -1 to end playback. The outcome of Open comes from
// opens, so the path where a career movie fails to open can be exercised.
struct FakeMovie : cqMoviePlayback {
    int result = 0;
    int Update(ssEvent&) override {
        g_Log.push_back("movie.update");
        return result;
    }
    void Start() override { g_Log.push_back("movie.start"); }
    void Close() override { g_Log.push_back("movie.close"); }
    bool opens = true;
    bool Open(int n) override {
        g_Log.push_back("movie.open " + std::to_string(n));
        return opens;
    }
};

// Reports a fixed 320 by 240 virtual size and an input rotation that tests can change. Title
// images are the addresses of the two ints in images, so they can be compared by identity but are
// never dereferenced.
struct FakeScreen : cqScreenHost {
    int rotation = 0;
    void BeginDraw() override { g_Log.push_back("begin"); }
    void Clear() override { g_Log.push_back("clear"); }
    void Flip() override { g_Log.push_back("flip"); }
    void EndDraw() override { g_Log.push_back("end"); }
    void ForceFullPresent() override { g_Log.push_back("full"); }
    void Suspend() override { g_Log.push_back("suspend"); }
    void Resume() override { g_Log.push_back("resume"); }
    // Two stand-in images, told apart by address (never drawn).
    int images[2] = {};
    ssTexture* Image(int i) { return reinterpret_cast<ssTexture*>(&images[i]); }
    // Chooses only by the name's first character: a name starting with B gets the first image and
    // the tag title1, and any other name gets the second image and title2.
    ssTexture* ShowTitleImage(const char16_t* name) override {
        g_Log.push_back(name[0] == u'B' ? "title1" : "title2");
        return Image(name[0] == u'B' ? 0 : 1);
    }
    // A null image is ignored, so releasing a slot that is already cleared leaves no log entry.
    void ReleaseTitleImage(ssTexture* image) override {
        if (image != nullptr)
            g_Log.push_back(image == Image(0) ? "release1" : "release2");
    }
    void ShowLoading() override { g_Log.push_back("loading"); }
    int VWidth() const override { return 320; }
    int VHeight() const override { return 240; }
    int InputRotation() const override { return rotation; }
};

// Counts Fill calls so tests can tell whether a message reached the audio top-up. Stopping and
// starting the stream go to the log.
struct FakeAudio : cqAudioHost {
    int fills = 0;
    int Fill() override { ++fills; return 0; }
    void StopStreaming() override { g_Log.push_back("audio.stop"); }
    void StartStreaming() override { g_Log.push_back("audio.start"); }
};

// Owns the app and the five recording hosts. TearDown resets app explicitly, so the app is
// destroyed before the hosts it points to are destroyed as members.
class Flow : public ::testing::Test {
protected:
    // The order matters: the backend is installed and the window created before Init, and the
    // hosts are attached before Init so it can call them. The documents folder comes from mkdtemp,
    // so runs never share saved files. SetAppReady comes last, and g_Log is cleared so that each
    // test sees only its own calls.
    void SetUp() override {
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        h = b.get();
        plat::Install(std::move(b));
        h->SetTickCount(5000);  // the device has been up for a while
        ASSERT_TRUE(h->CreateMainWindow("CQX", "cqx", WndProc));
        app = std::make_unique<cqMain>();
        char tmpl[] = "/tmp/cqxflowXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        docs = tmpl;
        app->m_DocumentsFolder = FromUtf8(docs);
        app->SetMenuHost(&menus);
        app->SetMatchHost(&match);
        app->SetMoviePlayback(&movie);
        app->SetScreenHost(&screen);
        app->SetAudioHost(&audio);
        // Init gets the data folder from the CQX_TEST_DATA definition. Any non-zero result aborts
        // the test before it runs.
        ASSERT_EQ(app->Init(1, 240, 320, 16, FromUtf8(CQX_TEST_DATA), 0, 320, 240), 0);
        SetAppReady(true);
        g_Log.clear();
    }
    // Clears the ready flag first, so WndProc passes nothing to an app being destroyed. It then
    // resets the global timer flag for the next test, removes the backend and deletes the
    // temporary folder.
    void TearDown() override {
        SetAppReady(false);
        app.reset();
        g_TimerKilled = false;
        plat::Uninstall();
        std::system(("rm -rf " + docs).c_str());
    }
    // Skips WndProc and stamps the event with the app's current time. The defaults give a
    // message-0 event with no parameters, which the state tests use as a plain step of the flow.
    void Event(uint32_t message = 0, uint32_t w = 0, uint32_t l = 0) {
        ssEvent ev{message, w, l, app->GetTime()};
        app->HandleEvent(ev);
    }
    std::string docs;
    std::unique_ptr<cqMain> app;
    plat::HeadlessBackend* h = nullptr;
    FakeMenus menus;
    FakeMatch match;
    FakeMovie movie;
    FakeScreen screen;
    FakeAudio audio;
};

// ---------------------------------------------------------------------------
// Event shaping

TEST(Shaping, StylusForTheFourRotations) {
    // Expected position of the point (10, 20) on a 320 by 240 screen for each rotation. For
    // example, rotation 1 gives (320-20, 10) = (300, 10), rotation 2 gives (310, 220) and rotation
    // 3 gives (20, 230). Rotation 4 leaves the point unchanged, like rotation 0.
    struct Case {
        int r;
        int x, y;
    } cases[] = {{0, 10, 20}, {1, 320 - 20, 10}, {2, 320 - 10, 240 - 20}, {3, 20, 240 - 10},
                 {4, 10, 20}};
    for (const auto& c : cases) {
        // The point is repacked on every pass because MapStylus rewrites l in place. The checks
        // read x from the low 16 bits and y from the high 16.
        uint32_t l = plat::PackPoint(10, 20);
        cqMain::MapStylus(l, c.r, 320, 240, 1.0f, 1.0f);
        EXPECT_EQ(l & 0xFFFF, static_cast<uint32_t>(c.x)) << c.r;
        EXPECT_EQ(l >> 16, static_cast<uint32_t>(c.y)) << c.r;
    }
    // Scaling truncates before turning.
    uint32_t l = plat::PackPoint(101, 51);
    // With both scales at 0.5, 101 and 51 become 50.5 and 25.5, which truncate to 50 and 25.
    cqMain::MapStylus(l, 0, 320, 240, 0.5f, 0.5f);
    EXPECT_EQ(l, plat::PackPoint(50, 25));
}

TEST(Shaping, ArrowsTurnByQuarterTurns) {
    const uint32_t L = 37, U = 38, R = 39, D = 40;
    // Row r is left, up, right and down after r quarter turns. For example, at r = 1 up (38)
    // becomes right (39) and down (40) becomes left (37).
    const uint32_t want[4][4] = {{L, U, R, D}, {U, R, D, L}, {R, D, L, U}, {D, L, U, R}};
    for (int r = 0; r < 4; ++r)
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(cqMain::TurnArrowKey(L + k, r), want[r][k]) << r << " " << k;
    // Keys outside 37..40 pass through unchanged, whatever the rotation.
    EXPECT_EQ(cqMain::TurnArrowKey(13, 1), 13u);
    EXPECT_EQ(cqMain::TurnArrowKey(L, 4), L);  // no mapping beyond three turns
}

TEST(Shaping, AlphanumericKeysBecomeDigits) {
    // The nine letters map in order to the digits 1 to 9, so W gives 1 and C gives 9. 0xBF gives
    // 0, and any other key, including other letters and digits, is returned unchanged.
    const char* letters = "WERSDFZXC";
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(cqMain::MapAlnumKey(static_cast<uint32_t>(letters[i])),
                  static_cast<uint32_t>('1' + i));
    EXPECT_EQ(cqMain::MapAlnumKey(0xBF), static_cast<uint32_t>('0'));
    for (uint32_t k : {uint32_t('A'), uint32_t('Q'), uint32_t('1'), 13u, 37u})
        EXPECT_EQ(cqMain::MapAlnumKey(k), k);
}

// Checks that HandleEvent applies rotation and key mapping before the menus see the event. At
// rotation 1 the stylus point (10, 20) arrives as (300, 10), as in the shaping test. The digit
// mapping applies to both key-down and key-up, but only while m_AlnumKeyboard is set, so the last
// W arrives unchanged.
TEST_F(Flow, HandleEventShapesBeforeTheConsumerSeesIt) {
    app->m_State = cqStateMenus;
    menus.depth = 1;
    screen.rotation = 1;
    Event(ssMsgStylusDown, 0, plat::PackPoint(10, 20));
    Event(ssMsgKeyUp, 38, 0);
    app->m_AlnumKeyboard = 1;
    Event(ssMsgKeyDown, 'W', 0);
    Event(ssMsgKeyUp, 'W', 0);
    app->m_AlnumKeyboard = 0;
    Event(ssMsgKeyUp, 'W', 0);
    ASSERT_EQ(menus.got.size(), 5u);
    EXPECT_EQ(menus.got[0].lParam, plat::PackPoint(300, 10));
    EXPECT_EQ(menus.got[1].wParam, 39u);  // up turned once is right
    EXPECT_EQ(menus.got[2].wParam, static_cast<uint32_t>('1'));
    EXPECT_EQ(menus.got[3].wParam, static_cast<uint32_t>('1'));
    EXPECT_EQ(menus.got[4].wParam, static_cast<uint32_t>('W'));
}

// ---------------------------------------------------------------------------
// The window procedure

TEST_F(Flow, TickWithoutKeysAndPollingOrder) {
    // With no key held, a timer message reaches the match as one event that carries the timer id
    // as wParam, lParam 0 and the app's time.
    app->m_State = cqStateInMatch;
    WndProc(plat::kMsgTimer, 1001, 0);
    ASSERT_EQ(match.got.size(), 1u);
    EXPECT_EQ(match.got[0].message, 275u);
    EXPECT_EQ(match.got[0].wParam, 1001u);
    EXPECT_EQ(match.got[0].lParam, 0u);
    EXPECT_EQ(match.got[0].time, app->GetTime());

    // Two held keys: the later one in the table wins, whatever order they
    // were pressed in. Slot 5 is Enter, slot 15 button A (space).
    h->SetUprightRotation(0);
    h->KeyDown(plat::kVkSpace);
    h->KeyDown(plat::kVkReturn);
    WndProc(plat::kMsgTimer, 1001, 0);
    EXPECT_EQ(match.got.back().message, 256u);
    EXPECT_EQ(match.got.back().wParam, static_cast<uint32_t>(plat::kVkSpace));
    // Once space is released, Enter is the only key held, so the next tick carries Enter.
    h->KeyUp(plat::kVkSpace);
    WndProc(plat::kMsgTimer, 1001, 0);
    EXPECT_EQ(match.got.back().wParam, static_cast<uint32_t>(plat::kVkReturn));
}

// A key held in the window as a desktop sends it: a key-down, after the
// desktop's delay its own repeats (key-downs with repeat set), the key-up.
// The game repeats a held key itself, a key-down on every frame tick, so
// the desktop's repeats must add nothing: a held key acts once a tick, as
// headless and on the device (twice, when both reached the game).
TEST_F(Flow, AHeldKeyActsOnceATickWhateverTheDesktopRepeats) {
    // Upright rotation 0 makes the left arrow reach the match unturned, so every non-tick event
    // must carry kVkLeft.
    app->m_State = cqStateInMatch;
    h->SetUprightRotation(0);
    // Posted after each key event, so the window lambda dispatches only the messages that event
    // produced and stops at this marker.
    constexpr uint32_t kEndOfInput = 0x7FFF;
    // The window's key events through the backend and the window procedure.
    auto window = [&](uint32_t type, bool repeat) {
        SDL_KeyboardEvent e{};
        e.type = type;
        e.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.repeat = repeat ? 1 : 0;
        e.keysym.sym = SDLK_LEFT;
        // PostSdlKey turns the SDL key event into queued platform messages through the backend.
        // The loop below dispatches them to WndProc.
        plat::PostSdlKey(*h, e);
        h->PostMessage(kEndOfInput);
        plat::Msg m;
        while (h->GetMessage(m) && m.message != kEndOfInput)
            h->DispatchMessage(m);
    };
    // Held from 10 ms to 1000 ms; the desktop repeats from 510 ms every
    // 30 ms; the frame timer ticks every 32 ms.
    const uint32_t start = h->GetTickCount();
    // Expected messages are built alongside the run: one key-down at the press, one key-up at the
    // release, and for each timer tick a key-down while the key is held or a plain tick otherwise.
    // The desktop's repeats add no entries.
    std::vector<uint32_t> want;
    for (uint32_t t = 0; t <= 1100; ++t) {
        h->SetTickCount(start + t);
        if (t == 10) {
            window(SDL_KEYDOWN, false);
            want.push_back(ssMsgKeyDown);
        } else if (t >= 510 && t < 1000 && (t - 510) % 30 == 0) {
            window(SDL_KEYDOWN, true);
        } else if (t == 1000) {
            window(SDL_KEYUP, false);
            want.push_back(ssMsgKeyUp);
        }
        if (t > 0 && t % kFrameTimerMs == 0) {
            WndProc(plat::kMsgTimer, kFrameTimerId, 0);
            // Ticks after the press at 10 and before the release at 1000 carry the held key. With
            // 32 ms ticks, the tick at 32 is the first key-down, and the ticks at 1024, 1056 and
            // 1088 are plain ticks.
            want.push_back(t > 10 && t < 1000 ? ssMsgKeyDown : ssMsgTick);
        }
    }
    std::vector<uint32_t> got;
    for (const ssEvent& ev : match.got) {
        got.push_back(ev.message);
        if (ev.message != ssMsgTick) {
            EXPECT_EQ(ev.wParam, static_cast<uint32_t>(plat::kVkLeft));
        }
    }
    // Comparing the key-down counts first gives a readable failure if desktop repeats leak
    // through, before the full sequence is compared.
    EXPECT_EQ(std::count(got.begin(), got.end(), ssMsgKeyDown), std::count(want.begin(), want.end(), ssMsgKeyDown))
        << "one key-down when pressed, then one a tick while held";
    EXPECT_EQ(got, want);
}

TEST_F(Flow, MessagesBecomeEvents) {
    app->m_State = cqStateInMatch;
    // Each platform message with its parameters and the event message the match must receive. A
    // mouse move with wParam 0, a right-button-up, an erase-background and a setting-change each
    // still produce exactly one event, with message 0.
    struct Case {
        uint32_t msg, w, l;
        uint32_t ev;
    } cases[] = {{plat::kMsgKeyDown, 65, 1, 256},         {plat::kMsgKeyUp, 65, 2, 257},
                 {plat::kMsgMouseMove, 1, 0x50005, 512},  {plat::kMsgMouseMove, 0, 0x50005, 0},
                 {plat::kMsgLButtonDown, 1, 0x10002, 513}, {plat::kMsgLButtonUp, 0, 0x10002, 514},
                 {plat::kMsgRButtonUp, 0, 7, 0},           {plat::kMsgEraseBkgnd, 0, 0, 0},
                 {plat::kMsgSettingChange, 0, 0, 0},       {plat::kMsgPaint, 0, 0, 15}};
    for (const auto& c : cases) {
        match.got.clear();
        WndProc(c.msg, c.w, c.l);
        ASSERT_EQ(match.got.size(), 1u) << c.msg;
        EXPECT_EQ(match.got[0].message, c.ev) << c.msg;
    }
    // Commands, the accelerators among them, go nowhere.
    match.got.clear();
    // Commands return 0 and produce no event, whatever their id.
    EXPECT_EQ(WndProc(plat::kMsgCommand, 40003, 0), 0);
    EXPECT_EQ(WndProc(plat::kMsgCommand, 1, 0), 0);
    EXPECT_TRUE(match.got.empty());
    // A set-cursor in the client area returns 1 and is not handed on.
    EXPECT_EQ(WndProc(plat::kMsgSetCursor, 0, plat::kHtClient), 1);
    EXPECT_TRUE(match.got.empty());
    EXPECT_GE(audio.fills, 12);  // the audio ring is topped up on every message
}

// With the ready flag cleared, activation, paint and timer messages reach neither the hosts nor
// the audio fill, so WndProc must check readiness before doing anything else.
TEST_F(Flow, NothingReachesTheAppBeforeInitHasReturned) {
    SetAppReady(false);
    app->m_State = cqStateInMatch;
    WndProc(plat::kMsgActivate, 1, 0);
    WndProc(plat::kMsgPaint, 0, 0);
    WndProc(plat::kMsgTimer, 1001, 0);
    EXPECT_TRUE(match.got.empty());
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(audio.fills, 0);
}

TEST_F(Flow, SuspendKeyHidesAndActivationRemovesTheSuspendedTime) {
    app->m_State = cqStateInMatch;
    app->m_InMatch = 1;
    // The frame timer runs before the suspend key, so the test can see it killed and then started
    // again.
    h->SetTimer(kFrameTimerId, kFrameTimerMs);
    h->AdvanceClock(1000);
    // Taken after 1000 ms have passed. The final check then shows that the 10000 ms spent
    // suspended are not added to the app's time.
    const uint32_t before = app->GetTime();
    WndProc(plat::kMsgKeyUp, plat::kVkSuspend, 0);
    EXPECT_EQ(app->m_Active, 0);
    EXPECT_TRUE(g_TimerKilled);
    EXPECT_FALSE(h->TimerRunning());
    EXPECT_FALSE(h->IsWindowShown());
    EXPECT_TRUE(match.got.empty());  // inactive: nothing handed on

    h->AdvanceClock(10000);
    // While inactive, a timer message is dropped and the match gets nothing.
    WndProc(plat::kMsgTimer, 1001, 0);
    EXPECT_TRUE(match.got.empty());
    g_Log.clear();
    WndProc(plat::kMsgActivate, plat::kWaActive, 0);
    EXPECT_EQ(app->m_Active, 1);
    EXPECT_FALSE(g_TimerKilled);
    EXPECT_TRUE(h->TimerRunning());
    EXPECT_TRUE(h->IsWindowShown());
    EXPECT_EQ(app->GetTime(), before);
    // The table is drawn and presented three times, then the repaint goes on.
    int renders = 0, flips = 0;
    for (const auto& s : g_Log) {
        renders += s == "render";
        flips += s == "flip";
    }
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(flips, 3);
    ASSERT_EQ(match.got.size(), 1u);
    EXPECT_EQ(match.got[0].message, 15u);
}

// A deactivation that is not a suspend stops the screen and the audio stream, and reactivation
// resumes both. The inactive time stays counted, so the app's time moves on by the full 5000 ms.
TEST_F(Flow, PlainDeactivationStopsMusicButNotTheClock) {
    app->m_State = cqStateMenus;
    menus.depth = 1;
    const uint32_t before = app->GetTime();
    WndProc(plat::kMsgActivate, plat::kWaInactive, 0);
    EXPECT_EQ(app->m_Active, 0);
    EXPECT_TRUE(audio.m_Suspended);
    h->AdvanceClock(5000);
    WndProc(plat::kMsgActivate, plat::kWaClickActive, 0);
    EXPECT_FALSE(audio.m_Suspended);
    EXPECT_EQ(app->GetTime(), before + 5000);
    const std::vector<std::string> want = {"suspend", "audio.stop", "resume", "menus.invalidate",
                                           "audio.start", "full"};
    // Only the first six entries are compared. Whatever the resumed repaint logs after them is not
    // fixed by this test.
    std::vector<std::string> got(g_Log.begin(), g_Log.begin() + 6);
    EXPECT_EQ(got, want);
}

// ---------------------------------------------------------------------------
// Game-flow states

TEST_F(Flow, TitleImagesThenMainMenuWithWelcomePages) {
    // Start shows the loading screen and the first title image and enters cqStateTitle1 with a
    // deadline 3000 ms ahead.
    app->Start();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateTitle1));
    EXPECT_EQ(app->m_TitleImage, screen.Image(0));
    const uint32_t t0 = app->GetTime();
    h->AdvanceClock(3000);  // exactly at the deadline: not yet
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateTitle1));
    h->AdvanceClock(1);
    Event(ssMsgStylusMove);  // any event advances the sequence
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateTitle2));
    // The second deadline counts from the event that moved the sequence on, at t0 + 3001, plus
    // another 3000 ms.
    EXPECT_EQ(app->m_Deadline, t0 + 3001 + 3000);
    // The first image is released as the second takes its place.
    EXPECT_EQ(app->m_TitleImage, nullptr);
    EXPECT_EQ(app->m_TitleImage2, screen.Image(1));
    h->AdvanceClock(3001);
    Event(ssMsgTick);
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMenus));
    EXPECT_EQ(app->m_TitleImage2, nullptr);
    // The full log covers Start and both transitions. On this first run the main-menu push is
    // followed by the welcome pages.
    const std::vector<std::string> want = {"loading", "title1", "release1", "title2",
                                           "release2", "music",  "push.main", "push.welcome"};
    EXPECT_EQ(g_Log, want);
    EXPECT_EQ(app->m_Setup.gameTypeIndex, 4);
    EXPECT_EQ(app->m_Setup.player1, 128);
    EXPECT_EQ(app->m_Setup.race, 1);
    // The welcome pages show on the first run only.
    g_Log.clear();
    app->GoToMainMenu();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"music", "push.main"}));
}

// Starting a match takes two steps. From cqStateAllocate, one event allocates the frame ring and
// the search area and moves to cqStateStartMatch. The next event shows loading and starts the
// match with the requested mode. Only the third event is handed to the match.
TEST_F(Flow, MatchStartsOnConsecutiveEvents) {
    app->m_State = cqStateMenus;
    menus.depth = 1;
    app->m_StartModeRequest = 2;
    app->m_State = cqStateAllocate;
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateStartMatch));
    EXPECT_NE(app->FrameRing(), nullptr);
    EXPECT_NE(app->m_SearchArea, nullptr);
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateInMatch));
    EXPECT_EQ(app->m_StartMode, 2u);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"loading", "match.start2"}));
    Event();
    EXPECT_EQ(match.got.size(), 1u);  // the first event of the match is the one after
}

TEST_F(Flow, MatchEndLeadsToTheRightScreens) {
    // afterMatch chooses what is pushed over the main menu when a match ends: 1 pushes the
    // quick-play setup, 2 pushes the career map and then applies the result, and 0 pushes nothing
    // more.
    struct Case {
        uint32_t afterMatch;
        uint8_t career;
        std::vector<std::string> log;
    } cases[] = {
        {1, 0, {"match.event", "match.end", "push.main", "push.quickplay"}},
        {2, 1, {"match.event", "match.end", "push.main", "push.map", "match.result"}},
        {0, 0, {"match.event", "match.end", "push.main"}},
    };
    // Each case starts a fresh match with two events and then makes the match report its end on a
    // tick by returning 1. result goes back to 0 so the next case's match is not ended early.
    for (const auto& c : cases) {
        g_Log.clear();
        app->m_State = cqStateAllocate;
        Event();
        Event();
        g_Log.clear();
        app->m_AfterMatch = c.afterMatch;
        app->m_CareerMatch = c.career;
        match.result = 1;
        Event(ssMsgTick);
        match.result = 0;
        EXPECT_EQ(g_Log, c.log) << c.afterMatch;
        // Whatever the case, the app ends up in the menus with the match memory released and the
        // career flag cleared.
        EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMenus));
        EXPECT_EQ(app->m_InMatch, 0);
        EXPECT_EQ(app->FrameRing(), nullptr);
        EXPECT_EQ(app->m_SearchArea, nullptr);
        EXPECT_EQ(app->m_CareerMatch, 0);
    }
}

TEST_F(Flow, EmptyMenuStackReturnsToTheMatchOnlyWhenThereIsOne) {
    // The in-game menu closed over a match: back to the match, no reload.
    app->m_State = cqStateAllocate;
    Event();
    Event();
    // The third event is the first one delivered to the match, so a match is now in progress.
    Event();
    app->m_State = cqStateMenus;  // the in-game menu was pushed
    menus.depth = 0;              // and closed
    g_Log.clear();
    // With the stack empty and a match in progress, the menus still get the event and paint one
    // frame between begin, flip and end. Then the state returns to cqStateInMatch without starting
    // the match again.
    Event(ssMsgKeyUp, 51);
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateInMatch));
    EXPECT_EQ(g_Log, (std::vector<std::string>{"menus.input", "begin", "menus.paint", "flip", "end"}));

    // No match: an empty stack stays in the menus.
    match.result = 1;
    // The match ends on this event, and its end pushes the main menu, so depth is zeroed again to
    // test an empty stack with no match.
    Event();
    match.result = 0;
    menus.depth = 0;
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMenus));
}

TEST_F(Flow, MovieStates) {
    // cqStateMovieReady draws one cleared frame, starts the movie, moves to cqStateMovie and
    // records cqStateAfterMovie as the next state. Update returning 0 keeps playing, and -1 closes
    // the movie and moves on. The following event plays music and pushes the main menu and the
    // career map.
    app->m_State = cqStateMovieReady;
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMovie));
    EXPECT_EQ(app->m_StateAfterMovie, static_cast<uint32_t>(cqStateAfterMovie));
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMovie));
    movie.result = -1;
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateAfterMovie));
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMenus));
    const std::vector<std::string> want = {"begin", "clear", "flip", "end", "movie.start",
                                           "movie.update", "movie.update", "movie.close", "music",
                                           "push.main", "push.map"};
    EXPECT_EQ(g_Log, want);
}

TEST_F(Flow, QuitAndNoneDoNothingAndQuitEndsTheLoop) {
    // Events in cqStateNone and cqStateQuit touch no host. In cqStateQuit, a timer message through
    // WndProc posts the quit message, so GetMessage then returns false with kMsgQuit.
    app->m_State = cqStateNone;
    Event(ssMsgTick);
    app->m_State = cqStateQuit;
    Event(ssMsgTick);
    EXPECT_TRUE(g_Log.empty());
    WndProc(plat::kMsgTimer, 1001, 0);
    plat::Msg m;
    EXPECT_FALSE(h->GetMessage(m));
    EXPECT_EQ(m.message, plat::kMsgQuit);
}

// With a career match on the table, Shutdown saves it as a career match before ending it.
TEST_F(Flow, ShutdownSavesAMatchOnTheTable) {
    app->m_State = cqStateAllocate;
    Event();
    Event();
    app->m_CareerMatch = 1;
    g_Log.clear();
    app->Shutdown();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"save.career", "match.end"}));
}

TEST_F(Flow, ShutdownSavesAMatchUnderTheInGameMenu) {
    app->m_State = cqStateAllocate;
    Event();
    Event();
    Event();
    // The match is still in progress under the open menu, so Shutdown saves it, as a quick save
    // because the career flag is clear.
    app->m_State = cqStateMenus;  // the in-game menu is open
    menus.depth = 1;
    g_Log.clear();
    app->Shutdown();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"save.quick", "match.end"}));
}

TEST_F(Flow, WindowLostFromOutsideEndsTheLoopAndTheMatchIsSaved) {
    app->m_State = cqStateAllocate;
    Event();
    Event();
    g_Log.clear();
    // The display went away in the middle of the match: the platform only
    // notes it; the loop then ends as on a close, and shut-down saves.
    h->NoteWindowLost();
    plat::Msg m;
    // Pumps until GetMessage returns false. The lost window ends the loop the same way a close
    // does.
    while (h->GetMessage(m))
        h->DispatchMessage(m);
    EXPECT_FALSE(h->HasWindow());
    app->Shutdown();
    // The destroy reaches the match as an event without input, then the
    // match is saved and ended.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"match.event", "save.quick", "match.end"}));
}

// The tick count starts 0x100 short of the 32-bit wrap. A new timer's Lap returns the whole count
// since a last lap of 0. After 0x200 more ms the count wraps to 0x100, and 0x100 - 0xFFFFFF00 in
// unsigned arithmetic gives 0x200. Advance adds 100 to Elapsed, and the 5 ms that pass after Stop
// still show in Elapsed.
TEST(Timer, LapElapsedAndWrap) {
    plat::Install(std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{}));
    auto& h = static_cast<plat::HeadlessBackend&>(plat::Get());
    h.SetTickCount(0xFFFFFF00u);
    ssTimer t;
    EXPECT_EQ(t.Lap(), 0xFFFFFF00u);  // a new timer's last lap is 0
    h.AdvanceClock(0x200);            // across the 32-bit wrap
    EXPECT_EQ(t.Elapsed(), 0x200u);
    EXPECT_EQ(t.Lap(), 0x200u);
    t.Advance();
    EXPECT_EQ(t.Elapsed(), 0x200u + 100);
    t.Stop();
    h.AdvanceClock(5);
    EXPECT_EQ(t.Elapsed(), 0x200u + 105);
    plat::Uninstall();
}

}  // namespace

namespace {
TEST(Backlight, RaisedWhileRunningAndPutBackAtExit) {
    plat::Install(std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{}));
    plat::Backend& p = plat::Get();
    // Only the battery value exists beforehand. Saving sets both the battery and the AC value to
    // kBacklightTimeout, which creates the AC value, and keeps the screen on. Restoring puts the
    // battery value back to 30000 and lets the screen go off.
    p.RegSetDword(kBacklightKey, "m_BatteryTimeout", 30000);  // only this one exists
    {
        cqMain app;
        SaveBacklightTimeouts(app);
        uint32_t v = 0;
        EXPECT_TRUE(p.RegQueryDword(kBacklightKey, "m_BatteryTimeout", v));
        EXPECT_EQ(v, kBacklightTimeout);
        EXPECT_TRUE(p.RegQueryDword(kBacklightKey, "m_ACTimeout", v));
        EXPECT_EQ(v, kBacklightTimeout);
        EXPECT_TRUE(p.ScreenKeptOn());
        RestoreBacklightTimeouts(app);
        EXPECT_TRUE(p.RegQueryDword(kBacklightKey, "m_BatteryTimeout", v));
        EXPECT_EQ(v, 30000u);
        EXPECT_FALSE(p.ScreenKeptOn());
    }
    plat::Uninstall();
}
}  // namespace

namespace {
// The modal wait pumps messages until its record is signalled, and gives
// way to the quit message rather than waiting forever.
TEST(ModalWait, EndsOnTheSignalOrOnQuit) {
    auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
    plat::HeadlessBackend& h = *b;
    plat::Install(std::move(b));
    static ssWaitRecord* waiting = nullptr;
    // The window procedure marks the waiting record's first word on any key-up and posts quit when
    // the window is destroyed.
    ASSERT_TRUE(h.CreateMainWindow("CQX", "cqx", [](uint32_t m, uint32_t, uint32_t) -> intptr_t {
        if (m == plat::kMsgKeyUp && waiting != nullptr)
            waiting->words[0] = 1;
        if (m == plat::kMsgDestroy)
            plat::Get().PostQuitMessage(0);
        return 0;
    }));
    ssWaitRecord record;
    waiting = &record;
    h.KeyDown('A');
    h.KeyUp('A');
    ssInput input;
    input.m_Wait = PumpUntilSignalled;
    // Dispatch waits through m_Wait, which pumps the queued key-down and key-up. The key-up
    // signals the record, and Dispatch returns 0.
    EXPECT_EQ(input.Dispatch(&record), 0);
    EXPECT_EQ(record.words[0], 1u);
    // Nothing will set it now: the end of input closes the window and the
    // wait returns, leaving the quit message for the main loop.
    ssWaitRecord never;
    waiting = nullptr;
    PumpUntilSignalled(&never);
    plat::Msg m;
    // The quit message is still queued after the wait, so this GetMessage returns false.
    EXPECT_FALSE(h.GetMessage(m));
    plat::Uninstall();
}
}  // namespace

TEST_F(Flow, CareerMoviesOpenOrGoStraightToTheMap) {
    // For each of the eight movie numbers, a successful open pops all menus, returns 1 and moves
    // to cqStateMovieReady.
    for (int n = 0; n < 8; ++n) {
        g_Log.clear();
        app->m_State = cqStateMenus;
        EXPECT_EQ(app->PlayCareerMovie(n), 1);
        EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMovieReady));
        const std::vector<std::string> want = {"pop.all", "movie.open " + std::to_string(n)};
        EXPECT_EQ(g_Log, want);
    }
    // A movie that cannot be opened goes straight to the menus and the map.
    movie.opens = false;
    app->m_State = cqStateMenus;
    app->PlayCareerMovie(3);
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateAfterMovie));
    g_Log.clear();
    // The after-movie step pushes the main menu and then the career map onto the menus.
    Event();
    EXPECT_EQ(app->m_State, static_cast<uint32_t>(cqStateMenus));
    EXPECT_EQ(g_Log, (std::vector<std::string>{"push.main", "push.map"}));
}

// Several stylus moves in one millisecond reach the match at distinct
// times, so a stroke never reads two samples as simultaneous (infinite
// speed); other events keep the clock's time.
TEST_F(Flow, StylusEventsAtDistinctTimes) {
    app->m_State = cqStateInMatch;
    match.got.clear();
    // A button-down, four moves and a button-up all happen at the same clock reading. Each
    // consecutive difference, read as signed, must be positive, so every stylus event gets a later
    // time than the one before it.
    WndProc(plat::kMsgLButtonDown, 1, 0x10002);
    for (int i = 0; i < 4; ++i)
        WndProc(plat::kMsgMouseMove, 1, 0x10003 + i);
    WndProc(plat::kMsgLButtonUp, 0, 0x10009);
    ASSERT_EQ(match.got.size(), 6u);
    for (size_t i = 1; i < match.got.size(); ++i)
        EXPECT_GT(static_cast<int32_t>(match.got[i].time - match.got[i - 1].time), 0) << i;
    // A key-down after the stroke carries the clock's time unchanged.
    WndProc(plat::kMsgKeyDown, 65, 1);
    EXPECT_EQ(match.got.back().time, app->GetTime());
}

// ---------------------------------------------------------------------------
// Rooms and matches

TEST_F(Flow, StartGameLoadsTheRoomAndEndGameFreesIt) {
    struct Case {
        uint16_t room;
        int32_t halfWidth, halfLength, viewNear, viewFar;
    } cases[] = {{2, 0x130000, 0x260000, 0x1E6666, 0xD89999}, {3, 0x163800, 0x2C7000, 0x3E3666, 0xF8D999}};
    // For each room, StartGame loads table sizes and view limits that depend on that room. EndGame
    // must free every match object and restore m_ViewDistance to the value set before the match.
    for (const Case& c : cases) {
        app->m_Setup = cqMatchSetup{};
        app->m_Setup.room = c.room;
        app->m_Setup.gameTypeIndex = cqIndexNineBall;
        app->m_Setup.opponentKind = cqOpponentPractice;
        app->m_ViewDistance = 0x300000;
        app->StartGame(0);
        cqPool& p = *app->Pool;
        EXPECT_EQ(p.m_HalfWidth, c.halfWidth) << c.room;
        EXPECT_EQ(p.m_HalfLength, c.halfLength) << c.room;
        EXPECT_EQ(app->m_ViewNear, c.viewNear) << c.room;
        EXPECT_EQ(app->m_ViewFar, c.viewFar) << c.room;
        EXPECT_EQ(app->m_State, cqStateInMatch);
        EXPECT_EQ(app->m_InMatch, 1);
        ASSERT_NE(app->m_GameControl, nullptr);
        ASSERT_NE(app->m_View, nullptr);
        ASSERT_NE(app->m_Room, nullptr);
        ASSERT_NE(app->m_Table, nullptr);
        ASSERT_NE(app->m_Stick, nullptr);
        EXPECT_EQ(p.m_CueModel, app->m_Stick);
        EXPECT_EQ(p.m_MoneyBall, 9);
        // A new game of 9-Ball is racked; ball 14 draws with ball 6's shades.
        EXPECT_EQ(p.m_Layout[9].state, cqStateRest);
        EXPECT_EQ(p.m_Layout[14].state, cqStateOffTable);
        ASSERT_NE(app->m_BallSprites[14], nullptr);
        EXPECT_EQ(app->m_BallSprites[14]->m_Shade, app->m_BallSprites[6]->m_Shade);
        app->EndGame();
        EXPECT_EQ(app->m_GameControl, nullptr);
        EXPECT_EQ(app->m_View, nullptr);
        EXPECT_EQ(app->m_Room, nullptr);
        EXPECT_EQ(app->m_Table, nullptr);
        EXPECT_EQ(app->m_Stick, nullptr);
        EXPECT_EQ(app->m_BallSprites[0], nullptr);
        // p is still read after EndGame, and its view pointer is cleared, so the pool no longer
        // refers to the freed view.
        EXPECT_EQ(p.m_View, nullptr);
        EXPECT_EQ(app->m_InMatch, 0);
        EXPECT_EQ(app->m_ViewDistance, 0x300000);  // the player's distance comes back
    }
}

TEST_F(Flow, QuickMatchFromTheEnvironmentAfterTheTitles) {
    // The second player is named as Quick Play names it: the first computer
    // opponent (roster 0), the first player again, the second human player.
    const struct {
        const char* value;
        bool starts;
        uint16_t index, kind, player2;
    } cases[] = {{"9-ball", true, cqIndexNineBall, cqOpponentComputer, 0},
                 {"10-ball:computer", true, cqIndexTenBall, cqOpponentComputer, 0},
                 {"8-ball:practice", true, cqIndexEightBall, cqOpponentPractice, kRosterPlayer1},
                 {"straight:human", true, cqIndexStraight, cqOpponentTwoPlayers, kRosterPlayer2},
                 {"9-ball:human", true, cqIndexNineBall, cqOpponentTwoPlayers, kRosterPlayer2},
                 {"snooker", false, 0, 0, 0},
                 {"9-ball:robot", false, 0, 0, 0},
                 {"9-ball:", false, 0, 0, 0},
                 {"", false, 0, 0, 0}};
    // Each value is tried from cqStateTitle2. A rejected value leaves the state unchanged. Unknown
    // game types and opponents, an empty opponent after the colon and an empty string are all
    // rejected.
    for (const auto& c : cases) {
        setenv("CQX_QUICKMATCH", c.value, 1);
        app->m_State = cqStateTitle2;
        EXPECT_EQ(app->StartQuickMatchFromEnvironment(), c.starts) << c.value;
        if (c.starts) {
            EXPECT_EQ(app->m_State, cqStateAllocate) << c.value;
            EXPECT_EQ(app->m_Setup.gameTypeIndex, c.index) << c.value;
            EXPECT_EQ(app->m_Setup.opponentKind, c.kind) << c.value;
            EXPECT_EQ(app->m_Setup.player1, kRosterPlayer1) << c.value;
            EXPECT_EQ(app->m_Setup.player2, c.player2) << c.value;
            // Every accepted value sets the start mode request to 0.
            EXPECT_EQ(app->m_StartModeRequest, 0u);
        } else {
            EXPECT_EQ(app->m_State, cqStateTitle2) << c.value;
        }
    }
    // Removed so the variable cannot affect tests that run later in the same process.
    unsetenv("CQX_QUICKMATCH");
}
