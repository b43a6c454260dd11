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

// Whose turn the HUD shows: the player to shoot has the name in yellow
// (the ball icon beside it shows the ball on, whatever its colour).
bool TurnMarked(const Picture& p, int player)
{
    const int top = player == 0 ? 2 : 18;
    for (int y = top; y < top + 15; ++y)
        for (int x = 20; x < 80; ++x) {
            const uint8_t* c = p.At(x, y);
            if (c[0] >= 160 && c[1] >= 140 && c[2] < 90)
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
    int Run(const std::string& name, const std::string& script, const std::string& match = "9-ball",
            const std::string& env = "")
    {
        const std::string path = dir + "/" + name + ".txt";
        std::ofstream(path) << script;
        const std::string cmd = env + " CQX_PLATFORM=headless CQX_QUICKMATCH=" + match + " CQX_HOME='" + dir + "/home-" +
                                name + "' CQX_DATA='" CQX_TEST_DATA "' CQX_SCRIPT='" + path + "' '" CQX_PROGRAM
                                "' >'" + dir + "/" + name + ".log' 2>&1";
        return std::system(cmd.c_str());
    }
    std::string dir;
};

std::string Script(const std::string& out)
{
    // The coin toss of the headless clock gives the computer the break;
    // the cue shaft lies below the cue ball in the aiming view.
    return "wait 9000\n"
           "shot " + out + "/break.png\n"
           // The computer's break is thought out over many frames, each
           // within its share of the frame's time.
           "wait 29000\n"
           "shot " + out + "/aim.png\n"
           "pendown 158 205\n"
           "penmove 158 205 158 235 300\n"
           "penmove 158 235 158 150 40\n"
           "penup 158 150\n"
           "wait 300\n"
           "shot " + out + "/struck.png\n"
           // The player pots a ball and strokes once more the same way.
           "wait 12000\n"
           "pendown 158 205\n"
           "penmove 158 205 158 235 300\n"
           "penmove 158 235 158 150 40\n"
           "penup 158 150\n"
           // The player's second shot ends in a foul; the computer is at the
           // table well before the time of a shot played at normal speed.
           "wait 12000\n"
           "shot " + out + "/computer.png\n"
           "wait 12000\n"
           "shot " + out + "/later.png\n";
}

// Share of the pixels in a rectangle that are black.
double Black(const Picture& p, int x0, int y0, int x1, int y1)
{
    int n = 0, black = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const uint8_t* c = p.At(x, y);
            black += c[0] == 0 && c[1] == 0 && c[2] == 0;
        }
    return n ? static_cast<double>(black) / n : 0;
}

}  // namespace

TEST_F(QuickMatch, ComputerBreaksThenAStrokeByStylusThenTheComputerAgain)
{
    fs::create_directories(dir + "/a");
    fs::create_directories(dir + "/b");
    ASSERT_EQ(Run("a", Script(dir + "/a")), 0);
    const char* const names[] = {"break.png", "aim.png", "struck.png", "computer.png", "later.png"};
    Picture pic[5];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Load(dir + "/a/" + names[i], pic[i])) << names[i];
    const Picture &brk = pic[0], &aim = pic[1], &struck = pic[2], &computer = pic[3], &later = pic[4];
    ASSERT_EQ(aim.w, 320);
    ASSERT_EQ(aim.h, 240);
    // The computer breaks: the second name of the HUD is lit.
    EXPECT_TRUE(TurnMarked(brk, 1));
    EXPECT_FALSE(TurnMarked(brk, 0));
    // Then the player aims.
    EXPECT_TRUE(TurnMarked(aim, 0));
    EXPECT_FALSE(TurnMarked(aim, 1));
    // The stroke struck: the table below the HUD changed (the camera and
    // the balls).
    EXPECT_GT(Changed(aim, struck, 0, 40, 320, 240), 0.3);
    // The turn passed to the computer, which keeps playing.
    EXPECT_TRUE(TurnMarked(computer, 1));
    EXPECT_FALSE(TurnMarked(computer, 0));
    EXPECT_GT(Changed(computer, later, 0, 40, 320, 240), 0.001);

    // The same script gives the same pictures.
    ASSERT_EQ(Run("b", Script(dir + "/b")), 0);
    for (const char* name : names) {
        Picture x, y;
        ASSERT_TRUE(Load(dir + "/a/" + name, x));
        ASSERT_TRUE(Load(dir + "/b/" + name, y));
        EXPECT_EQ(x.rgb, y.rgb) << name;
    }
}

// Headless, the toss and the rack are the same at every run of a script, so
// its pictures repeat; CQX_SEED deals them anew, alike at every run again.
TEST_F(QuickMatch, TossAndRackRepeatHeadlessAndFollowTheSeed)
{
    auto table = [this](const std::string& name, const std::string& env) {
        fs::create_directories(dir + "/" + name);
        const std::string out = dir + "/" + name + "/table.png";
        // The toss's winner at the table, the rack seen beyond the cue ball
        // (or already broken by the computer).
        EXPECT_EQ(Run(name, "wait 12000\nshot " + out + "\n", "10-ball", env), 0) << name;
        Picture p;
        EXPECT_TRUE(Load(out, p)) << name;
        return p.rgb;
    };
    const std::vector<uint8_t> first = table("a", "");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(table("b", "") == first) << "two headless runs dealt apart";
    const std::vector<uint8_t> seeded = table("c", "CQX_SEED=1");
    EXPECT_TRUE(table("d", "CQX_SEED=1") == seeded) << "two runs of one seed dealt apart";
    EXPECT_FALSE(seeded == first) << "the seed changed nothing";
}

// The seeds at both ends of CQX_SEED's range, 0 and 4294967295, are taken
// (one past the end is refused, with the other bad settings) and each deals
// its own game, the same at every start.
TEST_F(QuickMatch, SeedsAtTheEndsOfTheRangeDealAlikeAtEveryStart)
{
    auto table = [this](const std::string& name, const std::string& seed) {
        fs::create_directories(dir + "/" + name);
        const std::string out = dir + "/" + name + "/table.png";
        EXPECT_EQ(Run(name, "wait 12000\nshot " + out + "\n", "10-ball", "CQX_SEED=" + seed), 0)
            << "CQX_SEED=" << seed << " refused";
        Picture p;
        EXPECT_TRUE(Load(out, p)) << name;
        return p.rgb;
    };
    const std::vector<uint8_t> least = table("least", "0");
    const std::vector<uint8_t> most = table("most", "4294967295");
    ASSERT_FALSE(least.empty());
    ASSERT_FALSE(most.empty());
    EXPECT_TRUE(table("least-again", "0") == least) << "two runs of seed 0 dealt apart";
    EXPECT_TRUE(table("most-again", "4294967295") == most) << "two runs of seed 4294967295 dealt apart";
    EXPECT_FALSE(least == most) << "the two seeds dealt one game";
}

// Practice by keys alone: the stroke key (the Game API B key, backspace on
// the desktop) held and let go strikes; Enter skips the shot to its end.
// The scripts below wait 12 s: the splash screens take 6.5 s and the first
// turn's camera flight 4 s more, and keys act only once it has landed.
TEST_F(QuickMatch, PracticeShotByKeysAndSkip)
{
    const std::string out = dir + "/k";
    fs::create_directories(out);
    const std::string script = "wait 12000\n"
                               "shot " + out + "/aim.png\n"
                               "down backspace\n"
                               "wait 500\n"
                               "shot " + out + "/drawn.png\n"
                               "up backspace\n"
                               "wait 200\n"
                               "shot " + out + "/moving.png\n"
                               "press enter\n"
                               "wait 100\n"
                               "shot " + out + "/skipped.png\n"
                               "wait 6000\n"
                               "shot " + out + "/later.png\n";
    ASSERT_EQ(Run("k", script, "9-ball:practice"), 0);
    Picture aim, drawn, moving, skipped, later;
    ASSERT_TRUE(Load(out + "/aim.png", aim));
    ASSERT_TRUE(Load(out + "/drawn.png", drawn));
    ASSERT_TRUE(Load(out + "/moving.png", moving));
    ASSERT_TRUE(Load(out + "/skipped.png", skipped));
    ASSERT_TRUE(Load(out + "/later.png", later));
    // The held key draws the cue back: only the lower part (the cue)
    // changes.
    EXPECT_GT(Changed(aim, drawn, 100, 150, 220, 240), 0.01);
    EXPECT_LT(Changed(aim, drawn, 0, 40, 320, 100), 0.01);
    // Let go: the shot plays from the turn camera.
    EXPECT_GT(Changed(aim, moving, 0, 40, 320, 240), 0.3);
    // Enter ended it at once, and the camera goes back to aiming at the
    // cue ball where it stopped.
    EXPECT_GT(Changed(moving, skipped, 0, 40, 320, 240), 0.001);
    EXPECT_GT(Changed(moving, later, 0, 40, 320, 240), 0.3);
    EXPECT_GT(Changed(aim, later, 0, 40, 320, 240), 0.1);
}

// The menu key opens the in-game menu over the match; Enter on its first
// entry (Resume) closes it and, once the camera has flown back to the aim
// (1.5 s), the match is back as it was.
TEST_F(QuickMatch, MenuKeyOpensTheInGameMenuAndResumeReturns)
{
    const std::string out = dir + "/m";
    fs::create_directories(out);
    const std::string script = "wait 12000\n"
                               "shot " + out + "/aim.png\n"
                               "press escape\n"
                               "wait 300\n"
                               "shot " + out + "/menu.png\n"
                               "press enter\n"
                               "wait 2000\n"
                               "shot " + out + "/resumed.png\n";
    ASSERT_EQ(Run("m", script, "9-ball:practice"), 0);
    Picture aim, menu, resumed;
    ASSERT_TRUE(Load(out + "/aim.png", aim));
    ASSERT_TRUE(Load(out + "/menu.png", menu));
    ASSERT_TRUE(Load(out + "/resumed.png", resumed));
    // The menu covers the middle of the table.
    EXPECT_GT(Changed(aim, menu, 100, 60, 220, 180), 0.5);
    // Resumed: the menu is gone and the aiming view is back.
    EXPECT_GT(Changed(menu, resumed, 100, 60, 220, 180), 0.5);
    EXPECT_LT(Changed(aim, resumed, 0, 40, 320, 240), 0.05);
}

// Room Graphics saved from the in-game menu's settings shows at once: back
// at the table after Save, the wall behind it is gone (the table on black)
// and, enabled again, back as it was.
TEST_F(QuickMatch, RoomGraphicsSavedInTheInGameMenuShowsAtOnce)
{
    const std::string out = dir + "/r";
    fs::create_directories(out);
    // The menu's Settings tapped; Room Graphics is two below Volume.
    const auto roomGraphics = [](const char* arrow) {
        return std::string("press escape\nwait 300\ntap 160 134\nwait 300\npress down\npress down\npress ") + arrow +
               "\nwait 100\npress 3\nwait 2000\n";
    };
    const std::string script = "wait 12000\nshot " + out + "/room.png\n" + roomGraphics("left") + "shot " + out +
                               "/dark.png\n" + roomGraphics("right") + "shot " + out + "/again.png\n";
    ASSERT_EQ(Run("r", script, "9-ball:practice"), 0);
    Picture room, dark, again;
    ASSERT_TRUE(Load(out + "/room.png", room));
    ASSERT_TRUE(Load(out + "/dark.png", dark));
    ASSERT_TRUE(Load(out + "/again.png", again));
    // The wall between the HUD and the far rail.
    EXPECT_LT(Black(room, 0, 36, 320, 76), 0.05);
    EXPECT_GT(Black(dark, 0, 36, 320, 76), 0.95) << "the room is still drawn after Disable was saved";
    EXPECT_LT(Black(again, 0, 36, 320, 76), 0.05) << "no room after Enable was saved";
    EXPECT_LT(Changed(room, again, 0, 20, 320, 240), 0.05);
}
