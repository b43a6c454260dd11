// The auto line-up command: the computer player chooses a shot for the
// player to move, the cue controls take it, and with ball in hand the cue
// ball slides to its spot in frames of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PoolTestUtil.h"
#include "base/ssRand.h"

using namespace pooltest;

namespace {

// One frame the command asked for, with what the table showed then.
struct Frame {
    std::string label;
    uint32_t ms;
    int32_t cue[2];
    uint16_t controlState;
    uint16_t skill;
    bool thinking;
    int placements, candidates;
};

// Records every frame; a frame wait moves the clock on by one frame period.
class RecordingDisplay : public cqMatchDisplay {
public:
    RecordingDisplay(cqPool& p, FakeClock& clock) : m_Pool(p), m_Clock(clock) {}
    std::vector<Frame> frames;
    int waits = 0;
    uint32_t frameMs = 32;
    std::function<void()> onFrame;

    void RenderFrame(const char* label) override {
        const cqPool& p = m_Pool;
        frames.push_back({label ? label : "", m_Clock.now, {p.m_Layout[0].pos[0], p.m_Layout[0].pos[2]},
                          p.m_ControlState, p.m_Skill, p.m_Ai.thinking != 0, p.m_Ai.placementsLeft,
                          p.m_Ai.candidatesLeft});
        if (onFrame) onFrame();
    }
    void WaitFrame() override {
        m_Clock.now += frameMs;
        ++waits;
    }

private:
    cqPool& m_Pool;
    FakeClock& m_Clock;
};

class RecordingLink : public cqLinkSink {
public:
    struct Entry {
        int id;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> entries;
    void Event(int id) override { entries.push_back({id, {}}); }
    void Data(int id, const void* d, size_t n) override {
        const uint8_t* b = static_cast<const uint8_t*>(d);
        entries.push_back({id, std::vector<uint8_t>(b, b + n)});
    }
};

// A 9-Ball table of two players with a few balls; the player to move has
// ball in hand when asked.
class LineUp : public ::testing::Test {
protected:
    PoolRig rig;
    cqPool& p = *rig.pool;
    RecordingDisplay display{p, rig.clock};
    RecordingLink link;

    void SetUp() override {
        p.ResetMatch();
        p.m_GameType = cqGameNineBall;
        p.m_PlayMode = cqPlayTwoPlayers;
        p.SetMoneyBall(cqGameNineBall);
        p.m_Skill = 3;
        p.m_ControlState = 6;
        p.NewRack(cqGameNineBall);
        p.m_Match.m_Flags = 0;
        p.m_Match.power = Fx(150);
        rig.ClearBalls();
        rig.Place(1, 6, 20);
        rig.Place(2, -10, 8);
        rig.Place(3, 12, -4);
        rig.Place(9, -4, 26);
        rig.Place(0, -14, -30);
        p.RefreshBallsToWin();
        p.SaveUndo();
        p.m_MatchDisplay = &display;
        p.m_Link = &link;
        SeedRand(4242);
    }
    void BallInHand() { p.m_Match.m_Flags = cqFlagBallInHand; }
    std::vector<Frame> Labelled(const std::string& label) const {
        std::vector<Frame> out;
        for (const Frame& f : display.frames)
            if (f.label == label) out.push_back(f);
        return out;
    }
};

}  // namespace

// Only in two-player play, never during a shot, and never inside itself (a
// frame drawn during a line-up cannot start another); a refused command
// changes nothing and draws nothing.
TEST_F(LineUp, RefusedOutsideTwoPlayerPlayDuringAShotAndWhileRunning) {
    struct Case {
        const char* name;
        uint16_t mode;
        uint8_t shot;
    } cases[] = {{"against the computer", cqPlayComputer, 0},
                 {"practice", cqPlayPractice, 0},
                 {"a shot in progress", cqPlayTwoPlayers, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.m_PlayMode = c.mode;
        p.m_ShotInProgress = c.shot;
        BallInHand();
        const cqMatchState before = p.m_Match;
        EXPECT_EQ(p.AutoLineUp(), 0);
        EXPECT_EQ(std::memcmp(&before, &p.m_Match, sizeof before), 0);
        EXPECT_EQ(p.m_Skill, 3);
        EXPECT_EQ(p.m_Layout[0].pos[0], Fx(-14));
        EXPECT_TRUE(display.frames.empty());
    }
    p.m_PlayMode = cqPlayTwoPlayers;
    p.m_ShotInProgress = 0;
    std::vector<int> inner;
    bool nested = false;
    display.onFrame = [&] {
        if (nested) return;
        nested = true;
        inner.push_back(p.AutoLineUp());
        nested = false;
    };
    EXPECT_EQ(p.AutoLineUp(), 1);
    ASSERT_FALSE(inner.empty());
    for (int r : inner) EXPECT_EQ(r, 0) << "a line-up started inside a line-up";
    display.onFrame = nullptr;
    EXPECT_EQ(p.AutoLineUp(), 1) << "the next one runs once this one has ended";
}

// The search runs at skill 9 for the player to move, its frames show the
// computer's "Thinking" status with the search's progress; afterwards the
// stored skill and the control state are back.
TEST_F(LineUp, ThinksAtSkillNineShowingThinkingThenRestores) {
    p.m_Match.m_Player = 1;
    ASSERT_EQ(p.AutoLineUp(), 1);
    EXPECT_EQ(p.m_Ai.skill, 9);
    EXPECT_EQ(p.m_Ai.shooter, 1) << "chosen for the player to move";
    EXPECT_EQ(p.m_Skill, 3);
    EXPECT_EQ(p.m_ControlState, 6);
    const std::vector<Frame> thinking = Labelled("AutoLineUp");
    ASSERT_GE(thinking.size(), 2u);
    int withProgress = 0;
    for (size_t i = 0; i + 1 < thinking.size(); ++i) {
        const Frame& f = thinking[i];
        EXPECT_EQ(f.controlState, 13) << "frame " << i;
        EXPECT_EQ(f.skill, 9) << "frame " << i;
        EXPECT_TRUE(f.thinking) << "frame " << i;
        withProgress += f.placements != 0 || f.candidates != 0;
    }
    EXPECT_GT(withProgress, 0) << "the status line says \"Thinking\" only with the search's counts";
    // The frame after the search shows the player's own status again.
    EXPECT_EQ(thinking.back().controlState, 6);
    EXPECT_FALSE(thinking.back().thinking);
}

// The cue takes the chosen shot: tip x is minus its English x, tip y its
// English y, its elevation, and the cue lies against the direction of
// travel (the aim angle with it); power and the cue ball stay.
TEST_F(LineUp, SetsTheCueFromTheChosenShot) {
    // A draw whose chosen shot has English both ways, so that every sign
    // shows; the controls start from values no shot has.
    bool found = false;
    for (uint32_t seed = 1; seed < 60 && !found; ++seed) {
        SCOPED_TRACE(seed);
        SeedRand(seed);
        p.m_Match.tip[0] = p.m_Match.tip[1] = Fx(5);
        p.m_Match.elevation = 0x123456;
        p.m_Match.aimAngle = 0x3FFFF;
        ASSERT_EQ(p.AutoLineUp(), 1);
        const cqShotParams& s = p.m_Ai.work;
        if (s.englishX == 0 || s.englishY == 0) continue;
        found = true;
        const cqMatchState& m = p.m_Match;
        EXPECT_EQ(m.tip[0], -s.englishX);
        EXPECT_EQ(m.tip[1], s.englishY);
        EXPECT_EQ(m.elevation, s.elevation);
        EXPECT_EQ(m.aimDir[0], -s.aimX);
        EXPECT_EQ(m.aimDir[1], 0);
        EXPECT_EQ(m.aimDir[2], -s.aimZ);
        // The aim angle a has the aim direction (-sin a, -cos a).
        const double a = m.aimAngle / 262144.0 * 2 * M_PI;
        EXPECT_NEAR(-std::sin(a), DQ(m.aimDir[0]), 2e-3);
        EXPECT_NEAR(-std::cos(a), DQ(m.aimDir[2]), 2e-3);
        EXPECT_EQ(m.power, Fx(150));
        EXPECT_EQ(p.m_Layout[0].pos[0], Fx(-14)) << "without ball in hand the cue ball stays";
        EXPECT_EQ(p.m_Layout[0].pos[2], Fx(-30));
        EXPECT_TRUE(Labelled("AdvesaryMoveBall").empty());
    }
    ASSERT_TRUE(found) << "no chosen shot with English both ways";
}

// With ball in hand the cue ball slides to the chosen spot in a loop of its
// own: a frame at every step while it moves and one on the spot, about 683
// ms in all (512 steps of 3 per 4 ms tick), eased out along its way, its
// position sent to the link at every step, and it lands exactly on the spot.
TEST_F(LineUp, BallInHandSlidesToTheSpotInItsOwnFrames) {
    BallInHand();
    ASSERT_EQ(p.AutoLineUp(), 1);
    const int32_t to[2] = {p.m_Ai.work.cueX, p.m_Ai.work.cueZ};
    const int32_t from[2] = {Fx(-14), Fx(-30)};
    ASSERT_GT(std::hypot(Dbl(to[0] - from[0]), Dbl(to[1] - from[1])), 10.0) << "a slide worth watching";
    const std::vector<Frame> moving = Labelled("AdvesaryMoveBall");
    const std::vector<Frame> end = Labelled("AdvesaryMoveBallEnd");
    ASSERT_EQ(end.size(), 1u);
    ASSERT_FALSE(moving.empty());
    EXPECT_EQ(display.frames.back().label, "AdvesaryMoveBallEnd");
    EXPECT_EQ(end[0].cue[0], to[0]);
    EXPECT_EQ(end[0].cue[1], to[1]);
    EXPECT_EQ(p.m_Layout[0].pos[0], to[0]);
    EXPECT_EQ(p.m_Layout[0].pos[2], to[1]);
    EXPECT_EQ(p.m_Layout[0].state, cqStateRest);
    // 171 ticks of 4 ms; frames come every 32 ms.
    const uint32_t took = end[0].ms - moving[0].ms;
    EXPECT_GE(took, 684u);
    EXPECT_LT(took, 684u + 32u);
    EXPECT_EQ(moving.size(), size_t(display.waits));
    EXPECT_EQ(moving.size(), (took + 31) / 32);
    // The way is clear here: straight, a share 1 - (1 - u)^2 of it done.
    const double total = std::hypot(Dbl(to[0] - from[0]), Dbl(to[1] - from[1]));
    for (const Frame& f : moving) {
        const double u = std::min(1.0, 3.0 * ((f.ms - moving[0].ms) / 4) / 512.0);
        const double share = 1 - (1 - u) * (1 - u);
        const double x = Dbl(from[0]) + Dbl(to[0] - from[0]) * share;
        const double z = Dbl(from[1]) + Dbl(to[1] - from[1]) * share;
        EXPECT_NEAR(Dbl(f.cue[0]), x, total / 256) << "at " << f.ms - moving[0].ms << " ms";
        EXPECT_NEAR(Dbl(f.cue[1]), z, total / 256) << "at " << f.ms - moving[0].ms << " ms";
    }
    // Link data 10 with the cue-ball position at every step, the last on
    // the spot.
    std::vector<std::vector<uint8_t>> sent;
    for (const RecordingLink::Entry& e : link.entries)
        if (e.id == cqLinkCuePosition) sent.push_back(e.data);
    ASSERT_EQ(sent.size(), moving.size() + 1);
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i].size(), 12u);
        int32_t pos[3];
        std::memcpy(pos, sent[i].data(), 12);
        const int32_t* want = i < moving.size() ? moving[i].cue : end[0].cue;
        EXPECT_EQ(pos[0], want[0]) << "step " << i;
        EXPECT_EQ(pos[1], 0) << "step " << i;
        EXPECT_EQ(pos[2], want[1]) << "step " << i;
    }
}

// A slide whose straight way crosses balls goes round them: no frame shows
// the cue ball inside another, and it still ends on the spot in time.
TEST_F(LineUp, TheSlideNeverShowsTheCueBallInsideAnother) {
    BallInHand();
    ASSERT_EQ(p.AutoLineUp(), 1);
    const int32_t to[2] = {p.m_Ai.work.cueX, p.m_Ai.work.cueZ};
    // Start again from beyond a wall of balls put across the way to that
    // spot (the new layout may choose another spot; the check below makes
    // sure its straight way is blocked too).
    const double tx = Dbl(to[0]), tz = Dbl(to[1]);
    const double wx = tx, wz = tz - 8;   // the wall's middle, 8.0 short of the spot
    rig.ClearBalls();
    for (int i = 0; i < 3; ++i) rig.Place(10 + i, wx - 2.5 + 2.5 * i, wz);
    rig.Place(1, tx + (tx > 0 ? -10 : 10), tz + 8);
    rig.Place(9, -tx * 0.5, 30);
    rig.Place(0, wx, wz - 8);
    p.m_Match.m_Flags = cqFlagBallInHand;
    p.SaveUndo();
    display.frames.clear();
    link.entries.clear();
    SeedRand(4242);
    ASSERT_EQ(p.AutoLineUp(), 1);
    const int32_t spot[2] = {p.m_Ai.work.cueX, p.m_Ai.work.cueZ};
    // The straight way is blocked: some ball lies within 2.0 of it.
    auto blocked = [&] {
        const double ax = wx, az = wz - 8, bx = Dbl(spot[0]), bz = Dbl(spot[1]);
        for (int b = 1; b < 16; ++b) {
            if (p.m_Layout[b].state == cqStateOffTable) continue;
            const double px = Dbl(p.m_Layout[b].pos[0]), pz = Dbl(p.m_Layout[b].pos[2]);
            const double dx = bx - ax, dz = bz - az, l2 = dx * dx + dz * dz;
            const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / l2, 0.0, 1.0) : 0;
            if (std::hypot(ax + t * dx - px, az + t * dz - pz) < 2.0) return true;
        }
        return false;
    };
    ASSERT_TRUE(blocked()) << "the layout must put balls across the way";
    const std::vector<Frame> moving = Labelled("AdvesaryMoveBall");
    ASSERT_GT(moving.size(), 10u);
    for (const Frame& f : display.frames) {
        if (f.label.rfind("Advesary", 0) != 0) continue;
        for (int b = 1; b < 16; ++b) {
            if (p.m_Layout[b].state == cqStateOffTable) continue;
            const double d = std::hypot(Dbl(f.cue[0] - p.m_Layout[b].pos[0]), Dbl(f.cue[1] - p.m_Layout[b].pos[2]));
            EXPECT_GE(d, 2.0 - 1e-4) << f.label << " at " << f.ms << " ms, ball " << b;
        }
    }
    const Frame& last = display.frames.back();
    EXPECT_EQ(last.label, "AdvesaryMoveBallEnd");
    EXPECT_EQ(last.cue[0], spot[0]);
    EXPECT_EQ(last.cue[1], spot[1]);
}

// With no display nothing is drawn or waited for, and with a display whose
// frames take no time the slide cannot hang: either way the cue ball ends
// on the spot.
TEST_F(LineUp, EndsOnTheSpotWithoutAClockThatMoves) {
    BallInHand();
    p.m_MatchDisplay = nullptr;
    ASSERT_EQ(p.AutoLineUp(), 1);
    EXPECT_EQ(p.m_Layout[0].pos[0], p.m_Ai.work.cueX);
    EXPECT_EQ(p.m_Layout[0].pos[2], p.m_Ai.work.cueZ);
    SetUp();
    BallInHand();
    display.frameMs = 0;
    ASSERT_EQ(p.AutoLineUp(), 1);
    EXPECT_EQ(p.m_Layout[0].pos[0], p.m_Ai.work.cueX);
    EXPECT_EQ(p.m_Layout[0].pos[2], p.m_Ai.work.cueZ);
    EXPECT_EQ(display.frames.back().label, "AdvesaryMoveBallEnd");
}
