// The input event handed from the window procedure to the game flow.
#pragma once

#include <cstdint>

struct ssEvent {
    uint32_t message = 0;  // window-message number; 0 for an event without input
    uint32_t wParam = 0;
    uint32_t lParam = 0;
    uint32_t time = 0;     // application clock, ms
};
static_assert(sizeof(ssEvent) == 16);

enum ssEventMessage : uint32_t {
    ssMsgNone = 0,
    ssMsgPaint = 15,
    ssMsgKeyDown = 256,
    ssMsgKeyUp = 257,
    ssMsgTick = 275,
    ssMsgStylusMove = 512,
    ssMsgStylusDown = 513,
    ssMsgStylusUp = 514,
};

// The lParam bit of a key-down that a frame tick makes for a key still held
// (the platform's previous-key-state bit): the key went down before, so this
// is no new press. A press from the platform has it clear.
constexpr uint32_t ssKeyWasDown = 0x40000000;

// Game-flow states.
enum cqAppState : uint32_t {
    cqStateNone = 0,
    cqStateQuit = 1,
    cqStateInMatch = 2,
    cqStateMenus = 3,
    cqStateAllocate = 4,
    cqStateMovie = 5,
    cqStateStartMatch = 7,
    cqStateAfterMovie = 8,
    cqStateMovieReady = 9,
    cqStateTitle1 = 10,
    cqStateTitle2 = 11,
};
