// The game's random numbers: the runtime's classic generator, our own so
// that results repeat on every build. Values are 0..0x7FFF.
#pragma once

#include <cstdint>

class ssRand {
public:
    explicit ssRand(uint32_t seed = 1) : m_State(seed) {}
    void Seed(uint32_t seed) { m_State = seed; }
    uint32_t State() const { return m_State; }
    int Next() {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int>((m_State >> 16) & 0x7FFF);
    }

private:
    uint32_t m_State;
};

// The program-wide generator, seeded once at start-up.
ssRand& GlobalRand();
inline void SeedRand(uint32_t seed) { GlobalRand().Seed(seed); }
inline int Rand() { return GlobalRand().Next(); }
