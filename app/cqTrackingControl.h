// cqTrackingControl: the tracking lines of practice. It strikes the lined-up
// shot silently, runs the trial simulation a few events per call and turns
// the recorded ball motion into one coloured polyline per ball, kept in a
// display vertex buffer the scene renderer draws.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/ssGfxTypes.h"
#include "pool/cqPool.h"
#include "pool/cqPoolTypes.h"
#include "pool/cqSceneTypes.h"
#include "app/cqControl.h"

struct ssVertexBuffer;

class cqTrackingControl : public cqControl, public cqSceneOverlay {
public:
    static constexpr uint32_t kBlock = 128;   // points per growth step
    static constexpr int kEventsPerStep = 5;

    // Where a ball's current path segment began.
    struct SegmentStart {
        uint32_t time = 0;
        int32_t pos[3] = {};
        int32_t speed = 0;
        int32_t dir[3] = {};
        int32_t spin = 0;
        int32_t axis[3] = {};
    };

    cqTrackingControl() = default;
    ~cqTrackingControl() override;

    int Init(cqControl* parent, ssDisplayS16* display, ssWaveOut* audio, EventWaitFn wait) override;
    uint32_t Update(const ssEvent& ev) override;
    uint32_t OnSpecialRequest(const ssEvent& ev) override;
    uint32_t OnCommandRequest(const ssEvent& ev) override;
    uint32_t OnFinishRequest(uint32_t code) override;

    // Strikes the shot with the power kept for tracking and restarts the
    // tracks.
    void Begin();
    // Up to five events; 0 when the trial is over (nothing moves).
    int Step();
    // Draws every ball's track (the scene renderer calls it while tracking
    // lines are shown).
    void Draw() override;

    // The power of the trial shot (the power slider's), kept apart from the
    // undo copy so a replay strikes the real shot's power.
    int32_t m_Power = 0;
    // Shown by the scene renderer while set: a run has begun and the game
    // control (when there is one) has tracking lines switched on.
    uint8_t m_Shown = 0;
    bool Shown() const override;

    SegmentStart m_Segment[16];
    uint8_t m_BallCounter = 0;
    uint32_t m_SimTime = 0;
    ssLineStrip m_Tracks[16] = {};
    std::vector<uint16_t> m_Indices[16];
    std::vector<ssVertex> m_Vertices[16];
    ssVertexBuffer* m_Buffers[16] = {};
    uint32_t m_Colours[9] = {};
    bool m_Begun = false;
    // The trial's frames: the game's recorded shot stays as it was played,
    // for the undo's rewind to run backwards.
    cqShotRecording m_Recording;

private:
    void StartTrack(int ball, const int32_t pos[3]);
    void AddPoint(int ball, int32_t x, int32_t z);
    void AddCurve(int ball, const cqBallState& cur);
    void RecordStep();
    void TakeSegment(int ball, const cqBallState& s);
};
