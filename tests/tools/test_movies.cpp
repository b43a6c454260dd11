// The movies in the real program, run headless: a room movie shows upright
// on each screen profile (portrait held sideways, landscape, square, 12-bit),
// and a key cuts it short.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // Counts the pixels in a rectangle of the movie's drawing (320 x 240,
    // shown as 304 x 224 pixels, doubled when `scale` is 2, centred on the
    // picture) that pass `test`.
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F test, int scale = 1) const {
        const double sx = 304.0 / 320 * scale, sy = 224.0 / 240 * scale;
        const int ox = (w - 304 * scale) / 2, oy = (h - 224 * scale) / 2;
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
        const int nameTop = pic.Count(100, 35, 220, 70, Red, s);
        const int nameBottom = pic.Count(100, 170, 220, 205, Red, s);
        const int clothLow = pic.Count(120, 160, 200, 195, Green, s);
        const int clothHigh = pic.Count(120, 45, 200, 80, Green, s);
        const int neonRight = pic.Count(250, 100, 275, 118, Red, s);
        const int neonLeft = pic.Count(45, 100, 70, 118, Red, s);
        EXPECT_GT(nameTop, 250 * s * s) << screen;
        EXPECT_LT(nameBottom, 50 * s * s) << screen;
        EXPECT_GT(clothLow, 250 * s * s) << screen;
        EXPECT_LT(clothHigh, 50 * s * s) << screen;
        EXPECT_GT(neonRight, neonLeft + 10 * s * s) << screen;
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
