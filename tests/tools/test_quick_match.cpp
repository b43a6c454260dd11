// The real program, headless, straight into a Quick Play match of 9-Ball
// against the computer: the player breaks by stylus alone (grab the cue,
// pull back, push through), the computer takes its turns, and the pictures
// show the shot happened and the turn passed. The same script gives the
// same pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

bool Load(const std::string& path, Picture& p)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    img.format = PNG_FORMAT_RGB;
    p.w = static_cast<int>(img.width);
    p.h = static_cast<int>(img.height);
    p.rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

// Share of the pixels in a rectangle that differ between two pictures.
double Changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
{
    int n = 0, d = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            d += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
    return n ? static_cast<double>(d) / n : 0;
}

// The turn marker (a yellow ball icon) beside a player's name.
bool MarkerAt(const Picture& p, int y)
{
    for (int x = 2; x < 20; ++x) {
        const uint8_t* c = p.At(x, y);
        if (c[0] > 180 && c[1] > 150 && c[2] < 90)
            return true;
    }
    return false;
}

class QuickMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/cqxqmXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    int Run(const std::string& name, const std::string& script)
    {
        const std::string path = dir + "/" + name + ".txt";
        std::ofstream(path) << script;
        const std::string cmd = "CQX_PLATFORM=headless CQX_QUICKMATCH=9-ball CQX_HOME='" + dir + "/home-" +
                                name + "' CQX_DATA='" CQX_TEST_DATA "' CQX_SCRIPT='" + path + "' '" CQX_PROGRAM
                                "' >'" + dir + "/" + name + ".log' 2>&1";
        return std::system(cmd.c_str());
    }
    std::string dir;
};

std::string Script(const std::string& out)
{
    // The cue shaft lies below the cue ball in the aiming view.
    return "wait 9000\n"
           "shot " + out + "/aim.png\n"
           "pendown 158 205\n"
           "penmove 158 205 158 235 300\n"
           "penmove 158 235 158 150 40\n"
           "penup 158 150\n"
           "wait 300\n"
           "shot " + out + "/struck.png\n"
           "wait 12000\n"
           "shot " + out + "/computer.png\n"
           "wait 12000\n"
           "shot " + out + "/later.png\n";
}

}  // namespace

TEST_F(QuickMatch, BreakByStylusThenTheComputerPlays)
{
    fs::create_directories(dir + "/a");
    fs::create_directories(dir + "/b");
    ASSERT_EQ(Run("a", Script(dir + "/a")), 0);
    Picture aim, struck, computer, later;
    ASSERT_TRUE(Load(dir + "/a/aim.png", aim));
    ASSERT_TRUE(Load(dir + "/a/struck.png", struck));
    ASSERT_TRUE(Load(dir + "/a/computer.png", computer));
    ASSERT_TRUE(Load(dir + "/a/later.png", later));
    ASSERT_EQ(aim.w, 320);
    ASSERT_EQ(aim.h, 240);
    // Player 1 aims first: the marker is on the first row of the HUD.
    EXPECT_TRUE(MarkerAt(aim, 8));
    EXPECT_FALSE(MarkerAt(aim, 20));
    // The stroke struck: the table below the HUD changed (the camera and
    // the balls).
    EXPECT_GT(Changed(aim, struck, 0, 40, 320, 240), 0.3);
    // The turn passed to the computer, which keeps playing.
    EXPECT_TRUE(MarkerAt(computer, 20));
    EXPECT_FALSE(MarkerAt(computer, 8));
    EXPECT_GT(Changed(computer, later, 0, 40, 320, 240), 0.001);

    // The same script gives the same pictures.
    ASSERT_EQ(Run("b", Script(dir + "/b")), 0);
    for (const char* name : {"aim.png", "struck.png", "computer.png", "later.png"}) {
        Picture x, y;
        ASSERT_TRUE(Load(dir + "/a/" + name, x));
        ASSERT_TRUE(Load(dir + "/b/" + name, y));
        EXPECT_EQ(x.rgb, y.rgb) << name;
    }
}
