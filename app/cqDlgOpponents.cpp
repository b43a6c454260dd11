/*
 * Builds the room screen of a career. It has one list row for the room's boss plus up to five
 * other opponents drawn at random from the same room, each with a rank letter, a bet scaled from
 * the boss's high bet, and the spot one side gives. FillList records each row in m_Rows and tags
 * the list item with its roster index, so SelectedRecord can find the row again after the list
 * sorts. Selecting a row shows that opponent's description and portrait. Rack Em, or a press on
 * the list, checks the wallet, fills the match setup and career stake, then hands control back to
 * cqMain by setting its state and closing all screens.
 */
#include "app/cqDlgOpponents.h"

#include <algorithm>

#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "base/ssRand.h"
#include "base/ssString.h"
#include "gfx/ssDisplay.h"
#include "app/cqDlgCareer.h"
#include "ui/ssControls.h"
#include "ui/ssScrollBar.h"

// Indexed by room 0..5: the race length, and the points goal used instead when the career plays
// straight pool.
const uint8_t cqRoomRace[6] = {3, 5, 6, 8, 9, 11};
const uint8_t cqRoomPointsTarget[6] = {15, 30, 45, 60, 75, 90};
// Bet scale by career difficulty, which is clamped to 3 where this is read.
const int32_t cqBetMultiplier[4] = {1, 2, 5, 10};

// Leaves out untouched for a rank of 6 or more, so callers set a default first; ranks 0 and 1 both
// read D.
void GetRankLetter(uint32_t rank, const char16_t*& out)
{
    static const char16_t* const kLetters[6] = {u"D", u"D", u"C", u"B", u"A", u"Champ"};
    if (rank < 6)
        out = kLetters[rank];
}

namespace {

const cqDialogRow kDialog = {cqDlgOpponentsId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0,
                             0xFFFFFF, 0xD3D3D3, 0, u"Small Fonts7", u"Tarrowick.tga", nullptr};

// Ids used by the code: 2 portrait, 3 description, 4 back, 5 Rack Em picture, 6 opponent list, 7
// spot header, 8 rank line, 9 wallet line. The texts of 7, 8 and 9 are replaced in FillList and
// OnInitDialog.
const cqControlRow kRows[] = {
    {ssKindPicture, 0, u"Test Picture", {0, 0, 64921, 27306}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0xFFFFFF,
     u"Cornerstone8", nullptr, cqFrameBevels},
    {ssKindPicture, 2, u"Test Picture", {409, 1365, 15155, 25122}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 3, u"", {16384, 546, 64921, 27306}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0, u"Tahoma8",
     nullptr, nullptr},
    {ssKindStatic, 0, u"Leave Room", {9420, 60620, 28262, 65262}, 0x10000000, 0x200020, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Rack Em", {49561, 60620, 64307, 65262}, 0x10000000, 0x200020, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 0, u"Test Picture", {409, 32768, 64921, 57890}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, cqFrameBevels},
    {ssKindListBox, 6, u"Test ListBox", {1024, 37137, 64512, 57617}, 0x90000080, 0x100020, 0xFFFFFF, 0xD3D3D3, 0,
     u"Tahoma8", nullptr, nullptr},
    {ssKindStatic, 0, u"Rank", {20275, 34133, 29286, 37956}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0, u"Tahoma8",
     nullptr, nullptr},
    {ssKindStatic, 0, u"Bet", {37068, 34133, 43827, 37956}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0, u"Tahoma8",
     nullptr, nullptr},
    {ssKindStatic, 7, u"Spot (11)", {50380, 34133, 63078, 37956}, 0x10000002, 0x20, 0xFFFFFF, 0xD3D3D3, 0,
     u"Tahoma8", nullptr, nullptr},
    {ssKindStatic, 8, u"Your Rank: D (1305)", {409, 28945, 28876, 32768}, 0x10000000, 0x200020, 0xFFFF00,
     0xD3D3D3, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 9, u"Wallet: $ 1,234,000", {30310, 28945, 62259, 32768}, 0x10000002, 0x200020, 0xFFFF00,
     0xD3D3D3, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 5, u"Test Picture", {43622, 58709, 48537, 65262}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
    {ssKindPicture, 4, u"Test Picture", {2867, 58709, 7782, 65262}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Back.tga", nullptr},
};

// Passes over the candidates before the draw gives up: with five or more
// candidates a pass takes about half of them, so this is never reached.
constexpr int kMaxDrawPasses = 200;
// Size of the candidate array; roster entries past 31 matches are not drawn.
constexpr int kMaxCandidates = 31;
// Rows drawn besides the boss, fewer when the room has fewer candidates.
constexpr int kRandomRows = 5;

}  // namespace

bool cqDlgOpponents::Create(ssDisplay* display, ssInput* input)
{
    if (!cqCreateDialog(*this, display, input, kDialog) || !cqAddControls(*this, display, kRows))
        return false;
    m_Portrait = static_cast<ssPicture*>(GetChild(2));
    m_Description = static_cast<ssStatic*>(GetChild(3));
    m_List = static_cast<ssListBox*>(GetChild(6));
    // Dark arrows, seen on the bar's light grey.
    if (m_List->m_Scroll != nullptr)
        m_List->m_Scroll->SetTextColor(0x000000);
    m_SpotHead = static_cast<ssStatic*>(GetChild(7));
    m_Rank = static_cast<ssStatic*>(GetChild(8));
    m_Money = static_cast<ssStatic*>(GetChild(9));
    return true;
}

intptr_t cqDlgOpponents::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        if (code == ssNotifyClick && id == 4) {
            OnBack();
            return 0;
        }
        if (code == ssNotifyClick && id == 5) {
            OnRackEm();
            return 0;
        }
        // Notices from the list: a selection change refreshes description and portrait, a press
        // racks up the chosen opponent, and leaving the list backs out of the screen.
        if (id == 6) {
            switch (code) {
            case ssNotifySelChange: OnSelChange(); return 0;
            case ssNotifyPress: OnListEnter(); return 0;
            case ssNotifyListLeave: OnListLeave(); return 0;
            default: break;
            }
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgOpponents::OnInitDialog()
{
    SetSoftKeyButtons(5, 4);
    const float width = static_cast<float>(Width());
    // Tab stops for the rank, bet and spot columns as fractions of the width; at a width of 176
    // they come to 55, 93 and 145.
    int32_t stops[3] = {static_cast<int32_t>(width * 0.3125f), static_cast<int32_t>(width * 0.53125f),
                        static_cast<int32_t>(width * 0.825f)};
    m_List->SetTabStops(3, stops);
    m_List->SetTextMargins(4, 0);
    // The list sorts, so its row order differs from m_Rows order; hence the roster lookup in
    // SelectedRecord.
    m_List->m_Style |= ssLbsSort;
    m_List->SetSortStart(1);
    m_List->Activate();
    // Filled before the spot column is fitted, since fitting measures the row texts, and before
    // row 0 is selected.
    FillList();
    FitSpotColumn(stops);
    Invalidate();
    m_List->SetCurSel(0);

    cqCareer* career = m_Main->m_Career;
    // The band is stored in the career before use; a band of 6 or more keeps the default D.
    career->rankBand = static_cast<uint8_t>(RatingBand(career->rating));
    const char16_t* letter = u"D";
    GetRankLetter(career->rankBand, letter);
    char16_t text[128];
    Format(text, 128, u"Your Rank: %s (%d)", letter, static_cast<int>(career->rating));
    m_Rank->SetText(text);
    Format(text, 128, u"You Have: %s", FormatMoney(career->money).c_str());
    m_Money->SetText(text);
    // Fills the description and portrait for the row just selected.
    OnSelChange();
}

void cqDlgOpponents::FitSpotColumn(int32_t stops[3])
{
    // The spot column stands at 0.825 of the screen; when its texts would
    // run under the list's scroll bar or past its edge, it moves left just
    // enough to show them whole.
    int widest = 0;
    for (int i = 0; i < m_List->GetCount(); ++i) {
        const std::u16string row = m_List->GetItemText(i);
        // Each row ends with a tab, so the search starts before it and finds the tab in front of
        // the spot. For "Ace\tA\t$100\tGive 2\t" the spot taken is "Give 2", the trailing tab
        // dropped by the length size - last - 2.
        const size_t last = row.find_last_of(u'\t', row.size() >= 2 ? row.size() - 2 : 0);
        if (last == std::u16string::npos)
            continue;
        const std::u16string spot = row.substr(last + 1, row.size() - last - 2);
        int w = 0, h = 0;
        m_List->Measure(spot.c_str(), w, h);
        widest = std::max(widest, w);
    }
    // The rows are drawn from the inset and margin to the client's right
    // edge, less the scroll bar's strip while not every row shows.
    int right = m_List->ClientScreenRect().right;
    // The scroll bar strip, 6 units wide, is taken off only while some rows are hidden.
    if (m_List->m_Scroll != nullptr && m_List->m_VisibleRows < m_List->GetCount())
        right -= 6 * m_List->m_Unit;
    const int left = m_List->m_Screen.left + m_List->m_Inset.x + m_List->m_Margin.x;
    // Like the tab stops, fit is measured from the start of the row text, with 2 pixels spare;
    // e.g. right - left 170 and widest 30 give 138.
    const int32_t fit = right - left - widest - 2;
    // Used only when it moves the column left yet keeps it past the bet stop: with stops 93 and
    // 145, 138 is taken, while 150 or 90 leaves 145.
    if (fit < stops[2] && fit > stops[1]) {
        stops[2] = fit;
        m_List->SetTabStops(3, stops);
    }
}

void cqDlgOpponents::FillList()
{
    m_List->ResetContent();
    m_RowCount = 0;
    cqMain& app = *m_Main;
    // Marks the coming match as a career match.
    app.m_CareerMatch = 1;
    const cqCareer& career = *app.m_Career;
    // An out-of-range room is clamped to the last and stored back, so OnRackEm uses the same room.
    const uint32_t room = std::min<uint32_t>(m_Room, kRoomCount - 1);
    m_Room = room;
    const uint32_t boss = kRoomBoss[room];
    const int race = career.gameTypeIndex == cqIndexStraight ? cqRoomPointsTarget[room] : cqRoomRace[room];
    const int32_t multiplier = cqBetMultiplier[std::min<uint32_t>(career.difficulty, 3)];

    uint32_t candidates[kMaxCandidates];
    int candidateCount = 0;
    // Candidates are the room's roster entries other than the boss, in roster order.
    for (uint32_t i = 0; i < kRosterOpponents && candidateCount < kMaxCandidates; ++i)
        if (i != boss && app.m_Roster[i].room == room)
            candidates[candidateCount++] = i;

    char16_t text[64];
    Format(text, 64, u"Spot (%d)", race);
    m_SpotHead->SetText(text);

    // Builds one row of nickname, rank letter, bet and spot, each followed by a tab. Give is shown
    // over Get when both are set. The list item carries the roster index, and m_Rows gets the
    // record in add order.
    auto addRow = [&](uint32_t roster, int32_t bet) {
        const cqRosterEntry& who = app.m_Roster[roster];
        uint16_t get = 0, give = 0;
        app.ComputeHandicap(get, give, race, career.rating, who.rating);
        const char16_t* letter = u"";
        GetRankLetter(who.rankIndex, letter);
        char16_t spot[32];
        if (give != 0)
            Format(spot, 32, u"Give %d", static_cast<int>(give));
        else if (get != 0)
            Format(spot, 32, u"Get %d", static_cast<int>(get));
        else
            WStrCopy(spot, 32, u"Even");  // neither gives a spot
        const std::u16string row = Widen(who.nickname) + u"\t" + letter + u"\t" + FormatMoney(bet) + u"\t" +
                                   spot + u"\t";
        const int at = m_List->AddString(row.c_str());
        m_List->SetItemData(at, roster);
        m_Rows[m_RowCount++] = {bet, static_cast<int32_t>(roster), give, get};
    };

    const int32_t bossBet = app.m_Roster[boss].highBet * multiplier;
    // The boss is always added first; in room 5 it is the only row.
    addRow(boss, bossBet);
    if (room == 5)
        return;

    bool taken[kMaxCandidates] = {};
    int count = 0;
    // Each pass walks the candidates in order and takes an untaken one when Rand() is below
    // 0x3FFF. Passes repeat until five are taken or the pass limit is reached, so a room with
    // fewer than five candidates gives at most that many.
    for (int pass = 0; pass < kMaxDrawPasses && count < kRandomRows; ++pass) {
        for (int k = 0; k < candidateCount && count < kRandomRows; ++k) {
            const int r = Rand();
            if (r >= 0x3FFF || taken[k])
                continue;
            taken[k] = true;
            // The same draw sets the bet fraction, held to 0.2..0.85 of the boss's bet, then cut
            // to a multiple of 5 with a floor of 5. Example: boss bet 1000 and r 8191 give f
            // 0.49997, bet 499, then 495; r 1000 gives f 0.061, raised to 0.2, bet 200.
            float f = static_cast<float>(r) * (1.0f / 16383.0f);
            f = std::clamp(f, 0.2f, 0.85f);
            int32_t bet = static_cast<int32_t>(static_cast<float>(bossBet) * f);
            bet = bet / 5 * 5;
            if (bet == 0)
                bet = 5;
            // The fourth taken in the first room is a small-stakes player
            // whom a career on its last dollars can still afford.
            if (room == 0 && count == 3)
                bet = std::min(50 * multiplier, career.money);
            addRow(candidates[k], bet);
            ++count;
        }
    }
}

const cqOpponentRow* cqDlgOpponents::SelectedRecord() const
{
    // Null when nothing is selected, or when no m_Rows entry has the item's roster index.
    const int sel = m_List->GetCurSel();
    if (sel < 0 || sel >= m_List->GetCount())
        return nullptr;
    const int32_t roster = static_cast<int32_t>(m_List->GetItemData(sel));
    for (int i = 0; i < m_RowCount; ++i)
        if (m_Rows[i].roster == roster)
            return &m_Rows[i];
    return nullptr;
}

void cqDlgOpponents::ShowPortrait()
{
    const cqOpponentRow* rec = SelectedRecord();
    if (rec == nullptr)
        return;
    // The portrait file is the nickname plus .tga; if it does not load, the previous image stays.
    const std::u16string name = Widen(m_Main->m_Roster[static_cast<uint32_t>(rec->roster)].nickname) + u".tga";
    ssTexture* t = m_Display->LoadTexture(name.c_str(), cqUiFolder, cqUiArchive, 0, 1, 1);
    if (t != nullptr)
        m_Portrait->SetImage(t);
}

void cqDlgOpponents::OnSelChange()
{
    const cqOpponentRow* rec = SelectedRecord();
    if (rec == nullptr)
        return;
    m_Description->SetText(Widen(m_Main->m_Roster[static_cast<uint32_t>(rec->roster)].description).c_str());
    ShowPortrait();
    Invalidate();
}

void cqDlgOpponents::OnRackEm()
{
    const cqOpponentRow* rec = SelectedRecord();
    if (rec == nullptr)
        return;
    cqMain& app = *m_Main;
    cqCareer& career = *app.m_Career;
    // A bet above the wallet shows a message and leaves the screen as it is.
    if (rec->bet > career.money) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Check your wallet!!",
                    u"You don't have enough money. Get some more money and then I'll play you.");
        return;
    }
    cqMatchSetup& s = app.m_Setup;
    // Game types above straight pool are treated as straight pool.
    s.gameTypeIndex = std::min<uint16_t>(career.gameTypeIndex, cqIndexStraight);
    s.room = static_cast<uint16_t>(m_Room);
    // Straight pool plays one rack to the room's points goal; other games use the room's race
    // length.
    if (s.gameTypeIndex == cqIndexStraight) {
        s.race = 1;
        s.pointsGoal = cqRoomPointsTarget[m_Room];
    } else {
        s.race = cqRoomRace[m_Room];
    }
    s.opponentKind = cqOpponentComputer;
    s.player2 = static_cast<uint16_t>(rec->roster);
    // The player gets the spots the list showed as Get, and the opponent those shown as Give.
    s.spots1 = static_cast<uint16_t>(rec->get);
    s.spots2 = static_cast<uint16_t>(rec->give);

    career.matchRoom = static_cast<uint8_t>(m_Room);
    app.m_CareerMatch = 1;
    app.m_CareerGameSaved = 0;
    career.setup = s;
    career.stake = rec->bet;
    // Stores the list position, which follows the sorted order.
    career.opponentRow = static_cast<uint8_t>(m_List->GetCurSel());

    s.player1 = kRosterCareerPlayer;
    app.m_Roster.SetCareerNickname(career.nickname);
    app.m_StartModeRequest = 0;
    app.m_AfterMatch = 2;
    app.m_State = cqStateAllocate;
    // With the state set to allocate the match, every screen is closed.
    m_Owner->PopAll();
}

void cqDlgOpponents::OnListEnter()
{
    OnRackEm();
    // Reactivates the list after the attempt, so after a refused bet the list is active again.
    m_List->Activate();
}

// Leaving the list backs out of the room just as Back does.
void cqDlgOpponents::OnListLeave() { OnBack(); }

// Back leaves through the dialog's Cancel, and no setup is written.
void cqDlgOpponents::OnBack() { Cancel(); }
