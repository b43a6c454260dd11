// The thirteen sound effects of UI/res.ark, synthesised: the rack, and a
// soft, medium and hard ball contact, cue strike, cushion contact and pocket
// drop. Each is 8-bit unsigned mono at 8000 Hz in a canonical 44-byte-header
// WAV. Struck objects are modelled as decaying modes plus filtered noise:
//   ball click  - hard phenolic balls: a short bright clack (modes near
//                 1.6-3.7 kHz) on a broadband tick;
//   cue strike  - leather tip on the cue ball: a duller "tock" (650 Hz and
//                 1.2 kHz) with the ball's own faint ring;
//   cushion     - rubber on a wooden rail: a low thud (95-160 Hz), muffled
//                 noise and a wooden knock, a faint click of the ball;
//   pocket drop - a dull jaw tap, then the ball landing in the pocket (low
//                 thump), and on harder drops a bounce, a clack against the
//                 balls already there and a short roll;
//   rack        - balls jostling into the triangle, then the triangle lifted.
// Every effect starts and ends on silence (short raised-cosine fades, no DC),
// and the three strengths of each kind are matched in level across kinds.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/WavFormat.h"
#include "tools/cqx-assets/Synth.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using synth::AddMode;
using synth::HighPass;
using synth::LowPass;
using synth::Rng;

constexpr double kRate = 8000.0;
// How hard a soft, medium and hard contact strikes, 0-1.
constexpr double kStrength[3] = {0.45, 0.72, 1.0};

std::vector<double> Silence(double seconds) {
    return std::vector<double>(static_cast<size_t>(seconds * kRate), 0.0);
}

// Noise through a band (low-pass `lo`, high-pass `hi`) with an exponential
// decay `tau`, from `at` seconds for `dur` seconds.
void AddNoise(std::vector<double>& b, Rng& rng, double at, double dur, double amp, double lo,
              double hi, double tau) {
    LowPass lp(lo, kRate);
    HighPass hp(hi, kRate);
    const size_t start = static_cast<size_t>(at * kRate);
    const size_t len = static_cast<size_t>(dur * kRate);
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[start + i] += amp * std::exp(-t / tau) * hp(lp(rng.Signed()));
    }
}

// One ball-on-ball clack at `at` seconds, strength 0-1, with the modes
// moved by `detune` (a ratio near 1).
void AddClack(std::vector<double>& b, Rng& rng, double at, double s, double detune = 1.0) {
    const double bright = 0.6 + 0.4 * s;
    AddNoise(b, rng, at, 0.0025, 0.55 * s, 3900.0, 1200.0, 0.0006);
    AddMode(b, kRate, at * kRate, 3080.0 * detune, 0.42 * s * bright, 0.0055 + 0.003 * s);
    AddMode(b, kRate, at * kRate, 2440.0 * detune, 0.36 * s, 0.008 + 0.004 * s, 0.7);
    AddMode(b, kRate, at * kRate, 3690.0 * detune, 0.22 * s * bright, 0.0035, 1.9);
    AddMode(b, kRate, at * kRate, 1620.0 * detune, 0.18 * s, 0.003, 0.3);
}

std::vector<double> BallClick(int level) {
    Rng rng(101 + level);
    auto b = Silence(0.07 + 0.01 * level);
    AddClack(b, rng, 0.0005, kStrength[level]);
    return b;
}

std::vector<double> CueStrike(int level) {
    const double v = kStrength[level];
    Rng rng(201 + level);
    auto b = Silence(0.09);
    // The tip's compression: a short muffled push of noise.
    AddNoise(b, rng, 0.0005, 0.006, 0.5 * v, 2400.0, 300.0, 0.0015);
    AddMode(b, kRate, 0.0005 * kRate, 1180.0, 0.45 * v, 0.0055);
    AddMode(b, kRate, 0.0005 * kRate, 640.0, 0.40 * v, 0.0095, 0.5);
    AddMode(b, kRate, 0.0005 * kRate, 310.0, 0.18 * v, 0.012, 1.1);
    // The cue ball's own ring, more of it on a hard stroke.
    AddMode(b, kRate, 0.001 * kRate, 3080.0, 0.10 * v * v, 0.004, 0.2);
    AddMode(b, kRate, 0.001 * kRate, 2440.0, 0.08 * v * v, 0.006, 1.0);
    return b;
}

std::vector<double> Cushion(int level) {
    const double v = kStrength[level];
    Rng rng(301 + level);
    auto b = Silence(0.17 + 0.02 * level);
    AddNoise(b, rng, 0.0005, 0.12, 0.9 * v, 900.0 + 400.0 * v, 110.0, 0.022);
    AddMode(b, kRate, 0.0005 * kRate, 158.0, 0.40 * v, 0.030);
    AddMode(b, kRate, 0.0015 * kRate, 96.0, 0.20 * v, 0.045, 0.4);
    // The wooden knock of the rail, which is most of what the ear hears.
    AddMode(b, kRate, 0.0005 * kRate, 430.0, 0.34 * v, 0.014, 1.3);
    AddMode(b, kRate, 0.0008 * kRate, 720.0, 0.16 * v, 0.008, 0.5);
    // The ball's dull click against the rubber.
    AddMode(b, kRate, 0.0005 * kRate, 2380.0, 0.08 * v, 0.0025);
    if (level == 2) {
        // The rail's rattle after a hard hit.
        AddMode(b, kRate, 0.028 * kRate, 430.0, 0.10, 0.010, 0.2);
        AddNoise(b, rng, 0.028, 0.03, 0.12, 900.0, 200.0, 0.008);
    }
    return b;
}

std::vector<double> Pocket(int level) {
    const double v = kStrength[level];
    Rng rng(401 + level);
    auto b = Silence(0.26 + 0.08 * level);
    // Past the jaw: a soft leather tap.
    AddMode(b, kRate, 0.0005 * kRate, 520.0, 0.28 * v, 0.008);
    AddNoise(b, rng, 0.0005, 0.01, 0.22 * v, 1500.0, 200.0, 0.003);
    // Landing in the pocket: a low thump and the net's muffled rustle.
    const double land = 0.055 + 0.01 * level;
    AddMode(b, kRate, land * kRate, 135.0, 0.18 * v, 0.035);
    AddMode(b, kRate, land * kRate, 210.0, 0.22 * v, 0.020);
    AddMode(b, kRate, land * kRate, 340.0, 0.32 * v, 0.015);
    AddNoise(b, rng, land, 0.09, 0.35 * v, 900.0, 120.0, 0.02);
    if (level >= 1) {
        // A bounce, and the clack against the balls already there.
        AddMode(b, kRate, (land + 0.075) * kRate, 135.0, 0.18 * v, 0.025);
        AddMode(b, kRate, (land + 0.075) * kRate, 340.0, 0.12 * v, 0.012);
        AddClack(b, rng, land + 0.085, 0.35 * v, 0.97);
    }
    if (level == 2) {
        AddClack(b, rng, land + 0.15, 0.22, 1.03);
        // A short roll down the return: rumbling, fading noise.
        LowPass lp(260.0, kRate);
        const size_t from = static_cast<size_t>((land + 0.12) * kRate);
        for (size_t i = from; i < b.size(); ++i) {
            const double t = static_cast<double>(i - from) / kRate;
            const double wobble = 0.6 + 0.4 * std::sin(2.0 * synth::kPi * 23.0 * t);
            b[i] += 0.6 * std::exp(-t / 0.05) * wobble * lp(rng.Signed());
        }
    }
    return b;
}

std::vector<double> Rack() {
    Rng rng(501);
    auto b = Silence(0.72);
    // Balls pushed together: clusters of clacks, quieter as they settle.
    double t = 0.004;
    for (int i = 0; i < 15; ++i) {
        const double settle = 1.0 - static_cast<double>(i) / 20.0;
        AddClack(b, rng, t, (0.35 + 0.35 * rng.Unit()) * settle, 0.94 + 0.12 * rng.Unit());
        t += (rng.Below(3) == 0 ? 0.06 : 0.018) + 0.02 * rng.Unit();
    }
    // The wooden triangle lifted off and set down.
    const double lift = std::min(t + 0.05, 0.6);
    AddMode(b, kRate, lift * kRate, 720.0, 0.25, 0.012);
    AddMode(b, kRate, lift * kRate, 360.0, 0.20, 0.018, 0.9);
    AddNoise(b, rng, lift, 0.02, 0.15, 1800.0, 250.0, 0.004);
    return b;
}

// Levels: the loudest 50 ms of each effect is brought to the strength's
// loudness as heard (A-weighted: a thud's energy lies mostly below 300 Hz,
// where the ear hears little of it), with the peak kept below full scale.
std::vector<uint8_t> Finish(std::vector<double> b, double loudness) {
    // No DC: rumbles and thumps would otherwise leave an offset.
    HighPass hp(35.0, kRate);
    for (double& v : b)
        v = hp(v);
    synth::FadeEnds(b, 4, std::min<size_t>(b.size() / 5, 160));
    synth::AWeighting weigh(kRate);
    const size_t win = static_cast<size_t>(0.05 * kRate);
    std::vector<double> heard(b.size() + win, 0.0);
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = weigh(i < b.size() ? b[i] : 0.0);
    double best = 0.0, sum = 0.0;
    for (size_t i = 0; i < heard.size(); ++i) {
        sum += heard[i] * heard[i];
        if (i >= win)
            sum -= heard[i - win] * heard[i - win];
        best = std::max(best, sum);
    }
    const double rms = std::sqrt(std::max(best, 1e-12) / static_cast<double>(win));
    double gain = loudness / rms;
    gain = std::min(gain, 0.97 / std::max(synth::Peak(b), 1e-9));
    // The header goes into a buffer of its own size first, so an optimised
    // build sees that its writes stay inside it.
    std::array<uint8_t, kWavHeaderBytes> header;
    WriteWavHeader(header.data(), 1, 8000, 8, static_cast<uint32_t>(b.size()));
    std::vector<uint8_t> wav(kWavHeaderBytes + b.size());
    std::copy(header.begin(), header.end(), wav.begin());
    for (size_t i = 0; i < b.size(); ++i) {
        const long q = std::lround(128.0 + 127.0 * gain * b[i]);
        wav[kWavHeaderBytes + i] = static_cast<uint8_t>(std::clamp(q, 0L, 255L));
    }
    return wav;
}

}  // namespace

bool AddSoundEffects(ArkWriter& ark) {
    // The loudness as heard (A-weighted RMS of the loudest 50 ms) of a soft,
    // medium and hard contact, and of the rack: -23.5, -20 and -17 dB and
    // -20 dB of full scale. The room music stays near -32 dB (A-weighted, over
    // the whole piece), so even the softest contact stands 8 dB above it.
    const double level[3] = {0.067, 0.100, 0.141};
    bool ok = ark.Add("rack.wav", Finish(Rack(), 0.10));
    const char* kinds[4] = {"b", "c", "r", "p"};
    const char* strengths[3] = {"easy", "med", "hard"};
    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 3; ++l) {
            std::vector<double> b = k == 0   ? BallClick(l)
                                    : k == 1 ? CueStrike(l)
                                    : k == 2 ? Cushion(l)
                                             : Pocket(l);
            char name[32];
            std::snprintf(name, sizeof name, "%s_%s.wav", kinds[k], strengths[l]);
            ok = ark.Add(name, Finish(std::move(b), level[l])) && ok;
        }
    }
    return ok;
}
