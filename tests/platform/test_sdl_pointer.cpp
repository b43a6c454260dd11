// The window's pointer: the mouse as SDL reports it, handed to the game by
// the SDL backend, under SDL's dummy video driver (no display). A mouse
// moving faster than the game takes its messages costs the game one move to
// where the pointer has got to, never a move for each of SDL's events; and a
// move that comes after the game took one is its own message.
//
// The window at zoom 2 shows the default screen upright, 320 x 240; a window
// point (wx, wy) is the picture's (wx / 2, wy / 2), which the device, held
// sideways, reads as (wy / 2, 320 - wx / 2). The device points below are
// written out by hand.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/sdl/Sdl.h"

namespace {

std::vector<plat::Msg> g_Got;
intptr_t Record(uint32_t m, uint32_t w, uint32_t l) {
    g_Got.push_back({m, w, l});
    return 0;
}

bool IsPointer(uint32_t m) {
    return m == plat::kMsgMouseMove || m == plat::kMsgLButtonDown || m == plat::kMsgLButtonUp ||
           m == plat::kMsgRButtonUp;
}

SDL_Event Motion(int x, int y, bool held) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    return e;
}

SDL_Event Button(bool down, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// `count` moves, each a few pixels on from the one before, ending at (x, y).
void AddMoves(std::vector<SDL_Event>& events, int count, int x, int y, bool held) {
    for (int i = count - 1; i >= 0; --i)
        events.push_back(Motion(x - 3 * i, y - 2 * i, held));
}

class SdlPointer : public ::testing::Test {
protected:
    void SetUp() override {
        for (Saved& s : m_Env) {
            const char* v = getenv(s.name);
            s.value = v ? std::optional<std::string>(v) : std::nullopt;
            setenv(s.name, "dummy", 1);
        }
        plat::DeviceProfile profile;
        profile.zoom = 2;
        auto b = plat::CreateSdlBackend(profile);
        w = b.get();
        plat::Install(std::move(b));
        g_Got.clear();
        ASSERT_TRUE(w->CreateMainWindow("CQX", "cqx", Record)) << "no window on SDL's dummy video driver";
        // The library the backend loaded: events go into its queue.
        m_Sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(m_Sdl, nullptr) << "the backend did not load SDL";
        m_Push = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(m_Sdl, "SDL_PushEvent"));
        ASSERT_NE(m_Push, nullptr);
        // A beat, so that a wait for input that never comes ends.
        w->SetTimer(1, 20);
        // The window's own first events.
        Deliver({});
    }
    void TearDown() override {
        if (m_Sdl != nullptr)
            dlclose(m_Sdl);
        plat::Uninstall();
        for (const Saved& s : m_Env) {
            if (s.value)
                setenv(s.name, s.value->c_str(), 1);
            else
                unsetenv(s.name);
        }
    }
    void Push(const std::vector<SDL_Event>& events) {
        for (SDL_Event e : events)
            ASSERT_EQ(m_Push(&e), 1) << "SDL's queue refused an event";
    }
    // The game's loop takes and handles messages until one of the pointer's
    // reaches the window (ticks of the timer pass); nullopt when none comes
    // within 40 ticks.
    std::optional<plat::Msg> TakePointer() {
        plat::Msg m;
        for (int ticks = 0; ticks < 40 && w->GetMessage(m);) {
            w->DispatchMessage(m);
            if (IsPointer(m.message))
                return m;
            ticks += m.message == plat::kMsgTimer;
        }
        return std::nullopt;
    }
    // Pushes the events, then a release of the right button as an end mark,
    // and returns the pointer's messages that reached the window before it.
    std::vector<plat::Msg> Deliver(const std::vector<SDL_Event>& events) {
        Push(events);
        Push({Button(false, SDL_BUTTON_RIGHT, 1, 1)});
        std::vector<plat::Msg> got;
        for (;;) {
            const std::optional<plat::Msg> m = TakePointer();
            EXPECT_TRUE(m.has_value()) << "the end mark never came";
            if (!m || m->message == plat::kMsgRButtonUp)
                return got;
            got.push_back(*m);
        }
    }

    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } m_Env[2] = {{"SDL_VIDEODRIVER", {}}, {"SDL_AUDIODRIVER", {}}};
    plat::Backend* w = nullptr;
    void* m_Sdl = nullptr;
    int (*m_Push)(SDL_Event*) = nullptr;
};

// The messages, one a line (a long run by its first and last few).
std::string Describe(const std::vector<plat::Msg>& msgs) {
    std::string s;
    for (size_t i = 0; i < msgs.size(); ++i) {
        if (msgs.size() > 8 && i == 3) {
            s += "\n  ... " + std::to_string(msgs.size() - 6) + " more";
            i = msgs.size() - 3;
        }
        const plat::Msg& m = msgs[i];
        s += "\n  message " + std::to_string(m.message) + " buttons " + std::to_string(m.wParam) + " at (" +
             std::to_string(m.lParam & 0xFFFF) + ", " + std::to_string(m.lParam >> 16) + ")";
    }
    return s.empty() ? "\n  nothing" : s;
}

// Everything SDL reported before the game's next turn reaches it at once:
// the moves between two other messages are one, to the last of them.
TEST_F(SdlPointer, MovesWaitingForTheGameReachItAsOne) {
    const struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<plat::Msg> want;
    } cases[] = {
        {"forty moves, no button",
         [] {
             std::vector<SDL_Event> e;
             AddMoves(e, 40, 283, 137, false);
             return e;
         }(),
         {{plat::kMsgMouseMove, 0, plat::PackPoint(68, 179)}}},
        {"a drag of forty moves",
         [] {
             std::vector<SDL_Event> e{Button(true, SDL_BUTTON_LEFT, 200, 300)};
             AddMoves(e, 40, 401, 301, true);
             e.push_back(Button(false, SDL_BUTTON_LEFT, 402, 303));
             return e;
         }(),
         {{plat::kMsgLButtonDown, plat::kMkLButton, plat::PackPoint(150, 220)},
          {plat::kMsgMouseMove, plat::kMkLButton, plat::PackPoint(150, 120)},
          {plat::kMsgLButtonUp, 0, plat::PackPoint(151, 119)}}},
        {"moves, a press, moves, a release, moves",
         [] {
             std::vector<SDL_Event> e;
             AddMoves(e, 25, 100, 60, false);
             e.push_back(Button(true, SDL_BUTTON_LEFT, 100, 60));
             AddMoves(e, 25, 300, 200, true);
             e.push_back(Button(false, SDL_BUTTON_LEFT, 300, 200));
             AddMoves(e, 25, 500, 400, false);
             return e;
         }(),
         {{plat::kMsgMouseMove, 0, plat::PackPoint(30, 270)},
          {plat::kMsgLButtonDown, plat::kMkLButton, plat::PackPoint(30, 270)},
          {plat::kMsgMouseMove, plat::kMkLButton, plat::PackPoint(100, 170)},
          {plat::kMsgLButtonUp, 0, plat::PackPoint(100, 170)},
          {plat::kMsgMouseMove, 0, plat::PackPoint(200, 70)}}},
        {"a single move", {Motion(6, 10, false)}, {{plat::kMsgMouseMove, 0, plat::PackPoint(5, 317)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<plat::Msg> got = Deliver(c.events);
        bool same = got.size() == c.want.size();
        for (size_t i = 0; same && i < got.size(); ++i)
            same = got[i].message == c.want[i].message && got[i].wParam == c.want[i].wParam &&
                   got[i].lParam == c.want[i].lParam;
        EXPECT_TRUE(same) << "the game got:" << Describe(got) << "\nwanted:" << Describe(c.want);
    }
}

// The game takes a move, and the mouse moves on: those moves reach it too,
// as one, each time; none is folded into the move already taken.
TEST_F(SdlPointer, MovesAfterOneTakenReachTheGame) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<SDL_Event> moves;
        AddMoves(moves, 10, 100 + 60 * round, 50 + 40 * round, false);
        Push(moves);
        const std::optional<plat::Msg> m = TakePointer();
        ASSERT_TRUE(m.has_value()) << "the moves never reached the game";
        const plat::Msg want{plat::kMsgMouseMove, 0, plat::PackPoint(25 + 20 * round, 270 - 30 * round)};
        EXPECT_TRUE(m->message == want.message && m->lParam == want.lParam)
            << "the game got:" << Describe({*m}) << "\nwanted:" << Describe({want});
    }
    const std::vector<plat::Msg> left = Deliver({});
    EXPECT_TRUE(left.empty()) << "left over:" << Describe(left);
}

}  // namespace
