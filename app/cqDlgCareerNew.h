// "Career - New": a new career's game type, difficulty and nickname; Done
// creates it and saves the career file at once. "Career - Nickname": the
// on-screen keyboard that types the nickname for it.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssInput;
class ssSelector;
class ssStatic;
class ssKeyboard;

constexpr uint32_t cqDlgCareerNewId = 1002;
constexpr uint32_t cqDlgNicknameId = 1021;

class cqDlgCareerNew : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnDone();
    virtual void OnCancel();
    virtual void OnNickname();

    cqMain* m_Main = nullptr;
    ssSelector* m_GameType = nullptr;    // id 4
    ssSelector* m_Difficulty = nullptr;  // id 11
    ssStatic* m_Nickname = nullptr;      // id 16
};

class cqDlgNickname : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnDone();
    virtual void OnKeyboardDone();
    virtual void OnCancel();

    cqDlgCareerNew* m_Parent = nullptr;
    ssKeyboard* m_Keyboard = nullptr;    // id 2
};
