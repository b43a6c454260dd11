// The window's zoom: by default the largest whole zoom at which the upright
// picture fits the usable desktop; CQX_ZOOM overrides it. The picture is
// shown in the window's pixels at that zoom, nearest neighbour.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "platform/Platform.h"

namespace {

TEST(WindowFit, LargestWholeZoomThatFitsTheUsableDesktop) {
    struct Case {
        int w, h, usableW, usableH, zoom;
    } const cases[] = {
        {640, 480, 1280, 1024, 2},  // 480x640 held sideways; zoom 3 (1920x1440) overflows
        {640, 480, 1280, 960, 2},   // exactly the desktop
        {640, 480, 1279, 1024, 1},  // one pixel short of zoom 2
        {320, 240, 1920, 1053, 4},  // 1920x1080 less a panel: zoom 5 is 1200 high
        {240, 240, 1366, 740, 3},
        {320, 240, 960, 720, 3},
        {640, 480, 600, 400, 1},    // nothing fits: still a window, at 1
        {320, 240, 7680, 4320, plat::kMaxZoom},
        {320, 240, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::FitZoom(c.w, c.h, c.usableW, c.usableH), c.zoom)
            << c.w << "x" << c.h << " on " << c.usableW << "x" << c.usableH;
}

TEST(WindowFit, ZoomSettingOverridesTheFit) {
    struct Case {
        const char* value;  // null: unset
        int zoom;           // 0: fit the desktop
    } const cases[] = {{nullptr, 0}, {"", 0}, {"1", 1}, {"5", 5}, {"8", 8},
                       {"0", 0},     {"9", 0}, {"3x", 0}, {"-2", 0}};
    for (const Case& c : cases) {
        if (c.value != nullptr)
            setenv("CQX_ZOOM", c.value, 1);
        else
            unsetenv("CQX_ZOOM");
        EXPECT_EQ(plat::ProfileFromEnvironment().zoom, c.zoom) << (c.value ? c.value : "unset");
    }
    unsetenv("CQX_ZOOM");
}

TEST(WindowFit, PictureIsZoomedFromTheTopLeftCutAndSurroundedByBlack) {
    // A 5 x 3 picture of distinct pixels.
    const int w = 5, h = 3;
    std::vector<uint32_t> pic(w * h);
    for (int i = 0; i < w * h; ++i)
        pic[i] = 0x010203u * static_cast<uint32_t>(i + 1);
    struct Case {
        int zoom, destW, destH, pitch;
    } const cases[] = {
        {1, 5, 3, 5},    // as it is
        {2, 10, 6, 10},  // the window the zoom asks for
        {3, 15, 9, 17},  // rows with padding after them
        {2, 13, 8, 13},  // a window grown: black right and below
        {3, 8, 7, 9},    // a window shrunk: cut inside a square
        {4, 1, 1, 1},
    };
    const uint32_t kPadding = 0xDEADBEEF;
    for (const Case& c : cases) {
        std::vector<uint32_t> dest(static_cast<size_t>(c.pitch) * c.destH, kPadding);
        plat::ZoomPicture(pic.data(), w, h, c.zoom, dest.data(), c.destW, c.destH, c.pitch);
        for (int y = 0; y < c.destH; ++y) {
            for (int x = 0; x < c.pitch; ++x) {
                uint32_t want = kPadding;
                if (x < c.destW) {
                    const int px = x / c.zoom, py = y / c.zoom;
                    want = px < w && py < h ? pic[py * w + px] : 0;
                }
                ASSERT_EQ(dest[static_cast<size_t>(y) * c.pitch + x], want)
                    << "zoom " << c.zoom << " into " << c.destW << "x" << c.destH << " at " << x
                    << "," << y;
            }
        }
    }
}

}  // namespace
