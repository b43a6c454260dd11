// cqView: the camera of a match, an orbit around a point of the table
// given by a yaw, a pitch, a distance and two sideways offsets. It builds
// the view matrix (row vectors, translation in row 3, 16.16) and hands it to
// the display as the view transform. Angles: 0x40000 a full turn.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"

class cqPool;
class ssDisplay;

class cqView {
public:
    cqView();
    ~cqView() = default;

    void SetDisplay(ssDisplay* display);
    // Pitch (clamped to -65536 .. -384), yaw (never wrapped), roll.
    int Orbit(const int32_t delta[3]);
    static void BuildMatrix(ssMatrix* out, int32_t yaw, int32_t pitch, int32_t roll,
                            const int32_t target[3]);
    static void BuildTransform(ssMatrix* out, int32_t yaw, int32_t pitch, int32_t roll,
                               const int32_t offset[3]);
    void UpdateMatrix();
    void Apply();
    // UpdateMatrix and Apply with the camera following the cue's elevation
    // or not, for this one rebuild.
    void Rebuild(bool followElevation);
    void SetDistance(int32_t d);
    void Zoom(int32_t delta);
    void Pan(const int32_t delta[3]);
    void SetTarget(const int32_t point[3]);
    void MoveTarget(const int32_t point[3]);
    void OffsetToWorld(int32_t point[3]) const;
    void RotateByYaw(int32_t point[3]) const;

    // The pitch the matrix uses: lowered by the cue elevation while the
    // view follows it.
    int32_t EffectivePitch() const;

    cqPool* m_Pool = nullptr;
    ssMatrix m_Matrix = {};
    int32_t m_Target[3] = {0, 0, 0};
    int32_t m_OffsetX = 0;
    int32_t m_OffsetY = 0x10000;
    int32_t m_Distance = 0x1B0000;
    int32_t m_Yaw = 0;
    int32_t m_Pitch = -2048;
    int32_t m_Roll = 0;
    int32_t m_DefaultDistance = 0x1B0000;
    ssDisplay* m_Display = nullptr;
    uint8_t m_Dirty = 1;
    uint8_t m_Changed = 1;
    uint8_t m_FollowElevation = 1;
    uint8_t m_StickOnly = 0;
};
