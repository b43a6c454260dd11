/*
 * Shows the career map: six room icons, a padlock over each room not yet reached, a preview
 * picture and caption for the focused room, and Back and Enter controls. Create builds the
 * controls from the row tables, finds the icons, padlocks, preview and caption by id, and links
 * the icons for key navigation from kLinks. OnInitDialog shows the rooms the career has reached
 * and puts the focus on one of them. Focusing a room updates the preview and caption. Clicking a
 * room, or Enter, stores the room in the preferences and pushes the opponents screen for it.
 */
#include "app/cqDlgCareerMap.h"

#include <algorithm>

#include "app/cqMain.h"
#include "gfx/ssDisplay.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgOpponents.h"
#include "ui/ssControls.h"

// Each room pairs its icon id and padlock id (0 for the first room, which never has a padlock)
// with a preview and caption. These ids must match the rows of kMapRows.
const cqMapRoom cqMapRooms[6] = {
    {5, u"1_small.tga", 0, u"SelectKelvane.tga", u"The Kelvane"},
    {10, u"2_small.tga", 12, u"SelectDrossway.tga", u"The Drossway"},
    {6, u"3_small.tga", 13, u"SelectMirrowgate.tga", u"The Mirrowgate"},
    {7, u"4_small.tga", 14, u"SelectSallowmere.tga", u"Sallowmere"},
    {8, u"5_small.tga", 15, u"SelectTarrowick.tga", u"Tarrowick"},
    {9, u"6_small.tga", 16, u"SelectQuillshore.tga", u"The Quillshore"},
};

namespace {

constexpr uint32_t kPreviewFrame[5] = {0xFFFFFF, 0xE0E0E0, 0x292929, 0x7F7F7F, 0x3F3F3F};

const cqDialogRow kMapDialog = {cqDlgCareerMapId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0,
                                0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone8", u"CareerMap.tga", nullptr};

// Where each room's icon sits; a locked room's padlock covers the same place.
constexpr ssRect kRoomIconRect[6] = {
    {48128, 46694, 53043, 53248}, {55091, 36864, 60006, 43417}, {54886, 25941, 59801, 32494},
    {47718, 18295, 52633, 24849}, {38092, 24029, 43008, 30583}, {35840, 39867, 40755, 46421},
};

// A picture row in the shared style; only the id, image, rectangle and font vary between uses.
#define CQ_MAP_ICON(id, image, rect, font) \
    {ssKindPicture, id, u"Test Picture", rect, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0, font, image, nullptr}

const cqControlRow kMapRows[] = {
    {ssKindPicture, 0, u"Test Picture", {204, 16930, 31539, 48332}, 0x10800000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone10", nullptr, kPreviewFrame},
    {ssKindPicture, 2, u"Test Picture", {1433, 22937, 30310, 46694}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone10", u"SelectKelvane.tga", nullptr},
    {ssKindStatic, 0, u"Back", {8192, 59528, 17408, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Enter", {54476, 59528, 64307, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    CQ_MAP_ICON(5, u"1_small.tga", kRoomIconRect[0], u"cornerstone10"),
    CQ_MAP_ICON(10, u"2_small.tga", kRoomIconRect[1], u"cornerstone10"),
    CQ_MAP_ICON(6, u"3_small.tga", kRoomIconRect[2], u"Cornerstone10"),
    CQ_MAP_ICON(7, u"4_small.tga", kRoomIconRect[3], u"Cornerstone10"),
    CQ_MAP_ICON(8, u"5_small.tga", kRoomIconRect[4], u"Cornerstone10"),
    CQ_MAP_ICON(9, u"6_small.tga", kRoomIconRect[5], u"Cornerstone10"),
    {ssKindStatic, 11, u"The Kelvane", {1433, 18568, 28876, 22118}, 0x10000001, 0x200020, 0xFFFF00, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    CQ_MAP_ICON(12, u"LockedRoom.tga", kRoomIconRect[1], u"cornerstone10"),
    CQ_MAP_ICON(13, u"LockedRoom.tga", kRoomIconRect[2], u"Cornerstone10"),
    CQ_MAP_ICON(14, u"LockedRoom.tga", kRoomIconRect[3], u"Cornerstone10"),
    CQ_MAP_ICON(15, u"LockedRoom.tga", kRoomIconRect[4], u"Cornerstone10"),
    CQ_MAP_ICON(16, u"LockedRoom.tga", kRoomIconRect[5], u"Cornerstone10"),
    {ssKindStatic, 0, u"Career - Map", {204, 546, 36249, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"Cornerstone10", nullptr, nullptr},
    CQ_MAP_ICON(4, u"Home.tga", (ssRect{48128, 57344, 53043, 63897}), u"Cornerstone12"),
    CQ_MAP_ICON(3, u"Back.tga", (ssRect{2048, 57344, 6963, 63897}), u"Cornerstone12"),
};

#undef CQ_MAP_ICON

// Neighbours of each room's icon: left, right, up, down (-1 none).
constexpr int kLinks[6][4] = {
    {5, -1, 1, -1}, {-1, -1, 2, 0}, {-1, -1, 3, 1}, {4, 2, -1, 4}, {5, 3, 3, 5}, {-1, 0, 4, 0},
};

// The room of an icon id; -1 for any other id.
int RoomOfIcon(uint32_t id)
{
    // Linear search of the room table. Other ids, such as Back (3) and Enter (4), give -1 and are
    // not treated as rooms.
    for (int r = 0; r < 6; ++r)
        if (cqMapRooms[r].iconId == id)
            return r;
    return -1;
}

}  // namespace

bool cqDlgCareerMap::Create(ssDisplay* display, ssInput* input)
{
    if (!cqCreateDialog(*this, display, input, kMapDialog) || !cqAddControls(*this, display, kMapRows))
        return false;
    // The ids fetched here must exist in kMapRows, because the icons, the padlocks of rooms 1-5,
    // the preview and the caption are used later without a null test.
    m_Preview = static_cast<ssPicture*>(GetChild(2));
    m_Caption = static_cast<ssStatic*>(GetChild(11));
    for (int r = 0; r < 6; ++r) {
        m_Icons[r] = static_cast<ssPicture*>(GetChild(cqMapRooms[r].iconId));
        m_Locks[r] = cqMapRooms[r].lockId != 0 ? static_cast<ssPicture*>(GetChild(cqMapRooms[r].lockId)) : nullptr;
    }
    // Links are set only after every icon has been fetched, because a room can link to a later
    // one; -1 leaves no neighbour. Example: room 0 goes left to room 5 and up to room 1.
    for (int r = 0; r < 6; ++r) {
        auto link = [this](int room) -> ssWindow* { return room >= 0 ? m_Icons[room] : nullptr; };
        m_Icons[r]->m_Left = link(kLinks[r][0]);
        m_Icons[r]->m_Right = link(kLinks[r][1]);
        m_Icons[r]->m_Up = link(kLinks[r][2]);
        m_Icons[r]->m_Down = link(kLinks[r][3]);
    }
    return true;
}

intptr_t cqDlgCareerMap::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        if (code == ssNotifyClick && id == 3) {
            OnBack();
            return 0;
        }
        if (code == ssNotifyClick && id == 4) {
            OnEnter();
            return 0;
        }
        const int room = RoomOfIcon(id);
        // A room icon's focus and click notifications are told apart by their code. Other
        // notifications from the icons pass to the base dialog.
        if (room >= 0 && code == ssNotifySetFocus) {
            OnFocusRoom(static_cast<uint32_t>(room));
            return 0;
        }
        if (room >= 0 && code == ssNotifyClick) {
            OnClickRoom(static_cast<uint32_t>(room));
            return 0;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgCareerMap::OnInitDialog()
{
    m_SelectedRoom = 0;
    SetSoftKeyButtons(4, 3);
    // Room visibility must be set before the focus room is chosen below, because that choice tests
    // IsVisible.
    ShowRooms();
    // Each icon holds its own reference to the glow.
    for (ssPicture* icon : m_Icons) {
        ssTexture* glow = m_Display->LoadTexture(u"Glow.tga", cqUiFolder, cqUiArchive, 6, 1, 1);
        // An icon whose glow fails to load gets no focus image.
        if (glow != nullptr)
            icon->SetFocusImage(glow);
    }
    // The keys work from the start: the focus is on the room last entered
    // when it is open, else on the first room.
    uint32_t room = m_Main != nullptr ? m_Main->m_Prefs.mapRoom : 0;
    // A stored room of 6 or more, or a room whose icon is hidden because the career has not
    // reached it, falls back to room 0, which is always shown. Example: mapRoom 3 with roomReached
    // 2 gives room 0.
    if (room >= 6 || !m_Icons[room]->IsVisible())
        room = 0;
    m_FocusChild = m_Icons[room];
    m_Icons[room]->m_Focused = 1;
    m_Icons[room]->OnSetFocus(nullptr);
}

void cqDlgCareerMap::ShowRooms()
{
    const cqCareer* career = m_Main != nullptr ? m_Main->m_Career : nullptr;
    // The room reached comes from the career file: 6 (every room won) is
    // the highest it can be.
    m_RoomReached = career != nullptr ? std::min<uint32_t>(career->roomReached, kLastRoomWon) : 0;
    // Room r opens once m_RoomReached is r or more. For example, a roomReached of 3 shows rooms
    // 0-3 with padlocks over rooms 4 and 5.
    m_Icons[0]->Show(5);
    for (uint32_t r = 1; r < 6; ++r) {
        const bool open = m_RoomReached >= r;
        m_Icons[r]->Show(open ? 5 : 0);
        m_Locks[r]->Show(open ? 0 : 5);
    }
    Invalidate();
}

void cqDlgCareerMap::OnFocusRoom(uint32_t room)
{
    // Out-of-range rooms are ignored. A valid room becomes the selection that Enter uses and fills
    // the preview and caption from the room table.
    if (room >= 6)
        return;
    m_SelectedRoom = room;
    m_Preview->SetImageByName(cqMapRooms[room].preview, cqUiFolder, cqUiArchive);
    m_Caption->SetText(cqMapRooms[room].caption);
    Invalidate();
}

void cqDlgCareerMap::OnClickRoom(uint32_t room)
{
    if (room >= 6)
        return;
    // Clicking a room selects it and enters it at once.
    m_SelectedRoom = room;
    OnEnter();
}

void cqDlgCareerMap::OnBack() { Cancel(); }

void cqDlgCareerMap::OnEnter()
{
    // Nothing happens without a current career. The room is stored in the preferences before the
    // screen is built, so it is kept as the focus room even when Create fails.
    if (m_Main == nullptr || m_Main->m_Career == nullptr)
        return;
    m_Main->m_Prefs.mapRoom = static_cast<uint8_t>(m_SelectedRoom);
    auto* dlg = new cqDlgOpponents;
    // Without an owning manager the screen cannot be pushed, so it is deleted as well.
    if (m_Owner == nullptr || !dlg->Create(m_Display, m_Input)) {
        delete dlg;
        return;
    }
    // The room and the application are set only after Create succeeds and before the push.
    dlg->m_Room = m_SelectedRoom;
    dlg->m_Main = m_Main;
    m_Owner->PushDialog(dlg, 0);
    Invalidate();
}
