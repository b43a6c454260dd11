// Small inline helpers of the ball physics on top of base/FixedMath.h: the
// rate x time product, clamping narrowings and the orientation update.
#pragma once

#include <cstdint>

#include "base/FixedMath.h"

namespace cqm {

// A 16.16 rate times a simulation time (2^-24 s): (rate * t) >> 24, floor.
inline int64_t MulT(int64_t rate, uint32_t t) {
    return static_cast<int64_t>((static_cast<__int128>(rate) * t) >> 24);
}

// Narrowing to 32 bits, saturating (values that do not fit never arise in
// a sane shot; saturation keeps them well defined).
inline int32_t Sat32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }
inline int32_t Q30(int32_t a, int32_t b) { return MulShrS30(a, b); }

// Round-half-up narrowing by n bits of a 64-bit value, as a 64-bit value.
inline int64_t RoundShr(int64_t v, int n) {
    return (v >> n) + ((v >> (n - 1)) & 1);
}

// Unsigned 64 / 32 quotient, cqTimeNone when it does not fit in 32 bits.
inline uint32_t UDivOrNone(uint64_t num, uint32_t den) {
    if (den == 0 || (num >> 32) >= den) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(num / den);
}

// q := q_rot (x) q0, the rotation of `angle` (16.16 radians) about the unit
// axis (2.30). The quaternion is not renormalised.
// Makes a 2.30 quaternion unit length (the identity for a zero one).
void NormalizeQuat(int32_t q[4]);

void RotateQuat(const int32_t q0[4], int64_t angle, const int32_t axis[3], int32_t out[4]);

}  // namespace cqm
