// The children of the game control that live in their own files: the root
// creates each through its factory and reaches it only through the calls
// below. Each factory returns a control not yet initialised; the root runs
// cqControl::Init on it with itself as the parent.
#pragma once

#include <cstdint>

class cqControl;

// A camera flight: from the view's offsets, distance, pitch and yaw to the
// given ones, over [start, end] ms.
struct cqFlight {
    int32_t fromOffsetX = 0, fromOffsetY = 0, fromDistance = 0, fromPitch = 0, fromYaw = 0;
    int32_t toOffsetX = 0, toOffsetY = 0, toDistance = 0, toPitch = 0, toYaw = 0;
    uint32_t start = 0, end = 0;
};

cqControl* cqNewAngleControl();
cqControl* cqNewEnglishControl();
cqControl* cqNewMoveViewControl();
cqControl* cqNewBallInHandControl();
cqControl* cqNewMoveBallControl();
cqControl* cqNewCallPocketControl();
cqControl* cqNewZoomViewControl();
cqControl* cqNewFlyViewControl();
cqControl* cqNewTrackingControl();

// The zoom control's distance (16.16).
int32_t cqZoomDistance(cqControl* zoom);
void cqSetZoomDistance(cqControl* zoom, int32_t distance);
// Clears the ball picked by the ball-in-hand or move-ball control.
void cqClearBallSelection(cqControl* control);
// The move-ball control's any-ball flag.
void cqSetAnyBall(cqControl* moveBall, bool any);
// Starts a camera flight; the flight control answers 6 when it has landed.
void cqBeginFlight(cqControl* fly, const cqFlight& flight);
// Starts a run of the tracking lines from the live cue controls. The power
// the lines use is the tracking control's own (from the power slider), kept
// apart from the undo copy so that a replay strikes the shot's own power.
void cqBeginTracking(cqControl* tracking);
// The pocket (0-5) the call-pocket control has selected.
int cqSelectedPocket(cqControl* callPocket);
// Where the selected pocket lies on the screen, as a tap picks it; false
// when there is no call-pocket control.
bool cqPocketMarker(cqControl* callPocket, int32_t& x, int32_t& y);
// StopMotion of the controls that have it (angle, English); others: nothing.
void cqStopMotion(cqControl* control);
