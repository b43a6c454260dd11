// The table scene's records kept in the game object: the draw list of
// projected balls, the six rail groups interleaved with them, the camera
// record and the frame's state, and the camera presets and pending turns.
// The drawing itself lives in view/.
#pragma once

#include <cstdint>
#include <vector>

struct cqBallLayout;

// One projected ball.
struct cqDrawItem {
    int64_t depthKey = 0;          // projected w x 2^16; farthest first
    int32_t viewPoint[3] = {};     // ball centre in camera coordinates
    int32_t radius = 0;            // 16.16 pixels
    int32_t screenX = 0, screenY = 0;  // 16.16 pixels
    int32_t packedDepth = 0;       // depthKey >> 8
    const cqBallLayout* layout = nullptr;
    int32_t index = 0;             // ball number
};

// One group of rail faces that may hide balls.
struct cqRailGroup {
    int64_t depthKey = 0;
    int32_t edge = 0;              // inner edge of the rail on its axis
    int32_t lineA[2] = {};         // 2.30 normal (x, z)
    int32_t lineAConst = 0;
    int32_t lineB[2] = {};
    int32_t lineBConst = 0;
    int32_t axis = 0;              // 0 side rail (x), 2 end rail (z)
    int32_t tableGroup = 0;
    int32_t ref[2] = {};           // reference point (x, z)
    int16_t beyond = 0;
    int16_t count = 0;
};

// Lines a control draws over the table (the tracking lines of practice): the
// scene renderer asks whether they are shown and has them drawn, without
// knowing the control.
class cqSceneOverlay {
public:
    virtual bool Shown() const = 0;
    virtual void Draw() = 0;

protected:
    ~cqSceneOverlay() = default;
};

struct cqSceneState {
    // Draw list.
    uint32_t count = 0;
    cqDrawItem items[16];
    cqDrawItem* list[16] = {};
    uint32_t lastCount = 0;        // items of the previous frame (restored first)
    int32_t lastBalls[16] = {};    // their ball numbers
    // Rail groups and their sort order.
    cqRailGroup groups[6];
    cqRailGroup* groupOrder[6] = {};
    int32_t nearLimit = 0x20000;
    int32_t focal = 0;             // pixels
    int32_t vRadiusFactor = 0x10000;
    int32_t frameWidth = 0, frameHeight = 0;
    uint8_t full = 0;
    // Stick area.
    void* stickArea = nullptr;
    uint8_t stickSaved = 0;
    // The stick was drawn in pieces about the table's near outside: a
    // stick-only frame cannot draw it again over the saved area alone.
    uint8_t stickCut = 0;
    int32_t stickRect[4] = {};
    // Inputs from the application and the controls.
    uint8_t active = 1;            // the program is active
    uint8_t stickVisible = 0;      // the cue stick is shown
    uint8_t roomGraphics = 1;      // the "Room Graphics" preference
    uint8_t lastFrameFull = 1;     // the previous frame was full
    uint8_t ballsMoving = 0;       // the root control's motion flag
    uint8_t frontGroup = 0;        // front rail group (table group 0 or 3)
    uint8_t shaftGrabbed = 0;
    uint8_t hudShown = 1;          // the HUD is drawn over resting balls
    uint8_t forceFull = 0;         // a save could not be made: the next frame is full
    // What lay under the HUD bar and the result banner when they were last
    // drawn (physical pixels, in the scratch arena): later frames put it
    // back before they restore the ball backgrounds and draw the HUD again
    // over what they drew, so nothing of the scene cuts into it.
    uint8_t overlayCount = 0;
    int32_t overlayRect[2][4] = {};
    void* overlayArea[2] = {};
    cqSceneOverlay* tracking = nullptr;  // the tracking lines of practice, or null
    // The background as last drawn, kept to be copied back while nothing
    // it depends on changes: [0] the room and the table base, [1] also the
    // cloth and the rails; each with the key of what it was drawn for, and
    // the transform the room's and the table's vertices were last made with.
    std::vector<uint16_t> background[2];
    std::vector<uint8_t> backgroundKey[2];
    int32_t verticesMadeFor[16] = {};
    // Full frames draw the cloth first and what lies under it only around
    // it (the same picture as drawing back to front, for less).
    uint8_t frontToBack = 1;
};

// The free camera record of the game object (three unit rows, a position,
// presets, saved rows and pending angles).
struct cqCameraRecord {
    int32_t forward[3] = {0, 0, 0x40000000};
    int32_t up[3] = {0, 0x40000000, 0};
    int32_t side[3] = {0x40000000, 0, 0};
    int32_t pos[3] = {};
    int32_t presetPos[3] = {};
    int32_t presetSide[3] = {0x40000000, 0, 0};
    int32_t presetUp[3] = {0, 0x40000000, 0};
    int32_t presetForward[3] = {0, 0, 0x40000000};
    int32_t savedForward[3] = {}, savedUp[3] = {}, savedSide[3] = {};
    int32_t pendingYaw = 0, pendingPitch = 0, pendingRoll = 0;
    int32_t sinCos[2] = {};
    int32_t scratch[3] = {};
    int32_t depth = 0;
    int32_t userView[3] = {};
};
