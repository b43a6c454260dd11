// The window's key map, without a window: each key of the computer's
// keyboard that the SDL backend maps (those the README names, with Tab, the
// keypad's digits and Enter), as it hands them to the game.
// The expected codes are the device's key codes, written out here: the
// letters as the capitals, the digits (the keypad's too) as themselves,
// Enter, Escape, Space, Backspace and the arrows as the device sends them,
// F12 as the suspend button's key-up. Keys the game does not use give
// nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "platform/sdl/Sdl.h"

namespace {

struct Mapped {
    std::string what;
    int sym;         // the SDL key code
    uint32_t code;   // the device key code the game sees
};

// Every key the window maps, by its SDL code.
std::vector<Mapped> KeyMap()
{
    std::vector<Mapped> keys = {
        {"Enter", SDLK_RETURN, 0x0D},
        {"the keypad's Enter", SDLK_KP_ENTER, 0x0D},
        {"Escape", SDLK_ESCAPE, 0x1B},
        {"Space", SDLK_SPACE, 0x20},
        {"Backspace", SDLK_BACKSPACE, 0x08},
        // The device's third button (its default key list's C).
        {"Tab", SDLK_TAB, 0x09},
        {"left", SDLK_LEFT, 0x25},
        {"up", SDLK_UP, 0x26},
        {"right", SDLK_RIGHT, 0x27},
        {"down", SDLK_DOWN, 0x28},
        // A digit on an alphanumeric keyboard (CQX_ALNUM).
        {"/", SDLK_SLASH, 0xBF},
        {"keypad 0", SDLK_KP_0, 0x30},
        {"keypad 1", SDLK_KP_1, 0x31},
        {"keypad 2", SDLK_KP_2, 0x32},
        {"keypad 3", SDLK_KP_3, 0x33},
        {"keypad 4", SDLK_KP_4, 0x34},
        {"keypad 5", SDLK_KP_5, 0x35},
        {"keypad 6", SDLK_KP_6, 0x36},
        {"keypad 7", SDLK_KP_7, 0x37},
        {"keypad 8", SDLK_KP_8, 0x38},
        {"keypad 9", SDLK_KP_9, 0x39},
    };
    // SDL's code of a letter or digit key is its character (lower case).
    const std::string lower = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (size_t i = 0; i < lower.size(); ++i)
        keys.push_back({std::string("the key ") + upper[i], static_cast<unsigned char>(lower[i]),
                        static_cast<unsigned char>(upper[i])});
    return keys;
}

// Keys the game does not use.
const int kUnused[] = {SDLK_F1,     SDLK_F11,      SDLK_LSHIFT,  SDLK_RCTRL, SDLK_LALT,  SDLK_CAPSLOCK,
                       SDLK_DELETE, SDLK_HOME,     SDLK_PAGEUP,  SDLK_MINUS, SDLK_PERIOD, SDLK_COMMA,
                       SDLK_KP_PLUS, SDLK_KP_PERIOD, SDLK_BACKQUOTE, SDLK_INSERT};

TEST(SdlKeys, EveryMappedKeyGivesItsDeviceCode)
{
    const std::vector<Mapped> keys = KeyMap();
    ASSERT_EQ(keys.size(), 21u + 36u);
    for (const Mapped& k : keys)
        EXPECT_EQ(plat::KeyCodeFromSdl(k.sym), k.code) << k.what;
    for (int sym : kUnused)
        EXPECT_EQ(plat::KeyCodeFromSdl(sym), 0u) << "SDL key " << sym;
    // The suspend button is F12's key-up alone (below), not a key code.
    EXPECT_EQ(plat::KeyCodeFromSdl(SDLK_F12), 0u);
}

// The same keys pressed and let go in the window: the backend posts the
// game a key-down and a key-up of the device code (the desktop's repeats
// of a held key dropped), and F12 is the suspend button on its key-up.
TEST(SdlKeys, TheWindowsKeyEventsReachTheGameAsDeviceKeys)
{
    auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
    plat::HeadlessBackend& h = *b;
    plat::Install(std::move(b));
    struct Uninstall {
        ~Uninstall() { plat::Uninstall(); }
    } uninstall;
    // The arrows as the player sees them: the picture upright.
    h.SetUprightRotation(0);
    constexpr uint32_t kEndOfInput = 0x7FFF;
    auto send = [&](int sym, uint32_t type, bool repeat) {
        SDL_KeyboardEvent e{};
        e.type = type;
        e.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.repeat = repeat ? 1 : 0;
        e.keysym.sym = sym;
        plat::PostSdlKey(h, e);
    };
    auto posted = [&] {
        h.PostMessage(kEndOfInput);
        std::vector<plat::Msg> out;
        plat::Msg m;
        while (h.GetMessage(m) && m.message != kEndOfInput)
            out.push_back(m);
        return out;
    };
    for (const Mapped& k : KeyMap()) {
        SCOPED_TRACE(k.what);
        send(k.sym, SDL_KEYDOWN, false);
        send(k.sym, SDL_KEYDOWN, true);
        EXPECT_EQ(h.GetAsyncKeyState(k.code), 0x80u) << "held";
        send(k.sym, SDL_KEYUP, false);
        const std::vector<plat::Msg> got = posted();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, static_cast<uint32_t>(plat::kMsgKeyDown));
        EXPECT_EQ(got[0].wParam, k.code);
        EXPECT_EQ(got[1].message, static_cast<uint32_t>(plat::kMsgKeyUp));
        EXPECT_EQ(got[1].wParam, k.code);
        EXPECT_EQ(h.GetAsyncKeyState(k.code), 0u) << "let go";
    }
    for (int sym : kUnused) {
        send(sym, SDL_KEYDOWN, false);
        send(sym, SDL_KEYUP, false);
    }
    EXPECT_TRUE(posted().empty()) << "a key the game does not use reached it";
    send(SDLK_F12, SDL_KEYDOWN, false);
    EXPECT_TRUE(posted().empty()) << "F12 pressed";
    send(SDLK_F12, SDL_KEYUP, false);
    const std::vector<plat::Msg> suspend = posted();
    ASSERT_EQ(suspend.size(), 1u);
    EXPECT_EQ(suspend[0].message, static_cast<uint32_t>(plat::kMsgKeyUp));
    EXPECT_EQ(suspend[0].wParam, static_cast<uint32_t>(plat::kVkSuspend));
}

}  // namespace
