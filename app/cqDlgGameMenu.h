// The in-game menu: the popup over the table that resumes play, holds the
// match, resigns the rack, accepts a miscall, opens Settings or Help, or
// gives up the match. Every button ends it.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssButton;

constexpr uint32_t cqDlgGameMenuId = 1008;

enum : uint32_t { cqGameMenuQuickPlay = 0, cqGameMenuTourney = 1, cqGameMenuCareer = 2 };

class cqDlgGameMenu : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnSettings();
    virtual void OnHold();
    virtual void OnResign();
    virtual void OnResume();
    virtual void OnHelp();
    virtual void OnMiscall();
    virtual void OnQuitMatch();

    uint32_t m_Mode = cqGameMenuCareer;
    cqMain* m_App = nullptr;
    ssButton* m_Hold = nullptr;      // id 3
    ssButton* m_Resign = nullptr;    // id 4
    ssButton* m_Miscall = nullptr;   // id 7

private:
    // Ends the popup and sends the flow back to the table.
    void BackToTable();
};
