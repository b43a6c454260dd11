// The menu screens on the headless display with a real application object:
// its save data in a temporary documents folder, a game object of its own
// and a sound device that records what the screens ask of it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/cqMain.h"
#include "tests/ui/UiTestKit.h"
#include "app/cqDlgMessage.h"
#include "ui/ssSelector.h"

namespace uitest {

// Stands in for the sound device: it streams nothing and logs each request, every level passed to
// SetVolume in `sets` and every pause or resume in `paused`, in call order.
struct RecordingAudio : cqAudioHost {
    // GetVolume reports this until the first SetVolume changes it.
    uint32_t volume = 7;
    std::vector<uint32_t> sets;
    std::vector<bool> paused;
    int Fill() override { return 0; }
    void StopStreaming() override {}
    void StartStreaming() override {}
    uint32_t GetVolume() override { return volume; }
    void SetVolume(uint32_t level) override
    {
        volume = level;
        // Repeated levels are logged again, so `sets` counts calls rather than distinct values.
        sets.push_back(level);
    }
    void SetMusicPaused(bool p) override { paused.push_back(p); }
};

class Screens : public Ui {
protected:
    void SetUp() override
    {
        Ui::SetUp();
        char tmpl[] = "/tmp/cqxscreensXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        docs = tmpl;
        // The temporary folder exists before the application is pointed at it, so saves made by
        // the screens land there.
        app = std::make_unique<cqMain>();
        app->m_DocumentsFolder = FromUtf8(docs);
        SetDefaultPrefsOnly(app->m_Prefs);
        app->m_PrefsTag = kPrefTag;
        // The pool and the audio device are fixture members; the application only points at them.
        app->Pool = &pool;
        app->SetAudioHost(&audio);
        app->m_State = cqStateMenus;
    }
    void TearDown() override
    {
        // The stack goes before the application, and the temporary folder is removed last, once
        // nothing can write to it.
        man.reset();
        app.reset();
        Ui::TearDown();
        std::system(("rm -rf " + docs).c_str());
    }

    // Builds a screen on the display and pushes it.
    template <class T>
    T* Open(T* screen)
    {
        // A failed Create is recorded, but the screen is still pushed and then belongs to the
        // manager.
        EXPECT_TRUE(screen->Create(display.get(), nullptr));
        man->PushDialog(screen, 0);
        return screen;
    }
    ssDialog* Top() const { return man->TopDialog(); }
    // 0 stands for an empty stack.
    uint32_t TopId() const { return Top() != nullptr ? Top()->m_Id : 0; }
    std::vector<uint32_t> StackIds() const
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < man->Count(); ++i)
            ids.push_back(man->At(i)->m_Id);
        return ids;
    }
    uint32_t FocusId() const
    {
        // 0 when there is no top dialog or it has no focused child.
        return Top() != nullptr && Top()->m_FocusChild != nullptr ? Top()->m_FocusChild->m_Id : 0;
    }
    // The id must name a selector on the top dialog; the cast does not check.
    ssSelector* Selector(uint32_t id) const { return static_cast<ssSelector*>(Top()->GetChild(id)); }
    std::u16string Current(uint32_t id) const
    {
        const ssSelector* s = Selector(id);
        return s->GetItemText(s->GetCurSel());
    }
    std::u16string MessageCaption() const
    {
        auto* box = dynamic_cast<cqDlgMessage*>(Top());
        return box != nullptr ? std::u16string(box->m_Caption) : std::u16string();
    }
    bool FileExists(const std::string& name) const { return access((docs + "/" + name).c_str(), F_OK) == 0; }

    std::string docs;
    std::unique_ptr<cqMain> app;
    cqPool pool;
    RecordingAudio audio;
};

}  // namespace uitest
