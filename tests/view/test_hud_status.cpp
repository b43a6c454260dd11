// The HUD's status line shown whole on every screen the game runs on: each
// control-state name, each hint of both sets and the computer's "Thinking"
// with its progress is drawn over the table, and the picture is compared
// with the same frame without it. Every character of the text must leave
// ink in its own columns (where the font's measured widths put it) and the
// whole text must end inside the bar's frame. A glyph that a smaller
// screen's font lost, or anything drawn over the line, leaves a character
// without ink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ssRand.h"
#include "pool/cqReferee.h"
#include "view/cqTableScene.h"

namespace {

struct Screen {
    const char* name;
    int width, height;
};
constexpr Screen kScreens[4] = {{"240x240", 240, 240}, {"240x320", 240, 320}, {"320x240", 320, 240},
                                {"480x640", 480, 640}};

// What the status line is asked to show.
struct Status {
    uint16_t state = 18;     // 18: no state name
    uint32_t hint = 12;      // 12: no hint
    uint8_t callMode = 0;
    int thinkA = 0, thinkB = 0;
};

class HudStatus {
public:
    explicit HudStatus(const Screen& screen)
    {
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        o.width = screen.width;
        o.height = screen.height;
        std::string err;
        ok = scene.Open(o, err);
        EXPECT_TRUE(ok) << err;
        if (!ok)
            return;
        cqPool& p = *scene.pool;
        SeedRand(5);
        p.NewRack(cqGameNineBall);
        p.m_GameType = cqGameNineBall;
        p.m_PlayMode = 1;
        p.m_PlayerNames[0] = "Ann";
        p.m_PlayerNames[1] = "Bob";
        p.m_Scene.hudShown = 1;
        p.m_Scene.ballsMoving = 0;
        scene.SetPreset("break");
    }

    std::vector<uint32_t> Draw(const Status& s)
    {
        cqPool& p = *scene.pool;
        p.m_ControlState = s.state;
        p.m_HintNumber = s.hint;
        p.m_PocketCallMode = s.callMode;
        p.m_Ai.thinking = s.thinkA != 0 || s.thinkB != 0;
        p.m_Ai.placementsLeft = s.thinkA;
        p.m_Ai.candidatesLeft = s.thinkB;
        scene.view.m_Changed = 1;
        scene.Render();
        scene.Render();
        return scene.Upright(w, h);
    }

    // Checks one text drawn at logical x = 0xB000 of the width on the row
    // starting at y: against the picture without it, each character's
    // columns hold text ink, and the text ends inside the frame.
    void ExpectWhole(const std::u16string& text, int y, const std::vector<uint32_t>& with,
                     const std::vector<uint32_t>& without)
    {
        cqPool& p = *scene.pool;
        ssFont* font = p.m_Fonts[0];
        ASSERT_NE(font, nullptr);
        const std::string ascii(text.begin(), text.end());
        SCOPED_TRACE("\"" + ascii + "\"");
        const int x0 = static_cast<int>((static_cast<int64_t>(0xB000) * w) >> 16);
        int textW = 0, textH = 0;
        scene.display.MeasureText(font, text.c_str(), &textW, &textH, 0);
        // Trailing spaces pad; the inked part must end inside the frame's
        // right side (two pixels).
        std::u16string trimmed = text;
        while (!trimmed.empty() && trimmed.back() == u' ')
            trimmed.pop_back();
        int inkW = 0, unused = 0;
        scene.display.MeasureText(font, trimmed.c_str(), &inkW, &unused, 0);
        EXPECT_LE(x0 + inkW, w - 2) << "the text runs past the bar's frame";
        // Text ink: a pixel brought at least 40 % of the way to the text's
        // white (a glyph's core; a stroke smeared thin stays below it, and
        // the dark shadow never reaches it).
        auto ink = [&](int x, int yy) {
            if (x < 0 || x >= w || yy < 0 || yy >= h)
                return false;
            const uint32_t a = with[static_cast<size_t>(yy) * w + x], b = without[static_cast<size_t>(yy) * w + x];
            auto lum = [](uint32_t c) { return static_cast<int>(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)); };
            return (lum(a) - lum(b)) * 5 >= (765 - lum(b)) * 2 && lum(a) > lum(b);
        };
        int x = x0;
        for (size_t i = 0; i < trimmed.size(); ++i) {
            const char16_t one[2] = {trimmed[i], 0};
            int cw = 0, ch = 0;
            scene.display.MeasureText(font, one, &cw, &ch, 0);
            if (trimmed[i] != u' ') {
                EXPECT_GT(cw, 0) << "character " << i << " '" << static_cast<char>(trimmed[i]) << "' has no width";
                bool found = false;
                for (int cx = x; cx < x + cw && !found; ++cx)
                    for (int yy = y; yy < y + textH && !found; ++yy)
                        found = ink(cx, yy);
                EXPECT_TRUE(found) << "character " << i << " '" << static_cast<char>(trimmed[i]) << "' at x " << x
                                   << " width " << cw << " left no ink";
            }
            x += cw;
        }
        // Nothing of it is drawn past its measured end.
        for (int cx = x0 + inkW + 2; cx < w - 3; ++cx)
            for (int yy = y; yy < y + textH; ++yy)
                ASSERT_FALSE(ink(cx, yy)) << "ink past the text's end at x " << cx;
    }

    cqTableScene scene;
    bool ok = false;
    int w = 0, h = 0;
};

}  // namespace

// Every state name (the call-pocket state shows its own prompt instead and
// the computer's "Thinking"), every hint of both sets, and "Thinking" with
// the widest progress figures, on every screen profile.
TEST(HudStatusLine, EveryStatusTextIsShownWholeOnEveryScreen)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        HudStatus hud(screen);
        if (!hud.ok)
            return;
        cqPool& p = *hud.scene.pool;
        const int hh = hud.scene.display.m_VHeight;
        const int y1 = static_cast<int>((static_cast<int64_t>(0x666) * hh) >> 16);
        const int y2 = static_cast<int>((static_cast<int64_t>(((p.m_StatusRow + 6) << 16) / 240) * hh) >> 16);
        const std::vector<uint32_t> blank = hud.Draw(Status{});
        for (uint16_t state = 0; state < cqControlStates; ++state) {
            if (state == 13 || state == 14)
                continue;
            Status s;
            s.state = state;
            hud.ExpectWhole(p.m_ControlStateName[state], y1, hud.Draw(s), blank);
        }
        for (uint8_t set = 0; set < 2; ++set)
            for (uint32_t hint = 1; hint < 12; ++hint) {
                Status s;
                s.hint = hint;
                s.callMode = set;
                hud.ExpectWhole(p.m_Hints[set][hint], y2, hud.Draw(s), blank);
            }
        Status thinking;
        thinking.state = 13;
        thinking.thinkA = 99;
        thinking.thinkB = 99;
        const std::vector<uint32_t> pic = hud.Draw(thinking);
        hud.ExpectWhole(u"Thinking", y1, pic, blank);
        hud.ExpectWhole(u"[99/99]", y2, pic, blank);
    }
}
