// The overhead view in the real program, headless, on the square 240 x 240
// screen: the whole table shows, its cloth and all four corner pockets
// inside the picture, as on the design screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShotRun.h"

namespace {

using Overview = ShotRun;

bool Cloth(uint32_t c)
{
    const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return g > r + 30 && g > b + 30;
}
bool Pocket(uint32_t c) { return (c >> 16 & 255) < 24 && (c >> 8 & 255) < 24 && (c & 255) < 24; }

TEST_F(Overview, TheWholeTableShowsOnTheSquareScreen)
{
    // Space held shows the table from above.
    ASSERT_EQ(Run("wait 10000\ndown space\nwait 500\nshot over.png\nup space\nwait 100\n",
                  "CQX_SCREEN=240x240 CQX_QUICKMATCH=9-ball:practice"),
              0)
        << Read("out.txt");
    std::vector<uint32_t> pic;
    int w = 0, h = 0;
    ASSERT_TRUE(uitest::ReadPng(dir + "/over.png", pic, w, h));
    ASSERT_EQ(w, 240);
    ASSERT_EQ(h, 240);
    auto at = [&](int x, int y) { return pic[static_cast<size_t>(y) * w + x]; };
    // The cloth's extent, between the HUD and the button bar.
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 40; y < h - 40; ++y)
        for (int x = 0; x < w; ++x)
            if (Cloth(at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no cloth";
    EXPECT_GT(right - left, w / 2);
    // The rails round the cloth show on both sides, and each corner pocket
    // lies whole inside the picture just beyond a corner of the cloth.
    const int rail = 6;
    EXPECT_GE(left, rail);
    EXPECT_LE(right, w - 1 - rail);
    for (int cx : {left, right})
        for (int cy : {top, bottom}) {
            const int dx = cx == left ? -1 : 1, dy = cy == top ? -1 : 1;
            int dark = 0;
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12; ++j) {
                    const int x = cx + dx * i, y = cy + dy * j;
                    if (x >= 0 && x < w && y >= 0 && y < h)
                        dark += Pocket(at(x, y));
                }
            EXPECT_GT(dark, 10) << "no pocket by the cloth's corner " << cx << "," << cy;
        }
    for (int y = top - 10; y <= bottom + 10; ++y)
        for (int x : {0, w - 1})
            EXPECT_FALSE(Pocket(at(x, y))) << "a pocket cut at the edge at " << x << "," << y;
}

}  // namespace
