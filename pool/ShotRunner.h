// One shot from a described layout to rest, silently, with the real
// physics: the engine of the developer tool cqx-shot and of tests. Lengths
// in ball radii, speeds in radii per second, times in seconds (converted to
// and from the fixed-point units at the edges).
#pragma once

#include <string>
#include <vector>

struct cqShotInput {
    bool large = false;             // table: small (19 x 38) or large
    bool on[16] = {};               // balls on the table
    double x[16] = {}, z[16] = {};  // centres in the table frame
    double power = 0;               // cue-ball speed of a level centre hit
    double aimX = 0, aimZ = 1;      // direction the cue ball travels
    double side = 0;                // cue tip right of centre (right English)
    double height = 0;              // cue tip above centre (follow; negative: draw)
    double elevationDeg = 0;        // cue elevation
};

struct cqShotContact {
    double t;        // seconds from the strike
    int ball;
    int partner;     // 0-15 ball, 16-21 cushion, 22-27 pocket, 28-39 jaw face, 40-51 jaw point
};

struct cqShotBall {
    int n;
    double x, z;
    bool pocketed;
    int pocket;      // -1 when not pocketed
};

struct cqShotResult {
    int events = 0;
    double time = 0;
    int firstHit = -1;
    bool forcedStop = false;
    std::vector<cqShotBall> balls;          // the balls that started on the table
    std::vector<cqShotContact> contacts;    // in time order; changes of motion state left out
    std::vector<std::string> warnings;
};

// Checks the input and runs the shot. Returns false with a message for an
// input that cannot be played (no cue ball, no direction, bad power).
bool cqRunShot(const cqShotInput& in, cqShotResult& out, std::string* error);

// Name of an element or ball number as the contact list shows it.
const char* cqElementKind(int partner);
