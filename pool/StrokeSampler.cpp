/*
 * Keeps the latest kSamples values with their times in a ring, derives speeds from pairs of them,
 * and accumulates movement that TakeMovement hands out and resets.
 */
#include "pool/cqStrokeSampler.h"

namespace {

int32_t Saturate(int64_t v) {
    return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

int32_t Curve(int32_t v) {
    // Adds v times |v| over 16 with v's sign, so 8 becomes 12 and -8 becomes -12, and larger moves
    // grow faster.
    const int64_t sq = int64_t(v) * v / 16;
    return Saturate(v < 0 ? int64_t(v) - sq : int64_t(v) + sq);
}

}  // namespace

void cqStrokeSampler::Clear() {
    for (int i = 0; i < kSamples; ++i) {
        m_Value[i] = kEmpty;
        m_Time[i] = uint32_t(kEmpty);
    }
    // Setting the newest slot to the last one makes the first Add write slot 0.
    m_Latest = kSamples - 1;
}

void cqStrokeSampler::Add(int32_t value, uint32_t time) {
    m_Latest = (m_Latest + 1) % kSamples;
    m_Value[m_Latest] = value;
    m_Time[m_Latest] = time;
}

int32_t cqStrokeSampler::Value(int k) const {
    if (k < 0 || k >= kSamples) return kEmpty;
    return m_Value[(m_Latest - k + kSamples) % kSamples];
}

uint32_t cqStrokeSampler::Time(int k) const {
    if (k < 0 || k >= kSamples) return uint32_t(kEmpty);
    return m_Time[(m_Latest - k + kSamples) % kSamples];
}

int32_t cqStrokeSampler::Speed(int newer, int older) const {
    // With sampling off, a fixed 4096 is returned whatever the samples hold.
    if (!m_On) return 4096;
    const int32_t a = Value(newer), b = Value(older);
    if (a == kEmpty || b == kEmpty) return 0;
    const int64_t dt = int64_t(Time(newer)) - int64_t(Time(older));
    if (dt == 0) return 0;
    // The change in value per time unit, scaled by 4096 and clamped to 32 bits.
    return Saturate((int64_t(a) - b) * 4096 / dt);
}

int32_t cqStrokeSampler::SpeedOfRisingRun() const {
    if (!m_On) return 4096;
    int k = 0;
    while (k + 1 < kSamples) {
        const int32_t v = Value(k), before = Value(k + 1);
        // Walks back while each older value is strictly smaller and no gap between samples exceeds
        // kRunGap; the speed then spans the whole run.
        if (v == kEmpty || before == kEmpty || before >= v) break;
        if (Time(k) - Time(k + 1) > kRunGap) break;
        ++k;
    }
    return k == 0 ? 0 : Speed(0, k);
}

void cqStrokeSampler::Move(int32_t x, int32_t z) {
    m_MoveX = Saturate(int64_t(m_MoveX) + x);
    m_MoveZ = Saturate(int64_t(m_MoveZ) + z);
}

void cqStrokeSampler::TakeMovement(int32_t& x, int32_t& z, bool curved) {
    x = curved ? Curve(m_MoveX) : m_MoveX;
    z = curved ? Curve(m_MoveZ) : m_MoveZ;
    m_MoveX = m_MoveZ = 0;
}
