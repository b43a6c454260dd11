// The Quick Play set-up screen: the second player (practice, a friend or a
// computer opponent), the room, the game type and the match goal, each with
// a preview while it has the focus; "Rack Em" starts the match.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssSelector;
class ssPicture;
class ssStatic;

constexpr uint32_t cqDlgQuickPlayId = 1009;

// The preferences keep the Straight points goal (25 to 300) in one byte: a
// goal up to 250 as it stands, 275 and 300 as their count of 25s (11 and
// 12), which no goal of its own can be.
constexpr uint8_t cqPointsGoalToPref(uint32_t points)
{
    return static_cast<uint8_t>(points > 255 ? points / 25 : points);
}
constexpr uint32_t cqPointsGoalFromPref(uint8_t stored)
{
    return stored <= 12 ? stored * 25u : stored;
}

class cqDlgQuickPlay : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnPlayerChanged();
    virtual void OnLocationChanged();
    virtual void OnGameTypeChanged();
    virtual void OnGoalChanged();
    virtual void OnRackEm();
    virtual void OnBack();
    virtual void OnLocationFocused();
    virtual void OnGameTypeFocused();
    virtual void OnGoalFocused();
    virtual void OnPlayerFocused();

    // Fills the goal selector with the race list (games) or the points
    // list; nothing when that list is shown already.
    void FillGoals(bool races);

    ssRect m_DescRect = {0, 0, 0, 0};
    ssRect m_RoomDescRect = {0, 0, 0, 0};
    cqMain* m_App = nullptr;
    int32_t m_PortraitSize[2] = {0, 0};
    int32_t m_RoomImageSize[2] = {0, 0};
    int32_t m_GameImageSize[2] = {0, 0};
    uint8_t m_RaceListShown = 0xFF;   // 1 races, 0 points, 0xFF nothing yet
    ssSelector* m_Player = nullptr;
    ssSelector* m_Location = nullptr;
    ssSelector* m_GameType = nullptr;
    ssSelector* m_Goal = nullptr;
    ssPicture* m_Preview = nullptr;
    ssStatic* m_Description = nullptr;

private:
    // Shows the preview at `size` and the description at `rect` in `font`.
    void ShowPreview(const int32_t size[2], const ssRect& rect, const char16_t* font);
};
