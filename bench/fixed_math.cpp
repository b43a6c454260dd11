// per-call cost of the hot fixed-point functions over random
// inputs (items/s = calls/s), next to the device's own algorithms written
// naively (two-bit-per-step square root, two-digit schoolbook division) as
// a regression yardstick.
#include "base/FixedMath.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr size_t kN = 4096;  // a power of two: index with & (kN - 1)

// Fills kN values from a 64-bit Mersenne Twister seeded with seed, so each benchmark sees the same
// inputs on every run, and benchmarks can draw on different streams.
std::vector<uint64_t> Randoms(uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<uint64_t> v(kN);
    for (auto& x : v) x = rng();
    return v;
}

// Integer square root, one result bit per step: the top two bits of v shift into rem, and the bit
// is set when rem can cover 4*root+1. Returns floor(sqrt(v)); for v = 2^62 the first step sets
// root to 1 and the 31 later steps only double it, giving 2^31.
uint32_t NaiveSqrt(uint64_t v) {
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

// Divides the 64-bit value hi:lo by d as two 16-bit quotient digits, each estimated from the top
// half of d and then corrected downward. When hi >= d the quotient would not fit in 32 bits, so
// both outputs become all ones; this also catches d = 0, since hi >= 0 always holds.
uint32_t NaiveUDiv(uint32_t hi, uint32_t lo, uint32_t d, uint32_t* rem) {
    if (hi >= d) {
        *rem = 0xFFFFFFFFu;
        return 0xFFFFFFFFu;
    }
    // Shifting d until its top bit is set keeps each digit estimate close to the true digit, and
    // the remainder is shifted back at the end. s = 0 skips the shift because lo >> 32 would be
    // undefined.
    const unsigned s = CountLeadingZeros(d);
    d <<= s;
    if (s) {
        hi = (hi << s) | (lo >> (32 - s));
        lo <<= s;
    }
    const uint32_t dh = d >> 16, dl = d & 0xFFFF, l1 = lo >> 16, l0 = lo & 0xFFFF;
    uint32_t q1 = hi / dh, r1 = hi - q1 * dh;
    // The estimate is too large if it needs 17 bits or if q1*dl exceeds the remainder joined to
    // the next dividend digit; the correction stops once r1 reaches 2^16, as in the schoolbook
    // method.
    while (q1 >= 0x10000 || q1 * dl > ((r1 << 16) | l1)) {
        --q1;
        r1 += dh;
        if (r1 >= 0x10000) break;
    }
    // mid is the partial remainder after the first digit, computed modulo 2^32; its true value is
    // below d, so the wrapped arithmetic gives it exactly.
    const uint32_t mid = ((hi << 16) | l1) - q1 * d;
    uint32_t q0 = mid / dh, r0 = mid - q0 * dh;
    while (q0 >= 0x10000 || q0 * dl > ((r0 << 16) | l0)) {
        --q0;
        r0 += dh;
        if (r0 >= 0x10000) break;
    }
    *rem = (((mid << 16) | l0) - q0 * d) >> s;
    return (q1 << 16) | q0;
}

// Each call takes the next of the kN inputs, cycling with the mask. DoNotOptimize keeps the
// result, and SetItemsProcessed makes items/s equal the call rate.
void BM_Sqrt64(benchmark::State& state) {
    const auto v = Randoms(1);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Sqrt64(v[i++ & (kN - 1)]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sqrt64);

void BM_Sqrt64_NaiveReference(benchmark::State& state) {
    const auto v = Randoms(1);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NaiveSqrt(v[i++ & (kN - 1)]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sqrt64_NaiveReference);

// Dividends with high < divisor, so the quotient is computed (no sentinel).
std::vector<uint64_t> InRangeDividends(const std::vector<uint64_t>& d) {
    auto v = Randoms(3);
    // Reducing modulo (d|1)*2^32 keeps the high word below the divisor that is actually passed.
    // For example, a low word of 6 gives divisor 7 and a dividend below 7*2^32, so the high word
    // is at most 6.
    for (size_t k = 0; k < kN; ++k) v[k] %= (static_cast<uint32_t>(d[k]) | 1u) * (uint64_t{1} << 32);
    return v;
}

void BM_UDiv64By32Rem(benchmark::State& state) {
    const auto d = Randoms(2);
    const auto v = InRangeDividends(d);
    size_t i = 0;
    uint32_t r;
    for (auto _ : state) {
        const size_t k = i++ & (kN - 1);
        // d|1 makes every divisor odd, so it is never zero.
        benchmark::DoNotOptimize(UDiv64By32Rem(static_cast<uint32_t>(v[k] >> 32),
                                               static_cast<uint32_t>(v[k]),
                                               static_cast<uint32_t>(d[k]) | 1u, &r));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UDiv64By32Rem);

void BM_UDiv64By32Rem_NaiveReference(benchmark::State& state) {
    const auto d = Randoms(2);
    const auto v = InRangeDividends(d);
    size_t i = 0;
    uint32_t r;
    for (auto _ : state) {
        const size_t k = i++ & (kN - 1);
        benchmark::DoNotOptimize(NaiveUDiv(static_cast<uint32_t>(v[k] >> 32),
                                           static_cast<uint32_t>(v[k]),
                                           static_cast<uint32_t>(d[k]) | 1u, &r));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UDiv64By32Rem_NaiveReference);

void BM_SDiv64By32Rem(benchmark::State& state) {
    const auto d = Randoms(4);
    // The arithmetic shift by 33 to 48, chosen by the low four bits, keeps the sign and leaves 16
    // to 31 significant bits, sign included.
    auto v = Randoms(5);
    for (size_t k = 0; k < kN; ++k)  // mostly in range: |v| < 2^31 * |d|
        v[k] = static_cast<uint64_t>(static_cast<int64_t>(v[k]) >> (33 + (v[k] & 15)));
    size_t i = 0;
    int32_t r;
    for (auto _ : state) {
        const size_t k = i++ & (kN - 1);
        benchmark::DoNotOptimize(SDiv64By32Rem(static_cast<int64_t>(v[k]),
                                               static_cast<int32_t>(d[k]), &r));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SDiv64By32Rem);

void BM_MulShrS16(benchmark::State& state) {
    const auto v = Randoms(6);
    size_t i = 0;
    for (auto _ : state) {
        // One random word supplies both operands: its low half and its high half.
        const uint64_t x = v[i++ & (kN - 1)];
        benchmark::DoNotOptimize(MulShrS16(static_cast<int32_t>(x), static_cast<int32_t>(x >> 32)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MulShrS16);

void BM_RoundShr16(benchmark::State& state) {
    const auto v = Randoms(7);
    size_t i = 0;
    for (auto _ : state) {
        const Pair64 p = MakePair64(v[i++ & (kN - 1)]);
        benchmark::DoNotOptimize(RoundShr16(&p));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundShr16);

void BM_Normalize3(benchmark::State& state) {
    const auto v = Randoms(8);
    size_t i = 0;
    for (auto _ : state) {
        // Two inputs are used per iteration, so i advances twice.
        const uint64_t a = v[i++ & (kN - 1)], b = v[i++ & (kN - 1)];
        int32_t vec[3] = {static_cast<int32_t>(a), static_cast<int32_t>(a >> 32),
                          static_cast<int32_t>(b)};
        benchmark::DoNotOptimize(Normalize3(vec));
        benchmark::DoNotOptimize(vec);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Normalize3);

void BM_Normalize3Scaled(benchmark::State& state) {
    const auto v = Randoms(9);
    size_t i = 0;
    for (auto _ : state) {
        const uint64_t a = v[i++ & (kN - 1)], b = v[i++ & (kN - 1)];
        // The top five bits pick a shift from 0 to 31, so components range from full 32-bit values
        // down to 0 or -1.
        const unsigned s = static_cast<unsigned>(b >> 59);  // mixed magnitudes
        int32_t vec[3] = {static_cast<int32_t>(a) >> s, static_cast<int32_t>(a >> 32) >> s,
                          static_cast<int32_t>(b) >> s};
        benchmark::DoNotOptimize(Normalize3Scaled(vec));
        benchmark::DoNotOptimize(vec);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Normalize3Scaled);

void BM_SinCos(benchmark::State& state) {
    const auto v = Randoms(10);
    size_t i = 0;
    int32_t sc[2];
    for (auto _ : state) {
        SinCos(static_cast<int32_t>(v[i++ & (kN - 1)]), sc);
        benchmark::DoNotOptimize(sc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SinCos);

void BM_ArcTanRatio(benchmark::State& state) {
    const auto v = Randoms(11);
    size_t i = 0;
    for (auto _ : state) {
        const uint64_t x = v[i++ & (kN - 1)];
        benchmark::DoNotOptimize(ArcTanRatio(static_cast<int32_t>(x), static_cast<int32_t>(x >> 32)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArcTanRatio);

void BM_ArcCos(benchmark::State& state) {
    const auto v = Randoms(12);
    size_t i = 0;
    for (auto _ : state) {
        // Inputs stay within 0..0x40000000 inclusive, so no negative value reaches ArcCos.
        const uint32_t x = static_cast<uint32_t>(v[i++ & (kN - 1)]) % 0x40000001u;
        benchmark::DoNotOptimize(ArcCos(static_cast<int32_t>(x)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArcCos);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
