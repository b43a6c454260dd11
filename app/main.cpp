// The program: the game in a window, or headless under a script.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/WinMain.h"
#include "app/cqQuickMatch.h"
#include "base/Trace.h"
#include "base/ssString.h"
#include "platform/headless/Headless.h"

int main() {
    // Under a file-size limit a write that crosses it fails (EFBIG) instead
    // of the signal ending the game mid-save: the save then fails as on a
    // full disk, the old file kept, and the run says so.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const char* quick = std::getenv("CQX_QUICKMATCH"); quick != nullptr && *quick) {
        cqQuickMatchSpec spec;
        std::string error;
        if (!cqParseQuickMatch(quick, spec, error)) {
            std::fprintf(stderr, "cqx: CQX_QUICKMATCH=%s cannot be used: %s\n", quick, error.c_str());
            return 2;
        }
    }

    const char* platform = std::getenv("CQX_PLATFORM");
    const bool headless = platform != nullptr && std::strcmp(platform, "headless") == 0;
    plat::HeadlessBackend* scripted = nullptr;
    if (headless) {
        auto backend = plat::CreateHeadlessBackend(plat::ProfileFromEnvironment());
        scripted = static_cast<plat::HeadlessBackend*>(backend.get());
        if (const char* script = std::getenv("CQX_SCRIPT"); script != nullptr && *script) {
            std::string error;
            if (!scripted->LoadScriptFile(script, error)) {
                std::fprintf(stderr, "cqx: %s\n", error.c_str());
                return 2;
            }
        }
        if (const char* first = std::getenv("CQX_FIRST_PICTURE"); first != nullptr && *first)
            scripted->RecordFirstPictureTime(first);
        if (const char* kill = std::getenv("CQX_KILL_AFTER_SAVE"); kill != nullptr && *kill)
            plat::HeadlessBackend::KillAfterSaves(std::atoi(kill));
        // A test hook: "NAME:N", the Nth open of the file NAME for reading
        // fails with an input/output error, as a failing disk's would.
        if (const char* fault = std::getenv("CQX_READ_FAULT"); fault != nullptr && *fault) {
            const char* colon = std::strrchr(fault, ':');
            const int nth = colon != nullptr ? std::atoi(colon + 1) : 0;
            if (colon == nullptr || colon == fault || nth <= 0) {
                std::fprintf(stderr, "cqx: CQX_READ_FAULT=%s cannot be used: NAME:N expected\n", fault);
                return 2;
            }
            plat::FailOpenForReading(std::string(fault, colon), nth, EIO);
        }
        plat::Install(std::move(backend));
    }

    // A development aid: the trace log is off unless asked for here.
    if (const char* trace = std::getenv("CQX_TRACE"); trace != nullptr && *trace == '1') {
        plat::MakeDirectories(plat::ResolvePath(plat::DocumentsFolder()));
        OpenTraceLog(PathToWide(plat::DocumentsFolder()).c_str(), u"cqx", 0);
        TraceOn();
    }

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
    plat::Uninstall();
    return code;
}
