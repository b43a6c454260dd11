// cqx-shot: reads one shot as JSON on standard input, simulates it with the
// game's own physics and writes the result as JSON on standard output.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "Judged.h"
#include "ShotJson.h"
#include "StreamShot.h"
#include "pool/ShotRunner.h"

using nlohmann::json;

namespace {

// Printed verbatim by --help. It states the names, defaults, ranges and exit statuses that the
// readers below and the three forms enforce, so a change to any of them needs a matching change
// here.
const char* const kHelp = R"(usage: cqx-shot [--help] < shot.json > result.json

Simulates one shot with the game's event-driven fixed-point physics, from
the layout given to the moment every ball rests or is pocketed.

UNITS AND FRAME
  Lengths are in ball radii (1.0 = one radius = 28.575 mm), speeds in radii
  per second, times in seconds. The origin is the centre of the cloth; x runs
  across the table, z along it. The cushion noses lie at x = +-W, z = +-L:
    small table (rooms 1-3): W = 19.0,     L = 38.0
    large table (rooms 4-6): W = 22.21875, L = 44.4375
  A ball centre on the cloth lies within |x| <= W - 1, |z| <= L - 1.
  The head string is z = -L/2, the foot spot (0, L/2).

INPUT (one JSON object)
  "table"  "small" or "large" (default "small").
  "balls"  array of {"n": 0..15, "x": number, "z": number}; ball 0 is the
           cue ball and is required. Balls not listed are off the table.
           "n" is an integer (not 1.0 or 1e0). Every centre must lie on
           the cloth (|x| <= W - 1, |z| <= L - 1) and no two balls may
           overlap (centres at least 2.0 apart; touching is fine): such a
           layout is refused.
  "rack"   (instead of "balls") a game's opening rack: "straight", "8-ball",
           "9-ball", "rotation", "6-ball" or "10-ball" (case, spaces, '-'
           and '_' do not matter), shuffled and jittered as the game does
           it with the random generator seeded by "seed" (default 1). The
           cue ball starts on the kitchen spot (0, -0.75 L); "cue": [x, z]
           puts it elsewhere, on the cloth and clear of the racked balls.
           A rack implies "game" and a break shot.
  "seed"   seed of the game's random generator (racks made by the referee
           after the shot use it too), an integer from 0 to 4294967295.
           Default 1.
  "shot"   the stroke:
    "power"      cue-ball speed a level centre hit would give, radii per
                 second, above 0 and at most 640 (the game's limit).
    "aim"        [x, z]: the direction the cue ball travels (need not be
                 unit length; must not be zero).
    "tip"        [side, height], cue-tip offset from the ball centre in ball
                 radii (default [0, 0]); side > 0: right of centre (right
                 English); height > 0: above centre (follow), < 0: below
                 (draw). side^2 + height^2 must stay below 1.
    "elevation"  cue elevation in degrees, 0 (level, default) up to below 90.

OUTPUT (one JSON object)
  "events"    number of events simulated (contacts and changes of motion
              state, including simultaneous ones).
  "time"      seconds from the strike until every ball rests.
  "first_hit" the first ball the cue ball touched, or -1.
  "balls"     for each ball that started on the table: {"n", "x", "z",
              "state": "rest" or "pocketed", "pocket": 0..5 or -1}; a
              pocketed ball is reported at x = z = 0, as the game shows it.
              Pockets: 0 (-x,-z) corner, 1 (+x,-z), 2 (-x,+z), 3 (+x,+z),
              4 side pocket at -x, 5 side pocket at +x.
  "contacts"  every contact in time order: {"t", "ball", "partner", "kind"};
              partner 0-15 another ball, 16 cushion x = -W, 17 cushion
              x = +W, 20 cushion z = -L, 21 cushion z = +L, 22-27 pockets
              0-5, 28-39 jaw faces 0-11, 40-51 jaw points 0-11 (the pocket
              knuckles); "kind" names it: "ball", "cushion", "pocket",
              "jaw face", "jaw point". Changes of motion state are left out.
              When two moving balls meet, "ball" is the lower number.
  "warnings"  present when the shot ran into a safety limit (the game stops every ball after 20000 events,
              400 simultaneous events in a row or 100 s of play).

JUDGED SHOTS
  Given "game" (or "rack"), the shot is played as the game plays it and
  then judged by the game's referee. More input:
  "game"   "straight", "8-ball", "9-ball", "rotation", "6-ball", "10-ball".
  "mode"   "two players" (default), "computer" (player 1 is the computer:
           its pots must match "called_shot"; its 8 needs no pocket call)
           or "practice" (nothing is judged; a scratch is only marked).
  "match"  the match state before the shot, every field optional; the
           numbers are integers in the ranges given:
    "player"       0 or 1, the player to shoot (default 0). Players are
                   numbered 0 and 1 everywhere in the output too.
    "breaker"      0 or 1, who broke this rack (default: "player"); a
                   break shot makes the shooter the breaker.
    "break"        true when this is the break shot (default: true with
                   "rack", else false).
    "points"       [p0, p1] (Straight and Rotation scores; default [0, 0]).
    "games"        [p0, p1] racks won (default [0, 0]).
    "fouls"        [p0, p1] consecutive fouls, 0-3 (default [0, 0]).
    "goal"         Straight point goal (default 150).
    "race"         racks to win the match (default 5).
    "group"        8-Ball: "open" (default), "solids" or "stripes" (the
                   shooter's group), or the game's raw value 0-2 (0 open,
                   p + 1 when player p has the solids).
    "called_pocket" 0-5, the pocket called for the 8.
    "called_shot"  the computer's call: {"kind": 0-8, "pocket": 0-5 or 255,
                   "target": ball, "second": ball or 0}. Kinds 3 and 4 pot
                   the target, 5 and 6 pot the second ball off the target,
                   7 pots the second ball (or the target when it is 0) off
                   a cushion; kinds 0, 1, 2 and 8 call nothing, so any pot
                   is a miscall.
    "setup_flag"   true: the called-shot rule applies to both players.
  More output:
  "game"         the game judged.
  "rack_layout"  with "rack": every ball on the table before the shot.
  "verdict"      the referee's verdict:
    "kind", "kind_text"    0 none, 1 "GAME OVER" (rack decided), 2
                           "SCRATCH", 3 "FOUL", 4 "MISCALL".
    "reason", "reason_text", "reason_player"
                           1-2 "wins", 3-4 "loses" (reason_player says who),
                           7 "Low ball not hit first", 8 "Rail not hit",
                           9 "Illegal Break", 10 "Own ball not hit first",
                           11 "8-ball not hit first", 12 "Ball not hit".
    "scratch"              the cue ball was pocketed (it is back on the
                           table, see "table_after").
    "flags"                the game's flags: 1 break shot next, 2 ball in
                           hand, 4 only behind the head string (z < -L/2),
                           8 match over; also spelled out as "break_next",
                           "ball_in_hand", "behind_head_string",
                           "match_over".
    "next_player", "breaker", "points", "games", "fouls"
                           the match state after the verdict.
    "group", "group_text"  8-Ball groups after the verdict.
    "pocketed"             object balls the shot pocketed.
    "racked"               "none", "new rack" (a rack was decided and the
                           next one set up), "re-rack of 15" or "re-rack of
                           14" (Straight, one or no ball left).
    "respotted"            pocketed balls the verdict put back on the long
                           string, {"n", "x", "z"} (empty after a rack).
  "table_after"  every ball on the table after the verdict, {"n", "x", "z"}.

MATCHES SHOT BY SHOT
  A whole match can be driven from outside: each run reads the match as its
  game stream (the 776 bytes the save files hold), plays one shot as the
  game plays it, applies the referee's verdict to the match and writes the
  stream after it, to be given to the next run.
  "new_match"  starts a match instead of reading one: {"game": a game name,
               "mode": "two players" (default), "computer" or "practice",
               "race": racks to win (default 5), "goal": Straight points
               (default 150), "breaker": 0 or 1 (default 0), "skill": the
               computer's skill 1-12 (default 1), "setup_flag": true for the
               called-shot rule for both players}. The game's opening rack
               is set up with the generator seeded by "seed".
  "stream"     the match to go on with: 1552 hexadecimal digits, as the
               "stream" output of the previous run. A stream that fails the
               game's checks (game type, play mode, skill, striker, control
               state, players, ball states and places, flags, group, ...) is
               refused with the reason.
  "table"      "small" (default) or "large": the table the match is played on.
  "seed"       seed of the random generator for the racks (default 1).
  "cue"        [x, z]: with ball in hand, where the cue ball is put before the
               shot (on the cloth, clear of the balls; z < -L/2 when only
               behind the head string).
  "called_pocket"  0-5, the pocket called for the 8.
  "called_shot"    the computer's call, as in "match" above.
  "players"    [player 1, player 2] roster indexes the stream names (0-160;
               default those of the stream read, else 128 and 129).
  "shot"       the stroke, as above; without it nothing is played (a stream
               can be looked at, or a command applied).
  "command"    applied after the shot (or to the match read when there is
               no shot): "miscall", "resign_game" (the rack is given up and
               the next one racked), "resign_match", "pass_turn" or
               "new_game". "command_done" says whether the game accepted it
               (a miscall is only accepted right after a shot that scored in
               Straight, or that won an 8-Ball rack).
  "balls", "rack", "game" and "match" are not given with these.
  Output: "first_hit", "pocketed" ([{"n", "pocket"}]) and "scratch" when a
  shot was played; "match": the match after the verdict: "game", "mode",
  "player" (to shoot next), "breaker", "points", "games", "fouls", "goal",
  "race", "group", "flags" (as above), "kind" and "kind_text", "reason" and
  "reason_text" (as in "verdict" above; kinds 5 "TURN PASSED" and 6
  "MATCH OVER", reasons 5-6 "resigns" with the player 0 or 1),
  "match_over", "table" (every ball on the table); "stream": the match as
  hexadecimal digits. Like the game's own saves, the stream never holds the
  end of the match: stop when "match_over" is true.
  echo '{"new_match":{"game":"9-ball","race":3},"seed":7,
         "shot":{"power":400,"aim":[0,1]}}' | cqx-shot

EXAMPLE (judged)
  echo '{"rack":"9-ball","seed":7,"shot":{"power":400,"aim":[0,1]}}' | cqx-shot

ERRORS
  An input that cannot be played (a value of the wrong kind or out of its
  range, a layout no table can hold) gives {"error": "..."} and exit status
  1; input that is not UTF-8 text or not JSON gives exit status 2.

EXAMPLE
  echo '{"table":"small","balls":[{"n":0,"x":0,"z":-19},{"n":1,"x":0,"z":19}],
         "shot":{"power":120,"aim":[0,1]}}' | cqx-shot
)";

// A refusal goes to standard output as one {"error": ...} object, not to standard error, so a
// caller always gets JSON back. The status is passed through: 1 for input that cannot be played, 2
// for input that is not UTF-8 or not JSON. cqDump keeps printing possible even when the message
// carries bytes taken from the input.
int Fail(const std::string& message, int status) {
    json out;
    out["error"] = message;
    std::cout << cqDump(out) << "\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument decides. "--help" or "-h" prints the help and exits 0, while
    // anything else exits 2 with a message on standard error. So "cqx-shot -h x" prints help but
    // "cqx-shot x -h" is refused. With no arguments the loop does nothing.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        std::fprintf(stderr, "cqx-shot: unknown argument %s (try --help)\n", argv[i]);
        return 2;
    }
    // Standard input is read whole as raw bytes. istreambuf_iterator skips no whitespace, so the
    // offset reported below counts every byte.
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    size_t bad = 0;
    // UTF-8 is checked before parsing so the message can name the first bad byte: for input "ab"
    // followed by byte 0xFF, cqIsUtf8 reports offset 2.
    if (!cqIsUtf8(text, bad))
        return Fail("input is not UTF-8 text: byte " + std::to_string(bad) + " is not part of a character", 2);
    json in;
    try {
        in = json::parse(text);
    } catch (const json::exception& e) {
        // Malformed JSON gets status 2, the same as text that is not UTF-8, with the parser's own
        // message appended.
        return Fail(std::string("input is not valid JSON: ") + e.what(), 2);
    }
    // Valid JSON that is not an object, such as [] or 42, counts as an input that cannot be
    // played, so its status is 1, not 2.
    if (!in.is_object()) return Fail("input must be a JSON object", 1);

    // Forms are tried in order: "stream" or "new_match", then "game" or "rack", then the plain
    // shot. Because the match form itself refuses "balls", "rack", "game" and "match", an input
    // mixing forms is refused there instead of being run as a judged or plain shot.
    if (cqIsStreamInput(in)) {
        json out;
        std::string error;
        try {
            // A json::exception thrown by an access the readers did not guard, such as
            // get<std::string>() on a number, becomes an error object with status 1 instead of
            // ending the program.
            if (!cqRunStreamShot(in, out, error)) return Fail(error, 1);
        } catch (const json::exception& e) {
            return Fail(std::string("bad input: ") + e.what(), 1);
        }
        // The match form is written with nlohmann's dump, indented by two spaces. The other two
        // forms go through cqDump.
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    // "rack" alone is enough to select the judged form, since a rack implies its game.
    if (in.contains("game") || in.contains("rack")) {
        json out;
        std::string error;
        try {
            if (!cqRunJudgedShot(in, out, error)) return Fail(error, 1);
        } catch (const json::exception& e) {
            return Fail(std::string("bad input: ") + e.what(), 1);
        }
        std::cout << cqDump(out) << "\n";
        return 0;
    }

    cqShotInput shot;
    // All reading and checking for the plain form happens inside this block. The shot runs only
    // after it, once the layout and the stroke's shape have passed.
    try {
        if (in.contains("seed")) {
            uint32_t seed;
            std::string error;
            // The plain form does not pass the seed on, but a malformed "seed" is still refused
            // with the message the other forms give.
            if (!cqReadSeed(in, seed, error)) return Fail(error, 1);
        }
        const std::string table = in.value("table", std::string("small"));
        // A missing "table" means small. Any other text is refused rather than falling back to
        // small.
        if (table == "large") shot.large = true;
        else if (table != "small") return Fail("table must be \"small\" or \"large\"", 1);

        // The plain form needs an explicit ball list. "rack" cannot reach here, because it already
        // selected the judged form.
        if (!in.contains("balls") || !in["balls"].is_array()) return Fail("\"balls\" (an array) is required", 1);
        std::string error;
        // The callback accepts every ball it is handed. The range and uniqueness of "n" and the
        // finiteness of "x" and "z" are checked by cqReadBalls, so this only records each ball as
        // on the table with its position in radii.
        const bool read = cqReadBalls(in["balls"], error, [&](int n, double x, double z, std::string&) {
            shot.on[n] = true;
            shot.x[n] = x;
            shot.z[n] = z;
            return true;
        });
        if (!read) return Fail(error, 1);
        int32_t x[16], z[16];
        for (int n = 0; n < 16; ++n) {
            // Positions are converted to 16.16 fixed point for the layout check, rounded to
            // nearest as ToFix does in the match form: x = 18.5 gives 1212416.
            x[n] = int32_t(std::lround(shot.x[n] * 65536.0));
            z[n] = int32_t(std::lround(shot.z[n] * 65536.0));
        }
        // The layout is checked against the chosen table's half sizes before the stroke is read,
        // so a bad layout is reported first. On the small table |x| may be at most W - 1 = 18, so
        // a ball at x = 18.5 is refused here. The stroke is then read with checkValues false: only
        // its shape is checked now.
        if (!cqCheckLayout(shot.large ? cqLargeHalfWidth : cqSmallHalfWidth,
                           shot.large ? cqLargeHalfLength : cqSmallHalfLength, shot.on, x, z, error) ||
            !cqReadStroke(in, shot, error, false))
            return Fail(error, 1);
    } catch (const json::exception& e) {
        return Fail(std::string("bad input: ") + e.what(), 1);
    }

    cqShotResult result;
    std::string error;
    // In this form the stroke's values are judged here. A refusal comes out as an error object
    // with status 1, like the checks above.
    if (!cqRunShot(shot, result, &error)) return Fail(error, 1);

    json out;
    out["events"] = result.events;
    out["time"] = result.time;
    // firstHit is passed through unchanged, so -1 still means the cue ball touched nothing.
    out["first_hit"] = result.firstHit;
    out["balls"] = json::array();
    // result.balls holds only the balls that started on the table. A pocketed ball carries its
    // pocket; a resting one carries -1.
    for (const cqShotBall& b : result.balls) {
        out["balls"].push_back({{"n", b.n}, {"x", b.x}, {"z", b.z},
                                {"state", b.pocketed ? "pocketed" : "rest"}, {"pocket", b.pocket}});
    }
    out["contacts"] = json::array();
    for (const cqShotContact& c : result.contacts) {
        // Contacts keep the order cqRunShot gives. cqElementKind names each partner code: 17, the
        // cushion at x = +W, is "cushion", and 25, pocket 3, is "pocket".
        out["contacts"].push_back({{"t", c.t}, {"ball", c.ball}, {"partner", c.partner},
                                   {"kind", cqElementKind(c.partner)}});
    }
    // "warnings" is left out entirely when no safety limit was reached, so callers test for the
    // key rather than for an empty array.
    if (!result.warnings.empty()) out["warnings"] = result.warnings;
    // cqDump turns any byte that is not UTF-8 into U+FFFD, so this final write cannot fail on text
    // coming from the game.
    std::cout << cqDump(out) << "\n";
    return 0;
}
