// The work area of one think: a private table on which every candidate is
// simulated (its own balls, frame ring and shot log, so the table shown,
// the recorded shot and the referee's shot log are never touched), the
// candidate and placement lists, and the copies a think restores.
#pragma once

#include <memory>
#include <vector>

#include "pool/cqPool.h"

struct cqSearchArea {
    cqPool sim;
    std::vector<cqBallState> ring = std::vector<cqBallState>(cqRingRecords);
    cqBallLayout savedLayout[16];     // the live layout as the think found it
    cqAiWindows baseWindows;          // the windows of the think's starting position
    int32_t placements[cqAiMaxPlacements][2];
    int placementCount = 0;
    cqShotCandidate candidates[cqAiMaxCandidates];
    int candidateCount = 0;
    // The break strokes weighed (the game's template first) and their
    // scores so far.
    static constexpr int kMaxBreakVariants = 64;
    cqShotParams breakVariants[kMaxBreakVariants];
    int breakScores[kMaxBreakVariants];
    int breakVariantCount = 0;
    static constexpr int kBreakDraws = 64;   // the stroke as meant and 63 error draws
    cqAiErrorDraw breakDraws[kBreakDraws];
    int breakDrawCount = 0;
    // The strokes still in the running, best first after each round.
    int breakAlive[kMaxBreakVariants];
    int breakAliveCount = 0;
    int breakChosen = 0;                     // the stroke the break plays
    // A simulation run in parts: its events and jaw-point contacts so far,
    // and the positions it started from.
    uint8_t simRunning = 0;
    int simEvents = 0;
    int simJaw = 0;
    int32_t simFrom[16][2];
    cqSearchArea();
};
