// cqx-shot's judged form: the shot is played as the game plays it (undo
// copy, shot log, strike, silent run, end of playback with the cue ball's
// return) and then judged by the referee.
#include "Judged.h"
#include "ShotJson.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ssRand.h"
#include "pool/ShotRunner.h"
#include "pool/cqPool.h"

using nlohmann::json;

namespace {

// Converts to 16.16 fixed point with rounding: 1.5 becomes 98304, and FromFix turns that back into
// 1.5.
int32_t ToFix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
double FromFix(int32_t v) { return v / 65536.0; }

// Index 0 is printed when neither "rack" nor "game" names a game.
const char* const kGameNames[7] = {"", "straight", "8-ball", "9-ball", "rotation", "6-ball", "10-ball"};

// Counts the rack sounds, the one sound the referee's racks make.
class RackCounter : public cqSoundSink {
public:
    // Reset to 0 just before ApplyRules, so only racks made by the referee's ruling are counted,
    // not the one NewRack laid out before the shot.
    int racks = 0;
    int PlaySound(int id, int delay) override {
        (void)delay;
        if (id == 0) ++racks;
        return 0;
    }
};

std::string Utf8(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
    return out;
}

// An absent key succeeds and leaves out as it was, so the caller's defaults stand; on a bad value
// neither entry is written.
bool ReadPair(const json& j, const char* key, int lo, int hi, int16_t out[2], std::string& error) {
    if (!j.contains(key)) return true;
    const json& v = j[key];
    int64_t x[2];
    if (!v.is_array() || v.size() != 2 || !cqJsonInteger(v[0], lo, hi, x[0]) || !cqJsonInteger(v[1], lo, hi, x[1])) {
        error = std::string("match.") + key + " must be [player 0, player 1], two integers from " +
                std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    out[0] = int16_t(x[0]);
    out[1] = int16_t(x[1]);
    return true;
}

// Lists the balls whose bit is set in mask and that are not off the table, converted from fixed
// point; 0xFFFF selects all 16.
json BallList(const cqPool& p, uint16_t mask) {
    json list = json::array();
    for (int n = 0; n < 16; ++n) {
        if (!(mask & cqBallBit(n)) || p.m_Layout[n].state == cqStateOffTable) continue;
        list.push_back({{"n", n}, {"x", FromFix(p.m_Layout[n].pos[0])}, {"z", FromFix(p.m_Layout[n].pos[2])}});
    }
    return list;
}

}  // namespace

// The steps must run in this order: the seed is set before NewRack and before the strike so one
// seed repeats both the rack and the shot, the match state must be in place before the stroke is
// applied, and the undo copy must come before RunShot.
bool cqRunJudgedShot(const json& in, json& out, std::string& error) {
    // ---- table, game, mode ----------------------------------------------------
    const std::string table = in.value("table", std::string("small"));
    // The comma expression stores the message in error and then returns false, the pattern used
    // for every refusal below.
    if (table != "large" && table != "small") return error = "table must be \"small\" or \"large\"", false;
    cqOffscreenPool own(table == "large");
    RackCounter sounds;
    cqPool& p = *own.pool;
    // The sink is installed before any racking, but its count is reset just before the rules run.
    p.SetSoundSink(&sounds);
    // W and L are the half width and half length; the cue check below keeps a centre at least 1.0
    // inside them, the same margin cqCheckLayout applies.
    const double W = FromFix(p.m_HalfWidth), L = FromFix(p.m_HalfLength);

    // Both keys may be given only if they name the same game; with only "rack", game takes its
    // value; with neither, game stays 0.
    int rackGame = 0, game = 0;
    if (in.contains("rack")) {
        if (in.contains("balls")) return error = "give either \"balls\" or \"rack\", not both", false;
        if (!in["rack"].is_string() || !(rackGame = cqGameFromName(in["rack"].get<std::string>())))
            return error = "rack must name a game: straight, 8-ball, 9-ball, rotation, 6-ball or 10-ball", false;
    }
    if (in.contains("game")) {
        if (!in["game"].is_string() || !(game = cqGameFromName(in["game"].get<std::string>())))
            return error = "game must be straight, 8-ball, 9-ball, rotation, 6-ball or 10-ball", false;
        if (rackGame && game != rackGame) return error = "\"rack\" and \"game\" name different games", false;
    }
    if (!game) game = rackGame;
    p.m_GameType = uint16_t(game);
    p.SetMoneyBall(game);
    const std::string mode = in.value("mode", std::string("two players"));
    if (mode == "practice") p.m_PlayMode = cqPlayPractice;
    else if (mode == "two players") p.m_PlayMode = cqPlayTwoPlayers;
    else if (mode == "computer") p.m_PlayMode = cqPlayComputer;
    else return error = "mode must be \"practice\", \"two players\" or \"computer\"", false;

    // ---- layout --------------------------------------------------------------------
    std::vector<std::string> warnings;
    cqMatchState& m = p.m_Match;
    uint32_t seed;
    if (!cqReadSeed(in, seed, error)) return false;
    SeedRand(seed);
    // With a rack, "cue" moves only the cue ball's x and z and is refused if it then overlaps a
    // racked ball; the ball's state and the flags from NewRack stay.
    if (rackGame) {
        p.NewRack(rackGame);
        if (in.contains("cue")) {
            const json& c = in["cue"];
            if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number())
                return error = "cue must be [x, z]", false;
            const double x = c[0].get<double>(), z = c[1].get<double>();
            if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > W - 1 || std::fabs(z) > L - 1)
                return error = "cue must lie on the cloth (|x| <= W - 1, |z| <= L - 1)", false;
            p.m_Layout[0].pos[0] = ToFix(x);
            p.m_Layout[0].pos[2] = ToFix(z);
            if (p.CueBallOverlaps()) return error = "the cue ball overlaps a racked ball", false;
        }
    } else {
        if (!in.contains("balls") || !in["balls"].is_array()) return error = "\"balls\" (an array) or \"rack\" is required", false;
        // Only listed balls are placed, and cqPlaceBall's warnings are collected for the output;
        // the cue ball must be among them.
        p.ClearTable();
        const bool read = cqReadBalls(in["balls"], error, [&](int n, double x, double z, std::string& why) {
            return cqPlaceBall(p, n, x, z, false, warnings, &why);
        });
        if (!read) return false;
        if (p.m_Layout[0].state == cqStateOffTable) return error = "ball 0 (the cue ball) must be on the table", false;
        // Copies the layout as fixed-point arrays so cqCheckLayout can test cloth reach and
        // overlaps with integer maths.
        bool on[16];
        int32_t x[16], z[16];
        for (int n = 0; n < 16; ++n) {
            on[n] = p.m_Layout[n].state != cqStateOffTable;
            x[n] = p.m_Layout[n].pos[0];
            z[n] = p.m_Layout[n].pos[2];
        }
        if (!cqCheckLayout(p.m_HalfWidth, p.m_HalfLength, on, x, z, error)) return false;
        // A free layout starts with no flags, so a break or other flag comes only from match.break
        // below.
        m.m_Flags = 0;
    }

    // ---- match state before the shot ------------------------------------------------
    const json match = in.value("match", json::object());
    if (!match.is_object()) return error = "match must be an object", false;
    // A breaker of -1 means it was not given, and the breaker then defaults to the shooter.
    int player = 0, breaker = -1, pocket = 0, goal = 150, race = 5;
    if (!cqJsonIntField(match, "player", 0, 1, player, error) || !cqJsonIntField(match, "breaker", 0, 1, breaker, error) ||
        !cqJsonIntField(match, "goal", 1, 32767, goal, error) || !cqJsonIntField(match, "race", 1, 32767, race, error) ||
        !cqJsonIntField(match, "called_pocket", 0, 5, pocket, error))
        return false;
    m.m_Player = uint8_t(player);
    m.m_Breaker = uint8_t(breaker < 0 ? player : breaker);
    m.m_PointGoal = int16_t(goal);
    m.m_Race = int16_t(race);
    // Points and games are zeroed first because ReadPair leaves them untouched when their keys are
    // absent.
    m.m_Points[0] = m.m_Points[1] = m.m_Games[0] = m.m_Games[1] = 0;
    // Fouls go through an int16_t pair because ReadPair writes int16_t while m_Fouls holds
    // uint16_t; the range 0 to 3 makes the cast exact.
    int16_t fouls[2] = {0, 0};
    if (!ReadPair(match, "points", -32768, 32767, m.m_Points, error) ||
        !ReadPair(match, "games", 0, 32767, m.m_Games, error) || !ReadPair(match, "fouls", 0, 3, fouls, error))
        return false;
    m.m_Fouls[0] = uint16_t(fouls[0]);
    m.m_Fouls[1] = uint16_t(fouls[1]);
    // The break flag changes only when the key is given; otherwise the flags from NewRack, or the
    // zeroed ones, stand.
    if (match.contains("break")) {
        if (!match["break"].is_boolean()) return error = "match.break must be true or false", false;
        if (match["break"].get<bool>()) m.m_Flags |= cqFlagBreak;
        else m.m_Flags &= uint8_t(~cqFlagBreak);
    }
    // The names depend on the shooter already read: "solids" with player 1 gives 2 ("player 1
    // solids") and "stripes" with player 1 gives 1. A value that is neither a 0-2 integer nor one
    // of the names leaves group at -1 and is refused.
    if (match.contains("group")) {
        const json& g = match["group"];
        int group = -1;
        int64_t raw;
        if (cqJsonInteger(g, 0, 2, raw)) group = int(raw);
        else if (g == "open") group = 0;
        else if (g == "solids") group = player + 1;      // the shooter's group
        else if (g == "stripes") group = (player ^ 1) + 1;
        if (group < 0) return error = "match.group must be \"open\", \"solids\", \"stripes\" or 0-2", false;
        m.m_Group = uint8_t(group);
    }
    p.m_CalledPocket = uint8_t(pocket);
    if (match.contains("setup_flag")) {
        if (!match["setup_flag"].is_boolean()) return error = "match.setup_flag must be true or false", false;
        p.m_SetupFlag = match["setup_flag"].get<bool>() ? 1 : 0;
    }
    if (match.contains("called_shot") &&
        !cqReadCalledShot(match["called_shot"], "match.called_shot", p.m_CalledShot.call, error))
        return false;

    // ---- the stroke --------------------------------------------------------------
    cqShotStroke stroke;
    if (!cqReadStroke(in, stroke, error, true)) return false;
    cqApplyStroke(stroke, m);

    // ---- play it as the game does -----------------------------------------------------
    json before = BallList(p, 0xFFFF);
    // The match and the layout are saved to the undo copy before the strike; started[] is later
    // read from this copy, so it must be taken first.
    p.m_Undo = p.m_Match;
    std::memcpy(p.m_UndoLayout, p.m_Layout, sizeof p.m_UndoLayout);
    p.BeginShotLog();
    // Mute and computer-simulation mode apply only while the shot runs and are cleared before the
    // referee runs.
    p.m_Mute = 1;
    p.m_CompSim = 1;
    p.StartShotWithPower(m.power);
    cqShotResult shot;
    shot.events = p.RunShot(cqCollectContacts, &shot);
    // m_SimTime is read as having 24 fractional bits: 0x3000000 gives 3.0.
    shot.time = p.m_SimTime / 16777216.0;
    bool started[16];
    for (int n = 0; n < 16; ++n) started[n] = p.m_UndoLayout[n].state != cqStateOffTable;
    cqCollectBalls(p, started, shot.balls);
    // The forced-stop flag is read before playback ends and reported as a warning at the end.
    const bool forced = p.m_ForcedStop != 0;
    p.SkipPlayback();      // the layout at rest; a pocketed cue ball comes back
    p.m_Mute = 0;
    p.m_CompSim = 0;
    // The scratch flag is taken after playback and before ApplyRules; this is the value
    // verdict.scratch reports.
    const uint8_t scratch = p.m_Scratch;
    sounds.racks = 0;
    p.ApplyRules();

    // ---- output -----------------------------------------------------------------------
    out["game"] = kGameNames[game];
    if (rackGame) out["rack_layout"] = before;
    out["events"] = shot.events;
    out["time"] = shot.time;
    // Ball 0 is the cue ball, so a zero first hit means nothing was struck and is reported as -1.
    out["first_hit"] = p.m_FirstHit ? int(p.m_FirstHit) : -1;
    out["balls"] = json::array();
    for (const cqShotBall& b : shot.balls)
        out["balls"].push_back({{"n", b.n}, {"x", b.x}, {"z", b.z},
                                {"state", b.pocketed ? "pocketed" : "rest"}, {"pocket", b.pocket}});
    out["contacts"] = json::array();
    for (const cqShotContact& c : shot.contacts)
        out["contacts"].push_back({{"t", c.t}, {"ball", c.ball}, {"partner", c.partner}, {"kind", cqElementKind(c.partner)}});

    json v;
    v["kind"] = m.m_ResultKind;
    // Kinds 7 and above fall back to banner entry 0, and kind 0 gives an empty string.
    v["kind_text"] = m.m_ResultKind ? Utf8(p.m_ResultBanner[m.m_ResultKind < 7 ? m.m_ResultKind : 0]) : "";
    v["reason"] = m.m_ResultReason;
    // Only reasons 1 to 12 have text; one leading space, if present, is removed.
    v["reason_text"] = (m.m_ResultReason >= 1 && m.m_ResultReason <= 12) ? Utf8(p.m_ResultReason[m.m_ResultReason - 1]) : "";
    if (v["reason_text"].get<std::string>().rfind(' ', 0) == 0)
        v["reason_text"] = v["reason_text"].get<std::string>().substr(1);
    // Reasons 1 to 6 alternate between the players: odd reasons give player 0 (reason 3 gives 0)
    // and even ones give player 1 (reason 4 gives 1).
    if (m.m_ResultReason >= 1 && m.m_ResultReason <= 6) v["reason_player"] = (m.m_ResultReason - 1) & 1;
    v["scratch"] = scratch != 0;
    v["flags"] = m.m_Flags;
    v["break_next"] = (m.m_Flags & cqFlagBreak) != 0;
    v["ball_in_hand"] = (m.m_Flags & cqFlagBallInHand) != 0;
    v["behind_head_string"] = (m.m_Flags & cqFlagBehindHead) != 0;
    v["match_over"] = (m.m_Flags & cqFlagMatchOver) != 0;
    v["next_player"] = m.m_Player;
    v["breaker"] = m.m_Breaker;
    v["points"] = {m.m_Points[0], m.m_Points[1]};
    v["games"] = {m.m_Games[0], m.m_Games[1]};
    v["fouls"] = {m.m_Fouls[0], m.m_Fouls[1]};
    v["group"] = m.m_Group;
    v["group_text"] = m.m_Group == 0 ? "open" : (m.m_Group == 1 ? "player 0 solids, player 1 stripes"
                                                               : "player 1 solids, player 0 stripes");
    json pocketed = json::array();
    // In practice mode the mask is 0, so the pocketed list is left out and respotted lists no
    // balls.
    const uint16_t mask = p.m_PlayMode == cqPlayPractice ? 0 : m.m_PocketedMask;
    for (int n = 0; n < 16; ++n)
        if (mask & cqBallBit(n)) pocketed.push_back(n);
    if (p.m_PlayMode != cqPlayPractice) v["pocketed"] = pocketed;
    std::string racked = "none";
    // In Straight, a nonzero m_ReRackBall reports a re-rack of 14; every other game reports a new
    // rack.
    if (sounds.racks) {
        if (game != cqGameStraight) racked = "new rack";
        else racked = m.m_ReRackBall ? "re-rack of 14" : "re-rack of 15";
    }
    v["racked"] = racked;
    // Without a rack, these are the balls in the pocketed mask that are back on the table after
    // the rules, since BallList skips balls that are off it.
    v["respotted"] = sounds.racks ? json::array() : BallList(p, mask);
    out["verdict"] = v;
    out["table_after"] = BallList(p, 0xFFFF);
    if (forced) warnings.push_back("the shot reached a safety limit and was stopped");
    if (!warnings.empty()) out["warnings"] = warnings;
    return true;
}
