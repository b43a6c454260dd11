/*
 * Runs the program from start to exit. InitInstance checks the program folder, takes the documents
 * folder's lock, opens any trace log that was asked for, refuses to start over a save file it
 * cannot read, then makes the window and the application object. WinMain runs the message loop
 * until a quit message and then tears everything down in reverse. WndProc turns platform window
 * messages into ssEvent values and hands them to the application object only once g_AppReady is
 * set and the object is active. The suspend key and activation share g_TimerKilled, so a frame
 * timer killed on suspend is set again on the next activation.
 */
#include "app/WinMain.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cqMain.h"
#include "base/ssArchive.h"
#include "gfx/ssDisplayS16.h"
#include "base/Trace.h"
#include "base/ssString.h"
#include "platform/headless/Headless.h"

const char* const kWindowTitle = "cqx";
const char* const kWindowClass = "CQX";
// The suspend key's release sets this and activation clears it; activation restarts the frame
// timer and shifts the game clock only when this is set.
bool g_TimerKilled = false;

namespace {
// The window procedure hands events on only after Init has returned:
// activation and paint messages can arrive while the window is being made.
bool g_AppReady = false;
// Owns the application object from InitInstance to the end of WinMain; it is reset before the lock
// is released, both on a failed start and on a normal exit.
std::unique_ptr<cqMain> g_AppObject;
// Held from InitInstance to the end of WinMain; a start that cannot Acquire it for the documents
// folder ends there.
plat::InstanceLock g_Lock;
bool g_TraceAsked = false;

// The trace log, message.log in the documents folder, emptied and begun
// anew: only once this start holds the folder's lock, since the log of a
// running program is there too.
void OpenAskedTraceLog(const std::string& docs) {
    if (!g_TraceAsked)
        return;
    OpenTraceLog(PathToWide(docs).c_str(), u"cqx", 0);
    // A nonzero error does not stop the game. ELOOP and EINVAL get their own wording, and any
    // other code gets its strerror text.
    if (const int why = TraceLogError(); why != 0) {
        const std::string log = plat::ResolvePath(docs + "/message.log");
        std::fprintf(stderr, "cqx: the trace log %s cannot be written (%s); the game runs without it\n",
                     log.c_str(),
                     why == ELOOP    ? "it is a symbolic link, which is not followed"
                     : why == EINVAL ? "it is not a regular file"
                                     : std::strerror(why));
    }
    // Tracing is turned on whether or not the log could be opened.
    TraceOn();
}

// Does nothing outside a match or without a match host. With present false, each pass only forces
// a full present and renders; with present true and a screen, each render is wrapped in BeginDraw,
// Flip and EndDraw.
void DrawTableThreeTimes(cqMain& app, bool present) {
    cqMatchHost* match = app.Match();
    cqScreenHost* screen = app.Screen();
    if (!app.m_InMatch || match == nullptr)
        return;
    for (int i = 0; i < 3; ++i) {
        if (present && screen != nullptr)
            screen->BeginDraw();
        if (screen != nullptr)
            screen->ForceFullPresent();
        match->RenderFullFrame();
        if (present && screen != nullptr) {
            screen->Flip();
            screen->EndDraw();
        }
    }
}
}  // namespace

void SetAppReady(bool ready) { g_AppReady = ready; }

void AskForTraceLog() { g_TraceAsked = true; }

bool FindProgramFolder(std::string& folder) {
    // An empty CQX_DATA counts as unset, as every setting's does.
    const bool fromSetting = plat::Setting("CQX_DATA") != nullptr;
    folder = plat::ProgramFolder();
    const char* what = fromSetting ? "CQX_DATA" : "the program folder";
    // The display keeps the folder in a 256-character field.
    constexpr size_t kRootCapacity = sizeof(ssDisplay::m_ResourceRoot) / sizeof(char16_t);
    const size_t length = PathToWide(folder).size();
    // The length is counted in UTF-16 units of the wide path and must leave room for the
    // terminator, so the message reports kRootCapacity - 1 as the most allowed.
    if (length >= kRootCapacity) {
        std::fprintf(stderr, "cqx: %s is too long: %zu characters, at most %zu\n", what, length,
                     kRootCapacity - 1);
        return false;
    }
    struct stat st;
    // stat follows symbolic links, so a link that points to a folder passes the folder check
    // below.
    if (::stat(folder.c_str(), &st) != 0) {
        std::fprintf(stderr, "cqx: %s %s cannot be found: %s\n", what, folder.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "cqx: %s %s is not a folder\n", what, folder.c_str());
        return false;
    }
    return true;
}

namespace {
// When no file is named, the message says "a save file" instead.
void ReportUnreadableSave(const std::string& docs, const char* file, const std::string& why) {
    std::fprintf(stderr,
                 "cqx: the documents folder %s (CQX_HOME) cannot be used: %s cannot be read (%s); "
                 "it is left as it is\n",
                 docs.c_str(), file != nullptr ? file : "a save file", why.c_str());
}
}  // namespace

// The checks run in this order: the unreadable-save code, then the display's -1, and otherwise the
// resource archive's last error picks the message. Without an archive object the error reads as 0.
void ReportInitFailure(int code, const cqMain& app, const std::string& program) {
    if (code == kInitUnreadableSave) {
        ReportUnreadableSave(app.SaveFolders().documents, app.m_UnreadableSave, app.m_UnreadableWhy);
        return;
    }
    if (code == -1) {
        std::fprintf(stderr, "cqx: the display cannot be opened\n");
        return;
    }
    const std::string archive = program + "/UI/res.ark";
    const uint32_t error = app.m_Archive != nullptr ? app.m_Archive->LastError() : 0;
    switch (error) {
    case ssArchive::kErrCannotOpen:
        std::fprintf(stderr, "cqx: %s cannot be opened; is CQX_DATA the data folder?\n",
                     archive.c_str());
        break;
    case ssArchive::kErrBadArchive:
        std::fprintf(stderr, "cqx: %s is damaged (cut short, or not a resource archive)\n",
                     archive.c_str());
        break;
    case ssArchive::kErrNoMemberInOpen:
    case ssArchive::kErrNoMemberInNew:
        std::fprintf(stderr, "cqx: %s has no font \"Small Fonts6\"\n", archive.c_str());
        break;
    default:
        std::fprintf(stderr, "cqx: the font \"Small Fonts6\" in %s cannot be read\n",
                     archive.c_str());
        break;
    }
}

void PollKeyTable(const uint8_t keys[32], uint32_t& message, uint32_t& wParam, uint32_t& lParam) {
    plat::Backend& p = plat::Get();
    for (int i = 0; i < 32; ++i) {
        // The high bit of the async key state marks a held key, and a later key in the table
        // overwrites an earlier one. When no key is held, the tick goes out unchanged as a tick.
        if (p.GetAsyncKeyState(keys[i]) & 0x80) {
            message = ssMsgKeyDown;
            wParam = keys[i];
            lParam = ssKeyWasDown | 1u;
        }
    }
}

intptr_t WndProc(uint32_t message, uint32_t wParam, uint32_t lParam) {
    plat::Backend& p = plat::Get();
    cqMain* app = g_AppReady ? g_App : nullptr;
    ssEvent ev;
    // The audio buffer is topped up on every message, before the message itself is looked at.
    if (app != nullptr && app->Audio() != nullptr)
        app->Audio()->Fill();

    switch (message) {
    case plat::kMsgKeyDown:
        ev = {ssMsgKeyDown, wParam, lParam, 0};
        break;
    case plat::kMsgKeyUp:
        // The suspend key acts on its release: the screen is suspended, the frame timer killed,
        // the window hidden and the tick noted for activation to use. The key-up event is still
        // built, but m_Active is now 0, so the step at the end does not hand it on.
        if (wParam == plat::kVkSuspend && app != nullptr) {
            if (app->Screen() != nullptr)
                app->Screen()->Suspend();
            p.KillTimer(kFrameTimerId);
            g_TimerKilled = true;
            p.ShowWindow(false);
            app->m_Active = 0;
            app->m_SuspendTick = p.GetTickCount();
        }
        ev = {ssMsgKeyUp, wParam, lParam, 0};
        break;
    case plat::kMsgTimer:
        // Ticks are handed on only while the application is active; PollKeyTable may turn the tick
        // into a key-down for a held key.
        if (app != nullptr && app->m_Active) {
            ev = {ssMsgTick, wParam, lParam, 0};
            PollKeyTable(app->m_KeyTable.keys, ev.message, ev.wParam, ev.lParam);
        }
        break;
    case plat::kMsgMouseMove:
        // A move counts as a stylus drag only with the left button down.
        if (wParam & plat::kMkLButton)
            ev = {ssMsgStylusMove, wParam, lParam, 0};
        break;
    case plat::kMsgLButtonDown:
        ev = {ssMsgStylusDown, wParam, lParam, 0};
        break;
    case plat::kMsgLButtonUp:
        ev = {ssMsgStylusUp, wParam, lParam, 0};
        break;
    case plat::kMsgRButtonUp:
    case plat::kMsgEraseBkgnd:
    case plat::kMsgSettingChange:
        break;
    case plat::kMsgPaint:
        if (app != nullptr) {
            DrawTableThreeTimes(*app, false);
            ev = {ssMsgPaint, wParam, lParam, 0};
        }
        break;
    case plat::kMsgSetFocus:
        if (app != nullptr) {
            if (app->Screen() != nullptr) {
                app->Screen()->Resume();
                app->Screen()->ForceFullPresent();
            }
            DrawTableThreeTimes(*app, false);
        }
        ev = {ssMsgPaint, wParam, lParam, 0};
        break;
    case plat::kMsgKillFocus:
        if (app != nullptr && app->Screen() != nullptr)
            app->Screen()->Suspend();
        break;
    case plat::kMsgActivate:
        if (app == nullptr)
            break;
        // The low 16 bits of wParam carry the activation state, and any nonzero value there
        // activates.
        app->m_Active = (wParam & 0xFFFF) != 0 ? 1 : 0;
        if (app->m_Active) {
            if (app->Screen() != nullptr)
                app->Screen()->Resume();
            p.ShowWindow(true);
            if (g_TimerKilled) {
                // Only a timer that the suspend key killed is set again. Example: suspended at
                // tick 10000 and activated at 25000, the clock's start moves 15000 later.
                p.SetTimer(kFrameTimerId, kFrameTimerMs);
                g_TimerKilled = false;
                // The suspended time does not count as game time.
                if (app->m_Clock)
                    app->m_Clock->m_Start += p.GetTickCount() - app->m_SuspendTick;
            }
            p.SetFullScreen(0x2A);
            if (app->Menus() != nullptr)
                app->Menus()->InvalidateTop();
            // Streaming restarts only if a deactivation stopped it, which m_Suspended records.
            if (app->Audio() != nullptr && app->Audio()->m_Suspended) {
                app->Audio()->StartStreaming();
                app->Audio()->m_Suspended = false;
            }
            ev = {ssMsgPaint, wParam, lParam, 0};
            if (app->Screen() != nullptr)
                app->Screen()->ForceFullPresent();
            // Only activation presents its redraws; the paint and focus cases redraw without
            // BeginDraw or Flip.
            DrawTableThreeTimes(*app, true);
        } else {
            if (app->Screen() != nullptr)
                app->Screen()->Suspend();
            if (app->Audio() != nullptr) {
                app->Audio()->StopStreaming();
                app->Audio()->m_Suspended = true;
            }
        }
        break;
    case plat::kMsgSetCursor:
        // In the client area the cursor message returns 1 at once and makes no event; other
        // hit-test codes fall through to the event step.
        if ((lParam & 0xFFFF) == plat::kHtClient)
            return 1;
        break;
    case plat::kMsgDestroy:
        p.PostQuitMessage(0);
        break;
    default:
        // Commands (the two accelerators among them) and everything else
        // have no effect.
        return 0;
    }

    // Each event that reaches this point is stamped with the application's time. If handling it
    // leaves the state at cqStateQuit, a quit message is posted.
    if (app != nullptr && app->m_Active) {
        ev.time = app->GetTime();
        app->HandleEvent(ev);
        if (app->m_State == cqStateQuit)
            p.PostQuitMessage(0);
    }
    return 0;
}

int PumpMessage() {
    plat::Backend& p = plat::Get();
    plat::Msg m;
    // When GetMessage reports the end, the quit is posted again with the message's wParam as its
    // code. The return value is 1 in both cases.
    if (!p.GetMessage(m)) {
        p.PostQuitMessage(static_cast<int>(m.wParam));
        return 1;
    }
    p.DispatchMessage(m);
    return 1;
}

// The steps run in a fixed order: program folder, lock, trace log, save check, window, then Init.
// Each failure returns before the next step, so nothing in the documents folder is touched before
// the lock is held, and no window exists until the save files are known to be readable. Returns 1
// on a full start and 0 when another program holds the lock. It returns kExitBadEnvironment for a
// bad folder, a lock error, an unreadable save or no window, and otherwise Init's own code.
int InitInstance() {
    plat::Backend& p = plat::Get();
    // The folders as the environment gives them, as bytes; the wide forms
    // the application object keeps turn back into the same bytes.
    const std::string docs = plat::DocumentsFolder();
    std::string program;
    if (!FindProgramFolder(program))
        return kExitBadEnvironment;
    if (!g_Lock.Acquire(docs)) {
        // Another running program holds the lock: end at once, touching
        // nothing.
        if (g_Lock.HeldElsewhere()) {
            std::fprintf(stderr, "cqx: already running\n");
            return 0;
        }
        std::fprintf(stderr, "cqx: the documents folder %s (CQX_HOME) cannot be used: %s\n",
                     docs.c_str(), g_Lock.Error().c_str());
        return kExitBadEnvironment;
    }
    OpenAskedTraceLog(docs);
    // A save file that is there but cannot be read would be taken for a
    // missing one and a fresh one written over it: the start ends here,
    // touching nothing.
    std::string why;
    if (const char* file = FindUnreadableSaveFile(cqSaveFolders{docs, program}, why)) {
        ReportUnreadableSave(docs, file, why);
        return kExitBadEnvironment;
    }
    const int width = p.ScreenWidth();
    const int height = p.ScreenHeight();
    TracePrintf(2, u"%d %d %d %d", 0, 0, width, height);
    if (!p.CreateMainWindow(kWindowClass, kWindowTitle, WndProc)) {
        std::fprintf(stderr, "cqx: the window cannot be opened\n");
        return kExitBadEnvironment;
    }
    p.SetFullScreen(0x2A);

    g_AppObject = std::make_unique<cqMain>();
    cqMain& app = *g_AppObject;
    app.m_DocumentsFolder = PathToWide(docs);
    // Init receives the sides in portrait order: a 320x240 screen gives shortSide 240 and longSide
    // 320.
    const int shortSide = width < height ? width : height;
    const int longSide = width < height ? height : width;
    const int result =
        app.Init(1, shortSide, longSide, 16, PathToWide(program), 0, 320, 240);
    if (result != 0) {
        ReportInitFailure(result, app, program);
        // A save file that could not be read ends the start as the first
        // look at the files does.
        return result == kInitUnreadableSave ? kExitBadEnvironment : result;
    }
    // A landscape screen: the rotated-frame flag goes down by one, so the
    // stylus and arrows turn a quarter less than the frame.
    if (width > height && app.m_Display)
        app.m_Display->m_RotatedFrame -= 1;
    // The input rotation is handed to the platform only after the landscape adjustment above.
    if (app.Screen() != nullptr)
        p.SetUprightRotation(app.Screen()->InputRotation());
    // Events reach the application object only from here on, after Init has returned 0. The window
    // then shows and the frame timer starts at kFrameTimerMs.
    SetAppReady(true);
    p.ShowWindow(true);
    p.SetTimer(kFrameTimerId, kFrameTimerMs);
    return 1;
}

int WinMain() {
    plat::Backend& p = plat::Get();
    const int started = InitInstance();
    // Any value other than 1, including 0 when the program is already running, becomes the exit
    // code after the object is freed and the lock released.
    if (started != 1) {
        g_AppObject.reset();
        g_Lock.Release();
        return started;
    }
    g_App->Start();
    plat::Msg m;
    while (p.GetMessage(m))
        p.DispatchMessage(m);
    g_App->Shutdown();
    // Example: a quit code of 0 with m_SaveFailed set gives kExitSaveFailed (3). A nonzero quit
    // code is kept even when saving failed.
    SetAppReady(false);
    // A run that could not save what it had is not a success.
    const int code = p.QuitCode() == 0 && g_App->m_SaveFailed ? kExitSaveFailed : p.QuitCode();
    g_AppObject.reset();
    g_Lock.Release();
    return code;
}
