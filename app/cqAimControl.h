// The rotate-view control (orbits the camera by stylus drag and arrow keys)
// and the aim control built on it: aim by dragging the view, English by
// dragging the cue tip, the stroke by pulling the cue shaft back and pushing
// it through; the speed of the last movement is the shot's power.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"
#include "app/cqControl.h"

class cqRotateViewControl : public cqControl {
public:
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    uint32_t OnKeyDown(const ssEvent& ev) override;
    uint32_t OnKeyUp(const ssEvent& ev) override;
    virtual void StopMotion();

    // Orbits the view by the stylus movement since the last point.
    void OrbitDrag(const ssEvent& ev);
    // The arrow keys orbit; false when the key is not an arrow.
    bool RotateKeys(const ssEvent& ev);

    int32_t m_TargetScratch[3] = {0, 0, 0};
    uint8_t m_Pressed = 0;
};

class cqAimControl : public cqRotateViewControl {
public:
    uint32_t OnStylusDrag(const ssEvent& ev) override;
    uint32_t OnStylusDown(const ssEvent& ev) override;
    uint32_t OnStylusUp(const ssEvent& ev) override;
    uint32_t OnKeyDown(const ssEvent& ev) override;
    uint32_t OnKeyUp(const ssEvent& ev) override;

    void ResetShot(bool full);
    void Activate();
    void AimAtCurrent();
    void AimAtFirstBall();
    void AimAtNearestBall();
    // The overlay's shoot button: strikes with the given power (16.16).
    // False when refused (a shot or a rewind is playing).
    bool Shoot(int32_t power);
    // A shot or its rewind is playing: no stroke strikes.
    bool StrokeRefused() const;
    // The stroke key's press was not made while aiming: it strokes nothing.
    bool StrokeKeyHeldOver() const;
    // A stroke under way (shaft or tip held) ends without striking; the
    // aim, the English and the view stay.
    void CancelStroke();
    void StrokeShoot(int32_t speed);
    // Newest stroke sample against the one two samples older.
    void GetStrokeDelta(int32_t& value, uint32_t& time) const;
    static int32_t StrokeSpeed(int32_t deltaValue, uint32_t deltaTime, uint32_t sensitivity);
    bool HitShaftArea(int32_t x, int32_t y);
    bool HitTipArea(int32_t x, int32_t y);
    void UpdateGrabAreas();
    // Aim direction from the game's aim angle.
    void SetAimDirection(bool normalise);
    // The tip offset clamp: |v| <= sqrt(0.75^2 - other^2) - 16.
    static int32_t ClampTip(int32_t v, int32_t other);
    // sqrt(1 - x^2 - y^2) in 16.16 (0 outside the unit circle).
    static int32_t TipDepth(int32_t x, int32_t y);

    int32_t m_CueTarget[3] = {0, 0, 0};
    uint8_t m_ShaftGrabbed = 0;
    uint8_t m_TipGrabbed = 0;
    int32_t m_GrabBase = 0x20000;
    uint8_t m_StrokeFinished = 1;
    int32_t m_Pitch = -3072;
    int32_t m_Distance = 0x250000;
    uint8_t m_Armed = 0;
    int32_t m_SampleValue[16] = {};
    uint32_t m_SampleTime[16] = {};
    uint32_t m_SampleIndex = 0;
    uint32_t m_SampleCount = 0;   // samples since the grab (at most 16)
    int32_t m_AimYaw = 0;
    int32_t m_TargetHeight = 0x20000;
    int32_t m_MoveCount = 0;
    uint8_t m_GrabAreasStale = 1;
    ssVertex m_ShaftQuad[4] = {};
    ssVertex m_TipQuad[4] = {};
    int32_t m_Projected[4][2] = {};

private:
    void SetCueTargetFromBall();
    // The aiming camera on the cue ball at the aim angle, pitch and distance.
    void PlaceCamera(bool followElevation);
    // An armed stroke ends: true when it strikes, false when it aborts.
    bool EndArmedStroke();
    // What every shot does: aim from the view, power, shot log, cue hidden.
    void Strike(int32_t power);
    void AimAtBall(int ball);
    void StoreSample(int32_t value, uint32_t time);
    void ClearSamples();
    void ReleaseStroke();
    void NoteStrokeMove();
    void SetStickTexture(int index);
    void SetStickOnly(bool on);
    bool HitQuad(const ssVertex* quad, int32_t x, int32_t y);
    void TipKey(int xDir, int yDir, uint32_t held);
};
