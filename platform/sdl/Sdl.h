// The SDL2 backend: a real window showing the emulated screen upright at an
// integer zoom, the mouse as the stylus, the keyboard as the device buttons.
#pragma once

#include <memory>

#include "platform/Platform.h"

struct SDL_KeyboardEvent;

namespace plat {

std::unique_ptr<Backend> CreateSdlBackend(const DeviceProfile& profile);

// The desktop key of an SDL key code, as the device key code the game sees
// (0 for keys the game does not use).
uint32_t KeyCodeFromSdl(int sdlKey);

// Hands a key event of the window to the backend as the device key it
// stands for (the desktop's own repeats of a held key dropped).
void PostSdlKey(Backend& backend, const SDL_KeyboardEvent& key);

}  // namespace plat
