// "Career - Select": the careers kept by the game, with Start, Back, "New
// Career" and "Delete Career"; and "Career - Delete", the same list where
// Delete removes the chosen career once the player has said yes.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssInput;
class ssListBox;
class ssButton;

constexpr uint32_t cqDlgCareerSelectId = 1001;
constexpr uint32_t cqDlgCareerDeleteId = 1017;

class cqDlgCareerSelect : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnStart();
    virtual void OnBack();
    virtual void OnNew();
    virtual void OnDelete();
    virtual void OnListEnter();
    virtual void OnListLeave(uintptr_t key);
    virtual void OnListFocus();
    void FillList();

    cqMain* m_Main = nullptr;
    ssListBox* m_List = nullptr;      // id 2
    ssButton* m_New = nullptr;        // id 7
    ssButton* m_Delete = nullptr;     // id 8

private:
    void NoCareerBox();
};

class cqDlgCareerDelete : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnBack();
    virtual void OnDelete();
    virtual void OnListLeave();
    virtual void OnListEnter();

    cqMain* m_Main = nullptr;
    ssListBox* m_List = nullptr;      // id 4
    int m_AskedRow = -1;              // the row the open question is about

private:
    // Asks "Delete Career" about the career of `row`.
    void AskDelete(int row);
    // Deletes the career of `row` (none when negative), saves the careers
    // and goes back to a fresh select screen.
    void DeleteAndLeave(int row);
};

// The list's tab stops on both screens (pixels).
constexpr int32_t cqCareerTabStops[2] = {89, 132};
// Starting money of a new career by difficulty.
constexpr int32_t cqCareerStartMoney[4] = {75, 150, 300, 675};
