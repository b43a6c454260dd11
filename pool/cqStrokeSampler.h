// The stylus-stroke sampler of the game object: the latest 32 samples of a
// stroke (a value and its time in ms), the speeds they give, and a pending
// stylus movement. Only the cue-ball path tracer looks at it: it stops
// early while a movement is pending.
#pragma once

#include <cstdint>

class cqStrokeSampler {
public:
    static constexpr int kSamples = 32;
    static constexpr int32_t kEmpty = 0x7FFFFFFF;   // a sample not taken
    static constexpr uint32_t kRunGap = 83;          // ms between samples of one rising run

    cqStrokeSampler() { Clear(); }
    // Every sample empty; sampling stays as it was.
    void Clear();
    // With sampling off every speed is 4096 (1.0).
    void SetSampling(bool on) { m_On = on; }
    void Add(int32_t value, uint32_t time);
    // Sample k back from the latest (0 the latest); kEmpty beyond them.
    int32_t Value(int k) const;
    uint32_t Time(int k) const;
    // (value difference x 4096) / time difference between samples `newer`
    // and `older` (counted back from the latest); 0 when either is empty or
    // both have the same time.
    int32_t Speed(int newer, int older) const;
    // Over the last three samples.
    int32_t SpeedOfLastThree() const { return Speed(0, 2); }
    // Over the latest run of rising values whose samples lie no more than
    // 83 ms apart.
    int32_t SpeedOfRisingRun() const;

    // A stylus movement waiting to be taken (accumulated).
    void Move(int32_t x, int32_t z);
    bool MovementPending() const { return m_MoveX != 0 || m_MoveZ != 0; }
    // Returns the pending movement, raw or through the response curve
    // v + sign(v) v^2 / 16, and clears it.
    void TakeMovement(int32_t& x, int32_t& z, bool curved);

private:
    int32_t m_Value[kSamples];
    uint32_t m_Time[kSamples];
    int m_Latest = kSamples - 1;
    bool m_On = true;
    int32_t m_MoveX = 0, m_MoveZ = 0;
};
