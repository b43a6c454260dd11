// The match outside a shot: undo and replay after random shots, the game
// commands, and the game stream (its byte layout, round trips mid-match,
// damaged and random streams).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PoolTestUtil.h"
#include "base/ssRand.h"

using namespace pooltest;

namespace {

// ---------------------------------------------------------------------------
// Helpers.

// Every field of two match states, one by one (the records have padding).
void ExpectSameState(const cqMatchState& a, const cqMatchState& b, const std::string& where,
                     bool withAimAngle = true) {
    SCOPED_TRACE(where);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a.aimFrame[i], b.aimFrame[i]) << "aim frame " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.aimDir[i], b.aimDir[i]) << "aim dir " << i;
    EXPECT_EQ(a.tip[0], b.tip[0]);
    EXPECT_EQ(a.tip[1], b.tip[1]);
    EXPECT_EQ(a.drawBack, b.drawBack);
    EXPECT_EQ(a.elevation, b.elevation);
    EXPECT_EQ(a.strokeParam, b.strokeParam);
    EXPECT_EQ(a.power, b.power);
    EXPECT_EQ(a.m_Player, b.m_Player);
    EXPECT_EQ(a.m_Breaker, b.m_Breaker);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.m_Points[i], b.m_Points[i]) << "points " << i;
        EXPECT_EQ(a.m_Games[i], b.m_Games[i]) << "games " << i;
        EXPECT_EQ(a.m_Fouls[i], b.m_Fouls[i]) << "fouls " << i;
    }
    EXPECT_EQ(a.m_PointGoal, b.m_PointGoal);
    EXPECT_EQ(a.m_Race, b.m_Race);
    EXPECT_EQ(a.m_ResultKind, b.m_ResultKind);
    EXPECT_EQ(a.m_ResultReason, b.m_ResultReason);
    EXPECT_EQ(a.m_Flags, b.m_Flags);
    EXPECT_EQ(a.m_Group, b.m_Group);
    EXPECT_EQ(a.m_PocketedMask, b.m_PocketedMask);
    EXPECT_EQ(a.m_ReRackBall, b.m_ReRackBall);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.m_ReRackCuePos[i], b.m_ReRackCuePos[i]);
        EXPECT_EQ(a.m_ReRackBallPos[i], b.m_ReRackBallPos[i]);
    }
    for (int v = 0; v < 4; ++v) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a.viewVec[v][i], b.viewVec[v][i]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.viewWords[i], b.viewWords[i]);
    EXPECT_EQ(a.viewWord, b.viewWord);
    if (withAimAngle) {
        EXPECT_EQ(a.aimAngle, b.aimAngle);
    }
}

bool SameLayout(const cqBallLayout* a, const cqBallLayout* b) {
    return std::memcmp(a, b, 16 * sizeof(cqBallLayout)) == 0;
}

struct Snapshot {
    cqMatchState match;
    cqBallLayout layout[16];
    explicit Snapshot(const cqPool& p) : match(p.m_Match) { std::memcpy(layout, p.m_Layout, sizeof layout); }
};

// A random stroke in the live cue controls (and a random call).
void RandomStroke(cqPool& p, ssRand& rng) {
    const double a = rng.Next() / 32768.0 * 2 * M_PI;
    const double power = 20 + rng.Next() % 560;
    const double r = rng.Next() / 32768.0 * 0.6, t = rng.Next() / 32768.0 * 2 * M_PI;
    cqMatchState& m = p.m_Match;
    m.aimDir[0] = -Q30(std::cos(a));
    m.aimDir[1] = 0;
    m.aimDir[2] = -Q30(std::sin(a));
    m.tip[0] = Fx(r * std::cos(t));
    m.tip[1] = Fx(r * std::sin(t));
    m.power = Fx(power);
    m.elevation = (rng.Next() % 4 == 0) ? uint32_t(rng.Next() % 0x2000) : 0;
    m.aimAngle = uint32_t(a / (2 * M_PI) * 0x40000) & 0x3FFFF;
    p.m_CalledPocket = uint8_t(rng.Next() % 6);
    p.m_CalledShot.call = cqCalledShot{uint8_t(3 + rng.Next() % 2), uint8_t(rng.Next() % 6),
                                       uint8_t(1 + rng.Next() % 15), 0};
}

// A fresh match of a game: two players (or against the computer), a rack.
void StartMatch(cqPool& p, int game, int mode, int race = 3) {
    p.ResetMatch();
    p.m_GameType = uint16_t(game);
    p.m_PlayMode = uint16_t(mode);
    p.SetMoneyBall(game);
    p.m_Match.m_Race = int16_t(race);
    p.m_Match.m_PointGoal = 40;
    p.m_Match.strokeParam = 4096;
    p.NewRack(game);
    p.SaveUndo();
}

class RecordingLink : public cqLinkSink {
public:
    std::vector<int> events;
    std::vector<std::vector<uint8_t>> data;
    void Event(int id) override { events.push_back(id); }
    void Data(int id, const void* d, size_t n) override {
        events.push_back(id);
        const uint8_t* b = static_cast<const uint8_t*>(d);
        data.emplace_back(b, b + n);
    }
};

const int kGames[6] = {cqGameStraight, cqGameEightBall, cqGameNineBall,
                       cqGameRotation, cqGameSixBall,   cqGameTenBall};

}  // namespace

// ---------------------------------------------------------------------------
// Undo and replay.

// After every shot of a few hundred random shots per game, undo brings the
// layout and the whole match state back bit for bit, and playing the same
// shot again from there gives the same verdict and layout.
TEST(MatchUndo, RandomShotsUndoAndReplayExactly) {
    for (int game : kGames) {
        SCOPED_TRACE("game " + std::to_string(game));
        PoolRig rig;
        cqPool& p = *rig.pool;
        ssRand rng(977u * uint32_t(game));
        SeedRand(1234u + uint32_t(game));
        // Straight is played against the computer so that its calls and
        // miscalls are judged too.
        StartMatch(p, game, game == cqGameStraight ? cqPlayComputer : cqPlayTwoPlayers);
        int matches = 0, potting = 0, verdicts = 0;
        for (int shot = 0; shot < 300; ++shot) {
            RandomStroke(p, rng);
            const Snapshot before(p);
            const uint32_t seed = GlobalRand().State();
            cqPlayShot(p);
            const Snapshot after(p);

            p.RestoreUndo();
            ExpectSameState(p.m_Match, before.match, "undo after shot " + std::to_string(shot));
            ASSERT_TRUE(SameLayout(p.m_Layout, before.layout)) << "undo layout after shot " << shot;

            GlobalRand().Seed(seed);   // the racks the verdict makes are drawn again alike
            cqPlayShot(p);
            ExpectSameState(p.m_Match, after.match, "replay of shot " + std::to_string(shot));
            ASSERT_TRUE(SameLayout(p.m_Layout, after.layout)) << "replay layout of shot " << shot;

            if (p.m_Match.m_PocketedMask) ++potting;
            if (p.m_Match.m_ResultKind != cqResultNone) ++verdicts;
            if (p.m_Match.m_Flags & cqFlagMatchOver) {
                ++matches;
                StartMatch(p, game, p.m_PlayMode);
            }
        }
        // The shots were real play: balls fell, fouls and racks were judged.
        EXPECT_GT(potting, 20);
        EXPECT_GT(verdicts, 100);
        if (game != cqGameStraight) {
            EXPECT_GT(matches, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Commands.

TEST(MatchCommands, MiscallTable) {
    struct Case {
        const char* name;
        int game, kind, reason;
        int games[2], undoPoints[2], points[2];
        int race;
        // Expected.
        int acted;
        int gamesAfter[2], pointsAfter[2];
        int kindAfter, reasonAfter;
        bool matchOver;
    } cases[] = {
        {"8-Ball: player 0 won a rack, 2-3 in a race to 4", cqGameEightBall, cqResultGameOver, 1,
         {2, 3}, {0, 0}, {0, 0}, 4, 1, {1, 4}, {0, 0}, cqResultGameOver, 3, true},
        {"8-Ball: player 1 won a rack, 1-2 in a race to 5", cqGameEightBall, cqResultGameOver, 2,
         {1, 2}, {0, 0}, {0, 0}, 5, 1, {2, 1}, {0, 0}, cqResultGameOver, 4, false},
        {"8-Ball: a rack lost is no miscall", cqGameEightBall, cqResultGameOver, 3,
         {1, 2}, {0, 0}, {0, 0}, 5, 0, {1, 2}, {0, 0}, cqResultGameOver, 3, false},
        {"8-Ball: after a foul nothing", cqGameEightBall, cqResultFoul, 8,
         {1, 2}, {0, 0}, {0, 0}, 5, 0, {1, 2}, {0, 0}, cqResultFoul, 8, false},
        {"Straight: a shot that scored nothing", cqGameStraight, cqResultNone, 0,
         {0, 0}, {10, 4}, {10, 4}, 5, 0, {0, 0}, {10, 4}, cqResultNone, 0, false},
        {"Straight: after a foul nothing", cqGameStraight, cqResultFoul, 8,
         {0, 0}, {10, 4}, {9, 4}, 5, 0, {0, 0}, {9, 4}, cqResultFoul, 8, false},
        {"Straight: after a scratch nothing", cqGameStraight, cqResultScratch, 0,
         {0, 0}, {10, 4}, {12, 4}, 5, 0, {0, 0}, {12, 4}, cqResultScratch, 0, false},
        {"9-Ball: never", cqGameNineBall, cqResultGameOver, 1,
         {1, 0}, {0, 0}, {0, 0}, 5, 0, {1, 0}, {0, 0}, cqResultGameOver, 1, false},
        {"Rotation: after a foul nothing", cqGameRotation, cqResultFoul, 7,
         {1, 0}, {20, 3}, {20, 3}, 5, 0, {1, 0}, {20, 3}, cqResultFoul, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolRig rig;
        cqPool& p = *rig.pool;
        RecordingLink link;
        p.m_Link = &link;
        StartMatch(p, c.game, cqPlayTwoPlayers, c.race);
        p.m_Undo.m_Points[0] = int16_t(c.undoPoints[0]);
        p.m_Undo.m_Points[1] = int16_t(c.undoPoints[1]);
        cqMatchState& m = p.m_Match;
        m.m_ResultKind = uint8_t(c.kind);
        m.m_ResultReason = uint8_t(c.reason);
        m.m_Games[0] = int16_t(c.games[0]);
        m.m_Games[1] = int16_t(c.games[1]);
        m.m_Points[0] = int16_t(c.points[0]);
        m.m_Points[1] = int16_t(c.points[1]);
        m.m_Player = 1;
        m.m_Flags = 0;
        EXPECT_EQ(p.CanMiscall(), c.acted);
        EXPECT_EQ(p.ApplyMiscall(), c.acted);
        EXPECT_EQ(m.m_Games[0], c.gamesAfter[0]);
        EXPECT_EQ(m.m_Games[1], c.gamesAfter[1]);
        if (c.game != cqGameStraight) {  // Straight: see the test below
            EXPECT_EQ(m.m_ResultKind, c.kindAfter);
            EXPECT_EQ(m.m_ResultReason, c.reasonAfter);
        }
        EXPECT_EQ((m.m_Flags & cqFlagMatchOver) != 0, c.matchOver);
        if (c.matchOver) {
            EXPECT_EQ(m.m_Player, 0);
        }
        EXPECT_EQ(link.events, c.acted ? std::vector<int>{cqLinkMiscall} : std::vector<int>{});
    }
}

// A Straight shot that scored and emptied the table: the menu's miscall
// takes the points back and also undoes the re-rack's ball in hand and its
// bookkeeping; the balls lie as the shot left them, the pocketed ones back
// on the long string, and the other player shoots.
TEST(MatchCommands, StraightMiscallUndoesTheReRack) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    StartMatch(p, cqGameStraight, cqPlayTwoPlayers);
    rig.ClearBalls();
    rig.Place(0, 0, 20);      // the cue ball sits where the rack goes
    rig.Place(5, 0, 30);
    cqMatchState& m = p.m_Match;
    m.m_Flags = 0;
    m.m_Points[0] = 12;
    m.m_Player = 0;
    p.SaveUndo();
    // The shot: ball 5 pocketed, the cue ball stopped on the foot spot.
    p.BeginShotLog();
    p.m_Layout[5].state = cqStateOffTable;
    p.m_Layout[0].pos[2] = Fx(19);
    p.m_PocketOf[5] = 3;
    p.m_FirstHit = 5;
    p.ApplyRules();
    ASSERT_EQ(m.m_Points[0], 13);
    ASSERT_EQ(m.m_Flags & (cqFlagBallInHand | cqFlagBehindHead), cqFlagBallInHand | cqFlagBehindHead)
        << "the re-rack put the cue ball in the kitchen";
    EXPECT_EQ(p.ApplyMiscall(), 1);
    EXPECT_EQ(m.m_Points[0], 12);
    EXPECT_EQ(m.m_ResultKind, cqResultMiscall);
    EXPECT_EQ(m.m_Player, 1);
    EXPECT_EQ(m.m_Flags, 0);
    EXPECT_EQ(m.m_ReRackBall, p.m_Undo.m_ReRackBall);
    EXPECT_EQ(std::memcmp(m.m_ReRackCuePos, p.m_Undo.m_ReRackCuePos, 12), 0);
    EXPECT_EQ(p.m_Layout[0].pos[2], Fx(19)) << "the cue ball lies where the shot left it";
    EXPECT_EQ(p.m_Layout[5].state, cqStateRest) << "the pocketed ball is back on the long string";
    for (int n = 1; n < 16; ++n) {
        const uint8_t expected = n == 5 ? cqStateRest : cqStateOffTable;
        EXPECT_EQ(p.m_Layout[n].state, expected) << "ball " << n;
    }
}

TEST(MatchCommands, ResignRackMatchAndTheRest) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    RecordingLink link;
    p.m_Link = &link;
    cqMatchState& m = p.m_Match;

    // Refused in practice and while a shot runs.
    StartMatch(p, cqGameNineBall, cqPlayPractice);
    EXPECT_EQ(p.ResignGame(), 0);
    EXPECT_EQ(p.NewGame(), 0);
    EXPECT_EQ(p.PassTurn(), 0);
    p.m_PlayMode = cqPlayTwoPlayers;
    p.m_ShotInProgress = 1;
    EXPECT_EQ(p.ResignGame(), 0);
    EXPECT_EQ(p.ReRackStraight(), 0);
    p.m_ShotInProgress = 0;
    EXPECT_TRUE(link.events.empty());

    // 8-Ball: the next break goes to the player who did not break the
    // resigned rack, whoever resigned.
    StartMatch(p, cqGameEightBall, cqPlayTwoPlayers, 2);
    m.m_Breaker = 1;
    m.m_Player = 0;
    m.m_Points[1] = 3;
    m.m_Fouls[0] = 2;
    EXPECT_EQ(p.ResignGame(), 1);
    EXPECT_EQ(m.m_ResultKind, cqResultGameOver);
    EXPECT_EQ(m.m_ResultReason, cqReasonResigns + 0);
    EXPECT_EQ(m.m_Games[1], 1);
    EXPECT_EQ(m.m_Points[1], 0);
    EXPECT_EQ(m.m_Fouls[0], 0);
    EXPECT_EQ(m.m_Player, 0);
    p.RackAfterResign();
    EXPECT_EQ(m.m_Flags, cqFlagBreak | cqFlagBallInHand | cqFlagBehindHead);
    // The second resigned rack reaches the race of 2: the match is over.
    m.m_Player = 0;
    EXPECT_EQ(p.ResignGame(), 1);
    p.RackAfterResign();
    EXPECT_NE(m.m_Flags & cqFlagMatchOver, 0);

    // 9-Ball: the player who did not resign goes on.
    StartMatch(p, cqGameNineBall, cqPlayTwoPlayers);
    m.m_Breaker = 1;
    m.m_Player = 1;
    EXPECT_EQ(p.ResignGame(), 1);
    EXPECT_EQ(m.m_Player, 0);
    EXPECT_EQ(m.m_Games[0], 1);

    // Quit Match against the computer on its turn: the human resigns and
    // the computer gets the race.
    StartMatch(p, cqGameNineBall, cqPlayComputer, 7);
    m.m_Player = 1;
    m.m_Games[0] = 3;
    m.m_Games[1] = 2;
    m.m_Points[0] = 5;
    EXPECT_EQ(p.ResignMatch(), 1);
    EXPECT_EQ(m.m_Player, 0);
    EXPECT_EQ(m.m_Games[0], 0);
    EXPECT_EQ(m.m_Games[1], 7);
    EXPECT_EQ(m.m_Points[0], 0);
    EXPECT_EQ(m.m_ResultKind, cqResultMatchOver);
    EXPECT_EQ(m.m_Flags, cqFlagMatchOver);

    // Passing the turn: not on the computer's turn; TURN PASSED before a
    // break, and the link hears the new player as two bytes.
    m.m_Flags = cqFlagBreak;
    m.m_Player = 1;
    EXPECT_EQ(p.PassTurn(), 0);
    p.m_PlayMode = cqPlayTwoPlayers;
    link.data.clear();
    EXPECT_EQ(p.PassTurn(), 1);
    EXPECT_EQ(m.m_Player, 0);
    EXPECT_EQ(m.m_ResultKind, cqResultTurnPassed);
    ASSERT_EQ(link.data.size(), 1u);
    EXPECT_EQ(link.data[0], (std::vector<uint8_t>{0, 0}));

    EXPECT_EQ(p.NewGame(), 1);
    EXPECT_EQ(m.m_ResultKind, cqResultGameOver);
    EXPECT_EQ(m.m_ResultReason, 0);

    EXPECT_EQ(link.events, (std::vector<int>{cqLinkRackResigned, cqLinkRackResigned, cqLinkMatchEnded,
                                             cqLinkRackResigned, cqLinkMatchEnded, cqLinkPassTurn,
                                             cqLinkNewGame}));

    // The Straight re-rack command: only with at most one object ball left.
    StartMatch(p, cqGameStraight, cqPlayTwoPlayers);
    EXPECT_EQ(p.ReRackStraight(), 0);
    for (int n = 1; n < 15; ++n) p.m_Layout[n].state = cqStateOffTable;
    EXPECT_EQ(p.CountBallsLeft(), 1);
    EXPECT_EQ(p.m_HighestBallLeft, 15);
    EXPECT_EQ(p.ReRackStraight(), 1);
    EXPECT_EQ(m.m_ReRackBall, 15 * 32);
    EXPECT_EQ(p.CountBallsLeft(), 15);

    // Taking a moving ball off the table, only the one the controls move.
    p.m_ControlState = 5;
    p.m_Striker = 0;
    EXPECT_EQ(p.PocketMovingBall(), 0);
    p.m_Striker = 7;
    EXPECT_EQ(p.PocketMovingBall(), 1);
    EXPECT_EQ(p.m_Layout[7].state, cqStateOffTable);
}

// ---------------------------------------------------------------------------
// The game stream.

namespace {

// A match state whose every field holds its own value (and is one a
// stream may hold).
void FillSentinels(cqPool& p) {
    cqMatchState& m = p.m_Match;
    for (int i = 0; i < 9; ++i) m.aimFrame[i] = 0x01010101 * (i + 1);
    m.aimDir[0] = -0x2D413CCD;
    m.aimDir[1] = 0x0A0B0C0D;
    m.aimDir[2] = -0x2D413CCC;
    m.tip[0] = 0x4000;
    m.tip[1] = -0x2000;
    m.drawBack = 0x23456;
    m.elevation = 0x1234;
    m.strokeParam = 0x1000;
    m.power = 0x123456;
    m.m_Player = 1;
    m.m_Breaker = 1;
    m.m_Points[0] = -7;
    m.m_Points[1] = 0x0155;
    m.m_Games[0] = 2;
    m.m_Games[1] = 3;
    m.m_Fouls[0] = 1;
    m.m_Fouls[1] = 2;
    m.m_PointGoal = 0x0096;
    m.m_Race = 0x0007;
    m.m_ResultKind = 3;
    m.m_ResultReason = 8;
    m.m_Flags = cqFlagBallInHand | cqFlagMatchOver;
    m.m_Group = 2;
    m.m_PocketedMask = 0x4321;
    m.m_ReRackBall = 0x00E0;
    for (int i = 0; i < 3; ++i) {
        m.m_ReRackCuePos[i] = 0x11110000 + i;
        m.m_ReRackBallPos[i] = 0x22220000 + i;
    }
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 3; ++i) m.viewVec[v][i] = int32_t(0x30000000 + 0x100 * v + i);
    m.viewWords[0] = 0x44440001;
    m.viewWords[1] = 0x44440002;
    m.viewWords[2] = 0x44440003;
    m.viewWord = 0x5566;
    m.aimAngle = 0x2ABCD;
    for (int n = 0; n < 16; ++n) {
        cqBallLayout& b = p.m_Layout[n];
        b.pos[0] = 0x10000 * (n - 8) + 0x11;
        b.pos[1] = 0;
        b.pos[2] = 0x20000 * (n - 8) + 0x22;
        b.quat[0] = 0x3000000 + n;
        b.quat[1] = -0x1000000 - n;
        b.quat[2] = 0x0100 + n;
        b.quat[3] = -n;
        b.colour = uint8_t(0x70 + n);
        b.stripe = uint8_t(n > 8);
        b.state = n == 13 ? cqStateOffTable : cqStateRest;
        b.changed = uint8_t(n & 1);
    }
    p.m_GameType = cqGameRotation;
    p.m_PlayMode = cqPlayComputer;
    p.m_Skill = 11;
    p.m_Striker = 9;
    p.m_ControlState = 17;
    p.m_ViewPreset[0] = -0x220000;
    p.m_ViewPreset[1] = 0x0BADF00D;
    p.m_ViewPreset[2] = 0x900;
    p.m_ViewPreset[3] = -2;
    p.m_AimViewDistance = 0x2A0000;
    p.m_AimViewPitch = -0x1234;
}

uint32_t At(const uint8_t* s, size_t off, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | s[off + size_t(i)];
    return v;
}

}  // namespace

// Every field at its offset and width, little-endian; the flag of the
// match's end cleared in the stream and in the live state; the bytes after
// the aiming camera zero whatever the buffer held.
TEST(GameStream, ByteLayout) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    FillSentinels(p);
    std::vector<uint8_t> s(cqStreamSize, 0xCC);
    p.SaveGameState(s.data(), 150, 77);
    EXPECT_EQ(p.m_Match.m_Flags, cqFlagBallInHand);

    const struct {
        size_t off;
        int size;
        uint32_t value;
    } fields[] = {
        {0, 4, 0x01010101}, {32, 4, 0x09090909}, {36, 4, uint32_t(-0x2D413CCD)}, {40, 4, 0x0A0B0C0D},
        {44, 4, uint32_t(-0x2D413CCC)}, {48, 4, 0x4000}, {52, 4, uint32_t(-0x2000)}, {56, 4, 0x23456},
        {60, 4, 0x1234}, {64, 4, 0x1000}, {68, 4, 0x123456}, {72, 1, 1}, {73, 1, 1},
        {74, 2, 0xFFF9}, {76, 2, 0x0155}, {78, 2, 2}, {80, 2, 3}, {82, 2, 1}, {84, 2, 2},
        {86, 2, 0x96}, {88, 2, 7}, {90, 1, 3}, {91, 1, 8}, {92, 1, 2}, {93, 1, 2},
        {94, 2, 0x4321}, {96, 2, 0xE0}, {98, 4, 0x11110000}, {106, 4, 0x11110002},
        {110, 4, 0x22220000}, {118, 4, 0x22220002}, {122, 4, 0x30000000}, {166, 4, 0x30000302},
        {170, 4, 0x44440001}, {178, 4, 0x44440003}, {182, 2, 0x5566},
        // Ball 0 and ball 15.
        {184, 4, uint32_t(-0x80000 + 0x11)}, {188, 4, 0}, {192, 4, uint32_t(-0x100000 + 0x22)},
        {196, 4, 0x3000000}, {200, 4, uint32_t(-0x1000000)}, {204, 4, 0x100}, {208, 4, 0},
        {212, 1, 0x70}, {213, 1, 0}, {214, 1, 1}, {215, 1, 0},
        {184 + 13 * 32 + 30, 1, 16},
        {664, 4, 0x70011}, {692, 1, 0x7F}, {693, 1, 1}, {694, 1, 1}, {695, 1, 1},
        // Game section.
        {696, 2, 4}, {698, 2, 2}, {700, 2, 11}, {702, 4, 0x8000}, {706, 2, 9}, {708, 2, 0}, {710, 2, 17},
        // Trailer.
        {712, 2, 0xAA55}, {714, 2, 150}, {716, 2, 77}, {718, 2, 0},
        {720, 4, uint32_t(-0x220000)}, {724, 4, 0x0BADF00D}, {728, 4, 0x900}, {732, 4, 0xFFFFFFFE},
        {736, 4, 0x2ABCD},
        // The aiming camera.
        {740, 2, 0xA55A}, {742, 4, 0x2A0000}, {746, 4, uint32_t(-0x1234)},
    };
    for (const auto& f : fields) EXPECT_EQ(At(s.data(), f.off, f.size), f.value) << "offset " << f.off;
    for (size_t i = cqStreamUnusedOffset; i < cqStreamSize; ++i) EXPECT_EQ(s[i], 0) << "byte " << i;

    // The same match always gives the same bytes.
    std::vector<uint8_t> again(cqStreamSize, 0x5A);
    p.SaveGameState(again.data(), 150, 77);
    EXPECT_EQ(s, again);
}

// Saved and loaded again: the undo copies hold it all; RestoreUndo makes
// it live; the game fields, view presets and players come back.
TEST(GameStream, RoundTripAndPrepare) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    FillSentinels(p);
    std::vector<uint8_t> s(cqStreamSize);
    p.SaveGameState(s.data(), 128, 42);
    const Snapshot saved(p);

    PoolRig other;
    cqPool& q = *other.pool;
    cqStreamPlayers players;
    ASSERT_TRUE(q.LoadGameState(s.data(), &players));
    EXPECT_TRUE(players.present);
    EXPECT_EQ(players.player1, 128);
    EXPECT_EQ(players.player2, 42);
    EXPECT_EQ(q.m_GameType, cqGameRotation);
    EXPECT_EQ(q.m_PlayMode, cqPlayComputer);
    EXPECT_EQ(q.m_Skill, 11);
    EXPECT_EQ(q.m_Striker, 9);
    EXPECT_EQ(q.m_ControlState, 17);
    EXPECT_EQ(q.m_ViewPreset[1], 0x0BADF00D);
    EXPECT_EQ(q.m_AimViewDistance, 0x2A0000);
    EXPECT_EQ(q.m_AimViewPitch, -0x1234);
    ExpectSameState(q.m_Undo, saved.match, "undo copy after load");
    EXPECT_TRUE(SameLayout(q.m_UndoLayout, saved.layout));
    q.RestoreUndo();
    ExpectSameState(q.m_Match, saved.match, "live after RestoreUndo");

    // Preparing the loaded game: colours from the colour table and a fresh
    // user view, in the live state and in the undo copy alike.
    q.m_NoReplay = 0;
    q.PrepareLoadedGame();
    for (const cqMatchState* m : {&q.m_Match, &q.m_Undo}) {
        EXPECT_EQ(m->viewVec[1][2], -0x40000000);
        EXPECT_EQ(m->viewVec[2][0], -0x40000000);
        EXPECT_EQ(m->viewVec[3][1], -0x40000000);
        EXPECT_EQ(m->viewVec[0][0], 0);
        EXPECT_EQ(m->viewWords[2], 0xB00000u);
        EXPECT_EQ(m->viewWord, 0x5566) << "the view word stays";
    }
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(q.m_Layout[n].colour, cqBallColour[n][0]);
        EXPECT_EQ(q.m_UndoLayout[n].colour, cqBallColour[n][0]);
        EXPECT_EQ(q.m_Layout[n].stripe, uint8_t(n > 8)) << "the stripes stay as loaded";
    }
    EXPECT_EQ(q.m_CameraWord, 80);
    EXPECT_EQ(q.m_NoReplay, 1);
}

// Without the trailer marker the players and presets stay as they were and
// the aim angle follows the stored aim direction (-sin a, 0, -cos a).
TEST(GameStream, NoMarkerDerivesTheAimAngle) {
    for (uint32_t a : {0u, 0x4000u, 0x8000u, 0x10000u, 0x18000u, 0x20000u, 0x2C000u, 0x30000u, 0x3F000u}) {
        SCOPED_TRACE("angle " + std::to_string(a));
        PoolRig rig;
        cqPool& p = *rig.pool;
        StartMatch(p, cqGameNineBall, cqPlayTwoPlayers);
        const double rad = a / double(0x40000) * 2 * M_PI;
        p.m_Match.aimDir[0] = -Q30(std::sin(rad));
        p.m_Match.aimDir[2] = -Q30(std::cos(rad));
        std::vector<uint8_t> s(cqStreamSize);
        p.SaveGameState(s.data(), 1, 2);
        s[712] = s[713] = 0;
        p.m_ViewPreset[0] = 1234;
        cqStreamPlayers players;
        ASSERT_TRUE(p.LoadGameState(s.data(), &players));
        EXPECT_FALSE(players.present);
        EXPECT_EQ(p.m_ViewPreset[0], 1234);
        const int diff = int((p.m_Undo.aimAngle - a + 0x20000) & 0x3FFFF) - 0x20000;
        EXPECT_LE(std::abs(diff), 64) << "derived " << p.m_Undo.aimAngle;
        EXPECT_LT(p.m_Undo.aimAngle, 0x40000u);
    }
}

// The aiming camera is taken only when the stream holds one: its marker
// and a distance and pitch an aiming camera can have. An older stream
// (zero there), a damaged one or one from elsewhere loads all the same,
// with no aiming camera, and none of the last match's is left over.
TEST(GameStream, TheAimingCameraIsTakenOnlyWhenItIsOne) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    StartMatch(p, cqGameNineBall, cqPlayTwoPlayers);
    p.m_AimViewDistance = 0x280000;
    p.m_AimViewPitch = -3300;
    std::vector<uint8_t> good(cqStreamSize);
    p.SaveGameState(good.data(), 1, 2);
    const struct {
        const char* what;
        size_t off;
        int size;
        uint32_t value;
        bool taken;
    } cases[] = {
        {"as saved", 740, 2, 0xA55A, true},
        {"an older stream", 740, 2, 0, false},
        {"another marker", 740, 2, 0xAA55, false},
        {"no distance", 742, 4, 0, false},
        {"too near", 742, 4, 0xFFFF, false},
        {"nearest", 742, 4, 0x10000, true},
        {"farthest", 742, 4, 0x1000000, true},
        {"too far", 742, 4, 0x1000001, false},
        {"a negative distance", 742, 4, uint32_t(-0x280000), false},
        {"level", 746, 4, 0, true},
        {"above level", 746, 4, 1, false},
        {"straight down", 746, 4, uint32_t(-0x10000), true},
        {"past straight down", 746, 4, uint32_t(-0x10001), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> s = good;
        for (int i = 0; i < c.size; ++i) s[c.off + size_t(i)] = uint8_t(c.value >> (8 * i));
        PoolRig other;
        cqPool& q = *other.pool;
        q.m_AimViewDistance = 0x123456;
        q.m_AimViewPitch = -77;
        ASSERT_TRUE(q.LoadGameState(s.data()));
        EXPECT_EQ(q.m_AimViewDistance, c.taken ? int32_t(At(s.data(), 742, 4)) : 0);
        EXPECT_EQ(q.m_AimViewPitch, c.taken ? int32_t(At(s.data(), 746, 4)) : 0);
    }
    // Nothing known, nothing written: the bytes stay zero.
    p.m_AimViewDistance = 0;
    std::vector<uint8_t> none(cqStreamSize, 0xCC);
    p.SaveGameState(none.data(), 1, 2);
    for (size_t i = cqStreamAimViewOffset; i < cqStreamSize; ++i) EXPECT_EQ(none[i], 0) << "byte " << i;
}

// A stream saved in the middle of a match and read into another game
// object gives a match that goes on identically, shot for shot.
TEST(GameStream, MidMatchStreamGoesOnIdentically) {
    for (int game : {cqGameStraight, cqGameEightBall, cqGameNineBall, cqGameRotation}) {
        SCOPED_TRACE("game " + std::to_string(game));
        PoolRig rig;
        cqPool& p = *rig.pool;
        ssRand strokes(31u * uint32_t(game));
        SeedRand(99u + uint32_t(game));
        StartMatch(p, game, cqPlayTwoPlayers, 9);
        for (int shot = 0; shot < 25; ++shot) {
            RandomStroke(p, strokes);
            cqPlayShot(p);
        }
        p.SaveUndo();
        std::vector<uint8_t> s(cqStreamSize);
        p.SaveGameState(s.data(), 128, 129);

        PoolRig other;
        cqPool& q = *other.pool;
        ASSERT_TRUE(q.LoadGameState(s.data()));
        q.RestoreUndo();
        q.SetMoneyBall(q.m_GameType);
        ExpectSameState(q.m_Match, p.m_Match, "loaded");
        ASSERT_TRUE(SameLayout(q.m_Layout, p.m_Layout));

        const ssRand fork = strokes;
        ssRand strokesQ = fork;
        for (int shot = 0; shot < 40; ++shot) {
            const uint32_t seed = GlobalRand().State();
            RandomStroke(p, strokes);
            cqPlayShot(p);
            const uint32_t seedAfter = GlobalRand().State();
            GlobalRand().Seed(seed);
            RandomStroke(q, strokesQ);
            cqPlayShot(q);
            ASSERT_EQ(GlobalRand().State(), seedAfter);
            ExpectSameState(q.m_Match, p.m_Match, "shot " + std::to_string(shot));
            ASSERT_TRUE(SameLayout(q.m_Layout, p.m_Layout)) << "shot " << shot;
            if (p.m_Match.m_Flags & cqFlagMatchOver) break;
        }
    }
}

// Damaged streams, one field at a time: each is refused and changes
// nothing in the game object.
TEST(GameStream, DamagedStreamsAreRefused) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    StartMatch(p, cqGameEightBall, cqPlayComputer);
    p.m_Skill = 5;
    std::vector<uint8_t> good(cqStreamSize);
    p.SaveGameState(good.data(), 160, 3);

    auto put16 = [](std::vector<uint8_t>& s, size_t off, uint32_t v) {
        s[off] = uint8_t(v);
        s[off + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](std::vector<uint8_t>& s, size_t off, uint32_t v) {
        put16(s, off, v);
        put16(s, off + 2, v >> 16);
    };
    const struct {
        const char* name;
        size_t off;
        int size;
        uint32_t value;
    } cases[] = {
        {"game type 0", 696, 2, 0},        {"game type 7", 696, 2, 7},
        {"play mode 3", 698, 2, 3},        {"skill 0", 700, 2, 0},
        {"skill 13", 700, 2, 13},          {"skill 2401", 700, 2, 2401},
        {"striker 16", 706, 2, 16},        {"control state 18", 710, 2, 18},
        {"player 1 is 161", 714, 2, 161},  {"player 2 is 0xFFFF", 716, 2, 0xFFFF},
        {"ball 3 state 3", 184 + 3 * 32 + 30, 1, 3},
        {"ball 0 state 0", 184 + 30, 1, 0},
        {"flags 16", 92, 1, 16},           {"group 3", 93, 1, 3},
        {"player to shoot 2", 72, 1, 2},   {"breaker 255", 73, 1, 255},
        {"result kind 7", 90, 1, 7},       {"result reason 13", 91, 1, 13},
        {"re-rack ball 33", 96, 2, 33},    {"re-rack ball 16", 96, 2, 16 * 32},
        {"tip outside the ball", 48, 4, 0x10000},
        {"power above the limit", 68, 4, 0x2800001},
        {"negative power", 68, 4, 0xFFFFFFFF},
        {"elevation beyond a turn", 60, 4, 0x40000},
        {"aim direction x of -2^31", 36, 4, 0x80000000},
        {"aim direction z beyond unit", 44, 4, 0x40000001},
        {"cue ball beyond the pockets", 184, 4, 0x170001},
        {"ball 1 far away", 184 + 32 + 8, 4, 0x7FFFFFFF},
        {"orientation not unit", 184 + 12, 4, 0x40000001},
        {"race 0", 88, 2, 0},              {"race -1", 88, 2, 0xFFFF},
        {"player 1 has 4 fouls", 82, 2, 4}, {"player 2 has 900 fouls", 84, 2, 900},
    };
    const Snapshot live(p);
    const cqMatchState undo = p.m_Undo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> s = good;
        if (c.size == 1) s[c.off] = uint8_t(c.value);
        else if (c.size == 2) put16(s, c.off, c.value);
        else put32(s, c.off, c.value);
        EXPECT_NE(cqCheckGameStream(s.data(), p.m_HalfWidth, p.m_HalfLength), nullptr);
        EXPECT_FALSE(p.LoadGameState(s.data()));
        EXPECT_EQ(p.m_GameType, cqGameEightBall);
        EXPECT_EQ(p.m_PlayMode, cqPlayComputer);
        EXPECT_EQ(p.m_Skill, 5);
        ExpectSameState(p.m_Undo, undo, "undo untouched");
        EXPECT_TRUE(SameLayout(p.m_UndoLayout, live.layout));
    }
    EXPECT_TRUE(p.LoadGameState(good.data())) << "the good stream itself loads";
    // Ball 2 within 1.9 of ball 1 (racked balls touch, 2.0 apart): refused.
    std::vector<uint8_t> overlap = good;
    std::memcpy(overlap.data() + 184 + 64, overlap.data() + 184 + 32, 12);
    put32(overlap, 184 + 64, uint32_t(int32_t(overlap[184 + 32] | overlap[185 + 32] << 8 | overlap[186 + 32] << 16 |
                                              overlap[187 + 32] << 24) + Fx(1.9)));
    EXPECT_NE(cqCheckGameStream(overlap.data(), p.m_HalfWidth, p.m_HalfLength), nullptr);
    EXPECT_FALSE(p.LoadGameState(overlap.data()));
    // A ball at rest in a side pocket's mouth, beyond the cushion line
    // (as play leaves it): a match to resume.
    std::vector<uint8_t> mouth = good;
    put32(mouth, 184, uint32_t(Fx(19.394424)));
    put32(mouth, 192, uint32_t(Fx(1.254852)));
    EXPECT_TRUE(p.LoadGameState(mouth.data()));
    // The hardest stroke the cue gives is held: 640.0 exactly.
    std::vector<uint8_t> hard = good;
    put32(hard, 68, 640u << 16);
    EXPECT_TRUE(p.LoadGameState(hard.data()));
    // Three fouls in a row are held (the rack was lost at the third).
    std::vector<uint8_t> fouls = good;
    put16(fouls, 82, 3);
    EXPECT_TRUE(p.LoadGameState(fouls.data()));
}

// Thousands of random and randomly damaged streams: each is refused or
// loads into a match that can be played on; nothing else happens (run
// under the sanitizers).
TEST(GameStream, RandomStreamsAreRefusedCleanly) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    StartMatch(p, cqGameNineBall, cqPlayTwoPlayers);
    std::vector<uint8_t> good(cqStreamSize);
    ssRand first(7u);
    RandomStroke(p, first);
    p.SaveGameState(good.data(), 128, 129);
    ssRand rng(2024);
    std::vector<uint8_t> s(cqStreamSize);
    int refused = 0, loaded = 0, played = 0;
    for (int round = 0; round < 4000; ++round) {
        if (round % 2 == 0) {
            for (uint8_t& b : s) b = uint8_t(rng.Next());
        } else {
            s = good;
            const int flips = 1 + rng.Next() % 4;
            for (int k = 0; k < flips; ++k) s[size_t(rng.Next()) % cqStreamSize] = uint8_t(rng.Next());
        }
        if (!p.LoadGameState(s.data())) {
            ++refused;
            continue;
        }
        ++loaded;
        p.RestoreUndo();
        p.PrepareLoadedGame();
        if (played < 300) {
            ++played;
            RandomStroke(p, rng);
            p.m_Match.m_Flags &= uint8_t(~cqFlagMatchOver);
            cqPlayShot(p);
        }
    }
    EXPECT_GT(refused, 2000) << "random bytes are nearly always refused";
    EXPECT_GT(loaded, 100) << "most single-byte damage hits fields any value may hold";
}

// ---------------------------------------------------------------------------
// The stroke sampler and the line-up's cue controls.

TEST(StrokeSampler, SpeedsAndMovement) {
    cqStrokeSampler s;
    EXPECT_EQ(s.Value(0), cqStrokeSampler::kEmpty);
    EXPECT_EQ(s.SpeedOfLastThree(), 0) << "nothing sampled";
    // A run rising 10 per 20 ms after a pause of 200 ms: its speed is
    // 10 x 4096 / 20 per sample step.
    s.Add(500, 0);
    s.Add(100, 200);
    s.Add(110, 220);
    s.Add(120, 240);
    s.Add(130, 260);
    EXPECT_EQ(s.Speed(0, 1), 10 * 4096 / 20);
    EXPECT_EQ(s.SpeedOfLastThree(), 20 * 4096 / 40);
    EXPECT_EQ(s.SpeedOfRisingRun(), 30 * 4096 / 60) << "the run starts after the fall";
    s.Add(140, 400);   // more than 83 ms later: a run of its own
    EXPECT_EQ(s.SpeedOfRisingRun(), 0);
    s.Add(140, 410);
    EXPECT_EQ(s.SpeedOfRisingRun(), 0) << "an equal value ends the run";
    for (int i = 0; i < 40; ++i) s.Add(i, 1000 + uint32_t(i) * 10);   // the ring wraps
    EXPECT_EQ(s.Value(0), 39);
    EXPECT_EQ(s.Value(31), 8);
    EXPECT_EQ(s.SpeedOfRisingRun(), 31 * 4096 / 310);
    s.SetSampling(false);
    EXPECT_EQ(s.SpeedOfLastThree(), 4096);
    s.Clear();
    EXPECT_EQ(s.Value(5), cqStrokeSampler::kEmpty);

    EXPECT_FALSE(s.MovementPending());
    s.Move(8, -4);
    s.Move(0, -4);
    ASSERT_TRUE(s.MovementPending());
    int32_t x = 0, z = 0;
    s.TakeMovement(x, z, true);
    EXPECT_EQ(x, 8 + 64 / 16);
    EXPECT_EQ(z, -8 - 64 / 16);
    EXPECT_FALSE(s.MovementPending());
    s.Move(3, -5);
    s.TakeMovement(x, z, false);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(z, -5);
}

TEST(MatchCommands, LineUpSetsTheCueControls) {
    PoolRig rig;
    cqPool& p = *rig.pool;
    StartMatch(p, cqGameNineBall, cqPlayTwoPlayers);
    cqShotParams shot{Fx(200), 0x300, Q30(0.6), Q30(0.8), Fx(0.25), Fx(-0.125), Fx(3), Fx(-25)};
    p.ApplyLineUp(shot);
    const cqMatchState& m = p.m_Match;
    EXPECT_EQ(m.tip[0], Fx(-0.25));
    EXPECT_EQ(m.tip[1], Fx(-0.125));
    EXPECT_EQ(m.elevation, 0x300u);
    EXPECT_EQ(m.aimDir[0], -Q30(0.6)) << "the cue lies against the direction of travel";
    EXPECT_EQ(m.aimDir[2], -Q30(0.8));
    EXPECT_EQ(p.m_Layout[0].pos[0], Fx(3)) << "ball in hand: the cue ball goes to the chosen spot";
    EXPECT_EQ(p.m_Layout[0].pos[2], Fx(-25));
    p.m_Match.m_Flags = 0;
    shot.cueX = Fx(-3);
    p.ApplyLineUp(shot);
    EXPECT_EQ(p.m_Layout[0].pos[0], Fx(3)) << "without ball in hand it stays";
}
