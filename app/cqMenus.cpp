/*
 * Hosts the game flow's menus on an ssDlgMan it owns. Input, painting, invalidation and popping go
 * straight to the manager, and the stack counts as empty when the manager has no top index. Each
 * push builds its screen with new, gives menus a pointer back to the application, and hands the
 * screen to cqPushOnApp, which deletes one that cannot be created. The OK box and ReadyForBox act
 * only with a display present and a screen on the stack.
 */
#include "app/cqMenus.h"

#include "app/cqMain.h"
#include "app/cqPushScreen.h"
#include "app/cqScreenKit.h"
#include "gfx/ssDisplayS16.h"
#include "app/cqDlgGameMenu.h"
#include "app/cqDlgMainMenu.h"
#include "app/cqDlgQuickPlay.h"
#include "app/cqDlgWelcome.h"
#include "app/cqDlgCareer.h"
#include "ui/ssControls.h"
#include "ui/ssDialog.h"

cqDlgManHost::cqDlgManHost(cqMain& app) : m_App(app), m_DlgMan(std::make_unique<ssDlgMan>()) {}

cqDlgManHost::~cqDlgManHost() = default;

void cqDlgManHost::DispatchInput(ssEvent& ev) { m_DlgMan->DispatchInput(ev); }

void cqDlgManHost::PaintTop() { m_DlgMan->PaintTop(); }

void cqDlgManHost::InvalidateTop() { m_DlgMan->InvalidateTop(); }

bool cqDlgManHost::IsEmpty() const { return m_DlgMan->Top() < 0; }

void cqDlgManHost::PopAll() { m_DlgMan->PopAll(); }

void cqDlgManHost::PushMainMenu()
{
    auto* menu = new cqDlgMainMenu;
    menu->m_App = &m_App;
    cqPushOnApp(*m_DlgMan, m_App, menu);
}

void cqDlgManHost::PushWelcomePages()
{
    // The game page goes on first, so the menu page lies above it. Each push succeeds or fails on
    // its own.
    cqPushOnApp(*m_DlgMan, m_App, new cqDlgWelcomeGame);
    cqPushOnApp(*m_DlgMan, m_App, new cqDlgWelcomeMenu);
}

void cqDlgManHost::PushQuickPlaySetup()
{
    auto* qp = new cqDlgQuickPlay;
    qp->m_App = &m_App;
    cqPushOnApp(*m_DlgMan, m_App, qp);
}

void cqDlgManHost::PushCareerSelect() { ::PushCareerSelect(*m_DlgMan, m_App); }

void cqDlgManHost::PushCareerMap() { ::PushCareerMap(*m_DlgMan, m_App); }

void cqDlgManHost::PushResultBox(const char16_t* text) { PushCareerResult(*m_DlgMan, m_App, text); }

void cqDlgManHost::PushOkBox(const char16_t* caption, const char16_t* text)
{
    if (!m_App.m_Display || m_DlgMan->Top() < 0)
        return;
    // The screen below is drawn whole first: the box covers only part of it.
    m_App.m_Display->BeginDraw();
    m_DlgMan->PaintTop();
    m_App.m_Display->EndDraw();
    m_App.m_Display->m_FullCopy = 1;
    cqShowOkBox(m_DlgMan.get(), m_App.m_Display.get(), m_App.m_Input.get(), caption, text);
}

bool cqDlgManHost::ReadyForBox() const
{
    const ssDialog* top = m_DlgMan->TopDialog();
    if (top == nullptr || !m_App.m_Display || m_DlgMan->KeyPressedInTop())
        return false;
    const ssRect& r = top->m_Screen;
    // Ready only when the top screen's rectangle reaches all four edges of the virtual display. A
    // rectangle from 0,0 to 320,240 on a 320 x 240 display qualifies; one inset by a pixel on any
    // side does not.
    return r.left <= 0 && r.top <= 0 && r.right >= m_App.m_Display->m_VWidth && r.bottom >= m_App.m_Display->m_VHeight;
}

void cqDlgManHost::PushGameMenu(uint32_t mode)
{
    auto* menu = new cqDlgGameMenu;
    menu->m_App = &m_App;
    menu->m_Mode = mode;
    cqPushOnApp(*m_DlgMan, m_App, menu);
}
