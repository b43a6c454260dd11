#include "app/cqDlgMainMenu.h"

#include <cstdio>
#include <string>

#include "app/cqMain.h"
#include "base/Trace.h"
#include "app/cqDlgCredits.h"
#include "app/cqDlgHelp.h"
#include "app/cqDlgQuickPlay.h"
#include "app/cqDlgSettings.h"
#include "app/cqScreenKit.h"
#include "ui/ssControls.h"

namespace {

constexpr uint32_t kButtonStyle = 0x10018F00;

// In creation order; the links run Career Play, Quick Play, Settings,
// About, Help, Quit and round again.
const cqControlRow kButtons[] = {
    {ssKindButton, 3, u"Quick Play", {0x3400, 0x6AAA, 0xBC00, 0x8888}, kButtonStyle, 0x200020,
     0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone12", nullptr, nullptr},
    {ssKindButton, 4, u"Career Play", {0x3400, 0x5111, 0xBC00, 0x6DDD}, kButtonStyle, 0x300020,
     0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone12", nullptr, nullptr},
    {ssKindButton, 6, u"Settings", {0x3400, 0x8555, 0xBC00, 0xA222}, kButtonStyle, 0x200020,
     0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone12", nullptr, nullptr},
    {ssKindButton, 7, u"About", {0x3400, 0xA000, 0xBC00, 0xBCCC}, kButtonStyle, 0x200020,
     0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone12", nullptr, nullptr},
    {ssKindButton, 8, u"Help", {0x3400, 0xB999, 0xBC00, 0xD666}, kButtonStyle, 0x200020,
     0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone12", nullptr, nullptr},
    {ssKindButton, 9, u"Quit", {0x3400, 0xD444, 0xBC00, 0xF111}, kButtonStyle, 0x200020,
     0xFFFFFF, 0xD3D3D3, 0, u"Cornerstone12", nullptr, nullptr},
};

}  // namespace

bool cqDlgMainMenu::Create(ssDisplay* display, ssInput* input)
{
    const cqDialogRow dialog = {cqDlgMainMenuId, u"Test Window", {0, 0, 0x10000, 0x10000}, 0x10000000, 0x200000,
                                0xFFFFFF, 0xD3D3D3, 0, nullptr, u"MainMenu.tga", nullptr};
    if (!cqCreateDialog(*this, display, input, dialog) || !cqAddControls(*this, display, kButtons))
        return false;
    cqLinkVertical(*this, 4, 9, 3);
    cqLinkVertical(*this, 3, 4, 6);
    cqLinkVertical(*this, 6, 3, 7);
    cqLinkVertical(*this, 7, 6, 8);
    cqLinkVertical(*this, 8, 7, 9);
    cqLinkVertical(*this, 9, 8, 4);
    return true;
}

intptr_t cqDlgMainMenu::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick) {
        switch (cqCommandId(wParam)) {
        case 9: OnQuit(); return 0;
        case 3: OnQuickPlay(); return 0;
        case 4: OnCareerPlay(); return 0;
        case 6: OnSettings(); return 0;
        case 7: OnAbout(); return 0;
        case 8: OnHelp(); return 0;
        default: break;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgMainMenu::OnInitDialog() {}

void cqDlgMainMenu::OnQuit()
{
    EndDialog(ssResultOK);
    if (m_App != nullptr)
        m_App->m_State = cqStateQuit;
}

void cqDlgMainMenu::OnQuickPlay()
{
    if (m_App == nullptr)
        return;
    cqMain& app = *m_App;
    if (app.m_Prefs.qpSaved) {
        // The held match stays offered until the resumed match ends, is
        // quit or is held again (cqMain::EndHeldQuickPlay), so that a crash
        // during it loses nothing that was held. One that cannot be read
        // now is named, said on the screen, and stays offered: the error
        // may pass, and the match in it is not lost. A save that is damaged
        // is named and offered no more, and one that is gone is offered no
        // more: either way the press goes on to the set-up screen.
        std::string unreadable, damage;
        if (app.ResumeQuickPlayGame(&unreadable, &damage)) {
            TracePrintf(2, u"Resuming the held quick-play match");
            app.m_StartMode = 1;
            app.m_StartModeRequest = 2;
            app.m_State = cqStateAllocate;
            app.m_AfterMatch = 0;
            if (m_Owner != nullptr)
                m_Owner->PopAll();
            return;
        }
        if (!unreadable.empty()) {
            std::fprintf(stderr, "cqx: the held match cannot be resumed: %s cannot be read (%s); it stays held\n",
                         kQuickPlayFileName, unreadable.c_str());
            cqShowOkBox(m_Owner, m_Display, m_Input, u"Saved Game",
                        u"The saved game cannot be read now. It is kept: try again later.");
            Invalidate();
            return;
        }
        if (!damage.empty())
            app.NoteHeldMatchGivenUp(damage);
        app.m_Prefs.qpSaved = 0;
    }
    auto* qp = new cqDlgQuickPlay;
    qp->m_App = m_App;
    cqOpenScreen(*this, qp);
    app.m_StateAfterMovie = cqStateMenus;
    Invalidate();
}

void cqDlgMainMenu::OnCareerPlay()
{
    if (m_App != nullptr && m_App->Menus() != nullptr)
        m_App->Menus()->PushCareerSelect();
    Invalidate();
}

void cqDlgMainMenu::OnSettings()
{
    auto* s = new cqDlgSettings;
    s->m_Main = m_App;
    cqOpenScreen(*this, s);
}

void cqDlgMainMenu::OnAbout() { cqOpenScreen(*this, new cqDlgCredits); }

void cqDlgMainMenu::OnHelp()
{
    auto* h = new cqDlgHelp;
    h->m_App = m_App;
    cqOpenScreen(*this, h);
}
