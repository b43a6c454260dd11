// Program entry, the main window and its window procedure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

constexpr uint32_t kFrameTimerId = 1001;
constexpr uint32_t kFrameTimerMs = 32;
extern const char* const kWindowTitle;  // "cqx"
extern const char* const kWindowClass;  // "CQX"

// The exit code of a start refused for a bad setting or environment (a
// data or documents folder that cannot be used, no window to be had).
constexpr int kExitBadEnvironment = 2;
// The exit code of a run that ended normally but could not save everything.
constexpr int kExitSaveFailed = 3;
// The exit code (254) of a run whose data cannot make a whole game: a
// damaged UI/res.ark at the start, a room without its table or cue model
// (a cue model with nothing to draw counts as none).
constexpr int kExitDamagedData = -2;

// Set when the suspend key has killed the frame timer.
extern bool g_TimerKilled;

// The whole run: start-up, the message loop, shut-down. Returns the exit
// code: the quit code, or Init's failure code when start-up fails.
int WinMain();
// Asks for the trace log (CQX_TRACE): InitInstance opens it in the documents
// folder once it holds the folder's lock, and turns tracing on.
void AskForTraceLog();
// Takes the documents folder's lock, then creates the window and the
// application object; 1 when both stand, 0 when another instance runs or the
// window cannot be had, Init's negative code when it fails.
int InitInstance();
// The program folder as bytes (CQX_DATA, else beside the program); false,
// with the reason on standard error, when it is not a folder to be used.
bool FindProgramFolder(std::string& folder);
// Says on standard error why the application object could not start.
void ReportInitFailure(int code, const class cqMain& app, const std::string& program);
// Takes, translates and dispatches one message; returns 1.
int PumpMessage();
intptr_t WndProc(uint32_t message, uint32_t wParam, uint32_t lParam);

// Polls the key table on a tick: the last held key in table order turns the
// tick into a key-down for it, its lParam marked `ssKeyWasDown`.
void PollKeyTable(const uint8_t keys[32], uint32_t& message, uint32_t& wParam, uint32_t& lParam);

// Marks the application object as fully started (Init has returned), so that
// the window procedure hands it events; and clears it again at shut-down.
void SetAppReady(bool ready);
