/*
 * Builds the career select and career delete screens from row tables, and routes their clicks and
 * list notifications. The select screen fills its list from the careers held by cqMain. It starts
 * the chosen career in one of three ways: it resumes a held match, plays the opening movie for a
 * career with no matches, or opens the map. It hands New and Delete to their own screens and
 * cancels itself after each. The delete screen asks a yes/no question through cqAskYesNo and acts
 * on the answer when the closed question's message comes back. Both of its exits save the careers
 * and open a fresh select screen, since the old one is gone.
 */
#include "app/cqDlgCareerSelect.h"

#include <cstdio>

#include "app/cqMain.h"
#include "base/Trace.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgCareerMap.h"
#include "app/cqDlgCareerNew.h"
#include "app/cqDlgMessage.h"
#include "base/ssString.h"
#include "ui/ssControls.h"
#include "ui/ssScrollBar.h"

namespace {

// The push parameter of the question asked before a career is deleted.
constexpr uint32_t kAskDeleteParam = 1;

constexpr uint32_t kListBevels[5] = {0xFFFFFF, 0xE0E0E0, 0xC0C0C0, 0x7F7F7F, 0x3F3F3F};

const cqDialogRow kSelectDialog = {cqDlgCareerSelectId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0,
                                   0xFFFFFF, 0xD3D3D3, 0, u"cornerstone10", u"Tarrowick.tga", nullptr};

// Ids: 2 is the list, 3 and 5 the Home and Back pictures that act as Start and Back, and 7 and 8
// the New and Delete buttons; OnMessage switches on these.
const cqControlRow kSelectRows[] = {
    {ssKindListBox, 2, u"Test ListBox", {1638, 22937, 63692, 53521}, 0x10810080, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, kListBevels},
    {ssKindPicture, 3, u"Test Picture", {48128, 57344, 53043, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
    {ssKindStatic, 4, u"Start", {54067, 59528, 63078, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 5, u"Test Picture", {3481, 57344, 8396, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Back.tga", nullptr},
    {ssKindStatic, 6, u"Back", {9420, 59528, 18636, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindButton, 7, u"New Career", {3481, 10922, 20070, 16384}, 0x10018D00, 0x300020, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindButton, 8, u"Delete Career", {3481, 16384, 23347, 21572}, 0x10018D00, 0x200020, 0xFFFFFF, 0xD3D3D3,
     0, u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Career - Select", {204, 546, 39526, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"Cornerstone10", nullptr, nullptr},
};

const cqDialogRow kDeleteDialog = {cqDlgCareerDeleteId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0x200000,
                                   0xFFFFFF, 0, 0, u"Small Fonts7", u"Tarrowick.tga", nullptr};

// Ids: 4 is the list, and 2 and 3 the Back and Home pictures that act as Back and Delete; rows
// with id 0 are labels.
const cqControlRow kDeleteRows[] = {
    {ssKindStatic, 0, u"Career - Delete", {0, 546, 40140, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"Cornerstone10", nullptr, nullptr},
    {ssKindStatic, 0, u"Cancel", {9420, 59528, 20684, 63078}, 0x10000000, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Delete", {51404, 59528, 64921, 63078}, 0x10000000, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindListBox, 4, u"Test ListBox", {3481, 22937, 61030, 53521}, 0x10800080, 0x180020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Select Career to Delete.", {2867, 13926, 50176, 21572}, 0x10000200, 0x200020,
     0xFFFFFF, 0, 0, u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 2, u"Test Picture", {3481, 57344, 8396, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Back.tga", nullptr},
    {ssKindPicture, 3, u"Test Picture", {45465, 57344, 50380, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
};

}  // namespace

// ---------------------------------------------------------------------------
// Career - Select

bool cqDlgCareerSelect::Create(ssDisplay* display, ssInput* input)
{
    if (!cqCreateDialog(*this, display, input, kSelectDialog) || !cqAddControls(*this, display, kSelectRows))
        return false;
    m_List = static_cast<ssListBox*>(GetChild(2));
    // Dark arrows, seen on the bar's light grey.
    m_List->m_Scroll->SetTextColor(0x000000);
    m_New = static_cast<ssButton*>(GetChild(7));
    m_Delete = static_cast<ssButton*>(GetChild(8));
    // Up from the list goes to Delete, New and Delete move between each other and out to the list,
    // and the list's own Down is not set here.
    m_List->m_Up = m_Delete;
    m_New->m_Up = m_List;
    m_New->m_Down = m_Delete;
    m_Delete->m_Up = m_New;
    m_Delete->m_Down = m_List;
    return true;
}

intptr_t cqDlgCareerSelect::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        // Clicks come from the pictures and buttons; every other notification is taken only from
        // the list, id 2.
        if (code == ssNotifyClick) {
            switch (id) {
            case 3: OnStart(); return 0;
            case 5: OnBack(); return 0;
            case 7: OnNew(); return 0;
            case 8: OnDelete(); return 0;
            default: break;
            }
        } else if (id == 2) {
            if (code == ssNotifyPress) {
                OnListEnter();
                return 0;
            }
            if (code == ssNotifyListLeave) {
                // lParam carries the key the list was left with, which OnListLeave turns into a
                // move or Back.
                OnListLeave(lParam);
                return 0;
            }
            if (code == ssNotifyListFocus) {
                OnListFocus();
                return 0;
            }
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgCareerSelect::OnInitDialog()
{
    // 3 and 5 become the soft keys, the ids the click switch maps to Start and Back.
    SetSoftKeyButtons(3, 5);
    // Set to 1 on entry and cleared again by OnBack.
    m_Main->m_CareerMatch = 1;
    FillList();
}

void cqDlgCareerSelect::FillList()
{
    cqFillCareerList(*m_List, *m_Main);
    // The career last played is chosen, else the first.
    const int current = m_Main->m_Prefs.careerIndex;
    // careerIndex is kept only if it names a row: with three careers, 5 falls back to row 0, and
    // an empty list chooses nothing.
    if (current >= 0 && current < m_List->GetCount())
        m_List->SetCurSel(current);
    else if (m_List->GetCount() > 0)
        m_List->SetCurSel(0);
}

void cqDlgCareerSelect::NoCareerBox()
{
    cqShowOkBox(m_Owner, m_Display, m_Input, u"No Career Available", u"Select 'New Career' to create a new career");
}

void cqDlgCareerSelect::OnStart()
{
    // An empty list gets the no-career box; a list with rows but no valid selection gets its own
    // message below.
    if (m_List->GetCount() == 0) {
        NoCareerBox();
        return;
    }
    const int row = m_List->GetCurSel();
    // The row indexes slots directly, so it must be below both the career count and the slot
    // count.
    if (row < 0 || row >= static_cast<int>(m_Main->m_Careers.count) || row >= static_cast<int>(kMaxCareers)) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"No Career Selected", u"Select a career from the list to start it.");
        return;
    }
    cqMain& app = *m_Main;
    cqCareer& career = app.m_Careers.slots[static_cast<size_t>(row)];
    app.m_Career = &career;
    // Set before any branch below, so the prefs remember this career even when its held match is
    // dropped.
    app.m_Prefs.careerIndex = static_cast<uint8_t>(row);
    // A held match whose set-up points outside the game, or whose stream
    // fails its checks, cannot be resumed: the career goes on without it,
    // and nothing is charged for it.
    const char* refused = career.matchOnHold ? cqMain::CheckHeldMatch(career.setup, career.stream) : nullptr;
    if (refused != nullptr) {
        // The reason goes to the trace log and, with the file name and folder, to stderr; row + 1
        // numbers the careers from one.
        TracePrintf(2, u"Held career match dropped: %hs", refused);
        std::fprintf(stderr,
                     "cqx: %s in %s is damaged: the held match of career %d cannot be resumed (its game is "
                     "refused: %s); it is given up\n",
                     kCareerFileName, app.SaveFolders().documents.c_str(), row + 1, refused);
        // The flag is cleared and saved at once, so the drop lasts and the checks below see no
        // held match.
        career.matchOnHold = 0;
        app.SaveCareers();
    }
    // A held match is resumed. Its saved set-up is copied with player one replaced by the career
    // player, the roster takes the nickname, the main state moves to cqStateAllocate, and PopAll
    // closes the screens.
    if (career.matchOnHold) {
        app.m_StartMode = 3;
        app.m_CareerMatch = 1;
        app.m_CareerGameSaved = 0;
        app.m_Setup = career.setup;
        app.m_Setup.player1 = kRosterCareerPlayer;
        app.m_Roster.SetCareerNickname(career.nickname);
        app.m_StartModeRequest = 3;
        app.m_AfterMatch = 0;
        app.m_State = cqStateAllocate;
        m_Owner->PopAll();
        return;
    }
    // A career that has never played a match starts with the opening movie instead of the map.
    if (career.matchesPlayed == 0) {
        m_Owner->PopAll();
        TracePrintf(2, u"Calling PlayCareerMovie");
        app.PlayCareerMovie(0);
        return;
    }
    // Otherwise the map opens over this screen and shares cqMain through m_Main.
    auto* map = new cqDlgCareerMap;
    map->m_Main = m_Main;
    cqOpenScreen(*this, map);
}

void cqDlgCareerSelect::OnBack()
{
    // Leaving the career screens clears the flag that OnInitDialog set.
    m_Main->m_CareerMatch = 0;
    Cancel();
}

void cqDlgCareerSelect::OnNew()
{
    // The career file holds sixteen careers: a seventeenth is refused.
    if (m_Main->m_Careers.count >= kMaxCareers) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Too Many Careers",
                    u"Sixteen careers is the most. Delete a career to make room for a new one.");
        return;
    }
    // This screen cancels itself after opening New; the New screen's Done or Cancel opens a fresh
    // select screen in its place.
    auto* dlg = new cqDlgCareerNew;
    dlg->m_Main = m_Main;
    cqOpenScreen(*this, dlg);
    Cancel();
}

void cqDlgCareerSelect::OnDelete()
{
    if (m_List->GetCount() == 0) {
        NoCareerBox();
        return;
    }
    auto* dlg = new cqDlgCareerDelete;
    dlg->m_Main = m_Main;
    cqOpenScreen(*this, dlg);
    FillList();
    Invalidate();
    Cancel();
}

void cqDlgCareerSelect::OnListEnter() { OnStart(); }

// The focused list takes the keys; they never toggle away on a second focus.
void cqDlgCareerSelect::OnListFocus() { m_List->TakeKeys(); }

void cqDlgCareerSelect::OnListLeave(uintptr_t key)
{
    // Only Up, Down and Back act; any other key that leaves the list is ignored.
    if (key == ssKeyUp)
        FocusUp();
    else if (key == ssKeyDown)
        FocusDown();
    else if (key == ssKeyBack)
        OnBack();
}

// ---------------------------------------------------------------------------
// Career - Delete

bool cqDlgCareerDelete::Create(ssDisplay* display, ssInput* input)
{
    if (!cqCreateDialog(*this, display, input, kDeleteDialog) || !cqAddControls(*this, display, kDeleteRows))
        return false;
    m_List = static_cast<ssListBox*>(GetChild(4));
    m_List->m_Scroll->SetTextColor(0x000000);
    return true;
}

intptr_t cqDlgCareerDelete::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        // 2 and 3 are the Back and Home pictures, which OnInitDialog makes the Back and Delete
        // soft keys.
        if (code == ssNotifyClick && id == 2) {
            OnBack();
            return 0;
        }
        if (code == ssNotifyClick && id == 3) {
            OnDelete();
            return 0;
        }
        if (id == 4 && code == ssNotifyListLeave) {
            OnListLeave();
            return 0;
        }
        if (id == 4 && code == ssNotifyPress) {
            OnListEnter();
            return 0;
        }
        if (id == 4 && code == ssNotifyListFocus) {
            // A focused list takes the keys again, as it does in OnInitDialog.
            m_List->TakeKeys();
            return 0;
        }
    }
    // The answer to "Delete Career": Yes deletes, No leaves the list as it
    // was. A focused list holds the keys again, as when the screen opened
    // (Enter on it gave them up before asking).
    if (message == ssMsgDialogClosed && ((wParam >> 16) & 0xFFFF) == kAskDeleteParam) {
        // The high 16 bits of wParam carry the question's parameter, matched against the one
        // AskDelete passes. Only an OK answer deletes, and it deletes the row stored when asking,
        // not the list's current selection.
        if (lParam == ssResultOK)
            DeleteAndLeave(m_AskedRow);
        else if (m_FocusChild == m_List)
            m_List->TakeKeys();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgCareerDelete::OnInitDialog()
{
    SetSoftKeyButtons(3, 2);
    // The list is emptied before it is filled, so each career shows once.
    m_List->ResetContent();
    cqFillCareerList(*m_List, *m_Main);
    // The list holds the keys from the start, so arrows and Enter reach it at once.
    m_List->TakeKeys();
}

void cqDlgCareerDelete::OnDelete()
{
    if (m_List->GetCount() == 0)
        return;
    // Only a career the player chose is deleted: an emptied list has no
    // selection, so nothing is taken on a guess. A chosen one goes only
    // once the player has said yes.
    const int row = m_List->GetCurSel();
    // The row indexes slots, so it is checked against the smaller of the career count and the slot
    // count; a row outside, such as -1, deletes nothing.
    if (row >= 0 && row < static_cast<int>(std::min<uint32_t>(m_Main->m_Careers.count, kMaxCareers))) {
        AskDelete(row);
        return;
    }
    // With no valid row nothing is deleted, but the careers are still saved and the select screen
    // is reopened.
    DeleteAndLeave(-1);
}

void cqDlgCareerDelete::AskDelete(int row)
{
    // Kept for the closed-question message, which carries only the answer.
    m_AskedRow = row;
    const cqCareer& career = m_Main->m_Careers.slots[static_cast<size_t>(row)];
    char16_t text[cqMessageTextSize];
    Format(text, cqMessageTextSize, u"Delete the career '%s' (%s, %s)? It cannot be undone.",
           cqCareerNickname(career).c_str(), cqCareerGameName(*m_Main, career), cqCareerLevelName(*m_Main, career));
    cqAskYesNo(m_Owner, m_Display, m_Input, u"Delete Career", text, kAskDeleteParam);
}

void cqDlgCareerDelete::DeleteAndLeave(int row)
{
    // A negative row or a failed DeleteCareer leaves careerIndex and m_Career as they were.
    if (row >= 0 && m_Main->m_Careers.DeleteCareer(static_cast<uint32_t>(row))) {
        // The current career stays the one chosen: a career deleted before
        // it moves it up one row; when it is itself deleted, none is
        // current and the list starts at its first row.
        uint8_t& current = m_Main->m_Prefs.careerIndex;
        // With current at 5: deleting row 2 gives 4, deleting row 5 gives 0, and deleting row 7
        // leaves 5.
        if (row < current)
            --current;
        else if (row == current)
            current = 0;
        // Start sets the current career again from the list.
        m_Main->m_Career = nullptr;
    }
    // The careers are saved in every case, even when nothing was deleted.
    m_Main->SaveCareers();
    EndDialog(ssResultOK);
    cqOpenCareerSelect(*this, m_Main);
}

void cqDlgCareerDelete::OnBack()
{
    // The select screen cancelled itself when it opened this one, so a fresh one is opened here as
    // well.
    Cancel();
    cqOpenCareerSelect(*this, m_Main);
}

// Leaving the list with any key goes back; the select screen, by contrast, checks which key was
// used.
void cqDlgCareerDelete::OnListLeave() { OnBack(); }

void cqDlgCareerDelete::OnListEnter() { OnDelete(); }
