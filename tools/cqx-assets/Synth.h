// Small sound-synthesis helpers the asset builder's effects and music share:
// a seeded random generator, one-pole filters and envelopes. Everything is
// deterministic: the same calls give the same samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr double kPi = 3.14159265358979323846;

class Rng {
public:
    explicit Rng(uint32_t seed) : m_State(seed ? seed : 1) {}
    uint32_t Next() {
        // xorshift32
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    // Uniform in [0, 1).
    double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
    // Uniform in [-1, 1).
    double Signed() { return Unit() * 2.0 - 1.0; }
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_State;
};

// One-pole low-pass at `cutoff` Hz.
class LowPass {
public:
    LowPass(double cutoff, double rate) : m_A(1.0 - std::exp(-2.0 * kPi * cutoff / rate)) {}
    double operator()(double x) { return m_Y += m_A * (x - m_Y); }

private:
    double m_A;
    double m_Y = 0.0;
};

// One-pole high-pass at `cutoff` Hz.
class HighPass {
public:
    HighPass(double cutoff, double rate) : m_Lp(cutoff, rate) {}
    double operator()(double x) { return x - m_Lp(x); }

private:
    LowPass m_Lp;
};

// Adds a decaying sine (a struck mode) starting at sample `at`: amplitude
// `amp`, time constant `tau` seconds, until it has fallen 60 dB.
inline void AddMode(std::vector<double>& buf, double rate, double at, double freq, double amp,
                    double tau, double phase = 0.0) {
    const size_t start = static_cast<size_t>(at < 0 ? 0 : at);
    const size_t len = static_cast<size_t>(tau * 6.9 * rate) + 1;
    for (size_t i = 0; i < len && start + i < buf.size(); ++i) {
        const double t = (static_cast<double>(start + i) - at) / rate;
        buf[start + i] += amp * std::exp(-t / tau) * std::sin(2.0 * kPi * freq * t + phase);
    }
}

// Raised-cosine fades over `in` and `out` samples at the two ends.
inline void FadeEnds(std::vector<double>& buf, size_t in, size_t out) {
    const size_t n = buf.size();
    for (size_t i = 0; i < in && i < n; ++i)
        buf[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(in));
    for (size_t i = 0; i < out && i < n; ++i)
        buf[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(out));
}

inline double Peak(const std::vector<double>& buf) {
    double p = 0.0;
    for (double v : buf)
        p = std::fmax(p, std::fabs(v));
    return p;
}

}  // namespace synth
