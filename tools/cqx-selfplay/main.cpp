// cqx-selfplay: the computer player plays whole racks headless and reports
// its strength per game and skill as JSON.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pool/AiSelfPlay.h"
#include "pool/ShotRunner.h"

using nlohmann::json;

namespace {

// Printed as is by --help and nowhere else, so its option list and defaults must be kept in step
// by hand with the parser in main and with the starting values set there.
const char* const kHelp = R"(cqx-selfplay: the computer player plays whole racks headless and reports
its strength per game and skill as JSON on standard output.

usage: cqx-selfplay [options]

options:
  --games LIST     games to play, comma separated: straight, 8-ball, 9-ball,
                   rotation, 6-ball, 10-ball, or all (default 9-ball)
  --skills LIST    skills of the computer, comma separated, 1-12 (default 6)
  --racks N        racks per game and skill (default 20)
  --seed N         seed of the random numbers (default 1); the same seed gives
                   the same racks, shots and figures
  --versus S       the computer plays against itself at skill S (1-12) as the
                   other player; without it the computer plays alone and gets
                   the table back whenever the turn passes
  --table T        small (rooms 0-2, the default) or large (rooms 3-5)
  --goal N         Straight: points that end a rack (default 15)
  --max-shots N    a rack still open after N shots is given up (default 400)
  --no-timing      leave the wall-clock figures out (for comparing runs)
  --help           this text

Each result object holds, for one game and skill ("computer"; "opponent"
with --versus):
  racks, unfinished        racks played; racks given up at the shot cap
  layout_faults            resting layouts with overlapping balls or balls
                           beyond the cushions' reach (must be 0)
  checksum                 hash of every chosen shot and resting layout
  shots, breaks            shots taken, break shots among them
  pot_rate                 share of chosen pots (kinds 3-7) that put the called
                           ball in the called pocket; pot_attempts, pots_made
  fouls_per_shot           per reason: scratch, low_ball_not_first, no_rail,
                           illegal_break, own_ball_not_first, eight_not_first,
                           no_ball_hit, miscall, rack_lost_on_fouls; and total
  balls_per_inning         object balls pocketed by legal shots per inning
  run_out_rate             racks won in the break inning or the one after it,
                           per rack played
  break_and_run_rate       racks won in the break inning, per rack played
  balls_on_break           object balls pocketed per break
  break_scratch_rate       share of breaks that pocketed the cue ball
  win_rate                 racks won per rack played
  candidates_per_think, simulations_per_think, steps_per_think
  fallback_thinks          thinks in which no candidate was worth playing
                           and the fallback stroke was used
  longest_step_ms, think_ms_mean   wall time (left out with --no-timing)
)";

// Indexed by game number: main prints kGameNames[g] for each number that cqGameFromName returned
// or that "all" produced (1 to 6), so the order must follow that numbering; entry 0 is never
// printed here.
const char* const kGameNames[7] = {"", "straight", "8-ball", "9-ball", "rotation", "6-ball", "10-ball"};

// Splits on commas with std::getline, keeping empty pieces and spaces: "8-ball,,9-ball" yields an
// empty middle item, " 9-ball" keeps its space, a trailing comma adds nothing, and an empty string
// yields no items at all.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ',')) out.push_back(item);
    return out;
}

// Accepts only a whole base-10 number in [lo, hi]: "12x" fails because end stops at 'x', "" fails
// up front, and a value too big for long comes back clamped from strtol and then fails the range
// check.
bool ParseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A zero denominator gives 0 instead of a division by zero, so a cell with no shots, breaks,
// thinks or racks (for example --racks 0) reports zero rates.
double Ratio(int64_t a, int64_t b) { return b ? double(a) / double(b) : 0.0; }

// Turns one side's raw counters into the fields listed in kHelp; racks is the count the run
// reports, not the configured one.
json SideJson(const cqSelfPlaySide& s, int racks, bool timing) {
    json j;
    j["skill"] = s.skill;
    j["shots"] = s.shots;
    j["breaks"] = s.breaks;
    j["pot_attempts"] = s.potAttempts;
    j["pots_made"] = s.potsMade;
    j["pot_rate"] = Ratio(s.potsMade, s.potAttempts);
    json f;
    int64_t total = 0;
    // Each foul reason is divided by shots on its own, and total adds the raw counts before
    // dividing: 3 scratches and 1 no_rail in 40 shots give 0.075, 0.025 and total 0.1.
    for (int i = 0; i < cqSpFoulKinds; ++i) {
        f[cqSelfPlayFoulNames[i]] = Ratio(s.fouls[i], s.shots);
        total += s.fouls[i];
    }
    f["total"] = Ratio(total, s.shots);
    j["fouls_per_shot"] = f;
    j["innings"] = s.innings;
    j["balls_per_inning"] = Ratio(s.ballsPocketed, s.innings);
    j["racks_won"] = s.racksWon;
    j["win_rate"] = Ratio(s.racksWon, racks);
    j["run_out_rate"] = Ratio(s.runOuts, racks);
    j["break_and_run_rate"] = Ratio(s.breakAndRuns, racks);
    j["balls_on_break"] = Ratio(s.breakBalls, s.breaks);
    j["break_scratch_rate"] = Ratio(s.breakScratches, s.breaks);
    j["thinks"] = s.thinks;
    j["candidates_per_think"] = Ratio(s.candidates, s.thinks);
    j["simulations_per_think"] = Ratio(s.simulations, s.thinks);
    j["steps_per_think"] = Ratio(s.thinkSteps, s.thinks);
    j["fallback_thinks"] = s.fallbacks;
    // Wall-clock fields are the only ones that change between runs with the same seed, so
    // --no-timing drops them to make outputs comparable byte for byte.
    if (timing) {
        j["longest_step_ms"] = s.longestStepMs;
        j["think_ms_mean"] = s.thinks ? s.thinkMs / double(s.thinks) : 0.0;
    }
    return j;
}

// Every usage error and every failed run goes through here: the message goes to standard error,
// and main returns 2 as the exit status.
int Refuse(const std::string& msg) {
    std::cerr << "cqx-selfplay: " << msg << " (see --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Game number 3, which kGameNames prints as "9-ball", the default the help text names.
    std::vector<int> games = {3};
    std::vector<int> skills = {6};
    cqSelfPlayConfig base;
    base.racks = 20;
    bool timing = true;
    // Options are read left to right and a repeated option overwrites the earlier one; list
    // options clear their defaults first, so only the last --games or --skills counts.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value and advances i past it; it fails only
        // when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        // Help ends the run at once with status 0, but an error in an option before it has already
        // been refused.
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--no-timing") {
            timing = false;
        } else if (a == "--games") {
            if (!value(v)) return Refuse("--games needs a list");
            games.clear();
            for (const std::string& g : Split(v)) {
                // "all" appends 1 to 6 in place with no de-duplication, so "all,9-ball" plays
                // 9-ball twice.
                if (g == "all") {
                    for (int t = 1; t <= 6; ++t) games.push_back(t);
                    continue;
                }
                const int t = cqGameFromName(g);
                if (!t) return Refuse("unknown game \"" + g + "\"");
                games.push_back(t);
            }
            // Reached only when the list yields no items, such as --games "", because Split gives
            // nothing for an empty string.
            if (games.empty()) return Refuse("--games needs at least one game");
        } else if (a == "--skills") {
            if (!value(v)) return Refuse("--skills needs a list");
            skills.clear();
            for (const std::string& s : Split(v)) {
                if (!ParseInt(s, 1, 12, n)) return Refuse("skills run from 1 to 12");
                skills.push_back(int(n));
            }
            if (skills.empty()) return Refuse("--skills needs at least one skill");
        } else if (a == "--racks") {
            if (!value(v) || !ParseInt(v, 0, 1000000, n)) return Refuse("--racks needs a number 0-1000000");
            base.racks = int(n);
        } else if (a == "--seed") {
            if (!value(v) || !ParseInt(v, 0, 0xFFFFFFFFL, n)) return Refuse("--seed needs a number 0-4294967295");
            base.seed = uint32_t(n);
        } else if (a == "--versus") {
            if (!value(v) || !ParseInt(v, 1, 12, n)) return Refuse("--versus needs a skill 1-12");
            // A nonzero opponentSkill is what later selects "versus" for the mode field and adds
            // the opponent object to each cell.
            base.opponentSkill = int(n);
        } else if (a == "--table") {
            if (!value(v) || (v != "small" && v != "large")) return Refuse("--table is small or large");
            base.large = v == "large";
        } else if (a == "--goal") {
            if (!value(v) || !ParseInt(v, 1, 32767, n)) return Refuse("--goal needs a number 1-32767");
            base.pointGoal = int(n);
        } else if (a == "--max-shots") {
            if (!value(v) || !ParseInt(v, 1, 1000000, n)) return Refuse("--max-shots needs a number 1-1000000");
            base.maxShotsPerRack = int(n);
        } else {
            return Refuse("unknown option " + a);
        }
    }

    json out;
    out["seed"] = base.seed;
    out["racks_per_cell"] = base.racks;
    out["table"] = base.large ? "large" : "small";
    out["mode"] = base.opponentSkill ? "versus" : "alone";
    out["results"] = json::array();
    // One cell per game and skill pair, with games outside and skills inside: --games
    // 8-ball,9-ball --skills 3,9 gives 8-ball/3, 8-ball/9, 9-ball/3, 9-ball/9. Each cell starts
    // from a fresh copy of base, so setting game and skill never carries over.
    for (int g : games) {
        for (int s : skills) {
            cqSelfPlayConfig cfg = base;
            cfg.game = g;
            cfg.skill = s;
            cqSelfPlayResult r;
            std::string error;
            // JSON is written only after every cell has finished, so one failed run exits with
            // status 2 and prints none of the cells already played.
            if (!cqRunSelfPlay(cfg, r, &error)) return Refuse(error);
            json cell;
            cell["game"] = kGameNames[g];
            cell["skill"] = s;
            cell["racks"] = r.racks;
            cell["unfinished"] = r.unfinished;
            cell["layout_faults"] = r.layoutFaults;
            char hex[32];
            // The 64-bit checksum is printed as 16 zero-padded hex digits, which fit the 32-byte
            // buffer.
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(r.checksum));
            cell["checksum"] = hex;
            // side[1] is reported as the computer and side[0] as the opponent; the opponent object
            // appears only in versus mode.
            cell["computer"] = SideJson(r.side[1], r.racks, timing);
            if (cfg.opponentSkill) cell["opponent"] = SideJson(r.side[0], r.racks, timing);
            out["results"].push_back(cell);
        }
    }
    std::cout << out.dump(2) << "\n";
    return 0;
}
