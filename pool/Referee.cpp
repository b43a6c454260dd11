// The referee: judges a shot once the balls rest and the shot has been
// shown, and writes the verdict (result, reason, flags, scores, fouls,
// racks, player to shoot) into the match state.
//
// p is always the shooter (m_Player when judging starts), o the other
// player; "pass" hands the table to o.
#include <cstring>

#include "pool/cqPool.h"

namespace {

// Points are 16-bit in the match state; the sums here stay far inside,
// but never wrap.
int16_t Clamp16(int v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return int16_t(v);
}

int PopCount16(uint16_t m) {
    int n = 0;
    for (; m; m &= uint16_t(m - 1)) ++n;
    return n;
}

}  // namespace

void cqPool::SetMoneyBall(int type) {
    switch (type) {
    case cqGameNineBall: m_MoneyBallMask = 0x0040; m_MoneyBall = 9; m_MoneyBallBit = 0x0200; break;
    case cqGameSixBall: m_MoneyBallMask = 0x0200; m_MoneyBall = 6; m_MoneyBallBit = 0x0040; break;
    case cqGameTenBall: m_MoneyBallMask = 0x0020; m_MoneyBall = 10; m_MoneyBallBit = 0x0400; break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Masks and questions.

void cqPool::UpdateBallMasks() {
    uint32_t on = 0xFFFF0000u;
    uint16_t pocketed = 0;
    for (int n = 0; n < 16; ++n) {
        const uint16_t bit = cqBallBit(n);
        if (m_Layout[n].state != cqStateOffTable) on |= bit;
        else if (m_UndoLayout[n].state != cqStateOffTable) pocketed |= bit;
    }
    // The cue ball is back on the table before any shot is judged; should
    // it not be, it still never counts as a pocketed ball.
    pocketed &= cqMaskObjects;
    m_OnTableMask = on;
    m_Match.m_PocketedMask = pocketed;
    m_PocketedCount = uint8_t(PopCount16(pocketed));
}

void cqPool::CountRailBalls() {
    int n = 0;
    for (int i = 0; i < 16; ++i) n += m_RailAfterHit[i] ? 1 : 0;
    m_RailBallCount = uint8_t(n);
}

// The group of a player: solids for the player m_Group names, stripes for
// the other; nothing on an open table.
uint16_t cqPool::OwnGroupMask(int player) const {
    if (m_Match.m_Group == 0) return 0;
    return m_Match.m_Group == player + 1 ? cqMaskSolids : cqMaskStripes;
}

bool cqPool::IsGroupCleared() const {
    const uint16_t group = OwnGroupMask(m_Match.m_Player);
    if (!group) return false;
    for (int n = 1; n < 16; ++n)
        if ((group & cqBallBit(n)) && m_Layout[n].state != cqStateOffTable) return false;
    return true;
}

bool cqPool::IsOnEightBall() const {
    return IsGroupCleared() && !(m_Match.m_PocketedMask & OwnGroupMask(m_Match.m_Player));
}

bool cqPool::IsCalledPocket(int ball, int pocket) const {
    if (m_PlayMode == cqPlayComputer && m_Match.m_Player == 1) return true;
    if (ball < 0 || ball > 15) return false;
    return m_PocketOf[ball] >= 0 && m_PocketOf[ball] == pocket;
}

bool cqPool::IsCalledShotMade() const {
    if (!m_SetupFlag && (m_PlayMode != cqPlayComputer || m_Match.m_Player == 0)) return true;
    const cqCalledShot& c = m_CalledShot.call;
    int ball;
    switch (c.kind) {
    case 3:
    case 4: ball = c.target; break;
    case 5:
    case 6: ball = c.second; break;
    case 7: ball = c.second ? c.second : c.target; break;
    default: return false;
    }
    if (ball < 1 || ball > 15 || c.pocket > 5) return false;
    return m_PocketOf[ball] == int8_t(c.pocket);
}

// ---------------------------------------------------------------------------
// The verdict.

void cqPool::ApplyRules() {
    cqMatchState& m = m_Match;
    m.m_ResultKind = cqResultNone;
    m.m_ResultReason = cqReasonNone;
    m.m_Flags = 0;
    if (m_Scratch) {
        m.m_ResultKind = cqResultScratch;
        if (m_PlayMode != cqPlayPractice) m.m_Flags = cqFlagBallInHand;
    }
    if (m_PlayMode == cqPlayPractice) return;
    switch (m_GameType) {
    case cqGameEightBall: RefereeEightBall(); break;
    case cqGameNineBall:
    case cqGameSixBall:
    case cqGameTenBall: RefereeNineBall(); break;
    case cqGameRotation: RefereeRotation(); break;
    default: RefereeStraight(); break;
    }
}

// At a break after a finished match the rack counts start again.
void cqPool::ResetRackAtBreak() {
    cqMatchState& m = m_Match;
    if (!(m_ShotStartFlags & cqFlagBreak)) return;
    if (m.m_Race >= 2 && (m.m_Games[0] >= m.m_Race || m.m_Games[1] >= m.m_Race))
        m.m_Games[0] = m.m_Games[1] = 0;
}

// ---------------------------------------------------------------------------
// Straight.

void cqPool::AddStraightFoul() {
    cqMatchState& m = m_Match;
    const int p = m.m_Player;
    int points = m.m_Points[p];
    m.m_Fouls[p] = uint16_t(m.m_Fouls[p] + 1);
    if (m.m_Fouls[p] >= 3) {
        m.m_Fouls[p] = 3;
        points -= 15;
    }
    if (points < -99) points = -99;
    m.m_Points[p] = Clamp16(points);
    if (m_Scratch) m.m_Flags |= cqFlagBehindHead;
}

// The shot counts for nothing: scores as they were before it, the balls as
// they came to rest with the pocketed ones back on the long string, and
// the other player shoots.
void cqPool::UndoStraightShot() {
    cqMatchState& m = m_Match;
    m.m_Player = m_Undo.m_Player;
    for (int i = 0; i < 2; ++i) {
        m.m_Points[i] = m_Undo.m_Points[i];
        m.m_Games[i] = m_Undo.m_Games[i];
        m.m_Fouls[i] = m_Undo.m_Fouls[i];
    }
    std::memcpy(m_Layout, m_PostShotLayout, sizeof m_Layout);
    ReSpotPocketed();
    m.m_Player ^= 1;
    m.m_ResultKind = cqResultMiscall;
    m.m_ResultReason = cqReasonNone;
}

void cqPool::RefereeStraight() {
    cqMatchState& m = m_Match;
    std::memcpy(m_PostShotLayout, m_Layout, sizeof m_PostShotLayout);
    UpdateBallMasks();
    CountRailBalls();
    const int p = m.m_Player;
    const int n = m_PocketedCount;
    const bool isBreak = (m_ShotStartFlags & cqFlagBreak) != 0;
    const int penalty = isBreak ? 2 : 1;

    uint8_t reason = cqReasonNone;
    bool foul = false;
    if (m_Scratch) {
        foul = true;
    } else if (n == 0) {
        if (m_FirstHit == 0) {
            foul = true;
            reason = cqReasonNoBall;
        } else if (isBreak ? (m_RailBallCount < 3 || !m_RailAfterHit[0]) : m_RailBallCount == 0) {
            foul = true;
            reason = isBreak ? cqReasonIllegalBreak : cqReasonNoRail;
        }
    }
    if (foul) {
        m.m_Points[p] = Clamp16(m.m_Points[p] - penalty);
        if (m_Scratch) {
            ReSpotPocketed();     // the kind stays SCRATCH
        } else {
            m.m_ResultKind = cqResultFoul;
            m.m_ResultReason = reason;
        }
        AddStraightFoul();
        m.m_Player ^= 1;
        return;
    }

    m.m_Fouls[p] = 0;
    if (n == 0) {
        m.m_Player ^= 1;
        return;
    }
    m.m_Points[p] = Clamp16(m.m_Points[p] + n);
    if (m.m_Points[p] >= m.m_PointGoal) {
        m.m_Games[p] = Clamp16(m.m_Games[p] + 1);
        m.m_ResultKind = cqResultGameOver;
        m.m_ResultReason = uint8_t(cqReasonWins + p);
        if (IsCalledShotMade()) m.m_Flags = cqFlagMatchOver;
        else UndoStraightShot();
        return;
    }
    if (!IsCalledShotMade()) {
        UndoStraightShot();
        return;
    }
    const uint16_t left = uint16_t(m_OnTableMask & cqMaskObjects);
    if (left == 0) {
        ReRackStraight15();
    } else if (PopCount16(left) == 1) {
        int v = 1;
        while (!(left & cqBallBit(v))) ++v;
        ReRackStraight14(v);
    }
    // The shooter continues.
}

// ---------------------------------------------------------------------------
// 8-Ball.

void cqPool::CheckEightBallFoul() {
    cqMatchState& m = m_Match;
    const int p = m.m_Player;
    m_FoulFlag = 1;
    if (m_Scratch) return;
    if (m_FirstHit == 0) {
        m.m_ResultReason = cqReasonNoBall;
        return;
    }
    const bool onEight = IsOnEightBall();
    if (onEight && m_FirstHit != 8) {
        m.m_ResultReason = cqReasonEightFirst;
        return;
    }
    if (!onEight && m.m_Group != 0) {
        const bool solids = m.m_Group == p + 1;
        if (solids ? m_FirstHit >= 8 : m_FirstHit <= 8) {
            m.m_ResultReason = cqReasonOwnBall;
            return;
        }
    }
    if (m_RailBallCount == 0) {
        m.m_ResultReason = cqReasonNoRail;
        return;
    }
    m_FoulFlag = 0;
    m.m_ResultReason = cqReasonNone;
}

// Rack decided: winner w, shooter p. The referee racks the next game; the
// rack that decides the match stays on the table as the shot left it.
void cqPool::EndRack(int w, int p) {
    cqMatchState& m = m_Match;
    m.m_ResultKind = cqResultGameOver;
    m.m_ResultReason = uint8_t(w == p ? cqReasonWins + p : cqReasonLoses + p);
    m.m_Games[w] = Clamp16(m.m_Games[w] + 1);
    m.m_Group = 0;
    if (m.m_Games[w] < m.m_Race) {
        NewRack(cqGameEightBall);
        m.m_Player = uint8_t(m.m_Breaker ^ 1);
    } else {
        m.m_Player = 0;
        m.m_Flags = cqFlagMatchOver;
    }
}

void cqPool::RefereeEightBall() {
    cqMatchState& m = m_Match;
    UpdateBallMasks();
    CountRailBalls();
    ResetRackAtBreak();
    CheckEightBallFoul();
    const int p = m.m_Player, o = p ^ 1;
    const bool isBreak = (m_ShotStartFlags & cqFlagBreak) != 0;
    const uint16_t pocketed = m.m_PocketedMask;

    if (pocketed & cqMaskEight) {
        if (isBreak) {
            if (!m_FoulFlag) {
                EndRack(p, p);
                return;
            }
            // A foul on the break: the 8 comes back with the others below.
        } else {
            const bool won = !m_FoulFlag && IsOnEightBall() && IsCalledShotMade() &&
                             IsCalledPocket(8, m_CalledPocket);
            EndRack(won ? p : o, p);
            return;
        }
    } else if (m_Scratch && IsOnEightBall()) {
        EndRack(o, p);
        return;
    }

    if (m_FoulFlag) {
        // With groups only the shooter's group and the 8 come back; the
        // stored mask keeps every ball the shot pocketed.
        uint16_t mask = pocketed;
        if (m.m_Group != 0) mask &= uint16_t(OwnGroupMask(p) | cqMaskEight);
        ReSpotBalls(mask);
        m.m_Player ^= 1;
        if (!m_Scratch) {
            m.m_ResultKind = cqResultFoul;
            m.m_Flags = cqFlagBallInHand;
        }
        if (isBreak) m.m_Flags |= cqFlagBehindHead;
        return;
    }
    if (pocketed) {
        if (m.m_Group == 0) {
            const bool solids = (pocketed & cqMaskSolids) != 0, stripes = (pocketed & cqMaskStripes) != 0;
            if (solids && !stripes) m.m_Group = uint8_t(p + 1);
            else if (stripes && !solids) m.m_Group = uint8_t(o + 1);
            return;   // the shooter continues
        }
        if (pocketed & OwnGroupMask(p)) return;
    }
    m.m_Player ^= 1;
}

// ---------------------------------------------------------------------------
// 9-Ball, 6-Ball, 10-Ball and Rotation share the lowest-ball-first test.

// The rack is lost after three fouls in a row, else the turn passes.
void cqPool::FoulOrScratch(uint8_t reason) {
    cqMatchState& m = m_Match;
    const int p = m.m_Player, o = p ^ 1;
    if (reason != cqReasonNone) {
        m.m_ResultKind = cqResultFoul;
        m.m_ResultReason = reason;
        m.m_Flags = cqFlagBallInHand;
    }
    if (m_GameType == cqGameRotation) ReSpotPocketed();
    m.m_Fouls[p] = uint16_t(m.m_Fouls[p] + 1);
    if (m.m_Fouls[p] < 3) {
        if (m_GameType != cqGameRotation) ReSpotPocketed();   // only the money ball
        m.m_Player ^= 1;
        return;
    }
    m.m_ResultKind = cqResultGameOver;
    m.m_ResultReason = uint8_t(cqReasonLoses + p);
    m.m_Games[o] = Clamp16(m.m_Games[o] + 1);
    m.m_Player ^= 1;
    if (m.m_Games[o] >= m.m_Race) m.m_Flags = cqFlagMatchOver;
    else NewRack(m_GameType);
}

// The lowest-ball-first test. A foul, a scratch or a legal safety is dealt
// with here; true when the shot pocketed balls legally: the shooter
// continues and the game scores them.
bool cqPool::LowestBallFirstPot(uint16_t pocketed) {
    cqMatchState& m = m_Match;
    const int p = m.m_Player;
    uint8_t reason = cqReasonNone;
    if (!m_Scratch) {
        const bool lowFirst = m_FirstHit != 0 && m_FirstHit == m_LowestBall;
        if (pocketed) {
            if (lowFirst) {
                m.m_Fouls[p] = 0;
                return true;
            }
            reason = cqReasonLowBall;
        } else if (m_FirstHit == 0) {
            reason = cqReasonNoBall;
        } else if (!lowFirst) {
            reason = cqReasonLowBall;
        } else if (m_RailBallCount > 0) {
            m.m_Fouls[p] = 0;   // a legal safety
            m.m_Player ^= 1;
            return false;
        } else {
            reason = cqReasonNoRail;
        }
    }
    FoulOrScratch(reason);
    return false;
}

// The shooter wins the rack: the match is over at the race, else the next
// rack of `game` is set up and the winner breaks.
void cqPool::ShooterWinsRack(int game) {
    cqMatchState& m = m_Match;
    const int p = m.m_Player;
    m.m_ResultKind = cqResultGameOver;
    m.m_ResultReason = uint8_t(cqReasonWins + p);
    m.m_Games[p] = Clamp16(m.m_Games[p] + 1);
    if (m.m_Games[p] >= m.m_Race) {
        m.m_Player = 0;
        m.m_Flags = cqFlagMatchOver;
    } else {
        NewRack(game);
    }
}

void cqPool::RefereeNineBall() {
    cqMatchState& m = m_Match;
    UpdateBallMasks();
    CountRailBalls();
    ResetRackAtBreak();
    if (m_ShotStartFlags & cqFlagBreak) m.m_Fouls[0] = m.m_Fouls[1] = 0;
    const uint16_t pocketed = m.m_PocketedMask;

    if (!LowestBallFirstPot(pocketed)) return;
    if (pocketed & m_MoneyBallMask) ShooterWinsRack(m_GameType);   // else the shooter continues
}

void cqPool::RefereeRotation() {
    cqMatchState& m = m_Match;
    UpdateBallMasks();
    CountRailBalls();
    ResetRackAtBreak();
    if (m_ShotStartFlags & cqFlagBreak) {
        m.m_Points[0] = m.m_Points[1] = 0;
        m.m_Fouls[0] = m.m_Fouls[1] = 0;
    }
    const int p = m.m_Player;
    const uint16_t pocketed = m.m_PocketedMask;

    if (!LowestBallFirstPot(pocketed)) return;
    int points = m.m_Points[p];
    for (int n = 1; n < 16; ++n)
        if (pocketed & cqBallBit(n)) points += n;
    m.m_Points[p] = Clamp16(points);
    if ((m_OnTableMask & cqMaskObjects) != 0 && m.m_Points[p] < 61) return;
    ShooterWinsRack(cqGameRotation);
}
