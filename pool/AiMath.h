// Plane helpers of the computer player: 16.16 points and 2.30 directions as
// (x, z) pairs, all integer.
#pragma once

#include <cstdint>

#include "base/FixedMath.h"

namespace cqai {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kQ30 = 0x40000000;

inline int64_t DistSq(const int32_t a[2], const int32_t b[2]) {
    const int64_t dx = int64_t(a[0]) - b[0], dz = int64_t(a[1]) - b[1];
    return dx * dx + dz * dz;
}
inline int32_t Dist(const int32_t a[2], const int32_t b[2]) {
    return int32_t(Sqrt64(uint64_t(DistSq(a, b))));
}

// Unit direction (2.30) of (dx, dz); (0, 0) stays zero.
inline void Unit(int64_t dx, int64_t dz, int32_t out[2]) {
    // Bring the vector into 32 bits first (table lengths never need it).
    while (dx > INT32_MAX / 2 || dx < INT32_MIN / 2 || dz > INT32_MAX / 2 || dz < INT32_MIN / 2) {
        dx >>= 1;
        dz >>= 1;
    }
    int32_t v[3] = {int32_t(dx), 0, int32_t(dz)};
    NormalizeXZScaled(v);
    out[0] = v[0];
    out[1] = v[2];
}
inline void UnitTo(const int32_t from[2], const int32_t to[2], int32_t out[2]) {
    Unit(int64_t(to[0]) - from[0], int64_t(to[1]) - from[1], out);
}
// Unit direction halfway between two unit directions.
inline void Mid(const int32_t a[2], const int32_t b[2], int32_t out[2]) {
    Unit(int64_t(a[0]) + b[0], int64_t(a[1]) + b[1], out);
}

// Dot product of two unit directions, 2.30.
inline int32_t Dot(const int32_t a[2], const int32_t b[2]) {
    return int32_t((int64_t(a[0]) * b[0] + int64_t(a[1]) * b[1]) >> 30);
}
// a.x b.z - a.z b.x of a unit direction and a 16.16 vector: the signed
// distance of the vector's tip from the direction's line, 16.16 (positive:
// counter-clockwise side).
inline int32_t Cross(const int32_t u[2], int64_t vx, int64_t vz) {
    return int32_t((int64_t(u[0]) * vz - int64_t(u[1]) * vx) >> 30);
}
inline int64_t CrossDirs(const int32_t a[2], const int32_t b[2]) {
    return int64_t(a[0]) * b[1] - int64_t(a[1]) * b[0];
}
// Component of a 16.16 vector along a unit direction, 16.16.
inline int32_t Along(const int32_t u[2], int64_t vx, int64_t vz) {
    return int32_t((int64_t(u[0]) * vx + int64_t(u[1]) * vz) >> 30);
}

// Turns a unit direction by the angle of (cos, sin), counter-clockwise.
inline void Turn(const int32_t u[2], int32_t c, int32_t s, int32_t out[2]) {
    const int32_t x = int32_t((int64_t(u[0]) * c - int64_t(u[1]) * s) >> 30);
    const int32_t z = int32_t((int64_t(u[0]) * s + int64_t(u[1]) * c) >> 30);
    out[0] = x;
    out[1] = z;
}

// The two tangent directions from p to the circle of radius r around c:
// cw and ccw edges. False when p lies inside the circle.
inline bool Tangents(const int32_t p[2], const int32_t c[2], int32_t r, int32_t cw[2], int32_t ccw[2]) {
    const int64_t d2 = DistSq(p, c);
    const int64_t r2 = int64_t(r) * r;
    if (d2 <= r2) return false;
    const int64_t d = Sqrt64(uint64_t(d2));
    const int64_t t = Sqrt64(uint64_t(d2 - r2));
    int32_t u[2];
    UnitTo(p, c, u);
    const int32_t cs = int32_t((t << 30) / d), sn = int32_t((int64_t(r) << 30) / d);
    Turn(u, cs, -sn, cw);
    Turn(u, cs, sn, ccw);
    return true;
}

// Clamp into the reach of a ball centre.
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// 16.16 product.
inline int64_t Mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

}  // namespace cqai
