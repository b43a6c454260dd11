// One shot from a described layout to rest, silently, with the real
// physics: the engine of the developer tool cqx-shot and of tests. Lengths
// in ball radii, speeds in radii per second, times in seconds (converted to
// and from the fixed-point units at the edges).
#pragma once

#include <string>
#include <vector>

class cqPool;
struct cqMatchState;

// The stroke: how the cue meets the cue ball.
struct cqShotStroke {
    double power = 0;               // cue-ball speed of a level centre hit
    double aimX = 0, aimZ = 1;      // direction the cue ball travels
    double side = 0;                // cue tip right of centre (right English)
    double height = 0;              // cue tip above centre (follow; negative: draw)
    double elevationDeg = 0;        // cue elevation
};

struct cqShotInput : cqShotStroke {
    bool large = false;             // table: small (19 x 38) or large
    bool on[16] = {};               // balls on the table
    double x[16] = {}, z[16] = {};  // centres in the table frame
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

// The limits of a stroke, one value at a time: null for a value that can be
// played, else the message that refuses it.
const char* cqCheckPower(double power);
const char* cqCheckAim(double x, double z);
const char* cqCheckTip(double side, double height);
const char* cqCheckElevation(double degrees);
// All four, in that order.
const char* cqCheckStroke(const cqShotStroke& stroke);
// Writes a checked stroke into the match state as the strike takes it.
void cqApplyStroke(const cqShotStroke& stroke, cqMatchState& m);

// Puts ball n at rest at (x, z) in the pool's layout (cleared beforehand).
// Returns false with a message for a position no table could hold. A ball
// beyond the cushions' reach is placed all the same, with a warning that
// spells out the reach when `nameReach` is set.
bool cqPlaceBall(cqPool& pool, int n, double x, double z, bool nameReach,
                 std::vector<std::string>& warnings, std::string* error);
// Warns of every pair of balls on the table closer than a diameter.
void cqWarnOverlaps(const bool on[16], const double x[16], const double z[16],
                    std::vector<std::string>& warnings);

// A cqPool::RunShot hook that appends each contact to the cqShotResult
// given as the context.
void cqCollectContacts(void* result, const cqPool& pool, bool final);
// Where the shot left each ball marked in `on`, in ball order.
void cqCollectBalls(const cqPool& pool, const bool on[16], std::vector<cqShotBall>& balls);

// Checks the input and runs the shot. Returns false with a message for an
// input that cannot be played (no cue ball, no direction, bad power).
bool cqRunShot(const cqShotInput& in, cqShotResult& out, std::string* error);

// Game type 1-6 for a game name ("straight", "8-ball", "9-ball",
// "rotation", "6-ball", "10-ball"; case, spaces, '-' and '_' do not
// matter), 0 when unknown.
int cqGameFromName(const std::string& name);

// Name of an element or ball number as the contact list shows it.
const char* cqElementKind(int partner);
