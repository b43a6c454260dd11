/*
 * Builds the settings screen from a control table and fills its eight selectors from the
 * application's preferences, each item index standing for the stored value. Volume changes go to
 * the sound device as they are made and are undone on Cancel. Every other choice takes effect only
 * on Save, which copies the selections back into the preferences, applies room graphics and music
 * at once, warns that orientation and render method changes need a restart, and writes the
 * preferences out. The Controls button opens the controls help screen over this one.
 */
#include "app/cqDlgSettings.h"

#include <iterator>

#include "app/cqMain.h"
#include "base/ssString.h"
#include "app/cqDlgHelp.h"
#include "app/cqScreenKit.h"
#include "ui/ssSelector.h"

namespace {

constexpr uint32_t kSel = 0x10010080;
constexpr uint32_t kSelEx = 0x10020;
const uint32_t* const kBevels = cqScreenBevels;

const cqControlRow kRows[] = {
    {ssKindPicture, 0, u"Test Picture", {1024, 10376, 63897, 57070}, 0x10800000, 0x80020, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindStatic, 0, u"Settings", {204, 546, 30310, 8192}, 0x10800200, 0x80020, 0xFFFF00, 0, 0, u"Cornerstone10",
     nullptr, kBevels},
    {ssKindSelector, 2, u"Volume", {3481, 16930, 34816, 22937}, kSel, kSelEx, 0xFFFF00, 0, 0, u"Cornerstone8",
     nullptr, kBevels},
    {ssKindSelector, 3, u"Room Graphics", {3481, 26760, 48742, 32768}, kSel, kSelEx, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindSelector, 4, u"User View", {3481, 31402, 55705, 37410}, kSel, kSelEx, 0xFFFF00, 0, 0, u"Cornerstone8",
     nullptr, kBevels},
    {ssKindSelector, 5, u"Adversary View", {3481, 36317, 50176, 42325}, kSel, kSelEx, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindStatic, 0, u"Cancel", {8806, 59255, 24576, 63624}, 0x10000000, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindStatic, 0, u"Save", {52838, 59528, 64307, 64170}, 0x10000000, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindButton, 8, u"Controls", {3481, 12288, 17408, 18022}, 0x10018D00, 0x20, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindPicture, 6, u"Test Picture", {3481, 57344, 8396, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Back.tga", kBevels},
    {ssKindPicture, 7, u"Test Picture", {46899, 57344, 51814, 63897}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", kBevels},
    {ssKindSelector, 13, u"Orientation", {3481, 41233, 47513, 47240}, kSel, kSelEx, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindSelector, 15, u"Background Music", {3481, 21845, 61030, 27852}, kSel, kSelEx, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindSelector, 17, u"Render Method", {3481, 46148, 62668, 51882}, kSel, kSelEx, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindSelector, 19, u"Stroke Sensitivity", {3481, 51063, 62464, 56251}, kSel, kSelEx, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
};

// The item index is the stored value, so the items must stay in the order the preference values
// run; Current reads the same index back on Save.
void Fill(ssSelector* s, std::initializer_list<const char16_t*> items, int current)
{
    if (s == nullptr)
        return;
    for (const char16_t* item : items)
        s->AddString(item);
    s->SetCurSel(current);
}

// Eleven items, 0 to 10, so the item index equals the number shown, and both volume and stroke
// sensitivity pass through the index unchanged.
void FillNumbers(ssSelector* s, int current)
{
    if (s == nullptr)
        return;
    for (int i = 0; i <= 10; ++i) {
        char16_t text[8];
        Format(text, 8, u"%d", i);
        s->AddString(text);
    }
    s->SetCurSel(current);
}

uint8_t Current(const ssSelector* s, uint8_t fallback)
{
    // A missing selector or no selection (-1) returns the fallback, which Save passes as the value
    // already stored, so that preference stays as it was.
    return s != nullptr && s->GetCurSel() >= 0 ? static_cast<uint8_t>(s->GetCurSel()) : fallback;
}

}  // namespace

bool cqDlgSettings::Create(ssDisplay* display, ssInput* input)
{
    const cqDialogRow dialog = {cqDlgSettingsId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0, 0xFFFF00, 0, 0,
                                u"Small Fonts7", u"Tarrowick.tga", kBevels};
    if (!cqCreateDialog(*this, display, input, dialog) || !cqAddControls(*this, display, kRows))
        return false;
    auto sel = [this](uint32_t id) { return static_cast<ssSelector*>(GetChild(id)); };
    m_Volume = sel(2);
    m_RoomGraphics = sel(3);
    m_UserView = sel(4);
    m_AdversaryView = sel(5);
    m_Orientation = sel(13);
    m_Music = sel(15);
    m_RenderMethod = sel(17);
    m_Stroke = sel(19);
    // From the top: Controls, Volume, Background Music, Room Graphics, User
    // View, Adversary View, Orientation, Render Method, Stroke Sensitivity
    // and round again, so the keys reach every setting and Up and Down
    // always move on.
    cqLinkVertical(*this, 8, 19, 2);
    cqLinkVertical(*this, 2, 8, 15);
    cqLinkVertical(*this, 15, 2, 3);
    cqLinkVertical(*this, 3, 15, 4);
    cqLinkVertical(*this, 4, 3, 5);
    cqLinkVertical(*this, 5, 4, 13);
    cqLinkVertical(*this, 13, 5, 17);
    cqLinkVertical(*this, 17, 13, 19);
    cqLinkVertical(*this, 19, 17, 8);
    return true;
}

intptr_t cqDlgSettings::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand) {
        const uint32_t id = cqCommandId(wParam), code = cqCommandCode(wParam);
        // Ids 6 and 7 are the Back and Home pictures made soft keys in OnInitDialog; the Cancel
        // and Save labels have id 0 and are never looked up.
        if (code == ssNotifyClick && id == 6) {
            OnCancel();
            return 0;
        }
        if (code == ssNotifyClick && id == 7) {
            OnSave();
            return 0;
        }
        // Volume is applied on every change rather than on Save, which is why Cancel has to
        // restore it.
        if (code == ssNotifySelChange && id == 2) {
            OnVolume();
            return 0;
        }
        if (code == ssNotifyClick && id == 8) {
            OnControls();
            return 0;
        }
        if (code == ssNotifySelChange && id == 15) {
            OnMusic();
            return 0;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgSettings::OnInitDialog()
{
    SetSoftKeyButtons(7, 6);
    if (m_Main == nullptr)
        return;
    const cqPrefs& p = m_Main->m_Prefs;
    FillNumbers(m_Volume, p.soundVolume);
    FillNumbers(m_Stroke, p.strokeSensitivity);
    Fill(m_UserView, {u"Last Distance", u"Standard Distance"}, p.userView);
    Fill(m_AdversaryView, {u"Overhead", u"Downtable"}, p.adversaryView);
    // Without a sound device the stored volume is the one to go back to.
    m_SavedVolume = m_Main->Audio() != nullptr ? m_Main->Audio()->GetVolume() : p.soundVolume;
    Fill(m_RoomGraphics, {u"Disable", u"Enable"}, p.roomGraphics);
    Fill(m_Orientation, {u"Right Hand", u"Left Hand"}, p.rotate180);
    // A method not yet probed (0) shows the first item.
    Fill(m_RenderMethod, {u"GDI", u"RAW", u"GAPI"}, static_cast<int>(p.RenderMethod()) - 1);
    Fill(m_Music, {u"Off", u"On"}, p.musicOn);
}

void cqDlgSettings::OnVolume()
{
    if (m_Main != nullptr && m_Main->Audio() != nullptr && m_Volume != nullptr)
        m_Main->Audio()->SetVolume(static_cast<uint32_t>(m_Volume->GetCurSel()));
}

void cqDlgSettings::OnMusic() {}

void cqDlgSettings::OnCancel()
{
    if (m_Main != nullptr && m_Main->Audio() != nullptr)
        m_Main->Audio()->SetVolume(m_SavedVolume);
    Cancel();
}

void cqDlgSettings::OnControls() { cqOpenScreen(*this, new cqDlgHelpControls); }

void cqDlgSettings::OnSave()
{
    if (m_Main == nullptr) {
        EndDialog(ssResultOK);
        return;
    }
    cqMain& app = *m_Main;
    cqPrefs& p = app.m_Prefs;
    p.roomGraphics = Current(m_RoomGraphics, p.roomGraphics);
    // A table on the screen (the in-game menu's settings) is drawn with or
    // without its room from the next picture on.
    if (app.Pool != nullptr)
        app.Pool->m_Scene.roomGraphics = p.roomGraphics;
    p.soundVolume = Current(m_Volume, p.soundVolume);
    p.adversaryView = Current(m_AdversaryView, p.adversaryView);
    p.userView = Current(m_UserView, p.userView);
    p.musicOn = Current(m_Music, p.musicOn);
    if (app.Audio() != nullptr)
        app.Audio()->SetMusicPaused(p.musicOn == 0);
    // Orientation is read before EndDialog but compared and stored after it, so its restart box is
    // pushed before the render mode box and is seen second.
    const uint8_t orientation = Current(m_Orientation, p.rotate180);
    EndDialog(ssResultOK);
    // The boxes lie above the ended screen; the last one pushed is seen first.
    if (orientation != p.rotate180) {
        p.rotate180 = orientation;
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Orientation Change",
                    u"Game must be restarted for change to take effect.");
    }
    // Items 0 to 2 stand for methods 1 to 3, so GAPI at item 2 gives 3, and the fallback 0 for no
    // selection gives 1.
    const uint32_t method = static_cast<uint32_t>(Current(m_RenderMethod, 0)) + 1;
    if (method != p.RenderMethod()) {
        cqShowOkBox(m_Owner, m_Display, m_Input, u"Render Mode Has Changed",
                    u"You must exit the game and restart to apply Render Mode change");
        p.SetRenderMethod(method);
        Invalidate();
    }
    // Stroke sensitivity is stored and the preferences are saved after the dialog has ended, so
    // every choice above, including the new orientation and render method, reaches the saved copy.
    p.strokeSensitivity = Current(m_Stroke, p.strokeSensitivity);
    app.SavePrefs();
}
