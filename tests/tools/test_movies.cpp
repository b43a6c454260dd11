// The movies in the real program, run headless: a room movie shows upright
// on each screen profile (portrait held sideways, landscape, square, 12-bit),
// and a key cuts it short.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ProgramRun.h"

namespace {

struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    bool Load(const std::string& path) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&img, path.c_str()))
            return false;
        img.format = PNG_FORMAT_RGB;
        px.resize(PNG_IMAGE_SIZE(img));
        w = static_cast<int>(img.width);
        h = static_cast<int>(img.height);
        return png_image_finish_read(&img, nullptr, px.data(), 0, nullptr) != 0;
    }
    // The movie's 304 x 224 pixels as shown: doubled when `scale` is 2,
    // shrunk whole (keeping the aspect) on a screen too small for them.
    double Fit(int scale) const { return std::min({static_cast<double>(scale), w / 304.0, h / 224.0}); }
    int ShownWidth(int scale) const { return static_cast<int>(std::lround(304 * Fit(scale))); }
    int ShownHeight(int scale) const { return static_cast<int>(std::lround(224 * Fit(scale))); }
    // Counts the pixels in a rectangle of the movie's drawing (320 x 240,
    // shown as above, centred on the picture) that pass `test`.
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F test, int scale = 1) const {
        const double sx = 304.0 / 320 * Fit(scale), sy = 224.0 / 240 * Fit(scale);
        const int ox = (w - ShownWidth(scale)) / 2, oy = (h - ShownHeight(scale)) / 2;
        int n = 0;
        for (int y = oy + static_cast<int>(y0 * sy); y < oy + static_cast<int>(y1 * sy); ++y)
            for (int x = ox + static_cast<int>(x0 * sx); x < ox + static_cast<int>(x1 * sx); ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                n += test(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }
};

bool Red(int r, int g, int b) { return r > 110 && g < 90 && b < 100; }
bool Green(int r, int g, int b) { return g > r + 15 && g > b + 10; }

using Movies = ProgramRun;

// Drossway's movie 4.5 s in: its name in red across the top, the table's
// green cloth low in the middle, the red neon sign on the right.
TEST_F(Movies, ARoomMovieShowsUprightOnEveryProfile) {
    for (const char* screen : {"240x320", "320x240", "240x240", "320x240x12", "480x640"}) {
        ASSERT_EQ(Run("wait 6200\nwait 4500\nshot f.png\n",
                      std::string("CQX_MOVIE=1 CQX_SCREEN=") + screen),
                  0)
            << screen << Read("out.txt");
        Rgb pic;
        ASSERT_TRUE(pic.Load(dir + "/f.png")) << screen;
        // The logical screen 640 wide shows the movie doubled.
        const int s = std::string(screen) == "480x640" ? 2 : 1;
        const double area = pic.Fit(s) * pic.Fit(s);  // pixels per shown movie pixel
        const int nameTop = pic.Count(100, 35, 220, 70, Red, s);
        const int nameBottom = pic.Count(100, 170, 220, 205, Red, s);
        const int clothLow = pic.Count(120, 160, 200, 195, Green, s);
        const int clothHigh = pic.Count(120, 45, 200, 80, Green, s);
        const int neonRight = pic.Count(250, 100, 275, 118, Red, s);
        const int neonLeft = pic.Count(45, 100, 70, 118, Red, s);
        EXPECT_GT(nameTop, 250 * area) << screen;
        EXPECT_LT(nameBottom, 50 * area) << screen;
        EXPECT_GT(clothLow, 250 * area) << screen;
        EXPECT_LT(clothHigh, 50 * area) << screen;
        EXPECT_GT(neonRight, neonLeft + 10 * area) << screen;
        // The whole width shows: the picture reaches both sides of a screen
        // narrower than the movie, with dark bands above and below it.
        if (pic.w < 304) {
            const int top = (pic.h - pic.ShownHeight(s)) / 2, bottom = top + pic.ShownHeight(s);
            auto lit = [&](int x, int y0, int y1) {
                int n = 0;
                for (int y = y0; y < y1; ++y) {
                    const uint8_t* p = &pic.px[(static_cast<size_t>(y) * pic.w + x) * 3];
                    n += p[0] + p[1] + p[2] > 0 ? 1 : 0;  // anything but the cleared screen
                }
                return n;
            };
            EXPECT_EQ(pic.ShownWidth(s), pic.w) << screen;
            EXPECT_GT(lit(0, top, bottom), (bottom - top) / 3) << screen;
            EXPECT_GT(lit(pic.w - 1, top, bottom), (bottom - top) / 3) << screen;
            for (int x = 0; x < pic.w; x += 7)
                EXPECT_EQ(lit(x, 0, top - 1) + lit(x, bottom + 1, pic.h), 0) << screen << " column " << x;
        }
        // Doubled, the movie covers all but a border of the screen.
        if (s == 2) {
            EXPECT_GT(pic.Count(-16, -16, 336, 256, [](int r, int g, int b) { return r + g + b > 0; }, 2),
                      600 * 440);
        }
    }
}

TEST_F(Movies, AKeyOrATapCutsTheMovieShort) {
    // Playing on, the picture keeps changing; cut short, nothing more of
    // the movie is shown (the menus draw next).
    const std::string shots = "wait 1000\nshot b.png\nwait 1000\nshot c.png\n";
    ASSERT_EQ(Run("wait 7200\n" + shots, "CQX_MOVIE=0"), 0) << Read("out.txt");
    EXPECT_FALSE(Read("b.png") == Read("c.png"));
    for (const char* cut : {"press enter\n", "tap 100 100\n"}) {
        ASSERT_EQ(Run(std::string("wait 7200\n") + cut + shots, "CQX_MOVIE=0"), 0) << Read("out.txt");
        EXPECT_GT(Read("b.png").size(), 1000u);
        EXPECT_TRUE(Read("b.png") == Read("c.png")) << cut;
    }
}

}  // namespace
