// SDL2 is loaded when the window backend first needs it, not when the
// program starts: a headless run never maps the library or the many it
// pulls in. The backend's files include this header in place of <SDL.h>; each SDL
// call they make then goes through the table below, filled by SdlLoad.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat::sdlapi {

#define CQX_SDL_FUNCTIONS(X)                                                                      \
    X(SDL_CloseAudioDevice) X(SDL_ConvertPixels) X(SDL_CreateWindow) X(SDL_Delay)              \
    X(SDL_DestroyWindow) X(SDL_DisableScreenSaver) X(SDL_EnableScreenSaver) X(SDL_EventState)  \
    X(SDL_GetCurrentVideoDriver) X(SDL_GetDesktopDisplayMode) X(SDL_GetDisplayUsableBounds)    \
    X(SDL_GetError) X(SDL_GetTicks64) X(SDL_GetWindowSurface) X(SDL_GetWindowWMInfo)           \
    X(SDL_Init) X(SDL_InitSubSystem) X(SDL_MinimizeWindow) X(SDL_OpenAudioDevice)              \
    X(SDL_PauseAudioDevice) X(SDL_PollEvent) X(SDL_Quit) X(SDL_RaiseWindow) X(SDL_RestoreWindow) \
    X(SDL_SetHint) X(SDL_ShowWindow) X(SDL_UpdateWindowSurface) X(SDL_WaitEventTimeout)        \
    X(SDL_WasInit) X(SDL_getenv)

struct Table {
#define CQX_SDL_FIELD(name) decltype(&::name) name = nullptr;
    CQX_SDL_FUNCTIONS(CQX_SDL_FIELD)
#undef CQX_SDL_FIELD
};

// The library's file name as the dynamic loader looks it up.
inline constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Loads the library and fills the table, once; false (and `error`, when
// given, says why) when it or one of its functions cannot be had. Later
// calls answer the same.
bool Load(const char** error = nullptr);
// Whether the library has been loaded in this process (by Load).
bool Loaded();
// The table; call only after Load returned true.
const Table& Api();

}  // namespace plat::sdlapi

// The loader itself names the table's fields.
#ifndef CQX_SDL_API_IMPL
#define SDL_CloseAudioDevice (::plat::sdlapi::Api().SDL_CloseAudioDevice)
#define SDL_ConvertPixels (::plat::sdlapi::Api().SDL_ConvertPixels)
#define SDL_CreateWindow (::plat::sdlapi::Api().SDL_CreateWindow)
#define SDL_Delay (::plat::sdlapi::Api().SDL_Delay)
#define SDL_DestroyWindow (::plat::sdlapi::Api().SDL_DestroyWindow)
#define SDL_DisableScreenSaver (::plat::sdlapi::Api().SDL_DisableScreenSaver)
#define SDL_EnableScreenSaver (::plat::sdlapi::Api().SDL_EnableScreenSaver)
#define SDL_EventState (::plat::sdlapi::Api().SDL_EventState)
#define SDL_GetCurrentVideoDriver (::plat::sdlapi::Api().SDL_GetCurrentVideoDriver)
#define SDL_GetDesktopDisplayMode (::plat::sdlapi::Api().SDL_GetDesktopDisplayMode)
#define SDL_GetDisplayUsableBounds (::plat::sdlapi::Api().SDL_GetDisplayUsableBounds)
#define SDL_GetError (::plat::sdlapi::Api().SDL_GetError)
#define SDL_GetTicks64 (::plat::sdlapi::Api().SDL_GetTicks64)
#define SDL_GetWindowSurface (::plat::sdlapi::Api().SDL_GetWindowSurface)
#define SDL_GetWindowWMInfo (::plat::sdlapi::Api().SDL_GetWindowWMInfo)
#define SDL_Init (::plat::sdlapi::Api().SDL_Init)
#define SDL_InitSubSystem (::plat::sdlapi::Api().SDL_InitSubSystem)
#define SDL_MinimizeWindow (::plat::sdlapi::Api().SDL_MinimizeWindow)
#define SDL_OpenAudioDevice (::plat::sdlapi::Api().SDL_OpenAudioDevice)
#define SDL_PauseAudioDevice (::plat::sdlapi::Api().SDL_PauseAudioDevice)
#define SDL_PollEvent (::plat::sdlapi::Api().SDL_PollEvent)
#define SDL_Quit (::plat::sdlapi::Api().SDL_Quit)
#define SDL_RaiseWindow (::plat::sdlapi::Api().SDL_RaiseWindow)
#define SDL_RestoreWindow (::plat::sdlapi::Api().SDL_RestoreWindow)
#define SDL_SetHint (::plat::sdlapi::Api().SDL_SetHint)
#define SDL_ShowWindow (::plat::sdlapi::Api().SDL_ShowWindow)
#define SDL_UpdateWindowSurface (::plat::sdlapi::Api().SDL_UpdateWindowSurface)
#define SDL_WaitEventTimeout (::plat::sdlapi::Api().SDL_WaitEventTimeout)
#define SDL_WasInit (::plat::sdlapi::Api().SDL_WasInit)
#define SDL_getenv (::plat::sdlapi::Api().SDL_getenv)
#endif
