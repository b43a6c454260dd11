// The game's thirteen sound effects: loaded into the audio device once at
// start-up from the UI archive, and played for the game object, which sends
// its effects here (its sound sink).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pool/cqPoolTypes.h"

class ssAudio;
class ssArchive;

// Effect ids, in the order of loading.
enum : int {
    cqSoundRack = 0,
    cqSoundBall = 1,     // + level 0-2
    cqSoundCue = 4,      // + level
    cqSoundRail = 7,     // + level
    cqSoundPocket = 10,  // + level
    cqSoundCount = 13,
};

// The member names, by id.
extern const char* const cqSoundFiles[cqSoundCount];

// Checks a canonical 44-byte-header WAV of 8-bit unsigned mono at 8000 Hz
// and finds its samples: false for anything else or for a data length that
// runs past the member.
bool cqParseEffectWav(const uint8_t* data, size_t size, const uint8_t*& samples, uint32_t& bytes);

class cqSoundBank : public cqSoundSink {
public:
    // Registers the thirteen effects with the device, in id order; a missing
    // or damaged file gets an empty effect so that the ids stay put.
    // Returns the number of effects that loaded.
    int LoadSounds(ssAudio* audio, ssArchive* archive, const char16_t* uiArchive);
    int PlaySound(int id, int delay) override;
    int GetLatencyMs() override;
    void StopSounds() override;
    void NotifyAudio(uint32_t value);

    ssAudio* m_Audio = nullptr;
};
