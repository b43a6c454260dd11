// The real program, headless, in a Quick Play match of 9-Ball that the
// computer breaks: while it thinks out its break the status line says
// "Thinking" (a still table and no word looked like a hang), and the word
// is gone once it strokes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ShotRun.h"

namespace {

// The status line: the right of the HUD's first row, below its light top
// edge.
constexpr int kStatusX0 = 200, kStatusX1 = 316, kStatusY0 = 3, kStatusY1 = 16;

std::vector<uint32_t> StatusLine(const std::vector<uint32_t>& pic)
{
    std::vector<uint32_t> out;
    for (int y = kStatusY0; y < kStatusY1; ++y)
        for (int x = kStatusX0; x < kStatusX1; ++x)
            out.push_back(pic[static_cast<size_t>(y) * 320 + x]);
    return out;
}

// Light (text) pixels of the status line.
int Lit(const std::vector<uint32_t>& line)
{
    int n = 0;
    for (uint32_t p : line)
        n += (p & 0x808080) == 0x808080;
    return n;
}

// The player to shoot has the name in yellow: the second name is the
// computer's.
bool ComputerToShoot(const std::vector<uint32_t>& pic)
{
    for (int y = 18; y < 33; ++y)
        for (int x = 20; x < 80; ++x) {
            const uint32_t c = pic[static_cast<size_t>(y) * 320 + x];
            if (((c >> 16) & 0xFF) >= 160 && ((c >> 8) & 0xFF) >= 140 && (c & 0xFF) < 90)
                return true;
        }
    return false;
}

class BreakThinking : public ShotRun {};

}  // namespace

TEST_F(BreakThinking, StatusLineSaysThinkingWhileTheComputerThinksOutItsBreak)
{
    // The coin toss of the headless clock gives the computer the break; its
    // turn starts some six seconds in, after the splash screens and the
    // camera's flight. A picture every 50 ms from 5 s to 9 s.
    constexpr int kShots = 80;
    std::string script = "wait 5000\n";
    for (int i = 0; i < kShots; ++i)
        script += "shot s" + std::to_string(i) + ".png\nwait 50\n";
    ASSERT_EQ(Run(script, "CQX_QUICKMATCH=9-ball"), 0) << Read("out.txt");
    // Every picture is there, at the screen's size: one missing or of
    // another size fails the test.
    std::vector<std::vector<uint32_t>> pics;
    for (int i = 0; i < kShots; ++i) {
        const std::string name = "s" + std::to_string(i) + ".png";
        std::vector<uint32_t> pic;
        int w = 0, h = 0;
        ASSERT_TRUE(uitest::ReadPng(dir + "/" + name, pic, w, h)) << "no picture " << name;
        ASSERT_EQ(w, 320) << name;
        ASSERT_EQ(h, 240) << name;
        pics.push_back(std::move(pic));
    }
    int first = -1, last = -1;
    for (int i = 0; i < kShots; ++i)
        if (ComputerToShoot(pics[i]) && Lit(StatusLine(pics[i])) > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    ASSERT_GE(first, 0) << "no picture of the computer's turn says anything on the status line";
    // The word, as reviewed.
    uitest::CheckGolden(StatusLine(pics[first]), kStatusX1 - kStatusX0, kStatusY1 - kStatusY0,
                        "e2e-break-thinking");
    // It stays while the think goes on, then the stroke: the word is gone.
    for (int i = first; i <= last; ++i)
        EXPECT_EQ(StatusLine(pics[i]), StatusLine(pics[first])) << i;
    ASSERT_LT(last + 1, kShots) << "the think never ended within the shots";
    EXPECT_EQ(Lit(StatusLine(pics[last + 1])), 0);
}
