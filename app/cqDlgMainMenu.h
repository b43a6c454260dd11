// The main menu: Career Play, Quick Play (or the held quick-play match),
// Settings, About, Help and Quit, over the menu picture.
#pragma once

#include "ui/ssDialog.h"

class cqMain;

constexpr uint32_t cqDlgMainMenuId = 1000;

class cqDlgMainMenu : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnQuit();
    virtual void OnQuickPlay();
    virtual void OnCareerPlay();
    virtual void OnSettings();
    virtual void OnAbout();
    virtual void OnHelp();

    cqMain* m_App = nullptr;
};
