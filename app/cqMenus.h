// The dialog manager plugged into the game flow: the menu state hands it
// every event, and it paints the top screen. The screens themselves come
// later; until then the main menu is a placeholder screen that names the
// game and quits on its back icon ('9'), and the other screens push
// nothing.
#pragma once

#include <memory>

#include "app/cqFlow.h"

class cqMain;
class ssDlgMan;

class cqDlgManHost : public cqMenuHost {
public:
    explicit cqDlgManHost(cqMain& app);
    ~cqDlgManHost() override;

    void DispatchInput(ssEvent& ev) override;
    void PaintTop() override;
    void InvalidateTop() override;
    bool IsEmpty() const override;
    void PushMainMenu() override;
    void PushWelcomePages() override;
    void PushQuickPlaySetup() override;
    void PushCareerMap() override;
    void PopAll() override;
    void PushResultBox(const char16_t* text) override;

    ssDlgMan& Manager() { return *m_DlgMan; }

private:
    cqMain& m_App;
    std::unique_ptr<ssDlgMan> m_DlgMan;
};
