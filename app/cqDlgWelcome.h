// The two welcome pages of the first run: "Menu Controls" and "Game
// Controls", each closed by its Next icon (either soft key).
#pragma once

#include "ui/ssDialog.h"

constexpr uint32_t cqDlgWelcomeMenuId = 1022;
constexpr uint32_t cqDlgWelcomeGameId = 1023;

class cqDlgWelcomeMenu : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnNext();
};

class cqDlgWelcomeGame : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnNext();
};
