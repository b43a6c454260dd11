/*
 * Builds two screens over cqMain's key table: one binds keys to actions, the other is a keypad
 * help screen. The binding dialog fills one selector per row of kActions with every name in
 * kKeyNames. Each selector starts at the key the table holds for that row's slot, and the chosen
 * index per row is tracked in m_Remembered, so leaving a selector on a key another row holds swaps
 * the two. Nothing reaches the table until Done, which writes each selector's key code into its
 * slot and saves the preferences; Cancel leaves the table as it was. The help screen labels each
 * keypad key with the name of the first slot bound to its code.
 */
#include "app/cqDlgKeyMap.h"

#include "app/cqMain.h"
#include "base/ssString.h"
#include "app/cqKeypadLayout.h"
#include "app/cqScreenKit.h"
#include "ui/ssControls.h"
#include "ui/ssSelector.h"

namespace {

const uint32_t* const kBevels = cqScreenBevels;
constexpr uint32_t kGrey = 0xD3D3D3;

// Links a selector caption to its slot, the index in the key table's keys that the row reads in
// OnInitDialog and writes in OnDone; slots need not follow row order, e.g. row 2 uses slot 3.
struct ActionRow {
    const char16_t* caption;
    uint8_t slot;
};

const ActionRow kActions[cqKeyMapRows] = {
    {u"Aim Mode Using Arrow Keys", 0}, {u"Move View Using Arrow Keys", 1}, {u"Move Ball Using Arrow Keys", 3},
    {u"In Game Menu", 6},  {u"Stroke Cue", 16}, {u"Overhead", 15}, {u"Zoom In", 12}, {u"Tip Right", 19},
    {u"Tip Dn", 21},       {u"Butt Up", 22},    {u"ZipToEnd", 5},  {u"Zoom Out", 13}, {u"Replay", 26},
    {u"Tip Up", 20},       {u"Tip Left", 18},   {u"Butt Dn", 23},  {u"Tracking", 28},
};

// A key as listed in every selector: its shown name and the code stored in the key table. Its
// position in this list is the selector index kept in m_Remembered.
struct KeyCode {
    const char16_t* name;
    uint8_t code;
};

const KeyCode kKeyNames[19] = {
    {u"SK 1", 0x56}, {u"SK 2", 0x1B}, {u"Home", 0x5B}, {u"Enter", 0x0D}, {u"Send", 0x42}, {u"P", 0x43},
    {u"C", 0x4F},    {u"1", 0x31},    {u"2", 0x32},    {u"3", 0x33},     {u"4", 0x34},    {u"5", 0x35},
    {u"6", 0x36},    {u"7", 0x37},    {u"8", 0x38},    {u"9", 0x39},     {u"0", 0x53},    {u"*", 0x54},
    {u"#", 0x41},
};
constexpr int kKeyNameCount = 19;

// Names indexed by key-table slot, for the help screen; index 30 is empty and labels any key that
// no slot 0..29 holds.
const char16_t* const kActionNames[31] = {
    u"Aim Mode",     u"Move View",     u"Rotate View", u"Move  Ball",   u"Pick Ball",   u"Zip To End",
    u"In Game Menu", u"Help",          u"Up",          u"Down",         u"Left",        u"Right",
    u"Zoom    In",   u"Zoom   Out",    u"Replay",      u"Over  Head",   u"Stroke Cue",  u"Stroke Cue",
    u"Cue Tip Left", u"Cue Tip Right", u"Cue Tip Up",  u"Cue Tip Down", u"Angle   Up",  u"Angle Down",
    u"Track Lines",  u"Track Lines",   u"Replay",      u"Replay",       u"Track Lines", u"Show KeyMap",
    u"",
};

// 208 x 176 grid units as 16.16 fractions, to the nearest unit.
int32_t GridX(int x) { return (x * 65536 + 104) / 208; }
// Adding half the divisor rounds to the nearest: GridX(6) = (393216 + 104) / 208 = 1890, and
// GridY(22) = (1441792 + 88) / 176 = 8192.
int32_t GridY(int y) { return (y * 65536 + 88) / 176; }
ssRect Grid(int l, int t, int r, int b) { return {GridX(l), GridY(t), GridX(r), GridY(b)}; }

// Design pixels (320 x 240) as 16.16 fractions.
ssRect Design(int l, int t, int r, int b)
{
    // Same rounding on a 320 x 240 layout, e.g. x 160 gives (10485760 + 160) / 320 = 32768, half
    // the width.
    return {(l * 65536 + 160) / 320, (t * 65536 + 120) / 240, (r * 65536 + 160) / 320, (b * 65536 + 120) / 240};
}

}  // namespace

// ---- Key map -------------------------------------------------------------------------------------

cqDlgKeyMap::~cqDlgKeyMap()
{
    // Frees only the names OnInitDialog duplicated; m_KeyCount counts exactly those.
    for (int i = 0; i < m_KeyCount; ++i)
        WStrFree(m_Keys[i].text);
}

bool cqDlgKeyMap::Create(ssDisplay* display, ssInput* input)
{
    const cqDialogRow dialog = {cqDlgKeyMapId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0, 0xFFFF00, 0, 0,
                                u"Small Fonts7", u"Tarrowick.tga", kBevels};
    // Ids 2 and 3 are the back and home pictures that OnMessage maps to Cancel and Done; the
    // labels use id 0, which OnMessage does not handle.
    const cqControlRow rows[] = {
        {ssKindPicture, 0, u"Test Picture", Grid(2, 2, 206, 146), 0x10800000, 0x80020, 0xFFFF00, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindStatic, 0, u"Mode Keys", Grid(6, 10, 120, 21), 0x10000000, 0x200020, 0xFF0000, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindStatic, 0, u"Action Keys", Grid(6, 62, 120, 73), 0x10000000, 0x200020, 0xFF0000, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindPicture, 2, u"Test Picture", Grid(6, 150, 22, 170), 0x10000000, 0, 0xFFFFFF, kGrey, 0,
         u"Cornerstone12", u"Back.tga", kBevels},
        {ssKindStatic, 0, u"Cancel", Grid(26, 154, 80, 170), 0x10000000, 0x200020, 0xFFFFFF, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindStatic, 0, u"Done", Grid(150, 154, 182, 170), 0x10000000, 0x200020, 0xFFFFFF, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindPicture, 3, u"Test Picture", Grid(184, 150, 200, 170), 0x10000000, 0, 0xFFFFFF, kGrey, 0,
         u"Cornerstone12", u"Home.tga", kBevels},
    };
    // The selectors are not built here but in OnInitDialog.
    return cqCreateDialog(*this, display, input, dialog) && cqAddControls(*this, display, rows);
}

intptr_t cqDlgKeyMap::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        if (code == ssNotifyClick && id == 3) {
            OnDone();
            return 0;
        }
        if (code == ssNotifyClick && id == 2) {
            OnCancel();
            return 0;
        }
        // Selector ids run from cqKeyMapFirstId up to, but not including, m_NextId. Leaving one
        // settles a conflicting key; focus and leave notices are then consumed, and any other
        // notice from a selector goes on to the base dialog.
        if (id >= cqKeyMapFirstId && id < m_NextId) {
            if (code == ssNotifyListLeave)
                SwapConflict(id);
            if (code == ssNotifyListFocus || code == ssNotifyListLeave)
                return 0;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgKeyMap::OnInitDialog()
{
    SetSoftKeyButtons(3, 2);
    // The cap of 32 matches the size of m_Keys; all 19 names fit.
    for (int i = 0; i < kKeyNameCount && m_KeyCount < 32; ++i) {
        m_Keys[m_KeyCount++] = {WStrDup(kKeyNames[i].name), kKeyNames[i].code};
    }
    for (int row = 0; row < cqKeyMapRows; ++row) {
        ssRect r;
        // Rows 0-3 span the width under Mode Keys. Rows 4-10 fill a left column under Action Keys,
        // and rows 11-16 a right column that starts one row lower, e.g. row 11 gets Grid(102, 84,
        // 202, 94).
        if (row < 4)
            r = Grid(6, 22 + 10 * row, 185, 32 + 10 * row);
        else if (row < 11)
            r = Grid(6, 74 + 10 * (row - 4), 100, 84 + 10 * (row - 4));
        else
            r = Grid(102, 84 + 10 * (row - 11), 202, 94 + 10 * (row - 11));
        // m_NextId advances as each spec is made, so row r has id cqKeyMapFirstId + r, which
        // SwapConflict and OnDone rely on.
        const cqControlRow spec = {ssKindSelector, m_NextId++, kActions[row].caption, r, 0x10010080, 0x210020,
                                   0xFFFF00, kGrey, 0, u"Small Fonts7", nullptr, kBevels};
        auto* sel = static_cast<ssSelector*>(cqAddControl(*this, m_Display, spec));
        // A failed selector ends the loop: later rows are not built, and the Up/Down chain stops
        // at the last one built.
        if (sel == nullptr)
            break;
        for (int k = 0; k < m_KeyCount; ++k) {
            sel->AddString(m_Keys[k].text);
            // Item k carries the key code, so OnDone reads codes back with GetItemData.
            sel->SetItemData(k, m_Keys[k].code);
        }
        // Without m_Main the code is 0; a code that matches no entry in kKeyNames leaves the
        // selector on index 0.
        const uint8_t code = m_Main != nullptr ? m_Main->m_KeyTable.keys[kActions[row].slot] : 0;
        int start = 0;
        for (int k = 0; k < m_KeyCount; ++k)
            if (m_Keys[k].code == code) {
                start = k;
                break;
            }
        sel->SetCurSel(start);
        // This starting index is the baseline that SwapConflict compares against.
        m_Remembered[row] = start;
        // Chains the selectors for the Up and Down keys in creation order; the first gets no Up
        // link and the last no Down link here.
        if (m_Last != nullptr) {
            sel->m_Up = m_Last;
            m_Last->m_Down = sel;
        }
        m_Last = sel;
    }
}

void cqDlgKeyMap::SwapConflict(uint32_t id)
{
    // An id below the first wraps in the unsigned subtraction, and the range check drops it.
    const int row = static_cast<int>(id - cqKeyMapFirstId);
    auto* sel = static_cast<ssSelector*>(GetChild(id));
    if (row < 0 || row >= cqKeyMapRows || sel == nullptr)
        return;
    const int key = sel->GetCurSel();
    // Only the first other row whose remembered index equals the new one changes. Example: row 4
    // held index 3 and row 6 held 7; picking 7 on row 4 sets row 6's selector to 3,
    // m_Remembered[6] to 3 and m_Remembered[4] to 7.
    for (int other = 0; other < cqKeyMapRows; ++other) {
        if (other == row || m_Remembered[other] != key)
            continue;
        auto* o = static_cast<ssSelector*>(GetChild(cqKeyMapFirstId + static_cast<uint32_t>(other)));
        if (o == nullptr)
            continue;
        o->SetCurSel(m_Remembered[row]);
        m_Remembered[other] = m_Remembered[row];
        m_Remembered[row] = key;
        Invalidate();
        return;
    }
    // No other row held the key, so the new choice simply becomes this row's baseline.
    m_Remembered[row] = key;
}

void cqDlgKeyMap::OnDone()
{
    if (m_Main != nullptr) {
        // Reads each selector's current item, so a row changed without leaving its selector still
        // counts; a row whose selector is missing keeps its old code.
        for (int row = 0; row < cqKeyMapRows; ++row) {
            auto* sel = static_cast<ssSelector*>(GetChild(cqKeyMapFirstId + static_cast<uint32_t>(row)));
            if (sel != nullptr)
                m_Main->m_KeyTable.keys[kActions[row].slot] =
                    static_cast<uint8_t>(sel->GetItemData(sel->GetCurSel()));
        }
    }
    // The preferences are saved after the dialog ends, with the table already written.
    EndDialog(ssResultOK);
    if (m_Main != nullptr)
        m_Main->SavePrefs();
}

void cqDlgKeyMap::OnCancel() { EndDialog(ssResultCancel); }

// ---- Key map help ----------------------------------------------------------------------------------

bool cqDlgKeyMapHelp::Create(ssDisplay* display, ssInput* input)
{
    // The keypad picture is the background; each label below is placed from its key's coordinates
    // in cqKeypadKeys.
    const cqDialogRow dialog = {cqDlgKeyMapHelpId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0, 0xFFFFFF, 0, 0,
                                u"Tahoma8", u"keys.tga", kBevels};
    if (!cqCreateDialog(*this, display, input, dialog))
        return false;
    for (const cqKeypadKey& k : cqKeypadKeys) {
        // The label sits under the key's own cap; the pad's below the pad.
        const ssRect r = k.code == 0 ? Design(0, 124, 160, 156) : Design(k.left - 4, k.top + 10, k.right + 4, k.bottom + 2);
        // Code 0 marks the pad, whose text is fixed here; every other key's label starts empty and
        // is filled by OnInitDialog.
        const char16_t* text = k.code == 0 ? u"Adjust Aim, View or Move Ball" : u"";
        // Each label's id is the key's label value, which OnInitDialog looks up with GetChild.
        const cqControlRow row = {ssKindStatic, k.label, text, r, 0x10000201, 0x20, 0xFFFFFF, 0, 0, u"Tahoma8",
                                  nullptr, kBevels};
        // Any label that fails to build fails the whole screen.
        if (cqAddControl(*this, display, row) == nullptr)
            return false;
    }
    // Id 20 is the Back picture that OnMessage handles.
    const cqControlRow back[] = {
        {ssKindPicture, 20, u"Test Picture", Design(10, 208, 34, 232), 0x10000000, 0, 0xFFFFFF, kGrey, 0,
         u"Cornerstone12", u"Back.tga", kBevels},
        {ssKindStatic, 0, u"Back", Design(38, 212, 90, 230), 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
         nullptr, kBevels},
    };
    return cqAddControls(*this, display, back);
}

intptr_t cqDlgKeyMapHelp::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == 20) {
        OnBack();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgKeyMapHelp::OnInitDialog()
{
    SetSoftKeyButtons(20, 20);
    for (int i = 0; i < 31; ++i)
        WStrCopy(m_Names[i], 32, kActionNames[i]);
    // A table set before init is kept; otherwise the main key table is shown.
    if (m_Table == nullptr && m_Main != nullptr)
        m_Table = &m_Main->m_KeyTable;
    for (const cqKeypadKey& k : cqKeypadKeys) {
        if (k.code == 0)
            continue;
        // Slot 30 is the empty name, so a key bound to no slot, or every key when there is no
        // table, gets a blank label. The lowest slot wins: a code in slots 16 and 17 shows slot
        // 16's name.
        int slot = 30;
        for (int s = 0; s < 30 && m_Table != nullptr; ++s)
            if (m_Table->keys[s] == k.code) {
                slot = s;
                break;
            }
        if (ssWindow* label = GetChild(k.label))
            label->SetText(m_Names[slot]);
    }
}

void cqDlgKeyMapHelp::OnBack()
{
    // Besides ending the dialog, the game state is set back to the match.
    EndDialog(ssResultOK);
    if (m_Main != nullptr)
        m_Main->m_State = cqStateInMatch;
}
