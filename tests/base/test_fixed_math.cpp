// Fixed-point maths library. A table test of every edge case the
// design lists, the sine table recomputed independently, and seeded randomised
// property tests against unsigned __int128 / long double references and
// against the device's own algorithms (two-digit schoolbook division,
// two-bit-per-step square root).
#include "base/FixedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Base iteration count; several property tests run twice or four times as many.
constexpr int kCases = 4000;

// A deterministic source of 32-bit test values, biased towards edges: small
// magnitudes, powers of two and their neighbours, the extremes.
class Gen {
public:
    explicit Gen(uint64_t seed) : m_Rng(seed) {}
    uint64_t Raw() { return m_Rng(); }
    // The low three bits of a draw choose the kind: 0 gives 0-255, 1 a power of two or a
    // neighbour, 2 an entry of the edge list, 3 a random value shifted right by 0-31 so every
    // magnitude appears, and 4-7, half the draws, a plain uniform value.
    uint32_t U32() {
        const uint64_t r = m_Rng();
        switch (r & 7) {
        case 0: return static_cast<uint32_t>(r >> 32) & 0xFF;
        case 1: {
            const unsigned k = (r >> 8) & 31;
            const uint32_t p = uint32_t{1} << k;
            // (r >> 16) % 3 - 1 is -1, 0 or 1, added with 32-bit wrap, so k = 31 gives 0x7FFFFFFF,
            // 0x80000000 or 0x80000001 and k = 0 gives 0, 1 or 2.
            return p + static_cast<uint32_t>(static_cast<int>((r >> 16) % 3) - 1);
        }
        case 2: {
            static const uint32_t kEdges[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u,
                                              0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFEu,
                                              0x10000u, 0xFFFFu, 0x40000000u};
            return kEdges[(r >> 8) % (sizeof kEdges / sizeof kEdges[0])];
        }
        case 3: return static_cast<uint32_t>(r >> 32) >> ((r >> 8) & 31);
        default: return static_cast<uint32_t>(r >> 32);
        }
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    // A quarter of 64-bit draws join two edge-biased halves, a quarter are shifted right by 0-63,
    // and half are uniform.
    uint64_t U64() {
        const uint64_t r = m_Rng();
        switch (r & 3) {
        case 0: return (static_cast<uint64_t>(U32()) << 32) | U32();
        case 1: return m_Rng() >> ((r >> 8) & 63);
        default: return m_Rng();
        }
    }
    int64_t S64() { return static_cast<int64_t>(U64()); }

private:
    std::mt19937_64 m_Rng;
};

// floor(v / 2^n) on exact values (GCC's >> on __int128 is arithmetic).
i128 FloorShr(i128 v, int n) { return v >> n; }

// Keeps the low 32 bits as two's complement, what the device's 32-bit results hold: Low32(2^38) is
// 0 and Low32(2^31) is INT32_MIN.
int32_t Low32(i128 v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<u128>(v))); }

// The device's division: normalise the divisor's top bit, then two 16-bit
// long-division digits, each estimated from the top halves and corrected
// downwards (the classic two-digit schoolbook step).
uint32_t RefUDiv(uint32_t hi, uint32_t lo, uint32_t d, uint32_t* rem) {
    // hi >= d means the quotient needs more than 32 bits; d = 0 always lands here, and both
    // outputs become 0xFFFFFFFF.
    if (hi >= d) {
        *rem = 0xFFFFFFFFu;
        return 0xFFFFFFFFu;
    }
    const unsigned s = CountLeadingZeros(d);
    // With d's top bit set, each digit estimate from the top halves can only be too large and by
    // little; the pair shifts with d, and s = 0 is skipped because lo >> 32 would be undefined.
    d <<= s;
    if (s) {
        hi = (hi << s) | (lo >> (32 - s));
        lo <<= s;
    }
    const uint32_t dh = d >> 16, dl = d & 0xFFFF;
    const uint32_t l1 = lo >> 16, l0 = lo & 0xFFFF;
    // The first digit is estimated from hi and the top 16 bits of d, then lowered while it is 2^16
    // or more or its product with the low half overshoots; once r1 reaches 2^16, r1 << 16 no
    // longer fits in 32 bits and the loop stops.
    uint32_t q1 = hi / dh, r1 = hi - q1 * dh;
    while (q1 >= 0x10000 || q1 * dl > ((r1 << 16) | l1)) {
        --q1;
        r1 += dh;
        if (r1 >= 0x10000) break;
    }
    // The partial remainder fits in 32 bits, so wrapping in the subtraction still gives it
    // exactly.
    const uint32_t mid = ((hi << 16) | l1) - q1 * d;
    uint32_t q0 = mid / dh, r0 = mid - q0 * dh;
    while (q0 >= 0x10000 || q0 * dl > ((r0 << 16) | l0)) {
        --q0;
        r0 += dh;
        if (r0 >= 0x10000) break;
    }
    *rem = (((mid << 16) | l0) - q0 * d) >> s;
    // The remainder above is shifted back by s to undo the normalisation; the quotient needs no
    // such step. For 0:0xFFFFFFFF by 0x10000 this gives 0xFFFF remainder 0xFFFF, as in the edge
    // table.
    return (q1 << 16) | q0;
}

// The device's square root: two result bits per step.
uint32_t RefSqrt(uint64_t v) {
    // Each step brings the next two bits of v into rem and tries the next root bit: test is 4r + 1
    // for the root r so far, which is (2r + 1)^2 - (2r)^2, so rem >= test means the bit is 1.
    // After 32 steps the 64 input bits give the 32-bit floor root.
    uint64_t rem = 0, root = 0;
    for (int i = 0; i < 32; ++i) {
        rem = (rem << 2) | (v >> 62);
        v <<= 2;
        root <<= 1;
        const uint64_t test = (root << 1) | 1;
        if (rem >= test) {
            rem -= test;
            root |= 1;
        }
    }
    return static_cast<uint32_t>(root);
}

// Three squares of int32 values are at most 3 x 2^62, below 2^64, so the truncation loses nothing
// for the sums these tests pass.
uint32_t RefSqrt128(u128 v) {  // for sums below 2^64 only
    return RefSqrt(static_cast<uint64_t>(v));
}

// The device's normalisation on exact values.
void RefNormalize(const int32_t in[3], const int idx[], int count, int32_t out[3]) {
    u128 sum = 0;
    for (int k = 0; k < count; ++k) sum += static_cast<u128>(static_cast<i128>(in[idx[k]]) * in[idx[k]]);
    const uint32_t len = RefSqrt128(sum);
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    if (len == 0) return;
    for (int k = 0; k < count; ++k) {
        const i128 num = static_cast<i128>(in[idx[k]]) * (i128{1} << 30);
        out[idx[k]] = Low32(num / len);  // C++ division truncates
    }
}

// ORs the magnitudes, so only the highest set bit of the largest matters, and picks a left shift
// that raises it towards the top: below 0x100 shifts by 20, and anything with a bit in the top
// byte is not shifted. (1, 0, 1) gives m = 1 and shift 20.
int RefScale(const int32_t v[3], const int idx[], int count) {
    uint32_t m = 0;
    for (int k = 0; k < count; ++k) {
        // Taking the magnitude in 64 bits keeps -INT32_MIN = 2^31 from overflowing.
        const int64_t a = v[idx[k]];
        m |= static_cast<uint32_t>(a < 0 ? -a : a);
    }
    if (m & 0xFF000000u) return 0;
    if (m >= 0x100000u) return 4;
    if (m >= 0x10000u) return 8;
    if (m >= 0x1000u) return 12;
    if (m >= 0x100u) return 16;
    return 20;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sine table.

TEST(FixedMathSineTable, ListedEntries) {
    // The table holds sine with 16384 for 1.0; index 341 is a third of 1023, 30 degrees, so half
    // of 16384, and 1023 and 1024 both hold 1.0.
    EXPECT_EQ(kSineTable[0], 0);
    EXPECT_EQ(kSineTable[1], 25);
    EXPECT_EQ(kSineTable[341], 8192);
    EXPECT_EQ(kSineTable[1022], 16383);
    EXPECT_EQ(kSineTable[1023], 16384);
    EXPECT_EQ(kSineTable[1024], 16384);
}

TEST(FixedMathSineTable, RecomputedExactly) {
    // By Niven's theorem sin(i pi / 2046) is rational only at i = 0, 341,
    // 1023 (0, 1/2, 1); every other 16384 sin lies at least 2e-4 from an
    // integer, far beyond the error of long double, so floor is exact there.
    const long double pi = 3.141592653589793238462643383279502884L;
    int64_t sum = 0;
    for (int i = 0; i < 1024; ++i) {
        const long double v = 16384.0L * std::sin(static_cast<long double>(i) * pi / 2046.0L);
        const long double n = std::nearbyint(v);
        // Only the exact values come this close to an integer; the rest must be far enough away
        // that floor of the long double result is certain.
        if (std::fabs(v - n) < 1e-9L) {
            EXPECT_TRUE(i == 0 || i == 341 || i == 1023) << i;
            EXPECT_EQ(kSineTable[i], static_cast<int>(n)) << i;
        } else {
            EXPECT_GT(std::fabs(v - n), 1e-5L) << i;
            EXPECT_EQ(kSineTable[i], static_cast<int>(std::floor(v))) << i;
        }
        // The table must never decrease across the quarter turn.
        if (i > 0) {
            EXPECT_GE(kSineTable[i], kSineTable[i - 1]) << i;
        }
        sum += kSineTable[i];
    }
    // Adding entry 1024, which the loop does not reach, makes the sum a checksum over all 1025
    // entries.
    sum += kSineTable[1024];
    EXPECT_EQ(sum, 10694336);
}

// ---------------------------------------------------------------------------
// Every edge case the design lists, plus the sentinels and formats around them.

TEST(FixedMathEdges, ProductsAndShifts) {
    // In 16.16, 0x10000 is 1.0, so 1.0 x 1.0 stays 1.0; in 2.30, 0x40000000 is 1.0.
    EXPECT_EQ(MulShrS16(0x10000, 0x10000), 0x10000);
    EXPECT_EQ(MulShrS16(-1, 1), -1);  // the shift floors
    EXPECT_EQ(MulShrS30(0x40000000, 0x40000000), 0x40000000);
    EXPECT_EQ(MulShrS30(-1, 1), -1);
    EXPECT_EQ(MulShrU16(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFE0000u);  // bits 16-47
    EXPECT_EQ(MulShrU24(0x01000000u, 0x12345678u), 0x12345678u);
    EXPECT_EQ(MulShrU28(0x10000000u, 0x87654321u), 0x87654321u);
    EXPECT_EQ(MulShrS24(INT32_MIN, INT32_MIN), 0);  // 2^62 >> 24 = 2^38: low word 0
    EXPECT_EQ(MulShrS28(-3, 0x10000000), -3);

    Pair64 p;
    // MulU64 returns the pointer it filled; (2^32 - 1)^2 = 0xFFFFFFFE00000001.
    EXPECT_EQ(MulU64(0xFFFFFFFFu, 0xFFFFFFFFu, &p), &p);
    EXPECT_EQ(p.hi, 0xFFFFFFFEu);
    EXPECT_EQ(p.lo, 1u);
    // -6 as a 64-bit pair: high word all ones, low word 0xFFFFFFFA.
    MulS64(-2, 3, &p);
    EXPECT_EQ(p.hi, 0xFFFFFFFFu);
    EXPECT_EQ(p.lo, 0xFFFFFFFAu);
    SquareS64(INT32_MIN, &p);
    EXPECT_EQ(PairToU64(p), uint64_t{1} << 62);
    SquareU64(0xFFFFFFFFu, &p);
    EXPECT_EQ(PairToU64(p), 0xFFFFFFFE00000001ull);

    Pair64 a = MakePair64(uint64_t{0xFFFFFFFFFFFFFFFFull}), b = MakePair64(uint64_t{1}), c;
    Add64(&a, &b, &c);  // wraps
    EXPECT_EQ(c.lo, 0u);
    EXPECT_EQ(c.hi, 0u);
    Sub64(&b, &a, &c);  // 1 - (-1) = 2
    EXPECT_EQ(PairToI64(c), 2);
    Sub64(&c, &b, &c);  // out may alias an input
    EXPECT_EQ(PairToI64(c), 1);

    // Shr64 is low32(pair >> n).
    p = MakePair64(0x12345678u, 0x9ABCDEF0u);
    // MakePair64 with two words takes the high word first, so the pair is 0x123456789ABCDEF0: >>
    // 16 gives 0x56789ABC across the two words, and >> 1 gives 0x4D5E6F78.
    EXPECT_EQ(Shr64(&p, 16), 0x56789ABCu);
    EXPECT_EQ(Shr64(&p, 1), 0x4D5E6F78u);
    EXPECT_EQ(Shr64(&p, 31), 0x2468ACF1u);
}

TEST(FixedMathEdges, RoundingNarrowings) {
    // 0x18000 is 1.5 in 16.16 and rounds to 2; 0x17FFF is just under 1.5 and gives 1.
    Pair64 p = MakePair64(uint64_t{0x18000});
    EXPECT_EQ(RoundShr16(&p), 2);
    p = MakePair64(uint64_t{0x17FFF});
    EXPECT_EQ(RoundShr16(&p), 1);
    // A negative tie rounds towards +infinity: -1.5 -> -1, -2.5 -> -2.
    EXPECT_EQ(RoundShr16(int64_t{-0x18000}), -1);
    EXPECT_EQ(RoundShr16(int64_t{-0x28000}), -2);
    EXPECT_EQ(RoundShr16(int64_t{-0x18001}), -2);
    EXPECT_EQ(RoundShr8(int64_t{0x180}), 2);
    EXPECT_EQ(RoundShr24(int64_t{0x1800000}), 2);
    EXPECT_EQ(RoundShr28(int64_t{0x17FFFFFF}), 1);
    EXPECT_EQ(RoundShr29(int64_t{0x30000000}), 2);
    EXPECT_EQ(RoundShr30(int64_t{0x60000000}), 2);
    // -0x20000000 is -0.5 in 2.30 and rounds up to 0. Below, (0x7FFFFFFFFF + 0x80) >> 8 is
    // 0x80000000, which reads as INT32_MIN in 32 bits.
    EXPECT_EQ(RoundShr30(int64_t{-0x20000000}), 0);
    // Takes the low 32 bits of the shifted value.
    EXPECT_EQ(RoundShr8(int64_t{0x0000007FFFFFFFFF}), INT32_MIN);
}

TEST(FixedMathEdges, Divisions) {
    uint32_t r = 0;
    // 0xFFFFFFFF / 0x10000 is 0xFFFF remainder 0xFFFF. A high word at least the divisor, which
    // includes any divisor 0, gives 0xFFFFFFFF for both.
    EXPECT_EQ(UDiv64By32Rem(0u, 0xFFFFFFFFu, 0x10000u, &r), 0xFFFFu);
    EXPECT_EQ(r, 0xFFFFu);
    EXPECT_EQ(UDiv64By32Rem(1u, 0u, 1u, &r), 0xFFFFFFFFu);
    EXPECT_EQ(r, 0xFFFFFFFFu);
    EXPECT_EQ(UDiv64By32Rem(0u, 5u, 0u, &r), 0xFFFFFFFFu);  // divisor 0
    EXPECT_EQ(r, 0xFFFFFFFFu);
    // 0xFFFFFFFF x 0xFFFFFFFF + 0xFFFFFFFE = 0xFFFFFFFEFFFFFFFF, the largest dividend whose high
    // word is still below this divisor.
    EXPECT_EQ(UDiv64By32Rem(0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFFu, &r), 0xFFFFFFFFu);
    EXPECT_EQ(r, 0xFFFFFFFEu);  // largest in-range quotient
    EXPECT_EQ(UDiv64By32Rem(0u, 7u, 2u, nullptr), 3u);  // null remainder

    // Signed quotients truncate and the remainder takes the dividend's sign: -7 / 2 is -3
    // remainder -1, and 7 / -2 is -3 remainder 1.
    int32_t sr = 0;
    EXPECT_EQ(SDiv64By32Rem(int64_t{-7}, 2, &sr), -3);
    EXPECT_EQ(sr, -1);
    EXPECT_EQ(SDiv64By32Rem(-1, static_cast<uint32_t>(-7), 2, &sr), -3);  // hi/lo form
    EXPECT_EQ(sr, -1);
    EXPECT_EQ(SDiv64By32Rem(int64_t{7}, -2, &sr), -3);
    EXPECT_EQ(sr, 1);
    EXPECT_EQ(SDiv64By32Rem(int64_t{-7}, -2, &sr), 3);
    EXPECT_EQ(sr, -1);
    // -(2^31) x 2 by 1: out of range, both 0x80000000.
    EXPECT_EQ(SDiv64By32Rem(-(int64_t{1} << 32), 1, &sr), INT32_MIN);
    EXPECT_EQ(sr, INT32_MIN);
    EXPECT_EQ(SDiv64By32Rem(int64_t{5}, 0, &sr), INT32_MIN);  // divisor 0
    EXPECT_EQ(sr, INT32_MIN);
    EXPECT_EQ(SDiv64By32Rem(int64_t{0x7FFFFFFF}, 1, &sr), INT32_MAX);  // fits
    EXPECT_EQ(sr, 0);
    // A quotient of exactly -2^31 counts as out of range (A2): both sentinels.
    EXPECT_EQ(SDiv64By32Rem(-(int64_t{1} << 31) * 3 - 1, 3, &sr), INT32_MIN);
    EXPECT_EQ(sr, INT32_MIN);
    // INT64_MIN / -1 does not fit in 32 bits, so the sentinel comes back.
    EXPECT_EQ(SDiv64By32Rem(INT64_MIN, -1, &sr), INT32_MIN);
    // A divisor of magnitude 2^31 makes this small dividend a zero quotient with the dividend
    // itself as remainder.
    EXPECT_EQ(SDiv64By32Rem(int64_t{-6}, INT32_MIN, &sr), 0);  // |divisor| = 2^31
    EXPECT_EQ(sr, -6);

    // The pair forms: quotient in the low word, high word 0 even when negative.
    Pair64 in = MakePair64(int64_t{-7}), out{1, 1};
    EXPECT_EQ(SDiv64By32(&in, 2, &out), -3);
    EXPECT_EQ(out.lo, static_cast<uint32_t>(-3));
    EXPECT_EQ(out.hi, 0u);
    in = MakePair64(uint64_t{100});
    EXPECT_EQ(UDiv64By32(&in, 7, &in), 14u);  // out may alias the input
    EXPECT_EQ(in.lo, 14u);
    EXPECT_EQ(in.hi, 0u);
    in = MakePair64(uint64_t{1} << 32);
    EXPECT_EQ(UDiv64By32(&in, 1, &out), 0xFFFFFFFFu);
    EXPECT_EQ(out.lo, 0xFFFFFFFFu);
    EXPECT_EQ(out.hi, 0u);

    // A zero input counts all 32 bits as leading zeros.
    EXPECT_EQ(CountLeadingZeros(0), 32u);
    EXPECT_EQ(CountLeadingZeros(1), 31u);
    EXPECT_EQ(CountLeadingZeros(0x80000000u), 0u);
    EXPECT_EQ(CountLeadingZeros(0x0000FFFFu), 16u);
}

TEST(FixedMathEdges, RootsAndVectors) {
    Pair64 p = MakePair64(uint64_t{0});
    EXPECT_EQ(Sqrt64(&p), 0u);
    p = MakePair64(~uint64_t{0});
    EXPECT_EQ(Sqrt64(&p), 0xFFFFFFFFu);
    p = MakePair64(uint64_t{1} << 60);
    EXPECT_EQ(Sqrt64(&p), 1u << 30);
    // 0xFFFFFFFE00000001 is exactly (2^32 - 1)^2; the value one below it floors to 2^32 - 2.
    EXPECT_EQ(Sqrt64(uint64_t{0xFFFFFFFE00000001ull}), 0xFFFFFFFFu);
    EXPECT_EQ(Sqrt64(uint64_t{0xFFFFFFFE00000000ull}), 0xFFFFFFFEu);
    EXPECT_EQ(Sqrt64(uint64_t{15}), 3u);
    EXPECT_EQ(Sqrt64(uint64_t{16}), 4u);

    const int32_t v345[3] = {3, 0, 4};
    // 3-4-5: LengthXZ uses x and z only, which here are the whole vector.
    EXPECT_EQ(Length3(v345), 5u);
    EXPECT_EQ(LengthXZ(v345), 5u);
    const int32_t big[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    EXPECT_EQ(Length3(big), Sqrt64(3 * (uint64_t{1} << 62)));  // sum is exact

    // Normalised components are 2.30, 0x40000000 for 1.0: 3 x 2^30 / 5 = 0x26666666 and 4 x 2^30 /
    // 5 = 0x33333333. The return value is the normalised z.
    int32_t v[3] = {3, 0, 4};
    EXPECT_EQ(Normalize3(v), 0x33333333);
    EXPECT_EQ(v[0], 0x26666666);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 0x33333333);
    int32_t z[3] = {0, 0, 0};
    EXPECT_EQ(Normalize3(z), 0);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(z[2], 0);
    // A vector whose x and z are zero is left untouched, y included.
    int32_t z2[3] = {0, 7, 0};
    EXPECT_EQ(NormalizeXZ(z2), 0);
    EXPECT_EQ(z2[1], 7);
    int32_t xz[3] = {-3, 99, 4};
    EXPECT_EQ(NormalizeXZ(xz), 0x33333333);
    EXPECT_EQ(xz[0], -0x26666666);
    EXPECT_EQ(xz[1], 99);
    int32_t xy[3] = {3, -4, 99};
    // NormalizeXY returns the normalised y, here -4/5.
    EXPECT_EQ(NormalizeXY(xy), -0x33333333);
    EXPECT_EQ(xy[0], 0x26666666);
    EXPECT_EQ(xy[2], 99);
    // Tiny vectors: the plain form gives length sqrt 2 for (1, 1) because the
    // length floors; the scaled form shifts first.
    int32_t t1[3] = {1, 0, 1}, t2[3] = {1, 0, 1};
    // (1, 0, 1) has length floor(sqrt 2) = 1, so each component becomes 1.0 and the result is
    // about 1.414 long.
    NormalizeXZ(t1);
    EXPECT_EQ(t1[0], 0x40000000);
    // The scaled form first shifts both components left by 20, so the length is floor(sqrt 2^41)
    // and each component is 2^50 divided by it.
    NormalizeXZScaled(t2);
    EXPECT_EQ(t2[0], static_cast<int32_t>((int64_t{1} << 50) / Sqrt64(uint64_t{2} << 40)));
    int32_t s3[3] = {0, 0, -1};
    // A lone -1 is shifted to -2^20, whose length is 2^20, giving exactly -1.0.
    EXPECT_EQ(Normalize3Scaled(s3), -0x40000000);

    const int32_t ex[3] = {0x40000000, 0, 0}, ey[3] = {0, 0x40000000, 0};
    // Dot products are 2.30: the exact sum plus 2^29, shifted right by 30.
    EXPECT_EQ(Dot3(ex, ex), 0x40000000);
    EXPECT_EQ(Dot3(ex, ey), 0);
    const int32_t half[3] = {0x20000000, 1, 0}, one[3] = {1, 0x20000000, 0};
    EXPECT_EQ(Dot2(half, one), 1);  // 2^30 sum -> 1
    const int32_t h1[3] = {1, 0, 0}, h2[3] = {0x20000000, 0, 5};
    EXPECT_EQ(Dot3(h1, h2), 1);  // exactly half rounds up
    const int32_t h3[3] = {-1, 0, 0};
    EXPECT_EQ(Dot3(h3, h2), 0);  // -0.5 rounds towards +infinity

    Pair64 cr[3];
    // The cross product comes back exact in 64 bits, not rescaled: 2^30 x 2^30 = 2^60.
    Cross3(ex, ey, cr);
    EXPECT_EQ(PairToI64(cr[0]), 0);
    EXPECT_EQ(PairToI64(cr[1]), 0);
    EXPECT_EQ(PairToI64(cr[2]), int64_t{1} << 60);
}

TEST(FixedMathEdges, TriangleNormal) {
    // Records: p0 = (1,0,0), p1 = (0,0,0), p2 = (0,0,1) -> (p0-p1) x (p2-p1)
    // = (1,0,0) x (0,0,1) = (0,-1,0).
    const int32_t verts[] = {9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The offsets are in bytes into the int32 array, 12 bytes per record, so 24, 12 and 36 pick
    // records 2, 1 and 3; record 0, (9, 9, 9), is not used.
    const int16_t offs[3] = {24, 12, 36};
    int32_t n[3];
    TriangleNormal(verts, offs, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], -1);
    EXPECT_EQ(n[2], 0);
    // Large: (2^20,0,0) x (0,0,2^20) = (0,-2^40,0): halved 10 times to -2^30.
    const int32_t big[] = {1 << 20, 0, 0, 0, 0, 0, 0, 0, 1 << 20};
    // This form takes the three offsets as separate arguments; 0, 12 and 24 pick records 0, 1 and
    // 2.
    TriangleNormal(big, 0, 12, 24, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], -(1 << 30));
    EXPECT_EQ(n[2], 0);
    // +2^40 is halved 11 times: 2^30 is outside, 2^29 inside.
    TriangleNormal(big, 24, 12, 0, n);
    EXPECT_EQ(n[1], 1 << 29);
}

TEST(FixedMathEdges, Angles) {
    int32_t sc[2];
    // A full turn is 0x40000 and a quarter 0x10000; sc[0] is sine and sc[1] cosine, both 2.30, the
    // table value times 65536.
    SinCos(0, sc);
    EXPECT_EQ(sc[0], 0);
    EXPECT_EQ(sc[1], 0x40000000);
    SinCos(0x10000, sc);
    EXPECT_EQ(sc[0], 0x40000000);
    EXPECT_EQ(sc[1], 0);
    // 0x3FFC0 is in the last quarter: (0x40000 - 0x3FFC0) >> 6 = 1, so table entry 1, 25, negated
    // and scaled.
    SinCos(0x3FFC0, sc);
    EXPECT_EQ(sc[0], -(25 << 16));
    SinCos(0x3FFFF, sc);
    EXPECT_EQ(sc[0], 0);  // the index truncates
    SinCos(0x20000, sc);
    EXPECT_EQ(sc[0], 0);
    EXPECT_EQ(sc[1], -0x40000000);
    SinCos(0x30000, sc);
    EXPECT_EQ(sc[0], -0x40000000);
    EXPECT_EQ(sc[1], 0);
    // Angles wrap: -0x10000 masked to 18 bits is 0x30000, three quarters of a turn.
    SinCos(-0x10000, sc);  // masked to 0x30000
    EXPECT_EQ(sc[0], -0x40000000);
    // One twelfth of a turn, 0x5555, indexes entry 341, which holds 8192, half of 1.0.
    SinCos(0x40000 / 12, sc);  // 30 degrees: 0x5555 >> 6 = 341
    EXPECT_EQ(sc[0], 8192 << 16);

    // Results are radians in 16.16: 0xC90F is about 0.7854, pi/4, for a ratio of 1.
    EXPECT_EQ(ArcTanRatio(1, 1), 0xC90F);
    EXPECT_EQ(ArcTanRatio(1, 0), 0xC90F);  // zero denominator counts as 1
    EXPECT_EQ(ArcTanRatio(1000, 0), 0x191DF);
    EXPECT_EQ(ArcTanRatio(1, 2), 0x76B1);
    const int32_t pr[2] = {1, 2};
    EXPECT_EQ(ArcTanRatio(pr), 0x76B1);
    // A zero numerator gives 0 whatever the denominator's sign.
    EXPECT_EQ(ArcTanRatio(0, 5), 0);
    EXPECT_EQ(ArcTanRatio(0, -5), 0);
    EXPECT_EQ(ArcTanRatio(-1, 2), -0x76B1);
    EXPECT_EQ(ArcTanRatio(1, -2), -0x76B1);
    // Negating both operands cancels out, as it does for the true arctangent of the ratio.
    EXPECT_EQ(ArcTanRatio(-1, -2), 0x76B1);
    EXPECT_EQ(ArcTanRatio(INT32_MIN, INT32_MIN), 0xC90F);
    // The most negative numerator gives -0x19220, about -pi/2, the bottom of the range.
    EXPECT_EQ(ArcTanRatio(INT32_MIN, 1), -(0x19220 - 0));  // t = 0 in the swap

    // ArcCos takes 2.30 input and returns radians scaled by 2^18: 411776 is about pi/2 for 0,
    // 274520 about pi/3 for 0.5, and 0 for 1.0.
    EXPECT_EQ(ArcCos(0), 411776);
    EXPECT_EQ(ArcCos(0x20000000), 274520);
    EXPECT_EQ(ArcCos(0x40000000), 0);
}

// ---------------------------------------------------------------------------
// Randomised properties (seeded, deterministic).

TEST(FixedMathProperties, ProductsAndWindows) {
    // Each property test has its own seed, so a failure can be rerun on its own.
    Gen g(0x1031);
    for (int i = 0; i < kCases; ++i) {
        const uint32_t ua = g.U32(), ub = g.U32();
        const int32_t sa = g.S32(), sb = g.S32();
        // 128-bit products are exact for every 32-bit pair and serve as the reference for both the
        // 64-bit pairs and the shifted windows.
        const u128 up = static_cast<u128>(ua) * ub;
        const i128 sp = static_cast<i128>(sa) * sb;
        Pair64 p;
        MulU64(ua, ub, &p);
        ASSERT_EQ(static_cast<u128>(PairToU64(p)), up);
        MulS64(sa, sb, &p);
        ASSERT_EQ(static_cast<i128>(PairToI64(p)), sp);
        SquareS64(sa, &p);
        ASSERT_EQ(static_cast<i128>(PairToI64(p)), static_cast<i128>(sa) * sa);
        SquareU64(ua, &p);
        ASSERT_EQ(static_cast<u128>(PairToU64(p)), static_cast<u128>(ua) * ua);

        ASSERT_EQ(MulShrU16(ua, ub), static_cast<uint32_t>(up >> 16));
        ASSERT_EQ(MulShrU24(ua, ub), static_cast<uint32_t>(up >> 24));
        ASSERT_EQ(MulShrU28(ua, ub), static_cast<uint32_t>(up >> 28));
        ASSERT_EQ(MulShrU30(ua, ub), static_cast<uint32_t>(up >> 30));
        // Signed windows are the floor of the exact product shifted, then its low 32 bits,
        // matching an arithmetic shift.
        ASSERT_EQ(MulShrS16(sa, sb), Low32(FloorShr(sp, 16))) << sa << " " << sb;
        ASSERT_EQ(MulShrS24(sa, sb), Low32(FloorShr(sp, 24)));
        ASSERT_EQ(MulShrS28(sa, sb), Low32(FloorShr(sp, 28)));
        ASSERT_EQ(MulShrS30(sa, sb), Low32(FloorShr(sp, 30)));

        const uint64_t x = g.U64(), y = g.U64();
        const Pair64 px = MakePair64(x), py = MakePair64(y);
        Pair64 o;
        Add64(&px, &py, &o);
        // Add64 and Sub64 wrap modulo 2^64.
        ASSERT_EQ(PairToU64(o), static_cast<uint64_t>((static_cast<u128>(x) + y)));
        Sub64(&px, &py, &o);
        ASSERT_EQ(PairToU64(o), x - y);
        // Shift counts run 1-31.
        const int n = 1 + static_cast<int>(g.Raw() % 31);
        ASSERT_EQ(Shr64(&px, n), static_cast<uint32_t>(x >> n));
    }
}

TEST(FixedMathProperties, RoundShrMatchesExactRounding) {
    Gen g(0x1032);
    const int shifts[] = {8, 16, 24, 28, 29, 30};
    for (int i = 0; i < kCases; ++i) {
        const int64_t v = g.S64();
        const Pair64 p = MakePair64(v);
        // The pair and int64 overloads are checked against the same exact value.
        int32_t got[6] = {RoundShr8(&p), RoundShr16(&p), RoundShr24(&p),
                          RoundShr28(&p), RoundShr29(&p), RoundShr30(&p)};
        int32_t plain[6] = {RoundShr8(v), RoundShr16(v), RoundShr24(v),
                            RoundShr28(v), RoundShr29(v), RoundShr30(v)};
        for (int k = 0; k < 6; ++k) {
            const int n = shifts[k];
            // floor(v / 2^n + 1/2): round half towards +infinity, low word.
            const i128 want = FloorShr(static_cast<i128>(v) + (i128{1} << (n - 1)), n);
            ASSERT_EQ(got[k], Low32(want)) << v << " n=" << n;
            ASSERT_EQ(plain[k], got[k]);
        }
    }
}

TEST(FixedMathProperties, UnsignedDivision) {
    Gen g(0x1033);
    for (int i = 0; i < kCases * 2; ++i) {
        const uint32_t d = g.U32();
        uint64_t v = g.U64();
        // v modulo d x 2^32 + 1 is at most d x 2^32, so its high word is below d except for that
        // one value; d = 0 makes the modulus 1 and v 0, still the sentinel case.
        if (i & 1) v %= (static_cast<uint64_t>(d) << 32) | 1;  // mostly in range
        const uint32_t hi = static_cast<uint32_t>(v >> 32), lo = static_cast<uint32_t>(v);
        uint32_t r = 0, rr = 0, r2 = 0;
        const uint32_t q = UDiv64By32Rem(hi, lo, d, &r);
        const uint32_t rq = RefUDiv(hi, lo, d, &rr);
        ASSERT_EQ(q, rq) << hi << ":" << lo << " / " << d;
        ASSERT_EQ(r, rr);
        // The 64-bit overload must agree with the hi/lo form in quotient and remainder.
        ASSERT_EQ(UDiv64By32Rem(v, d, &r2), q);
        ASSERT_EQ(r2, r);
        if (hi >= d) {
            ASSERT_EQ(q, 0xFFFFFFFFu);
            ASSERT_EQ(r, 0xFFFFFFFFu);
        } else {
            ASSERT_LT(r, d);
            // In range, q x d + r rebuilds v exactly and r stays below d.
            ASSERT_EQ(static_cast<u128>(q) * d + r, static_cast<u128>(v));
        }
        const Pair64 p = MakePair64(v);
        // out starts as 7, 7 so a high word left over would show.
        Pair64 out{7, 7};
        ASSERT_EQ(UDiv64By32(&p, d, &out), q);
        ASSERT_EQ(out.lo, q);
        ASSERT_EQ(out.hi, 0u);
    }
}

TEST(FixedMathProperties, SignedDivision) {
    Gen g(0x1034);
    int inRange = 0;
    for (int i = 0; i < kCases * 2; ++i) {
        const int32_t d = g.S32();
        int64_t v = g.S64();
        // v % (|d| x 2^31) leaves |v| below that bound, so most quotients fit; |d| is taken in 64
        // bits since -INT32_MIN overflows int32.
        if (i & 1) {  // bring most dividends into range: |v| < |d| * 2^31
            const i128 lim = (static_cast<i128>(d < 0 ? -static_cast<int64_t>(d) : d) << 31);
            if (lim != 0) v = static_cast<int64_t>(static_cast<i128>(v) % lim);
        }
        int32_t r = 0;
        const int32_t q = SDiv64By32Rem(v, d, &r);
        int32_t r2 = 0;
        // The hi/lo form receives v's top word as signed and its low word as unsigned.
        ASSERT_EQ(SDiv64By32Rem(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32),
                                static_cast<uint32_t>(v), d, &r2), q);
        ASSERT_EQ(r2, r);
        Pair64 out{7, 7};
        const Pair64 p = MakePair64(v);
        ASSERT_EQ(SDiv64By32(&p, d, &out), q);
        ASSERT_EQ(out.lo, static_cast<uint32_t>(q));
        ASSERT_EQ(out.hi, 0u);
        if (d == 0) {
            ASSERT_EQ(q, INT32_MIN);
            ASSERT_EQ(r, INT32_MIN);
            continue;
        }
        const i128 eq = static_cast<i128>(v) / d;  // truncates
        const i128 er = static_cast<i128>(v) % d;  // sign of the dividend
        if (eq > INT32_MAX || eq <= INT32_MIN) {   // -2^31 counts as out of range
            ASSERT_EQ(q, INT32_MIN) << v << " / " << d;
            ASSERT_EQ(r, INT32_MIN);
        } else {
            ++inRange;
            ASSERT_EQ(q, static_cast<int32_t>(eq)) << v << " / " << d;
            ASSERT_EQ(r, static_cast<int32_t>(er));
            ASSERT_EQ(static_cast<i128>(q) * d + r, static_cast<i128>(v));
        }
    }
    // The reduction must leave more than half the nominal count in range, so the exact branch is
    // well exercised.
    EXPECT_GT(inRange, kCases / 2);
}

TEST(FixedMathProperties, Sqrt64IsExactFloor) {
    Gen g(0x1035);
    for (int i = 0; i < kCases * 2; ++i) {
        uint64_t v = g.U64();
        // One case in four is s^2 - 1, s^2 or s^2 + 1, where a floor root is easiest to get wrong;
        // s = 0 with -1 wraps to 2^64 - 1.
        if (i % 4 == 1) {  // around perfect squares
            const uint64_t s = g.U32();
            v = s * s + static_cast<uint64_t>(static_cast<int64_t>(g.Raw() % 3) - 1);
        }
        const uint32_t r = Sqrt64(v);
        const Pair64 p = MakePair64(v);
        ASSERT_EQ(Sqrt64(&p), r);
        // r^2 <= v < (r + 1)^2, checked in 128 bits because r + 1 can be 2^32, is the definition
        // of the floor root.
        ASSERT_LE(static_cast<u128>(r) * r, static_cast<u128>(v)) << v;
        ASSERT_GT(static_cast<u128>(r + u128{1}) * (r + u128{1}), static_cast<u128>(v)) << v;
        ASSERT_EQ(r, RefSqrt(v));
    }
}

TEST(FixedMathProperties, LengthsDotsCross) {
    Gen g(0x1036);
    for (int i = 0; i < kCases; ++i) {
        const int32_t a[3] = {g.S32(), g.S32(), g.S32()};
        const int32_t b[3] = {g.S32(), g.S32(), g.S32()};
        const i128 a0 = a[0], a1 = a[1], a2 = a[2];
        // Sums of three int32 squares fit below 2^64, so RefSqrt128 sees them whole.
        const u128 s3 = static_cast<u128>(a0 * a0 + a1 * a1 + a2 * a2);
        ASSERT_EQ(Length3(a), RefSqrt128(s3));
        ASSERT_EQ(LengthXZ(a), RefSqrt128(static_cast<u128>(a0 * a0 + a2 * a2)));

        const i128 d3 = a0 * b[0] + a1 * b[1] + a2 * b[2];
        const i128 d2 = a0 * b[0] + a1 * b[1];
        // Dots round half towards +infinity and keep the low 32 bits, as in the edge cases.
        ASSERT_EQ(Dot3(a, b), Low32(FloorShr(d3 + (i128{1} << 29), 30)));
        ASSERT_EQ(Dot2(a, b), Low32(FloorShr(d2 + (i128{1} << 29), 30)));

        Pair64 c[3];
        int64_t c64[3];
        Cross3(a, b, c);
        // The Pair64 and int64 overloads must agree with each other and with the exact 128-bit
        // cross product.
        Cross3(a, b, c64);
        const i128 want[3] = {a1 * b[2] - a2 * b[1], a2 * b[0] - a0 * b[2], a0 * b[1] - a1 * b[0]};
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(static_cast<i128>(PairToI64(c[k])), want[k]);
            ASSERT_EQ(c64[k], PairToI64(c[k]));
        }
    }
}

TEST(FixedMathProperties, Normalisations) {
    Gen g(0x1037);
    const int all[3] = {0, 1, 2}, xz[2] = {0, 2}, xy[2] = {0, 1};
    for (int i = 0; i < kCases; ++i) {
        int32_t v[3] = {g.S32(), g.S32(), g.S32()};
        // Every third vector is cut to components below 5000 in magnitude, where the plain forms
        // lose precision and the scaled forms shift first.
        if (i % 3 == 0)  // small vectors, where the scaled forms matter
            for (int& c : v) c = static_cast<int32_t>(static_cast<int64_t>(c) % 5000);
        int32_t want[3], got[3];

        // fn normalises in place; idx lists the components it uses, scaled says whether the
        // reference first shifts them by RefScale, and retIdx is the component the return value
        // must equal.
        auto check = [&](int32_t (*fn)(int32_t*), const int* idx, int count, bool scaled,
                         int retIdx) {
            int32_t in[3] = {v[0], v[1], v[2]};
            if (scaled) {
                const int s = RefScale(v, idx, count);
                // The shift goes through uint32_t so shifting a negative component left stays
                // defined.
                for (int k = 0; k < count; ++k)
                    in[idx[k]] = static_cast<int32_t>(static_cast<uint32_t>(in[idx[k]]) << s);
            }
            RefNormalize(in, idx, count, want);
            for (int k = 0; k < 3; ++k) got[k] = v[k];
            const int32_t ret = fn(got);
            for (int k = 0; k < 3; ++k) ASSERT_EQ(got[k], want[k]) << i << " k=" << k;
            ASSERT_EQ(ret, got[retIdx]);
            // A non-zero result is never longer than true length / floored
            // length (the length floors, so short vectors come out long).
            long double sum = 0, len = 0;
            for (int k = 0; k < count; ++k) {
                sum += static_cast<long double>(in[idx[k]]) * in[idx[k]];
                len += static_cast<long double>(got[idx[k]]) * got[idx[k]];
            }
            // The bound is sqrt(sum) / floor(sqrt(sum)): for (1, 0, 1) it is sqrt 2, the length
            // the plain form produces there.
            if (sum > 0) {
                const long double bound = std::sqrt(sum) / std::floor(std::sqrt(sum));
                ASSERT_LE(std::sqrt(len) / 1073741824.0L, bound + 1e-9L);
            }
        };
        check(Normalize3, all, 3, false, 2);
        check(NormalizeXZ, xz, 2, false, 2);
        check(NormalizeXY, xy, 2, false, 1);
        check(Normalize3Scaled, all, 3, true, 2);
        check(NormalizeXZScaled, xz, 2, true, 2);
        check(NormalizeXYScaled, xy, 2, true, 1);
        // ASSERT inside check returns only from the lambda, so a fatal failure there is caught
        // here to stop the loop.
        if (::testing::Test::HasFatalFailure()) return;

        // The scaled form of any non-zero vector is a unit vector to 1e-5.
        int32_t u[3] = {v[0], v[1], v[2]};
        if (u[0] || u[1] || u[2]) {
            Normalize3Scaled(u);
            const long double len = std::sqrt(static_cast<long double>(u[0]) * u[0] +
                                              static_cast<long double>(u[1]) * u[1] +
                                              static_cast<long double>(u[2]) * u[2]) /
                                    1073741824.0L;
            ASSERT_NEAR(static_cast<double>(len), 1.0, 1e-5) << v[0] << " " << v[1] << " " << v[2];
        }
    }
}

TEST(FixedMathProperties, TriangleNormal) {
    Gen g(0x1038);
    for (int i = 0; i < kCases; ++i) {
        int32_t verts[12];
        for (int& c : verts) {
            c = g.S32();
            // Odd cases keep coordinates below 100000 in magnitude.
            if (i & 1) c = static_cast<int32_t>(static_cast<int64_t>(c) % 100000);
        }
        // The third offset may add 0-11 bytes past a record boundary; the reference divides by 12,
        // so those extra bytes are expected to select the same record.
        const int16_t offs[3] = {static_cast<int16_t>(12 * (g.Raw() % 4)),
                                 static_cast<int16_t>(12 * (g.Raw() % 4)),
                                 static_cast<int16_t>(12 * (g.Raw() % 4) + (g.Raw() % 12))};
        int32_t n[3];
        TriangleNormal(verts, offs, n);
        const int32_t* p0 = verts + 3 * (offs[0] / 12);
        const int32_t* p1 = verts + 3 * (offs[1] / 12);
        const int32_t* p2 = verts + 3 * (offs[2] / 12);
        i128 e0[3], e1[3];
        for (int k = 0; k < 3; ++k) {
            // Edges are taken with 32-bit wraparound, then widened, and the cross product below is
            // exact in 128 bits.
            e0[k] = static_cast<int32_t>(static_cast<uint32_t>(p0[k]) - static_cast<uint32_t>(p1[k]));
            e1[k] = static_cast<int32_t>(static_cast<uint32_t>(p2[k]) - static_cast<uint32_t>(p1[k]));
        }
        i128 c[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                     e0[0] * e1[1] - e0[1] * e1[0]};
        // Halve by arithmetic shift until every component lies in [-2^30, 2^30).
        for (;;) {
            bool in = true;
            for (const i128& x : c) in = in && x >= -(i128{1} << 30) && x < (i128{1} << 30);
            if (in) break;
            for (i128& x : c) x >>= 1;
        }
        for (int k = 0; k < 3; ++k) ASSERT_EQ(n[k], static_cast<int32_t>(c[k])) << i;
    }
}

TEST(FixedMathProperties, SinCos) {
    const long double pi = 3.141592653589793238462643383279502884L;
    Gen g(0x1039);
    for (int i = 0; i < kCases * 4; ++i) {
        // The first 4096 iterations step by 64 through one whole turn, once per table index; later
        // ones use edge-biased random angles.
        const int32_t angle = (i < 0x40000 / 64) ? i * 64 : g.S32();
        int32_t sc[2];
        SinCos(angle, sc);
        const uint32_t a = static_cast<uint32_t>(angle) & 0x3FFFF;
        // Table lookup without interpolation, by quadrant.
        auto ref = [](uint32_t x) {
            switch (x >> 16) {
            case 0: return kSineTable[x >> 6] * 65536;
            // Quadrant 1 mirrors the index as (0x20000 - x) >> 6, so x = 0x10000 reads entry 1024;
            // quadrants 2 and 3 negate.
            case 1: return kSineTable[(0x20000 - x) >> 6] * 65536;
            case 2: return -kSineTable[(x - 0x20000) >> 6] * 65536;
            default: return -kSineTable[(0x40000 - x) >> 6] * 65536;
            }
        };
        ASSERT_EQ(sc[0], ref(a));
        // Cosine is the sine a quarter turn later.
        ASSERT_EQ(sc[1], ref((a + 0x10000) & 0x3FFFF));
        // Close to the true values: the table steps are about 1/650 of 1.0.
        const long double rad = static_cast<long double>(a) * 2 * pi / 0x40000;
        ASSERT_NEAR(sc[0] / 1073741824.0, static_cast<double>(std::sin(rad)), 0.004) << angle;
        ASSERT_NEAR(sc[1] / 1073741824.0, static_cast<double>(std::cos(rad)), 0.004) << angle;
    }
}

TEST(FixedMathProperties, ArcTanRatioNearAtan) {
    Gen g(0x103A);
    for (int i = 0; i < kCases * 2; ++i) {
        const int32_t y = (i & 1) ? static_cast<int32_t>(static_cast<int64_t>(g.S32()) % 70000) : g.S32();
        const int32_t x = (i & 2) ? static_cast<int32_t>(static_cast<int64_t>(g.S32()) % 70000) : g.S32();
        const int32_t got = ArcTanRatio(y, x);
        // The result stays within plus or minus 0x19220, about pi/2, for any operands.
        ASSERT_GE(got, -0x19220);
        ASSERT_LE(got, 0x19220);
        // Symmetries of the device's sign handling.
        if (y != INT32_MIN && y != 0) {
            ASSERT_EQ(ArcTanRatio(-y, x), -got);
        }
        // Negation is skipped for INT32_MIN, which has no positive int32 counterpart, and for
        // zero, on both operands.
        if (x != INT32_MIN && x != 0) {
            ASSERT_EQ(ArcTanRatio(y, -x), -got);
        }
        // A zero x counts as 1, matching ArcTanRatio(1, 0) = pi/4 above; y = 0 gives 0 for any x.
        const long double xe = x == 0 ? 1.0L : x;
        const long double want = y == 0 ? 0 : std::atan(static_cast<long double>(y) / xe);
        // Within about 1e-4 rad (the device's approximation, plus the 16.16
        // quantisation of the ratio t and of the result).
        ASSERT_NEAR(got / 65536.0, static_cast<double>(want), 1.2e-4) << y << " / " << x;
    }
}

TEST(FixedMathProperties, ArcCosNearAcos) {
    Gen g(0x103B);
    for (int i = 0; i < kCases; ++i) {
        // x ranges over 0..2^30, cosines from 0 to 1.0 in 2.30.
        const int32_t x = static_cast<int32_t>(g.U32() % 0x40000001u);
        const int32_t got = ArcCos(x);
        ASSERT_GE(got, 0);
        // 411776, the result for 0, is about pi/2 in 2^18 units, so no result may exceed it.
        ASSERT_LE(got, 411776);
        const long double want = std::acos(static_cast<long double>(x) / 1073741824.0L);
        ASSERT_NEAR(got / 262144.0, static_cast<double>(want), 5e-4) << x;
    }
    // Monotonic non-increasing over a sweep.
    int32_t prev = ArcCos(0);
    // Steps of 0x100000, 1/1024 of 1.0, from 1/1024 up to 1.0 inclusive.
    for (int32_t x = 0x100000; x <= 0x40000000; x += 0x100000) {
        const int32_t cur = ArcCos(x);
        ASSERT_LE(cur, prev) << x;
        prev = cur;
    }
}
