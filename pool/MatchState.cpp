// The match outside a shot: the undo copy, the match defaults and the game
// commands (miscall, resign the rack or the match, and the rest of the
// commands the game object offers).
#include <cstring>

#include "pool/cqPool.h"

namespace {

int16_t Clamp16(int v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// A new rack of a game, the cue controls back to their defaults.
int RackWithFreshStroke(cqPool& p, int type) {
    p.ResetStroke();
    p.NewRack(type);
    return 1;
}

}  // namespace

// The stroke a new shot starts from: one degree of elevation, the tip on
// the centre, the stick drawn back 2.0, the default stroke parameter.
void cqPool::ResetStroke() {
    m_Match.elevation = 0x300;
    m_Match.tip[0] = m_Match.tip[1] = 0;
    m_Match.drawBack = 0x20000;
    m_Match.strokeParam = 0x1000;
}

// ---------------------------------------------------------------------------
// Link and drawing.

bool cqPool::CommandRefused() const { return m_ShotInProgress || m_PlayMode == cqPlayPractice; }

// ---------------------------------------------------------------------------
// Undo copy and defaults.

void cqPool::SaveUndo() {
    std::memcpy(&m_Undo, &m_Match, sizeof m_Undo);
    std::memcpy(m_UndoLayout, m_Layout, sizeof m_UndoLayout);
    m_UndoApexBlocked = m_ApexBlocked;
}

void cqPool::RestoreUndo() {
    std::memcpy(&m_Match, &m_Undo, sizeof m_Match);
    std::memcpy(m_Layout, m_UndoLayout, sizeof m_Layout);
    m_ApexBlocked = m_UndoApexBlocked;
    m_LayoutChanged = 1;
}

void cqPool::ResetMatch() {
    std::memset(&m_Match, 0, sizeof m_Match);
    m_Match.m_PointGoal = 150;
    m_Match.m_Race = 5;
    m_GameType = cqGameNineBall;
    m_PlayMode = cqPlayTwoPlayers;
}

// ---------------------------------------------------------------------------
// Miscall: a player declares that the last shot's result was wrong.

int cqPool::ApplyMiscall() {
    cqMatchState& m = m_Match;
    if (m.m_ResultKind >= cqResultScratch) return 0;
    if (m_PlayMode == cqPlayPractice) return 0;
    if (m_GameType == cqGameStraight) {
        if (m.m_Points[0] <= m_Undo.m_Points[0] && m.m_Points[1] <= m_Undo.m_Points[1]) return 0;
        // The shot scored: it counts for nothing. Whatever the re-rack after
        // it changed goes back too: the cue ball returns to where the shot
        // left it, so no ball in hand and no break follow, and the re-rack
        // bookkeeping is that of before the shot.
        UndoStraightShot();
        m.m_Flags = 0;
        m.m_ReRackBall = m_Undo.m_ReRackBall;
        std::memcpy(m.m_ReRackCuePos, m_Undo.m_ReRackCuePos, sizeof m.m_ReRackCuePos);
        std::memcpy(m.m_ReRackBallPos, m_Undo.m_ReRackBallPos, sizeof m.m_ReRackBallPos);
        m_ApexBlocked = m_UndoApexBlocked;
        SendLinkEvent(cqLinkMiscall);
        return 1;
    }
    if (m_GameType == cqGameEightBall) {
        if (m.m_ResultKind != cqResultGameOver ||
            (m.m_ResultReason != cqReasonWins && m.m_ResultReason != cqReasonWins + 1))
            return 0;
        // The former winner loses the rack; the rack already set up for
        // the next game stays.
        const int winner = m.m_ResultReason - cqReasonWins, other = winner ^ 1;
        m.m_Games[winner] = Clamp16(m.m_Games[winner] - 1);
        m.m_Games[other] = Clamp16(m.m_Games[other] + 1);
        m.m_ResultReason = uint8_t(m.m_ResultReason + 2);
        if (m.m_Games[other] >= m.m_Race) {
            m.m_Player = 0;
            m.m_Flags = cqFlagMatchOver;
        }
        SendLinkEvent(cqLinkMiscall);
        return 1;
    }
    return 0;
}

int cqPool::CanMiscall() const {
    const cqMatchState& m = m_Match;
    if (m.m_ResultKind >= cqResultScratch) return 0;
    if (m_GameType == cqGameStraight)
        return (m.m_Points[0] > m_Undo.m_Points[0] || m.m_Points[1] > m_Undo.m_Points[1]) ? 1 : 0;
    if (m_GameType == cqGameEightBall)
        return (m.m_ResultKind == cqResultGameOver &&
                (m.m_ResultReason == cqReasonWins || m.m_ResultReason == cqReasonWins + 1)) ? 1 : 0;
    return 0;
}

int cqPool::MiscallShot() {
    if (CommandRefused() || !CanMiscall()) return 0;
    ApplyMiscall();
    if (m_MatchDisplay) {
        m_MatchDisplay->DrawScoreboard();
        m_MatchDisplay->RenderFrame("MiscallShot");
        m_MatchDisplay->DrawResultBanner();
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Resigning.

int cqPool::ResignGame() {
    if (CommandRefused()) return 0;
    cqMatchState& m = m_Match;
    const int p = m.m_Player & 1, o = p ^ 1;
    m.m_Points[0] = m.m_Points[1] = 0;
    m.m_Fouls[0] = m.m_Fouls[1] = 0;
    m.m_ResultKind = cqResultGameOver;
    m.m_ResultReason = uint8_t(cqReasonResigns + p);
    m.m_Games[o] = Clamp16(m.m_Games[o] + 1);
    if (m_MatchDisplay) m_MatchDisplay->DrawHud();
    SendLinkEvent(cqLinkRackResigned);
    // 8-Ball alternates the break; the other games go on with the player
    // who did not resign.
    m.m_Player = uint8_t(m_GameType == cqGameEightBall ? (m.m_Breaker & 1) ^ 1 : o);
    return 1;
}

void cqPool::RackAfterResign() {
    cqMatchState& m = m_Match;
    if (m.m_Games[0] == m.m_Race || m.m_Games[1] == m.m_Race) {
        m.m_Flags |= cqFlagMatchOver;
        SendLinkEvent(cqLinkMatchEnded);
        return;
    }
    NewRack(m_GameType);
}

int cqPool::ResignMatch() {
    cqMatchState& m = m_Match;
    if (m_PlayMode == cqPlayComputer) m.m_Player = 0;   // the human resigns
    m.m_Points[0] = m.m_Points[1] = 0;
    m.m_Games[0] = m.m_Games[1] = 0;
    m.m_Fouls[0] = m.m_Fouls[1] = 0;
    m.m_Games[(m.m_Player & 1) ^ 1] = m.m_Race;
    m.m_ResultKind = cqResultMatchOver;
    m.m_Flags = cqFlagMatchOver;
    if (m_MatchDisplay) m_MatchDisplay->DrawHud();
    SendLinkEvent(cqLinkMatchEnded);
    return 1;
}

// ---------------------------------------------------------------------------
// The further commands.

int cqPool::NewGame() {
    if (CommandRefused()) return 0;
    cqMatchState& m = m_Match;
    m.m_Points[0] = m.m_Points[1] = 0;
    m.m_Fouls[0] = m.m_Fouls[1] = 0;
    m.m_ResultKind = cqResultGameOver;
    m.m_ResultReason = cqReasonNone;
    if (m_MatchDisplay) m_MatchDisplay->DrawHud();
    SendLinkEvent(cqLinkNewGame);
    return 1;
}

int cqPool::PassTurn() {
    if (CommandRefused()) return 0;
    cqMatchState& m = m_Match;
    if (m_PlayMode == cqPlayComputer && m.m_Player == 1) return 0;
    m.m_Player ^= 1;
    m.m_ResultKind = (m.m_Flags & cqFlagBreak) ? cqResultTurnPassed : cqResultNone;
    m.m_ResultReason = cqReasonNone;
    // The link carries the player as two bytes.
    const uint8_t player[2] = {m.m_Player, 0};
    SendLinkData(cqLinkPassTurn, player, sizeof player);
    if (m_MatchDisplay) {
        m_MatchDisplay->DrawResultBanner();
        m_MatchDisplay->DrawScoreboard();
    }
    return 1;
}

int cqPool::RackStraight() { return RackWithFreshStroke(*this, cqGameStraight); }
int cqPool::RackEightBall() { return RackWithFreshStroke(*this, cqGameEightBall); }
int cqPool::RackNineBall() { return RackWithFreshStroke(*this, cqGameNineBall); }
int cqPool::RackRotation() { return RackWithFreshStroke(*this, cqGameRotation); }

int cqPool::CountBallsLeft() {
    int n = 0;
    m_HighestBallLeft = 0;
    for (int b = 1; b < 16; ++b) {
        if (m_Layout[b].state == cqStateOffTable) continue;
        ++n;
        m_HighestBallLeft = uint8_t(b);
    }
    return n;
}

int cqPool::ReRackStraight() {
    if (CommandRefused()) return 0;
    const int left = CountBallsLeft();
    if (left > 1) return 0;
    ResetStroke();
    if (left == 0) ReRackStraight15();
    else ReRackStraight14(m_HighestBallLeft);
    return 1;
}

int cqPool::PocketMovingBall() {
    if (CommandRefused() || m_ControlState != 5 || m_Striker == 0 || m_Striker > 15) return 0;
    m_Layout[m_Striker].state = cqStateOffTable;
    m_Layout[m_Striker].changed = 1;
    m_LayoutChanged = 1;
    if (m_MatchDisplay) m_MatchDisplay->RenderFrame("PocketMovingBall");
    return 1;
}

// ---------------------------------------------------------------------------

void cqPlayShot(cqPool& p) {
    p.SaveUndo();
    p.BeginShotLog();
    const uint8_t mute = p.m_Mute;
    p.m_Mute = 1;
    p.StartShotWithPower(p.m_Match.power);
    p.RunShot(nullptr, nullptr);
    p.SkipPlayback();
    p.m_Mute = mute;
    p.ApplyRules();
}

void cqSetCueControls(cqMatchState& m, const cqShotParams& shot) {
    m.tip[0] = -shot.englishX;
    m.tip[1] = shot.englishY;
    m.elevation = shot.elevation;
    m.aimDir[0] = -shot.aimX;
    m.aimDir[1] = 0;
    m.aimDir[2] = -shot.aimZ;
}

void cqPool::ApplyLineUp(const cqShotParams& shot) {
    cqMatchState& m = m_Match;
    cqSetCueControls(m, shot);
    if ((m.m_Flags & cqFlagBallInHand) && !PointOverlaps(shot.cueX, shot.cueZ, 0)) {
        PutBall(0, shot.cueX, shot.cueZ);
        m_LayoutChanged = 1;
    }
}

int cqPool::AutoLineUp() {
    if (m_LineUpRunning || CommandRefused() || m_PlayMode != cqPlayTwoPlayers) return 0;
    m_LineUpRunning = 1;
    // The search plays the player to move at skill 9; the status line says
    // "Thinking" (the computer's control state) with the search's progress.
    const uint16_t skill = m_Skill, state = m_ControlState;
    m_Skill = 9;
    m_ControlState = 13;
    StartThinking();
    while (!ContinueThinking())
        if (m_MatchDisplay) m_MatchDisplay->RenderFrame("AutoLineUp");
    m_Skill = skill;
    m_ControlState = state;
    // The cue as the computer's swing leaves it, the aim angle with it.
    const cqShotParams& shot = m_Ai.work;
    cqSetCueControls(m_Match, shot);
    m_Match.aimAngle = AimAngleOf(m_Match.aimDir[0], m_Match.aimDir[2]);
    if (m_Match.m_Flags & cqFlagBallInHand) {
        AnimateBallSlide();
    } else {
        m_LayoutChanged = 1;
        if (m_MatchDisplay) m_MatchDisplay->RenderFrame("AutoLineUp");
    }
    m_LineUpRunning = 0;
    return 1;
}
