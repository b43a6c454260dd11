#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

std::vector<plat::Msg> g_Seen;
intptr_t Record(uint32_t m, uint32_t w, uint32_t l) {
    g_Seen.push_back({m, w, l});
    if (m == plat::kMsgDestroy)
        plat::Get().PostQuitMessage(0);
    return 0;
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override { Use(plat::DeviceProfile{}); }
    void TearDown() override { plat::Uninstall(); }
    void Use(const plat::DeviceProfile& profile) {
        auto b = std::make_unique<plat::HeadlessBackend>(profile);
        h = b.get();
        plat::Install(std::move(b));
        g_Seen.clear();
        ASSERT_TRUE(h->CreateMainWindow("CQX", "cqx", Record));
    }
    // Runs the loop to its end, returning what reached the window.
    std::vector<plat::Msg> RunAll(const std::string& script) {
        std::string error;
        EXPECT_TRUE(h->LoadScript(script, error)) << error;
        plat::Msg m;
        while (h->GetMessage(m))
            h->DispatchMessage(m);
        return g_Seen;
    }
    plat::HeadlessBackend* h = nullptr;
};

int Count(const std::vector<plat::Msg>& v, uint32_t message) {
    int n = 0;
    for (const auto& m : v)
        n += m.message == message;
    return n;
}

TEST_F(Headless, WaitDeliversOneTickPerPeriodAndEndsWithDestroy) {
    h->SetTimer(1001, 32);
    const auto seen = RunAll("wait 100\n");
    EXPECT_EQ(Count(seen, plat::kMsgTimer), 3);  // at 32, 64 and 96
    EXPECT_EQ(h->GetTickCount(), 100u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, plat::kMsgDestroy);
    EXPECT_EQ(seen.front().wParam, 1001u);
}

TEST_F(Headless, TimerIsCoalescedAndNeverPilesUp) {
    h->SetTimer(1001, 32);
    // The program is busy for 500 ms: one tick is pending, not fifteen.
    h->AdvanceClock(500);
    plat::Msg m;
    ASSERT_TRUE(h->GetMessage(m));
    EXPECT_EQ(m.message, plat::kMsgTimer);
    // A key arrives; the next tick comes on the timer's beat, the first
    // after the late one.
    h->KeyDown('A');
    ASSERT_TRUE(h->GetMessage(m));
    EXPECT_EQ(m.message, plat::kMsgKeyDown);
    EXPECT_EQ(h->GetTickCount(), 500u);
    std::string error;
    ASSERT_TRUE(h->LoadScript("wait 40\n", error));
    ASSERT_TRUE(h->GetMessage(m));
    EXPECT_EQ(m.message, plat::kMsgTimer);
    EXPECT_EQ(h->GetTickCount(), 512u) << "the timer's beat (a multiple of 32) given up";
}

// Asked while a tick is overdue (a handler that runs before it, input going
// first), the timer answers when that tick fell due, not the time of asking;
// once the tick is taken, the next one's time, a period on (or, when the
// tick came a whole period late, the first beat after it).
TEST_F(Headless, TheTimersNextTickIsOnItsBeatWhileATickIsOverdue) {
    h->SetTimer(1001, 32);
    uint32_t due = 0, period = 0;
    ASSERT_TRUE(h->NextTimerTick(due, period));
    EXPECT_EQ(due, 32u);
    EXPECT_EQ(period, 32u);
    plat::Msg m;
    const struct {
        uint32_t now, overdue, next;
    } steps[] = {{45, 32, 64}, {64, 64, 96}, {127, 96, 128}, {300, 128, 320}, {352, 320, 384}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.now << " ms");
        h->SetTickCount(s.now);
        ASSERT_TRUE(h->NextTimerTick(due, period));
        EXPECT_EQ(due, s.overdue);
        ASSERT_TRUE(h->GetMessage(m));
        ASSERT_EQ(m.message, plat::kMsgTimer);
        ASSERT_TRUE(h->NextTimerTick(due, period));
        EXPECT_EQ(due, s.next);
    }
}

// A pointer moved over the window every 4 ms, faster than the frame timer,
// while the program takes its time over every message: a tick 12 ms, a
// pointer move 5 ms (longer than the pointer takes to move again), and now
// and then a tick 75 ms. The moves waiting are taken as one, input goes
// before a due tick only as far as it had come when the tick fell due, and
// a tick that comes more than a period late keeps the timer's beat: every
// tick comes within a period of its beat, each beat has its tick (but those
// a long tick's handler ran over), and the beats stay the timer's own.
namespace {

class MovingPointer : public plat::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    uint32_t nextMove = 0;
    int moves = 0;

protected:
    // The moves that have come by now, each as the native side posts it.
    bool PostMoves() {
        bool any = false;
        for (; static_cast<int32_t>(GetTickCount() - nextMove) >= 0; nextMove += 4, any = true)
            PostPointerMove(0, plat::PackPoint(100 + ++moves % 60, 120));
        return any;
    }
    bool Pump(uint32_t deadline, bool haveDeadline) override {
        if (PostMoves() || (haveDeadline && static_cast<int32_t>(deadline - GetTickCount()) <= 0))
            return true;
        SetTickCount(haveDeadline && static_cast<int32_t>(deadline - nextMove) < 0 ? deadline : nextMove);
        PostMoves();
        return true;
    }
};

struct TimedTick {
    uint32_t at;    // when it was handled
    uint32_t beat;  // the beat it stands for: a period before the next one
    bool afterLong; // a long handler ran since the tick before
};
MovingPointer* g_Moving = nullptr;
std::vector<TimedTick> g_Ticks;
int g_MovesSeen = 0;
bool g_LongRan = false;
uint32_t g_RunUntil = 0;

intptr_t SlowProc(uint32_t m, uint32_t, uint32_t) {
    MovingPointer& h = *g_Moving;
    if (m == plat::kMsgTimer) {
        uint32_t due = 0, period = 0;
        EXPECT_TRUE(h.NextTimerTick(due, period));
        g_Ticks.push_back({h.GetTickCount(), due - period, g_LongRan});
        g_LongRan = g_Ticks.size() % 20 == 0;
        h.AdvanceClock(g_LongRan ? 75 : 12);
        if (static_cast<int32_t>(h.GetTickCount() - g_RunUntil) >= 0)
            h.PostQuitMessage(0);
    } else if (m == plat::kMsgMouseMove) {
        ++g_MovesSeen;
        h.AdvanceClock(5);
    }
    return 0;
}

}  // namespace

TEST(MovingPointer, TicksKeepTheirBeatWhileThePointerMovesFasterThanTheTimer) {
    auto b = std::make_unique<MovingPointer>(plat::DeviceProfile{});
    MovingPointer& h = *b;
    plat::Install(std::move(b));
    g_Moving = &h;
    g_Ticks.clear();
    g_MovesSeen = 0;
    g_LongRan = false;
    const uint32_t start = 7001;  // off the period's multiples
    h.SetTickCount(start);
    h.nextMove = start + 4;
    g_RunUntil = start + 5000;
    ASSERT_TRUE(h.CreateMainWindow("CQX", "cqx", SlowProc));
    h.SetTimer(1001, 32);
    plat::Msg m;
    for (int i = 0; i < 100000 && h.GetMessage(m); ++i)
        h.DispatchMessage(m);
    const int moves = h.moves;  // the backend goes with Uninstall
    plat::Uninstall();
    g_Moving = nullptr;
    ASSERT_GT(g_Ticks.size(), 100u) << "ticks held back by the pointer's moves";
    // The pointer moved every 4 ms; what the program took was far fewer
    // moves, each standing for those that had come while it was busy.
    EXPECT_GT(moves, 1000);
    EXPECT_LT(g_MovesSeen, moves / 2);
    uint32_t longGaps = 0;
    for (size_t i = 0; i < g_Ticks.size(); ++i) {
        const TimedTick& t = g_Ticks[i];
        SCOPED_TRACE(testing::Message() << "the tick handled at " << t.at << " ms for the beat at " << t.beat
                                        << " ms");
        EXPECT_EQ((t.beat - (start + 32)) % 32, 0u) << "a tick off the timer's beat";
        EXPECT_LT(t.at - t.beat, 32u) << "a tick a period late or more";
        if (i == 0)
            continue;
        const uint32_t step = t.beat - g_Ticks[i - 1].beat;
        if (t.afterLong) {
            EXPECT_LE(step, 96u);
            longGaps += step > 32;
        } else {
            EXPECT_EQ(step, 32u) << "a beat without its tick";
        }
    }
    EXPECT_GT(longGaps, 3u);
}

// Pointer moves posted and messages taken in turn, as a window's input comes
// between the program's turns: moves still waiting, next to each other and
// with the same buttons, are one move to the latest point; a move never
// joins one the program has already taken (it would be lost), nor one past
// another message.
TEST_F(Headless, PointerMovesMergeOnlyWhileWaiting) {
    h->SetUprightRotation(0);  // stylus points as the picture's
    enum Op { Down, Move, Up, Key, Take };
    const struct Step {
        Op op;
        int x, y;          // posted, or the point taken
        uint32_t message;  // taken
    } steps[] = {
        // Two moves waiting: one, at the second's point.
        {Move, 10, 10, 0}, {Move, 20, 20, 0}, {Take, 20, 20, plat::kMsgMouseMove},
        // A move after that one was taken: its own message.
        {Move, 30, 30, 0}, {Take, 30, 30, plat::kMsgMouseMove},
        // The queue taken part way: the move still waiting takes the next.
        {Down, 31, 31, 0}, {Move, 40, 40, 0}, {Take, 31, 31, plat::kMsgLButtonDown},
        {Move, 50, 50, 0}, {Take, 50, 50, plat::kMsgMouseMove},
        // Taken, then two more: one, not lost in the one taken.
        {Move, 60, 60, 0}, {Move, 70, 70, 0}, {Take, 70, 70, plat::kMsgMouseMove},
        // Another message between moves keeps them apart.
        {Move, 80, 80, 0}, {Up, 81, 81, 0}, {Move, 90, 90, 0}, {Key, 0, 0, 0}, {Move, 100, 100, 0},
        {Take, 80, 80, plat::kMsgMouseMove}, {Take, 81, 81, plat::kMsgLButtonUp},
        {Take, 90, 90, plat::kMsgMouseMove}, {Take, 0, 0, plat::kMsgKeyDown},
        {Take, 100, 100, plat::kMsgMouseMove},
        // One taken alone, then one more after it.
        {Move, 110, 110, 0}, {Take, 110, 110, plat::kMsgMouseMove},
        {Move, 120, 120, 0}, {Take, 120, 120, plat::kMsgMouseMove},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n);
        switch (s.op) {
        case Down: h->StylusDown(s.x, s.y); break;
        case Move: h->StylusMove(s.x, s.y); break;
        case Up: h->StylusUp(s.x, s.y); break;
        case Key: h->KeyDown('K'); break;
        case Take: {
            plat::Msg m;
            ASSERT_TRUE(h->GetMessage(m)) << "nothing to take: the message was lost";
            ASSERT_EQ(m.message, s.message);
            if (s.message != plat::kMsgKeyDown) {
                EXPECT_EQ(m.lParam, plat::PackPoint(s.x, s.y));
            }
            break;
        }
        }
    }
    plat::Msg m;
    EXPECT_FALSE(h->GetMessage(m)) << "left over: message " << m.message;
}

TEST_F(Headless, KillTimerDropsAPendingTick) {
    h->SetTimer(1001, 32);
    h->AdvanceClock(40);
    h->KeyDown('B');  // queue something so the tick is generated behind it
    plat::Msg m;
    ASSERT_TRUE(h->GetMessage(m));
    h->KillTimer(1001);
    h->AdvanceClock(1000);
    const auto seen = RunAll("");
    EXPECT_EQ(Count(seen, plat::kMsgTimer), 0);
}

TEST_F(Headless, ScriptCommandsBecomeMessages) {
    h->SetTimer(1001, 32);
    auto seen = RunAll(
        "# a comment\n"
        "press enter\n"
        "down left   # held\n"
        "tap 10 20\n"
        "drag 0 0 64 32 64\n");
    std::erase_if(seen, [](const plat::Msg& m) { return m.message == plat::kMsgTimer; });
    std::vector<uint32_t> kinds;
    for (const auto& m : seen)
        kinds.push_back(m.message);
    const std::vector<uint32_t> want = {
        plat::kMsgKeyDown,     plat::kMsgKeyUp,     plat::kMsgKeyDown,   plat::kMsgLButtonDown,
        plat::kMsgLButtonUp,   plat::kMsgLButtonDown, plat::kMsgMouseMove, plat::kMsgMouseMove,
        plat::kMsgLButtonUp,   plat::kMsgDestroy};
    EXPECT_EQ(kinds, want);
    // The default screen is held sideways (rotation 1): left arrives turned back.
    EXPECT_EQ(seen[2].wParam, plat::kVkDown);
    EXPECT_EQ(h->GetAsyncKeyState(plat::kVkDown), 0x80u);
    EXPECT_EQ(h->GetAsyncKeyState(plat::kVkReturn), 0u);
    // Tap at upright (10, 20) on a portrait device: (y, W - x).
    EXPECT_EQ(seen[3].lParam, plat::PackPoint(20, 310));
}

TEST_F(Headless, BadScriptsAreRefusedWithTheLine) {
    const char* bad[] = {"wait\n", "wait -5\n", "press nosuchkey\n", "tap 1\n",
                         "drag 1 2 3 4\n", "shot\n", "jump 3\n", "wait 10 20\n"};
    for (const char* s : bad) {
        std::string error;
        EXPECT_FALSE(h->LoadScript(s, error)) << s;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

TEST(KeyNames, DesktopMapAndNumbers) {
    struct Case {
        const char* name;
        uint32_t code;
    } cases[] = {{"enter", 13}, {"ESCAPE", 27}, {"left", 37}, {"up", 38}, {"right", 39},
                 {"down", 40},  {"space", 32},  {"a", 'A'},   {"z", 'Z'}, {"0", '0'},
                 {"9", '9'},    {"81", 81},     {"0x5BDD", 0x5BDD}, {"bogus", 0}, {"70000", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::KeyCodeFromName(c.name), c.code) << c.name;
}

// The upright picture and the stylus must agree for every rotation: a point
// drawn at device pixel P shows where a tap on it is mapped back to P.
TEST(Upright, PictureAndStylusAgreeForEveryRotation) {
    for (int r = 0; r < 4; ++r) {
        plat::DeviceProfile profile;  // 240x320
        plat::HeadlessBackend b(profile);
        b.SetUprightRotation(r);
        ASSERT_TRUE(b.GXOpenDisplay());
        auto* frame = static_cast<uint16_t*>(b.GXBeginDraw());
        ASSERT_NE(frame, nullptr);
        const int dx = 17, dy = 203;
        frame[dy * 240 + dx] = 0xFFFF;
        b.GXEndDraw();
        int w = 0, hgt = 0;
        const auto pic = b.UprightPicture(w, hgt);
        EXPECT_EQ(w, r & 1 ? 320 : 240);
        int ux = -1, uy = -1;
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x)
                if (pic[y * w + x] == 0xFFFFFF) {
                    ux = x;
                    uy = y;
                }
        ASSERT_GE(ux, 0) << r;
        // Where the same upright point lands on the device, before the game's
        // own turning: the game then maps it by R and must get (ux, uy).
        b.StylusDown(ux, uy);
        plat::Msg m;
        ASSERT_TRUE(b.GetMessage(m));
        const int sx = m.lParam & 0xFFFF, sy = m.lParam >> 16;
        int gx = sx, gy = sy;
        switch (r) {
        case 1: gx = w - sy; gy = sx; break;
        case 2: gx = w - sx; gy = hgt - sy; break;
        case 3: gx = sy; gy = hgt - sx; break;
        }
        EXPECT_EQ(gx, ux) << r;
        EXPECT_EQ(gy, uy) << r;
    }
}

TEST(Profiles, ScreensParseAndDisplayModesReportThem) {
    plat::DeviceProfile p;
    EXPECT_TRUE(plat::ParseScreen("320x240", p));
    EXPECT_EQ(p.width, 320);
    EXPECT_TRUE(plat::ParseScreen("240x320x12", p));
    EXPECT_EQ(p.bpp, 12);
    EXPECT_FALSE(plat::ParseScreen("100x100", p));
    EXPECT_FALSE(plat::ParseScreen("240x320x24", p));
    EXPECT_FALSE(plat::ParseScreen("240x320junk", p));
    // Digits alone, and no more than three numbers.
    for (const char* bad : {"+240x320", " 240x320", "240x-320", "240x320x12x", "240x320x", "x240x320", "240",
                            "240x320x16x5", "240x320x12x12", "480x640x16x16x16"})
        EXPECT_FALSE(plat::ParseScreen(bad, p)) << bad;
    EXPECT_EQ(p.bpp, 12);  // a screen refused leaves the profile as it was

    plat::DeviceProfile land;
    land.width = 320;
    land.height = 240;
    land.rawFrameBuffer = true;
    plat::HeadlessBackend b(land);
    const plat::GXDisplayProperties gx = b.GXGetDisplayProperties();
    EXPECT_EQ(gx.cxWidth, 240u);  // a turned frame: portrait sizes, negative row step
    EXPECT_LT(gx.cbyPitch, 1);
    plat::RawFrameBufferInfo raw;
    EXPECT_GT(b.GetRawFrameBuffer(raw), 0);
    EXPECT_LT(raw.cyStride, 1);
    EXPECT_EQ(raw.pFramePointer, b.Frame());
    EXPECT_EQ(b.UprightRotation(), 0);

    plat::HeadlessBackend portrait{plat::DeviceProfile{}};
    plat::RawFrameBufferInfo none;
    EXPECT_EQ(portrait.GetRawFrameBuffer(none), 0);
    EXPECT_EQ(portrait.UprightRotation(), 1);
}

TEST(Files, PathLookupIgnoresCaseAndBackslashes) {
    char tmpl[] = "/tmp/cqxpathXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    ASSERT_TRUE(plat::MakeDirectories(root + "/UI/Sub"));
    std::ofstream(root + "/UI/Sub/Res.ARK") << "x";
    EXPECT_EQ(plat::ResolvePath(root + "\\ui\\sub\\res.ark"), root + "/UI/Sub/Res.ARK");
    // A missing file keeps its spelling after the part that exists.
    EXPECT_EQ(plat::ResolvePath(root + "/ui/New/file.dat"), root + "/UI/New/file.dat");
    std::system(("rm -rf " + root).c_str());
}

// The armed read fault fails only the chosen open for reading of the named
// file, in any case; writes and other files are not counted.
TEST(Files, ReadFaultFailsOnlyTheChosenOpen) {
    char tmpl[] = "/tmp/cqxfaultXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    std::ofstream(root + "/a.dat") << "a";
    std::ofstream(root + "/b.dat") << "b";
    plat::FailOpenForReading("A.DAT", 2, EIO);
    std::vector<int> errors;
    for (const auto& [name, flags] : std::vector<std::pair<std::string, int>>{
             {"a.dat", O_RDONLY}, {"b.dat", O_RDONLY}, {"a.dat", O_WRONLY}, {"a.dat", O_RDONLY},
             {"a.dat", O_RDONLY}}) {
        errno = 0;
        const int fd = plat::OpenRegularFile(root + "/" + name, flags);
        errors.push_back(fd < 0 ? errno : 0);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(errors, (std::vector<int>{0, 0, 0, EIO, 0}));
    plat::FailOpenForReading("", 0, 0);
    std::system(("rm -rf " + root).c_str());
}

TEST(Files, InstanceLockAdmitsOne) {
    char tmpl[] = "/tmp/cqxlockXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    plat::InstanceLock a, b;
    EXPECT_TRUE(a.Acquire(tmpl));
    EXPECT_FALSE(plat::RaiseRequested());
    // The second start is refused and asks the first to come to the front.
    EXPECT_FALSE(b.Acquire(tmpl));
    EXPECT_TRUE(plat::RaiseRequested());
    EXPECT_FALSE(plat::RaiseRequested());
    a.Release();
    EXPECT_TRUE(b.Acquire(tmpl));
}

TEST(Files, PngRoundTripsItsSizeAndPixels) {
    const std::string path = "/tmp/cqx_test_png_" + std::to_string(getpid()) + ".png";
    const uint32_t pixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};
    ASSERT_TRUE(plat::WritePng(path, pixels, 3, 2));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_stdio(&img, f));
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr));
    std::fclose(f);
    EXPECT_EQ(buf[15], 0x12);
    EXPECT_EQ(buf[16], 0x34);
    EXPECT_EQ(buf[17], 0x56);
    std::remove(path.c_str());
    EXPECT_FALSE(plat::WritePng("/nonexistent/dir/x.png", pixels, 3, 2));
}

TEST(Registry, KeepsValuesInMemory) {
    plat::HeadlessBackend b{plat::DeviceProfile{}};
    uint32_t v = 0;
    EXPECT_FALSE(b.RegQueryDword("K", "a", v));
    b.RegSetDword("K", "a", 7);
    b.RegSetDword("K", "a", 9);
    EXPECT_TRUE(b.RegQueryDword("K", "a", v));
    EXPECT_EQ(v, 9u);
}

}  // namespace

namespace {
// GDI on a landscape screen: the game draws a portrait DIB a quarter turn
// round; the copy turns it back so the picture is upright.
TEST(Gdi, PortraitDibOnALandscapeScreenIsTurnedBack) {
    plat::DeviceProfile land;
    land.width = 320;
    land.height = 240;
    plat::HeadlessBackend b(land);
    uint16_t* dib = b.CreateDIBSection(240, 320);
    ASSERT_NE(dib, nullptr);
    // Logical (5, 7) drawn with rotation 1: physical (7, 319 - 5).
    dib[(319 - 5) * 240 + 7] = 0xFFFF;
    b.BitBlt(dib, 240, 320);
    int w = 0, h = 0;
    const auto pic = b.UprightPicture(w, h);
    ASSERT_EQ(w, 320);
    EXPECT_EQ(pic[7 * 320 + 5], 0xFFFFFFu);
    b.DeleteDIBSection(dib);
    EXPECT_EQ(b.CreateDIBSection(0, 10), nullptr);
}
}  // namespace
