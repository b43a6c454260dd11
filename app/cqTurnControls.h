// The two children that run on the frame tick: the ball motion of a shot
// (or its rewind) and the computer's turn (think, slide the cue ball, swing
// the cue, pre-stroke, strike; also the replay of the last shot).
#pragma once

#include <cstdint>

#include "app/cqControl.h"

class cqBallMotionControl : public cqControl {
public:
    uint32_t OnSpecialRequest(const ssEvent& ev) override;
    uint32_t OnCommandRequest(const ssEvent& ev) override;
    uint32_t OnFinishRequest(uint32_t code) override;
    uint32_t Update(const ssEvent& ev) override;
    // Simulates the rest of the shot and shows its last frame.
    uint32_t Finish(uint32_t code);

    uint8_t m_Rewind = 0;
};

class cqComputerControl : public cqControl {
public:
    uint32_t OnSpecialRequest(const ssEvent& ev) override;
    uint32_t OnCommandRequest(const ssEvent& ev) override;
    uint32_t OnFinishRequest(uint32_t code) override;
    uint32_t Update(const ssEvent& ev) override;
    // The camera of the computer's turn, by the opponent-view preference.
    void SetupCamera();

    int32_t m_TurnYaw = 0;
    uint32_t m_Room = 0;
    uint32_t m_LastSearchCount = 0;

private:
    // True once for each of the frame timer's frames (always without a
    // timer): the turn takes one step a frame, whatever else comes between.
    bool NewTimerFrame();
    bool m_Stepped = false;
    uint32_t m_SteppedFrame = 0;
};
