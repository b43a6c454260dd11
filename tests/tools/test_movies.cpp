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
    // Counts the pixels in a rectangle of the movie's own 320 x 240
    // coordinates (centred on the picture) that pass `test`.
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F test) const {
        const int ox = (w - 320) / 2, oy = (h - 240) / 2;
        int n = 0;
        for (int y = y0 + oy; y < y1 + oy; ++y)
            for (int x = x0 + ox; x < x1 + ox; ++x) {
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
        const int nameTop = pic.Count(100, 35, 220, 70, Red);
        const int nameBottom = pic.Count(100, 170, 220, 205, Red);
        const int clothLow = pic.Count(120, 160, 200, 195, Green);
        const int clothHigh = pic.Count(120, 45, 200, 80, Green);
        const int neonRight = pic.Count(250, 100, 275, 118, Red);
        const int neonLeft = pic.Count(45, 100, 70, 118, Red);
        EXPECT_GT(nameTop, 300) << screen;
        EXPECT_LT(nameBottom, 50) << screen;
        EXPECT_GT(clothLow, 300) << screen;
        EXPECT_LT(clothHigh, 50) << screen;
        EXPECT_GT(neonRight, neonLeft + 10) << screen;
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
