// Thread CPU time and the statistics every benchmark here reports: the
// median (and the 99th percentile) of many samples of the calling thread's
// own CPU time. A preempted or migrated sample does not count the time the
// thread was not running, and the median ignores the odd slow sample, so a
// ratio of two medians measured in one run compares like with like.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

inline double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The q-quantile (0..1, nearest rank) of the samples; 0 for none. Not
// inlined: inlined into a caller's loops, gcc 12 warns wrongly about
// freeing the copy.
[[gnu::noinline]] inline double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}
inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

// The median thread CPU time of one memcpy of `bytes` bytes, each sample a
// batch of copies (the clock's own cost spread over the batch).
inline double MemcpyMedianSeconds(size_t bytes, int samples = 101, int batch = 20)
{
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    std::vector<double> t;
    t.reserve(static_cast<size_t>(samples));
    for (int s = 0; s < samples; ++s) {
        const double t0 = ThreadSeconds();
        for (int i = 0; i < batch; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
        t.push_back((ThreadSeconds() - t0) / batch);
    }
    return Median(t);
}
