// The dialog manager plugged into the game flow: the menu state hands it
// every event, and it paints the top screen. It pushes the screens the
// flow asks for: the main menu, the welcome pages of the first run, the
// Quick Play set-up after a quick-play match and the in-game menu.
#pragma once

#include <memory>

#include "base/cqFlow.h"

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
    void PushCareerSelect() override;
    void PushCareerMap() override;
    void PopAll() override;
    void PushGameMenu(uint32_t mode) override;
    void PushResultBox(const char16_t* text) override;
    void PushOkBox(const char16_t* caption, const char16_t* text) override;
    bool ReadyForBox() const override;

    ssDlgMan& Manager() { return *m_DlgMan; }

private:
    cqMain& m_App;
    std::unique_ptr<ssDlgMan> m_DlgMan;
};
