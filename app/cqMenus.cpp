#include "app/cqMenus.h"

#include "app/cqMain.h"
#include "gfx/ssDisplayS16.h"
#include "ui/cqDlgCareer.h"
#include "ui/ssControls.h"
#include "ui/ssDialog.h"

namespace {

constexpr const char16_t* kFolder = u"UI";
constexpr const char16_t* kArchive = u"res.ark";

// Stands in for the main menu until the menu screens exist: the game's
// name, a line saying so, and the back icon, which quits.
class cqDlgMainPlaceholder : public ssDialog {
public:
    explicit cqDlgMainPlaceholder(cqMain& app) : m_App(app) {}

    bool Create(ssDisplay* d)
    {
        static constexpr uint32_t kBevels[5] = {0x8FA8C8, 0x5A7290, 0x16202E, 0x0C121A, 0x000000};
        SetBevelColors(kBevels);
        ssWindow::Create(d, nullptr, {0, 0, 0x10000, 0x10000}, u"", 0, ssStyleVisible, 0, 1000, 0);
        Label(d, {0, 0x3000, 0x10000, 0x5800}, u"Cuestria", 0xFFE9A8, u"Cornerstone12");
        Label(d, {0, 0x6000, 0x10000, 0x7800}, u"The menus are on their way.", 0xC8D8F0, u"Cornerstone8");
        auto* back = new ssPicture;
        back->Create(d, this, {0x1CCC, 0xD800, 0x3000, 0xF000}, u"", ssKindPicture, ssStyleVisible, 0, 2, 0);
        back->SetImageByName(u"Back.tga", kFolder, kArchive);
        Label(d, {0x3199, 0xDC00, 0x8000, 0xF000}, u"Quit", 0xFFFFFF, u"Cornerstone8", ssSsNoWrap);
        return true;
    }

    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override
    {
        if (message == ssMsgInitDialog) {
            SetSoftKeyButtons(2, 2);
            return 0;
        }
        if (message == ssMsgCommand && (wParam & 0xFFFF) == 2 && ((wParam >> 16) & 0xFFFF) == ssNotifyClick) {
            m_App.m_State = cqStateQuit;
            EndDialog(ssResultOK);
            return 0;
        }
        return ssDialog::OnMessage(message, wParam, lParam);
    }

private:
    void Label(ssDisplay* d, const ssRect& r, const char16_t* text, uint32_t colour, const char16_t* font,
               uint32_t style = ssSsCenter)
    {
        auto* s = new ssStatic;
        s->SetTextColor(colour);
        s->SetTextColor3(0x000000);
        s->Create(d, this, r, text, ssKindStatic, ssStyleVisible | style, ssExNoBackground | ssExTextShadow, 0, 0);
        s->SetFontByName(font, kFolder, kArchive);
    }

    cqMain& m_App;
};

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
    if (!m_App.m_Display)
        return;
    auto* dlg = new cqDlgMainPlaceholder(m_App);
    dlg->Create(m_App.m_Display.get());
    m_DlgMan->PushDialog(dlg, 0);
}

void cqDlgManHost::PushWelcomePages() {}

void cqDlgManHost::PushQuickPlaySetup() {}

void cqDlgManHost::PushCareerMap() { ::PushCareerMap(*m_DlgMan, m_App); }

void cqDlgManHost::PushResultBox(const char16_t* text) { PushCareerResult(*m_DlgMan, m_App, text); }
