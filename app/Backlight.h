// Keeping the backlight on while the game runs: the two backlight time-outs
// are raised at start and put back at exit, and the screen is held on.
#pragma once

#include <cstdint>

class cqMain;

constexpr uint32_t kBacklightTimeout = 1200000;  // 20 minutes
extern const char* const kBacklightKey;          // "ControlPanel\Backlight"

void SaveBacklightTimeouts(cqMain& app);
void RestoreBacklightTimeouts(cqMain& app);
void KeepBacklightOn();
void ReleaseBacklight();
