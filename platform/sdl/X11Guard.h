// The window's X connection, guarded: an error about the window (another
// program destroyed it) and the loss of the connection (the X server went
// away) end the game through the window's destroy, as a close does, instead
// of through the X library's default handlers, which end the process at
// once and lose what a normal shut-down saves.
#pragma once

#include "platform/sdl/SdlApi.h"

namespace plat {

class Backend;

namespace x11 {

// Installs the handlers for the X connection and window of `backend`'s
// SDL window, and asks SDL for the window's own X events (a destroy from
// outside). The X library is the one SDL already loaded; false when the
// window is not on an X display.
bool InstallGuard(Backend& backend, SDL_Window* window);
// Looks at a window-system event SDL passes on: the guarded window's
// destroy marks the window lost.
void OnSystemEvent(const SDL_Event& event);
// Puts the previous handlers back.
void RemoveGuard();
// The connection was lost: no X call may be made any more.
bool ConnectionLost();

// The handlers themselves (tests call them). They only take notes: the X
// library allows no calls back into it from its handlers.
// An error of a request: about the guarded window, the window is lost;
// others are reported once and passed over. Returns 0.
int OnError(unsigned long resource, int errorCode);
// The connection is gone. Returns 0.
int OnIOError();
// Called by the X library after OnIOError in place of its exit; returning
// lets the program shut down normally.
void OnIOErrorExit();
// The guard's target, without installing anything (tests).
void SetTarget(Backend* backend, unsigned long window);

}  // namespace x11
}  // namespace plat
