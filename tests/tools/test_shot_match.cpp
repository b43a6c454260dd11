// cqx-shot's match form: a whole match driven from outside, one run per
// shot, carried in the game stream; it ends as the same match played in
// the game object; bad streams are refused with a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ssRand.h"
#include "pool/cqPool.h"

using nlohmann::json;

namespace {

struct ShotRun {
    int status = -1;
    json out;
};

ShotRun Shot(const json& in) {
    char path[] = "/tmp/cqx-shot-inXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const std::string text = in.dump();
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    ShotRun r;
    FILE* pipe = popen((std::string(CQX_SHOT) + " < " + path).c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    unlink(path);
    r.out = json::parse(output, nullptr, false);
    return r;
}

std::string Hex(const std::vector<uint8_t>& s) {
    static const char kDigits[] = "0123456789abcdef";
    std::string h;
    for (uint8_t b : s) {
        h.push_back(kDigits[b >> 4]);
        h.push_back(kDigits[b & 15]);
    }
    return h;
}

// The strokes of the match, the same for both sides.
struct Stroke {
    double power, x, z;
};
Stroke NextStroke(ssRand& rng) {
    const double a = rng.Next() / 32768.0 * 2 * M_PI;
    return {60.0 + rng.Next() % 400, std::sin(a), std::cos(a)};
}

}  // namespace

// A race to 3 of 9-Ball played run by run from the stream each run writes,
// and the same match in the game object (each shot from the same seed):
// every stream between the runs is the game's own, and the match ends.
TEST(ShotMatch, WholeMatchDrivenFromOutside) {
    ShotRun r = Shot({{"new_match", {{"game", "9-ball"}, {"race", 3}}}, {"seed", 3}});
    ASSERT_EQ(r.status, 0) << r.out.dump();
    std::string stream = r.out["stream"].get<std::string>();

    // The same match in the game object.
    std::vector<cqBallState> ring(cqRingRecords);
    cqPool p;
    p.SetFrameRing(ring.data());
    SeedRand(3);
    p.ResetMatch();
    p.m_GameType = cqGameNineBall;
    p.m_PlayMode = cqPlayTwoPlayers;
    p.m_Match.m_Race = 3;
    p.m_Match.strokeParam = 0x1000;
    p.SetMoneyBall(cqGameNineBall);
    p.NewRack(cqGameNineBall);
    std::vector<uint8_t> mine(cqStreamSize);
    p.SaveUndo();
    p.SaveGameState(mine.data(), 128, 129);
    ASSERT_EQ(Hex(mine), stream);

    ssRand rng(11);
    bool over = false;
    int shots = 0;
    for (; shots < 400 && !over; ++shots) {
        const Stroke s = NextStroke(rng);
        const uint32_t seed = 100u + uint32_t(shots);
        r = Shot({{"stream", stream}, {"seed", seed}, {"shot", {{"power", s.power}, {"aim", {s.x, s.z}}}}});
        ASSERT_EQ(r.status, 0) << r.out.dump();
        stream = r.out["stream"].get<std::string>();
        over = r.out["match"]["match_over"].get<bool>();

        SeedRand(seed);
        p.m_Match.aimDir[0] = -int32_t(std::lround(s.x / std::hypot(s.x, s.z) * 1073741824.0));
        p.m_Match.aimDir[1] = 0;
        p.m_Match.aimDir[2] = -int32_t(std::lround(s.z / std::hypot(s.x, s.z) * 1073741824.0));
        p.m_Match.tip[0] = p.m_Match.tip[1] = 0;
        p.m_Match.elevation = 0;
        p.m_Match.power = int32_t(std::lround(s.power * 65536.0));
        p.m_Match.aimAngle = uint32_t(std::lround(std::atan2(s.x, s.z) / (2 * M_PI) * 0x40000)) & 0x3FFFF;
        cqPlayShot(p);
        EXPECT_EQ((p.m_Match.m_Flags & cqFlagMatchOver) != 0, over) << "shot " << shots;
        p.SaveUndo();
        p.SaveGameState(mine.data(), 128, 129);
        ASSERT_EQ(Hex(mine), stream) << "shot " << shots;
    }
    ASSERT_TRUE(over) << "the match ends within " << shots << " shots";
    EXPECT_GT(shots, 5);
    const json& games = r.out["match"]["games"];
    EXPECT_TRUE(games[0] == 3 || games[1] == 3) << r.out["match"].dump();
}

// Ball in hand, a command after the shot, and what is refused.
TEST(ShotMatch, CueCommandsAndRefusals) {
    ShotRun r = Shot({{"new_match", {{"game", "8-ball"}, {"race", 3}}}});
    ASSERT_EQ(r.status, 0);
    const std::string stream = r.out["stream"].get<std::string>();
    EXPECT_EQ(r.out["match"]["flags"], 7) << "a break with ball in hand behind the head string";

    // The cue ball placed in the kitchen, then the rack resigned.
    r = Shot({{"stream", stream}, {"cue", {5.0, -30.0}}, {"command", "resign_game"}});
    ASSERT_EQ(r.status, 0) << r.out.dump();
    EXPECT_TRUE(r.out["command_done"].get<bool>());
    EXPECT_EQ(r.out["match"]["games"], json({0, 1}));
    EXPECT_EQ(r.out["match"]["kind_text"], "GAME OVER");
    EXPECT_EQ(r.out["match"]["reason_text"], "resigns");

    const struct {
        const char* name;
        json in;
        const char* message;
    } bad[] = {
        {"cue beyond the head string", {{"stream", stream}, {"cue", {0.0, 0.0}}}, "head string"},
        {"not hex", {{"stream", std::string(1552, 'g')}}, "hexadecimal"},
        {"too short", {{"stream", stream.substr(2)}}, "hexadecimal"},
        {"game type 9", {{"stream", stream.substr(0, 1392) + "0900" + stream.substr(1396)}}, "game type"},
        {"control state 18", {{"stream", stream.substr(0, 1420) + "1200" + stream.substr(1424)}}, "control state"},
        {"both", {{"stream", stream}, {"new_match", {{"game", "9-ball"}}}}, "either"},
        {"with a rack", {{"stream", stream}, {"rack", "9-ball"}}, "cannot be given"},
        {"unknown command", {{"stream", stream}, {"command", "cheat"}}, "command"},
        {"skill 13", {{"new_match", {{"game", "9-ball"}, {"skill", 13}}}}, "skill"},
        {"race as a fraction", {{"new_match", {{"game", "9-ball"}, {"race", 2.5}}}}, "race"},
        {"player past 32 bits", {{"stream", stream}, {"players", {4294967297ull, 129}}}, "players"},
        {"player as a float", {{"stream", stream}, {"players", {1.0, 129}}}, "players"},
        {"seed past 32 bits", {{"stream", stream}, {"seed", 4294967297ull}}, "seed"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        r = Shot(b.in);
        EXPECT_EQ(r.status, 1);
        ASSERT_TRUE(r.out.contains("error")) << r.out.dump();
        EXPECT_NE(r.out["error"].get<std::string>().find(b.message), std::string::npos) << r.out["error"];
    }
}
