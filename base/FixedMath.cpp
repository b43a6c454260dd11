// the fixed-point maths library. See FixedMath.h.
//
// Internally everything is computed on uint64_t (or exact int64_t) and
// converted back with modular casts, so there is no signed overflow, no left
// shift of a negative value and no shift by the width or more. The results
// are those of the device's own algorithms (two-digit schoolbook division,
// two-bit-per-step square root); native 64-bit arithmetic gives the same
// bits because those algorithms are exact.
#include "base/FixedMath.h"

#include <cmath>

// The quarter-wave sine table, T[i] = floor(16384 * sin(i * pi / 2046)) for
// i < 1024, T[1024] = 16384. Generated once with 80-digit arithmetic
// (mpmath); the three entries whose sine is rational (i = 0, 341, 1023, by
// Niven's theorem the only ones) are exactly 0, 8192 and 16384; every other
// value lies at least 2.1e-4 from an integer. tests/base/test_fixed_math.cpp
// recomputes the table independently. Sum of all entries: 10694336.
const int16_t kSineTable[kSineTableSize] = {
    0, 25, 50, 75, 100, 125, 150, 176, 201, 226, 251, 276,
    301, 327, 352, 377, 402, 427, 452, 477, 503, 528, 553, 578,
    603, 628, 653, 679, 704, 729, 754, 779, 804, 829, 854, 880,
    905, 930, 955, 980, 1005, 1030, 1055, 1080, 1106, 1131, 1156, 1181,
    1206, 1231, 1256, 1281, 1306, 1331, 1356, 1382, 1407, 1432, 1457, 1482,
    1507, 1532, 1557, 1582, 1607, 1632, 1657, 1682, 1707, 1732, 1757, 1782,
    1807, 1832, 1857, 1882, 1907, 1932, 1957, 1982, 2007, 2032, 2057, 2082,
    2107, 2132, 2157, 2182, 2207, 2232, 2256, 2281, 2306, 2331, 2356, 2381,
    2406, 2431, 2456, 2480, 2505, 2530, 2555, 2580, 2605, 2630, 2654, 2679,
    2704, 2729, 2754, 2778, 2803, 2828, 2853, 2878, 2902, 2927, 2952, 2977,
    3001, 3026, 3051, 3075, 3100, 3125, 3150, 3174, 3199, 3224, 3248, 3273,
    3298, 3322, 3347, 3371, 3396, 3421, 3445, 3470, 3494, 3519, 3544, 3568,
    3593, 3617, 3642, 3666, 3691, 3715, 3740, 3764, 3789, 3813, 3838, 3862,
    3887, 3911, 3935, 3960, 3984, 4009, 4033, 4057, 4082, 4106, 4131, 4155,
    4179, 4204, 4228, 4252, 4276, 4301, 4325, 4349, 4373, 4398, 4422, 4446,
    4470, 4495, 4519, 4543, 4567, 4591, 4615, 4640, 4664, 4688, 4712, 4736,
    4760, 4784, 4808, 4832, 4856, 4880, 4904, 4928, 4952, 4976, 5000, 5024,
    5048, 5072, 5096, 5120, 5144, 5168, 5191, 5215, 5239, 5263, 5287, 5311,
    5334, 5358, 5382, 5406, 5429, 5453, 5477, 5501, 5524, 5548, 5572, 5595,
    5619, 5643, 5666, 5690, 5713, 5737, 5760, 5784, 5808, 5831, 5855, 5878,
    5902, 5925, 5948, 5972, 5995, 6019, 6042, 6065, 6089, 6112, 6135, 6159,
    6182, 6205, 6229, 6252, 6275, 6298, 6322, 6345, 6368, 6391, 6414, 6438,
    6461, 6484, 6507, 6530, 6553, 6576, 6599, 6622, 6645, 6668, 6691, 6714,
    6737, 6760, 6783, 6806, 6829, 6851, 6874, 6897, 6920, 6943, 6965, 6988,
    7011, 7034, 7056, 7079, 7102, 7124, 7147, 7170, 7192, 7215, 7237, 7260,
    7283, 7305, 7328, 7350, 7373, 7395, 7417, 7440, 7462, 7485, 7507, 7529,
    7552, 7574, 7596, 7619, 7641, 7663, 7685, 7708, 7730, 7752, 7774, 7796,
    7818, 7840, 7863, 7885, 7907, 7929, 7951, 7973, 7995, 8017, 8039, 8060,
    8082, 8104, 8126, 8148, 8170, 8192, 8213, 8235, 8257, 8278, 8300, 8322,
    8344, 8365, 8387, 8408, 8430, 8452, 8473, 8495, 8516, 8538, 8559, 8580,
    8602, 8623, 8645, 8666, 8687, 8709, 8730, 8751, 8773, 8794, 8815, 8836,
    8857, 8879, 8900, 8921, 8942, 8963, 8984, 9005, 9026, 9047, 9068, 9089,
    9110, 9131, 9152, 9172, 9193, 9214, 9235, 9256, 9276, 9297, 9318, 9338,
    9359, 9380, 9400, 9421, 9442, 9462, 9483, 9503, 9524, 9544, 9565, 9585,
    9605, 9626, 9646, 9666, 9687, 9707, 9727, 9747, 9768, 9788, 9808, 9828,
    9848, 9868, 9888, 9908, 9928, 9948, 9968, 9988, 10008, 10028, 10048, 10068,
    10088, 10108, 10127, 10147, 10167, 10187, 10206, 10226, 10246, 10265, 10285, 10304,
    10324, 10343, 10363, 10382, 10402, 10421, 10441, 10460, 10479, 10499, 10518, 10537,
    10557, 10576, 10595, 10614, 10633, 10652, 10672, 10691, 10710, 10729, 10748, 10767,
    10786, 10805, 10823, 10842, 10861, 10880, 10899, 10918, 10936, 10955, 10974, 10992,
    11011, 11030, 11048, 11067, 11085, 11104, 11122, 11141, 11159, 11178, 11196, 11214,
    11233, 11251, 11269, 11288, 11306, 11324, 11342, 11360, 11378, 11396, 11415, 11433,
    11451, 11469, 11486, 11504, 11522, 11540, 11558, 11576, 11594, 11611, 11629, 11647,
    11665, 11682, 11700, 11717, 11735, 11752, 11770, 11787, 11805, 11822, 11840, 11857,
    11875, 11892, 11909, 11926, 11944, 11961, 11978, 11995, 12012, 12029, 12046, 12063,
    12080, 12097, 12114, 12131, 12148, 12165, 12182, 12199, 12216, 12232, 12249, 12266,
    12282, 12299, 12316, 12332, 12349, 12365, 12382, 12398, 12415, 12431, 12447, 12464,
    12480, 12496, 12513, 12529, 12545, 12561, 12577, 12593, 12609, 12626, 12642, 12658,
    12673, 12689, 12705, 12721, 12737, 12753, 12769, 12784, 12800, 12816, 12831, 12847,
    12863, 12878, 12894, 12909, 12925, 12940, 12956, 12971, 12986, 13002, 13017, 13032,
    13047, 13063, 13078, 13093, 13108, 13123, 13138, 13153, 13168, 13183, 13198, 13213,
    13228, 13243, 13257, 13272, 13287, 13302, 13316, 13331, 13346, 13360, 13375, 13389,
    13404, 13418, 13433, 13447, 13461, 13476, 13490, 13504, 13518, 13533, 13547, 13561,
    13575, 13589, 13603, 13617, 13631, 13645, 13659, 13673, 13687, 13700, 13714, 13728,
    13742, 13755, 13769, 13783, 13796, 13810, 13823, 13837, 13850, 13864, 13877, 13890,
    13904, 13917, 13930, 13943, 13957, 13970, 13983, 13996, 14009, 14022, 14035, 14048,
    14061, 14074, 14087, 14100, 14112, 14125, 14138, 14151, 14163, 14176, 14188, 14201,
    14214, 14226, 14239, 14251, 14263, 14276, 14288, 14300, 14313, 14325, 14337, 14349,
    14361, 14373, 14385, 14397, 14409, 14421, 14433, 14445, 14457, 14469, 14481, 14492,
    14504, 14516, 14527, 14539, 14551, 14562, 14574, 14585, 14597, 14608, 14619, 14631,
    14642, 14653, 14665, 14676, 14687, 14698, 14709, 14720, 14731, 14742, 14753, 14764,
    14775, 14786, 14797, 14807, 14818, 14829, 14840, 14850, 14861, 14871, 14882, 14892,
    14903, 14913, 14924, 14934, 14944, 14955, 14965, 14975, 14985, 14996, 15006, 15016,
    15026, 15036, 15046, 15056, 15066, 15075, 15085, 15095, 15105, 15115, 15124, 15134,
    15144, 15153, 15163, 15172, 15182, 15191, 15201, 15210, 15219, 15229, 15238, 15247,
    15256, 15265, 15274, 15284, 15293, 15302, 15311, 15319, 15328, 15337, 15346, 15355,
    15364, 15372, 15381, 15390, 15398, 15407, 15415, 15424, 15432, 15441, 15449, 15458,
    15466, 15474, 15482, 15491, 15499, 15507, 15515, 15523, 15531, 15539, 15547, 15555,
    15563, 15571, 15578, 15586, 15594, 15602, 15609, 15617, 15625, 15632, 15640, 15647,
    15655, 15662, 15669, 15677, 15684, 15691, 15698, 15706, 15713, 15720, 15727, 15734,
    15741, 15748, 15755, 15762, 15769, 15775, 15782, 15789, 15796, 15802, 15809, 15815,
    15822, 15828, 15835, 15841, 15848, 15854, 15860, 15867, 15873, 15879, 15885, 15892,
    15898, 15904, 15910, 15916, 15922, 15928, 15933, 15939, 15945, 15951, 15957, 15962,
    15968, 15974, 15979, 15985, 15990, 15996, 16001, 16006, 16012, 16017, 16022, 16028,
    16033, 16038, 16043, 16048, 16053, 16058, 16063, 16068, 16073, 16078, 16083, 16087,
    16092, 16097, 16102, 16106, 16111, 16115, 16120, 16124, 16129, 16133, 16137, 16142,
    16146, 16150, 16155, 16159, 16163, 16167, 16171, 16175, 16179, 16183, 16187, 16191,
    16195, 16198, 16202, 16206, 16209, 16213, 16217, 16220, 16224, 16227, 16231, 16234,
    16238, 16241, 16244, 16247, 16251, 16254, 16257, 16260, 16263, 16266, 16269, 16272,
    16275, 16278, 16281, 16283, 16286, 16289, 16292, 16294, 16297, 16299, 16302, 16304,
    16307, 16309, 16312, 16314, 16316, 16319, 16321, 16323, 16325, 16327, 16329, 16331,
    16333, 16335, 16337, 16339, 16341, 16343, 16344, 16346, 16348, 16349, 16351, 16353,
    16354, 16356, 16357, 16358, 16360, 16361, 16362, 16364, 16365, 16366, 16367, 16368,
    16369, 16370, 16371, 16372, 16373, 16374, 16375, 16376, 16377, 16377, 16378, 16379,
    16379, 16380, 16380, 16381, 16381, 16382, 16382, 16382, 16383, 16383, 16383, 16383,
    16383, 16383, 16383, 16384, 16384,
};

namespace {

inline int32_t ToS32(uint64_t v) {
    // Modular conversion of the low 32 bits (well defined since C++20).
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

inline uint32_t Abs32(int32_t v) {
    // |v| as an unsigned value; |-2^31| = 0x80000000.
    const uint32_t u = static_cast<uint32_t>(v);
    return v < 0 ? 0u - u : u;
}

inline uint64_t Abs64(int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    return v < 0 ? 0u - u : u;
}

inline uint64_t SquareSum2(int32_t a, int32_t b) {
    return static_cast<uint64_t>(static_cast<int64_t>(a) * a) +
           static_cast<uint64_t>(static_cast<int64_t>(b) * b);
}

// (c * 2^30) / len truncating towards zero, as a 64-bit signed division;
// the low word is kept. len >= 1.
inline int32_t NormComponent(int32_t c, uint32_t len) {
    const int64_t num = static_cast<int64_t>(c) * (int64_t{1} << 30);  // |num| <= 2^61
    return ToS32(static_cast<uint64_t>(num / static_cast<int64_t>(len)));
}

// The pre-shift of the ...Scaled normalisations.
inline unsigned ScaleShift(uint32_t m) {
    if (m & 0xFF000000u) return 0;
    if (m >= 0x100000u) return 4;
    if (m >= 0x10000u) return 8;
    if (m >= 0x1000u) return 12;
    if (m >= 0x100u) return 16;
    return 20;
}

inline int32_t ShiftLeft(int32_t v, unsigned s) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << s);
}

// Normalise the components with indexes i and j (i < j); returns the new
// v[j]. The sum of two or three squares of 32-bit values is below 2^64, so
// it is exact.
inline int32_t Normalize2(int32_t v[3], int i, int j) {
    const uint32_t len = Sqrt64(SquareSum2(v[i], v[j]));
    if (len == 0) return v[j];  // zero vector stays zero
    v[i] = NormComponent(v[i], len);
    v[j] = NormComponent(v[j], len);
    return v[j];
}

inline int32_t Normalize2Scaled(int32_t v[3], int i, int j) {
    const unsigned s = ScaleShift(Abs32(v[i]) | Abs32(v[j]));
    v[i] = ShiftLeft(v[i], s);
    v[j] = ShiftLeft(v[j], s);
    return Normalize2(v, i, j);
}

inline int32_t SineOf(uint32_t a) {
    // a = angle & 0x3FFFF.
    int32_t t;
    switch (a >> 16) {
    case 0: t = kSineTable[a >> 6]; break;
    case 1: t = kSineTable[(0x20000u - a) >> 6]; break;
    case 2: t = -kSineTable[(a - 0x20000u) >> 6]; break;
    default: t = -kSineTable[(0x40000u - a) >> 6]; break;
    }
    return t * 65536;  // Q14 -> Q30; |t| <= 16384 so no overflow
}

// The arc tangent core for 0 < y <= x (magnitudes), in 16.16 radians.
uint32_t ArcTanCore(uint32_t y, uint32_t x) {
    // t = (y << 16) / x, 16.16 in [0, 1.0].
    const uint64_t ys = static_cast<uint64_t>(y) << 16;
    const uint32_t t = UDiv64By32Rem(ys, x, nullptr);
    const uint32_t s = Shr64(MulU64(t, t), 16);
    const uint32_t n1 = 0x4894D9u + Shr64(MulU64(s, 0xB1E24u), 16);
    const uint32_t n2 = 0x50CA3Cu + Shr64(MulU64(s, n1), 16);
    const uint64_t num = MulU64(t, n2);
    const uint32_t d1 = 0x1C2203u + s;
    const uint32_t d2 = 0x6382E3u + Shr64(MulU64(s, d1), 16);
    const uint32_t den = 0x50CA3Cu + Shr64(MulU64(s, d2), 16);
    return UDiv64By32Rem(num, den, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Divisions. The device's schoolbook division is exact, so the native 64 / 64
// division (the quotient fits in 32 bits once high < divisor) gives the same
// quotient and remainder.

uint32_t UDiv64By32Rem(uint64_t v, uint32_t divisor, uint32_t* rem) {
    if (static_cast<uint32_t>(v >> 32) >= divisor) {  // also divisor == 0
        if (rem) *rem = 0xFFFFFFFFu;
        return 0xFFFFFFFFu;
    }
    const uint32_t q = static_cast<uint32_t>(v / divisor);
    if (rem) *rem = static_cast<uint32_t>(v - static_cast<uint64_t>(q) * divisor);
    return q;
}

uint32_t UDiv64By32Rem(uint32_t high, uint32_t low, uint32_t divisor,
                       uint32_t* rem) {
    return UDiv64By32Rem((static_cast<uint64_t>(high) << 32) | low, divisor, rem);
}

int32_t SDiv64By32Rem(int64_t v, int32_t divisor, int32_t* rem) {
    const uint64_t mv = Abs64(v);          // |-2^63| = 2^63 as unsigned
    const uint32_t md = Abs32(divisor);
    uint32_t r = 0;
    const uint32_t q = UDiv64By32Rem(mv, md, &r);
    if (md == 0 || (mv >> 32) >= md || q > 0x7FFFFFFFu) {
        if (rem) *rem = INT32_MIN;
        return INT32_MIN;
    }
    const bool negq = (v < 0) != (divisor < 0);
    if (rem) *rem = v < 0 ? -static_cast<int32_t>(r) : static_cast<int32_t>(r);
    return negq ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

int32_t SDiv64By32Rem(int32_t high, uint32_t low, int32_t divisor,
                      int32_t* rem) {
    const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
    return SDiv64By32Rem(static_cast<int64_t>(v), divisor, rem);
}

uint32_t UDiv64By32(const Pair64* p, uint32_t divisor, Pair64* out) {
    const uint32_t q = UDiv64By32Rem(PairToU64(*p), divisor, nullptr);
    if (out) *out = Pair64{q, 0};
    return q;
}

int32_t SDiv64By32(const Pair64* p, int32_t divisor, Pair64* out) {
    const int32_t q = SDiv64By32Rem(PairToI64(*p), divisor, nullptr);
    if (out) *out = Pair64{static_cast<uint32_t>(q), 0};
    return q;
}

// ---------------------------------------------------------------------------
// Square root, lengths, vectors.

uint32_t Sqrt64(uint64_t v) {
    // Estimate with the correctly rounded double square root, then correct
    // with exact integer comparisons: the result is the exact floor whatever
    // the estimate. The estimate is within one of the answer.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    if (r > 0xFFFFFFFFu) r = 0xFFFFFFFFu;
    while (r * r > v) --r;                                  // r <= 2^32 - 1
    while (r < 0xFFFFFFFFu && (r + 1) * (r + 1) <= v) ++r;  // (r+1)^2 <= 2^64-2^33+1
    return static_cast<uint32_t>(r);
}

uint32_t Sqrt64(const Pair64* p) { return Sqrt64(PairToU64(*p)); }

uint32_t Length3(const int32_t v[3]) {
    // Three squares of 32-bit values sum to at most 3 * 2^62 < 2^64: exact.
    return Sqrt64(SquareSum2(v[0], v[1]) +
                  static_cast<uint64_t>(static_cast<int64_t>(v[2]) * v[2]));
}

uint32_t LengthXZ(const int32_t v[3]) { return Sqrt64(SquareSum2(v[0], v[2])); }

int32_t Dot3(const int32_t a[3], const int32_t b[3]) {
    // The sum may exceed the int64 range (3 * 2^62): sum modulo 2^64.
    const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(a[0]) * b[0]) +
                       static_cast<uint64_t>(static_cast<int64_t>(a[1]) * b[1]) +
                       static_cast<uint64_t>(static_cast<int64_t>(a[2]) * b[2]);
    return fixed_math_detail::RoundShrN(s, 30);
}

int32_t Dot2(const int32_t a[3], const int32_t b[3]) {
    const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(a[0]) * b[0]) +
                       static_cast<uint64_t>(static_cast<int64_t>(a[1]) * b[1]);
    return fixed_math_detail::RoundShrN(s, 30);
}

void Cross3(const int32_t a[3], const int32_t b[3], int64_t out[3]) {
    // Each term is below 2^63 in magnitude; computed modulo 2^64 anyway.
    auto term = [](int32_t p, int32_t q, int32_t r, int32_t s) {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(p) * q) -
                                    static_cast<uint64_t>(static_cast<int64_t>(r) * s));
    };
    out[0] = term(a[1], b[2], a[2], b[1]);
    out[1] = term(a[2], b[0], a[0], b[2]);
    out[2] = term(a[0], b[1], a[1], b[0]);
}

void Cross3(const int32_t a[3], const int32_t b[3], Pair64 out[3]) {
    int64_t c[3];
    Cross3(a, b, c);
    for (int i = 0; i < 3; ++i) out[i] = MakePair64(c[i]);
}

int32_t Normalize3(int32_t v[3]) {
    const uint32_t len = Length3(v);
    if (len == 0) return v[2];
    v[0] = NormComponent(v[0], len);
    v[1] = NormComponent(v[1], len);
    v[2] = NormComponent(v[2], len);
    return v[2];
}

int32_t NormalizeXZ(int32_t v[3]) { return Normalize2(v, 0, 2); }
int32_t NormalizeXY(int32_t v[3]) { return Normalize2(v, 0, 1); }

int32_t Normalize3Scaled(int32_t v[3]) {
    const unsigned s = ScaleShift(Abs32(v[0]) | Abs32(v[1]) | Abs32(v[2]));
    v[0] = ShiftLeft(v[0], s);
    v[1] = ShiftLeft(v[1], s);
    v[2] = ShiftLeft(v[2], s);
    return Normalize3(v);
}

int32_t NormalizeXZScaled(int32_t v[3]) { return Normalize2Scaled(v, 0, 2); }
int32_t NormalizeXYScaled(int32_t v[3]) { return Normalize2Scaled(v, 0, 1); }

void TriangleNormal(const int32_t* vertices, int16_t off0, int16_t off1,
                    int16_t off2, int32_t out[3]) {
    const int32_t* p0 = vertices + 3 * (off0 / 12);
    const int32_t* p1 = vertices + 3 * (off1 / 12);
    const int32_t* p2 = vertices + 3 * (off2 / 12);
    int32_t e0[3], e1[3];
    for (int i = 0; i < 3; ++i) {  // differences in 32 bits (wrapping)
        e0[i] = static_cast<int32_t>(static_cast<uint32_t>(p0[i]) - static_cast<uint32_t>(p1[i]));
        e1[i] = static_cast<int32_t>(static_cast<uint32_t>(p2[i]) - static_cast<uint32_t>(p1[i]));
    }
    int64_t c[3];
    Cross3(e0, e1, c);
    constexpr int64_t kLo = -(int64_t{1} << 30);
    constexpr int64_t kHi = (int64_t{1} << 30) - 1;
    auto outside = [&] {
        for (int i = 0; i < 3; ++i)
            if (c[i] < kLo || c[i] > kHi) return true;
        return false;
    };
    while (outside())
        for (int i = 0; i < 3; ++i) c[i] >>= 1;  // C++20: arithmetic shift
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int32_t>(c[i]);
}

void TriangleNormal(const int32_t* vertices, const int16_t offsets[3],
                    int32_t out[3]) {
    TriangleNormal(vertices, offsets[0], offsets[1], offsets[2], out);
}

// ---------------------------------------------------------------------------
// Angles.

void SinCos(int32_t angle, int32_t out[2]) {
    const uint32_t a = static_cast<uint32_t>(angle) & 0x3FFFFu;
    out[0] = SineOf(a);
    out[1] = SineOf((a + 0x10000u) & 0x3FFFFu);
}

int32_t ArcTanRatio(const int32_t p[2]) {
    int64_t y = p[0];
    int64_t x = p[1] == 0 ? 1 : p[1];
    if (y == 0) return 0;
    if (y < 0) {  // flip both signs (in 64 bits: -(-2^31) fits)
        y = -y;
        x = -x;
    }
    const bool neg = x < 0;
    if (neg) x = -x;
    // Both magnitudes now lie in 1 .. 2^31.
    const uint32_t uy = static_cast<uint32_t>(y);
    const uint32_t ux = static_cast<uint32_t>(x);
    const uint32_t r = ux < uy ? 0x19220u - ArcTanCore(ux, uy) : ArcTanCore(uy, ux);
    return neg ? -static_cast<int32_t>(r) : static_cast<int32_t>(r);
}

int32_t ArcCos(int32_t x) {
    const uint64_t x2 = static_cast<uint64_t>(SquareS64(x));
    const uint32_t r = Sqrt64((uint64_t{1} << 60) - x2);  // wraps for |x| > 1.0
    const int32_t p[2] = {static_cast<int32_t>(r), x};
    return static_cast<int32_t>(static_cast<uint32_t>(ArcTanRatio(p)) * 4u);
}
