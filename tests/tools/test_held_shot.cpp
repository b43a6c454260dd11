// The shot being set up, through the real program headless: a Quick Play
// 9-Ball match between two players, the cue turned, the view raised and
// brought nearer, English and elevation set by keys (given to them in the
// key table of the preferences file). The in-game menu opened and resumed
// leaves the picture as it was; the match put on hold saves the aim, the
// English, the elevation and the aiming camera of that shot, as closing
// the window there saves them. Started again, the match resumes on the
// same picture, and held again at once it saves the same shot.
#include <string>
#include <vector>

#include "ShotRun.h"
#include "app/cqSave.h"

namespace {

// Where "Put Game On Hold" is in the in-game menu on the 320x240 screen.
constexpr const char* kTapHold = "tap 160 59\n";

// The first turn's flight landed, the shot is set up: the cue turned left,
// the view raised and zoomed in, English left and up, the butt raised.
const std::string kSetUp =
    "wait 13000\n"
    "down left\nwait 600\nup left\n"
    "down up\nwait 200\nup up\n"
    "down z\nwait 100\nup z\n"
    "down j\nwait 300\nup j\n"
    "down i\nwait 200\nup i\n"
    "down u\nwait 300\nup u\n"
    "wait 200\nshot aimed.png\n";

class HeldShot : public ShotRun {
protected:
    void RunScript(const std::string& script, const std::string& env = "")
    {
        ASSERT_EQ(Run(script, env), 0) << Read("out.txt");
    }
    // The shot the held match's stream keeps: the cue-tip offset x and y,
    // the elevation, the aim angle and the aiming camera (marker, distance,
    // pitch).
    std::vector<uint8_t> HeldShotBytes()
    {
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        if (!LoadQuickPlayFile(stream, setup, cqSaveFolders{Home(), ""})) {
            ADD_FAILURE() << "no held match";
            return {};
        }
        std::vector<uint8_t> out(stream + 48, stream + 56);
        out.insert(out.end(), stream + 60, stream + 64);
        out.insert(out.end(), stream + 736, stream + 750);
        return out;
    }
    // The preferences file of a first start, its key table given keys for
    // zoom in (Z), tip left (J), tip up (I) and raising the butt (U).
    void GiveShotKeys()
    {
        std::system(("rm -rf " + Home()).c_str());
        RunScript("wait 100\nquit\n");
        const cqSaveFolders folders{Home(), ""};
        cqPrefs prefs;
        uint32_t tag = 0;
        cqKeyTable keys;
        ASSERT_EQ(LoadPrefs(prefs, tag, keys, plat::GXKeyList{}, folders), cqLoadResult::Loaded);
        keys.keys[12] = 'Z';
        keys.keys[18] = 'J';
        keys.keys[20] = 'I';
        keys.keys[22] = 'U';
        ASSERT_TRUE(SavePrefs(prefs, tag, keys, folders));
    }
};

int32_t I32At(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

}  // namespace

TEST_F(HeldShot, MenuHoldAndResumeKeepTheShotBeingSetUp)
{
    const std::string quick = "CQX_QUICKMATCH=9-ball:human";
    // The reference: the window closed on the shot set up saves it.
    GiveShotKeys();
    if (HasFatalFailure())
        return;
    RunScript(kSetUp + "quit\n", quick);
    const std::vector<uint8_t> closed = HeldShotBytes();
    ASSERT_EQ(closed.size(), 26u);
    EXPECT_NE(I32At(closed, 0), 0) << "English left";
    EXPECT_NE(I32At(closed, 4), 0) << "English up";
    EXPECT_NE(I32At(closed, 8), 0) << "the butt raised";
    EXPECT_EQ(closed[16] | (closed[17] << 8), 0xA55A) << "an aiming camera";

    // The menu opened and resumed, opened again and the match held.
    GiveShotKeys();
    if (HasFatalFailure())
        return;
    RunScript(kSetUp + "press escape\nwait 300\nshot menu.png\npress 3\nwait 1000\nshot resumed.png\n" +
                  "press escape\nwait 300\n" + kTapHold + "wait 1000\nquit\n",
              quick);
    const std::vector<uint32_t> aimed = Shot("aimed.png");
    EXPECT_NE(Shot("menu.png"), aimed) << "the menu was shown";
    EXPECT_EQ(Shot("resumed.png"), aimed) << "the menu changed the shot";
    EXPECT_EQ(HeldShotBytes(), closed);

    // Started again: the held match resumes on the same picture and, held
    // again at once, saves the same shot.
    RunScript("wait 6500\npress 3\npress 9\npress down\npress enter\nwait 2000\nshot again.png\n"
              "press escape\nwait 300\n" + std::string(kTapHold) + "wait 1000\nquit\n");
    EXPECT_EQ(Shot("again.png"), aimed) << "resumed on another shot";
    EXPECT_EQ(HeldShotBytes(), closed);
}
