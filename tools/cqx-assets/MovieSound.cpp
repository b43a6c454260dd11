// The movies' soundtracks, synthesised: small chord pads, arpeggios and
// melodies in a key and tempo of each movie's own, an ambience of each room
// (rain, shimmer, water, a hall, a crowd), and the contacts of the intro's
// break placed at the moments the pictures show them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/cqx-assets/MovieArt.h"
#include "tools/cqx-assets/Synth.h"

namespace {

using synth::kPi;
using Noise = synth::Rng;
constexpr double kRate = kSoundRate;

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct Track {
    std::vector<double> s;
    explicit Track(double seconds) : s(static_cast<size_t>(seconds * kRate), 0.0) {}

    // A note: a few harmonics (`bright` sets how many matter) under an
    // attack/decay/release envelope, with a little vibrato.
    void Note(double at, double dur, double freq, double amp, double bright = 0.4,
              double attack = 0.01, double release = 0.2, double vibrato = 0.0) {
        const size_t start = static_cast<size_t>(at * kRate);
        const size_t len = static_cast<size_t>((dur + release) * kRate);
        for (size_t i = 0; i < len && start + i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            double env = t < attack ? t / attack : 1.0;
            env *= std::exp(-t * 0.6 / std::max(dur, 0.05));
            if (t > dur)
                env *= std::max(0.0, 1.0 - (t - dur) / release);
            const double ph = 2 * kPi * freq * t + vibrato * std::sin(2 * kPi * 5.5 * t);
            double v = std::sin(ph);
            v += bright * std::sin(2 * ph) * 0.5;
            v += bright * bright * std::sin(3 * ph) * 0.33;
            v += bright * bright * bright * std::sin(4 * ph) * 0.25;
            s[start + i] += amp * env * v;
        }
    }

    // A decaying sine (a struck mode).
    void Mode(double at, double freq, double amp, double tau) { synth::AddMode(s, kRate, at * kRate, freq, amp, tau); }

    // Noise through a one-pole band, with an envelope.
    void Hiss(double at, double dur, double amp, double lowCut, double highCut, double tau, Noise& n,
              double attack = 0.002) {
        const size_t start = static_cast<size_t>(at * kRate);
        const size_t len = static_cast<size_t>(dur * kRate);
        synth::LowPass low(highCut, kRate);
        synth::HighPass high(lowCut, kRate);
        for (size_t i = 0; i < len && start + i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double band = high(low(n.Signed()));
            const double env = std::min(1.0, t / attack) * std::exp(-t / tau);
            s[start + i] += amp * env * band;
        }
    }

    void Ball(double at, double k, Noise& n) {
        Hiss(at, 0.004, 0.5 * k, 1500, 8000, 0.001, n);
        Mode(at, 3050, 0.35 * k, 0.007);
        Mode(at, 2420, 0.3 * k, 0.011);
        Mode(at, 3700, 0.15 * k, 0.004);
    }
    void Cushion(double at, double k, Noise& n) {
        Mode(at, 120, 0.5 * k, 0.03);
        Hiss(at, 0.06, 0.4 * k, 60, 900, 0.015, n);
        Mode(at, 520, 0.12 * k, 0.01);
    }
    void Pocket(double at, double k, Noise& n) {
        Mode(at, 90, 0.6 * k, 0.05);
        Hiss(at, 0.08, 0.3 * k, 50, 700, 0.03, n);
        for (int i = 1; i <= 3; ++i)
            Mode(at + 0.05 * i + 0.013 * i * i, 1800 + 300 * i, 0.12 * k / i, 0.006);
    }
    void Cue(double at, double k, Noise& n) {
        Hiss(at, 0.01, 0.5 * k, 300, 3000, 0.003, n);
        Mode(at, 700, 0.45 * k, 0.009);
        Mode(at, 1200, 0.2 * k, 0.006);
    }

    // A slow pad of the chord's notes.
    void Pad(double at, double dur, const std::vector<double>& notes, double amp, double bright = 0.25) {
        for (double n : notes)
            Note(at, dur, Midi(n), amp, bright, dur * 0.3, dur * 0.4, 0.002);
    }

    void Kick(double at, double amp) {
        const size_t start = static_cast<size_t>(at * kRate);
        for (size_t i = 0; i < static_cast<size_t>(0.25 * kRate) && start + i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f = 50 + 90 * std::exp(-t * 30);
            s[start + i] += amp * std::exp(-t * 12) * std::sin(2 * kPi * f * t);
        }
    }

    std::vector<float> Finish(double peak) const {
        const double top = std::max(1e-9, synth::Peak(s));
        std::vector<float> out(s.size());
        const size_t fade = static_cast<size_t>(0.3 * kRate);
        for (size_t i = 0; i < s.size(); ++i) {
            double g = peak / top;
            if (i < 400)
                g *= static_cast<double>(i) / 400;
            if (s.size() - i < fade)
                g *= static_cast<double>(s.size() - i) / static_cast<double>(fade);
            out[i] = static_cast<float>(s[i] * g);
        }
        return out;
    }
};

std::vector<float> IntroSound(const MovieArt& art, double seconds) {
    Track tr(seconds);
    Noise n(11);
    // A low, expectant pad under the break: A minor, F, then the title's C.
    tr.Pad(0.0, 2.6, {45, 52, 57, 60}, 0.05);
    tr.Pad(2.5, 2.8, {41, 48, 53, 57}, 0.05);
    tr.Pad(5.3, 3.6, {48, 55, 60, 64, 67}, 0.06, 0.4);
    // A soft ticking pulse before the strike.
    for (double t = 0.4; t < 1.6; t += 0.4)
        tr.Mode(t, 1800, 0.05, 0.01);
    for (const MovieHit& h : art.hits) {
        switch (h.kind) {
        case MovieHit::Ball: tr.Ball(h.time, h.strength, n); break;
        case MovieHit::Cushion: tr.Cushion(h.time, h.strength, n); break;
        case MovieHit::Pocket: tr.Pocket(h.time, h.strength, n); break;
        case MovieHit::Cue: tr.Cue(h.time, h.strength, n); break;
        }
    }
    // The title: a rising arpeggio and a bell.
    const double arp[6] = {60, 64, 67, 72, 76, 79};
    for (int i = 0; i < 6; ++i)
        tr.Note(5.4 + 0.09 * i, 0.9, Midi(arp[i]), 0.08, 0.3, 0.005, 0.6);
    tr.Mode(6.2, Midi(84), 0.08, 0.6);
    tr.Mode(6.2, Midi(84) * 2.76, 0.03, 0.3);
    return tr.Finish(0.8);
}

struct RoomMusic {
    double root;       // MIDI note
    double tempo;      // beats a minute
    int scale[4];      // chord offsets
    double bright;
    int ambience;      // as the picture's pattern
};

const RoomMusic kRoomMusic[6] = {
    {0, 0, {0, 0, 0, 0}, 0, 0},
    {45, 96, {0, 3, 7, 10}, 0.6, 1},   // Drossway: a bluesy minor seventh
    {50, 80, {0, 4, 7, 11}, 0.2, 2},   // Mirrowgate: glassy major seventh
    {47, 72, {0, 5, 7, 12}, 0.15, 3},  // Sallowmere: open fourths, calm
    {43, 66, {0, 4, 7, 12}, 0.45, 4},  // Tarrowick: stately major
    {48, 120, {0, 4, 7, 9}, 0.55, 5},  // Quillshore: bright, driving
};

std::vector<float> RoomSound(int room, double seconds) {
    const RoomMusic& m = kRoomMusic[room];
    Track tr(seconds);
    Noise n(100 + room);
    const double beat = 60.0 / m.tempo;
    // Chords: I, vi-ish, IV, V relative to the root.
    const int prog[4] = {0, 8, 5, 7};
    const int bars = static_cast<int>(seconds / (beat * 4)) + 1;
    for (int b = 0; b < bars; ++b) {
        const double at = b * beat * 4;
        const double r = m.root + prog[b % 4];
        std::vector<double> chord;
        for (int k : m.scale)
            chord.push_back(r + 12 + k);
        tr.Pad(at, beat * 4, chord, 0.035, m.bright * 0.5);
        tr.Note(at, beat * 2, Midi(r), 0.12, 0.3, 0.01, 0.3);
        for (int i = 0; i < 8; ++i) {
            const double note = r + 24 + m.scale[(i * 3 + b) % 4] + (i % 4 == 3 ? 12 : 0);
            tr.Note(at + i * beat / 2, beat * 0.45, Midi(note), 0.045, m.bright, 0.004, 0.15,
                    room == 3 ? 0.02 : 0.0);
        }
    }
    // The room's ambience.
    switch (m.ambience) {
    case 1:  // rain
        tr.Hiss(0, seconds, 0.08, 800, 6000, 1e9, n, 0.5);
        for (double t = 0.3; t < seconds; t += 0.37)
            tr.Hiss(t, 0.01, 0.05, 2000, 7000, 0.002, n);
        break;
    case 2:  // glass shimmer
        for (int i = 0; i < 24; ++i)
            tr.Mode(0.25 * i + 0.1, Midi(86 + (i * 5) % 12), 0.03, 0.4);
        break;
    case 3:  // water
        for (double t = 0; t < seconds; t += 0.9)
            tr.Hiss(t, 1.2, 0.06, 100, 900, 0.5, n, 0.4);
        break;
    case 4:  // a hall: a low drone
        tr.Note(0, seconds, Midi(m.root - 12), 0.05, 0.6, 1.0, 1.0);
        break;
    case 5:  // the crowd and a drum
        tr.Hiss(0, seconds, 0.07, 300, 2500, 1e9, n, 1.0);
        for (int i = 0; i * beat < seconds; ++i)
            tr.Kick(i * beat, i % 4 == 0 ? 0.3 : 0.18);
        tr.Hiss(2.6, 2.5, 0.12, 400, 3000, 1.0, n, 0.3);  // a cheer as the name comes up
        break;
    }
    // A sting as the name slides in.
    for (int k : m.scale)
        tr.Note(2.6, 1.6, Midi(m.root + 24 + k), 0.05, m.bright, 0.01, 1.0);
    return tr.Finish(0.75);
}

std::vector<float> WinSound(const MovieArt& art, double seconds) {
    Track tr(seconds);
    Noise n(77);
    // A fanfare.
    const double fan[][3] = {{0.4, 60, 0.25}, {0.65, 64, 0.25}, {0.9, 67, 0.25}, {1.15, 72, 0.8},
                             {2.0, 67, 0.2},  {2.2, 72, 0.2},   {2.4, 76, 1.2},  {3.8, 74, 0.3},
                             {4.1, 76, 0.3},  {4.4, 79, 1.6}};
    for (const auto& f : fan)
        tr.Note(f[0], f[2], Midi(f[1]), 0.1, 0.7, 0.02, 0.4, 0.01);
    tr.Pad(1.1, 3.0, {48, 55, 60, 64}, 0.05, 0.5);
    tr.Pad(4.2, 4.4, {53, 57, 60, 65}, 0.05, 0.5);
    for (int i = 0; i < 9; ++i)
        tr.Kick(0.4 + i * 0.5, 0.15);
    // The crowd.
    tr.Hiss(1.5, seconds - 1.5, 0.12, 300, 3000, 4.0, n, 0.6);
    // Firework pops and crackle.
    for (const MovieHit& h : art.hits) {
        tr.Hiss(h.time, 0.3, 0.25, 80, 2500, 0.06, n);
        for (int i = 0; i < 8; ++i)
            tr.Hiss(h.time + 0.3 + 0.07 * i, 0.01, 0.06, 2000, 8000, 0.003, n);
    }
    return tr.Finish(0.8);
}

std::vector<float> LoseSound(const MovieArt& art, double seconds) {
    Track tr(seconds);
    Noise n(5);
    const double notes[] = {64, 62, 60, 59, 57};
    for (int i = 0; i < 5; ++i)
        tr.Note(0.3 + 0.5 * i, 0.45, Midi(notes[i]), 0.08, 0.3, 0.02, 0.4, 0.01);
    tr.Pad(2.6, 2.2, {45, 52, 57, 60}, 0.05);
    for (const MovieHit& h : art.hits)
        tr.Pocket(h.time, h.strength, n);
    return tr.Finish(0.7);
}

}  // namespace

std::vector<float> MakeSoundtrack(int movie, const MovieArt& art) {
    // The game shows every listed frame but the last and stops the sound as
    // it shows the one before that: the soundtrack fades out to silence on
    // that frame, and runs on silent a little beyond it, so that it neither
    // ends early (a soundtrack loops) nor is cut off while it sounds.
    const size_t listed = art.pictures.size();
    const double lastFrame = static_cast<double>(listed >= 2 ? listed - 2 : 0) / kMovieFps;
    const double seconds = lastFrame + 0.5;
    std::vector<float> out;
    if (movie == 0)
        out = IntroSound(art, seconds);
    else if (movie >= 1 && movie <= 5)
        out = RoomSound(movie, seconds);
    else if (movie == 6)
        out = WinSound(art, seconds);
    else
        out = LoseSound(art, seconds);
    const double fade = std::min(1.2, lastFrame / 3);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (t >= lastFrame)
            out[i] = 0.0f;
        else if (t > lastFrame - fade)
            out[i] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * (t - (lastFrame - fade)) / fade));
    }
    return out;
}
