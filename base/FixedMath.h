// The fixed-point maths library shared by the game model and the
// table view. Integers only; every function gives the same bits on every
// build (no undefined behaviour, no floating point in any result).
//
// Number formats (signed 32-bit unless stated):
//   16.16  65536 = 1.0         lengths, positions, speeds, times, radians of
//                              ArcTanRatio
//   Q30    0x40000000 = 1.0    unit vectors, sines and cosines, dot products
//   angle  0x40000 = one turn  directions passed to SinCos (0x10000 = 90 deg)
//   Q14    16384 = 1.0         entries of the sine table
//   pair   {low u32, high u32} a 64-bit two's complement value (Pair64)
//
// Vectors are three signed 32-bit components {x, y, z} passed as int32_t[3]
// (a "vec3" of the game); the planar variants use two of them.
//
// Every function taking a Pair64 also has a plain int64_t / uint64_t
// overload with the same result, for callers that hold native integers.
#pragma once

#include <bit>
#include <cstdint>

// A 64-bit value as the game holds it: low word first, two's complement.
struct Pair64 {
    uint32_t lo;
    uint32_t hi;
};

// Conversions between a pair and native 64-bit integers (modular, exact).
inline uint64_t PairToU64(const Pair64& p) {
    return (static_cast<uint64_t>(p.hi) << 32) | p.lo;
}
inline int64_t PairToI64(const Pair64& p) {
    return static_cast<int64_t>(PairToU64(p));
}
inline Pair64 MakePair64(uint64_t v) {
    return Pair64{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
}
inline Pair64 MakePair64(int64_t v) {
    return MakePair64(static_cast<uint64_t>(v));
}
inline Pair64 MakePair64(uint32_t hi, uint32_t lo) { return Pair64{lo, hi}; }

// ---------------------------------------------------------------------------
// Sine table: 1025 Q14 entries over one quarter wave.
// T[i] = floor(16384 * sin(i * pi / 2046)) for i = 0..1023 (exact: T[341] =
// 8192, T[1023] = 16384), and T[1024] = 16384.
constexpr int kSineTableSize = 1025;
extern const int16_t kSineTable[kSineTableSize];

// ---------------------------------------------------------------------------
// Products (exact 32 x 32 -> 64). Each stores into *out and returns out.
inline Pair64* MulU64(uint32_t a, uint32_t b, Pair64* out);
inline Pair64* MulS64(int32_t a, int32_t b, Pair64* out);
inline Pair64* SquareS64(int32_t a, Pair64* out);
inline Pair64* SquareU64(uint32_t a, Pair64* out);
// 64-bit sum and difference of two pairs (wrapping modulo 2^64).
inline Pair64* Add64(const Pair64* x, const Pair64* y, Pair64* out);
inline Pair64* Sub64(const Pair64* x, const Pair64* y, Pair64* out);

// Plain forms.
inline uint64_t MulU64(uint32_t a, uint32_t b) {
    return static_cast<uint64_t>(a) * b;
}
inline int64_t MulS64(int32_t a, int32_t b) {
    return static_cast<int64_t>(a) * b;
}
inline int64_t SquareS64(int32_t a) { return static_cast<int64_t>(a) * a; }
inline uint64_t SquareU64(uint32_t a) { return static_cast<uint64_t>(a) * a; }

// Low 32 bits of the pair shifted right logically by n, i.e. low32(p >> n)
// (the game uses n = 1 to 31; any n is well defined here: n is taken mod 64).
inline uint32_t Shr64(const Pair64* p, int n);
inline uint32_t Shr64(uint64_t v, int n) {
    return static_cast<uint32_t>(v >> (static_cast<unsigned>(n) & 63u));
}
inline uint32_t Shr64(int64_t v, int n) {
    return Shr64(static_cast<uint64_t>(v), n);
}

// Bits n..n+31 of the exact product (floor; no rounding). The signed forms
// take the bits of the signed product: MulShrS16(-1, 1) = -1.
inline uint32_t MulShrU16(uint32_t a, uint32_t b);   // the 16.16 multiply
inline int32_t MulShrS16(int32_t a, int32_t b);
inline uint32_t MulShrU24(uint32_t a, uint32_t b);
inline int32_t MulShrS24(int32_t a, int32_t b);
inline uint32_t MulShrU28(uint32_t a, uint32_t b);
inline int32_t MulShrS28(int32_t a, int32_t b);
inline uint32_t MulShrU30(uint32_t a, uint32_t b);   // the Q30 multiply
inline int32_t MulShrS30(int32_t a, int32_t b);

// Rounding narrowings: low32(p >> n), plus 1 when bit n-1 of p is set
// (round half up; a negative tie also rounds towards +infinity). The sum
// wraps in 32 bits.
inline int32_t RoundShr8(const Pair64* p);
inline int32_t RoundShr16(const Pair64* p);
inline int32_t RoundShr24(const Pair64* p);
inline int32_t RoundShr28(const Pair64* p);
inline int32_t RoundShr29(const Pair64* p);
inline int32_t RoundShr30(const Pair64* p);
inline int32_t RoundShr8(int64_t v);
inline int32_t RoundShr16(int64_t v);
inline int32_t RoundShr24(int64_t v);
inline int32_t RoundShr28(int64_t v);
inline int32_t RoundShr29(int64_t v);
inline int32_t RoundShr30(int64_t v);

// ---------------------------------------------------------------------------
// Divisions.

// Unsigned 64 / 32. Returns the quotient and stores the remainder (when rem
// is not null). When high >= divisor (quotient does not fit, or divisor 0)
// returns 0xFFFFFFFF and stores 0xFFFFFFFF as the remainder.
uint32_t UDiv64By32Rem(uint32_t high, uint32_t low, uint32_t divisor,
                       uint32_t* rem);
// Signed 64 / 32 on magnitudes: quotient truncates towards zero, remainder
// takes the sign of the dividend. When the magnitude quotient does not fit
// in 0..0x7FFFFFFF (or the divisor is 0), quotient and remainder are both
// 0x80000000. A quotient of exactly -2^31 counts as out of range (its
// quotient is 0x80000000 either way; its remainder is then 0x80000000).
int32_t SDiv64By32Rem(int32_t high, uint32_t low, int32_t divisor,
                      int32_t* rem);
// The same with the dividend as a pair; the quotient is returned and stored
// in out->lo, and out->hi is set to 0 (also for a negative quotient). out may
// be null; out may alias p.
uint32_t UDiv64By32(const Pair64* p, uint32_t divisor, Pair64* out);
int32_t SDiv64By32(const Pair64* p, int32_t divisor, Pair64* out);

// Plain forms (same results and sentinels).
uint32_t UDiv64By32Rem(uint64_t v, uint32_t divisor, uint32_t* rem);
int32_t SDiv64By32Rem(int64_t v, int32_t divisor, int32_t* rem);
inline uint32_t UDiv64By32(uint64_t v, uint32_t divisor) {
    return UDiv64By32Rem(v, divisor, nullptr);
}
inline int32_t SDiv64By32(int64_t v, int32_t divisor) {
    return SDiv64By32Rem(v, divisor, nullptr);
}

// Number of leading zero bits; 32 for 0.
inline uint32_t CountLeadingZeros(uint32_t x);

// ---------------------------------------------------------------------------
// Roots, lengths and vectors.

// Floor of the square root of the unsigned 64-bit value, exact.
uint32_t Sqrt64(const Pair64* p);
uint32_t Sqrt64(uint64_t v);

// Sqrt64 of x^2 + y^2 + z^2 (exact 64-bit sum of the signed squares).
uint32_t Length3(const int32_t v[3]);
// Sqrt64 of x^2 + z^2.
uint32_t LengthXZ(const int32_t v[3]);

// Q30 dot product: the exact 64-bit sum of the signed products, shifted
// right by 30, plus 1 when bit 29 of the sum is set (= RoundShr30 of it).
int32_t Dot3(const int32_t a[3], const int32_t b[3]);
// The same over x and y.
int32_t Dot2(const int32_t a[3], const int32_t b[3]);

// Exact cross product as three 64-bit pairs:
// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
void Cross3(const int32_t a[3], const int32_t b[3], Pair64 out[3]);
void Cross3(const int32_t a[3], const int32_t b[3], int64_t out[3]);

// In place: len = Sqrt64 of the 64-bit sum of squares; each component
// becomes (component * 2^30) / len, a 64-bit signed division truncating
// towards zero. A zero vector stays zero. Returns the new z.
int32_t Normalize3(int32_t v[3]);
// The same over x and z (y left alone); returns the new z.
int32_t NormalizeXZ(int32_t v[3]);
// The same over x and y (z left alone); returns the new y (the last
// component normalised; the device's "returns the new z" read for this form).
int32_t NormalizeXY(int32_t v[3]);
// First shift the used components left by s, then normalise as above.
// m = OR of the used components' absolute values; s = 0 when m & 0xFF000000,
// 4 when m >= 0x100000, 8 when m >= 0x10000, 12 when m >= 0x1000, 16 when
// m >= 0x100, else 20. Same return values as the plain forms.
int32_t Normalize3Scaled(int32_t v[3]);
int32_t NormalizeXZScaled(int32_t v[3]);
int32_t NormalizeXYScaled(int32_t v[3]);

// Normal of a triangle. `vertices` are 12-byte records of three i32 (so
// vertices[3 * k .. 3 * k + 2] is record k); each offset is a byte offset,
// divided by 12 to index the records. With corners p0, p1, p2 in the order
// of the offsets: the cross product of (p0 - p1) and (p2 - p1) (differences
// in 32 bits, the cross product exact in 64 bits), then all three halved
// together (arithmetic shift right by 1) until each lies in -2^30 .. 2^30-1;
// the three low words are stored in out.
void TriangleNormal(const int32_t* vertices, const int16_t offsets[3],
                    int32_t out[3]);
void TriangleNormal(const int32_t* vertices, int16_t off0, int16_t off1,
                    int16_t off2, int32_t out[3]);

// ---------------------------------------------------------------------------
// Angles.

// out[0] = sine, out[1] = cosine of the angle (0x40000 per turn), in Q30,
// from the quarter-wave table without interpolation.
void SinCos(int32_t angle, int32_t out[2]);

// Arc tangent of p[0] / p[1] in 16.16 radians, -pi/2 .. pi/2 (0x19220 =
// pi/2). A zero p[1] counts as 1; a zero p[0] gives 0. Rational
// approximation of the device, bit exact.
int32_t ArcTanRatio(const int32_t p[2]);
inline int32_t ArcTanRatio(int32_t num, int32_t den) {
    const int32_t p[2] = {num, den};
    return ArcTanRatio(p);
}

// Arc cosine of x (Q30, 0 .. 1.0) in units of 2^-18 radian:
// 4 * ArcTanRatio(Sqrt64(2^60 - x^2), x). Callers clamp negative x to 0.
int32_t ArcCos(int32_t x);

// ---------------------------------------------------------------------------
// Inline definitions of the small functions (the hot path). All arithmetic is
// on unsigned or exactly representable values; conversions back to signed
// types are modular (well defined since C++20); >> of a negative int64_t is
// arithmetic (C++20).
namespace fixed_math_detail {

inline uint32_t MulShrU(uint32_t a, uint32_t b, unsigned n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> n);
}
// Bits n..n+31 of the signed product: arithmetic shift of the exact product
// (|a b| <= 2^62), low word.
inline int32_t MulShrS(int32_t a, int32_t b, unsigned n) {
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p >> n)));
}
// low32(v >> n) + bit n-1 of v, wrapping, for 1 <= n <= 32.
inline int32_t RoundShrN(uint64_t v, unsigned n) {
    const uint32_t q = static_cast<uint32_t>(v >> n);
    const uint32_t half = static_cast<uint32_t>(v >> (n - 1)) & 1u;
    return static_cast<int32_t>(q + half);
}

}  // namespace fixed_math_detail

inline Pair64* MulU64(uint32_t a, uint32_t b, Pair64* out) {
    *out = MakePair64(MulU64(a, b));
    return out;
}
inline Pair64* MulS64(int32_t a, int32_t b, Pair64* out) {
    *out = MakePair64(MulS64(a, b));
    return out;
}
inline Pair64* SquareS64(int32_t a, Pair64* out) {
    *out = MakePair64(SquareS64(a));
    return out;
}
inline Pair64* SquareU64(uint32_t a, Pair64* out) {
    *out = MakePair64(SquareU64(a));
    return out;
}
inline Pair64* Add64(const Pair64* x, const Pair64* y, Pair64* out) {
    *out = MakePair64(PairToU64(*x) + PairToU64(*y));
    return out;
}
inline Pair64* Sub64(const Pair64* x, const Pair64* y, Pair64* out) {
    *out = MakePair64(PairToU64(*x) - PairToU64(*y));
    return out;
}
inline uint32_t Shr64(const Pair64* p, int n) { return Shr64(PairToU64(*p), n); }

inline uint32_t MulShrU16(uint32_t a, uint32_t b) { return fixed_math_detail::MulShrU(a, b, 16); }
inline int32_t MulShrS16(int32_t a, int32_t b) { return fixed_math_detail::MulShrS(a, b, 16); }
inline uint32_t MulShrU24(uint32_t a, uint32_t b) { return fixed_math_detail::MulShrU(a, b, 24); }
inline int32_t MulShrS24(int32_t a, int32_t b) { return fixed_math_detail::MulShrS(a, b, 24); }
inline uint32_t MulShrU28(uint32_t a, uint32_t b) { return fixed_math_detail::MulShrU(a, b, 28); }
inline int32_t MulShrS28(int32_t a, int32_t b) { return fixed_math_detail::MulShrS(a, b, 28); }
inline uint32_t MulShrU30(uint32_t a, uint32_t b) { return fixed_math_detail::MulShrU(a, b, 30); }
inline int32_t MulShrS30(int32_t a, int32_t b) { return fixed_math_detail::MulShrS(a, b, 30); }

inline int32_t RoundShr8(int64_t v) { return fixed_math_detail::RoundShrN(static_cast<uint64_t>(v), 8); }
inline int32_t RoundShr16(int64_t v) { return fixed_math_detail::RoundShrN(static_cast<uint64_t>(v), 16); }
inline int32_t RoundShr24(int64_t v) { return fixed_math_detail::RoundShrN(static_cast<uint64_t>(v), 24); }
inline int32_t RoundShr28(int64_t v) { return fixed_math_detail::RoundShrN(static_cast<uint64_t>(v), 28); }
inline int32_t RoundShr29(int64_t v) { return fixed_math_detail::RoundShrN(static_cast<uint64_t>(v), 29); }
inline int32_t RoundShr30(int64_t v) { return fixed_math_detail::RoundShrN(static_cast<uint64_t>(v), 30); }
inline int32_t RoundShr8(const Pair64* p) { return fixed_math_detail::RoundShrN(PairToU64(*p), 8); }
inline int32_t RoundShr16(const Pair64* p) { return fixed_math_detail::RoundShrN(PairToU64(*p), 16); }
inline int32_t RoundShr24(const Pair64* p) { return fixed_math_detail::RoundShrN(PairToU64(*p), 24); }
inline int32_t RoundShr28(const Pair64* p) { return fixed_math_detail::RoundShrN(PairToU64(*p), 28); }
inline int32_t RoundShr29(const Pair64* p) { return fixed_math_detail::RoundShrN(PairToU64(*p), 29); }
inline int32_t RoundShr30(const Pair64* p) { return fixed_math_detail::RoundShrN(PairToU64(*p), 30); }

inline uint32_t CountLeadingZeros(uint32_t x) {
    return static_cast<uint32_t>(std::countl_zero(x));
}
