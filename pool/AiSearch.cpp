// The computer player's search: a think spread over frames, one candidate
// per call, each candidate solved into a stroke and simulated with the real
// physics on a private table, judged and scored; then the chosen shot is
// spoiled by the skill's errors. Also the break plan.
//
// The live layout, the recorded shot of the last shot and the referee's shot
// log are never touched while the computer thinks: every simulation runs on
// the work area's own table.
#include "pool/AiSearch.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/ssRand.h"
#include "pool/AiMath.h"

using namespace cqai;

cqSearchArea::cqSearchArea() {
    sim.SetFrameRing(ring.data());
    sim.InitPhysics();
    sim.m_Mute = 1;
    sim.m_CompSim = 1;
    std::memset(ring.data(), 0, ring.size() * sizeof(cqBallState));
}

void cqPool::ReserveSearchArea() {
    if (!m_SearchArea) m_SearchArea = std::make_shared<cqSearchArea>();
}

void cqPool::FreeSearchArea() { m_SearchArea.reset(); }

namespace {

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The break's work in one think step: its simulations go on, one after the
// other, until they simulated this many physics events times the balls on
// the table (an event costs about as many ball predictions); a simulation
// left half way goes on at the next step. About 10 ms of a frame's 32:
// the longest breaks (the full racks at skill 12, some 2.4 to 2.7 million)
// take at most 47 frames, a second and a half, counting the frame that
// starts the think (it does a step's share too), and the frame keeps time
// to draw. An event on a small rack costs more than the count of its balls
// says: at most kBreakStepEvents events a step.
constexpr int kBreakStepWork = 60000;
constexpr int kBreakStepEvents = 4500;

// The events a break think step may simulate, from the balls on the table.
int BreakStepBudget(const int32_t (&pos)[16][2]) {
    int balls = 0;
    for (int n = 0; n < 16; ++n)
        if (pos[n][0] != cqAiOff) ++balls;
    return std::min(kBreakStepEvents, kBreakStepWork / (balls ? balls : 1));
}

// The generator's values have 15 bits; the errors count the set bits of a
// 16-bit draw, so two values make one.
int ErrorSteps(int k) {
    const uint32_t r = ((uint32_t(Rand()) << 15) | uint32_t(Rand())) & 0xFFFF;
    int bits = 0;
    for (uint32_t m = r; m; m &= m - 1) ++bits;
    return ClampInt((bits - 8) * k, -8, 8);
}

// Watches a simulated shot: counts its events (stopping it at the cap) and
// the jaw-point contacts of object balls after the cue ball's first hit.
struct SimWatch {
    cqPool* sim;
    int events;
    int jaw;
};

void WatchShot(void* context, const cqPool& p, bool final) {
    if (final) return;
    SimWatch& w = *static_cast<SimWatch*>(context);
    ++w.events;
    if (p.m_FirstHit) {
        for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i) {
            const cqContact& c = p.m_Batch[i];
            if (c.ball != 0 && c.partner >= cqElemJawPoint && c.partner < cqElemEnd) ++w.jaw;
        }
    }
    if (w.events >= cqAiMaxEvents && !p.m_ForcedStop) w.sim->ForceStop();
}

}  // namespace

// ---------------------------------------------------------------------------
// One simulated shot.

void cqPool::SimulateShot() {
    BeginSimulatedShot();
    int events = 0;
    RunSimulatedShot(INT_MAX, events);
    EndSimulatedShot();
}

void cqPool::BeginSimulatedShot() {
    cqSearchArea& a = *m_SearchArea;
    cqPool& s = a.sim;
    for (int n = 0; n < 16; ++n) {
        cqBallLayout& b = s.m_Layout[n];
        std::memset(&b, 0, sizeof b);
        b.quat[0] = 0x40000000;
        if (m_Ai.pos[n][0] == cqAiOff) {
            b.state = cqStateOffTable;
        } else {
            b.state = cqStateRest;
            b.pos[0] = m_Ai.pos[n][0];
            b.pos[2] = m_Ai.pos[n][1];
        }
    }
    cqBallLayout& cue = s.m_Layout[0];
    cue.state = cqStateRest;
    cue.pos[0] = m_Ai.work.cueX;
    cue.pos[2] = m_Ai.work.cueZ;
    s.m_Match.m_Flags = 0;
    s.BeginShotLog();
    s.StartShotFromParams(m_Ai.work);
    a.simEvents = 0;
    a.simJaw = 0;
}

bool cqPool::RunSimulatedShot(int maxEvents, int& events) {
    cqSearchArea& a = *m_SearchArea;
    cqPool& s = a.sim;
    SimWatch watch{&s, a.simEvents, a.simJaw};
    bool over = false;
    events += s.RunShotEvents(WatchShot, &watch, maxEvents, over);
    a.simEvents = watch.events;
    a.simJaw = watch.jaw;
    return over;
}

void cqPool::EndSimulatedShot() {
    cqSearchArea& a = *m_SearchArea;
    cqPool& s = a.sim;
    ++m_Ai.thinkSimulations;

    cqAiOutcome& out = m_Ai.out;
    std::memset(&out, 0, sizeof out);
    const cqBallState* f = s.CurFrame();
    int on = 0;
    for (int n = 0; n < 16; ++n) {
        const bool started = s.m_Layout[n].state != cqStateOffTable;
        if (f[n].state == cqStateOffTable) {
            if (started) out.pocketed = uint16_t(out.pocketed | (1u << n));
            m_Ai.pos[n][0] = cqAiOff;
            m_Ai.pos[n][1] = 0;
        } else {
            m_Ai.pos[n][0] = f[n].pos[0];
            m_Ai.pos[n][1] = f[n].pos[2];
            ++on;
        }
        out.pocketOf[n] = s.m_PocketOf[n];
        if (s.m_RailAfterHit[n]) {
            out.railAfter = 1;
            if (n == 0) out.cueRail = 1;
            else ++out.railBalls;
        }
    }
    out.onTable = uint8_t(on);
    out.firstHit = s.m_FirstHit;
    out.forced = s.m_ForcedStop;
    out.jawPoints = uint8_t(a.simJaw > 255 ? 255 : a.simJaw);

    // Straight: with at most one object ball left the referee re-racks; the
    // position is judged as it will be.
    if (m_Ai.game + 1 == cqGameStraight && !(out.pocketed & 1)) {
        int left = 0, count = 0;
        for (int n = 1; n < 16; ++n)
            if (m_Ai.pos[n][0] != cqAiOff) {
                left = n;
                ++count;
            }
        if (count <= 1) {
            const int32_t (*slot)[2] = m_RackPtr[cqGameStraight];
            for (int sl = 1; sl < 16; ++sl) {
                if (left && sl == 1) continue;
                const int ball = (left && sl == left) ? 1 : sl;
                m_Ai.pos[ball][0] = slot[sl][0];
                m_Ai.pos[ball][1] = slot[sl][1];
            }
            auto overlaps = [&](int a) {
                for (int k = 0; k < 16; ++k)
                    if (k != a && m_Ai.pos[k][0] != cqAiOff && DistSq(m_Ai.pos[k], m_Ai.pos[a]) < (int64_t(4) << 32))
                        return true;
                return false;
            };
            if (left && overlaps(left)) {
                m_Ai.pos[left][0] = 0;
                m_Ai.pos[left][1] = -(m_HalfLength >> 1);
            }
            if (overlaps(0)) {
                m_Ai.pos[0][0] = 0;
                m_Ai.pos[0][1] = -3 * (m_HalfLength >> 2);
            }
            out.reRacked = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// The think.

void cqPool::StartThinking() {
    ReserveSearchArea();
    cqSearchArea& a = *m_SearchArea;
    InitPocketGeometry();
    // Skill 1-12 on entry; the set-up flag raises the computer's for this think.
    int skill = ClampInt(m_Skill, 1, 12);
    if (m_SetupFlag && m_Match.m_Player == 1) ++skill;
    m_Ai.skill = skill;
    m_Ai.skillIndex = skill - 1;
    m_Ai.storedSkill = m_Skill;
    m_Ai.game = (m_GameType >= 1 && m_GameType <= 6 ? m_GameType : 1) - 1;
    m_Ai.shooter = m_Match.m_Player & 1;
    m_Ai.moneyBit = m_MoneyBallBit;
    m_Ai.moneyBall = m_MoneyBall & 15;
    m_Ai.ballInHand = (m_Match.m_Flags & cqFlagBallInHand) ? 1 : 0;
    m_Ai.kitchen = (m_Ai.ballInHand && (m_Match.m_Flags & cqFlagBehindHead)) ? 1 : 0;
    m_Ai.thinking = 1;
    m_Ai.thinkCandidates = m_Ai.thinkSimulations = m_Ai.thinkSteps = 0;
    m_Ai.usedFallback = 0;
    m_Ai.haveFallback = 0;
    std::memset(&m_Ai.out, 0, sizeof m_Ai.out);
    std::memset(&m_Ai.bestCand, 0, sizeof m_Ai.bestCand);
    m_Ai.bestCand.call.kind = 255;
    m_Ai.bestCand.call.pocket = 255;
    m_Ai.bestScore = -10000;
    m_Ai.bestTie = 0x7FFFFFFF;

    // The private table follows the real one.
    cqPool& s = a.sim;
    if (s.m_HalfWidth != m_HalfWidth || s.m_HalfLength != m_HalfLength) s.SetTableSize(m_HalfWidth, m_HalfLength);
    s.m_RollDecel = m_RollDecel;
    s.m_SpinDecel = m_SpinDecel;
    s.m_RailBounce = m_RailBounce;
    s.m_JawPointBounce = m_JawPointBounce;
    s.m_JawFaceBounce = m_JawFaceBounce;
    s.m_BallFrictionBase = m_BallFrictionBase;
    s.m_SkidDecel = m_SkidDecel;
    s.m_CushionBias = m_CushionBias;
    s.m_CushionFrictionBase = m_CushionFrictionBase;
    s.m_CushionFrictionScale = m_CushionFrictionScale;
    s.m_CushionGripScale = m_CushionGripScale;
    s.m_HalfRollDecel = m_HalfRollDecel;
    s.m_SlideSpinRate = m_SlideSpinRate;
    s.m_HalfSlideSpinRate = m_HalfSlideSpinRate;
    s.m_SlideDecel = m_SlideDecel;
    s.m_HalfSlideDecel = m_HalfSlideDecel;
    s.m_GameType = m_GameType;

    std::memcpy(a.savedLayout, m_Layout, sizeof a.savedLayout);
    LoadPositionsFromLayout();
    if (m_Ai.pos[0][0] == cqAiOff) {
        // The cue ball is still in a pocket (it comes back before any turn):
        // think from the spot it returns to, with ball in hand.
        m_Ai.pos[0][0] = 0;
        m_Ai.pos[0][1] = -3 * (m_HalfLength >> 2);
        m_Ai.ballInHand = 1;
    }
    CountBallsToWin(m_Ai.toWinBefore);
    m_Ai.toWin[0] = m_Ai.toWinBefore[0];
    m_Ai.toWin[1] = m_Ai.toWinBefore[1];
    std::memcpy(m_Ai.before, m_Ai.pos, sizeof m_Ai.before);

    if (m_Match.m_Flags & cqFlagBreak) {
        m_Ai.breakThink = 1;
        PlanBreakShot();
        // The frame that starts the think does a step's share of the work,
        // as each frame after it does: the dearest breaks end a frame
        // sooner, choosing as they did. Should this share finish the think,
        // the next step only hands the choice over.
        StepBreakThink(BreakStepBudget(m_Ai.pos));
        return;
    }
    m_Ai.breakThink = 0;
    m_Ai.playGroup = m_GameType == cqGameEightBall ? uint16_t(ChooseGroup()) : 0xFFFE;
    ComputeAllWindows();
    a.baseWindows = m_Ai.windows;
    BuildPlacements(a.placements, a.placementCount, cqAiMaxPlacements);
    m_Ai.placementsLeft = a.placementCount;
    m_Ai.placementCursor = 0;
    m_Ai.candidatesLeft = 0;
    m_Ai.candidateCursor = 0;
    a.candidateCount = 0;
}

namespace {

// The shot being tried (m_Ai.work, from the positions in `before`) with the
// aim off by one spread of the skill's aim error for candidate `c` either
// way: does either pocket the cue ball (or, with `anyFoul`, foul at all)?
// Leaves the work shot and the positions as it found them, and the outcome
// of the shot as meant.
bool MissedShotFouls(cqPool& p, const cqShotCandidate& c, bool anyFoul) {
    cqAiState& ai = p.m_Ai;
    const cqShotParams work = ai.work;
    const cqAiOutcome out = ai.out;
    int32_t pos[16][2];
    std::memcpy(pos, ai.pos, sizeof pos);
    const int kind = c.call.kind;
    const int d = (kind == 5 || kind == 6) ? 4 : ((kind == 7 || kind == 8) ? 8 : 0);
    const int32_t sigma = cqAiErrorRow[ClampInt(ai.skill - d, 0, 12)][2] * 4;
    bool scratch = false;
    for (int side = -1; side <= 1 && !scratch && sigma; side += 2) {
        int32_t sc[2];
        SinCos((sigma * side) & 0x3FFFF, sc);
        const int32_t u[2] = {work.aimX, work.aimZ};
        int32_t t[2];
        Turn(u, sc[1], sc[0], t);
        Unit(t[0], t[1], t);
        ai.work.aimX = t[0];
        ai.work.aimZ = t[1];
        std::memcpy(ai.pos, ai.before, sizeof ai.pos);
        p.SimulateShot();
        scratch = (ai.out.pocketed & 1) != 0 || (anyFoul && p.JudgeSimulatedShot(c) < 0);
    }
    ai.work = work;
    ai.out = out;
    std::memcpy(ai.pos, pos, sizeof pos);
    return scratch;
}

// Scores one shot being tried: fills m_Ai.S and m_Ai.T.
void ScoreShot(cqPool& p, const cqShotCandidate& c) {
    cqAiState& ai = p.m_Ai;
    int32_t saved[16][2];
    std::memcpy(saved, ai.pos, sizeof saved);
    std::memcpy(ai.before, ai.pos, sizeof ai.before);
    p.SimulateShot();
    // A foul scores -10000; one that leaves the cue ball on the table ties
    // a little better than a scratch (and than nothing found), and one that
    // hits a ball better still: when every shot fouls, the cue ball at
    // least stays up and the balls move, so the next shot is not the same
    // foul again.
    ai.S = -10000;
    ai.T = 0x7FFFFFFF;
    if (!(ai.out.pocketed & 1) && !ai.out.forced) ai.T -= ai.out.firstHit ? 2 : 1;
    const int verdict = p.JudgeSimulatedShot(c);
    if (c.call.kind <= 1) {
        // A plain hit is worth what the opponent's chances leave, when it
        // is legal; a plain hit through a blocking ball usually is not.
        if (verdict >= 0) {
            ai.S = int16_t(p.BaseScore());
            ai.T = 0x7FFFFFFF;
        }
    } else if (verdict >= 0 && ai.kitchen && p.m_GameType == cqGameStraight && (c.call.kind == 7 || c.call.kind == 8) &&
               MissedShotFouls(p, c, false)) {
        // A kick from behind the head string that a miss of one spread of
        // this arm's aim either way sends into a pocket: played as the
        // scratch it would too often be.
        ai.S = -10000;
        ai.T = 0x7FFFFFFF;
    } else if (verdict >= 0 && p.m_GameType == cqGameStraight && p.m_Match.m_Fouls[ai.shooter & 1] >= 2 &&
               MissedShotFouls(p, c, true)) {
        // Straight, on two fouls in a row: the next costs 15 points more,
        // and so does every one after it. A shot that a miss of one spread
        // either way turns into a foul is played as that foul; one that
        // stays legal when missed wins even with a poorer position.
        ai.S = -10000;
        ai.T = 0x7FFFFFFF - 3;
    } else if (verdict >= 0) {
        ai.turnPasses = verdict == 1;
        p.ScorePosition(c);
        p.ScoreCandidate(c);
        if (ai.out.jawPoints) {
            // A ball rattling in a pocket mouth: the outcome is less sure.
            int S = ai.S;
            S = S > 0 ? S / 2 : S * 2;
            ai.S = int16_t(S < -20000 ? -20000 : S);
        }
    }
    std::memcpy(ai.pos, saved, sizeof saved);
}

}  // namespace

int cqPool::ContinueThinking() {
    if (!m_Ai.thinking) return 1;
    if (!m_SearchArea) {
        // The work area went away under a think: nothing is chosen.
        m_Ai.thinking = 0;
        return 1;
    }
    ++m_Ai.thinkSteps;
    cqSearchArea& a = *m_SearchArea;

    auto finish = [&]() {
        if (!m_Ai.breakThink) {
            if (m_Ai.bestCand.call.kind == 255) {
                // Every candidate fouled or none could be solved: the first
                // solvable candidate, else a plain hit on a legal ball.
                if (m_Ai.haveFallback) {
                    m_Ai.best = m_Ai.fallback;
                    m_Ai.bestCand = m_Ai.fallbackCand;
                    m_Ai.usedFallback = 1;
                } else {
                    m_Ai.usedFallback = 2;
                    LoadPositionsFromLayout();
                    if (a.placementCount > 0) {
                        m_Ai.pos[0][0] = a.placements[0][0];
                        m_Ai.pos[0][1] = a.placements[0][1];
                    }
                    int t = 0;
                    const uint16_t group = m_GameType == cqGameEightBall ? m_Ai.playGroup : 0xFFFE;
                    for (int b = 1; b < 16 && !t; ++b)
                        if (m_Ai.pos[b][0] != cqAiOff && (group & (1u << b))) t = b;
                    if (!t && m_Ai.pos[8][0] != cqAiOff) t = 8;
                    for (int b = 1; b < 16 && !t; ++b)
                        if (m_Ai.pos[b][0] != cqAiOff) t = b;
                    cqShotCandidate& c = m_Ai.bestCand;
                    std::memset(&c, 0, sizeof c);
                    c.call.kind = 0;
                    c.call.pocket = 255;
                    c.call.target = uint8_t(t);
                    c.cuePos[0] = m_Ai.pos[0][0];
                    c.cuePos[1] = m_Ai.pos[0][1];
                    int32_t d[2] = {0, kQ30};
                    if (t) UnitTo(m_Ai.pos[0], m_Ai.pos[t], d);
                    if (d[0] == 0 && d[1] == 0) d[1] = kQ30;
                    c.window1[0] = c.window2[0] = d[0];
                    c.window1[1] = c.window2[1] = d[1];
                    cqShotParams& s = m_Ai.best;
                    std::memset(&s, 0, sizeof s);
                    s.power = 384 * kOne;
                    s.aimX = d[0];
                    s.aimZ = d[1];
                    s.cueX = c.cuePos[0];
                    s.cueZ = c.cuePos[1];
                }
            }
            m_Ai.work = m_Ai.best;
            m_Ai.chosen = m_Ai.bestCand;
            AddShotErrors(0);
        }
        // The live layout as the think found it (nothing here changed it).
        std::memcpy(m_Layout, a.savedLayout, sizeof m_Layout);
        m_Ai.placementsLeft = m_Ai.candidatesLeft = 0;
        m_Ai.thinking = 0;
        return 1;
    };

    if (m_Ai.breakThink) {
        if (!StepBreakThink(BreakStepBudget(m_Ai.pos))) return 0;
        ChooseBreak();
        return finish();
    }

    if (m_Ai.candidatesLeft > 0) {
        const cqShotCandidate c = a.candidates[m_Ai.candidateCursor++];
        if (SolveStroke(c) == 0) {
            if (!m_Ai.haveFallback) {
                m_Ai.haveFallback = 1;
                m_Ai.fallback = m_Ai.work;
                m_Ai.fallbackCand = c;
            }
            const int si = ClampInt(m_Ai.skill, 1, 12) - 1;
            const int evals = cqAiPowerEvals[si];
            const int kind = c.call.kind;
            const bool repeat = kind == 2 || ((kind == 3 || kind == 4) && !m_Ai.ballInHand);
            for (int k = 1;; ++k) {
                ScoreShot(*this, c);
                if (m_Ai.S > m_Ai.bestScore || (m_Ai.S == m_Ai.bestScore && m_Ai.T < m_Ai.bestTie)) {
                    m_Ai.bestScore = m_Ai.S;
                    m_Ai.bestTie = m_Ai.T;
                    m_Ai.best = m_Ai.work;
                    m_Ai.bestCand = c;
                }
                if (!repeat || k >= evals) break;
                const int64_t power = int64_t(m_Ai.work.power) + int64_t(cqAiPowerStep[si]) * k;
                if (power > cqMaxStrikePower) break;
                m_Ai.work.power = int32_t(power);
            }
        }
        if (--m_Ai.candidatesLeft == 0) {
            m_Ai.windows = a.baseWindows;
            --m_Ai.placementsLeft;
        }
        if (m_Ai.candidatesLeft > 0 || m_Ai.placementsLeft > 0) return 0;
        return finish();
    }
    if (m_Ai.placementsLeft > 0) {
        const int i = m_Ai.placementCursor++;
        m_Ai.pos[0][0] = a.placements[i][0];
        m_Ai.pos[0][1] = a.placements[i][1];
        m_Ai.windows = a.baseWindows;
        BuildCandidates(a.candidates, a.candidateCount, cqAiMaxCandidates);
        m_Ai.candidatesLeft = a.candidateCount;
        m_Ai.candidateCursor = 0;
        m_Ai.thinkCandidates += a.candidateCount;
        if (a.candidateCount == 0) {
            --m_Ai.placementsLeft;
            if (m_Ai.placementsLeft == 0) return finish();
        }
        return 0;
    }
    return finish();
}

// ---------------------------------------------------------------------------
// Skill errors and the break.

// The random part of a shot's errors, drawn in the order the errors take.
cqAiErrorDraw cqPool::DrawShotErrors(int breakShot) const {
    cqAiErrorDraw e{};
    e.blunder = ErrorSteps(2) == 8;
    const int z = ErrorSteps(2);
    e.noEnglish = z >= 6 || z <= -6;
    const int skill = e.blunder ? 1 : ClampInt(m_Ai.skill, 1, 14);
    if (skill >= 14) {
        e.none = 1;
        return e;
    }
    const int n = m_Ai.toWinBefore[0];
    int k = n < 3 ? 5 - n : 2;
    if (breakShot && k > 4) k = 4;
    e.power = int8_t(ErrorSteps(k));
    e.elevation = int8_t(ErrorSteps(k));
    e.englishX = int8_t(ErrorSteps(k));
    e.englishY = int8_t(ErrorSteps(k));
    e.aim = int8_t(ErrorSteps(k));
    return e;
}

void cqPool::ApplyShotErrors(cqShotParams& s, const cqAiErrorDraw& e) const {
    // 1. A blunder now and then: this shot is played at skill 1.
    const int skill = e.blunder ? 1 : ClampInt(m_Ai.skill, 1, 14);
    // 2. Now and then no English at all.
    if (e.noEnglish) s.englishX = s.englishY = 0;
    if (skill >= 14 || e.none) return;
    const int32_t* row = cqAiErrorRow[ClampInt(skill - 1, 0, 12)];
    // 5. Power, elevation and English.
    int64_t power = int64_t(s.power) + int64_t(row[0]) * (e.power + 6);
    if (power < kOne) power = kOne;
    if (power > cqMaxStrikePower) power = cqMaxStrikePower;
    s.power = int32_t(power);
    s.elevation = uint32_t(int64_t(s.elevation) + int64_t(row[1]) * e.elevation) & 0x3FFFF;
    int64_t ex = int64_t(s.englishX) + int64_t(row[3]) * e.englishX;
    int64_t ey = int64_t(s.englishY) + int64_t(row[4]) * e.englishY;
    // The tip stays inside the ball.
    const uint64_t r2 = uint64_t(ex * ex + ey * ey);
    const int64_t maxR = 0xFC00;   // 0.984375
    if (r2 >= uint64_t(maxR * maxR)) {
        const int64_t r = Sqrt64(r2);
        ex = ex * maxR / r;
        ey = ey * maxR / r;
    }
    s.englishX = int32_t(ex);
    s.englishY = int32_t(ey);
    // 6. Aim, from the row of a stronger or weaker player by the kind of shot.
    const int kind = m_Ai.chosen.call.kind;
    // The break (kind 255) is the stroke a player practises most: its aim
    // comes from the row of a player four skills stronger.
    const int d = (kind == 5 || kind == 6) ? 4 : ((kind == 7 || kind == 8) ? 8 : (kind == 255 ? -4 : 0));
    const int aimRow = ClampInt(skill - d, 0, 12);
    const int32_t angle = cqAiErrorRow[aimRow][2] * e.aim;
    if (angle != 0) {
        int32_t sc[2];
        SinCos(angle & 0x3FFFF, sc);
        const int32_t u[2] = {s.aimX, s.aimZ};
        int32_t t[2];
        Turn(u, sc[1], sc[0], t);
        Unit(t[0], t[1], t);
        s.aimX = t[0];
        s.aimZ = t[1];
    }
}

void cqPool::AddShotErrors(int breakShot) { ApplyShotErrors(m_Ai.work, DrawShotErrors(breakShot)); }

// The break. The game's template (cue-ball spot, aim at the head ball,
// power less the skill's cut, its English) is what the computer means to
// play; but under the errors of its arm a template may send the cue ball
// into a pocket far too often. So, as for its other shots, it simulates its
// break before playing it: the template and a few strokes beside it (the
// other side of the table, the spot nearer the long string, more draw or
// follow, for Straight also another point on the rack), each played as
// intended and under draws of its own errors, the same draws for every
// stroke. Each draw that scratches costs as much as fifteen balls down
// (in Straight, a safety break, it outweighs all else); each ball down
// counts, except in Straight where it is a miscall. The best total wins;
// then the earlier stroke, so the template stays when it is safe.
//
// With fewer draws the stroke that merely had their luck won too often:
// the break is one decision a rack, so every stroke still in the running
// gets all the draws (about 1900 simulations at most), and a stroke is
// left out as soon as the draws it has left cannot lift it past the best
// so far. The
// work goes some dozens of simulations a frame, bounded by the events
// simulated; the strokes, draws and choice do not depend on where a frame
// ends.
//
// The search is written for rounds (the best few strokes of a round going
// on to more draws). 9-Ball, 6-Ball and 10-Ball play one round of all
// draws: rounds cut the
// simulations to a third or a half, yet a short first round keeps strokes
// whose rare scratches it has not seen yet (16 draws keeping 8: 6-Ball
// skill-1 choices replayed under fresh errors scratched 50 times in 800
// instead of 28; 8 draws keeping 5: 9-Ball at skill 1 scratched one break
// in 14 instead of one in 19, Straight one in 19 instead of none in 300).
// The games of fifteen balls play two rounds, so that a break is thought
// out within a second and a half: 8-Ball and Rotation, whose full racks
// make the dearest simulations, give every stroke half the draws and the
// best eight the other half (two thirds of the simulations); Straight,
// with 54 strokes, gives every stroke 24 draws and the best eight the
// other 40. Their choices replayed under fresh errors stayed the same rack
// for rack (8-Ball: 24 racks at skill 1, 12 at skills 6 and 12; Rotation:
// 8 racks at skills 1 and 12; Straight: 16 racks at skill 1, 8 at skills 6
// and 12); in 8-Ball 16 draws keeping 6, or 24 keeping 5, scratched more
// (51 and 54 in 1200 instead of 45).

namespace {

struct BreakRounds {
    int count;
    int end[2];    // draws tried by the end of each round
    int keep[2];   // strokes left after each round
};
constexpr BreakRounds kAllDrawsAtOnce = {1, {64, 64}, {1, 1}};
constexpr BreakRounds kHalfThenBestEight = {2, {32, 64}, {8, 1}};        // 8-Ball, Rotation
constexpr BreakRounds kThreeEighthsThenBestEight = {2, {24, 64}, {8, 1}};  // Straight
constexpr int kBreakCut = -1000000000;   // the score of a stroke left out

static_assert(kAllDrawsAtOnce.end[kAllDrawsAtOnce.count - 1] == cqSearchArea::kBreakDraws &&
                  kHalfThenBestEight.end[kHalfThenBestEight.count - 1] == cqSearchArea::kBreakDraws &&
                  kThreeEighthsThenBestEight.end[kThreeEighthsThenBestEight.count - 1] == cqSearchArea::kBreakDraws,
              "the last round ends on the last draw");

const BreakRounds& RoundsOf(int game) {
    if (game == cqGameEightBall || game == cqGameRotation) return kHalfThenBestEight;
    if (game == cqGameStraight) return kThreeEighthsThenBestEight;
    return kAllDrawsAtOnce;
}

}  // namespace

void cqPool::PlanBreakShot() {
    const int game = m_Ai.game + 1;
    const bool straight = game == cqGameStraight;
    const int32_t* t = cqAiBreakTemplate[straight ? 0 : (game == cqGameEightBall ? 1 : 2)];
    cqShotParams base;
    base.power = t[0];
    base.elevation = uint32_t(t[1]);
    base.englishX = t[2];
    base.englishY = t[3];
    base.cueX = t[4];
    base.cueZ = t[5];
    // Rooms 0-2 have the smaller table: the spot moves in with it.
    if (!straight && m_HalfLength <= 0x260000) {
        base.cueX = int32_t((int64_t(base.cueX) * 56089) >> 16);
        base.cueZ = int32_t((int64_t(base.cueZ) * 56089) >> 16);
    }
    if (!straight) base.power -= cqAiBreakPowerCut[ClampInt(m_Ai.skill, 1, 14) - 1];
    const int32_t L = m_HalfLength;
    const bool mirror = (Rand() & 1) != 0;

    cqSearchArea& a = *m_SearchArea;
    a.breakVariantCount = 0;
    auto add = [&](int32_t cueX, int32_t targetX, int32_t targetZ, int32_t ex, int32_t ey, int32_t power) {
        if (a.breakVariantCount >= cqSearchArea::kMaxBreakVariants) return;
        cqShotParams v = base;
        v.cueX = cueX;
        v.englishX = ex;
        v.englishY = ey;
        v.power = power;
        const int32_t cue[2] = {v.cueX, v.cueZ};
        const int32_t target[2] = {targetX, targetZ};
        int32_t d[2];
        UnitTo(cue, target, d);
        v.aimX = d[0];
        v.aimZ = d[1];
        if (mirror) {
            v.aimX = -v.aimX;
            v.englishX = -v.englishX;
            v.cueX = -v.cueX;
        }
        a.breakVariants[a.breakVariantCount++] = v;
    };
    const int32_t draw = 0x4000, follow = -0x6000;   // 0.25 draw, 0.375 follow
    if (straight) {
        // Aim at the rack's corner (the template) or a little fuller or
        // thinner; the template's English, none, or more; a little softer.
        const int32_t tz = (L >> 1) + 0x6F000;
        for (int32_t power : {base.power, base.power - (32 << 16)})
            for (int32_t cueX : {base.cueX, int32_t(0xF0000)})
                for (int32_t tx : {0x54000, 0x4C000})
                    for (int32_t ex : {base.englishX, base.englishX * 2})
                        for (int32_t ey : {base.englishY, int32_t(0), int32_t(draw)})
                            add(cueX, tx, tz, ex, ey, power);
        // Or full on the head ball from the long string, drawing back.
        for (int32_t power : {base.power, base.power - (44 << 16)})
            for (int32_t ey : {int32_t(0), int32_t(draw), int32_t(2 * draw)})
                add(0, 0, L >> 1, 0, ey, power);
    } else {
        // Aim at the head ball from the template's spot, from half way to
        // the long string and from the string; its English, draw or follow;
        // either side.
        const int32_t soft = int32_t((int64_t(base.power) * 3) >> 2);
        for (int32_t power : {base.power, soft})
            for (int32_t cueX : {base.cueX, base.cueX / 2, int32_t(0)})
                for (int32_t ey : {base.englishY, draw, follow})
                    for (int side = 0; side < (cueX ? 2 : 1); ++side)
                        add(side ? -cueX : cueX, 0, L >> 1, 0, ey, power);
    }
    std::memset(&m_Ai.chosen, 0, sizeof m_Ai.chosen);
    m_Ai.chosen.call.kind = 255;
    m_Ai.chosen.call.pocket = 255;
    // The errors each stroke is tried with: the same draws for all, so the
    // strokes are compared on equal luck.
    a.breakDrawCount = cqSearchArea::kBreakDraws;
    a.breakDraws[0] = cqAiErrorDraw{};   // as meant
    for (int k = 1; k < a.breakDrawCount; ++k) a.breakDraws[k] = DrawShotErrors(1);
    for (int i = 0; i < a.breakVariantCount; ++i) {
        a.breakScores[i] = 0;
        a.breakAlive[i] = i;
    }
    a.breakAliveCount = a.breakVariantCount;
    a.breakChosen = 0;
    a.simRunning = 0;
    m_Ai.breakRound = 0;
    m_Ai.breakCursor = 0;
    m_Ai.breakDraw = 0;
}

int cqPool::ScoreBreakDraw() const {
    const bool straight = m_Ai.game + 1 == cqGameStraight;
    const cqAiOutcome& out = m_Ai.out;
    const int objects = __builtin_popcount(unsigned(out.pocketed & 0xFFFE));
    int score = 0;
    // A scratch hands the table over with the cue ball in hand: in the
    // call-shot games it weighs as much as fifteen balls down; in
    // Straight (a safety break) it outweighs everything else.
    if ((out.pocketed & 1) || out.forced) score -= straight ? 1000 : 150;
    if (straight) {
        // A legal safety break: the cue ball and two balls besides the
        // one it hits to a cushion, nothing down (a ball down is a
        // miscall).
        if (out.railBalls < 2 || !out.cueRail || out.firstHit == 0) score -= 50;
        if (objects) score -= 20;
    } else {
        score += 10 * objects;
    }
    return score;
}

int cqPool::StepBreakThink(int eventBudget) {
    cqSearchArea& a = *m_SearchArea;
    const BreakRounds& R = RoundsOf(m_Ai.game + 1);
    if (a.breakAliveCount <= 1 || m_Ai.breakRound >= R.count) {
        // Chosen (or nothing to choose from).
        a.breakChosen = a.breakAliveCount ? a.breakAlive[0] : 0;
        return 1;
    }
    // The most one draw can add: ten for each object ball on the table
    // (Straight: nothing, every term is a cost).
    int gainPerDraw = 0;
    if (m_Ai.game + 1 != cqGameStraight)
        for (int n = 1; n < 16; ++n)
            if (m_Ai.pos[n][0] != cqAiOff) gainPerDraw += 10;
    auto better = [&](int i, int j) {
        return a.breakScores[i] != a.breakScores[j] ? a.breakScores[i] > a.breakScores[j] : i < j;
    };
    int spent = 0;
    while (spent < eventBudget) {
        const int round = m_Ai.breakRound;
        const int from = round ? R.end[round - 1] : 0, to = R.end[round];
        const int keep = R.keep[round];
        const int i = a.breakAlive[m_Ai.breakCursor];
        if (!a.simRunning) {
            // The stroke under the draw, from the rack as it stands.
            std::memcpy(a.simFrom, m_Ai.pos, sizeof a.simFrom);
            m_Ai.work = a.breakVariants[i];
            ApplyShotErrors(m_Ai.work, a.breakDraws[m_Ai.breakDraw]);
            BeginSimulatedShot();
            a.simRunning = 1;
            ++spent;
        }
        if (!RunSimulatedShot(eventBudget - spent, spent)) break;
        a.simRunning = 0;
        EndSimulatedShot();
        std::memcpy(m_Ai.pos, a.simFrom, sizeof a.simFrom);
        a.breakScores[i] += ScoreBreakDraw();
        ++m_Ai.breakDraw;
        bool done = m_Ai.breakDraw >= to;
        if (!done && m_Ai.breakCursor >= keep) {
            // Behind `keep` strokes that finished this round whatever the
            // draws it has left give: out of the running.
            int ahead[cqSearchArea::kMaxBreakVariants];
            for (int c = 0; c < m_Ai.breakCursor; ++c) ahead[c] = a.breakScores[a.breakAlive[c]];
            std::nth_element(ahead, ahead + keep - 1, ahead + m_Ai.breakCursor, [](int x, int y) { return x > y; });
            if (a.breakScores[i] + gainPerDraw * (to - m_Ai.breakDraw) < ahead[keep - 1]) {
                a.breakScores[i] = kBreakCut;
                done = true;
            }
        }
        if (!done) continue;
        m_Ai.breakDraw = from;
        if (++m_Ai.breakCursor < a.breakAliveCount) continue;
        // The round is over: the best first, the earlier on a tie.
        std::sort(a.breakAlive, a.breakAlive + a.breakAliveCount, better);
        if (a.breakAliveCount > keep) a.breakAliveCount = keep;
        ++m_Ai.breakRound;
        m_Ai.breakCursor = 0;
        m_Ai.breakDraw = to;
        if (m_Ai.breakRound >= R.count || a.breakAliveCount <= 1) {
            a.breakChosen = a.breakAlive[0];
            return 1;
        }
    }
    return 0;
}

void cqPool::ChooseBreak() {
    cqSearchArea& a = *m_SearchArea;
    m_Ai.work = a.breakVariantCount ? a.breakVariants[a.breakChosen] : m_Ai.work;
    m_Ai.chosen.cuePos[0] = m_Ai.work.cueX;
    m_Ai.chosen.cuePos[1] = m_Ai.work.cueZ;
    AddShotErrors(1);
    m_Ai.best = m_Ai.work;
}
