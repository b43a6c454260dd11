// The millisecond stopwatch over the platform tick count, and the input
// object the screens and the movie player are given.
#pragma once

#include <cstdint>

class ssTimer {
public:
    // A new timer counts from 0 at once.
    ssTimer() { Start(); }
    virtual ~ssTimer() = default;

    virtual uint32_t Now();
    virtual void Reset() {
        m_Running = 0;
        m_LastLap = 0;
    }
    virtual void Start() {
        m_Start = Now();
        m_Running = 1;
    }
    // The elapsed time keeps growing after a stop.
    virtual void Stop() { m_Running = 0; }
    // Jumps the elapsed time ahead by 100 ms.
    virtual void Advance() { m_Start -= 100; }
    virtual uint32_t Time() { return Now(); }
    virtual uint32_t Elapsed() { return Now() - m_Start; }
    virtual uint32_t Lap() {
        const uint32_t t = Now();
        const uint32_t lap = t - m_LastLap;
        m_LastLap = t;
        return lap;
    }

    uint8_t m_Running = 0;
    uint32_t m_LastLap = 0;
    uint32_t m_Start = 0;  // tick count that counts as time 0
    uint32_t m_Unit = 1;
};

// A wait record of a modal wait: the wait ends when its first word is set.
struct ssWaitRecord {
    uint32_t words[3] = {0, 0, 0};
};
using ssWaitFn = ssWaitRecord* (*)(ssWaitRecord* record);

class ssInput {
public:
    virtual ~ssInput() = default;
    int Init(uintptr_t window) {
        m_Window = window;
        return 0;
    }
    int Dispatch(ssWaitRecord* record) {
        if (m_Wait != nullptr)
            m_Wait(record);
        return 0;
    }

    uintptr_t m_Window = 0;
    ssWaitFn m_Wait = nullptr;
};
