// The match display of a root control (see cqMatchScreen.h).
#include "app/cqMatchScreen.h"

#include "app/WinMain.h"
#include "app/cqGameControl.h"
#include "app/cqMain.h"
#include "platform/Platform.h"

namespace {

class cqMatchScreen : public cqMatchDisplay {
public:
    explicit cqMatchScreen(cqGameControl& root) : m_Root(root) {}

    // The HUD is drawn whole on every full frame: a request for any of its
    // pieces shows it whole, as the match now stands.
    void DrawHud() override { Present(); }
    void DrawScoreboard() override { Present(); }
    void DrawResultBanner() override { Present(); }
    void RenderFrame(const char*) override { Present(); }

    void WaitFrame() override
    {
        // The music keeps streaming while the loop holds the message loop.
        cqMain* app = m_Root.m_App;
        if (app != nullptr && app->Audio() != nullptr)
            app->Audio()->Fill();
        plat::Get().Sleep(kFrameTimerMs);
    }

private:
    void Present()
    {
        m_Root.MarkViewChanged();
        m_Root.m_RedrawFlags |= 2;
        m_Root.Render();
    }

    cqGameControl& m_Root;
};

}  // namespace

std::unique_ptr<cqMatchDisplay> cqNewMatchScreen(cqGameControl& root) { return std::make_unique<cqMatchScreen>(root); }
