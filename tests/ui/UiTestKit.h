// The toolkit on the headless display: a display opened on a device
// profile with the built data folder (fonts and icons from UI/res.ark), a
// dialog manager, a dialog that records what its controls tell it, and
// helpers that feed taps and keys as the game flow does.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ssEvent.h"
#include "base/ssString.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssMediaLoaders.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "ui/ssDialog.h"
#include "ui/ssUiMessages.h"

namespace uitest {

inline bool HaveData()
{
    std::ifstream f(std::string(CQX_TEST_DATA) + "/UI/res.ark");
    return f.good();
}

// One message a dialog received from its controls (or from itself).
struct Note {
    uint32_t message;
    uint32_t id;        // command: control id; scroll: position; key-up: key code
    uint32_t code;      // command: notification code; scroll: scroll code
    uintptr_t lParam;
    bool operator==(const Note& o) const
    {
        return message == o.message && id == o.id && code == o.code && lParam == o.lParam;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{" << n.message << ", " << n.id << ", " << n.code << ", " << n.lParam << "}";
}

inline Note Cmd(uint32_t id, uint32_t code, uintptr_t lParam = 0) { return {ssMsgCommand, id, code, lParam}; }

// A dialog that records commands, scroll messages, closed dialogs and the
// key-ups it sends itself when the focus runs off an edge.
class RecordingDialog : public ssDialog {
public:
    std::vector<Note> notes;
    int* deleted = nullptr;
    std::function<void(RecordingDialog&, uint32_t, uintptr_t, uintptr_t)> onMessage;

    ~RecordingDialog() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }

    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override
    {
        switch (message) {
        case ssMsgCommand:
            notes.push_back({message, static_cast<uint32_t>(wParam & 0xFFFF),
                             static_cast<uint32_t>(wParam >> 16), lParam});
            break;
        case ssMsgHScroll:
        case ssMsgVScroll:
            notes.push_back({message, static_cast<uint32_t>(wParam >> 16),
                             static_cast<uint32_t>(wParam & 0xFFFF), 0});
            break;
        case ssMsgDialogClosed:
            notes.push_back({message, static_cast<uint32_t>(wParam), 0, lParam});
            break;
        case ssMsgKeyUp:
            if (wParam == reinterpret_cast<uintptr_t>(this))
                notes.push_back({message, 0, 0, lParam});
            break;
        default:
            break;
        }
        if (onMessage)
            onMessage(*this, message, wParam, lParam);
        return ssDialog::OnMessage(message, wParam, lParam);
    }

    // Notes of one kind only.
    std::vector<Note> Commands(uint32_t code) const
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.message == ssMsgCommand && n.code == code)
                out.push_back(n);
        return out;
    }
};

// Fractions of the 320 x 240 design screen as a 16.16 rectangle.
inline ssRect Norm(double l, double t, double r, double b)
{
    auto f = [](double v) { return static_cast<int32_t>(v * 65536.0 + 0.5); };
    return {f(l), f(t), f(r), f(b)};
}
// Design pixels (320 x 240) as a 16.16 rectangle.
inline ssRect Px(int l, int t, int r, int b) { return Norm(l / 320.0, t / 240.0, r / 320.0, b / 240.0); }

class Ui : public ::testing::Test {
protected:
    void SetUp() override { Open("240x320"); }

    void TearDown() override { Close(); }

    void Close()
    {
        man.reset();
        if (display && base != nullptr)
            display->ReleaseFont(base);
        base = nullptr;
        display.reset();
        plat::Uninstall();
    }

    // Opens the display on a device profile ("240x320", "320x240",
    // "240x240", "480x640") as the game does.
    void Open(const std::string& screen)
    {
        Close();
        plat::DeviceProfile profile;
        ASSERT_TRUE(plat::ParseScreen(screen, profile));
        auto b = std::make_unique<plat::HeadlessBackend>(profile);
        backend = b.get();
        plat::Install(std::move(b));
        ssInstallMediaLoaders();
        display = std::make_unique<ssDisplayS16>();
        ssDisplayS16& d = *display;
        d.ProbeMode(nullptr);
        const int shortSide = std::min(profile.width, profile.height);
        const int longSide = std::max(profile.width, profile.height);
        d.m_Rotate = shortSide < longSide ? 1 : 0;
        WStrCopy(d.m_ResourceRoot, 257, FromUtf8(CQX_TEST_DATA).c_str());
        ASSERT_EQ(d.Init(nullptr, shortSide, longSide, 16, nullptr), 0);
        if (profile.width > profile.height)
            d.m_RotatedFrame -= 1;
        d.m_DesignWidth = 320;
        d.m_DesignHeight = 240;
        d.m_XScale = static_cast<float>(d.m_VWidth) / 320.0f;
        d.m_YScale = static_cast<float>(d.m_VHeight) / 240.0f;
        // The base font first, as the application loads it: the default font.
        base = d.LoadFont(u"Small Fonts6", u"ui", u"res.ark");
        man = std::make_unique<ssDlgMan>();
        now = 1000;
    }

    void Event(uint32_t message, uintptr_t wParam, uintptr_t lParam)
    {
        ssEvent ev;
        ev.message = message;
        ev.wParam = static_cast<uint32_t>(wParam);
        ev.lParam = static_cast<uint32_t>(lParam);
        ev.time = now;
        Manager().DispatchInput(ev);
    }
    // The stack the events go to and the display painted; a fixture with
    // an application object of its own gives its own.
    virtual ssDlgMan& Manager() { return *man; }
    virtual ssDisplayS16& Disp() { return *display; }
    // A key pressed and released within one tick.
    void Press(uint32_t key)
    {
        Event(ssMsgKeyDown, key, 0);
        now += 10;
        Event(ssMsgKeyUp, key, 0);
        now += 22;
    }
    void Down(int x, int y) { Event(ssMsgStylusDown, 1, ssPackPoint(x, y)); now += 32; }
    void MoveTo(int x, int y) { Event(ssMsgStylusMove, 1, ssPackPoint(x, y)); now += 32; }
    void Up(int x, int y) { Event(ssMsgStylusUp, 0, ssPackPoint(x, y)); now += 32; }
    void Tap(int x, int y)
    {
        Down(x, y);
        Up(x, y);
    }
    static ssPoint Centre(const ssWindow* w)
    {
        return {(w->m_Screen.left + w->m_Screen.right) / 2, (w->m_Screen.top + w->m_Screen.bottom) / 2};
    }
    void TapWindow(const ssWindow* w)
    {
        const ssPoint c = Centre(w);
        Tap(c.x, c.y);
    }

    // A plain full-screen dialog pushed on the manager (owned by it).
    RecordingDialog* PushPlain(uint32_t id = 500)
    {
        auto* dlg = new RecordingDialog;
        dlg->Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, id, 0);
        return dlg;
    }

    // Paints the top dialog into a frame and presents it; returns the
    // picture as the player sees it.
    std::vector<uint32_t> Paint(int& w, int& h)
    {
        Disp().BeginDraw();
        Manager().PaintTop();
        Disp().m_FullCopy = 1;
        Disp().Flip();
        Disp().EndDraw();
        return plat::Get().UprightPicture(w, h);
    }

    plat::HeadlessBackend* backend = nullptr;
    std::unique_ptr<ssDisplayS16> display;
    std::unique_ptr<ssDlgMan> man;
    ssFont* base = nullptr;
    uint32_t now = 1000;
};

inline bool ReadPng(const std::string& path, std::vector<uint32_t>& out, int& w, int& h)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    out.assign(static_cast<size_t>(w) * h, 0);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    for (uint32_t& p : out)
        p &= 0x00FFFFFF;
    return true;
}

// Compares a picture with the reviewed one in tests/fixtures/ui/<name>.png.
// CQX_GOLDEN_UPDATE=1 rewrites it (look at it before committing it); a
// mismatch writes the picture it got beside the build as
// ui-golden-<name>.png.
inline void CheckGolden(const std::vector<uint32_t>& pic, int w, int h, const std::string& name)
{
    const std::string path = std::string(CQX_TEST_FIXTURES) + "/ui/" + name + ".png";
    if (std::getenv("CQX_GOLDEN_UPDATE") != nullptr) {
        ASSERT_TRUE(plat::WritePng(path, pic.data(), w, h));
        return;
    }
    std::vector<uint32_t> want;
    int gw = 0, gh = 0;
    ASSERT_TRUE(ReadPng(path, want, gw, gh)) << "no golden " << path;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    size_t differing = 0;
    for (size_t i = 0; i < pic.size(); ++i)
        differing += pic[i] != want[i];
    if (differing != 0)
        plat::WritePng(std::string(CQX_BINARY_DIR) + "/ui-golden-" + name + ".png", pic.data(), w, h);
    EXPECT_EQ(differing, 0u) << name << ": the picture differs from its golden";
}

}  // namespace uitest
