// The key map screens: cqDlgKeyMap binds the device's keys to game actions
// (one selector of key names per action; a key taken by another action is
// swapped with it), and cqDlgKeyMapHelp shows the keypad with the action
// of each key.
#pragma once

#include <cstdint>

#include "app/cqSave.h"
#include "ui/ssDialog.h"

class cqMain;
class ssSelector;
class ssStatic;

constexpr uint32_t cqDlgKeyMapId = 1019;
constexpr uint32_t cqDlgKeyMapHelpId = 1020;
constexpr int cqKeyMapRows = 17;
constexpr uint32_t cqKeyMapFirstId = 2000;

class cqDlgKeyMap : public ssDialog {
public:
    ~cqDlgKeyMap() override;
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnDone();
    virtual void OnCancel();

    // A selector was left: its key, when another action holds it, goes to
    // that action in exchange for this one's old key.
    void SwapConflict(uint32_t id);

    struct KeyName {
        char16_t* text;
        uint8_t code;
    };
    KeyName m_Keys[32] = {};
    int m_KeyCount = 0;
    uint32_t m_NextId = cqKeyMapFirstId;
    int m_Remembered[cqKeyMapRows] = {};
    ssSelector* m_Last = nullptr;
    cqMain* m_Main = nullptr;
};

class cqDlgKeyMapHelp : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnBack();
    virtual void OnInitDialog();

    char16_t m_Names[31][32] = {};
    const cqKeyTable* m_Table = nullptr;
    cqMain* m_Main = nullptr;
};
