// Self-play of the computer player, headless.
#include "pool/AiSelfPlay.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ssRand.h"
#include "pool/cqMatch.h"
#include "pool/cqOffscreenPool.h"
#include "pool/cqPool.h"

// Indexed by the same foul kind as side.fouls; referee reasons 7 to 12 land on entries 1 to 6 of
// this table, so those entries must keep that order.
const char* const cqSelfPlayFoulNames[cqSpFoulKinds] = {
    "scratch", "low_ball_not_first", "no_rail", "illegal_break", "own_ball_not_first",
    "eight_not_first", "no_ball_hit", "miscall", "rack_lost_on_fouls",
};

namespace {

int PopCount(uint32_t m) {
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0b1011 takes three
    // passes and gives 3.
    int n = 0;
    for (; m; m &= m - 1) ++n;
    return n;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    // Folds v into the running hash in an order-dependent way, so the same strokes and layouts in
    // a different order give a different checksum.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// Overlapping balls or a ball beyond the cushions' reach (away from the
// pocket mouths, where the cushions are cut away), in `layout`.
bool Overlap(const cqBallLayout& A, const cqBallLayout& B) {
    const int64_t minD = 2 * 0x10000 - 0x400;   // 1/64 of a radius of slack
    // A ball off the table never overlaps anything.
    if (A.state == cqStateOffTable || B.state == cqStateOffTable) return false;
    // Differences and squares are taken in 64 bits so that 32-bit coordinates far apart cannot
    // overflow.
    const int64_t dx = int64_t(A.pos[0]) - B.pos[0], dz = int64_t(A.pos[2]) - B.pos[2];
    return dx * dx + dz * dz < minD * minD;
}

bool BeyondCushions(const cqPool& p, const cqBallLayout& A) {
    if (A.state == cqStateOffTable) return false;
    const int64_t tol = 0x400;
    // The absolute value is taken after widening, so negating the most negative int32 cannot
    // overflow.
    const int64_t ax = A.pos[0] < 0 ? -int64_t(A.pos[0]) : A.pos[0];
    const int64_t az = A.pos[2] < 0 ? -int64_t(A.pos[2]) : A.pos[2];
    // A ball within one radius (0x10000) plus tolerance of each cushion line is inside the
    // reachable rectangle and never counts.
    if (ax <= p.m_HalfWidth - 0x10000 + tol && az <= p.m_HalfLength - 0x10000 + tol) return false;
    for (int k = 0; k < 6; ++k) {
        const int64_t dx = int64_t(A.pos[0]) - p.m_PocketCentre[k][0], dz = int64_t(A.pos[2]) - p.m_PocketCentre[k][2];
        // Within six radii of a pocket centre, since 36<<32 is (6*0x10000) squared, the cushion is
        // cut away, so a ball there does not count.
        if (dx * dx + dz * dz < (int64_t(36) << 32)) return false;
    }
    return true;
}

// Faults the last shot made: a pair that overlaps now and did not before
// it, or a ball that went beyond the cushions.
int NewLayoutFaults(const cqPool& p) {
    // Compares the layout now with m_UndoLayout, which cqPlayChosenShot copies just before the
    // shot, so it must run after that shot; faults already present before the shot are not counted
    // again.
    int faults = 0;
    for (int a = 0; a < 16; ++a) {
        if (BeyondCushions(p, p.m_Layout[a]) && !BeyondCushions(p, p.m_UndoLayout[a])) ++faults;
        for (int b = a + 1; b < 16; ++b)
            if (Overlap(p.m_Layout[a], p.m_Layout[b]) && !Overlap(p.m_UndoLayout[a], p.m_UndoLayout[b])) ++faults;
    }
    return faults;
}

}  // namespace

void cqPlayChosenShot(cqPool& p) {
    const cqShotParams& s = p.m_Ai.work;
    cqMatchState& m = p.m_Match;
    // With ball in hand the cue ball goes to the chosen spot; if it would overlap another ball, it
    // returns to where it was, though its state stays at rest.
    if (m.m_Flags & cqFlagBallInHand) {
        cqBallLayout& cue = p.m_Layout[0];
        const int32_t keep[2] = {cue.pos[0], cue.pos[2]};
        cue.pos[0] = s.cueX;
        cue.pos[2] = s.cueZ;
        cue.state = cqStateRest;
        if (p.CueBallOverlaps()) {
            cue.pos[0] = keep[0];
            cue.pos[2] = keep[1];
        }
    }
    cqSetCueControls(m, s);
    m.power = s.power;
    // The match state and layout are snapshotted before the shot starts, which is the baseline
    // NewLayoutFaults compares against.
    p.m_Undo = m;
    std::memcpy(p.m_UndoLayout, p.m_Layout, sizeof p.m_UndoLayout);
    p.BeginShotLog();
    p.m_CalledShot = p.m_Ai.chosen;
    // A pocket above 5 leaves the previously called pocket as it was.
    if (p.m_Ai.chosen.call.pocket <= 5) p.m_CalledPocket = p.m_Ai.chosen.call.pocket;
    // Sound is muted and the computer-simulation flag is set only for the run, and the caller's
    // mute setting is restored afterwards.
    const uint8_t mute = p.m_Mute;
    p.m_Mute = 1;
    p.m_CompSim = 1;
    p.StartShotWithPower(m.power);
    p.RunShot(nullptr, nullptr);
    p.SkipPlayback();
    p.m_Mute = mute;
    p.m_CompSim = 0;
    // The referee is applied only after playback is skipped, so the rules see the final resting
    // layout.
    p.ApplyRules();
}

bool cqRunSelfPlay(const cqSelfPlayConfig& cfg, cqSelfPlayResult& res, std::string* error) {
    // Writes the message only when the caller supplied an error string, and always returns false.
    auto fail = [&](const char* msg) {
        if (error) *error = msg;
        return false;
    };
    // All checks run before res is reset, so a rejected config leaves res untouched.
    if (cfg.game < 1 || cfg.game > 6) return fail("game must be 1-6");
    if (cfg.skill < 1 || cfg.skill > 12) return fail("skill must be 1-12");
    if (cfg.opponentSkill < 0 || cfg.opponentSkill > 12) return fail("opponent skill must be 0 (none) or 1-12");
    if (cfg.racks < 0) return fail("racks must not be negative");
    if (cfg.pointGoal < 1 || cfg.pointGoal > 32767) return fail("point goal must be 1-32767");

    res = cqSelfPlayResult();
    const bool versus = cfg.opponentSkill > 0;
    res.side[1].skill = cfg.skill;
    // Alone, side 0 has no player and records skill 0.
    res.side[0].skill = versus ? cfg.opponentSkill : 0;

    cqOffscreenPool table(cfg.large);
    cqPool& p = *table.pool;
    p.m_GameType = uint16_t(cfg.game);
    p.SetMoneyBall(cfg.game);
    // Alone the computer is player 1 against nobody; against itself the
    // referee sees two players.
    p.m_PlayMode = versus ? cqPlayTwoPlayers : cqPlayComputer;
    p.ReserveSearchArea();
    // The shared random generator is seeded once from the config before any rack; with zero racks
    // the checksum stays 0.
    SeedRand(cfg.seed);
    uint64_t h = 0;

    for (int rack = 0; rack < cfg.racks; ++rack) {
        cqMatchState& m = p.m_Match;
        m.m_Points[0] = m.m_Points[1] = 0;
        m.m_Fouls[0] = m.m_Fouls[1] = 0;
        m.m_Games[0] = m.m_Games[1] = 0;
        m.m_Race = 32767;
        // The point goal from the config is used only in straight pool; other games get 150.
        m.m_PointGoal = int16_t(cfg.game == cqGameStraight ? cfg.pointGoal : 150);
        // Alone the computer breaks every rack; against itself the break alternates.
        m.m_Player = versus ? uint8_t(rack & 1) : 1;
        p.NewRack(cfg.game);
        ++res.racks;
        int innings = 1;
        bool over = false;
        // Starts as the opening player and is updated whenever the break flag is seen, so a
        // re-break moves it.
        int breakerSide = m.m_Player;
        // Reaching maxShotsPerRack ends the rack with over still false, and it counts as
        // unfinished.
        for (int shot = 0; shot < cfg.maxShotsPerRack && !over; ++shot) {
            const int shooter = m.m_Player;
            cqSelfPlaySide& side = res.side[shooter];
            p.m_Skill = uint16_t(shooter == 1 ? cfg.skill : cfg.opponentSkill);
            const bool isBreak = m.m_Flags & cqFlagBreak;
            if (isBreak) breakerSide = shooter;

            const auto t0 = std::chrono::steady_clock::now();
            p.StartThinking();
            auto last = t0;
            // Thinking is stepped until ContinueThinking returns nonzero, and the longest single
            // step's wall time is kept per side.
            for (;;) {
                const int done = p.ContinueThinking();
                const auto now = std::chrono::steady_clock::now();
                const double ms = std::chrono::duration<double, std::milli>(now - last).count();
                if (ms > side.longestStepMs) side.longestStepMs = ms;
                last = now;
                if (done) break;
            }
            side.thinkMs += std::chrono::duration<double, std::milli>(last - t0).count();
            ++side.thinks;
            side.candidates += p.m_Ai.thinkCandidates;
            side.simulations += p.m_Ai.thinkSimulations;
            side.thinkSteps += p.m_Ai.thinkSteps;
            if (p.m_Ai.usedFallback) ++side.fallbacks;
            const cqShotCandidate chosen = p.m_Ai.chosen;
            const cqShotParams& s = p.m_Ai.work;
            // Each value is cast through uint32 before packing two into one 64-bit word, so a
            // negative value cannot sign-extend over its neighbour.
            h = Mix(h, uint64_t(uint32_t(s.power)) | (uint64_t(uint32_t(s.aimX)) << 32));
            h = Mix(h, uint64_t(uint32_t(s.aimZ)) | (uint64_t(uint32_t(s.cueX)) << 32));
            // Kind sits in bits 0-7, target in bits 8-15 and pocket from bit 16.
            h = Mix(h, uint64_t(chosen.call.kind) | (uint64_t(chosen.call.target) << 8) | (uint64_t(chosen.call.pocket) << 16));

            cqPlayChosenShot(p);
            ++side.shots;
            for (int n = 0; n < 16; ++n) h = Mix(h, uint64_t(uint32_t(p.m_Layout[n].pos[0])) ^ (uint64_t(uint32_t(p.m_Layout[n].pos[2])) << 32));
            res.layoutFaults += NewLayoutFaults(p);

            const int kind = m.m_ResultKind, reason = m.m_ResultReason;
            const int pocketed = PopCount(m.m_PocketedMask & cqMaskObjects);
            bool foul = false;
            if (kind == cqResultScratch) {
                ++side.fouls[cqSpScratch];
                foul = true;
            } else if (kind == cqResultFoul) {
                // Reasons 7 to 12 map to tally slots 1 to 6, so reason 9 becomes slot 3; any other
                // foul reason goes to cqSpOther.
                const int idx = reason >= 7 && reason <= 12 ? reason - 6 : cqSpOther;
                ++side.fouls[idx];
                foul = true;
            } else if (kind == cqResultMiscall) {
                ++side.fouls[cqSpMiscall];
                foul = true;
            } else if (kind == cqResultGameOver && reason == cqReasonLoses + shooter) {
                ++side.fouls[cqSpOther];
                foul = true;
            }
            if (isBreak) {
                ++side.breaks;
                side.breakBalls += pocketed;
                if (p.m_Scratch) ++side.breakScratches;
            } else if (chosen.call.kind >= 3 && chosen.call.kind <= 7) {
                ++side.potAttempts;
                int called = chosen.call.target;
                if (chosen.call.kind == 5 || chosen.call.kind == 6 || (chosen.call.kind == 7 && chosen.call.second))
                    called = chosen.call.second;
                if (called >= 1 && called <= 15 && chosen.call.pocket <= 5 &&
                    p.m_PocketOf[called] == int8_t(chosen.call.pocket))
                    ++side.potsMade;
            }
            // Balls dropped on a foul are not credited.
            if (!foul) side.ballsPocketed += pocketed;

            // In straight pool, reaching the point goal wins even without a game-over result.
            const bool won = (kind == cqResultGameOver && reason == cqReasonWins + shooter) ||
                             (cfg.game == cqGameStraight && m.m_Points[shooter] >= m.m_PointGoal);
            if (kind == cqResultGameOver || won || (m.m_Flags & cqFlagMatchOver)) {
                over = true;
                ++side.innings;
                // A rack lost by the shooter (the 8 early, three fouls) goes
                // to the other side, when there is one.
                if (!won && versus && kind == cqResultGameOver && reason == cqReasonLoses + shooter)
                    ++res.side[shooter ^ 1].racksWon;
                if (won) {
                    ++side.racksWon;
                    // A break and run is the breaker winning in the rack's first inning.
                    if (shooter == breakerSide && innings == 1) ++side.breakAndRuns;
                    // A run-out is winning at the first visit: the breaker in inning 1, or inning
                    // 1 or 2 when alone; the non-breaker in inning 2.
                    if (innings <= 2 && (shooter == breakerSide ? innings == 1 || !versus : innings == 2))
                        ++side.runOuts;
                }
                break;
            }
            // The turn passed, so the side that just shot closes an inning.
            if (m.m_Player != shooter) {
                ++side.innings;
                ++innings;
                if (!versus) m.m_Player = 1;   // alone: the computer comes back to the table
            }
        }
        if (!over) ++res.unfinished;
        h = Mix(h, uint64_t(innings));
    }
    res.checksum = h;
    return true;
}
