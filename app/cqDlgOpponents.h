// The opponents of a career room: the room's boss and five opponents drawn
// at random from the room, each with a rank letter, a bet and a handicap;
// the portrait and description of the highlighted one, the player's rank
// and money, and "Rack Em" to play when the player can cover the bet.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssInput;
class ssListBox;
class ssPicture;
class ssStatic;

constexpr uint32_t cqDlgOpponentsId = 1003;

// Per room 0-5.
extern const uint8_t cqRoomRace[6];          // games to win: 3, 5, 6, 8, 9, 11
extern const uint8_t cqRoomPointsTarget[6];  // Straight: 15 ... 90
// Bet multiplier by difficulty: 1, 2, 5, 10.
extern const int32_t cqBetMultiplier[4];
// "D", "D", "C", "B", "A", "Champ"; any other index leaves `out` as it is.
void GetRankLetter(uint32_t rank, const char16_t*& out);

struct cqOpponentRow {
    int32_t bet = 0;
    int32_t roster = 0;
    int32_t give = 0;   // the spot the player gives
    int32_t get = 0;    // the spot the player gets
};

class cqDlgOpponents : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnBack();
    virtual void OnRackEm();
    virtual void OnSelChange();
    virtual void OnListEnter();
    virtual void OnListLeave();
    void FillList();
    void ShowPortrait();
    // Moves the last column left when its texts would not show whole.
    void FitSpotColumn(int32_t stops[3]);
    // The row record of the selected row; null without a selection.
    const cqOpponentRow* SelectedRecord() const;

    cqMain* m_Main = nullptr;
    uint32_t m_Room = 0;
    cqOpponentRow m_Rows[6];
    int m_RowCount = 0;
    ssPicture* m_Portrait = nullptr;     // id 2
    ssStatic* m_Description = nullptr;   // id 3
    ssListBox* m_List = nullptr;         // id 6
    ssStatic* m_SpotHead = nullptr;      // id 7
    ssStatic* m_Rank = nullptr;          // id 8
    ssStatic* m_Money = nullptr;         // id 9
};
