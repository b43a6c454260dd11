// cqPool: the game object. One plain object holding the table, the sixteen
// balls, the match state, the recorded shot and the physics workspaces;
// its methods are the physics, playback and (in later files) the rules and
// the computer player.
//
// The ball physics is event driven: between events every ball follows a
// closed-form law of its motion state; the next event (own state change,
// table contact or ball contact) is predicted exactly, all balls are moved
// to it, the contacts are resolved and one frame is recorded into the ring.
// All arithmetic is integer fixed point (see base/FixedMath.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pool/cqMatch.h"
#include "pool/cqAi.h"
#include "pool/cqPoolTypes.h"
#include "pool/cqReferee.h"
#include "pool/cqStrokeSampler.h"
#include "pool/cqSceneTypes.h"

class cqMain;
class ssDisplay;
class ssWaveOut;
class ssArchive;
class ssFont;
class cqRoom;
class cqModel;
struct cqHalfSpace;
class cqTableModel;
class cqControl;
class cqView;
class cqBallSprite;
class ssImageStrip;

// Simulation time: u32 count of 2^-24 s.
constexpr uint32_t cqSimPerSecond = 16777216;
constexpr uint32_t cqSimPerPlayTick = 67108;   // one 4 ms play tick
constexpr uint32_t cqSimThirtieth = 559241;    // 1/30 s
constexpr uint32_t cqTimeNone = 0xFFFFFFFFu;   // no event / pair entry to compute
constexpr uint32_t cqTimeNoContact = 0xFFFFFFFEu;  // pair entry: no contact

// Safety limits of one shot. No layout may hang the game or the computer
// player: past these every ball is stopped where it is and the shot ends.
constexpr int cqMaxEventsPerShot = 20000;
constexpr int cqMaxZeroTimeEvents = 400;            // consecutive delta-0 events
constexpr uint32_t cqMaxShotTime = 100u * cqSimPerSecond;  // 100 s of play

constexpr int cqHandledMax = 64;   // entries of the handled-pair list

// The quartic contact problem f(t) = |P + V t + A t^2 / 2|^2 - R^2, its
// coefficients in 24.8 (t in seconds), solved for the first root.
struct cqQuartic {
    int64_t a[5];          // a0..a4
    uint8_t zeroFlag;      // a root exactly at 0 counts (bisection)
    uint8_t iterations;
};
// Builds the coefficients from relative position, velocity and
// acceleration (x and z of 16.16 values) and the contact radius.
void cqBuildQuartic(cqQuartic& q, const int32_t p[3], const int32_t v[3],
                    const int32_t a[3], int32_t radius);
int64_t cqQuarticValue(const cqQuartic& q, uint32_t t);
int64_t cqQuarticSlope(const cqQuartic& q, uint32_t t);
// Contact time (simulation units from now) below the horizon, or cqTimeNone.
// full = false: Newton from 0 only.
uint32_t cqSolveContactTime(cqQuartic& q, uint32_t horizon, bool full);
// Number of solver calls made so far (for the benchmarks).
extern uint64_t g_cqSolverCalls;

// Called by cqPool::RunShot after every processed event (the batch is the
// one just resolved) and once at the end with final = true.
using cqShotHook = void (*)(void* context, const class cqPool& pool, bool final);

// A shot recording apart from the game's own: a frame ring of its own and the
// bookkeeping of the frames in it. A silent run whose frames must not replace
// the recorded shot (the one rewind plays backwards) swaps one in for its
// work and back out after it (cqPool::SwapRecording).
struct cqShotRecording {
    cqShotRecording() = default;
    cqShotRecording(const cqShotRecording&) = delete;
    cqShotRecording& operator=(const cqShotRecording&) = delete;
    std::vector<cqBallState> ring = std::vector<cqBallState>(cqRingRecords);
    cqBallState* frames = ring.data();
    uint32_t frameStart[256] = {};
    uint32_t curRec = 0, nextRec = 16;
    uint32_t lastFrameNo = 0, nextFrameNo = 1;
    uint32_t framesBuffered = 1, framesRecorded = 1;
    uint8_t noReplay = 1;
};

class cqPool {
public:
    cqPool();
    cqPool(const cqPool&) = delete;
    cqPool& operator=(const cqPool&) = delete;

    // ---- links to the application ----------------------------------------
    cqMain* m_Main = nullptr;
    cqClockSource* m_Clock = nullptr;
    cqSoundSink* m_Sound = nullptr;
    ssWaveOut* m_Audio = nullptr;
    ssArchive* m_Archive = nullptr;
    ssFont* m_Fonts[2] = {nullptr, nullptr};
    ssDisplay* m_Display = nullptr;
    cqRoom* m_Room = nullptr;
    cqModel* m_CueModel = nullptr;
    cqTableModel* m_TableModel = nullptr;
    cqControl* m_RootControl = nullptr;
    cqView* m_View = nullptr;
    cqBallSprite* m_BallSprites[16] = {};

    // The projection's focal length in pixels (written by the display's
    // perspective set-up) and the frame's size and half sizes in pixels,
    // given at start-up.
    int32_t m_Focal = 0;
    int32_t m_FrameWidth = 0, m_FrameHeight = 0;
    int32_t m_FrameHalfWidth = 0, m_FrameHalfHeight = 0;

    void SetClock(cqClockSource* clock) { m_Clock = clock; }
    void SetSoundSink(cqSoundSink* sink) { m_Sound = sink; }
    // The 256-frame ring (4096 records) belongs to the caller.
    void SetFrameRing(cqBallState* ring) { m_Ring = ring; }

    // ---- computer-player tables --------------------------------------------
    uint16_t m_ScoreLadder1[16];
    uint16_t m_ScoreLadder2[17];
    int16_t m_MakeChance[310] = {};
    uint32_t m_MakeChanceScale[18];

    // ---- game clock ---------------------------------------------------------
    uint32_t m_ClockBase = 0;
    uint32_t m_PlayClockBase = 0;
    uint8_t m_TimeScale = 1;

    uint32_t AppTime() const;
    void InitClock();
    uint32_t GetTicks() const;
    void ResetPlayClock();
    void SetTimeScale(int k);
    // The play clock in ticks of 4 ms (of 4 ms times the time scale) at
    // the platform time `ms`; GetPlayTicks reads it now.
    uint32_t PlayTicksAt(uint32_t ms) const;
    uint32_t GetPlayTicks();

    // ---- physics constants ---------------------------------------------------
    int32_t m_RollDecel, m_SpinDecel;
    int32_t m_RailBounce, m_JawPointBounce, m_JawFaceBounce;
    int32_t m_BallFrictionBase, m_SkidDecel, m_CushionBias;
    int32_t m_CushionFrictionBase, m_CushionFrictionScale, m_CushionGripScale;
    int32_t m_HalfRollDecel;
    int32_t m_SlideSpinRate, m_HalfSlideSpinRate, m_SlideDecel, m_HalfSlideDecel;
    void InitPhysics();

    // ---- scheduler ----------------------------------------------------------
    uint32_t m_ExactPairBytes = cqTimeNone;
    uint8_t m_MovingPartner = 0;
    uint8_t m_FirstPairBall = 255;
    uint32_t m_NextDelta = cqTimeNone;
    cqContact m_Batch[16];
    uint32_t m_BatchBytes = 0;
    uint16_t m_Handled[cqHandledMax];
    uint32_t m_HandledBytes = 0;
    int m_EventCount = 0;        // events of this shot
    int64_t m_EventTotal = 0;    // events of every shot since the object was made
    int m_ZeroRun = 0;           // consecutive delta-0 events
    uint8_t m_ForcedStop = 0;    // the shot was ended by a safety limit

    // ---- recorded shot --------------------------------------------------------
    uint32_t m_FrameStart[256];
    cqBallState* m_Ring = nullptr;
    uint32_t m_CurRec = 0;       // first record of the current frame
    uint32_t m_NextRec = 16;     // where the frame being built goes
    uint32_t m_LastFrameNo = 0;
    uint32_t m_NextFrameNo = 1;
    uint32_t m_FramesBuffered = 1;
    uint32_t m_FramesRecorded = 1;  // frames written since the shot began (saturating)

    // ---- ball layout -----------------------------------------------------------
    cqBallLayout m_Layout[16];

    // ---- shot flags -----------------------------------------------------------
    uint8_t m_ShotInProgress = 0;
    uint8_t m_Mute = 0;
    uint8_t m_CompSim = 0;
    uint8_t m_NoReplay = 0;

    // ---- strike work area -------------------------------------------------------
    int32_t m_StrikePower = 0;
    int32_t m_ElevSin = 0, m_ElevCos = 0x40000000;
    int32_t m_RotSin = 0, m_RotCos = 0x40000000;
    int32_t m_RotQuat[4] = {0x40000000, 0, 0, 0};
    int32_t m_TipA = 0, m_TipB = 0;
    int32_t m_StrikeDir[3] = {0, 0, 0x40000000};
    int32_t m_TwoPi = 411774;
    uint16_t m_ControlState = 0;
    uint16_t m_Striker = 0;

    // ---- match identity and state ------------------------------------------------
    uint16_t m_GameType = 3;
    uint16_t m_PlayMode = 0;
    uint16_t m_Skill = 1;
    cqMatchState m_Undo;
    cqMatchState m_Match;
    cqBallLayout m_UndoLayout[16];

    // ---- shot log (cleared by BeginShotLog; the contact log fills the first
    // four, the controls the calls) ------------------------------------------------
    uint8_t m_RailAfterHit[16];     // 1: touched a cushion, jaw or pocket after the first hit
    int8_t m_PocketOf[16];          // pocket 0-5 the ball fell into, -1 none
    uint8_t m_Scratch = 0;          // the cue ball ended the shot off the table
    uint8_t m_FirstHit = 0;         // first ball the cue ball touched, 0 none
    uint8_t m_ShotStartFlags = 0;   // m_Flags when the shot started
    uint8_t m_LowestBall = 0;       // lowest object ball on the table at the start, 0 none
    uint8_t m_CalledPocket = 0;     // pocket called for the 8
    uint8_t m_SetupFlag = 0;        // the called-shot rule applies to both players
    cqShotCandidate m_CalledShot = {};  // the computer's last shot; its call comes first
    void BeginShotLog();

    // ---- referee (Referee.cpp) ----------------------------------------------
    // Values derived when a shot is judged.
    uint32_t m_OnTableMask = 0xFFFF0000u;   // bit 15 - n: ball n on the table; upper half all ones
    uint8_t m_PocketedCount = 0;            // balls pocketed by the shot
    uint8_t m_RailBallCount = 0;            // sum of m_RailAfterHit
    uint8_t m_FoulFlag = 0;                 // 8-Ball foul test result
    cqBallLayout m_PostShotLayout[16];      // the layout as Straight judging found it
    // Money ball of the 9-Ball family (set when a game starts).
    uint16_t m_MoneyBallMask = 0x0040;      // referee format
    uint8_t m_MoneyBall = 9;
    uint16_t m_MoneyBallBit = 0x0200;       // bit n format, for the computer player
    void SetMoneyBall(int type);            // the money ball of a game type (9, 6 or 10)

    void ApplyRules();
    void UpdateBallMasks();
    void CountRailBalls();
    bool IsGroupCleared() const;
    bool IsOnEightBall() const;
    bool IsCalledShotMade() const;
    bool IsCalledPocket(int ball, int pocket) const;
    void RefereeStraight();
    void RefereeEightBall();
    void CheckEightBallFoul();
    void RefereeNineBall();
    void RefereeRotation();
    void AddStraightFoul();
    void UndoStraightShot();
    void ResetRackAtBreak();
    void EndRack(int winner, int shooter);
    void FoulOrScratch(uint8_t reason);
    bool LowestBallFirstPot(uint16_t pocketed);
    void ShooterWinsRack(int game);
    uint16_t OwnGroupMask(int player) const;

    // ---- match state, undo and commands (MatchState.cpp) -----------------------
    // Every command returns 1 when it acted, 0 when refused.
    cqLinkSink* m_Link = nullptr;               // null: the events go nowhere
    cqMatchDisplay* m_MatchDisplay = nullptr;   // null: nothing is drawn
    uint8_t m_UndoApexBlocked = 0;              // m_ApexBlocked when the undo copy was taken
    uint8_t m_HighestBallLeft = 0;              // set by CountBallsLeft
    uint8_t m_UserView = 0;                     // the user-view preference (0 last, 1 standard distance)
    int32_t m_ViewPreset[4] = {-0x220000, -0x220000, 0x900, 0x900};  // the camera's view-preset words
    int32_t m_CameraWord = 80;                  // camera word reset for a resumed match
    // The aiming camera of the shot being set up, kept with a held match:
    // its distance and pitch (its yaw is the aim angle). A distance of 0:
    // none known, the shooter's usual aiming view is taken.
    int32_t m_AimViewDistance = 0;
    int32_t m_AimViewPitch = 0;
    cqStrokeSampler m_StrokeSampler;
    void SendLinkEvent(int id);
    void SendLinkData(int id, const void* data, size_t bytes);
    void SaveUndo();
    void RestoreUndo();
    void ResetMatch();
    int ApplyMiscall();
    int CanMiscall() const;
    int MiscallShot();
    int ResignGame();
    // What the in-game menu does after a resigned rack: the end of the
    // match when either player reached the race (the table stays as the
    // resigning player left it, for the result), else a new rack.
    void RackAfterResign();
    int ResignMatch();
    int NewGame();
    int PassTurn();
    int RackStraight();
    int RackEightBall();
    int RackNineBall();
    int RackRotation();
    int ReRackStraight();
    int CountBallsLeft();
    int PocketMovingBall();
    bool CommandRefused() const;                // a shot in progress, or practice
    // The cue controls of a shot the computer player chose for the player
    // to move (the end of the auto line-up): tip (-English x, English y),
    // elevation, the cue along the negated direction of travel; with ball
    // in hand the cue ball goes to the chosen spot.
    void ApplyLineUp(const cqShotParams& shot);
    // Two-player play: the computer player chooses a shot for the player to
    // move at skill 9 (the status line says "Thinking" meanwhile), the cue
    // controls are set from it and, with ball in hand, the cue ball slides
    // to its spot in frames of its own. 0 when refused (another mode, a
    // shot in progress, or a line-up already running).
    int AutoLineUp();
    uint8_t m_LineUpRunning = 0;

    // ---- game stream (GameStream.cpp) ---------------------------------------------
    // Writes the 776-byte stream: the live match state and layout, the game
    // section and the trailer naming the two players. Clears the match-over
    // flag of the live state first. Then the aiming camera, when one is
    // known; the bytes after it are written as zero.
    void SaveGameState(uint8_t* stream, uint16_t player1, uint16_t player2);
    // Reads a stream into the undo copies (the caller makes it live with
    // RestoreUndo) and the game type, play mode, skill, striker, control
    // state, view presets and aiming camera (none when the stream holds no
    // usable one). A stream that fails cqCheckGameStream changes
    // nothing and returns false. The balls are checked against a table of
    // the given half sizes (a held match lies on the table of its own room,
    // which need not be loaded yet); 0 takes this object's table.
    bool LoadGameState(const uint8_t* stream, cqStreamPlayers* players = nullptr, int32_t halfWidth = 0,
                       int32_t halfLength = 0);
    // Before a resumed match starts, on the live state and the undo copy.
    void PrepareLoadedGame();

    // ---- racks and ball spotting (Rack.cpp) ---------------------------------------
    int32_t m_RackTable[6][16][2];          // (x, z) per ball; x = cqNotRacked: not racked
    int32_t (*m_RackPtr[7])[2];             // per game type code; code 0 uses Straight
    uint8_t m_ApexBlocked = 0;              // the jitter treats the empty apex as occupied
    uint8_t m_LayoutChanged = 0;            // the next frame redraws the balls
    void InitRacks();
    void NewRack(int type);
    // Takes every ball off the table: cleared, unturned, with its colours.
    void ClearTable();
    void ReRackStraight14(int ball);
    void ReRackStraight15();
    void ReSpotPocketed();
    void ReSpotBalls(uint16_t mask);        // the balls of a referee mask back on the long string
    void ShuffleRack(int type);
    void ShuffleRackExcept();
    void JitterRack();
    bool RackBallOverlaps(int ball) const;
    bool CueBallOverlaps() const;
    bool PointOverlaps(int32_t x, int32_t z, int ball) const;  // any other ball on the table
    int32_t SpotOverlap(const int32_t point[3], int ball) const;
    int BallOnSpot(const int32_t point[3], int ball, int32_t& d) const;
    int32_t FindSpotBehindFoot(int ball) const;
    int32_t FindSpotInFront(int ball) const;
    bool FindFreeSpot(int ball, int32_t x0, int32_t z0, int32_t& x, int32_t& z) const;
    void SpotBall(int ball);
    void SpotBallOnLongString(int ball);
    void PutBall(int ball, int32_t x, int32_t z);
    void PlayRackSound();

    // ---- table --------------------------------------------------------------
    int32_t m_HalfWidth = 0x130000;
    int32_t m_HalfLength = 0x260000;
    int32_t m_RailMinX = 0, m_RailMaxX = 0, m_RailMinZ = 0, m_RailMaxZ = 0;
    uint64_t m_CaptureRadiusSq = 0;     // 32.32
    int32_t m_PocketCentre[6][3];
    int32_t m_JawPoint[12][3];
    int32_t m_JawNormal[12][3];
    int32_t m_JawLine[12][3];           // J + N: the offset jaw lines
    int32_t m_CushionNormal[6][3];      // elements 16..21
    int32_t m_CushionCentre[6][3];      // drawing data
    int32_t m_CushionEnds[6][2][3];
    int32_t m_CushionJawNormals[6][2][3];
    void SetTableSize(int32_t halfWidth, int32_t halfLength);
    void InitTableGeometry();
    void InitJawTips();
    bool InSideCushionSpan(int32_t z) const;
    bool InEndCushionSpan(int32_t x) const;

    // ---- playback and rewind -----------------------------------------------------
    uint32_t m_LastShown = 0;
    uint32_t m_LastStepTick = 0;
    int32_t m_RewindStartTick = 0;
    int32_t m_RewindStartTime = 0;
    int32_t m_RewindDuration = 0;
    int32_t m_FramesShown = 0;
    int32_t m_HighestFrame = 0;
    uint8_t m_Finished = 0;

    // ---- collision workspace -----------------------------------------------------
    int32_t m_ContactNormal[3] = {0, 0, 0};
    int32_t m_TotalImpulse = 0;

    // ---- prediction ----------------------------------------------------------
    struct OwnEvent {
        uint32_t time;
        uint16_t partner;
        uint16_t valid;
    };
    uint32_t m_PairTime[16][16];
    uint32_t* m_PairRow[16];
    cqBallMotion m_Motion[16];
    OwnEvent m_Own[16];
    int32_t m_Kin[16][6];               // velocity x y z, acceleration x y z
    uint32_t m_SimTime = 0;             // simulation time now

    // ---- text tables -------------------------------------------------------------
    const char16_t* m_ResultBanner[7];
    const char16_t* m_ResultReason[12];
    const char16_t* m_ControlStateName[18];
    const char16_t* m_Hints[2][12];

    // ---- strike and motion ---------------------------------------------------------
    cqBallState* CurFrame() { return m_Ring + m_CurRec; }
    cqBallState* NextFrame() { return m_Ring + m_NextRec; }
    const cqBallState* CurFrame() const { return m_Ring + m_CurRec; }
    void LoadRingFromLayout(int32_t power);
    void ApplyCueControls();
    void ApplyShotParams(const cqShotParams& shot);
    void StrikeCueBall();
    void BeginSimulation();
    void StartShot();
    void StartShotWithPower(int32_t power);
    void StartShotFromParams(const cqShotParams& shot);
    void AdvanceBalls();
    void EvaluateMotion(const cqBallMotion& m, uint32_t dt, cqBallState& out) const;
    void RecordBallMotion(const cqBallState& s, cqBallMotion& m);
    void ComputeSkid(cqBallMotion& m);
    int32_t SetOffTable(int ball, cqBallState& s);
    void SetAtRest(cqBallState& s);
    void SetSpinningInPlace(cqBallState& s);
    void UpdateMotionState(int ball, cqBallState& s);
    void StartSlidingAfterHit(cqBallState& s);
    int32_t GetAimLineLength(int32_t dx, int32_t dz);
    // Own-event time of a segment (relative), or cqTimeNone.
    uint32_t OwnEventTime(const cqBallMotion& m) const;

    // ---- prediction ----------------------------------------------------------------
    void FindNextEvent();
    void PredictTableEvents();
    void PredictPairEvents();
    void InvalidateBall(int ball);
    void InvalidateBatch();
    uint32_t RollTime(int32_t s, int32_t v) const;
    void PredictRolling(int ball, uint32_t& best, uint16_t& partner);
    void PredictSliding(int ball, uint32_t& best, uint16_t& partner);
    uint32_t RollCushionTime(const cqBallMotion& m, int elem) const;
    uint32_t RollJawFaceTime(const cqBallMotion& m, int jaw) const;
    uint32_t RollCircleTime(const cqBallMotion& m, const int32_t centre[3],
                            int32_t radius, bool pocket) const;
    uint32_t RollBallTime(const int32_t pA[3], const int32_t dA[3], int32_t speed,
                          const int32_t pB[3]) const;
    // Two rolling balls are solved by the full solver like every other
    // pair: Newton from 0 alone misses a pair that first separates and then
    // converges (balls rolling off together from a cluster), which then
    // sink into each other. Clear it to use Newton from 0 alone.
    uint8_t m_FullSolverRolling = 1;
    bool OnPocketSide(int jaw, int32_t x, int32_t z) const;
    bool SkipJawPoints(const cqBallMotion& m, uint16_t partner) const;
    void ForceStop();

    // ---- scheduler -----------------------------------------------------------------
    void SelectEarliestEvents();
    void LogContacts();
    void ProcessEvent();
    bool InHandledList(uint16_t entry) const;
    void ForgetHandledOfBatch();
    // Runs the rest of a started shot silently to its end (frames wrap);
    // returns the number of events. The hook may be null.
    int RunShot(cqShotHook hook, void* context);
    // The same for at most maxEvents events; `over` tells whether the shot
    // ended. A shot run in parts goes on where the last part stopped.
    int RunShotEvents(cqShotHook hook, void* context, int maxEvents, bool& over);

    // ---- collision response ----------------------------------------------------------
    void RespondPockets();
    void RespondCushions();
    void RespondJawFaces();
    void RespondJawPoints();
    int32_t BounceOff(cqBallState& s, const int32_t n[3], int32_t e);
    void RespondBallPairs();
    int32_t RespondPair(int a, int b);
    int32_t HitStationaryBall(cqBallState& A, cqBallState& B, const int32_t n[3], bool& grazing);
    int32_t HitMovingBall(cqBallState& A, cqBallState& B, const int32_t n[3], bool& grazing);
    int32_t RespondCluster();
    void FinishResponse(int ball, cqBallState& s);

    // ---- sounds ---------------------------------------------------------------------
    static int SoundLevel(int32_t x);
    static int LoudnessStep(int32_t x);
    void PlaySound(int id, int delay);
    void PlayCueSound(int32_t power);
    void PlayBallSound(int32_t x);
    void PlayRailSound(int32_t x);
    void PlayPocketSound(int32_t x);

    // Effects asked for during playback wait here until the simulation has
    // passed them, so that contacts of one kind close together are heard as
    // one (louder) sound, and go to the device well ahead of their frames.
    struct cqPendingSound {
        uint32_t first, last;  // due times, ms of the play clock
        uint32_t shown;        // when the frame first showing them is shown (ms
                               // from the play clock's start)
        uint8_t kind, level, count;
    };
    static constexpr int cqMaxPendingSounds = 48;
    static constexpr uint32_t cqSoundMergeMs = 12;
    cqPendingSound m_PendingSounds[cqMaxPendingSounds];
    int m_PendingCount = 0;
    uint32_t m_SoundLeadMs = 0;  // the picture's wait for the queued audio
    // The frame timer's grid (a time a frame is shown and the period; 0:
    // frames follow no timer), from the clock source.
    uint32_t m_FrameAt = 0;
    uint32_t m_FramePeriodMs = 0;
    void ReadFrameTimer();
    // When the first frame that shows simulation time `t` is shown, in ms
    // from the play clock's start (`t` itself, scaled, without a timer).
    uint32_t ShownAt(uint32_t t) const;
    // The frame timer's latest frame at or before now, and the one whose
    // picture the playback last made: during a shot the pictures are the
    // timer's, one for each of its frames.
    uint32_t TimerFrameNow() const;
    uint32_t m_PlaybackFrameAt = 0;
    void QueueSound(int kind, int level, uint32_t dueMs, uint32_t dueSim);
    void SendSounds(bool all);
    int32_t PlayClockMs() const;
    void SimulateAhead();

    // ---- recorded shot and playback ------------------------------------------------
    uint8_t m_HaveBatch = 0;   // the last search found a batch
    void BeginPlayback();
    int32_t StepPlayback();
    uint32_t SkipPlayback();
    void BeginRewind();
    int32_t StepRewind();
    uint32_t SeekPlayback(uint32_t t);
    void GetBallsAtTime(uint32_t frameRec, uint32_t dt);
    void PushFinalFrame();
    void CommitFrame();
    // Exchanges the recorded shot (ring, frame bookkeeping, no-replay flag)
    // with `other`; a second call puts it back.
    void SwapRecording(cqShotRecording& other);
    uint32_t EndTest();

    // ---- cue ball return after a scratch ---------------------------------------------
    void PlaceCueBall();

    // ---- table scene, HUD and camera record (defined in view/) ---------------------
    cqSceneState m_Scene;
    std::vector<uint8_t> m_BackgroundKeyNow;   // the frame's background key (kept for its storage)
    // The picture under the HUD of the last full frame (view/HudFrame.h).
    std::shared_ptr<struct cqHudFrameCache> m_HudFrame;
    cqCameraRecord m_Camera;
    int32_t m_StickOutline[38][3] = {};   // 30 ring points and 8 direction points
    int32_t m_StickPoints[38][3] = {};    // the same in table coordinates
    ssImageStrip* m_BallIcons = nullptr;
    int32_t m_IconRow = 0, m_StatusRow = 0, m_IconRow2Y = 0;
    uint16_t m_HintNumber = 0;
    uint8_t m_PocketCallMode = 0;         // 8-Ball pocket-call hints
    uint16_t m_OpponentKind = 1;          // of the match set-up
    const char* m_PlayerNames[2] = {nullptr, nullptr};
    void SetupRailGroups();
    void RenderFrame(const char16_t* label);
    // Projects (x, y, z, 1) by a 4 x 4 16.16 matrix (16 values, row vectors);
    // false when w <= 0 (x and y are then 0).
    bool ProjectPoint(const int32_t p[3], int32_t* x, int32_t* y, int32_t* depth, int64_t* key,
                      const int32_t* matrix) const;
    void ProjectBalls();
    void SortDrawList();
    void PrepareRailGroups();
    void SortRailGroups();
    bool IsBallBeforeRail(const cqDrawItem& item, const cqRailGroup& group) const;
    void CountBallsBeforeRails();
    void SortRailGroupsByCount();
    void DrawInterleaved();
    // With the camera beyond the sides in `beyond` (cqTableModel's bits):
    // the half-spaces the stick is drawn in, about the outside of the side
    // nearest the cue ball. False (the stick drawn whole, last) when the
    // table has no outside there or that rail is not in front of the
    // stick's tip.
    bool StickCuts(unsigned beyond, cqHalfSpace* hidden, cqHalfSpace* outside, cqHalfSpace* over) const;
    void DrawSceneInterleaved();
    void BuildBallRotation(const cqDrawItem& item, int32_t matrix[16]) const;
    void UpdateStickTransform();
    void SaveStickArea();
    void RestoreStickArea();
    // The HUD over a frame that is not drawn whole (see cqSceneState).
    bool SaveOverlayArea(bool reuse);
    void RestoreOverlayArea();
    void PlaceStick();
    void ResetStroke();
    void ResetShotState();
    void InitStickOutline();
    void ToViewSpace(int32_t out[3]) const;
    void CreateBallIcons();
    void DestroyBallIcons();
    void DrawHud();
    void DrawFrameBox(const int32_t rect[4]);
    void DrawScoreboard();
    void DrawPlayerNames();
    void DrawScores();
    void DrawGroupIcon();
    void DrawNextBallIcon();
    void DrawResultBanner();
    // The banner's text for the current result (a single space for none).
    void ResultBannerText(char16_t* out, uint32_t capacity) const;
    // The banner's box (screen fractions); false when no banner is shown.
    bool ResultBannerBox(int32_t box[4]) const;
    void DrawHudSpare() {}
    void DrawHudExtra() {}
    void DrawStatusLine();
    void ResetTableView();
    void UpdateTargetDelta();
    void SetAimFrameFromCamera();
    void UpdateAimDirection();
    void RotateCameraClamped();
    void NotifyViewChange(int32_t) {}
    // ---- computer player (Ai*.cpp) ---------------------------------------------
    cqAiState m_Ai;
    // The work area of a think; cqMain reserves it per match (a think
    // reserves it itself when nobody did).
    std::shared_ptr<cqSearchArea> m_SearchArea;
    void ReserveSearchArea();
    void FreeSearchArea();
    // Judging and position value (AiJudge.cpp).
    void LoadPositionsFromLayout();
    void RefreshBallsToWin();
    void CountBallsToWin(int toWin[2]) const;
    int JudgeSimulatedShot(const cqShotCandidate& c) const;
    int32_t MakeChance(int32_t window, bool kick = false) const;
    int LadderA(int n) const;
    int LadderB(int n) const;
    int BaseScore() const;
    void ScorePosition(const cqShotCandidate& c);
    void ScoreCandidate(const cqShotCandidate& c);
    int EvalPosition(int n, int o, int target, int second) const;
    // The value of a position from the chance p to make the next ball and
    // the value q of having made it, for a shooter needing n balls against
    // one needing o (the heart of EvalPosition).
    int PositionFromChances(int n, int o, int p, int q) const;
    int NextBallQuality(int target, int pocket, int second) const;
    int RackAreaBonus() const;
    int ClampPosition(int V, int n, int o) const;
    int ChooseNextTarget() const;
    bool InRackArea(int ball) const;
    // Shot geometry and candidates (AiGeometry.cpp, AiCandidates.cpp).
    void InitPocketGeometry();
    void ComputeWindows(int ball);
    void ComputeAllWindows();
    bool BestPocket(int ball, int32_t& value, int& pocket) const;
    void GhostSpot(const int32_t ball[2], const int32_t d[2], int32_t out[2]) const;
    bool FreeWindow(const int32_t cue[2], int target, const int32_t g[2][2], int32_t w1[2],
                    int32_t w2[2], int32_t& value) const;
    bool PotWindow(const int32_t cue[2], int target, int pocket, int32_t w1[2], int32_t w2[2],
                   int32_t& value) const;
    bool ComboWindow(const int32_t cue[2], int target, int second, int pocket, int32_t w1[2],
                     int32_t w2[2], int32_t dir[2], int32_t& value) const;
    int32_t BestComboValue(int first, int second) const;
    bool PathBlocked(const int32_t from[2], const int32_t to[2], const int32_t w1[2],
                     const int32_t w2[2], int skipA, int skipB, int cushion = -1) const;
    bool CueReaches(int target) const;
    void BuildCandidates(cqShotCandidate* list, int& count, int cap);
    void BuildPlacements(int32_t (*list)[2], int& count, int cap);
    int ChooseGroup() const;
    // Search, skill errors, break shot and stroke solver (AiSearch.cpp, AiStroke.cpp).
    void StartThinking();
    int ContinueThinking();
    void SimulateShot();
    // The same in parts: begin, run at most maxEvents events (true once the
    // shot ended; the events run are added to `events`), then read it back.
    void BeginSimulatedShot();
    bool RunSimulatedShot(int maxEvents, int& events);
    void EndSimulatedShot();
    int SolveStroke(const cqShotCandidate& c);
    void AddShotErrors(int breakShot);
    cqAiErrorDraw DrawShotErrors(int breakShot) const;
    void ApplyShotErrors(cqShotParams& shot, const cqAiErrorDraw& e) const;
    void PlanBreakShot();             // the break strokes to weigh
    int ScoreBreakDraw() const;       // what the last simulation of one of them scores
    int StepBreakThink(int eventBudget);   // draws until the budget is spent; 1 when chosen
    void ChooseBreak();               // the best of them, with the errors
    // Visible moves of the computer opponent (OpponentMoves.cpp).
    uint8_t m_PreStrokeStep = 0;     // 0-4
    static uint32_t AimAngleOf(int32_t dx, int32_t dz);
    void BeginBallSlide();
    int StepBallSlide();
    // One step of the slide, elapsed in 1/512 of its time; 1 on the target.
    int SlideCueBall(uint32_t elapsed);
    // The whole slide, blocking: frames "AdvesaryMoveBall" while it moves
    // and "AdvesaryMoveBallEnd" on the target (through m_MatchDisplay).
    void AnimateBallSlide();
    void BeginStickSwing();
    int StepStickSwing();
    void BeginPreStroke();
    int StepPreStroke();

private:
    // Simulates the next event into the ring, or at the end of the shot
    // pushes the final frame; false once the shot is over.
    bool SimulateNextEvent();
};
