/*
 * Forwards the game flow's screen calls to the app's 16-bit display. When there is no display,
 * each display call does nothing, returns null or falls back to defaults. The title image and the
 * loading text are each drawn and presented in a single begin, flip and end pass. The caller keeps
 * the title texture and hands it back to ReleaseTitleImage.
 */
#include "app/cqScreen.h"

#include "app/cqMain.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"

// The display may be null, so every method here that reaches it tests the result first; Suspend
// and Resume go to the platform instead.
ssDisplayS16* cqDisplayScreen::Display() const { return m_App.m_Display.get(); }

void cqDisplayScreen::BeginDraw() {
    if (ssDisplayS16* d = Display())
        d->BeginDraw();
}

void cqDisplayScreen::Clear() {
    if (ssDisplayS16* d = Display())
        d->Clear();
}

void cqDisplayScreen::Flip() {
    if (ssDisplayS16* d = Display())
        d->Flip();
}

void cqDisplayScreen::EndDraw() {
    if (ssDisplayS16* d = Display())
        d->EndDraw();
}

void cqDisplayScreen::ForceFullPresent() {
    if (ssDisplayS16* d = Display())
        d->m_FullCopy = 1;
}

void cqDisplayScreen::Suspend() { plat::Get().GXSuspend(); }

void cqDisplayScreen::Resume() { plat::Get().GXResume(); }

ssTexture* cqDisplayScreen::ShowTitleImage(const char16_t* name) {
    ssDisplayS16* d = Display();
    if (d == nullptr)
        return nullptr;
    // Turned to the display and rescaled to the screen, so the blit is 1:1
    // on the design size.
    ssTexture* image = d->LoadTexture(name, u"ui", m_App.m_ResArchive.c_str(), 0, 1, 1);
    d->BeginDraw();
    if (image != nullptr) {
        // The source spans the whole loaded image and the destination the whole logical screen.
        const ssRect src = {0, 0, image->m_LoadedWidth, image->m_LoadedHeight};
        const ssRect dst = {0, 0, d->m_VWidth, d->m_VHeight};
        d->Blit(image, &dst, &src, 0);
    }
    // The frame is flipped even when loading failed, and then null is returned.
    d->Flip();
    d->EndDraw();
    return image;
}

void cqDisplayScreen::ReleaseTitleImage(ssTexture* image) {
    if (image != nullptr && Display() != nullptr)
        Display()->ReleaseTexture(image);
}

void cqDisplayScreen::ShowLoading() {
    ssDisplayS16* d = Display();
    if (d == nullptr)
        return;
    d->BeginDraw();
    d->Clear();
    if (m_App.m_Font7 != nullptr) {
        // "Loading..." in white, centred on the logical screen.
        int w = 0, h = 0;
        d->MeasureTextNorm(m_App.m_Font7, u"Loading...", &w, &h);
        // The 0x8000 is the middle of the normalized range, less half the measured size. For
        // example, a width of 0x2000 gives x = 0x7000.
        d->DrawTextNorm(m_App.m_Font7, 0x8000 - w / 2, 0x8000 - h / 2, u"Loading...", -1,
                        d->MakeColor(255, 255, 255), 0, 0, 0, 0, 0, 0, nullptr, 0, 0);
    }
    d->Flip();
    d->EndDraw();
}

// Without a display the logical size falls back to 320 by 240.
int cqDisplayScreen::VWidth() const { return Display() != nullptr ? Display()->m_VWidth : 320; }

int cqDisplayScreen::VHeight() const { return Display() != nullptr ? Display()->m_VHeight : 240; }

int cqDisplayScreen::InputRotation() const {
    const ssDisplayS16* d = Display();
    // The rotation for input is the frame rotation plus the display rotation, or 0 with no
    // display.
    return d != nullptr ? d->m_RotatedFrame + d->m_Rotate : 0;
}
