// Choosing the backend and the emulated device from the environment.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "platform/sdl/Sdl.h"

namespace plat {

namespace {
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == 0)
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return (end != nullptr && *end == 0) ? static_cast<int>(n) : fallback;
}
}  // namespace

bool ParseScreen(const std::string& text, DeviceProfile& profile) {
    int w = 0, h = 0, bpp = 16, used = 0;
    if (std::sscanf(text.c_str(), "%dx%d%n", &w, &h, &used) != 2)
        return false;
    if (static_cast<size_t>(used) != text.size()) {
        int more = 0;
        if (std::sscanf(text.c_str() + used, "x%d%n", &bpp, &more) != 1 ||
            static_cast<size_t>(used + more) != text.size())
            return false;
    }
    const bool known = (w == 240 && h == 320) || (w == 320 && h == 240) ||
                       (w == 240 && h == 240) || (w == 480 && h == 640);
    if (!known || (bpp != 16 && bpp != 12))
        return false;
    profile.width = w;
    profile.height = h;
    profile.bpp = bpp;
    return true;
}

int FitZoom(int width, int height, int usableWidth, int usableHeight) {
    if (width <= 0 || height <= 0)
        return 1;
    int zoom = 1;
    while (zoom < kMaxZoom && static_cast<int64_t>(width) * (zoom + 1) <= usableWidth &&
           static_cast<int64_t>(height) * (zoom + 1) <= usableHeight)
        ++zoom;
    return zoom;
}

DeviceProfile ProfileFromEnvironment() {
    DeviceProfile p;
    if (const char* s = std::getenv("CQX_SCREEN"); s != nullptr && *s != 0) {
        if (!ParseScreen(s, p))
            std::fprintf(stderr, "cqx: CQX_SCREEN=%s is not a known screen; using 240x320\n", s);
    }
    // No zoom asked for: the window backend fits the window to the desktop.
    p.zoom = 0;
    if (const char* z = std::getenv("CQX_ZOOM"); z != nullptr && *z != 0) {
        p.zoom = EnvInt("CQX_ZOOM", 0);
        if (p.zoom < 1 || p.zoom > kMaxZoom) {
            std::fprintf(stderr, "cqx: CQX_ZOOM=%s is not a zoom from 1 to %d; fitting the desktop\n",
                         z, kMaxZoom);
            p.zoom = 0;
        }
    }
    p.alnumKeyboard = EnvInt("CQX_ALNUM", 0) != 0;
    p.rawFrameBuffer = EnvInt("CQX_RAWFB", 0) != 0;
    return p;
}

std::unique_ptr<Backend> CreateBackendFromEnvironment() {
    const DeviceProfile profile = ProfileFromEnvironment();
    const char* which = std::getenv("CQX_PLATFORM");
    if (which != nullptr && std::strcmp(which, "headless") == 0)
        return CreateHeadlessBackend(profile);
    if (which != nullptr && *which != 0 && std::strcmp(which, "sdl") != 0)
        std::fprintf(stderr, "cqx: unknown CQX_PLATFORM=%s; using sdl\n", which);
    return CreateSdlBackend(profile);
}

Backend& Get() {
    auto& slot = Slot();
    if (!slot)
        slot = CreateBackendFromEnvironment();
    return *slot;
}

bool HasBackend() { return Slot() != nullptr; }

void Install(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

void Uninstall() { Slot().reset(); }

}  // namespace plat
