#include "platform/sdl/Sdl.h"

#include "platform/sdl/X11Guard.h"

#include "platform/sdl/SdlApi.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace plat {

uint32_t KeyCodeFromSdl(int key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_SLASH: return kVkSlash;
    default: break;
    }
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<uint32_t>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<uint32_t>(key - SDLK_0 + '0');
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<uint32_t>(key - SDLK_KP_1 + '1');
    if (key == SDLK_KP_0)
        return '0';
    return 0;
}

void PostSdlKey(Backend& backend, const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    // F12 stands in for the device's suspend button.
    if (key.keysym.sym == SDLK_F12) {
        if (!down)
            backend.PostMessage(kMsgKeyUp, kVkSuspend, 0xC0000001u);
        return;
    }
    const uint32_t vk = KeyCodeFromSdl(key.keysym.sym);
    if (vk != 0)
        backend.DesktopKey(vk, down, key.repeat != 0);
}

namespace {

class SdlBackend : public Backend {
public:
    explicit SdlBackend(const DeviceProfile& profile) : Backend(profile) {}

    ~SdlBackend() override {
        // A window lost from outside, or its display gone: nothing of it is
        // left to tidy, and X calls now would only fail.
        // The guard stays until SDL has let go of the display.
        if (!WindowLost() && !x11::ConnectionLost()) {
            if (m_Window != nullptr)
                SDL_DestroyWindow(m_Window);
            if (m_Started)
                SDL_Quit();
        }
        x11::RemoveGuard();
    }

    uint32_t GetTickCount() override {
        if (!m_Started)
            Start();
        if (!sdlapi::Loaded())
            return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - m_Epoch)
                                             .count());
        return static_cast<uint32_t>(SDL_GetTicks64());
    }

    void Sleep(uint32_t ms) override {
        if (sdlapi::Loaded())
            SDL_Delay(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

protected:
    // The device seeded its random numbers from its clock, the time since it
    // was switched on, which differs from start to start. The window's clock
    // starts with the program, so each start takes its seed from the
    // system's random source instead, or from the wall clock without one.
    bool NativeSeed(uint32_t& seed) override {
        if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed))
            return true;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const uint64_t ns = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        const uint64_t mixed = (ns ^ (static_cast<uint64_t>(::getpid()) << 32)) * 0x9E3779B97F4A7C15ull;
        seed = static_cast<uint32_t>(mixed >> 32);
        return true;
    }

    bool Start() {
        if (m_Started)
            return true;
        if (m_StartFailed)
            return false;
        m_StartFailed = true;  // said once
        if (const char* error = nullptr; !sdlapi::Load(&error)) {
            std::fprintf(stderr, "cqx: cannot start SDL: %s\n", error);
            return false;
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "cqx: cannot start SDL: %s\n", SDL_GetError());
            return false;
        }
        // With no display to open SDL falls back to drivers that show
        // nothing; a window nobody can see is refused unless asked for.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver != nullptr && (asked == nullptr || *asked == 0) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            // Say which: none named, or the one named does not answer.
            std::string named;
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
                if (const char* v = SDL_getenv(name); v != nullptr && *v != 0)
                    named += (named.empty() ? "" : ", ") + std::string(name) + "=" + v;
            const std::string why = named.empty() ? "DISPLAY and WAYLAND_DISPLAY are not set"
                                                  : "the display " + named + " does not answer";
            std::fprintf(stderr,
                         "cqx: there is no display to open a window on (%s); CQX_PLATFORM=headless "
                         "runs without one\n",
                         why.c_str());
            SDL_Quit();
            return false;
        }
        m_StartFailed = false;
        m_Started = true;
        return true;
    }

    bool OpenWindow(const std::string& title) override {
        if (!Start())
            return false;
        if (m_Profile.zoom < 1)
            m_Profile.zoom = DesktopZoom();
        const int zoom = m_Profile.zoom;
        m_Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    UprightWidth() * zoom, UprightHeight() * zoom, SDL_WINDOW_SHOWN);
        if (m_Window == nullptr) {
            std::fprintf(stderr, "cqx: cannot open a window: %s\n", SDL_GetError());
            return false;
        }
        // The game draws the whole picture itself: it goes straight to the
        // window's own pixels, without a GPU renderer (on a software GL one
        // costs far more than the game and is slow to start).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(m_Window) == nullptr) {
            std::fprintf(stderr, "cqx: cannot draw in the window: %s\n", SDL_GetError());
            return false;
        }
        x11::InstallGuard(*this, m_Window);
        return true;
    }

    // The largest whole zoom at which the window fits the usable part of
    // the desktop (without its panels); 1 when the desktop cannot be asked.
    int DesktopZoom() const {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            SDL_DisplayMode mode{};
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
                return 1;
            usable.w = mode.w;
            usable.h = mode.h;
        }
        return FitZoom(UprightWidth(), UprightHeight(), usable.w, usable.h);
    }

    void OnShow(bool show) override {
        if (m_Window == nullptr || WindowLost())
            return;
        if (show) {
            SDL_RestoreWindow(m_Window);
            SDL_ShowWindow(m_Window);
        } else {
            SDL_MinimizeWindow(m_Window);
        }
    }

    void OnScreenKeptOn(bool on) override {
        if (!m_Started)
            return;
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }

    // The picture, zoomed, into the window's surface (fetched each time:
    // a resize replaces it), then shown.
    void Present(const uint16_t*) override {
        if (m_Window == nullptr || WindowLost() || m_Presented.empty())
            return;
        SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
        if (surface == nullptr)
            return;
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = UprightPicture(w, h);
        const int zoom = m_Profile.zoom;
        if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
            // The usual X11 layout, 0x00RRGGBB as the picture: no conversion.
            ZoomPicture(pic.data(), w, h, zoom, static_cast<uint32_t*>(surface->pixels), surface->w,
                        surface->h, surface->pitch / 4);
        } else {
            m_Zoomed.resize(static_cast<size_t>(surface->w) * surface->h);
            ZoomPicture(pic.data(), w, h, zoom, m_Zoomed.data(), surface->w, surface->h, surface->w);
            SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, m_Zoomed.data(),
                              surface->w * 4, surface->format->format, surface->pixels,
                              surface->pitch);
        }
        SDL_UpdateWindowSurface(m_Window);
    }

    bool Pump(uint32_t deadline, bool haveDeadline) override {
        if (!m_Started && !Start())
            return false;
        // The display is gone: no more X calls, and nothing more can arrive.
        if (x11::ConnectionLost())
            return false;
        int timeout = -1;
        if (haveDeadline) {
            const int32_t left = static_cast<int32_t>(deadline - GetTickCount());
            timeout = left < 0 ? 0 : left;
        }
        // A second start asked for the window: bring it to the front.
        if (RaiseRequested() && m_Window != nullptr) {
            SDL_RestoreWindow(m_Window);
            SDL_RaiseWindow(m_Window);
        }
        SDL_Event e;
        // Wait in short steps so that a request to come to the front is seen.
        if (timeout < 0 || timeout > 250)
            timeout = 250;
        if (!SDL_WaitEventTimeout(&e, timeout))
            return true;
        do {
            Translate(e);
        } while (SDL_PollEvent(&e));
        return true;
    }

private:
    void PointFromWindow(int wx, int wy, int& x, int& y) const {
        const int zoom = m_Profile.zoom;
        x = wx / zoom;
        y = wy / zoom;
    }

    void Translate(const SDL_Event& e) {
        switch (e.type) {
        case SDL_SYSWMEVENT:
            x11::OnSystemEvent(e);
            break;
        case SDL_QUIT:
            if (HasWindow())
                DestroyWindow();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            PostSdlKey(*this, e.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int x, y;
            PointFromWindow(e.button.x, e.button.y, x, y);
            if (e.button.button == SDL_BUTTON_LEFT) {
                m_MouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                PostMessage(m_MouseDown ? kMsgLButtonDown : kMsgLButtonUp,
                            m_MouseDown ? kMkLButton : 0, StylusPoint(x, y));
            } else if (e.button.button == SDL_BUTTON_RIGHT && e.type == SDL_MOUSEBUTTONUP) {
                PostMessage(kMsgRButtonUp, 0, StylusPoint(x, y));
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            int x, y;
            PointFromWindow(e.motion.x, e.motion.y, x, y);
            PostPointerMove(m_MouseDown ? kMkLButton : 0, StylusPoint(x, y));
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                // Show the last picture again at once (a resize gave a new
                // surface): an unchanged frame is not presented again.
                Present(m_Presented.data());
                PostMessage(kMsgPaint);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                SendMessage(kMsgActivate, kWaActive, 0);
                SendMessage(kMsgSetFocus);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                SendMessage(kMsgActivate, kWaInactive, 0);
                SendMessage(kMsgKillFocus);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                SendMessage(kMsgActivate, kWaActive, 0);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // Closed by the window manager: as SDL_QUIT, which may not
                // follow when SDL is told not to quit on the last close.
                if (HasWindow())
                    DestroyWindow();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }

    // The clock when the library cannot be had.
    std::chrono::steady_clock::time_point m_Epoch = std::chrono::steady_clock::now();
    bool m_Started = false;
    bool m_StartFailed = false;
    bool m_MouseDown = false;
    SDL_Window* m_Window = nullptr;
    std::vector<uint32_t> m_Zoomed;  // the zoomed picture when the surface wants converting
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const DeviceProfile& profile) {
    return std::make_unique<SdlBackend>(profile);
}

}  // namespace plat
