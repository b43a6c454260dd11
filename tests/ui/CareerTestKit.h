// The career screens on the headless display with an application object of
// their own: careers and preferences in a temporary documents folder, the
// built-in roster, the display handed to the application (as start-up does)
// and the menus host that the game flow uses.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/cqMain.h"
#include "app/cqMenus.h"
#include "tests/ui/UiTestKit.h"
#include "app/cqDlgCareerMap.h"
#include "app/cqDlgCareerSelect.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgOpponents.h"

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

    ssDlgMan& Manager() override { return host->Manager(); }
    ssDisplayS16& Disp() override { return *app->m_Display; }
    ssDlgMan& Stack() { return host->Manager(); }
    ssDialog* Top() { return Stack().TopDialog(); }

    void TapChild(uint32_t id)
    {
        ssWindow* w = Top()->GetChild(id);
        ASSERT_NE(w, nullptr) << "no child " << id;
        TapWindow(w);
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

// The table's side of a career match: it ends at the first event, won by
// the career player when `wins` says so, and its result goes to the career.
struct InstantMatch : cqMatchHost {
    cqMain* app = nullptr;
    int started = 0;
    std::function<bool()> wins = [] { return true; };
    int HandleEvent(ssEvent&) override
    {
        cqMatchState& m = app->Pool->m_Match;
        m.m_Race = static_cast<uint8_t>(app->m_Setup.race);
        const bool won = wins();
        m.m_Games[0] = static_cast<uint8_t>(won ? m.m_Race : 0);
        m.m_Games[1] = static_cast<uint8_t>(won ? 0 : m.m_Race);
        return 1;
    }
    void StartGame(uint32_t) override { ++started; }
    void EndGame() override {}
    void ApplyMatchResult() override { app->ApplyMatchResult(); }
    void SaveMatch(bool) override {}
    void RenderFullFrame() override {}
    void PlayRoomMusic(const char16_t*) override {}
};

}  // namespace careertest
