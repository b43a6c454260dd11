// Loudness as heard, for the sound tests: A-weighting (the standard's
// weighting curve from its pole frequencies 20.6, 107.7, 737.9 and 12194 Hz,
// 0 dB at 1 kHz) applied in the frequency domain, and levels in dB of full
// scale over sliding windows. Written here from the curve alone, so that the
// asset builder's own weighting filter is checked against something else.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace loudness {

constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 FFT; `inverse` scales by 1/n.
inline void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = 2 * kPi / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t j = 0; j < len / 2; ++j) {
                const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    if (inverse)
        for (auto& x : a)
            x /= static_cast<double>(n);
}

// The A-weighting curve's gain (not in dB) at `f` Hz, 1 at 1 kHz.
inline double AGain(double f) {
    const auto ra = [](double x) {
        const double f2 = x * x;
        return 12194.0 * 12194.0 * f2 * f2 /
               ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                (f2 + 12194.0 * 12194.0));
    };
    return ra(f) / ra(1000.0);
}

// `x` (full scale 1) through the A-weighting curve, zero phase. The signal
// is padded with silence so that nothing wraps round.
inline std::vector<double> AWeighted(const std::vector<double>& x, double rate) {
    size_t n = 1;
    while (n < x.size() + static_cast<size_t>(rate * 0.25))
        n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < x.size(); ++i)
        a[i] = x[i];
    Fft(a, false);
    for (size_t k = 0; k <= n / 2; ++k) {
        const double g = AGain(static_cast<double>(k) * rate / static_cast<double>(n));
        a[k] *= g;
        if (k != 0 && k != n / 2)
            a[n - k] *= g;
    }
    Fft(a, true);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = a[i].real();
    return y;
}

inline double Db(double meanSquare) { return 10.0 * std::log10(std::max(meanSquare, 1e-20)); }

// Mean squares of every window of `win` samples, stepped by `step`.
inline std::vector<double> WindowPowers(const std::vector<double>& y, size_t win, size_t step) {
    std::vector<double> out;
    if (y.size() < win) {
        double s = 0;
        for (double v : y)
            s += v * v;
        out.push_back(s / static_cast<double>(win));
        return out;
    }
    std::vector<double> cum(y.size() + 1, 0.0);
    for (size_t i = 0; i < y.size(); ++i)
        cum[i + 1] = cum[i] + y[i] * y[i];
    for (size_t i = 0; i + win <= y.size(); i += step)
        out.push_back((cum[i + win] - cum[i]) / static_cast<double>(win));
    return out;
}

// The level in dB of the loudest `ms` of `y`.
inline double LoudestDb(const std::vector<double>& y, double rate, double ms) {
    const auto p = WindowPowers(y, static_cast<size_t>(rate * ms / 1000.0), 1);
    return Db(*std::max_element(p.begin(), p.end()));
}

// The level in dB that `fraction` of the `ms` windows of `y` stay below.
inline double PercentileDb(const std::vector<double>& y, double rate, double ms, double fraction) {
    auto p = WindowPowers(y, static_cast<size_t>(rate * ms / 1000.0),
                          static_cast<size_t>(rate * ms / 4000.0) + 1);
    std::sort(p.begin(), p.end());
    const size_t i = std::min(p.size() - 1, static_cast<size_t>(fraction * static_cast<double>(p.size())));
    return Db(p[i]);
}

// The level in dB of the whole of `y`.
inline double MeanDb(const std::vector<double>& y) {
    double s = 0;
    for (double v : y)
        s += v * v;
    return Db(s / static_cast<double>(std::max<size_t>(y.size(), 1)));
}

}  // namespace loudness
