#include "app/Backlight.h"

#include "app/cqMain.h"
#include "platform/Platform.h"

const char* const kBacklightKey = "ControlPanel\\Backlight";

namespace {
// The change event tells the system to re-read the time-outs; here the
// registry is our own, so there is nobody to tell.
void SignalBacklightChange() {}
}  // namespace

void SaveBacklightTimeouts(cqMain& app) {
    plat::Backend& p = plat::Get();
    app.m_HaveBatteryTimeout = p.RegQueryDword(kBacklightKey, "m_BatteryTimeout",
                                               app.m_SavedBatteryTimeout);
    app.m_HaveACTimeout = p.RegQueryDword(kBacklightKey, "m_ACTimeout", app.m_SavedACTimeout);
    p.RegSetDword(kBacklightKey, "m_BatteryTimeout", kBacklightTimeout);
    p.RegSetDword(kBacklightKey, "m_ACTimeout", kBacklightTimeout);
    SignalBacklightChange();
    KeepBacklightOn();
}

void RestoreBacklightTimeouts(cqMain& app) {
    plat::Backend& p = plat::Get();
    // Only a value that existed before the start is written back.
    if (app.m_HaveBatteryTimeout)
        p.RegSetDword(kBacklightKey, "m_BatteryTimeout", app.m_SavedBatteryTimeout);
    if (app.m_HaveACTimeout)
        p.RegSetDword(kBacklightKey, "m_ACTimeout", app.m_SavedACTimeout);
    SignalBacklightChange();
    ReleaseBacklight();
}

void KeepBacklightOn() { plat::Get().KeepScreenOn(true); }

void ReleaseBacklight() { plat::Get().KeepScreenOn(false); }
