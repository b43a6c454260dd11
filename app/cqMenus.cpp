#include "app/cqMenus.h"

#include "app/cqMain.h"
#include "gfx/ssDisplayS16.h"
#include "ui/cqDlgGameMenu.h"
#include "ui/cqDlgMainMenu.h"
#include "ui/cqDlgQuickPlay.h"
#include "ui/cqDlgWelcome.h"
#include "ui/cqDlgCareer.h"
#include "ui/ssControls.h"
#include "ui/ssDialog.h"

namespace {

// Builds the screen on the application's display and pushes it; a screen
// that cannot be built is dropped.
template <class T>
T* Push(cqMain& app, ssDlgMan& man, T* screen)
{
    if (!app.m_Display || !screen->Create(app.m_Display.get(), app.m_Input.get())) {
        delete screen;
        return nullptr;
    }
    man.PushDialog(screen, 0);
    return screen;
}

}  // namespace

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
    Push(m_App, *m_DlgMan, menu);
}

void cqDlgManHost::PushWelcomePages()
{
    Push(m_App, *m_DlgMan, new cqDlgWelcomeGame);
    Push(m_App, *m_DlgMan, new cqDlgWelcomeMenu);
}

void cqDlgManHost::PushQuickPlaySetup()
{
    auto* qp = new cqDlgQuickPlay;
    qp->m_App = &m_App;
    Push(m_App, *m_DlgMan, qp);
}

void cqDlgManHost::PushCareerSelect() { ::PushCareerSelect(*m_DlgMan, m_App); }

void cqDlgManHost::PushCareerMap() { ::PushCareerMap(*m_DlgMan, m_App); }

void cqDlgManHost::PushResultBox(const char16_t* text) { PushCareerResult(*m_DlgMan, m_App, text); }

void cqDlgManHost::PushGameMenu(uint32_t mode)
{
    auto* menu = new cqDlgGameMenu;
    menu->m_App = &m_App;
    menu->m_Mode = mode;
    Push(m_App, *m_DlgMan, menu);
}
