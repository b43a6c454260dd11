// The game's title card in the real program, run headless: between the
// maker's card and the main menu the screen shows the card the asset
// builder made, with the game's one name (Cuestria, as the welcome pages and
// the credits call it) and its maker's. Compared with a stored picture that
// was looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gfx/GoldenPicture.h"
#include "tests/tools/ProgramRun.h"

namespace {

using TitleCard = ProgramRun;

TEST_F(TitleCard, NamesTheGameAsEveryOtherScreenDoes) {
    // The maker's card shows for the first three seconds, this one for the
    // next three.
    ASSERT_EQ(Run("wait 4500\nshot " + dir + "/title.png\n"), 0) << Read("out.txt");
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(golden::ReadPng(dir + "/title.png", pixels, w, h)) << Read("out.txt");
    golden::ExpectGolden("gfx", "title-card-320x240", pixels, w, h);
}

}  // namespace
