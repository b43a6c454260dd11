// cqGameControl: the root of a match's control tree. It owns the children
// and the match's view, turns action keys into mode commands, runs the shot
// phase, starts each turn and draws each frame. The button bar and the
// overlay panel it owns are drawn and handled by the Bar/Overlay members
// (cqGameBar.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/ssGfxTypes.h"
#include "app/cqControl.h"

class ssWindow;
class ssButton;
class ssScrollBar;
class ssTexture;
class ssFont;
class cqAimControl;
class cqRotateViewControl;
class cqBallMotionControl;
class cqComputerControl;
class cqMatchDisplay;

// Mode commands (a command event's wParam, a command result's high half).
enum cqCommand : uint32_t {
    cqCmdMenu = 1,
    cqCmdOverview = 2,
    cqCmdBack = 3,
    cqCmdFinish = 5,
    cqCmdBallInHand = 10,
    cqCmdAim = 11,
    cqCmdZoom = 12,
    cqCmdMoveView = 13,
    cqCmdRotateView = 14,
    cqCmdMoveBall = 15,
    cqCmdUndo = 16,
    cqCmdCallPocket = 17,
    cqCmdReplay = 18,
    cqCmdPrevious = 19,
    cqCmdEnglish = 20,
    cqCmdCueAngle = 21,
    cqCmdAimCycle = 22,
    cqCmdComputerTurn = 32,
    cqCmdPark = 33,
    cqCmdFlyToAim = 34,
};

// Key-table entries the controls read.
enum cqKeyEntry : int {
    cqKeyAim = 0,
    cqKeyMoveView = 1,
    cqKeyBallInHand = 3,
    cqKeyFinish = 5,
    cqKeyMenu = 6,
    cqKeyUp = 8,
    cqKeyDown = 9,
    cqKeyLeft = 10,
    cqKeyRight = 11,
    cqKeyZoomIn = 12,
    cqKeyZoomOut = 13,
    cqKeyOverhead = 15,
    cqKeyStroke = 16,
    cqKeyEnglishLeft = 18,
    cqKeyEnglishRight = 19,
    cqKeyEnglishUp = 20,
    cqKeyEnglishDown = 21,
    cqKeyRaiseButt = 22,
    cqKeyLowerButt = 23,
    cqKeyReplay = 26,
    cqKeyTracking = 28,
    cqKeyCommand6 = 29,
    cqKeyNextView = 30,
    cqKeyPrevView = 31,
};

// Values of the game's control-state word (the HUD's label).
enum cqControlState : uint16_t {
    cqStateAiming = 2,
    cqStateMovingView = 4,
    cqStatePlacingCueBall = 5,
    cqStateAimingInHand = 6,
    cqStateComputerTurn = 13,
    cqStateCallingPocket = 14,
    cqStateEnglish = 15,
    cqStateCueAngle = 16,
    cqStateZoom = 17,
};

// Opens the in-game menu (mode 2 in a career match, else 0); true when a
// dialog was pushed. Set by the application.
using cqGameMenuOpener = bool (*)(cqMain* app, int mode);
extern cqGameMenuOpener g_GameMenuOpener;

// What decides how a turn starts: whose turn it is, the match flags and
// where each ball is (x, y, z and its motion state).
struct cqTurnPosition {
    uint8_t player = 0;
    uint8_t flags = 0;
    int32_t balls[16][4] = {};

    bool operator==(const cqTurnPosition&) const = default;
};

class cqGameControl : public cqControl {
public:
    cqGameControl();
    ~cqGameControl() override;

    uint32_t HandleEvent(const ssEvent& ev) override;

    // Makes the match's view of the game on the display, hands the game,
    // the view and the key table to the root and initialises it as the root
    // (no parent). The view is the root's: it goes with it.
    void Attach(cqPool* game, ssDisplayS16* display, const cqKeyTable* keys, ssWaveOut* audio,
                EventWaitFn wait);
    // Creates the children (with the shared pointers filled in), the bar and
    // the overlay; mode 0 a new game, 2 a saved match continued.
    void Start(uint32_t mode);
    // The children, in their creation order.
    void CreateControls();
    bool IsCommandAllowed(uint32_t command) const;
    void SetMode(uint32_t command);
    void BeginTurn();
    void ResetCameraForTurn();
    void RestoreCamera();
    void TranslateKey(ssEvent& ev);
    void NextViewMode();
    void PrevViewMode();
    bool IsViewModeAllowed(int index);
    void OpenGameMenu();
    // The in-game menu starts the turn again only when it changed this (a
    // resigned rack, a miscall).
    cqTurnPosition TurnPosition() const;
    // Gives the game object the aiming camera of the shot being set up, for
    // a held match to resume with.
    void KeepAimView();
    // The stroke key is down with a press that was not made while aiming
    // (on another control, during a shot, a rewind or the in-game menu): it
    // strokes nothing until it is let go.
    bool StrokeKeyHeldOver() const { return m_StrokeHeldOver != 0; }
    void Render();
    // The computer's turn (player 1 against the computer), the shot phase,
    // a rewind or a replay.
    bool IsBlocked() const;
    bool IsComputerTurn() const;

    // The bar and the overlay panel.
    void LoadButtonBar();
    int HitTestBar(int32_t x, int32_t y);
    void OnBarStylus(ssEvent& ev);
    void DrawButtonBar();
    void UpdateBarButtons(uint32_t command);
    void SetBarEnabled(bool enabled);
    void CreateOverlay();
    void DrawOverlay();
    void OverlayHandleEvent(ssEvent& ev);
    void HideAngleSlider();
    void HideOverlay();
    int32_t PowerSliderValue() const;   // 0..99
    // The power slider's shot power (16.16).
    int32_t SliderPower() const;
    void SetPowerSlider(int32_t value);
    void SetAngleSlider(int32_t value);  // 0..90
    void DestroyBarAndOverlay();

    // Helpers of the mode switch and the shot phase.
    int32_t ViewNear() const;
    int32_t ViewFar() const;
    bool StandardDistance() const;
    void SetStateWord(uint16_t state);
    uint16_t AimStateWord() const;
    void MarkViewChanged();
    void LeaveOverhead();
    void TakeOverhead();
    // With zoom current its distance becomes the aim distance (and the
    // shooter's); otherwise, when asked, the shooter's distance and pitch.
    void AimDistanceFromZoom(bool otherwiseShooter);
    // Aim current (commands 11 and 22).
    void EnterAim(bool shooterView, bool fullReset);
    int ShooterIndex() const;
    void StartUndo();
    void StartReplay();
    void FlyToAim();
    void StepViewMode(int step);
    void DrawPocketCall();
    void EndShotPhase(bool applyRules);
    void OnShotTaken();
    // Answer 1 (the match is over); the first also writes it to the trace.
    uint32_t MatchOver();
    // The match was decided in this event: its last frame (the final score
    // and the winner's banner) is drawn and stays up until the player
    // presses a key or the stylus, or a while has passed; so is a match
    // decided by the rack resigned in the in-game menu. A match held or
    // quit (over before the event) ends at once.
    uint32_t MatchDecided(const ssEvent& ev, bool overBefore);
    // Back from the in-game menu with the match over: the match was decided
    // by the rack resigned there (not held, nor quit).
    bool MenuResignedTheMatch() const;
    // An event while the final result is shown: 1 once it is dismissed.
    uint32_t ResultEvent(const ssEvent& ev);
    // Under the banner of a decided career match: the money it won or lost.
    void DrawResultNote();
    // The font of the texts drawn over the table (the pocket call, the note).
    ssFont* MessageFont() const;
    // The match was played to its end and its result is on the screen.
    bool ResultShown() const { return m_ResultShown != 0; }

    // The children, in their slot order.
    cqAimControl* Aim() const { return m_Aim; }
    cqControl* CurrentChild() const { return m_Current; }

    // Fields, in order.
    ssWindow* m_Panel = nullptr;
    ssButton* m_TrackButton = nullptr;
    ssButton* m_OverviewButton = nullptr;
    ssButton* m_AngleButton = nullptr;
    ssButton* m_ShootButton = nullptr;
    ssButton* m_MenuButton = nullptr;
    ssScrollBar* m_AngleSlider = nullptr;
    ssScrollBar* m_PowerSlider = nullptr;
    uint8_t m_PendingTurnStart = 0;
    cqTurnPosition m_MenuTurnPosition;   // as the in-game menu opened
    uint32_t m_RedrawFlags = 0;
    ssTexture* m_BarImage = nullptr;
    ssTexture* m_BarImagePressed = nullptr;
    int32_t m_Highlight = 1;
    int32_t m_PressedId = -1;      // none pressed
    int32_t m_SavedHighlight = 1;
    ssRect m_SlotRects[7] = {};
    uint32_t m_SlotCount = 7;
    int32_t m_SliceWidth = 0, m_SlotWidth = 0;
    int32_t m_ImageHeight = 0, m_BarHeight = 0;
    int32_t m_ButtonIds[7] = {0, 1, 2, 3, 4, 5, 6};
    int32_t m_PendingCommand = -1;
    int32_t m_TurnDistance[2] = {0x280000, 0x280000};
    int32_t m_TurnPitch[2] = {-3300, -3300};
    int32_t m_ViewMode = 0;
    int32_t m_ViewModeCount = 6;
    uint32_t m_TrackingKeyTime = 0;
    uint32_t m_Now = 0;
    int32_t m_FrontRailGroup = 0;
    uint8_t m_BarEnabled = 0;
    uint8_t m_ShotPhase = 0;
    uint8_t m_TrackingEnabled = 0, m_TrackingRefresh = 0;
    uint8_t m_ReplayRunning = 0;
    uint8_t m_RewindRunning = 0;
    uint8_t m_LowestBallGame = 0;
    uint8_t m_AutoLineUp = 1;
    uint8_t m_Overhead = 0;
    uint8_t m_UndoAvailable = 0, m_ReplayAvailable = 0;
    uint8_t m_AngleSliderShown = 0;
    uint8_t m_PocketCallNeeded = 0;
    uint8_t m_MatchOverTraced = 0;
    // The final result is on the screen (since m_ResultSince); a key held
    // down through the deciding shot (m_ResultHeldKey) must be let go first.
    uint8_t m_ResultShown = 0;
    uint32_t m_ResultSince = 0;
    uint32_t m_ResultHeldKey = 0;
    char16_t m_ResultNote[64] = {};
    uint8_t m_StrokeKeyDown = 0, m_StrokeHeldOver = 0;
    uint32_t m_LastCommand = 0;
    int32_t m_TurnYaw = 0;
    cqAimControl* m_Aim = nullptr;
    cqRotateViewControl* m_RotateView = nullptr;
    cqControl* m_Zoom = nullptr;
    cqControl* m_MoveView = nullptr;
    cqBallMotionControl* m_BallMotion = nullptr;
    cqControl* m_BallInHand = nullptr;
    cqControl* m_MoveBall = nullptr;
    cqControl* m_Fly = nullptr;
    cqControl* m_English = nullptr;
    cqControl* m_Angle = nullptr;
    cqComputerControl* m_Computer = nullptr;
    cqControl* m_CallPocket = nullptr;
    cqControl* m_Idle = nullptr;
    cqControl* m_Previous = nullptr;
    cqControl* m_Tracking = nullptr;
    int32_t m_SavedTarget[3] = {};
    int32_t m_SavedOffsetX = 0, m_SavedOffsetY = 0, m_SavedDistance = 0;
    int32_t m_SavedYaw = 0, m_SavedPitch = 0;
    uint32_t m_Room = 0;
    uint32_t m_FlightDuration = 4000;
    // The slider positions while the overlay has no widgets of its own.
    int32_t m_PowerSliderValue = 0;
    int32_t m_AngleSliderValue = 0;
    // What the game's commands draw, on this match's screen: given to the
    // game object by Start, taken back by the destructor.
    std::unique_ptr<cqMatchDisplay> m_MatchDisplay;
};
