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

namespace synth {

// The A-weighting curve (loudness as heard at moderate levels: the analog
// filter with poles at 20.6 Hz (twice), 107.7 Hz, 737.9 Hz and 12194 Hz
// (twice), four zeros at 0 Hz), made digital by the bilinear transform as
// three second-order sections and scaled to unity gain at 1 kHz.
class AWeighting {
public:
    explicit AWeighting(double rate) {
        const double w1 = 2 * kPi * 20.6, w2 = 2 * kPi * 107.7, w3 = 2 * kPi * 737.9,
                     w4 = 2 * kPi * 12194.0;
        m_S[0] = Section(rate, 1, 0, 0, 2 * w1, w1 * w1);
        m_S[1] = Section(rate, 1, 0, 0, w2 + w3, w2 * w3);
        m_S[2] = Section(rate, 0, 0, 1, 2 * w4, w4 * w4);
        // The gain at 1 kHz, from the sections' response there.
        const double w = 2 * kPi * 1000.0 / rate;
        double g = 1.0;
        for (const Biquad& s : m_S) {
            const double c1 = std::cos(w), s1 = -std::sin(w), c2 = std::cos(2 * w), s2 = -std::sin(2 * w);
            const double nr = s.b0 + s.b1 * c1 + s.b2 * c2, ni = s.b1 * s1 + s.b2 * s2;
            const double dr = 1 + s.a1 * c1 + s.a2 * c2, di = s.a1 * s1 + s.a2 * s2;
            g *= std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
        }
        m_Scale = 1.0 / g;
    }
    double operator()(double x) {
        for (Biquad& s : m_S) {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x * m_Scale;
    }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    };
    // (n2 s^2 + n1 s + n0) / (s^2 + d1 s + d0) through s = 2 rate (1 - 1/z) / (1 + 1/z).
    static Biquad Section(double rate, double n2, double n1, double n0, double d1, double d0) {
        const double c = 2 * rate, c2 = c * c;
        const double a0 = c2 + d1 * c + d0;
        Biquad s;
        s.b0 = (n2 * c2 + n1 * c + n0) / a0;
        s.b1 = (2 * n0 - 2 * n2 * c2) / a0;
        s.b2 = (n2 * c2 - n1 * c + n0) / a0;
        s.a1 = (2 * d0 - 2 * c2) / a0;
        s.a2 = (c2 - d1 * c + d0) / a0;
        return s;
    }
    Biquad m_S[3];
    double m_Scale = 1.0;
};

}  // namespace synth
