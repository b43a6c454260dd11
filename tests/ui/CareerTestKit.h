// The career screens on the headless display with an application object of
// their own: careers and preferences in a temporary documents folder, the
// built-in roster, the display handed to the application (as start-up does)
// and the menus host that the game flow uses.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/cqMain.h"
#include "app/cqMenus.h"
#include "tests/ui/UiTestKit.h"
#include "ui/cqDlgCareerMap.h"
#include "ui/cqDlgCareerSelect.h"
#include "ui/cqDlgOpponents.h"

namespace careertest {

class Career : public uitest::Ui {
protected:
    void SetUp() override
    {
        uitest::Ui::SetUp();
        if (!uitest::HaveData())
            GTEST_SKIP() << "no data folder";
        app = std::make_unique<cqMain>();
        char tmpl[] = "/tmp/cqxcareerXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        docs = tmpl;
        app->m_DocumentsFolder = FromUtf8(docs);
        app->m_Roster.Build();
        app->m_Careers.Clear();
        // The application owns the display, as after start-up.
        app->m_Display.reset(display.release());
        host = std::make_unique<cqDlgManHost>(*app);
        app->SetMenuHost(host.get());
        app->m_State = cqStateMenus;
    }

    void TearDown() override
    {
        man.reset();
        host.reset();
        base = nullptr;
        app.reset();
        Close();
        std::error_code ec;
        std::filesystem::remove_all(docs, ec);
    }

    // The screens on another device profile: a new display and stack.
    void Reopen(const std::string& profile)
    {
        host.reset();
        app->m_Display.reset();
        base = nullptr;
        Open(profile);
        app->m_Display.reset(display.release());
        host = std::make_unique<cqDlgManHost>(*app);
        app->SetMenuHost(host.get());
    }

    ssDisplayS16& Display() { return *app->m_Display; }
    ssDlgMan& Stack() { return host->Manager(); }
    ssDialog* Top() { return Stack().TopDialog(); }

    // Events through the game flow's menu state.
    void Send(uint32_t message, uintptr_t wParam, uintptr_t lParam)
    {
        ssEvent ev;
        ev.message = message;
        ev.wParam = static_cast<uint32_t>(wParam);
        ev.lParam = static_cast<uint32_t>(lParam);
        ev.time = now;
        Stack().DispatchInput(ev);
    }
    void Key(uint32_t key)
    {
        Send(ssMsgKeyDown, key, 0);
        now += 10;
        Send(ssMsgKeyUp, key, 0);
        now += 22;
    }
    void TapAt(int x, int y)
    {
        Send(ssMsgStylusDown, 1, ssPackPoint(x, y));
        now += 32;
        Send(ssMsgStylusUp, 0, ssPackPoint(x, y));
        now += 32;
    }
    void TapOn(const ssWindow* w)
    {
        ASSERT_NE(w, nullptr);
        const ssPoint c = Centre(w);
        TapAt(c.x, c.y);
    }
    void TapChild(uint32_t id)
    {
        ssWindow* w = Top()->GetChild(id);
        ASSERT_NE(w, nullptr) << "no child " << id;
        const ssPoint c = Centre(w);
        TapAt(c.x, c.y);
    }

    // The picture as the player sees it.
    std::vector<uint32_t> Picture(int& w, int& h)
    {
        Display().BeginDraw();
        Stack().PaintTop();
        Display().m_FullCopy = 1;
        Display().Flip();
        Display().EndDraw();
        return plat::Get().UprightPicture(w, h);
    }

    cqCareer& AddCareer(const char* nick, int game, int difficulty, int32_t money, int reached = 0)
    {
        cqCareer* c = app->m_Careers.NewCareer();
        std::snprintf(c->nickname, sizeof c->nickname, "%s", nick);
        c->gameTypeIndex = static_cast<uint8_t>(game);
        c->difficulty = static_cast<uint8_t>(difficulty);
        c->money = money;
        c->roomReached = static_cast<uint8_t>(reached);
        return *c;
    }

    template <class T>
    T* TopAs()
    {
        return dynamic_cast<T*>(Top());
    }

    std::unique_ptr<cqMain> app;
    std::unique_ptr<cqDlgManHost> host;
    std::string docs;
};

}  // namespace careertest
