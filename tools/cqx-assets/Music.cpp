// The room music of Rooms/<Room>.ark: one composed piece per room, six moods,
// each a seamless loop of more than a minute, stereo at 22050 Hz, encoded to
// Ogg Vorbis. The menu plays the first room's.
//
//   Kelvane     warm lounge jazz: electric piano, walking bass, brushes, vibes
//   Drossway    a smoky twelve-bar shuffle: organ, boogie bass, guitar licks
//   Mirrowgate  dreamy and glassy: pads, bell arpeggios, a low pedal
//   Sallowmere  bossa nova: nylon guitar, bass, cross-stick, flute
//   Tarrowick   upbeat funk: slap-style bass, clavinet, tight drums, brass
//   Quillshore  late-night noir: low strings, vibraphone, two-feel bass
//
// Each piece is rendered into a circular buffer exactly one loop long, so the
// notes that ring past the end carry on at the start; the reverb runs over
// two turns of the loop and keeps the second, so the seam is seamless. The
// encoded file is kept in a cache keyed by the composer's version and the
// encoder's, so a build encodes again only when either has changed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/BuildCache.h"
#include "tools/cqx-assets/Music.h"
#include "tools/cqx-assets/Synth.h"
#include "tools/cqx-assets/VorbisEncoder.h"

namespace {

using synth::kPi;
using synth::LowPass;
using synth::HighPass;
using synth::Rng;

// Composes, renders and encodes the looping room music. Moods lists each piece's key, tempo, chord
// cycle, feel and seed. Arrange turns one mood into notes and drum hits written into a Track whose
// indices wrap. Reverb and Master then finish that buffer into interleaved 16-bit stereo, and
// AddRoomMusic encodes it to Ogg Vorbis and adds it to the archive. Random choices are drawn from
// Rng objects seeded from the mood's seed, and the encoded file is reused from the folder set by
// SetMusicCacheFolder whenever its cache key matches.
constexpr int kRate = 22050;
// Empty until SetMusicCacheFolder is called; while empty, AddRoomMusic never reads the cache and
// always composes.
std::string g_CacheFolder;

// Equal-tempered pitch with note 69 at 440 Hz: note 57 gives 440 * 2^(-1) = 220 Hz, and each
// semitone multiplies by 2^(1/12).
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// ---------------------------------------------------------------------------
// The loop being rendered: two channels, indices wrap around.

struct Track {
    // Both channels start silent and have the same length, which is one full loop in samples.
    explicit Track(size_t n) : left(n, 0.0), right(n, 0.0) {}
    size_t Size() const { return left.size(); }
    // Adds a sample at index i modulo the loop length, so a note that starts near the end rings on
    // at the start. For example, with 1000 samples, i = 1005 lands on 5.
    void Add(size_t i, double v, double pan) {
        const size_t k = i % left.size();
        // pan -1 gives a = 0 (all left), 0 gives a = pi/4 (0.707 on each side), and 1 gives a =
        // pi/2 (all right), so the summed power stays constant across the field.
        const double a = (pan + 1.0) * 0.25 * kPi;  // constant-power pan, -1 left .. 1 right
        left[k] += v * std::cos(a);
        right[k] += v * std::sin(a);
    }
    std::vector<double> left, right;
};

enum class Ins { EPiano, Vibes, Bell, Organ, Pad, DarkPad, Bass, Pluck, Flute, Clav, Brass };
enum class Drum { Kick, Snare, Ghost, Brush, Hat, OpenHat, Ride, Rim, Shaker };

// A correction for a naive sawtooth around its jump. It is nonzero only within one phase step dt
// on either side of the wrap at 1, and Pad and Brass subtract it from 2*ph-1 to soften the
// discontinuity. Outside that window it returns 0.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// One note of an instrument: `start` and `dur` in seconds, `vel` 0-1.
void Note(Track& tr, Rng& rng, Ins ins, double start, double dur, double note, double vel,
          double pan) {
    const double f = Midi(note);
    // The tail after `dur` in seconds. The note renders for dur + release, so a 0.5 s EPiano note
    // writes 0.85 s, which is 18742 samples at 22050 Hz.
    const double release = ins == Ins::Pad || ins == Ins::DarkPad ? 0.9
                           : ins == Ins::Vibes || ins == Ins::Bell ? 1.2
                           : ins == Ins::Pluck ? 0.6
                           : ins == Ins::EPiano ? 0.35
                                                : 0.08;
    // Start and length are truncated to whole samples. Times past the loop end are fine because
    // Track::Add wraps them.
    const size_t at = static_cast<size_t>(start * kRate);
    const size_t len = static_cast<size_t>((dur + release) * kRate);
    // Phase increment per sample, used by the oscillators that keep running phase (Pad, Brass).
    const double dt = f / kRate;
    // Two low-pass filters that are fresh for each note. DarkPad uses lower cutoffs for its darker
    // tone, and Brass uses only lp1 at a higher cutoff.
    LowPass lp1(ins == Ins::DarkPad ? 700.0 : ins == Ins::Brass ? 2400.0 : 1500.0, kRate);
    LowPass lp2(ins == Ins::DarkPad ? 900.0 : 2600.0, kRate);
    // Karplus-Strong string for the guitar.
    std::vector<double> string;
    size_t sp = 0;
    if (ins == Ins::Pluck) {
        // The delay line is one period long, kRate / f samples: 200 samples at 110 Hz. It is never
        // shorter than 2, so the read and next indices stay distinct.
        string.resize(std::max<size_t>(2, static_cast<size_t>(kRate / f)));
        // Filled with noise that is low-passed harder on softer notes: the cutoff is 2500 +
        // 2500*vel Hz, from 2500 up to 5000.
        LowPass ex(2500.0 + 2500.0 * vel, kRate);
        for (double& s : string)
            s = ex(rng.Signed());
    }
    // Random starting phases, so stacked detuned voices do not start in line with each other.
    double ph[3] = {rng.Unit(), rng.Unit(), rng.Unit()};
    double keep = 0.0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Envelope: attack, the instrument's decay, release after `dur`.
        const double off = t > dur ? t - dur : 0.0;
        double env = 1.0, v = 0.0;
        switch (ins) {
        case Ins::EPiano: {
            // A 3 ms attack and a 1.4 s natural decay, times the release. Below that, the FM index
            // falls from 1.6*vel + 0.25 toward 0.25 within about 0.3 s, so loud notes start
            // brighter.
            env = std::min(1.0, t / 0.003) * std::exp(-t / 1.4) * std::exp(-off / 0.12);
            const double index = 1.6 * vel * std::exp(-t / 0.3) + 0.25;
            v = std::sin(2 * kPi * f * t + index * std::sin(2 * kPi * f * t));
            // The partial at 14 times the pitch is added only while it stays under 9000 Hz, below
            // Nyquist at 11025 Hz. The Bell and Organ high partials are gated the same way.
            if (f * 14.0 < 9000.0)
                v += 0.06 * vel * std::exp(-t / 0.04) * std::sin(2 * kPi * f * 14.0 * t);
            v *= 1.0 + 0.08 * std::sin(2 * kPi * 4.5 * t);
            break;
        }
        case Ins::Vibes:
        case Ins::Bell: {
            const bool vibes = ins == Ins::Vibes;
            env = std::min(1.0, t / 0.002) * std::exp(-off / 0.25);
            // Sine bodies with a 4x partial that fades faster, plus an optional upper partial at
            // 10x for Vibes and 6.27x for Bell. Vibes also gets a 5.2 Hz tremolo.
            v = std::exp(-t / (vibes ? 1.6 : 2.2)) * std::sin(2 * kPi * f * t);
            v += (vibes ? 0.22 : 0.35) * std::exp(-t / 0.35) * std::sin(2 * kPi * f * 4.0 * t);
            if (f * (vibes ? 10.0 : 6.27) < 9500.0)
                v += 0.12 * std::exp(-t / 0.06) * std::sin(2 * kPi * f * (vibes ? 10.0 : 6.27) * t);
            if (vibes)
                v *= 1.0 + 0.25 * std::sin(2 * kPi * 5.2 * t);
            break;
        }
        case Ins::Organ: {
            env = std::min(1.0, t / 0.012) * std::exp(-off / 0.05);
            const double vib = 1.0 + 0.003 * std::sin(2 * kPi * 6.4 * t);
            const double w = 2 * kPi * f * vib * t;
            // Four harmonic drawbars plus an eighth harmonic when it fits under 9000 Hz, scaled by
            // 0.45 to keep the sum near the level of the other instruments.
            v = std::sin(w) + 0.7 * std::sin(2 * w) + 0.45 * std::sin(3 * w) + 0.3 * std::sin(4 * w) +
                (f * 8 < 9000 ? 0.15 * std::sin(8 * w) : 0.0);
            v *= 0.45;
            break;
        }
        case Ins::Pad:
        case Ins::DarkPad: {
            env = std::min(1.0, t / 0.7) * std::exp(-off / 0.45);
            double s = 0.0;
            // Three saws detuned by about +0.42% and -0.39%; their phases in ph advance sample by
            // sample and wrap at 1.
            const double detune[3] = {1.0, 1.0042, 0.9961};
            for (int k = 0; k < 3; ++k) {
                const double d = dt * detune[k];
                ph[k] += d;
                if (ph[k] >= 1.0)
                    ph[k] -= 1.0;
                s += 2.0 * ph[k] - 1.0 - PolyBlep(ph[k], d);
            }
            // The average of the three saws passes through both low-passes in series and is gained
            // back up by 1.6.
            v = lp2(lp1(s / 3.0)) * 1.6;
            break;
        }
        case Ins::Bass: {
            // Harmonics 2 to 4 die away faster than the fundamental (0.25, 0.12 and 0.06 s),
            // giving a brighter attack that settles into a round tone.
            env = std::min(1.0, t / 0.004) * std::exp(-t / 1.1) * std::exp(-off / 0.04);
            const double w = 2 * kPi * f * t;
            v = std::sin(w) + 0.45 * std::exp(-t / 0.25) * std::sin(2 * w) +
                0.2 * std::exp(-t / 0.12) * std::sin(3 * w) + 0.08 * std::exp(-t / 0.06) * std::sin(4 * w);
            break;
        }
        case Ins::Pluck: {
            // There is no attack shaping: the plucked noise burst is the attack, and the envelope
            // only fades the string after `dur`.
            env = std::exp(-off / 0.15);
            const size_t n = string.size();
            const size_t next = (sp + 1) % n;
            const double out = string[sp];
            // Karplus-Strong update: each slot becomes the damped average of itself and its
            // neighbour. The 0.4985 factor (just under half) makes the string lose energy each
            // time round.
            string[sp] = 0.4985 * (string[sp] + string[next]);
            sp = next;
            v = out * 1.4;
            break;
        }
        case Ins::Flute: {
            env = std::min(1.0, t / 0.05) * std::exp(-off / 0.08);
            const double vib = 1.0 + 0.004 * std::min(1.0, t / 0.4) * std::sin(2 * kPi * 5.0 * t);
            const double w = 2 * kPi * f * vib * t;
            // Soft breath noise through lp1, doubled at the onset and settling to 0.05 of the
            // level within about 0.05 s.
            v = std::sin(w) + 0.18 * std::sin(2 * w) + 0.06 * std::sin(3 * w) +
                0.05 * lp1(rng.Signed()) * (1.0 + std::exp(-t / 0.05));
            break;
        }
        case Ins::Clav: {
            env = std::min(1.0, t / 0.002) * std::exp(-t / 0.22) * std::exp(-off / 0.02);
            const double w = 2 * kPi * f * t;
            v = std::sin(w) + 0.6 * std::sin(2 * w) + 0.5 * std::sin(3 * w) + 0.25 * std::sin(5 * w);
            // The odd-heavy harmonic mix is brighter for the first 50 ms, then lp2 rounds it off.
            v = lp2(v * (0.4 + 0.6 * std::exp(-t / 0.05)));
            break;
        }
        case Ins::Brass: {
            // Rises over 30 ms and sustains at 75% after a small overshoot of up to 25% that fades
            // within about 0.15 s.
            env = std::min(1.0, t / 0.03) * (0.75 + 0.25 * std::exp(-t / 0.15)) * std::exp(-off / 0.07);
            ph[0] += dt;
            if (ph[0] >= 1.0)
                ph[0] -= 1.0;
            const double saw = 2.0 * ph[0] - 1.0 - PolyBlep(ph[0], dt);
            v = lp1(saw) * 1.5;
            break;
        }
        }
        // Velocity scales every instrument linearly after its envelope.
        keep = v * env * vel;
        tr.Add(at + i, keep, pan);
    }
}

// One drum hit at `start` seconds, made from noise through per-drum filters plus tonal parts.
// Every hit draws one rng value per sample, so its length also fixes how far it advances the
// shared random sequence.
void Hit(Track& tr, Rng& rng, Drum d, double start, double vel, double pan = 0.0) {
    // The render length in seconds. Ride rings 1 s, Kick and OpenHat 0.35 s, and the rest 0.25 s;
    // the decays are chosen to fade within these windows.
    const double lenSec = d == Drum::Ride ? 1.0 : d == Drum::Kick ? 0.35 : d == Drum::OpenHat ? 0.35 : 0.25;
    const size_t at = static_cast<size_t>(start * kRate);
    const size_t len = static_cast<size_t>(lenSec * kRate);
    // The noise is high-passed per drum: 6000 Hz for cymbals and the shaker, 2500 Hz for brushes,
    // and 900 Hz for the snare family, kick click and rim.
    HighPass hp(d == Drum::Hat || d == Drum::OpenHat || d == Drum::Ride || d == Drum::Shaker ? 6000.0
                : d == Drum::Brush                                                        ? 2500.0
                                                                                          : 900.0,
                kRate);
    LowPass lp(d == Drum::Brush ? 7000.0 : d == Drum::Rim ? 3500.0 : 9000.0, kRate);
    double phase = 0.0;
    for (size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = rng.Signed();
        double v = 0.0;
        switch (d) {
        case Drum::Kick: {
            // The pitch sweeps from 118 Hz down to 48 Hz with a 30 ms time constant. Phase is
            // accumulated rather than computed as f*t, so the sweep stays continuous.
            const double f = 48.0 + 70.0 * std::exp(-t / 0.03);
            phase += 2 * kPi * f / kRate;
            v = std::sin(phase) * std::exp(-t / 0.16) + 0.3 * hp(n) * std::exp(-t / 0.004);
            break;
        }
        case Drum::Snare:
        case Drum::Ghost:
            // A noise rattle plus a 190 Hz body. A Ghost is the same sound at a quarter of the
            // level.
            v = 0.7 * hp(n) * std::exp(-t / 0.11) + 0.5 * std::sin(2 * kPi * 190.0 * t) * std::exp(-t / 0.04);
            if (d == Drum::Ghost)
                v *= 0.25;
            break;
        case Drum::Brush: {
            const double swell = std::min(1.0, t / 0.04) * std::exp(-t / 0.09);
            v = 0.5 * lp(hp(n)) * swell;
            break;
        }
        case Drum::Hat:
            v = 0.5 * hp(n) * std::exp(-t / 0.025);
            break;
        case Drum::OpenHat:
            v = 0.45 * hp(n) * std::exp(-t / 0.15);
            break;
        case Drum::Ride: {
            // A short bell "ping" over a wash of shimmer that rings on.
            const double ping = std::sin(2 * kPi * 3140.0 * t + 1.2 * std::sin(2 * kPi * 4710.0 * t));
            v = 0.12 * ping * std::exp(-t / 0.06) +
                0.3 * hp(n) * (0.45 * std::exp(-t / 0.02) + 0.55 * std::exp(-t / 0.35));
            break;
        }
        case Drum::Rim:
            // A very short band-limited click plus a 1700 Hz knock that fades in about 12 ms.
            v = (0.6 * lp(hp(n)) * std::exp(-t / 0.006) +
                 0.5 * std::sin(2 * kPi * 1700.0 * t) * std::exp(-t / 0.012));
            break;
        case Drum::Shaker: {
            const double swell = std::min(1.0, t / 0.02) * std::exp(-t / 0.04);
            v = 0.35 * hp(n) * swell;
            break;
        }
        }
        // Drums are velocity-scaled but have no envelope beyond their own decays.
        tr.Add(at + i, v * vel, pan);
    }
}

// ---------------------------------------------------------------------------
// Harmony.

struct Chord {
    // An offset from Mood::key. The chord's MIDI root is key + root.
    int root;        // semitones above the key
    // Points into one of the static interval tables below, which outlive every Chord built from
    // them.
    const int* tones;  // intervals of the chord
    int count;
};

// Interval tables in semitones above the chord root, ascending. 14 and 13 are the ninth and flat
// ninth, so they reach past the octave.
const int kMaj7[] = {0, 4, 7, 11, 14};
const int kMin7[] = {0, 3, 7, 10, 14};
const int kDom7[] = {0, 4, 7, 10, 14};
const int kHalfDim[] = {0, 3, 6, 10};
const int kMaj6[] = {0, 4, 7, 9, 14};
const int kMin6[] = {0, 3, 7, 9, 14};
const int kSus[] = {0, 5, 7, 10, 14};
const int kDom7b9[] = {0, 4, 7, 10, 13};

// Builds a Chord from a static array. The count comes from sizeof, so q must be an array, not a
// pointer.
#define CH(r, q) Chord{r, q, static_cast<int>(sizeof(q) / sizeof(q[0]))}

enum class Style { Lounge, Shuffle, Dream, Bossa, Funk, Noir };

struct Mood {
    const char* name;
    Style style;
    int tempo;
    // MIDI note of the key's root in the bass octave. For example, 41 is F for Kelvane and 33 is A
    // for Drossway and Sallowmere.
    int key;         // MIDI note of the key's root in the bass octave
    std::vector<int> scale;
    // Indexed by half bar as floor(beat / 2) modulo its size, so a list shorter than 2*bars
    // repeats. Drossway's 24 entries play three times over 36 bars.
    std::vector<Chord> chords;  // one per half bar, cycled over the piece
    int bars;
    // The fraction of the beat at which an exact off-beat eighth is placed, used by Clock::At.
    double swing;    // where the off-beat eighth falls (0.5 straight)
    // The wet level added by Reverb.
    double reverb;
    // Seeds Arrange's Rng, and in the form seed*31 + 3 or + 7, each melody phrase.
    uint32_t seed;
};

// Builds the six moods in room order; ComposeRoomMusic indexes this list by room number. The chord
// list of each mood is sized to match its bars, apart from the moods that cycle a shorter
// progression.
std::vector<Mood> Moods() {
    const std::vector<int> major = {0, 2, 4, 5, 7, 9, 11};
    const std::vector<int> dorian = {0, 2, 3, 5, 7, 9, 10};
    const std::vector<int> minor = {0, 2, 3, 5, 7, 8, 11};
    const std::vector<int> blues = {0, 3, 5, 6, 7, 10};
    const std::vector<int> aeolian = {0, 2, 3, 5, 7, 8, 10};
    // Turns one chord per bar into one per half bar by doubling each entry, so the chord lists
    // line up with Mood::chords.
    auto twice = [](std::vector<Chord> bars) {
        std::vector<Chord> half;
        for (const Chord& c : bars) {
            half.push_back(c);
            half.push_back(c);
        }
        return half;
    };
    std::vector<Mood> m;
    // Kelvane, F: A A B A.
    {
        // Each section is 8 bars, or 16 half-bar chords. A A B A gives 64 entries, which is
        // exactly 32 bars.
        std::vector<Chord> a = twice({CH(0, kMaj7), CH(9, kMin7), CH(2, kMin7), CH(7, kDom7), CH(4, kMin7),
                                      CH(9, kDom7), CH(2, kMin7), CH(7, kDom7)});
        std::vector<Chord> b = twice({CH(5, kMaj7), CH(5, kMin7), CH(4, kMin7), CH(9, kDom7), CH(2, kMin7),
                                      CH(7, kDom7), CH(0, kMaj7), CH(7, kDom7)});
        // Replaces the second half of the B section's second bar.
        b[3] = CH(10, kDom7);
        std::vector<Chord> all = a;
        all.insert(all.end(), a.begin(), a.end());
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), a.begin(), a.end());
        m.push_back({"Kelvane", Style::Lounge, 92, 41, major, all, 32, 0.64, 0.22, 11});
    }
    // Drossway, A blues, three choruses.
    {
        std::vector<Chord> c = twice({CH(0, kDom7), CH(5, kDom7), CH(0, kDom7), CH(0, kDom7), CH(5, kDom7),
                                      CH(5, kDom7), CH(0, kDom7), CH(0, kDom7), CH(7, kDom7), CH(5, kDom7),
                                      CH(0, kDom7), CH(7, kDom7)});
        m.push_back({"Drossway", Style::Shuffle, 104, 33, blues, c, 36, 0.66, 0.16, 22});
    }
    // Mirrowgate, D dorian, two bars a chord.
    {
        std::vector<Chord> c;
        // Each chord is pushed four times, two bars of half-bar entries. The 8 chords make 32
        // entries, or 16 bars, which repeat across the 24-bar piece.
        for (const Chord& x : {CH(0, kMin7), CH(8, kMaj7), CH(3, kMaj7), CH(10, kMaj6), CH(0, kMin7),
                               CH(5, kMin7), CH(8, kMaj7), CH(7, kSus)})
            for (int k = 0; k < 4; ++k)
                c.push_back(x);
        m.push_back({"Mirrowgate", Style::Dream, 76, 38, dorian, c, 24, 0.5, 0.42, 33});
    }
    // Sallowmere, A minor bossa.
    {
        std::vector<Chord> a = twice({CH(0, kMin7), CH(0, kMin7), CH(2, kHalfDim), CH(7, kDom7), CH(0, kMin7),
                                      CH(5, kMin7), CH(3, kMaj7), CH(8, kMaj7)});
        // Replaces the second half of the sixth bar of A, which is entry 11 counted from 0.
        a[11] = CH(10, kDom7);
        std::vector<Chord> b = twice({CH(5, kMin7), CH(10, kDom7), CH(3, kMaj7), CH(8, kMaj7), CH(2, kHalfDim),
                                      CH(7, kDom7), CH(0, kMin7), CH(7, kDom7b9)});
        // A B A B A is 5 sections of 16 half bars, 40 bars in all.
        std::vector<Chord> all = a;
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), a.begin(), a.end());
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), a.begin(), a.end());
        m.push_back({"Sallowmere", Style::Bossa, 128, 33, aeolian, all, 40, 0.5, 0.2, 44});
    }
    // Tarrowick, G funk.
    {
        std::vector<Chord> a = twice({CH(0, kDom7), CH(0, kDom7), CH(5, kDom7), CH(5, kDom7), CH(0, kDom7),
                                      CH(0, kDom7), CH(2, kMin7), CH(7, kDom7)});
        std::vector<Chord> b = twice({CH(5, kDom7), CH(5, kDom7), CH(0, kDom7), CH(0, kDom7), CH(7, kSus),
                                      CH(5, kDom7), CH(2, kMin7), CH(7, kDom7)});
        std::vector<Chord> all = a;
        all.insert(all.end(), a.begin(), a.end());
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), a.begin(), a.end());
        m.push_back({"Tarrowick", Style::Funk, 108, 31, dorian, all, 32, 0.5, 0.14, 55});
    }
    // Quillshore, C minor, two bars a chord.
    {
        std::vector<Chord> c;
        // 10 chords held two bars each give 40 entries, exactly the 20 bars of the piece.
        for (const Chord& x : {CH(0, kMin6), CH(8, kMaj7), CH(5, kMin7), CH(7, kDom7b9), CH(0, kMin6),
                               CH(3, kMaj7), CH(2, kHalfDim), CH(7, kDom7b9), CH(5, kMin7), CH(7, kDom7b9)})
            for (int k = 0; k < 4; ++k)
                c.push_back(x);
        m.push_back({"Quillshore", Style::Noir, 66, 36, minor, c, 20, 0.62, 0.4, 66});
    }
    return m;
}

// The chord tones of `c` nearest to and at or above `low`, as MIDI notes.
std::vector<int> Voicing(const Mood& m, const Chord& c, int low, int count) {
    // Walks octaves upward from two below the root and, within each octave, the chord's intervals
    // in order. It keeps the first `count` notes at or above `low`. For example, Fmaj7 in key 41
    // with low 53: octave 0 gives only 55 (the ninth), octave 1 gives 53, 57 and 60, and the sort
    // yields 53, 55, 57, 60.
    std::vector<int> v;
    const int root = m.key + c.root;
    for (int oct = -2; oct < 6 && static_cast<int>(v.size()) < count; ++oct)
        for (int i = 0; i < c.count && static_cast<int>(v.size()) < count; ++i) {
            const int n = root + c.tones[i] + 12 * oct;
            if (n >= low)
                v.push_back(n);
        }
    // Sorting is needed because a ninth from one octave can sit above the root and third of the
    // next, as in the example above.
    std::sort(v.begin(), v.end());
    return v;
}

bool InScale(const Mood& m, int note) {
    // Double modulo keeps the pitch class in 0..11 even when note is below key.
    const int d = ((note - m.key) % 12 + 12) % 12;
    return std::find(m.scale.begin(), m.scale.end(), d) != m.scale.end();
}

bool IsChordTone(const Mood& m, const Chord& c, int note) {
    // Compares pitch classes, so 14 matches the second and 13 the flat second in any octave.
    const int d = ((note - m.key - c.root) % 12 + 12) % 12;
    for (int i = 0; i < c.count; ++i)
        if (c.tones[i] % 12 == d)
            return true;
    return false;
}

// Searches outward by distance 0 to 11 and tries upward before downward at each distance, so ties
// go up. chordTone restricts the match to chord tones; otherwise scale tones are accepted too. If
// nothing matches within 11 semitones, the note comes back unchanged.
int Nearest(const Mood& m, const Chord& c, int note, bool chordTone) {
    for (int d = 0; d < 12; ++d)
        for (int s : {d, -d}) {
            const int n = note + s;
            if (chordTone ? IsChordTone(m, c, n) : (InScale(m, n) || IsChordTone(m, c, n)))
                return n;
        }
    return note;
}

// ---------------------------------------------------------------------------
// The arrangement.

struct Clock {
    double beat;   // seconds per beat
    double swing;  // 0.5 straight
    // Seconds at beat `b` (0-based from the start), swinging off-beat eighths.
    double At(double b) const {
        const double whole = std::floor(b);
        double frac = b - whole;
        if (std::fabs(frac - 0.5) < 1e-6)
            frac = swing;
        return (whole + frac) * beat;
    }
};

// A melody phrase from a rhythm and a contour; the same seed gives the same
// phrase, fitted to the chords under it.
void Melody(Track& tr, Rng& noise, const Mood& m, const Clock& ck, Ins ins, int firstBar, int bars,
            uint32_t seed, int low, int high, double density, double vel, double pan) {
    // The phrase's own generator is seeded from `seed`, so equal seeds repeat the same rhythm and
    // contour. `noise` is used only for the note synthesis.
    Rng rng(seed);
    // Each phrase starts in the middle of the range.
    int note = (low + high) / 2;
    for (int bar = 0; bar < bars; ++bar) {
        // In the last bar nothing rests and everything from beat 2 onward is one note held to the
        // bar line, which ends the phrase.
        const bool cadence = bar == bars - 1;
        // Rhythm of the bar: eighth-note slots that sound.
        double b = 0.0;
        while (b < 4.0) {
            const double beat = (firstBar + bar) * 4.0 + b;
            // The chord under this slot, looked up the same way as in Arrange.
            const Chord& c = m.chords[static_cast<size_t>(std::floor(beat / 2.0)) % m.chords.size()];
            // The note length in beats: half the time an eighth, otherwise a quarter (60%) or a
            // dotted quarter. It is clipped so it never crosses the bar line.
            double len = rng.Unit() < 0.5 ? 0.5 : (rng.Unit() < 0.6 ? 1.0 : 1.5);
            if (cadence && b >= 2.0)
                len = 4.0 - b;
            len = std::min(len, 4.0 - b);
            // A slot rests when a draw exceeds density. Because density is the chance to sound,
            // 0.35 leaves most slots silent.
            const bool rest = !cadence && rng.Unit() > density;
            if (!rest) {
                // The step is doubled before fitting, so the line moves in rough whole-tone steps.
                // Leaving the range resets the note to within a few semitones inside the edge.
                const int step = rng.Below(5) - 2;
                note += step * 2;
                if (note < low)
                    note = low + rng.Below(4);
                if (note > high)
                    note = high - rng.Below(4);
                // Beats 1 and 3 of the bar are strong: they snap to chord tones and play at full
                // velocity, while other notes may take scale tones and play at 82%.
                const bool strong = std::fmod(b, 1.0) < 1e-6 && (b == 0.0 || b == 2.0);
                note = Nearest(m, c, note, strong || cadence);
                const double t0 = ck.At(beat), t1 = ck.At(beat + len);
                // The sounding length is 92% of the slot, measured through the clock so swung
                // slots keep their length.
                Note(tr, noise, ins, t0, (t1 - t0) * 0.92, note, vel * (strong ? 1.0 : 0.82), pan);
            }
            b += len;
        }
    }
}

// A chord held for `beats` beats from beat `b0`, its notes rolled a little
// and spread left and right.
void HeldChord(Track& tr, Rng& rng, const Mood& m, const Clock& ck, Ins ins, const Chord& c, int low,
               double b0, double beats, double vel, double roll, double spread) {
    // Four notes from `low` upward. Note i starts i*roll seconds late and alternates left and
    // right of centre by `spread`.
    const std::vector<int> v = Voicing(m, c, low, 4);
    for (size_t i = 0; i < v.size(); ++i)
        Note(tr, rng, ins, ck.At(b0) + roll * static_cast<double>(i), ck.beat * beats, v[i], vel,
             i % 2 ? spread : -spread);
}

void Arrange(Track& tr, const Mood& m) {
    // One generator drives the whole arrangement in bar order. Any added or reordered call changes
    // every later draw, and so every later note.
    Rng rng(m.seed);
    const Clock ck{60.0 / m.tempo, m.swing};
    const int beats = m.bars * 4;
    // The chord at a beat, indexed by half bar and wrapped. On the last bar, `next` wraps to the
    // first chord, so the walking bass approaches the loop's start.
    auto chordAt = [&](double beat) -> const Chord& {
        return m.chords[static_cast<size_t>(std::floor(beat / 2.0)) % m.chords.size()];
    };
    for (int bar = 0; bar < m.bars; ++bar) {
        const double b0 = bar * 4.0;
        const Chord& c1 = chordAt(b0);
        const Chord& c2 = chordAt(b0 + 2.0);
        const Chord& next = chordAt(b0 + 4.0);
        const int root1 = m.key + c1.root, root2 = m.key + c2.root;
        switch (m.style) {
        case Style::Lounge: {
            // Charleston comping on the electric piano.
            for (auto [b, c] : {std::pair<double, const Chord*>{0.0, &c1}, {1.5, &c1}, {2.0, &c2}, {3.5, &c2}}) {
                // The comping hits on beats 3 and 4-and are dropped at random (60% and 50%). The
                // draw is made only at those positions because of the short-circuit.
                if ((b == 2.0 && rng.Unit() < 0.6) || (b == 3.5 && rng.Unit() < 0.5))
                    continue;
                // Voiced from F3 (53) upward. Each note is rolled by 6 ms, the downbeat is held
                // 0.9 s, and the pushes are held 0.35 s.
                const std::vector<int> v = Voicing(m, *c, 53, 4);
                for (size_t i = 0; i < v.size(); ++i)
                    Note(tr, rng, Ins::EPiano, ck.At(b0 + b) + 0.006 * i, b == 0.0 ? 0.9 : 0.35, v[i], 0.16,
                         -0.25);
            }
            // Walking bass: root, chord tones, an approach to the next root.
            const int nextRoot = m.key + next.root;
            // Root, a chord tone near a third to a fifth above, the fifth of the second chord, and
            // a chromatic approach one semitone above or below the next root.
            const std::vector<int> walk = {root1, Nearest(m, c1, root1 + 4 + rng.Below(3), true),
                                           Nearest(m, c2, root2 + 7, true),
                                           nextRoot + (rng.Unit() < 0.5 ? 1 : -1)};
            for (int k = 0; k < 4; ++k) {
                int n = walk[k];
                while (n > 50) n -= 12;
                while (n < 31) n += 12;
                Note(tr, rng, Ins::Bass, ck.At(b0 + k), ck.beat * 0.9, n, 0.55, 0.1);
            }
            // Brushes and ride.
            for (double b : {0.0, 1.0, 1.5, 2.0, 3.0, 3.5})
                Hit(tr, rng, Drum::Ride, ck.At(b0 + b), std::fmod(b, 1.0) > 0 ? 0.10 : 0.15, 0.35);
            Hit(tr, rng, Drum::Brush, ck.At(b0 + 1.0), 0.22, -0.2);
            Hit(tr, rng, Drum::Brush, ck.At(b0 + 3.0), 0.22, -0.2);
            Hit(tr, rng, Drum::Kick, ck.At(b0), 0.16);
            break;
        }
        case Style::Shuffle: {
            const std::vector<int> v = Voicing(m, c1, 55, 4);
            for (double b : {0.0, 2.0})
                for (size_t i = 0; i < v.size(); ++i)
                    Note(tr, rng, Ins::Organ, ck.At(b0 + b), ck.beat * 1.85, Voicing(m, b == 0 ? c1 : c2, 55, 4)[i],
                         0.07, -0.3);
            // Boogie bass in swung eighths.
            const int pattern[8] = {0, 4, 7, 9, 10, 9, 7, 4};
            for (int k = 0; k < 8; ++k) {
                const int root = k < 4 ? root1 : root2;
                // The boogie figure climbs and falls over the chord root in swung eighths: the
                // first four notes use the first chord's root, the last four the second's.
                Note(tr, rng, Ins::Bass, ck.At(b0 + k * 0.5), ck.beat * 0.42, root + pattern[k], 0.42, 0.1);
            }
            for (int k = 0; k < 8; ++k)
                Hit(tr, rng, Drum::Hat, ck.At(b0 + k * 0.5), k % 2 ? 0.06 : 0.10, 0.3);
            Hit(tr, rng, Drum::Kick, ck.At(b0), 0.4);
            Hit(tr, rng, Drum::Kick, ck.At(b0 + 2.0), 0.32);
            Hit(tr, rng, Drum::Snare, ck.At(b0 + 1.0), 0.22, -0.1);
            Hit(tr, rng, Drum::Snare, ck.At(b0 + 3.0), 0.22, -0.1);
            break;
        }
        case Style::Dream: {
            if (bar % 2 == 0) {
                // Every other bar, a chord is held for 7.6 beats so it almost fills the two bars
                // it spans, with a long bass root under it.
                HeldChord(tr, rng, m, ck, Ins::Pad, c1, 50, b0, 7.6, 0.09, 0.02, 0.5);
                // The root drops an octave when it is above 45.
                Note(tr, rng, Ins::Bass, ck.At(b0), ck.beat * 7.0, root1 > 45 ? root1 - 12 : root1, 0.35, 0.0);
            }
            // Bell arpeggio, up two octaves and back.
            const std::vector<int> arp = Voicing(m, c1, 62, 7);
            for (int k = 0; k < 8; ++k) {
                // Arpeggio indices 0, 2, 4, 6 rising, then 6, 4, 2, 0 falling. Pans step through
                // -0.525, -0.175, 0.175 and 0.525 in each half.
                const int idx = k < 4 ? k * 2 % 7 : (14 - k * 2) % 7;
                Note(tr, rng, Ins::Bell, ck.At(b0 + k * 0.5), ck.beat * 0.45, arp[static_cast<size_t>(idx)],
                     k == 0 ? 0.13 : 0.08, (k % 4 - 1.5) * 0.35);
            }
            for (int k = 0; k < 8; ++k)
                Hit(tr, rng, Drum::Shaker, ck.At(b0 + k * 0.5), k % 2 ? 0.022 : 0.034, 0.4);
            break;
        }
        case Style::Bossa: {
            // Nylon guitar: bass on one and three, chords in the partido-alto
            // pattern of eighths across two bars.
            const int partido[2][4] = {{0, 3, 5, -1}, {1, 4, 6, -1}};
            for (int i = 0; i < 4 && partido[bar % 2][i] >= 0; ++i) {
                // Eighth positions 4 and above get an extra half beat. Even bars strike at beats
                // 0, 1.5 and 3; odd bars at 0.5, 2.5 and 3.5. The -1 entries end each row.
                const double b = partido[bar % 2][i] * 0.5 + (partido[bar % 2][i] >= 4 ? 0.5 : 0.0);
                const Chord& c = b < 2.0 ? c1 : c2;
                const std::vector<int> v = Voicing(m, c, 57, 4);
                for (size_t k = 0; k < v.size(); ++k)
                    Note(tr, rng, Ins::Pluck, ck.At(b0 + b) + 0.012 * k, ck.beat * 0.6, v[k], 0.22, -0.3);
            }
            Note(tr, rng, Ins::Bass, ck.At(b0), ck.beat * 1.4, root1, 0.5, 0.05);
            // The second bass note is the fifth above the root, or the fifth below once that would
            // pass 52. A root of 38 gives 45.
            Note(tr, rng, Ins::Bass, ck.At(b0 + 2.0), ck.beat * 1.4, root2 + 7 > 52 ? root2 - 5 : root2 + 7, 0.45, 0.05);
            // A two-bar rim pattern in eighth positions: even bars at beats 0, 1.5 and 3, odd bars
            // at 1 and 2. The -1 ends the row.
            const int clave[2][3] = {{0, 3, 6}, {2, 4, -1}};
            for (int i = 0; i < 3 && clave[bar % 2][i] >= 0; ++i)
                Hit(tr, rng, Drum::Rim, ck.At(b0 + clave[bar % 2][i] * 0.5), 0.18, 0.25);
            for (int k = 0; k < 8; ++k)
                Hit(tr, rng, Drum::Shaker, ck.At(b0 + k * 0.5), k % 2 ? 0.04 : 0.065, 0.45);
            Hit(tr, rng, Drum::Kick, ck.At(b0), 0.22);
            Hit(tr, rng, Drum::Kick, ck.At(b0 + 1.5), 0.14);
            Hit(tr, rng, Drum::Kick, ck.At(b0 + 2.0), 0.2);
            break;
        }
        case Style::Funk: {
            const double bassAt[6] = {0.0, 0.75, 1.5, 2.5, 3.0, 3.5};
            // Semitone offsets over the chord root: root, octave, root, flat seventh, fifth,
            // octave. Hits before beat 2 use the first chord.
            const int bassStep[6] = {0, 12, 0, 10, 7, 12};
            for (int k = 0; k < 6; ++k) {
                const int root = bassAt[k] < 2.0 ? root1 : root2;
                Note(tr, rng, Ins::Bass, ck.At(b0 + bassAt[k]), ck.beat * 0.22, root + bassStep[k], 0.55, 0.0);
            }
            const double clavAt[5] = {0.5, 1.25, 1.75, 2.5, 3.25};
            for (double b : clavAt) {
                // Three-note clavinet stabs voiced from 58, on off-beat sixteenths and eighths.
                const std::vector<int> v = Voicing(m, b < 2.0 ? c1 : c2, 58, 3);
                for (int n : v)
                    Note(tr, rng, Ins::Clav, ck.At(b0 + b), ck.beat * 0.18, n, 0.11, 0.35);
            }
            for (int k = 0; k < 16; ++k) {
                const double b = k * 0.25;
                // Sixteenth hats with accents on the eighths; the fifteenth sixteenth, beat 3.5,
                // opens.
                if (k == 14)
                    Hit(tr, rng, Drum::OpenHat, ck.At(b0 + b), 0.12, 0.3);
                else
                    Hit(tr, rng, Drum::Hat, ck.At(b0 + b), k % 2 ? 0.05 : 0.09, 0.3);
            }
            Hit(tr, rng, Drum::Kick, ck.At(b0), 0.5);
            Hit(tr, rng, Drum::Kick, ck.At(b0 + 0.75), 0.35);
            Hit(tr, rng, Drum::Kick, ck.At(b0 + 2.5), 0.42);
            Hit(tr, rng, Drum::Snare, ck.At(b0 + 1.0), 0.38, -0.05);
            Hit(tr, rng, Drum::Snare, ck.At(b0 + 3.0), 0.38, -0.05);
            for (double g : {1.75, 2.25, 3.75})
                if (rng.Unit() < 0.6)
                    Hit(tr, rng, Drum::Ghost, ck.At(b0 + g), 0.4, -0.05);
            break;
        }
        case Style::Noir: {
            if (bar % 2 == 0)
                HeldChord(tr, rng, m, ck, Ins::DarkPad, c1, 45, b0, 7.7, 0.12, 0.03, 0.4);
            Note(tr, rng, Ins::Bass, ck.At(b0), ck.beat * 1.8, root1, 0.5, 0.05);
            // The second bass note is the chord tone nearest the fifth, dropped an octave when
            // that stays at or above 28. For a C minor chord with root 36: Nearest(43) = 43, which
            // drops to 31.
            Note(tr, rng, Ins::Bass, ck.At(b0 + 2.0), ck.beat * 1.8, Nearest(m, c2, root2 + 7, true) - 12 >= 28
                                                                          ? Nearest(m, c2, root2 + 7, true) - 12
                                                                          : root2 + 7,
                 0.42, 0.05);
            Hit(tr, rng, Drum::Brush, ck.At(b0 + 1.0), 0.16, -0.2);
            Hit(tr, rng, Drum::Brush, ck.At(b0 + 3.0), 0.16, -0.2);
            for (double b : {0.0, 1.0, 1.5, 2.0, 3.0})
                Hit(tr, rng, Drum::Ride, ck.At(b0 + b), 0.06, 0.35);
            break;
        }
        }
    }
    (void)beats;
    // The tune: phrases of eight bars in the form A A B A (a rest in the
    // first eight bars of the dreamy piece, which is mostly texture).
    struct Lead {
        Ins ins;
        int low, high;
        double density, vel, pan;
    };
    // A default that each case below replaces, one case per style.
    Lead lead{Ins::Vibes, 65, 84, 0.7, 0.16, 0.25};
    switch (m.style) {
    case Style::Lounge: lead = {Ins::Vibes, 65, 84, 0.7, 0.15, 0.25}; break;
    case Style::Shuffle: lead = {Ins::Pluck, 57, 76, 0.65, 0.30, 0.3}; break;
    case Style::Dream: lead = {Ins::Flute, 69, 86, 0.35, 0.07, 0.1}; break;
    case Style::Bossa: lead = {Ins::Flute, 67, 86, 0.6, 0.11, 0.2}; break;
    case Style::Funk: lead = {Ins::Brass, 62, 79, 0.55, 0.08, -0.15}; break;
    case Style::Noir: lead = {Ins::Vibes, 60, 79, 0.45, 0.16, 0.2}; break;
    }
    // Phrases are 12 bars for the blues and 8 otherwise. The integer division leaves any remaining
    // bars without a lead: Quillshore's 20 bars get two phrases, and bars 16 to 19 are
    // accompaniment only.
    const int phraseBars = m.style == Style::Shuffle ? 12 : 8;
    const int phrases = m.bars / phraseBars;
    for (int p = 0; p < phrases; ++p) {
        // The dreamy piece has no lead in its first phrase.
        if (m.style == Style::Dream && p == 0)
            continue;
        // Every fourth phrase, starting with the third, takes a different seed, giving A A B A.
        // The repeated A phrases share a seed, so their rhythm and contour repeat, although
        // Nearest may fit notes differently under other chords.
        const bool bridge = (p % 4) == 2;
        Melody(tr, rng, m, ck, lead.ins, p * phraseBars, phraseBars, m.seed * 31 + (bridge ? 7 : 3),
               lead.low, lead.high, lead.density, lead.vel, lead.pan);
    }
}

// A small stereo reverb (parallel combs into series all-passes per side),
// run over two turns of the loop so that its tail wraps into the start.
void Reverb(Track& tr, double wet) {
    // The reverb runs over the left and right channels separately, each with its own slightly
    // different delay lengths, so the two sides decorrelate.
    const size_t n = tr.Size();
    const int combL[4] = {1116, 1188, 1277, 1356}, combR[4] = {1139, 1211, 1300, 1379};
    const int apL[2] = {556, 441}, apR[2] = {579, 464};
    for (int side = 0; side < 2; ++side) {
        std::vector<double>& x = side == 0 ? tr.left : tr.right;
        std::vector<std::vector<double>> comb(4), ap(2);
        size_t ci[4] = {}, ai[2] = {};
        double damp[4] = {};
        for (int k = 0; k < 4; ++k)
            comb[k].assign(static_cast<size_t>((side == 0 ? combL : combR)[k] / 2), 0.0);
        for (int k = 0; k < 2; ++k)
            ap[k].assign(static_cast<size_t>((side == 0 ? apL : apR)[k] / 2), 0.0);
        std::vector<double> out(n, 0.0);
        // Two turns over the loop. The first fills the delay lines; only the second is kept, so
        // the tail from the loop's end is already present at its start.
        for (size_t i = 0; i < 2 * n; ++i) {
            // The dry signal enters at 20%.
            const double in = x[i % n] * 0.2;
            double s = 0.0;
            for (int k = 0; k < 4; ++k) {
                const double y = comb[k][ci[k]];
                // A one-pole low-pass in each comb's feedback: high frequencies fade faster than
                // lows, with 0.82 feedback setting the decay length.
                damp[k] = y * 0.7 + damp[k] * 0.3;
                comb[k][ci[k]] = in + damp[k] * 0.82;
                ci[k] = (ci[k] + 1) % comb[k].size();
                s += y;
            }
            for (int k = 0; k < 2; ++k) {
                const double b = ap[k][ai[k]];
                // An all-pass stage with gain 0.5 that diffuses the comb sum without colouring its
                // spectrum.
                ap[k][ai[k]] = s + b * 0.5;
                s = b - s;
                ai[k] = (ai[k] + 1) % ap[k].size();
            }
            if (i >= n)
                out[i - n] = s;
        }
        // Only the wet signal was built in `out`; it is mixed into the dry channel at `wet`.
        for (size_t i = 0; i < n; ++i)
            x[i] += wet * out[i];
    }
}

// Interleaved 16-bit stereo, brought to one loudness as heard in every room
// (A-weighted RMS over the whole loop, -32 dB of full scale), well below the
// sound effects, the peak under full scale.
std::vector<int16_t> Master(Track& tr) {
    const size_t n = tr.Size();
    // No DC, no rumble below the bass.
    for (std::vector<double>* ch : {&tr.left, &tr.right}) {
        // A 28 Hz high-pass per channel removes DC and subsonic content.
        HighPass hp(28.0, kRate);
        // Run one turn first so the filter is settled at the seam.
        for (size_t i = 0; i < n; ++i)
            hp((*ch)[i]);
        for (double& v : *ch)
            v = hp(v);
    }
    double sum = 0.0, peak = 1e-9;
    for (const std::vector<double>* ch : {&tr.left, &tr.right}) {
        // The A-weighting filter is warmed with one turn in the same way before it measures.
        synth::AWeighting weigh(kRate);
        for (size_t i = 0; i < n; ++i)
            weigh((*ch)[i]);
        for (size_t i = 0; i < n; ++i) {
            const double heard = weigh((*ch)[i]);
            sum += heard * heard;
            peak = std::max(peak, std::fabs((*ch)[i]));
        }
    }
    // Mean square over both channels. The tiny offset, like peak's 1e-9 start, keeps a silent loop
    // from dividing by zero.
    const double rms = std::sqrt(sum / (2.0 * static_cast<double>(n)) + 1e-12);
    // 0.0251 is -32 dB of full scale. The gain meets that loudness unless the peak would then pass
    // 0.85. For example, rms 0.1 and peak 0.6 give min(0.251, 1.417) = 0.251.
    const double gain = std::min(0.0251 / rms, 0.85 / peak);
    std::vector<int16_t> pcm(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // Each sample is clamped to [-1, 1], scaled by 32767 and rounded, and written as
        // interleaved left-right pairs.
        pcm[2 * i] = static_cast<int16_t>(std::lround(std::clamp(tr.left[i] * gain, -1.0, 1.0) * 32767.0));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(tr.right[i] * gain, -1.0, 1.0) * 32767.0));
    }
    return pcm;
}

std::vector<int16_t> Compose(const Mood& m) {
    // Samples per beat are rounded to a whole number. At 92 bpm this gives 14380, and 32 bars of 4
    // beats make 1,840,640 samples, about 83.5 s.
    const size_t perBeat = static_cast<size_t>(std::lround(kRate * 60.0 / m.tempo));
    Track tr(perBeat * static_cast<size_t>(m.bars) * 4);
    // The order matters: Reverb needs the arranged notes, and Master measures loudness on the
    // reverberated mix.
    Arrange(tr, m);
    Reverb(tr, m.reverb);
    return Master(tr);
}

}  // namespace

// Sets the folder AddRoomMusic reads and writes. An empty folder turns off cache lookups.
void SetMusicCacheFolder(const std::string& folder) { g_CacheFolder = folder; }

std::vector<int16_t> ComposeRoomMusic(int room) {
    // The room number is the index into the mood list: room 0 is Kelvane. Any index outside the
    // list returns an empty vector, which AddRoomMusic reports as an error.
    const std::vector<Mood> moods = Moods();
    if (room < 0 || room >= static_cast<int>(moods.size()))
        return {};
    return Compose(moods[static_cast<size_t>(room)]);
}

bool AddRoomMusic(int room, const char* name, ArkWriter& ark) {
    // The cache key: the composer's version and the encoder's settings. Any
    // change to the composition or the synthesis must change kComposer.
    const char* kComposer = "composer 4; vorbis vbr 0.25 stereo 22050";
    // Hashes the composer string, the encoder version and the piece name. Changing any of them
    // gives a new file name, which forces a fresh encoding.
    assets::ContentHash key;
    key.Add(kComposer);
    key.Add(kVorbisEncoderVersion);
    key.Add(name);
    const std::string file = std::string(name) + "-" + key.Hex() + ".ogg";
    std::vector<uint8_t> ogg;
    // A cache hit skips composing and encoding entirely. A miss, or no cache folder, falls through
    // to a full render.
    if (g_CacheFolder.empty() || !assets::ReadCacheFile(g_CacheFolder + "/" + file, ogg)) {
        const std::vector<int16_t> pcm = ComposeRoomMusic(room);
        if (pcm.empty()) {
            std::fprintf(stderr, "cqx-assets: no music for room %d\n", room);
            return false;
        }
        std::vector<float> samples(pcm.size());
        // Divides by 32768 so 16-bit samples map into [-1, 1) for the encoder.
        for (size_t i = 0; i < pcm.size(); ++i)
            samples[i] = pcm[i] / 32768.0f;
        // Stereo at the render rate with quality 0.25. The seed-like argument is a fixed value
        // offset by the room number.
        ogg = EncodeVorbis(samples, 2, kRate, 0.25f, 0x43510000 + room, name);
        if (ogg.empty()) {
            std::fprintf(stderr, "cqx-assets: cannot encode the music of %s\n", name);
            return false;
        }
        // The cache is pruned only after the new file is written. The error_code overloads report
        // failures in ec instead of throwing, so a failed listing or removal does not stop the
        // build.
        if (assets::WriteCacheFile(g_CacheFolder, file, ogg)) {
            // Older encodings of this piece are of no further use.
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(g_CacheFolder, ec)) {
                const std::string other = e.path().filename().string();
                // Removes other files whose names start with this piece's name and a dash, keeping
                // the one just written.
                if (other.rfind(std::string(name) + "-", 0) == 0 && other != file)
                    std::filesystem::remove(e.path(), ec);
            }
        }
    }
    // The archive entry is named after the piece alone, without the hash; the result is whatever
    // the archive writer returns.
    return ark.Add(std::string(name) + ".ogg", std::move(ogg));
}
