// The window's zoom: by default the largest whole zoom at which the upright
// picture fits the usable desktop; CQX_ZOOM overrides it.
#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
