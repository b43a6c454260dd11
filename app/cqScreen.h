// The game flow's own drawing over the 16-bit display: begin, clear, flip
// and end, the Game API suspend and resume, the title images and the
// loading screen.
#pragma once

#include "base/cqFlow.h"

class cqMain;
class ssDisplayS16;
class ssTexture;

class cqDisplayScreen : public cqScreenHost {
public:
    explicit cqDisplayScreen(cqMain& app) : m_App(app) {}

    void BeginDraw() override;
    void Clear() override;
    void Flip() override;
    void EndDraw() override;
    void ForceFullPresent() override;
    void Suspend() override;
    void Resume() override;
    ssTexture* ShowTitleImage(const char16_t* name) override;
    void ReleaseTitleImage(ssTexture* image) override;
    void ShowLoading() override;
    int VWidth() const override;
    int VHeight() const override;
    int InputRotation() const override;

private:
    ssDisplayS16* Display() const;

    cqMain& m_App;
};
