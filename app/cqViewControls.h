// The smaller children of the game control: cue angle and English (keys,
// with a stylus that orbits the camera), move view, ball in hand, move
// ball, call pocket, the camera flight and zoom.
#pragma once

#include <cstdint>

#include "app/cqAimControl.h"
#include "app/cqControl.h"

class cqPool;

// The highest cue elevation the cue controls and the angle slider set:
// just below a quarter turn, the aim keys' limit too (the strike takes the
// elevation as an angle; at a quarter turn the cue would drive the ball
// into the cloth with no speed at all).
constexpr uint32_t cqMaxCueElevation = 0xFFFF;

// Both cue controls handle the stylus like the rotate-view control (a drag
// orbits the camera); only their keys differ.
// Up and down raise and lower the cue butt.
class cqAngleControl : public cqRotateViewControl {
public:
    uint32_t OnKeyDown(const ssEvent& ev) override;
};

// The four arrows move the point where the tip meets the cue ball.
class cqEnglishControl : public cqRotateViewControl {
public:
    uint32_t OnKeyDown(const ssEvent& ev) override;
};

// Pans the view target by the stylus or the arrows.
class cqMoveViewControl : public cqControl {
public:
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    uint32_t OnKeyDown(const ssEvent& ev) override;
    uint32_t OnKeyUp(const ssEvent& ev) override;
    // dx, dy in pixels.
    void Pan(int32_t dx, int32_t dy);

protected:
    // The arrow entries: right +x, left -x, up -y, down +y (one at a time).
    void ArrowDirections(const ssEvent& ev, int& xdir, int& ydir) const;
};

// Moves one ball (the cue ball, or any ball with the any-ball flag) by a
// table step, never closer than 0x80 to a contact; true when it moved.
// With `headString` the cue ball stays behind the head string (ball in
// hand behind it).
bool cqMoveBallBy(cqPool& game, int ball, int32_t step[2], bool headString);

class cqBallInHandControl : public cqMoveViewControl {
public:
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    uint32_t OnKeyDown(const ssEvent& ev) override;
    void MoveBall(int32_t dx, int32_t dy);

    uint32_t m_Selected = 0;
    uint8_t m_AnyBall = 0;
};

class cqMoveBallControl : public cqMoveViewControl {
public:
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    // The on-table ball whose sprite lies nearest a logical point (ties to
    // the lower number); -1 when no ball is on the table.
    int PickBall(int32_t x, int32_t y) const;

    uint32_t m_Selected = 0;
    uint8_t m_AnyBall = 0;
};

class cqCallPocketControl : public cqMoveViewControl {
public:
    // Hot-spot index to the game's pocket number.
    static constexpr uint8_t kPocketOf[6] = {0, 1, 5, 3, 2, 4};
    void Layout();
    // Moves each hot-spot onto its pocket as the camera shows it (the
    // design layout assumes one framing of the overhead view; another
    // screen shape or table would put the spots beside the pockets).
    // Spots whose pocket cannot be projected keep their place.
    void PlaceOnPockets();
    void PickNearest(int32_t x, int32_t y);
    // The called pocket follows the selection (also when the control
    // becomes current, so no stale call survives from an earlier match).
    void CallSelected();
    // Lays the hot-spots out on the display's logical screen.
    int Init(cqControl* parent, ssDisplayS16* display, ssWaveOut* audio, EventWaitFn wait) override;
    // While current: the called pocket is the selected one.
    uint32_t Update(const ssEvent& ev) override;
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    uint32_t OnKeyDown(const ssEvent& ev) override;
    uint32_t OnKeyUp(const ssEvent& ev) override;

    uint32_t m_Selected = 0;
    uint32_t m_LayoutVariant = 0;
    int32_t m_HotSpot[6][3] = {};
    int32_t m_ScreenWidth = 320, m_ScreenHeight = 240;
};

class cqFlyViewControl : public cqControl {
public:
    // Poses are {offset x, offset y, distance}.
    void Begin(const int32_t from[3], int32_t fromPitch, int32_t fromYaw, const int32_t to[3],
               int32_t toPitch, int32_t toYaw, uint32_t start, uint32_t end);
    void SnapToEnd();
    uint32_t Update(const ssEvent& ev) override;
    uint32_t OnSpecialRequest(const ssEvent& ev) override;
    uint32_t OnCommandRequest(const ssEvent& ev) override;
    uint32_t OnFinishRequest(uint32_t code) override;

    int32_t m_From[3] = {}, m_To[3] = {}, m_Delta[3] = {}, m_Current[3] = {};
    int32_t m_FromYaw = 0, m_FromPitch = 0, m_ToYaw = 0, m_ToPitch = 0;
    uint32_t m_Start = 0, m_End = 0, m_Duration = 0;
    int32_t m_CurrentPitch = 0, m_CurrentYaw = 0;
    int32_t m_PitchDelta = 0, m_YawDelta = 0;

private:
    void ApplyPose();
};

class cqZoomViewControl : public cqControl {
public:
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    uint32_t OnKeyDown(const ssEvent& ev) override;
    uint32_t OnKeyUp(const ssEvent& ev) override;

    int32_t m_Distance = 0x1B0000;
};
