// The program: the game in a window, or headless under a script.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/WinMain.h"
#include "app/cqMain.h"
#include "app/cqQuickMatch.h"
#include "platform/headless/Headless.h"

namespace {

using plat::ParseWhole;
using plat::Setting;

// A start refused for a setting: said, and the status of a setting that
// cannot be used.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "cqx: %s\n", why.c_str());
    return 2;
}
int Refuse(const char* name, const char* value, const std::string& what) {
    return Refuse(plat::RefusedSetting(name, value, what));
}

constexpr uint64_t kMostCount = 2147483647;

// CQX_READ_FAULT's "NAME:N": the name of a file (the last part of its path,
// as the fault compares it) and which of its opens for reading fails.
bool ParseReadFault(const char* text, std::string& name, int& nth, std::string& why) {
    const char* colon = std::strrchr(text, ':');
    if (colon == nullptr || colon == text) {
        why = "NAME:N expected";
        return false;
    }
    name.assign(text, colon);
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
        why = "NAME is a file's name, without a folder (" + name + " never opens)";
        return false;
    }
    uint64_t n = 0;
    if (!ParseWhole(colon + 1, 1, kMostCount, n)) {
        why = "N is the count of opens, a whole number from 1 to " + std::to_string(kMostCount);
        return false;
    }
    nth = static_cast<int>(n);
    return true;
}

}  // namespace

int main() {
    // Under a file-size limit a write that crosses it fails (EFBIG) instead
    // of the signal ending the game mid-save: the save then fails as on a
    // full disk, the old file kept, and the run says so.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const char* quick = Setting("CQX_QUICKMATCH")) {
        cqQuickMatchSpec spec;
        std::string error;
        if (!cqParseQuickMatch(quick, spec, error))
            return Refuse("CQX_QUICKMATCH", quick, error);
    }

    if (const char* movie = Setting("CQX_MOVIE")) {
        uint64_t n = 0;
        if (!ParseWhole(movie, 0, 7, n))
            return Refuse("CQX_MOVIE", movie, "a movie from 0 to 7 expected");
        cqMain::SetStartMovie(static_cast<int>(n));
    }
    if (const char* seed = Setting("CQX_SEED")) {
        uint64_t n = 0;
        if (!ParseWhole(seed, 0, 0xFFFFFFFFu, n))
            return Refuse("CQX_SEED", seed, "a whole number from 0 to 4294967295 expected");
        plat::FixStartSeed(static_cast<uint32_t>(n));
    }
    plat::PlatformSettings platform;
    bool trace = false;
    if (std::string why; !plat::ReadPlatformSettings(platform, why) || !plat::ReadSwitch("CQX_TRACE", trace, why))
        return Refuse(why);

    auto backend = plat::CreateBackend(platform);
    plat::HeadlessBackend* scripted = nullptr;
    if (platform.headless) {
        scripted = static_cast<plat::HeadlessBackend*>(backend.get());
        if (const char* script = Setting("CQX_SCRIPT")) {
            std::string error;
            if (!scripted->LoadScriptFile(script, error)) {
                std::fprintf(stderr, "cqx: %s\n", error.c_str());
                return 2;
            }
        }
        if (const char* first = Setting("CQX_FIRST_PICTURE"))
            scripted->RecordFirstPictureTime(first);
    }
    // The test aids act in a window as they do headless.
    if (const char* kill = Setting("CQX_KILL_AFTER_SAVE")) {
        uint64_t n = 0;
        if (!ParseWhole(kill, 1, kMostCount, n))
            return Refuse("CQX_KILL_AFTER_SAVE", kill,
                          "a count of saves from 1 to " + std::to_string(kMostCount) + " expected");
        plat::HeadlessBackend::KillAfterSaves(static_cast<int>(n));
    }
    // "NAME:N", the Nth open of the file NAME for reading fails with an
    // input/output error, as a failing disk's would.
    if (const char* fault = Setting("CQX_READ_FAULT")) {
        std::string name, why;
        int nth = 0;
        if (!ParseReadFault(fault, name, nth, why))
            return Refuse("CQX_READ_FAULT", fault, why);
        plat::FailOpenForReading(name, nth, EIO);
    }

    plat::Install(std::move(backend));

    // A development aid: the trace log is off unless asked for here. It is
    // opened once the documents folder's lock is taken, so that a start that
    // finds another running touches nothing of its files.
    if (trace)
        AskForTraceLog();

    int code = WinMain();
    if (scripted != nullptr && scripted->ShotFailed()) {
        std::fprintf(stderr, "cqx: a picture could not be written\n");
        if (code == 0)
            code = 1;
    }
    if (scripted != nullptr && scripted->FirstPictureFailed()) {
        std::fprintf(stderr, "cqx: the time of the first picture could not be written to %s\n",
                     std::getenv("CQX_FIRST_PICTURE"));
        if (code == 0)
            code = 1;
    }
    // A read fault that never came tested nothing: say so.
    if (plat::ReadFaultArmed())
        std::fprintf(stderr, "cqx: CQX_READ_FAULT=%s never came: the file was not opened for reading that often\n",
                     std::getenv("CQX_READ_FAULT"));
    plat::Uninstall();
    return code;
}
