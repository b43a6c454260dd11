// "Career - Map": the six rooms of a career, the rooms not yet reached
// under locks, a preview and caption of the room with the focus, and Enter
// to the opponents of the chosen room.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssInput;
class ssPicture;
class ssStatic;

constexpr uint32_t cqDlgCareerMapId = 1004;

struct cqMapRoom {
    uint32_t iconId;
    const char16_t* icon;
    uint32_t lockId;      // 0: room 0 has no lock
    const char16_t* preview;
    const char16_t* caption;
};
extern const cqMapRoom cqMapRooms[6];

class cqDlgCareerMap : public ssDialog {
public:
    ~cqDlgCareerMap() override = default;
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnBack();
    virtual void OnEnter();
    virtual void OnFocusRoom(uint32_t room);
    virtual void OnClickRoom(uint32_t room);
    void ShowRooms();

    uint32_t m_SelectedRoom = 0;
    uint32_t m_RoomReached = 0;
    cqMain* m_Main = nullptr;
    ssPicture* m_Preview = nullptr;      // id 2
    ssPicture* m_Icons[6] = {};          // by room
    ssStatic* m_Caption = nullptr;       // id 11
    ssPicture* m_Locks[6] = {};          // by room; none for room 0
};
