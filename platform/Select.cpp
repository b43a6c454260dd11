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
// A function-local static holds the one backend: Get fills it on first use, Install replaces it
// (the old backend is destroyed), and Uninstall empties it so that the next Get reads the
// environment again.
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

// Each reader below takes one setting into `p`; unset (or empty), it
// leaves `p` as it is. A value it does not take leaves `p` too, and `why`
// says what was wrong.
bool ReadScreen(DeviceProfile& p, std::string& why) {
    const char* s = Setting("CQX_SCREEN");
    if (s == nullptr || ParseScreen(s, p))
        return true;
    why = RefusedSetting("CQX_SCREEN", s,
                         "a screen of 240x320, 320x240, 240x240 or 480x640 expected, x12 added for 12 bits");
    return false;
}

bool ReadZoom(DeviceProfile& p, std::string& why) {
    const char* z = Setting("CQX_ZOOM");
    // Unset, the zoom stays at its default of 0, which the profile takes to mean the largest zoom
    // that fits the desktop; a set value must be 1 to kMaxZoom.
    uint64_t zoom = 0;
    if (z == nullptr)
        return true;
    if (ParseWhole(z, 1, kMaxZoom, zoom)) {
        p.zoom = static_cast<int>(zoom);
        return true;
    }
    why = RefusedSetting("CQX_ZOOM", z, "a zoom from 1 to " + std::to_string(kMaxZoom) + " expected");
    return false;
}

bool ReadAlnum(DeviceProfile& p, std::string& why) { return ReadSwitch("CQX_ALNUM", p.alnumKeyboard, why); }
bool ReadRawFrameBuffer(DeviceProfile& p, std::string& why) {
    return ReadSwitch("CQX_RAWFB", p.rawFrameBuffer, why);
}

// Both settings readers run these in this order, so with ReadPlatformSettings the earliest refused
// setting is the one `why` names.
bool (*const kProfileReaders[])(DeviceProfile&, std::string&) = {ReadScreen, ReadZoom, ReadAlnum,
                                                                  ReadRawFrameBuffer};
}  // namespace

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so CQX_X= with nothing after it leaves each reader's default
    // in place.
    return value != nullptr && *value != 0 ? value : nullptr;
}

bool ParseWhole(const char* text, uint64_t least, uint64_t most, uint64_t& out) {
    if (text == nullptr || *text == 0)
        return false;
    uint64_t n = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        n = n * 10 + static_cast<uint64_t>(*c - '0');
        // Checking after each digit stops as soon as the number passes `most`: with most 1, "12"
        // fails at n = 12 without reading further.
        if (n > most)
            return false;
    }
    // The lower bound can only be checked at the end, because n only grows as digits are added.
    if (n < least)
        return false;
    out = n;
    return true;
}

std::string RefusedSetting(const char* name, const char* value, const std::string& what) {
    return std::string(name) + "=" + value + " cannot be used: " + what;
}

bool ReadSwitch(const char* name, bool& on, std::string& why) {
    const char* v = Setting(name);
    uint64_t n = 0;
    if (v == nullptr)
        return true;
    if (ParseWhole(v, 0, 1, n)) {
        // `on` is changed only when the value is accepted; a refused value leaves it as it was.
        on = n == 1;
        return true;
    }
    why = RefusedSetting(name, v, "0 (off) or 1 (on) expected");
    return false;
}

bool ParseScreen(const std::string& text, DeviceProfile& profile) {
    // WIDTHxHEIGHT, then xBITS or nothing: whole numbers in digits alone.
    uint64_t part[3] = {0, 0, 16};
    size_t parts = 0;
    // Splits the text at each 'x': "320x240x12" gives 320, 240 and 12, and "240x320" keeps the
    // default 16 bits. An empty part, as in "240x" or "x320", fails ParseWhole.
    for (size_t at = 0;;) {
        const size_t x = text.find('x', at);
        const std::string digits = text.substr(at, x == std::string::npos ? std::string::npos : x - at);
        // The parts == 3 test comes first, so a fourth part is refused before part[3] could be
        // written.
        if (parts == 3 || !ParseWhole(digits.c_str(), 1, 4096, part[parts++]))
            return false;
        if (x == std::string::npos)
            break;
        at = x + 1;
    }
    // A lone number such as "240" has no height.
    if (parts < 2)
        return false;
    const uint64_t w = part[0], h = part[1], bpp = part[2];
    const bool known = (w == 240 && h == 320) || (w == 320 && h == 240) ||
                       (w == 240 && h == 240) || (w == 480 && h == 640);
    if (!known || (bpp != 16 && bpp != 12))
        return false;
    profile.width = static_cast<int>(w);
    profile.height = static_cast<int>(h);
    profile.bpp = static_cast<int>(bpp);
    return true;
}

int FitZoom(int width, int height, int usableWidth, int usableHeight) {
    if (width <= 0 || height <= 0)
        return 1;
    int zoom = 1;
    // The products are 64-bit so that large sizes cannot overflow an int. For 240x320 in
    // 1920x1080: zoom 2 (480, 640) fits, zoom 3 (720, 960) fits, and zoom 4 needs 1280 rows, so
    // the result is 3.
    while (zoom < kMaxZoom && static_cast<int64_t>(width) * (zoom + 1) <= usableWidth &&
           static_cast<int64_t>(height) * (zoom + 1) <= usableHeight)
        ++zoom;
    return zoom;
}

bool ReadPlatformSettings(PlatformSettings& settings, std::string& why) {
    // Starting from defaults keeps fields from an earlier call from surviving into this result.
    settings = PlatformSettings{};
    if (const char* which = Setting("CQX_PLATFORM")) {
        if (std::strcmp(which, "headless") == 0) {
            settings.headless = true;
        } else if (std::strcmp(which, "sdl") != 0) {
            why = RefusedSetting("CQX_PLATFORM", which, "sdl or headless expected");
            return false;
        }
    }
    for (auto* read : kProfileReaders)
        if (!read(settings.profile, why))
            return false;
    return true;
}

DeviceProfile ProfileFromEnvironment() {
    DeviceProfile p;
    std::string why;
    for (auto* read : kProfileReaders)
        if (!read(p, why))
            std::fprintf(stderr, "cqx: %s; the default is kept\n", why.c_str());
    return p;
}

std::unique_ptr<Backend> CreateBackendFromEnvironment() {
    // The program refuses a bad setting before it comes here; others (tests,
    // tools) go on with the default of each setting that cannot be read.
    PlatformSettings settings;
    settings.profile = ProfileFromEnvironment();
    // Unlike ReadPlatformSettings, an unknown name is not refused here: it warns and falls back to
    // the SDL backend.
    if (const char* which = Setting("CQX_PLATFORM"); which != nullptr) {
        settings.headless = std::strcmp(which, "headless") == 0;
        if (!settings.headless && std::strcmp(which, "sdl") != 0)
            std::fprintf(stderr, "cqx: unknown CQX_PLATFORM=%s; using sdl\n", which);
    }
    return CreateBackend(settings);
}

std::unique_ptr<Backend> CreateBackend(const PlatformSettings& settings) {
    return settings.headless ? CreateHeadlessBackend(settings.profile) : CreateSdlBackend(settings.profile);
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
