#pragma once

// Pushing a screen built on the application's display.

#include "app/cqMain.h"
#include "ui/ssDialog.h"

// Builds `screen` on the application's display and pushes it on `man`; a
// screen that cannot be built is dropped and nullptr comes back.
template <class T>
T* cqPushOnApp(ssDlgMan& man, cqMain& app, T* screen)
{
    if (!app.m_Display || !screen->Create(app.m_Display.get(), app.m_Input.get())) {
        delete screen;
        return nullptr;
    }
    man.PushDialog(screen, 0);
    return screen;
}
