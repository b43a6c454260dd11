/*
 * Shows the in-game popup of seven buttons, ids 2 to 8, and maps each click to a handler. Create
 * builds the buttons from kButtons, keeps pointers to the three whose look can change, and chains
 * keyboard focus between them. OnInitDialog then hides or relabels those buttons from the app's
 * pool and the menu mode. Every handler ends in EndDialog, most of them through BackToTable, which
 * also puts the app back in the in-match state.
 */
#include "app/cqDlgGameMenu.h"

#include "app/cqMain.h"
#include "app/cqDlgHelp.h"
#include "app/cqDlgSettings.h"
#include "app/cqScreenKit.h"
#include "ui/ssControls.h"

namespace {

constexpr uint32_t kButtonBevels[5] = {0xFFFFFF, 0xD8D8D8, 0xC0C0C0, 0x888888, 0x404040};
constexpr uint32_t kStyle = 0x10018F00;

// Every menu button shares the style, colours, font and bevels; only the id, text, rectangle and
// extended style vary.
#define CQ_MENU_BUTTON(id, text, l, t, r, b, ex) \
    {ssKindButton, id, text, {l, t, r, b}, kStyle, ex, 0xFFFF00, 0xC0C0C0, 0, u"Cornerstone8", nullptr, kButtonBevels}

// In creation order: Settings, hold, Resign, Resume, Help, Miscall, Quit Match.
const cqControlRow kButtons[] = {
    CQ_MENU_BUTTON(2, u"Settings", 0x4199, 0x8555, 0xB733, 0x9999, 0x200020),
    CQ_MENU_BUTTON(3, u"Put Career On Hold", 0x4199, 0x3666, 0xB733, 0x4AAA, 0x200020),
    CQ_MENU_BUTTON(4, u"Resign", 0x4199, 0x5111, 0xB733, 0x6555, 0x200020),
    CQ_MENU_BUTTON(5, u"Resume", 0x4199, 0x1CCC, 0xB733, 0x3111, 0x300020),
    CQ_MENU_BUTTON(6, u"Help", 0x4199, 0xA000, 0xB733, 0xB444, 0x200020),
    CQ_MENU_BUTTON(7, u"Miscall", 0x4199, 0x6AAA, 0xB733, 0x8000, 0x200020),
    CQ_MENU_BUTTON(8, u"Quit Match", 0x4400, 0xC555, 0xB999, 0xE222, 0x200020),
};

#undef CQ_MENU_BUTTON

}  // namespace

bool cqDlgGameMenu::Create(ssDisplay* display, ssInput* input)
{
    static constexpr uint32_t kBevels[5] = {0xE0E0E0, 0x888888, 0x202020, 0x9E9E9E, 0};
    const cqDialogRow dialog = {cqDlgGameMenuId, u"Dialog", {0, 0, 0x80CC, 0xD444}, 0x10800800, 0x200000, 0,
                                0xC0C0C0, 0, u"Small Fonts7", nullptr, kBevels};
    if (!cqCreateDialog(*this, display, input, dialog) || !cqAddControls(*this, display, kButtons))
        return false;
    m_Hold = static_cast<ssButton*>(GetChild(3));
    m_Resign = static_cast<ssButton*>(GetChild(4));
    m_Miscall = static_cast<ssButton*>(GetChild(7));
    // The links follow the buttons' tops rather than their creation order: Resume, Hold, Resign,
    // Miscall, Settings, Help, Quit Match, then round to Resume. Each call gives a button with the
    // one above it and the one below it.
    cqLinkVertical(*this, 5, 8, 3);
    cqLinkVertical(*this, 3, 5, 4);
    cqLinkVertical(*this, 4, 3, 7);
    cqLinkVertical(*this, 7, 4, 2);
    cqLinkVertical(*this, 2, 7, 6);
    cqLinkVertical(*this, 6, 2, 8);
    cqLinkVertical(*this, 8, 6, 5);
    return true;
}

intptr_t cqDlgGameMenu::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // The key that opened the menu closes it again.
    if (message == ssMsgKeyUp && m_App != nullptr && wParam != 0 &&
        wParam == m_App->m_KeyTable.keys[kKeySlotMenu]) {
        // The wParam != 0 test means a key slot left at zero never matches; releasing the menu key
        // is handled exactly like Resume.
        OnResume();
        return 0;
    }
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick) {
        switch (cqCommandId(wParam)) {
        case 2: OnSettings(); return 0;
        case 3: OnHold(); return 0;
        case 4: OnResign(); return 0;
        case 5: OnResume(); return 0;
        case 6: OnHelp(); return 0;
        case 7: OnMiscall(); return 0;
        case 8: OnQuitMatch(); return 0;
        default: break;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgGameMenu::OnInitDialog()
{
    SetSoftKeyButtons(5, 5);
    const cqPool* pool = m_App != nullptr ? m_App->Pool : nullptr;
    // Resign is hidden only in a match against the computer when m_Match.m_Player is 1; in every
    // other case it stays as created.
    if (pool != nullptr && m_Resign != nullptr && pool->m_PlayMode == cqPlayComputer && pool->m_Match.m_Player == 1)
        m_Resign->Show(0);
    if (m_Hold != nullptr) {
        // Career mode, and any mode value not checked here, keeps the label the button was created
        // with.
        if (m_Mode == cqGameMenuQuickPlay)
            m_Hold->SetText(u"Put Game On Hold");
        else if (m_Mode == cqGameMenuTourney)
            m_Hold->SetText(u"Save Tourney");
        else
            m_Hold->SetText(u"Put Career On Hold");
    }
}

void cqDlgGameMenu::BackToTable()
{
    // The dialog is ended before the app's state changes; with no app, only the dialog closes.
    EndDialog(ssResultCancel);
    if (m_App != nullptr)
        m_App->m_State = cqStateInMatch;
}

void cqDlgGameMenu::OnResume() { BackToTable(); }

void cqDlgGameMenu::OnHold()
{
    if (m_App != nullptr) {
        // Holding ends the match: the table sees the match-over flag at its
        // next event and the flow leaves it.
        if (m_Mode == cqGameMenuQuickPlay)
            m_App->SaveQuickPlayGame();
        else if (m_Mode == cqGameMenuCareer)
            m_App->SaveCareerGame();
    }
    BackToTable();
}

void cqDlgGameMenu::OnResign()
{
    if (m_App != nullptr && m_App->Pool != nullptr) {
        cqPool& p = *m_App->Pool;
        p.ResignGame();
        // Resigns the game, then racks again. The HUD is redrawn only when that resignation ended
        // the match and a match display exists.
        p.RackAfterResign();
        if ((p.m_Match.m_Flags & cqFlagMatchOver) && p.m_MatchDisplay != nullptr)
            p.m_MatchDisplay->DrawHud();
    }
    BackToTable();
}

void cqDlgGameMenu::OnMiscall()
{
    if (m_App != nullptr && m_App->Pool != nullptr)
        m_App->Pool->ApplyMiscall();
    BackToTable();
}

void cqDlgGameMenu::OnQuitMatch()
{
    if (m_App != nullptr && m_App->Pool != nullptr)
        m_App->Pool->ResignMatch();
    Invalidate();
    BackToTable();
}

void cqDlgGameMenu::OnSettings()
{
    auto* s = new cqDlgSettings;
    // The settings screen takes the app through m_Main, not m_App.
    s->m_Main = m_App;
    cqOpenScreen(*this, s);
    EndDialog(ssResultCancel);
}

void cqDlgGameMenu::OnHelp()
{
    auto* h = new cqDlgHelp;
    h->m_App = m_App;
    // The new screen is opened before this popup ends with Cancel. Help gets m_App but leaves
    // m_BackToMatch at 0, so its Back does not change the app state.
    cqOpenScreen(*this, h);
    EndDialog(ssResultCancel);
}
