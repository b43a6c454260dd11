/*
 * Builds the two screens of a new career from row tables: the New screen, with game type and
 * difficulty selectors, a nickname caption and a Nickname button, and the Nickname screen, with an
 * on-screen keyboard. The New screen opens the keyboard screen as soon as it initialises, and
 * again from its button. The keyboard screen writes a non-empty text back into its parent's
 * caption through m_Parent, so m_Parent must be set before it opens. Done on the New screen checks
 * that caption, fills a fresh career slot, makes it current, saves the careers and returns to the
 * select screen.
 */
#include "app/cqDlgCareerNew.h"

#include <cstring>

#include "app/cqMain.h"
#include "base/ssArchive.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgCareerSelect.h"
#include "ui/ssControls.h"
#include "ui/ssKeyboard.h"
#include "ui/ssSelector.h"

namespace {

const cqDialogRow kNewDialog = {cqDlgCareerNewId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0,
                                0xFFFFFF, 0, 0, u"Small Fonts7", u"Tarrowick.tga", nullptr};

// Create fetches these ids with GetChild and OnMessage switches on them: 4 and 11 are the
// selectors, 16 the nickname caption, 19 the Nickname button, and 9 and 14 the Home and Back
// pictures that act as Done and Cancel; rows with id 0 are labels that are never looked up.
const cqControlRow kNewRows[] = {
    {ssKindStatic, 0, u"Cancel", {9420, 59528, 25600, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, nullptr},
    {ssKindStatic, 0, u"Done", {54476, 59528, 64307, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, nullptr},
    {ssKindSelector, 4, u"Game Type", {6144, 21572, 51404, 28945}, 0x10010080, 0x10020, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindSelector, 11, u"Difficulty", {6144, 28945, 45875, 36317}, 0x10010080, 0x10020, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindStatic, 0, u"Career - New", {0, 546, 57344, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"cornerstone10", nullptr, nullptr},
    {ssKindPicture, 9, u"Test Picture", {48128, 57344, 53043, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
    {ssKindPicture, 14, u"Test Picture", {3481, 57344, 8396, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Back.tga", nullptr},
    {ssKindStatic, 16, u"", {25804, 14745, 57344, 22118}, 0x10000200, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, nullptr},
    {ssKindButton, 19, u"Nickname", {6144, 14745, 20684, 22118}, 0x10118D00, 0x100020, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, nullptr},
};

const cqDialogRow kNicknameDialog = {cqDlgNicknameId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0,
                                     0xFFFFFF, 0, 0, u"Small Fonts7", u"Tarrowick.tga", nullptr};

// The keyboard row's five colours, given as the last field of its control row below.
constexpr uint32_t kKeyboardBevels[5] = {0xFFFFFF, 0xD8D8D8, 0xC0C0C0, 0xFFFFFF, 0x404040};

// Id 2 is the keyboard that Create fetches and OnMessage listens to; 9 and 14 are the pictures
// that OnInitDialog hides, while their ids still drive Done and Cancel.
const cqControlRow kNicknameRows[] = {
    {ssKindKeyboard, 2, u"Nickname", {1433, 10376, 64307, 50517}, 0x10010000, 0x300020, 0xFFFFFF, 0, 0xFFFF00,
     u"Cornerstone8", nullptr, kKeyboardBevels},
    {ssKindStatic, 0, u"Cancel", {9420, 59528, 25600, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, nullptr},
    {ssKindStatic, 0, u"Done", {54476, 59528, 64307, 63078}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, nullptr},
    {ssKindStatic, 0, u"Career - Nickname", {204, 546, 38912, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"cornerstone10", nullptr, nullptr},
    {ssKindPicture, 9, u"Test Picture", {48128, 57344, 53043, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
    {ssKindPicture, 14, u"Test Picture", {3481, 57344, 8396, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Back.tga", nullptr},
};

const char16_t* const kDifficultyItems[4] = {u"Easy", u"Medium", u"Hard", u"Good Luck"};
const char16_t* const kGameTypeItems[6] = {u"6 Ball", u"8 Ball", u"9 Ball", u"10 Ball", u"Rotation", u"Straight"};

}  // namespace

// ---------------------------------------------------------------------------
// Career - New

bool cqDlgCareerNew::Create(ssDisplay* display, ssInput* input)
{
    // The dialog and every control row must exist before any GetChild below; on a failure the
    // method returns false with no pointer fetched.
    if (!cqCreateDialog(*this, display, input, kNewDialog) || !cqAddControls(*this, display, kNewRows))
        return false;
    m_GameType = static_cast<ssSelector*>(GetChild(4));
    m_Difficulty = static_cast<ssSelector*>(GetChild(11));
    m_Nickname = static_cast<ssStatic*>(GetChild(16));
    // Up and Down form a ring of three, from game type to difficulty to the nickname button and
    // back to game type, so moving past either end wraps around.
    ssWindow* nick = GetChild(19);
    m_GameType->m_Up = nick;
    m_GameType->m_Down = m_Difficulty;
    m_Difficulty->m_Up = m_GameType;
    m_Difficulty->m_Down = nick;
    nick->m_Up = m_Difficulty;
    nick->m_Down = m_GameType;
    return true;
}

intptr_t cqDlgCareerNew::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // Only clicks are handled here; any other command goes on to ssDialog.
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick) {
        switch (cqCommandId(wParam)) {
        case 9: OnDone(); return 0;
        case 14: OnCancel(); return 0;
        case 19: OnNickname(); return 0;
        default: break;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgCareerNew::OnInitDialog()
{
    // 9 and 14 become the soft-key buttons, the same ids the click switch maps to Done and Cancel.
    SetSoftKeyButtons(9, 14);
    for (const char16_t* item : kDifficultyItems)
        m_Difficulty->AddString(item);
    m_Difficulty->SetCurSel(0);
    for (const char16_t* item : kGameTypeItems)
        m_GameType->AddString(item);
    m_GameType->SetCurSel(0);
    // The keyboard screen opens once the selectors hold their items, so a new career starts with
    // its nickname being typed.
    OnNickname();
}

void cqDlgCareerNew::OnDone()
{
    // The caption stays empty until the keyboard screen's Done writes a non-empty text into it.
    if (m_Nickname->Text()[0] == 0) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Empty Nickname", u"Please Create a Nickname for this Career");
        return;
    }
    // Two careers of one nickname could not be told apart in the list: the
    // name as it would be stored (lower case) must be new.
    char folded[kCareerNameSize] = {};
    ssArchive::FoldName(m_Nickname->Text(), folded, kCareerNameSize);
    if (cqFindCareer(*m_Main, folded) >= 0) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Nickname Taken", u"Please Choose Another Nickname for this Career");
        return;
    }
    cqCareer* career = m_Main->m_Careers.NewCareer();
    if (career == nullptr) {
        // All sixteen slots are taken (the select screen refuses New Career
        // then, so this is only a guard).
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Too Many Careers",
                    u"Sixteen careers is the most. Delete a career to make room for a new one.");
        return;
    }
    // The folded name is stored, not the caption text, so a later cqFindCareer compares like with
    // like; copying all kCareerNameSize bytes also carries the zero padding of the initialised
    // buffer.
    std::memcpy(career->nickname, folded, kCareerNameSize);
    const int game = m_GameType->GetCurSel(), level = m_Difficulty->GetCurSel();
    // A selection outside its table, such as -1 when none is set, falls back to index 0:
    // difficulty -1 becomes 0, and the money below is then cqCareerStartMoney[0], which is 75.
    career->gameTypeIndex = static_cast<uint8_t>(game >= 0 && game < 6 ? game : 0);
    career->difficulty = static_cast<uint8_t>(level >= 0 && level < 4 ? level : 0);
    career->money = cqCareerStartMoney[career->difficulty];
    // The career just made is the one chosen: the select screen shows it
    // chosen and Start plays it.
    m_Main->m_Career = career;
    // The slot's index is its offset from the start of slots (the third slot gives 2); FillList on
    // the select screen then chooses that row.
    m_Main->m_Prefs.careerIndex = static_cast<uint8_t>(career - m_Main->m_Careers.slots.data());
    // The career file is written at once, before the screen is left.
    m_Main->SaveCareers();
    // The dialog ends first and a fresh select screen is opened from it, so its list is rebuilt
    // with the new career chosen.
    EndDialog(ssResultOK);
    cqOpenCareerSelect(*this, m_Main);
}

void cqDlgCareerNew::OnCancel()
{
    // Cancel makes no career. A select screen is opened anew, because the one that opened this
    // screen cancelled itself after doing so.
    Cancel();
    cqOpenCareerSelect(*this, m_Main);
}

void cqDlgCareerNew::OnNickname()
{
    // A new keyboard screen is made each time; m_Parent is set before it opens because its
    // OnInitDialog reads the caption through it.
    auto* dlg = new cqDlgNickname;
    dlg->m_Parent = this;
    cqOpenScreen(*this, dlg);
}

// ---------------------------------------------------------------------------
// Career - Nickname

bool cqDlgNickname::Create(ssDisplay* display, ssInput* input)
{
    if (!cqCreateDialog(*this, display, input, kNicknameDialog) ||
        !cqAddControls(*this, display, kNicknameRows))
        return false;
    m_Keyboard = static_cast<ssKeyboard*>(GetChild(2));
    return true;
}

intptr_t cqDlgNickname::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        if (code == ssNotifyClick && id == 9) {
            OnDone();
            return 0;
        }
        // Id 2 is the keyboard: its own Done notification does what the Done soft key does.
        if (code == ssNotifyKeyboardDone && id == 2) {
            OnKeyboardDone();
            return 0;
        }
        if (code == ssNotifyClick && id == 14) {
            OnCancel();
            return 0;
        }
        // The keyboard's own back key (Escape on the computer's keys)
        // cancels the screen.
        if (code == ssNotifyKeyboardBack && id == 2) {
            OnCancel();
            return 0;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgNickname::OnInitDialog()
{
    SetSoftKeyButtons(9, 14);
    // 3 and 9 type their digits here, so the 3 and 9 balls that stand for
    // those keys are not shown: the words "Done" and "Cancel" beside their
    // places work as the icons do when tapped, and Enter and Escape do the
    // same from the keys.
    GetChild(9)->Show(0);
    GetChild(14)->Show(0);
    // The nickname chosen so far is there to be kept or changed.
    if (m_Parent != nullptr && m_Parent->m_Nickname != nullptr)
        m_Keyboard->SetEditText(m_Parent->m_Nickname->Text());
    m_Keyboard->Activate();
}

void cqDlgNickname::OnDone()
{
    // An emptied text leaves the nickname as it was.
    if (m_Parent != nullptr && m_Parent->m_Nickname != nullptr && m_Keyboard->EditText()[0] != 0)
        m_Parent->m_Nickname->SetText(m_Keyboard->EditText());
    // The screen ends with OK whether or not the text was copied.
    EndDialog(ssResultOK);
}

void cqDlgNickname::OnKeyboardDone() { OnDone(); }

// Cancel leaves the parent's caption as it was.
void cqDlgNickname::OnCancel() { Cancel(); }
