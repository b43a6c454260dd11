// cqx-shot's match form: the game stream in, the shot played and judged as
// the game does it, the verdict applied to the match, the stream out.
#include "StreamShot.h"
#include "Judged.h"
#include "ShotJson.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ssRand.h"
#include "base/ssString.h"
#include "pool/ShotRunner.h"
#include "pool/cqOffscreenPool.h"
#include "pool/cqPool.h"

using nlohmann::json;

namespace {

// Converts 16.16 fixed point to radii: 65536 is one ball radius, so the small table's half width
// 0x130000 reads back as 19.0.
double FromFix(int32_t v) { return v / 65536.0; }
// Rounds to the nearest 1/65536 of a radius rather than truncating, so 18.5 becomes exactly
// 1212416. Callers range-check the value first, which keeps the product inside int32_t.
int32_t ToFix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

// The index is the m_PlayMode value. StartNewMatch looks names up here, and MatchJson maps an
// out-of-range mode to entry 0, "practice".
const char* const kModeNames[3] = {"practice", "two players", "computer"};
// The index is the m_GameType value. Entry 0 is empty and is what MatchJson prints for a game type
// above 6.
const char* const kGameNames[7] = {"", "straight", "8-ball", "9-ball", "rotation", "6-ball", "10-ball"};

// Every field is checked before the pool is touched: a refused "new_match" leaves p as
// constructed. Only once all checks pass is the match reset, filled in, racked with the seeded
// generator, and recorded as the undo snapshot.
bool StartNewMatch(cqPool& p, const json& n, std::string& error) {
    if (!n.is_object()) return error = "new_match must be an object", false;
    if (!n.contains("game") || !n["game"].is_string() || !cqGameFromName(n["game"].get<std::string>()))
        return error = "new_match.game must be straight, 8-ball, 9-ball, rotation, 6-ball or 10-ball", false;
    // cqGameFromName gives zero for an unknown name, which the test above refuses, so `game` here
    // is always a known game.
    const int game = cqGameFromName(n["game"].get<std::string>());
    const std::string mode = n.value("mode", std::string("two players"));
    int playMode = -1;
    // There is no break, but the three names differ, so at most one matches. A mode such as
    // "Practice" matches none and is refused.
    for (int m = 0; m < 3; ++m)
        if (mode == kModeNames[m]) playMode = m;
    if (playMode < 0) return error = "new_match.mode must be \"practice\", \"two players\" or \"computer\"", false;
    int race = 5, goal = 150, breaker = 0, skill = 1;
    // An absent key keeps the default written above. The reader's message is prefixed with
    // "new_match." so it names where the bad value sits.
    if (!cqJsonIntField(n, "race", 1, 255, race, error) || !cqJsonIntField(n, "goal", 1, 32767, goal, error) ||
        !cqJsonIntField(n, "breaker", 0, 1, breaker, error) || !cqJsonIntField(n, "skill", cqSkillMin, cqSkillMax, skill, error))
        return error = "new_match." + error, false;
    if (n.contains("setup_flag") && !n["setup_flag"].is_boolean())
        return error = "new_match.setup_flag must be true or false", false;
    p.ResetMatch();
    p.m_GameType = uint16_t(game);
    p.m_PlayMode = uint16_t(playMode);
    p.m_Skill = uint16_t(skill);
    p.m_SetupFlag = n.value("setup_flag", false) ? 1 : 0;
    cqMatchState& m = p.m_Match;
    m.m_Race = int16_t(race);
    m.m_PointGoal = int16_t(goal);
    m.strokeParam = 0x1000;
    // The breaker chosen by "breaker" is also the first player to shoot.
    m.m_Player = m.m_Breaker = uint8_t(breaker);
    p.NewRack(game);
    p.SaveUndo();
    return true;
}

// Ball in hand: the cue ball goes where the input puts it, on the cloth,
// clear of every ball, behind the head string when the rules say so.
bool PlaceCue(cqPool& p, const json& c, std::string& error) {
    const cqMatchState& m = p.m_Match;
    // The checks run in order: ball in hand, shape, on the cloth, behind the head string, overlap.
    // The first failure is the one reported.
    if (!(m.m_Flags & cqFlagBallInHand)) return error = "cue: the shooter has no ball in hand", false;
    if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number())
        return error = "cue must be [x, z]", false;
    const double x = c[0].get<double>(), z = c[1].get<double>();
    const double W = FromFix(p.m_HalfWidth), L = FromFix(p.m_HalfLength);
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > W - 1 || std::fabs(z) > L - 1)
        return error = "cue must lie on the cloth (|x| <= W - 1, |z| <= L - 1)", false;
    // The bound is strict: on the small table (L = 38) the cue ball needs z < -19, and z = -19
    // exactly is refused.
    if ((m.m_Flags & cqFlagBehindHead) && !(z < -L / 2))
        return error = "cue: ball in hand behind the head string needs z < -L/2", false;
    if (p.PointOverlaps(ToFix(x), ToFix(z), 0)) return error = "cue: the cue ball would overlap a ball", false;
    cqBallLayout& cue = p.m_Layout[0];
    cue.pos[0] = ToFix(x);
    // The cue ball is set on the cloth plane, at rest, and marked changed.
    cue.pos[1] = 0;
    cue.pos[2] = ToFix(z);
    cue.state = cqStateRest;
    cue.changed = 1;
    return true;
}

bool ReadCalls(cqPool& p, const json& in, std::string& error) {
    // Starting from the stored value means a called pocket carried in the stream survives a run
    // that does not give "called_pocket".
    int pocket = p.m_CalledPocket;
    if (!cqJsonIntField(in, "called_pocket", 0, 5, pocket, error)) return false;
    p.m_CalledPocket = uint8_t(pocket);
    if (!in.contains("called_shot")) return true;
    return cqReadCalledShot(in["called_shot"], "called_shot", p.m_CalledShot.call, error);
}

// Only an unknown command is an error. A known command the game declines leaves `acted` at 0,
// which the caller reports as "command_done": false.
bool ApplyCommand(cqPool& p, const std::string& command, int& acted, std::string& error) {
    if (command == "miscall") acted = p.ApplyMiscall();
    else if (command == "resign_game") {
        acted = p.ResignGame();
        // The next rack is set up only when the resignation was accepted.
        if (acted) p.RackAfterResign();
    } else if (command == "resign_match") acted = p.ResignMatch();
    else if (command == "pass_turn") acted = p.PassTurn();
    else if (command == "new_game") acted = p.NewGame();
    else return error = "command must be miscall, resign_game, resign_match, pass_turn or new_game", false;
    return true;
}

// Builds the "match" output from the pool after the shot and command. Each table lookup is guarded
// so that an unexpected raw value prints an empty or default name instead of indexing past the
// arrays.
json MatchJson(const cqPool& p) {
    const cqMatchState& m = p.m_Match;
    json j;
    j["game"] = kGameNames[p.m_GameType <= 6 ? p.m_GameType : 0];
    j["mode"] = kModeNames[p.m_PlayMode <= 2 ? p.m_PlayMode : 0];
    j["player"] = m.m_Player;
    j["breaker"] = m.m_Breaker;
    j["points"] = {m.m_Points[0], m.m_Points[1]};
    j["games"] = {m.m_Games[0], m.m_Games[1]};
    j["fouls"] = {m.m_Fouls[0], m.m_Fouls[1]};
    j["goal"] = m.m_PointGoal;
    j["race"] = m.m_Race;
    j["group"] = m.m_Group;
    j["flags"] = m.m_Flags;
    j["kind"] = m.m_ResultKind;
    j["kind_text"] = m.m_ResultKind ? Narrow(p.m_ResultBanner[m.m_ResultKind <= 6 ? m.m_ResultKind : 0]) : "";
    j["reason"] = m.m_ResultReason;
    // Reasons 1 to 12 map to entries 0 to 11: reason 7 reads m_ResultReason[6]. Any other value,
    // including 0, gives empty text.
    std::string reason = (m.m_ResultReason >= 1 && m.m_ResultReason <= 12)
                             ? Narrow(p.m_ResultReason[m.m_ResultReason - 1]) : "";
    if (!reason.empty() && reason[0] == ' ') reason.erase(0, 1);   // " wins" follows a name in the game
    j["reason_text"] = reason;
    j["match_over"] = (m.m_Flags & cqFlagMatchOver) != 0;
    json balls = json::array();
    for (int n = 0; n < 16; ++n) {
        const cqBallLayout& b = p.m_Layout[n];
        // Balls off the table are left out. pos[0] and pos[2] are x and z, and pos[1] is not
        // reported.
        if (b.state == cqStateOffTable) continue;
        balls.push_back({{"n", n}, {"x", FromFix(b.pos[0])}, {"z", FromFix(b.pos[2])}});
    }
    j["table"] = balls;
    return j;
}

}  // namespace

// Either key selects this form. Giving both is refused later by cqRunStreamShot, not here.
bool cqIsStreamInput(const json& in) { return in.contains("stream") || in.contains("new_match"); }

std::string cqStreamToHex(const uint8_t* stream) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * cqStreamSize);
    for (size_t i = 0; i < cqStreamSize; ++i) {
        // High nibble first, in lower case: byte 0xA7 becomes "a7".
        hex.push_back(kDigits[stream[i] >> 4]);
        hex.push_back(kDigits[stream[i] & 15]);
    }
    return hex;
}

bool cqStreamFromHex(const std::string& hex, uint8_t* stream) {
    // Length is checked before any digit is read, so a short text writes nothing to `stream`.
    if (hex.size() != 2 * cqStreamSize) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        // Upper case is accepted too, so "A7" and "a7" both give 0xA7.
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < cqStreamSize; ++i) {
        const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        stream[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

bool cqRunStreamShot(const json& in, json& out, std::string& error) {
    // Keys of the plain and judged forms are refused outright rather than ignored.
    for (const char* key : {"balls", "rack", "game", "match"})
        if (in.contains(key))
            return error = std::string("\"") + key + "\" cannot be given with \"stream\" or \"new_match\"", false;
    if (in.contains("stream") && in.contains("new_match")) return error = "give either \"stream\" or \"new_match\"", false;

    const std::string table = in.value("table", std::string("small"));
    if (table != "large" && table != "small") return error = "table must be \"small\" or \"large\"", false;
    // `own` holds the pool for the whole run, and p refers into it.
    cqOffscreenPool own(table == "large");
    cqPool& p = *own.pool;
    uint32_t seed = 1;
    if (!cqReadSeed(in, seed, error)) return false;
    // The generator is seeded before the match is loaded or started, because NewRack shuffles with
    // it and the referee racks with it after the shot.
    SeedRand(seed);

    // These roster indexes are used when neither the stream nor "players" names any.
    uint16_t players[2] = {128, 129};
    if (in.contains("stream")) {
        std::vector<uint8_t> bytes(cqStreamSize);
        if (!in["stream"].is_string() || !cqStreamFromHex(in["stream"].get<std::string>(), bytes.data()))
            return error = "stream must be 1552 hexadecimal digits (776 bytes)", false;
        // The stream is checked against this table's size before LoadGameState, so a refused
        // stream never reaches the pool.
        if (const char* why = cqCheckGameStream(bytes.data(), p.m_HalfWidth, p.m_HalfLength))
            return error = std::string("stream refused: ") + why, false;
        cqStreamPlayers named;
        p.LoadGameState(bytes.data(), &named);
        // This pairs with the SaveUndo before SaveGameState at the end: the match goes out and
        // comes back through the undo snapshot.
        p.RestoreUndo();
        if (named.present) {
            players[0] = named.player1;
            players[1] = named.player2;
        }
    } else if (!StartNewMatch(p, in["new_match"], error)) {
        return false;
    }
    // The money ball is set for the game type on both paths, loaded or new.
    p.SetMoneyBall(p.m_GameType);
    if (in.contains("players")) {
        const json& pl = in["players"];
        int64_t p1 = 0, p2 = 0;
        if (!pl.is_array() || pl.size() != 2 || !cqJsonInteger(pl[0], 0, 160, p1) || !cqJsonInteger(pl[1], 0, 160, p2))
            return error = "players must be [player 1, player 2], roster indexes 0-160", false;
        players[0] = uint16_t(p1);
        players[1] = uint16_t(p2);
    }
    // A finished match still accepts a run without a shot, so the stream can be looked at or a
    // command applied.
    if (p.m_Match.m_Flags & cqFlagMatchOver && in.contains("shot"))
        return error = "the match is over: no more shots", false;
    // Placement and calls are applied before the stroke is read, so they are in place when
    // cqPlayShot runs.
    if (in.contains("cue") && !PlaceCue(p, in["cue"], error)) return false;
    if (!ReadCalls(p, in, error)) return false;

    if (in.contains("shot")) {
        cqShotStroke stroke;
        // With checkValues the first bad stroke value is reported here, before anything is played.
        if (!cqReadStroke(in, stroke, error, true)) return false;
        cqApplyStroke(stroke, p.m_Match);
        // The stick's aim angle a: the cue lies along (-sin a, 0, -cos a),
        // the cue ball travels the other way.
        const double a = std::atan2(stroke.aimX, stroke.aimZ);
        // A full turn is 0x40000 units. Aim [1, 0] gives a = pi/2, which is 0x10000, and [0, -1]
        // gives 0x20000. The mask wraps negative angles: [-1, 0] gives -0x10000 & 0x3FFFF =
        // 0x30000.
        p.m_Match.aimAngle = uint32_t(std::lround(a / (2 * M_PI) * 0x40000)) & 0x3FFFF;
        if (p.m_Layout[0].state == cqStateOffTable) return error = "the cue ball is not on the table", false;
        cqPlayShot(p);
        // Ball 0 is the cue ball and cannot be its own first hit, so 0 means nothing was hit and
        // is output as -1.
        out["first_hit"] = p.m_FirstHit ? int(p.m_FirstHit) : -1;
        json pocketed = json::array();
        for (int n = 1; n < 16; ++n)
            if (p.m_PocketOf[n] >= 0) pocketed.push_back({{"n", n}, {"pocket", p.m_PocketOf[n]}});
        out["pocketed"] = pocketed;
        out["scratch"] = p.m_Scratch != 0;
        if (p.m_ForcedStop) out["warnings"] = {"the shot reached a safety limit and was stopped"};
    }
    // The command is applied after the shot, or to the match as loaded when there is no "shot".
    if (in.contains("command")) {
        if (!in["command"].is_string()) return error = "command must be a text", false;
        int acted = 0;
        if (!ApplyCommand(p, in["command"].get<std::string>(), acted, error)) return false;
        out["command_done"] = acted != 0;
    }

    // The match is written after both the shot and the command, so it shows their combined effect.
    out["match"] = MatchJson(p);
    std::vector<uint8_t> stream(cqStreamSize);
    p.SaveUndo();
    p.SaveGameState(stream.data(), players[0], players[1]);
    out["stream"] = cqStreamToHex(stream.data());
    return true;
}
