/*
 * Builds the Quick Play screen from a control table and fills its four selectors from the fixed
 * room and game tables, the roster and the saved preferences. When Rack Em is pressed, it writes
 * the chosen match into the application's match setup. Each selector's change or focus notice runs
 * a handler that resizes and refills one shared preview picture and description, so only one
 * preview shows at a time. The goal selector holds either a race list or a points list, and
 * FillGoals switches it whenever the game type moves to or from Straight. OnInitDialog must run
 * before any handler, since it computes the preview sizes and description rectangles they use.
 */
#include "app/cqDlgQuickPlay.h"

#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "base/ssString.h"
#include "gfx/ssDisplay.h"
#include "app/cqScreenKit.h"
#include "ui/ssControls.h"
#include "ui/ssScrollBar.h"
#include "ui/ssSelector.h"

namespace {

constexpr uint32_t kSel = 0x10010080;
constexpr uint32_t kSelEx = 0x210020;
constexpr uint32_t kGrey = 0xD3D3D3;
constexpr uint32_t kPractice = 0xFF;
constexpr uint32_t kHuman = 0x100;

// Control ids 3 to 6 are the selectors, 7 is the shared preview picture and 8 its description. Ids
// 9 and 10 are the pictures that OnMessage treats as Back and Rack Em, and rows with id 0 are
// never looked up.
const cqControlRow kRows[] = {
    {ssKindSelector, 3, u"Player 2", {0x599, 0x2222, 0xC8CC, 0x3444}, kSel, kSelEx, 0xFFFF00, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindSelector, 4, u"Location", {0x400, 0x3666, 0xF8CC, 0x4888}, kSel, kSelEx, 0xFFFF00, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindSelector, 5, u"Game Type", {0x599, 0x4AAA, 0xAF33, 0x5CCC}, kSel, kSelEx, 0xFFFF00, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindSelector, 6, u"Match Goal", {0x599, 0x6000, 0xB999, 0x7111}, kSel, kSelEx, 0xFFFF00, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Quick Play", {0xCC, 0x222, 0x80CC, 0x2000}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"Cornerstone10", nullptr, cqScreenBevels},
    {ssKindPicture, 0, u"Test Picture", {0xCC, 0x7111, 0xFD99, 0xE000}, 0x10800000, 0x80020, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, cqScreenBevels},
    {ssKindPicture, 7, u"Test Picture", {0x333, 0x7999, 0x3B33, 0xD777}, 0x10000000, 0, 0xFFFF00, kGrey, 0,
     u"Cornerstone8", u"1Player.tga", nullptr},
    {ssKindStatic, 8, u"Description", {0x4000, 0x7666, 0xFB33, 0xE222}, 0x10000000, 0x20, 0xFFFFFF, kGrey, 0,
     u"Tahoma8", nullptr, nullptr},
    {ssKindStatic, 0, u"Back", {0x24CC, 0xE888, 0x5599, 0xF999}, 0x10000000, 0x20, 0xFFFFFF, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Rack Em", {0xBB33, 0xE999, 0xF666, 0xFAAA}, 0x10000000, 0x20, 0xFFFFFF, kGrey, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 9, u"Test Picture", {0xD99, 0xE222, 0x20CC, 0xFBBB}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"Cornerstone12", u"Back.tga", nullptr},
    {ssKindPicture, 10, u"Test Picture", {0xA4CC, 0xE222, 0xB800, 0xFBBB}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
};

struct RoomRow {
    const char16_t* name;
    const char16_t* image;
    const char16_t* description;
};

// OnInitDialog adds the Location items in this order, so the selected index is also the room
// number that OnRackEm stores in the match setup.
const RoomRow kRooms[6] = {
    {u"Kelvane", u"SelectKelvane.tga", u"Kelvane      Bar Table"},
    {u"Drossway", u"SelectDrossway.tga", u"Drossway   Bar Table"},
    {u"Mirrowgate", u"SelectMirrowgate.tga", u"Mirrowgate   Bar Table"},
    {u"Sallowmere", u"SelectSallowmere.tga", u"Sallowmere  Pro Table"},
    {u"Tarrowick", u"SelectTarrowick.tga", u"Tarrowick   Pro Table"},
    {u"Quillshore", u"SelectQuillshore.tga", u"Quillshore Championship Table"},
};

struct GameRow {
    const char16_t* name;
    const char16_t* image;
    const char16_t* description;
};

// The Game Type items are added in this order, so the selected index is stored as the game type
// and compared with cqIndexStraight to choose points over races.
const GameRow kGames[6] = {
    {u"6-Ball", u"6ball.tga",
     u"6-Ball is a low ball first game, so the balls must be struck in numerical order.  The goal is to pocket "
     u"the six ball which ends the game; the other balls have no scoring value."},
    {u"8-Ball", u"8ball.tga",
     u"The object of Eight Ball is to pocket all stripes or all solids and then the eight ball. The first player "
     u"to legally pocket a stripes or solids is assigned ownership of those balls. You must pocket all your "
     u"balls before shooting the eight ball."},
    {u"9-Ball", u"9ball.tga",
     u"9-Ball is a low ball first game, so the balls must be struck in numerical order.  The goal is to pocket "
     u"the nine ball which ends the game; the other balls have no scoring value."},
    {u"10-Ball", u"10ball.tga",
     u"10-Ball is a low ball first game, so the balls must be struck in numerical order.  The goal is to pocket "
     u"the ten ball which ends the game; the other balls have no scoring value."},
    {u"Rotation", u"rotation.tga",
     u"Rotation is a low ball first game, so the balls must be struck in numerical order.  The point value on "
     u"the ball is scored. All balls pocketed without a foul are counted. If the score is tied when the last "
     u"ball is pocketed the current shooter wins."},
    {u"Straight", u"straight.tga",
     u"Players score one point for each pocketed ball. First player to reach the point goal wins. When the 14th "
     u"ball of the rack is pocketed, the 14 balls are re-racked, leaving the 15th ball in position on the "
     u"table."},
};

}  // namespace

bool cqDlgQuickPlay::Create(ssDisplay* display, ssInput* input)
{
    const cqDialogRow dialog = {cqDlgQuickPlayId, u"Dialog", {0, 0, 0x10000, 0x10000}, 0x10000000, 0x200000,
                                0xFFFF00, kGrey, 0, u"Small Fonts7", u"Tarrowick.tga", cqScreenBevels};
    if (!cqCreateDialog(*this, display, input, dialog) || !cqAddControls(*this, display, kRows))
        return false;
    m_Player = static_cast<ssSelector*>(GetChild(3));
    m_Location = static_cast<ssSelector*>(GetChild(4));
    m_GameType = static_cast<ssSelector*>(GetChild(5));
    m_Goal = static_cast<ssSelector*>(GetChild(6));
    m_Preview = static_cast<ssPicture*>(GetChild(7));
    m_Description = static_cast<ssStatic*>(GetChild(8));
    // Each call gives a selector the ids above and below it for the Up and Down keys, in the order
    // Player, Location, Game Type, Match Goal, with 0 at both ends rather than wrapping round as
    // the settings screen does.
    cqLinkVertical(*this, 3, 0, 4);
    cqLinkVertical(*this, 4, 3, 5);
    cqLinkVertical(*this, 5, 4, 6);
    cqLinkVertical(*this, 6, 5, 0);
    return true;
}

intptr_t cqDlgQuickPlay::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        if (code == ssNotifySelChange) {
            switch (id) {
            case 3: OnPlayerChanged(); return 0;
            case 4: OnLocationChanged(); return 0;
            case 5: OnGameTypeChanged(); return 0;
            case 6: OnGoalChanged(); return 0;
            default: break;
            }
        } else if (code == ssNotifyClick && id == 10) {
            OnRackEm();
            return 0;
        } else if (code == ssNotifyClick && id == 9) {
            OnBack();
            return 0;
        } else if (code == ssNotifyListFocus) {
            switch (id) {
            case 4: OnLocationFocused(); return 0;
            case 5: OnGameTypeFocused(); return 0;
            case 6: OnGoalFocused(); return 0;
            case 3: OnPlayerFocused(); return 0;
            default: break;
            }
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgQuickPlay::OnInitDialog()
{
    SetSoftKeyButtons(10, 9);
    const ssDisplay* d = m_Display;
    // Preview sizes are fractions of the virtual screen; on a 240 by 320 screen the portrait is 36
    // by 85, the room image 105 by 114 and the game image 48 by 85.
    const float w = static_cast<float>(d->m_VWidth), h = static_cast<float>(d->m_VHeight);
    m_PortraitSize[0] = static_cast<int32_t>(w * 0.15f);
    m_PortraitSize[1] = static_cast<int32_t>(h * 0.26666667f);
    m_RoomImageSize[0] = static_cast<int32_t>(w * 0.4375f);
    m_RoomImageSize[1] = static_cast<int32_t>(h * 0.35833332f);
    m_GameImageSize[0] = static_cast<int32_t>(w * 0.2f);
    m_GameImageSize[1] = static_cast<int32_t>(h * 0.26666667f);
    if (m_Player == nullptr || m_Location == nullptr || m_GameType == nullptr || m_Goal == nullptr ||
        m_Preview == nullptr || m_Description == nullptr)
        return;
    const cqPrefs* prefs = m_App != nullptr ? &m_App->m_Prefs : nullptr;

    // The item data marks the two fixed entries with kPractice and kHuman, while each roster
    // opponent carries its roster index, which OnPlayerChanged and OnRackEm read back.
    m_Player->SetItemData(m_Player->AddString(u"Practice Alone"), kPractice);
    m_Player->SetItemData(m_Player->AddString(u"Human"), kHuman);
    // Sorting is switched on only after the two fixed entries are in and is told to start at index
    // 2, and the search for the remembered opponent below also starts at 2.
    m_Player->m_Style |= ssLbsSort;
    m_Player->SetSortStart(2);
    if (m_App != nullptr) {
        for (uint32_t i = 0; i < kRosterOpponents; ++i) {
            const cqRosterEntry* e = m_App->m_Roster.Get(i);
            if (e == nullptr || e->nickname == nullptr)
                continue;
            m_Player->SetItemData(m_Player->AddString(Widen(e->nickname).c_str()), i);
        }
    }
    // The remembered opponent; a kind or an index the list does not hold
    // leaves "Practice Alone".
    if (prefs != nullptr) {
        if (prefs->qpKind == cqOpponentTwoPlayers) {
            m_Player->SetCurSel(1);
        } else if (prefs->qpKind == cqOpponentComputer) {
            for (int i = 2; i < m_Player->GetCount(); ++i)
                if (m_Player->GetItemData(i) == prefs->qpPlayer2) {
                    m_Player->SetCurSel(i);
                    break;
                }
        }
    }

    m_Description->GetWindowRect(m_DescRect);
    ssRect previewRect;
    m_Preview->GetWindowRect(previewRect);
    m_RoomDescRect = m_DescRect;
    // The room text must sit right of the room image, which is wider than the portrait the plain
    // description rectangle was laid out beside, so its left edge is the preview's left plus the
    // room image width plus 4.
    m_RoomDescRect.left = previewRect.left + m_RoomImageSize[0] + 4;

    const int unlocked = prefs != nullptr ? prefs->roomsUnlocked : 0;
    // Room 0 is never marked locked; with roomsUnlocked at 2, rooms 3, 4 and 5 read as locked, yet
    // they stay selectable, and OnRackEm refuses them with the same comparison.
    for (int room = 0; room < 6; ++room) {
        char16_t text[64];
        if (room > 0 && unlocked < room)
            Format(text, 64, u"%s (Locked)", kRooms[room].name);
        else
            Format(text, 64, u"%s", kRooms[room].name);
        m_Location->AddString(text);
    }

    for (const GameRow& g : kGames)
        m_GameType->AddString(g.name);
    m_Preview->SetImageByName(u"1Player.tga", cqUiFolder, cqUiArchive);
    if (prefs != nullptr)
        m_GameType->SetCurSel(prefs->qpGameType);

    // The goal list has to match the game type before its selection is restored. A stored points
    // byte of 100 decodes to 100 and selects item 3, "100  Points", and a stored 12 decodes to 300
    // and selects item 11. A stored race of 3 selects item 2, "3  Games".
    if (m_GameType->GetCurSel() == cqIndexStraight) {
        FillGoals(false);
        if (prefs != nullptr)
            m_Goal->SetCurSel(static_cast<int>(cqPointsGoalFromPref(prefs->qpPoints) / 25) - 1);
    } else {
        FillGoals(true);
        if (prefs != nullptr)
            m_Goal->SetCurSel(prefs->qpRace - 1);
    }
    if (prefs != nullptr)
        m_Location->SetCurSel(prefs->qpRoom);
}

void cqDlgQuickPlay::FillGoals(bool races)
{
    // m_RaceListShown starts at 0xFF, which matches neither value, so the first call always fills.
    // After that, a game type change within the same family keeps the goal already chosen, while a
    // switch between races and points resets it to the first item.
    if (m_Goal == nullptr || m_RaceListShown == (races ? 1 : 0))
        return;
    m_Goal->ResetContent();
    if (races) {
        m_Goal->AddString(u"1  Game");
        for (int n = 2; n <= 15; ++n) {
            char16_t text[32];
            Format(text, 32, u"%d  Games", n);
            m_Goal->AddString(text);
        }
    } else {
        for (int n = 25; n <= 300; n += 25) {
            char16_t text[32];
            Format(text, 32, u"%d  Points", n);
            m_Goal->AddString(text);
        }
    }
    m_Goal->SetCurSel(0);
    m_RaceListShown = races ? 1 : 0;
    m_Goal->Invalidate();
}

void cqDlgQuickPlay::ShowPreview(const int32_t size[2], const ssRect& rect, const char16_t* font)
{
    m_Preview->Show(5);
    m_Description->Show(5);
    ssRect r;
    // The preview keeps its top-left corner and takes only the new size, while the description is
    // moved and resized to the whole rectangle given.
    m_Preview->GetWindowRect(r);
    m_Preview->Move(r.left, r.top, size[0], size[1], false);
    m_Description->Move(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, false);
    m_Description->SetFontByName(font, cqUiFolder, cqUiArchive);
    Invalidate();
}

namespace {

// A picture whose image cannot be loaded shows nothing rather than an image
// of another size.
void SetPreviewImage(ssPicture* p, ssDisplay* d, const char16_t* name, int format)
{
    ssTexture* t = d->LoadTexture(name, cqUiFolder, cqUiArchive, format, 1, 1);
    p->SetImage(t);
}

}  // namespace

void cqDlgQuickPlay::OnPlayerChanged()
{
    if (m_Preview == nullptr || m_Player == nullptr)
        return;
    // The portrait layout is applied before the item is checked, so an out-of-range selection
    // leaves the preview at portrait size with its previous image.
    ShowPreview(m_PortraitSize, m_DescRect, u"Tahoma8");
    const int item = m_Player->GetCurSel();
    if (item < 0 || item >= m_Player->GetCount())
        return;
    const uint32_t data = m_Player->GetItemData(item);
    if (data == kPractice) {
        SetPreviewImage(m_Preview, m_Display, u"1Player.tga", 0);
        m_Description->SetText(u"Practice Alone.  Rack is set to the game type.  Tracking lines are available "
                               u"and ball is always 'In Hand'.");
    } else if (data == kHuman) {
        SetPreviewImage(m_Preview, m_Display, u"2Player.tga", 0);
        m_Description->SetText(u"Play Against a Friend.  Turn rotates between players.");
    } else if (const cqRosterEntry* e = m_App != nullptr ? m_App->m_Roster.Get(data) : nullptr) {
        char16_t name[48];
        Format(name, 48, u"%s.tga", Widen(e->nickname).c_str());
        SetPreviewImage(m_Preview, m_Display, name, 0);
        m_Description->SetText(Widen(e->description).c_str());
    }
    Invalidate();
}

void cqDlgQuickPlay::OnPlayerFocused() { OnPlayerChanged(); }

void cqDlgQuickPlay::OnLocationChanged()
{
    if (m_Preview == nullptr || m_Location == nullptr)
        return;
    ShowPreview(m_RoomImageSize, m_RoomDescRect, u"Cornerstone8");
    const int item = m_Location->GetCurSel();
    if (item < 0 || item >= 6)
        return;
    SetPreviewImage(m_Preview, m_Display, kRooms[item].image, 0);
    m_Description->SetText(kRooms[item].description);
    Invalidate();
}

void cqDlgQuickPlay::OnLocationFocused() { OnLocationChanged(); }

void cqDlgQuickPlay::OnGameTypeChanged()
{
    if (m_Preview == nullptr || m_GameType == nullptr)
        return;
    ssRect r = m_DescRect;
    // The plain description rectangle was laid out beside the portrait, so its left edge moves
    // right by the difference in widths; on a 240-wide screen that is 48 minus 36, or 12 pixels.
    r.left += m_GameImageSize[0] - m_PortraitSize[0];
    ShowPreview(m_GameImageSize, r, u"Tahoma8");
    const int item = m_GameType->GetCurSel();
    if (item < 0 || item >= 6)
        return;
    SetPreviewImage(m_Preview, m_Display, kGames[item].image, 6);
    m_Description->SetText(kGames[item].description);
    // Choosing Straight swaps the goal list to points, and any other game swaps it back to races;
    // FillGoals leaves the list alone when the right one is already shown.
    FillGoals(item != cqIndexStraight);
    Invalidate();
}

void cqDlgQuickPlay::OnGameTypeFocused() { OnGameTypeChanged(); }

void cqDlgQuickPlay::OnGoalChanged() {}

void cqDlgQuickPlay::OnGoalFocused()
{
    if (m_Preview == nullptr)
        return;
    m_Preview->Show(0);
    m_Description->Show(0);
    Invalidate();
}

void cqDlgQuickPlay::OnRackEm()
{
    if (m_App == nullptr || m_Player == nullptr)
        return;
    cqMain& app = *m_App;
    cqMatchSetup& s = app.m_Setup;
    // Game type and room are written into the match setup before the lock test, so a refused
    // attempt still leaves both there.
    s.gameTypeIndex = static_cast<uint16_t>(m_GameType->GetCurSel());
    s.room = static_cast<uint16_t>(m_Location->GetCurSel());
    if (s.room > app.m_Prefs.roomsUnlocked) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Room is locked.", u"This room must be unlocked in Career Mode.");
        return;
    }
    if (s.gameTypeIndex == cqIndexStraight) {
        // The goal index maps back to its value: for Straight, item 3 gives 100 points; for the
        // other games, item 2 gives a race of 3.
        s.pointsGoal = static_cast<uint16_t>((m_Goal->GetCurSel() + 1) * 25);
        // A Straight match is one game to the points goal.
        s.race = 1;
    } else {
        s.race = static_cast<uint16_t>(m_Goal->GetCurSel() + 1);
    }
    const uint32_t data = m_Player->GetItemData(m_Player->GetCurSel());
    if (data == kPractice) {
        s.opponentKind = cqOpponentPractice;
        // Practice names player 1 as its own second player.
        s.player2 = kRosterPlayer1;
    } else if (data == kHuman) {
        s.opponentKind = cqOpponentTwoPlayers;
        s.player2 = kRosterPlayer2;
    } else {
        s.opponentKind = cqOpponentComputer;
        s.player2 = static_cast<uint16_t>(data);
    }
    s.player1 = kRosterPlayer1;
    // No handicap in Quick Play: spots left by a career match go.
    s.spots1 = s.spots2 = 0;
    app.RememberQuickPlaySetup();
    // These state fields and the owner's PopAll come only after m_Setup is complete and
    // remembered, so whatever runs next finds the finished setup.
    app.m_StartModeRequest = 0;
    app.m_AfterMatch = 1;
    app.m_State = cqStateAllocate;
    if (m_Owner != nullptr)
        m_Owner->PopAll();
}

void cqDlgQuickPlay::OnBack() { EndDialog(ssResultCancel); }
