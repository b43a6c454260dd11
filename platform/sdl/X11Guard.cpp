#include "platform/sdl/X11Guard.h"

#include "platform/sdl/SdlApi.h"
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

#include "platform/Platform.h"

namespace plat::x11 {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);
using IOErrorExitHandler = void (*)(Display*, void*);
using SetErrorHandlerFn = ErrorHandler (*)(ErrorHandler);
using SetIOErrorHandlerFn = IOErrorHandler (*)(IOErrorHandler);
using SetIOErrorExitHandlerFn = void (*)(Display*, IOErrorExitHandler, void*);

struct Guard {
    Backend* backend = nullptr;
    unsigned long window = 0;
    volatile int connectionLost = 0;
    int reported = 0;
    void* library = nullptr;
    SetErrorHandlerFn setError = nullptr;
    SetIOErrorHandlerFn setIOError = nullptr;
    ErrorHandler oldError = nullptr;
    IOErrorHandler oldIOError = nullptr;
    bool installed = false;
};

Guard g_Guard;

// X's error codes for a window or drawable that no longer exists.
constexpr int kBadWindow = 3;
constexpr int kBadDrawable = 9;

int ErrorThunk(Display*, XErrorEvent* e) {
    return e != nullptr ? OnError(e->resourceid, e->error_code) : 0;
}
int IOErrorThunk(Display*) { return OnIOError(); }
void IOErrorExitThunk(Display*, void*) { OnIOErrorExit(); }

}  // namespace

void SetTarget(Backend* backend, unsigned long window) {
    g_Guard.backend = backend;
    g_Guard.window = window;
    g_Guard.connectionLost = 0;
    g_Guard.reported = 0;
}

int OnError(unsigned long resource, int errorCode) {
    if (g_Guard.backend == nullptr)
        return 0;
    if (g_Guard.backend->WindowLost())
        return 0;  // what the lost window still causes is expected
    if (resource == g_Guard.window && (errorCode == kBadWindow || errorCode == kBadDrawable)) {
        g_Guard.backend->NoteWindowLost();
        return 0;
    }
    // Anything else is not worth ending the game for; said a few times.
    if (g_Guard.reported < 5) {
        ++g_Guard.reported;
        std::fprintf(stderr, "cqx: X error %d on resource 0x%lx passed over\n", errorCode,
                     resource);
    }
    return 0;
}

int OnIOError() {
    g_Guard.connectionLost = 1;
    if (g_Guard.backend != nullptr)
        g_Guard.backend->NoteWindowLost();
    return 0;
}

void OnIOErrorExit() {
    // Not exiting: the message loop sees the lost window and ends the game
    // through its normal shut-down.
}

bool ConnectionLost() { return g_Guard.connectionLost != 0; }

bool InstallGuard(Backend& backend, SDL_Window* sdlWindow) {
    RemoveGuard();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || !SDL_GetWindowWMInfo(sdlWindow, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const unsigned long window = info.info.x11.window;
    // The X library the window system loaded; never loaded here.
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr)
        return false;
    auto setError = reinterpret_cast<SetErrorHandlerFn>(::dlsym(lib, "XSetErrorHandler"));
    auto setIOError = reinterpret_cast<SetIOErrorHandlerFn>(::dlsym(lib, "XSetIOErrorHandler"));
    auto setIOExit =
        reinterpret_cast<SetIOErrorExitHandlerFn>(::dlsym(lib, "XSetIOErrorExitHandler"));
    if (setError == nullptr || setIOError == nullptr) {
        ::dlclose(lib);
        return false;
    }
    SetTarget(&backend, window);
    g_Guard.library = lib;
    g_Guard.setError = setError;
    g_Guard.setIOError = setIOError;
    g_Guard.oldError = setError(ErrorThunk);
    // Without the exit handler (an X library before 1.7) a lost connection
    // still ends the process after OnIOError.
    g_Guard.oldIOError = setIOError(IOErrorThunk);
    if (setIOExit != nullptr && display != nullptr)
        setIOExit(display, IOErrorExitThunk, nullptr);
    g_Guard.installed = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void OnSystemEvent(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || g_Guard.backend == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_Guard.window)
        g_Guard.backend->NoteWindowLost();
}

void RemoveGuard() {
    if (g_Guard.installed) {
        // After a lost connection the handlers stay: X calls may still come
        // on the way out.
        if (!g_Guard.connectionLost) {
            g_Guard.setError(g_Guard.oldError);
            g_Guard.setIOError(g_Guard.oldIOError);
        }
        ::dlclose(g_Guard.library);
    }
    g_Guard = Guard{};
}

}  // namespace plat::x11
