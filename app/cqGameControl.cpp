#include "app/cqGameControl.h"

#include <algorithm>

#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "base/ssString.h"
#include "base/Trace.h"
#include "base/ssRand.h"
#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "pool/cqReferee.h"
#include "app/cqAimControl.h"
#include "app/cqControls.h"
#include "app/cqMatchScreen.h"
#include "app/cqTurnControls.h"
#include "view/cqView.h"

namespace {
constexpr uint8_t kFlagBallInHand = 2;
constexpr uint8_t kFlagMatchOver = 8;
constexpr int32_t kDefaultTurnDistance = 0x280000;
constexpr int32_t kAimTargetZ = 0x5BCCA4;
constexpr int32_t kAimTargetY = 0x224000;
}  // namespace

cqGameMenuOpener g_GameMenuOpener = nullptr;

cqGameControl::cqGameControl() = default;

cqGameControl::~cqGameControl()
{
    if (m_Game != nullptr && m_Game->m_MatchDisplay == m_MatchDisplay.get())
        m_Game->m_MatchDisplay = nullptr;
    delete m_View;
    m_View = nullptr;
    DestroyBarAndOverlay();
    // The children go with the base destructor; the tracking control is one
    // of them.
}

bool cqGameControl::IsComputerTurn() const
{
    return m_Game != nullptr && m_Game->m_PlayMode == 2 && m_Game->m_Match.m_Player == 1;
}

bool cqGameControl::IsBlocked() const
{
    return IsComputerTurn() || m_ShotPhase || m_RewindRunning || m_ReplayRunning;
}

int32_t cqGameControl::ViewNear() const
{
    if (m_App != nullptr && m_App->m_ViewNear != 0)
        return m_App->m_ViewNear;
    const int64_t l = m_Game != nullptr ? m_Game->m_HalfLength : 0x260000;
    return static_cast<int32_t>(m_Room <= 2 ? l * 8 / 10 : l * 14 / 10);
}

int32_t cqGameControl::ViewFar() const
{
    if (m_App != nullptr && m_App->m_ViewFar != 0)
        return m_App->m_ViewFar;
    const int64_t l = m_Game != nullptr ? m_Game->m_HalfLength : 0x260000;
    return static_cast<int32_t>(m_Room <= 2 ? l * 57 / 10 : l * 56 / 10);
}

bool cqGameControl::StandardDistance() const
{
    return m_App != nullptr && m_App->m_Prefs.userView != 0;
}

void cqGameControl::SetStateWord(uint16_t state)
{
    if (m_Game != nullptr)
        m_Game->m_ControlState = state;
}

uint16_t cqGameControl::AimStateWord() const
{
    return (m_Game != nullptr && (m_Game->m_Match.m_Flags & kFlagBallInHand)) ? cqStateAimingInHand
                                                                              : cqStateAiming;
}

void cqGameControl::MarkViewChanged()
{
    if (m_View != nullptr) {
        m_View->m_Dirty = 1;
        m_View->m_Changed = 1;
    }
}

void cqGameControl::Attach(cqPool* game, ssDisplayS16* display, const cqKeyTable* keys, ssWaveOut* audio,
                           EventWaitFn wait)
{
    auto* view = new cqView;
    view->m_Pool = game;
    view->SetDisplay(display);
    if (game != nullptr)
        game->m_View = view;
    delete m_View;
    m_View = view;
    m_Game = game;
    m_KeyTable = keys;
    Init(nullptr, display, audio, wait);
}

void cqGameControl::CreateControls()
{
    m_Idle = new cqControl;
    m_Aim = new cqAimControl;
    m_Zoom = cqNewZoomViewControl();
    m_MoveView = cqNewMoveViewControl();
    m_BallInHand = cqNewBallInHandControl();
    m_MoveBall = cqNewMoveBallControl();
    m_BallMotion = new cqBallMotionControl;
    m_Computer = new cqComputerControl;
    m_Computer->m_Room = m_Room;
    m_Tracking = cqNewTrackingControl();
    m_Fly = cqNewFlyViewControl();
    m_CallPocket = cqNewCallPocketControl();
    m_RotateView = new cqRotateViewControl;
    m_English = cqNewEnglishControl();
    m_Angle = cqNewAngleControl();
    cqControl* const kids[] = {m_Idle,     m_Aim, m_Zoom,       m_MoveView,   m_BallInHand,
                               m_MoveBall, m_BallMotion, m_Computer, m_Tracking, m_Fly,
                               m_CallPocket, m_RotateView, m_English, m_Angle};
    for (cqControl* k : kids) {
        k->ShareFrom(*this);
        k->Init(this, m_Display, m_Audio, m_EventWait);
        AddChild(k);
    }
    m_Previous = m_Idle;
    m_Current = m_Idle;
}

void cqGameControl::Start(uint32_t mode)
{
    if (m_Game == nullptr || m_View == nullptr)
        return;
    cqPool& p = *m_Game;
    cqView& v = *m_View;
    p.m_RootControl = this;
    if (!m_MatchDisplay)
        m_MatchDisplay = cqNewMatchScreen(*this);
    p.m_MatchDisplay = m_MatchDisplay.get();
    // 1. The children, the bar and the overlay.
    CreateControls();
    LoadButtonBar();
    CreateOverlay();
    m_UndoAvailable = 0;
    m_ReplayAvailable = 0;
    m_Now = m_Game->AppTime();
    SetBarEnabled(true);
    m_RotateView->StopMotion();
    if (m_App != nullptr)
        m_TurnDistance[0] = m_App->m_ViewDistance;
    // 2. The rack of a new game; the lowest-ball games.
    if (mode == 0)
        p.NewRack(p.m_GameType);
    const int g = p.m_GameType;
    m_LowestBallGame = (g >= 3 && g <= 6) ? 1 : 0;
    m_AutoLineUp = 1;
    p.BeginShotLog();
    v.m_FollowElevation = 0;
    // 3. The computer to move.
    if (IsComputerTurn()) {
        m_Current = m_Computer;
        SetMode(cqCmdComputerTurn);
        m_Previous = m_Aim;
        HideAngleSlider();
        HideOverlay();
        if (mode == 0)
            BeginTurn();
        UpdateBarButtons(0);
        m_FlightDuration = 1500;
        return;
    }
    if (mode == 0) {
        // 4. A new game: from the view down the table the camera flies to
        // the breaker's aim.
        m_Aim->m_AimYaw = 0;
        p.m_Match.aimAngle = 0;
        m_Aim->ResetShot(true);
        v.m_Yaw = static_cast<int32_t>(static_cast<uint32_t>(v.m_Yaw) & 0x3FFFF);
        v.m_Target[0] = 0;
        v.m_Target[1] = 744608;
        v.m_Target[2] = -6016164;
        v.m_Distance = m_Room <= 2 ? 6055904 : 7555904;
        v.m_Yaw = 0x20000;
        v.UpdateMatrix();
        v.Apply();
        m_FrontRailGroup = 0;
        m_FlightDuration = 4000;
        HideAngleSlider();
        HideOverlay();
        SetPowerSlider(70);
        m_Current = m_Aim;
        m_Previous = m_Aim;
        // The coin toss; in practice the one player always breaks.
        if (p.m_PlayMode != 0)
            p.m_Match.m_Player = Rand() < 16384 ? 1 : 0;
        BeginTurn();
        UpdateBarButtons(0);
        m_FlightDuration = 1500;
        return;
    }
    // 5. A match continued: aim at once from the view it was held with (the
    // shooter's usual one when the save does not say). Nothing of this
    // session can be undone or replayed yet.
    const int shooter = ShooterIndex();
    m_Aim->m_Distance = m_TurnDistance[shooter];
    m_Aim->m_Pitch = m_TurnPitch[shooter];
    if (p.m_AimViewDistance != 0) {
        m_Aim->m_Distance = p.m_AimViewDistance;
        m_Aim->m_Pitch = p.m_AimViewPitch;
    }
    m_Current = m_Aim;
    m_Previous = m_Aim;
    m_Aim->Activate();
    // The camera follows the cue's elevation, as it does while aiming: the
    // match resumes on the very view it was held with.
    v.Rebuild(true);
    SetPowerSlider(static_cast<int32_t>(static_cast<int64_t>(p.m_Undo.power) * 99 / 0x2800000));
    SetAngleSlider(static_cast<int32_t>(p.m_Match.elevation / 768));
    HideAngleSlider();
    HideOverlay();
    SetStateWord(AimStateWord());
    // A shooter on the 8 calls its pocket first, as at every turn start.
    m_PocketCallNeeded = (g == 2 && p.IsGroupCleared()) ? 1 : 0;
    if (m_PocketCallNeeded)
        SetMode(cqCmdCallPocket);
    else
        UpdateBarButtons(0);
    m_FlightDuration = 1500;
}

bool cqGameControl::IsCommandAllowed(uint32_t c) const
{
    const bool practice = m_Game == nullptr || m_Game->m_PlayMode == 0;
    // Outside practice, a command that hands the events to another control
    // would leave the shot, the rewind, the replay or the computer's turn
    // (its think, ball-in-hand slide or stroke) half done, so none is taken
    // while one runs. The menu and the finish stay open.
    if (!practice && IsBlocked() && (c == cqCmdOverview || c == cqCmdBack || (c >= cqCmdBallInHand && c <= cqCmdAimCycle)))
        return false;
    switch (c) {
    case cqCmdReplay:
        // A replay would abandon or restrike a shot, a rewind or the
        // computer's turn that is under way.
        return m_ReplayAvailable && !IsBlocked();
    case cqCmdUndo:
        return practice && m_UndoAvailable && !m_ShotPhase && !m_RewindRunning && !m_ReplayRunning;
    case cqCmdMoveBall:
        return practice;
    case cqCmdBallInHand:
        if (practice)
            return true;
        return !IsComputerTurn() && (m_Game->m_Match.m_Flags & kFlagBallInHand) != 0;
    case cqCmdCallPocket:
        return practice || m_PocketCallNeeded;
    default:
        return true;
    }
}

void cqGameControl::LeaveOverhead()
{
    if (m_Overhead)
        RestoreCamera();
}

void cqGameControl::TakeOverhead()
{
    cqView* v = m_View;
    if (v == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        m_SavedTarget[i] = v->m_Target[i];
    m_SavedOffsetX = v->m_OffsetX;
    m_SavedOffsetY = v->m_OffsetY;
    m_SavedDistance = v->m_Distance;
    m_SavedYaw = v->m_Yaw;
    m_SavedPitch = v->m_Pitch;
    const int32_t zero[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        v->m_Target[i] = zero[i];
    v->m_OffsetX = 0;
    v->m_OffsetY = 0;
    v->m_Yaw = -0x10000;
    v->m_Pitch = -0x10000;
    v->m_Distance = ViewFar();
    v->m_FollowElevation = 0;
    v->UpdateMatrix();
    v->Apply();
    MarkViewChanged();
    m_RedrawFlags = 2;
}

void cqGameControl::AimDistanceFromZoom(bool otherwiseShooter)
{
    const int p = ShooterIndex();
    if (m_Current == m_Zoom) {
        const int32_t d = cqZoomDistance(m_Zoom);
        m_Aim->m_Distance = d;
        m_TurnDistance[p] = StandardDistance() ? kDefaultTurnDistance : d;
    } else if (otherwiseShooter) {
        m_Aim->m_Distance = m_TurnDistance[p];
        m_Aim->m_Pitch = m_TurnPitch[p];
    }
}

int cqGameControl::ShooterIndex() const
{
    return (m_Game != nullptr && m_Game->m_Match.m_Player == 1) ? 1 : 0;
}

void cqGameControl::SetMode(uint32_t command)
{
    m_LastCommand = command;
    cqControl* const was = m_Current;
    switch (command) {
    case cqCmdMenu:
        OpenGameMenu();
        m_RedrawFlags = 2;
        if (m_View != nullptr)
            m_View->m_Changed = 1;
        break;
    case cqCmdOverview:
        if (m_Overhead)
            break;
        m_Previous = m_Current;
        m_Current = m_Idle;
        m_Overhead = 1;
        TakeOverhead();
        break;
    case cqCmdBack:
        if (m_Previous == m_Idle)
            m_Previous = m_Aim;
        RestoreCamera();
        SetStateWord(AimStateWord());
        break;
    case cqCmdBallInHand:
        ShowStick(true);
        m_Current = m_BallInHand;
        SetStateWord(cqStatePlacingCueBall);
        m_RedrawFlags = 2;
        MarkViewChanged();
        break;
    case cqCmdAim:
        EnterAim(true, !m_RewindRunning);
        break;
    case cqCmdZoom:
        LeaveOverhead();
        if (m_View != nullptr)
            cqSetZoomDistance(m_Zoom, m_View->m_Distance);
        m_Current = m_Zoom;
        SetStateWord(cqStateZoom);
        break;
    case cqCmdMoveView:
        LeaveOverhead();
        m_Current = m_MoveView;
        m_Previous = m_MoveView;
        SetStateWord(cqStateMovingView);
        m_RedrawFlags = 2;
        MarkViewChanged();
        break;
    case cqCmdRotateView:
        LeaveOverhead();
        m_Current = m_RotateView;
        m_Previous = m_RotateView;
        // The aim's own orbit without the cue: labelled as aiming.
        SetStateWord(AimStateWord());
        break;
    case cqCmdMoveBall:
        m_Current = m_MoveBall;
        if (!m_Overhead) {
            m_Overhead = 1;
            TakeOverhead();
        }
        break;
    case cqCmdUndo:
        StartUndo();
        break;
    case cqCmdCallPocket:
        m_Aim->m_Pressed = 0;
        m_Current = m_CallPocket;
        if (!m_Overhead) {
            m_Overhead = 1;
            TakeOverhead();
        }
        SetStateWord(cqStateCallingPocket);
        m_Highlight = 5;
        {
            const int pocket = cqSelectedPocket(m_CallPocket);
            if (pocket >= 0 && pocket < 6)
                m_Game->m_CalledPocket = static_cast<uint8_t>(pocket);
        }
        break;
    case cqCmdReplay:
        StartReplay();
        break;
    case cqCmdPrevious:
        if (m_Previous == m_Idle || m_Previous == nullptr)
            m_Previous = m_Aim;
        AimDistanceFromZoom(true);
        m_Current = m_Previous;
        // The label follows the control the events go back to.
        SetStateWord(m_Current == m_MoveView ? static_cast<uint16_t>(cqStateMovingView) : AimStateWord());
        break;
    case cqCmdEnglish:
        LeaveOverhead();
        m_Current = m_English;
        SetStateWord(cqStateEnglish);
        break;
    case cqCmdCueAngle:
        LeaveOverhead();
        m_Current = m_Angle;
        SetStateWord(cqStateCueAngle);
        break;
    case cqCmdAimCycle:
        EnterAim(false, false);
        break;
    case cqCmdComputerTurn:
        m_Current = m_Computer;
        m_Computer->Reset();
        m_Computer->m_TurnYaw = m_TurnYaw;
        m_Computer->SetupCamera();
        MarkViewChanged();
        SetStateWord(cqStateComputerTurn);
        m_RedrawFlags = 2;
        break;
    case cqCmdPark:
        m_Current = m_Idle;
        break;
    case cqCmdFlyToAim:
        FlyToAim();
        break;
    default:
        break;
    }
    // The control that now has the events times its next key from that
    // key's own press: the release of a key held before (the overview's)
    // went to another control.
    if (m_Current != was && m_Current != nullptr)
        m_Current->ForgetKeyPress();
    UpdateBarButtons(command);
}

void cqGameControl::EnterAim(bool shooterView, bool fullReset)
{
    LeaveOverhead();
    AimDistanceFromZoom(shooterView);
    m_Current = m_Aim;
    m_Previous = m_Aim;
    m_Aim->ResetShot(fullReset);
    cqClearBallSelection(m_BallInHand);
    cqClearBallSelection(m_MoveBall);
    SetStateWord(AimStateWord());
    m_RedrawFlags = 2;
    MarkViewChanged();
}

void cqGameControl::StartUndo()
{
    if (m_Game == nullptr)
        return;
    cqMatchState& live = m_Game->m_Match;
    const cqMatchState& u = m_Game->m_Undo;
    m_RewindRunning = 1;
    m_BallMotion->m_Rewind = 1;
    live.tip[0] = u.tip[0];
    live.tip[1] = u.tip[1];
    live.elevation = u.elevation;
    live.power = u.power;
    live.aimAngle = u.aimAngle;
    m_Aim->m_AimYaw = static_cast<int32_t>(u.aimAngle);
    SetAngleSlider(static_cast<int32_t>(live.elevation / 768));
    m_Game->BeginRewind();
    m_ShotPhase = 1;
    m_UndoAvailable = 0;
    m_ReplayAvailable = 1;
    BeginTurn();
    ResetCameraForTurn();
    ShowStick(false);
}

void cqGameControl::StartReplay()
{
    if (m_Game == nullptr)
        return;
    m_ShotPhase = 0;
    m_RewindRunning = 0;
    m_BallMotion->m_Rewind = 0;
    m_Game->m_CompSim = 0;
    m_ReplayRunning = 1;
    m_Current = m_Computer;
    m_Computer->Reset();
    m_Computer->m_State = 6;
    ResetCameraForTurn();
    m_Game->RestoreUndo();
    m_ReplayAvailable = 0;
    m_UndoAvailable = 1;
    ShowStick(true);
}

void cqGameControl::FlyToAim()
{
    if (m_Game == nullptr || m_View == nullptr)
        return;
    m_PocketCallNeeded = 0;
    const int g = m_Game->m_GameType;
    if (m_Game->m_PlayMode == 0) {
        m_Aim->AimAtCurrent();
    } else if (m_LowestBallGame) {
        m_Aim->AimAtFirstBall();
    } else {
        m_Aim->AimAtNearestBall();
        if (g == 2 && m_Game->IsGroupCleared())
            m_PocketCallNeeded = 1;
    }
    cqView* v = m_View;
    v->m_FollowElevation = 0;
    v->MoveTarget(m_Aim->m_CueTarget);
    const int p = ShooterIndex();
    cqFlight f;
    f.fromOffsetX = v->m_OffsetX;
    f.fromOffsetY = v->m_OffsetY;
    f.fromDistance = v->m_Distance;
    f.fromPitch = v->m_Pitch;
    f.fromYaw = v->m_Yaw;
    f.toOffsetX = 0;
    f.toOffsetY = 0;
    f.toDistance = m_TurnDistance[p];
    f.toPitch = m_TurnPitch[p];
    f.toYaw = m_Aim->m_AimYaw;
    f.start = m_Now;
    f.end = m_Now + m_FlightDuration;
    cqBeginFlight(m_Fly, f);
    m_Current = m_Fly;
}

void cqGameControl::BeginTurn()
{
    // After the match is over the next event ends it; the banner frame
    // stays up.
    if (m_Game == nullptr || (m_Game->m_Match.m_Flags & kFlagMatchOver))
        return;
    if (IsComputerTurn()) {
        SetMode(cqCmdComputerTurn);
        return;
    }
    if (!m_RewindRunning && !m_ReplayRunning) {
        m_PocketCallNeeded = (m_Game->m_GameType == 2 && m_Game->IsGroupCleared()) ? 1 : 0;
        SetMode(m_PocketCallNeeded ? cqCmdCallPocket : cqCmdFlyToAim);
        if (m_Game->m_PlayMode != 0) {
            m_Game->m_Match.tip[0] = 0;
            m_Game->m_Match.tip[1] = 0;
        }
    } else {
        m_ReplayRunning = 0;
        SetMode(cqCmdAim);
    }
    // The pocket call keeps its own label.
    if (m_Current != m_CallPocket)
        SetStateWord(AimStateWord());
}

void cqGameControl::ResetCameraForTurn()
{
    cqView* v = m_View;
    if (v == nullptr)
        return;
    const int32_t yaw = static_cast<int32_t>(static_cast<uint32_t>(v->m_Yaw) & 0x3FFFF);
    const bool near = yaw < 0x10000 || yaw > 0x30000;
    v->m_Target[0] = 0;
    v->m_Target[1] = kAimTargetY;
    v->m_Target[2] = near ? kAimTargetZ : -kAimTargetZ;
    v->m_Distance = ViewNear();
    v->m_Yaw = near ? 0 : 0x20000;
    m_FrontRailGroup = near ? 0 : 3;
    m_TurnYaw = v->m_Yaw;
    v->m_Pitch = -16192;
    v->m_FollowElevation = 0;
    v->UpdateMatrix();
    v->Apply();
    v->m_Changed = 1;
}

void cqGameControl::RestoreCamera()
{
    m_Overhead = 0;
    cqView* v = m_View;
    if (v != nullptr) {
        for (int i = 0; i < 3; ++i)
            v->m_Target[i] = m_SavedTarget[i];
        v->m_OffsetX = m_SavedOffsetX;
        v->m_OffsetY = m_SavedOffsetY;
        v->m_Distance = m_SavedDistance;
        v->m_Yaw = m_SavedYaw;
        v->m_Pitch = m_SavedPitch;
        v->Rebuild(true);
        v->m_FollowElevation = 0;
    }
    MarkViewChanged();
    m_Current = m_Aim;
    m_RedrawFlags = 2;
}

void cqGameControl::TranslateKey(ssEvent& ev)
{
    const bool blocked = IsBlocked();
    const bool flying = m_Current == m_Fly;
    const bool practice = m_Game == nullptr || m_Game->m_PlayMode == 0;
    const uint32_t vk = ev.wParam;
    auto command = [&](uint32_t c) {
        if (IsCommandAllowed(c))
            m_PendingCommand = static_cast<int32_t>(c);
    };
    auto toCommandEvent = [&](uint32_t c) {
        ev.message = cqMsgCommand;
        ev.wParam = c;
    };
    // A stroke starts only with a press made while aiming: a press made on
    // another control (the pocket call it leaves for aiming), during a shot,
    // a rewind or a flight strokes nothing however long it is held on.
    if (IsKey(vk, cqKeyStroke)) {
        if (ev.message == ssMsgKeyDown) {
            if (!m_StrokeKeyDown)
                m_StrokeHeldOver = 0;
            m_StrokeKeyDown = 1;
            if (blocked || m_Current != m_Aim)
                m_StrokeHeldOver = 1;
        } else if (ev.message == ssMsgKeyUp) {
            m_StrokeKeyDown = 0;
        }
    }
    switch (ev.message) {
    case ssMsgKeyDown:
        // The overview key held repeats every frame: once the overview is
        // up, its repeats leave the still picture as it is.
        if (!(IsKey(vk, cqKeyOverhead) && m_Overhead))
            m_RedrawFlags = 2;
        if (IsKey(vk, cqKeyAim)) {
            if (!blocked && m_Current != m_Aim && !flying)
                command(cqCmdAim);
        } else if (IsKey(vk, cqKeyStroke) && !blocked && m_Current != m_Aim && !flying) {
            m_ViewMode = 0;
            command(cqCmdAimCycle);
        } else if (IsKey(vk, cqKeyReplay) && m_ReplayAvailable && !flying && !blocked) {
            command(cqCmdReplay);
        } else if (IsKey(vk, cqKeyFinish)) {
            toCommandEvent(cqCmdFinish);
        } else if (IsKey(vk, cqKeyMoveView)) {
            if (!blocked && m_Current != m_MoveView && !flying)
                command(cqCmdMoveView);
        } else if (IsKey(vk, cqKeyBallInHand)) {
            const bool inHand = m_Game != nullptr && (m_Game->m_Match.m_Flags & kFlagBallInHand);
            if ((inHand || practice) && !blocked && m_Current != m_BallInHand && !flying)
                command(cqCmdBallInHand);
        } else if (IsKey(vk, cqKeyOverhead)) {
            // The held key repeats: the overview is taken once.
            if (!blocked && !flying && !m_Overhead)
                command(cqCmdOverview);
        } else if (IsKey(vk, cqKeyCommand6)) {
            if (!blocked)
                toCommandEvent(6);
        } else if (IsKey(vk, cqKeyTracking)) {
            // Never during a shot: a tracking run would restrike the ring
            // the playback reads.
            if (!blocked && ev.time - m_TrackingKeyTime > 250) {
                if (practice) {
                    m_TrackingEnabled = m_TrackingEnabled ? 0 : 1;
                    m_TrackingRefresh = m_TrackingEnabled;
                    if (m_TrackingEnabled)
                        cqBeginTracking(m_Tracking);
                }
            }
            m_TrackingKeyTime = ev.time;
        }
        break;
    case ssMsgKeyUp:
        if (IsKey(vk, cqKeyMenu)) {
            toCommandEvent(cqCmdMenu);
        } else if (IsKey(vk, cqKeyNextView)) {
            if (!blocked)
                NextViewMode();
        } else if (IsKey(vk, cqKeyPrevView)) {
            if (!blocked)
                PrevViewMode();
        } else if (IsKey(vk, cqKeyOverhead)) {
            if (!blocked)
                command(cqCmdBack);
        }
        break;
    case ssMsgStylusMove:
        if (ev.wParam & 1)
            OnBarStylus(ev);
        break;
    case ssMsgStylusDown:
    case ssMsgStylusUp:
        OnBarStylus(ev);
        break;
    default:
        break;
    }
}

bool cqGameControl::IsViewModeAllowed(int index)
{
    if (IsBlocked() || m_Current == m_Fly)
        return false;
    const bool practice = m_Game == nullptr || m_Game->m_PlayMode == 0;
    const bool inHand = m_Game != nullptr && (m_Game->m_Match.m_Flags & kFlagBallInHand);
    uint32_t c = 0;
    switch (index) {
    case 0: c = cqCmdAimCycle; break;
    case 1: c = cqCmdEnglish; break;
    case 2: c = cqCmdCueAngle; break;
    case 3: c = cqCmdZoom; break;
    case 4:
        if (!inHand && !practice)
            return false;
        c = cqCmdBallInHand;
        break;
    case 5:
        if (!m_PocketCallNeeded)
            return false;
        c = cqCmdCallPocket;
        break;
    default:
        return false;
    }
    SetMode(c);
    return true;
}

void cqGameControl::StepViewMode(int step)
{
    if (IsBlocked() || m_Current == m_Fly)
        return;
    if (m_Current == m_Zoom)
        AimDistanceFromZoom(false);
    int index = m_ViewMode;
    for (int tries = 0; tries < m_ViewModeCount; ++tries) {
        index = (index + step + m_ViewModeCount) % m_ViewModeCount;
        if (IsViewModeAllowed(index))
            break;
    }
    m_ViewMode = index;
    m_RedrawFlags = 2;
    MarkViewChanged();
}

void cqGameControl::NextViewMode() { StepViewMode(1); }
void cqGameControl::PrevViewMode() { StepViewMode(-1); }

void cqGameControl::OpenGameMenu()
{
    if (m_App != nullptr && g_GameMenuOpener != nullptr && g_GameMenuOpener(m_App, m_App->m_CareerMatch ? 2 : 0)) {
        m_App->m_State = cqStateMenus;
    }
    if (m_Current != nullptr)
        m_Current->m_KeyPressStart = 0;
    // The shot being set up stays as it is. A stroke under way ends without
    // striking (its release goes to the menu), and a stroke key still down
    // strokes nothing after it.
    if (m_Aim != nullptr)
        m_Aim->CancelStroke();
    if (m_StrokeKeyDown)
        m_StrokeHeldOver = 1;
    m_MenuTurnPosition = TurnPosition();
    m_PendingTurnStart = 1;
}

cqTurnPosition cqGameControl::TurnPosition() const
{
    cqTurnPosition t;
    if (m_Game == nullptr)
        return t;
    t.player = m_Game->m_Match.m_Player;
    t.flags = m_Game->m_Match.m_Flags;
    for (int n = 0; n < 16; ++n) {
        const cqBallLayout& b = m_Game->m_Layout[n];
        for (int i = 0; i < 3; ++i)
            t.balls[n][i] = b.pos[i];
        t.balls[n][3] = b.state;
    }
    return t;
}

void cqGameControl::KeepAimView()
{
    if (m_Game == nullptr || m_Aim == nullptr)
        return;
    m_Game->m_AimViewDistance = m_Current == m_Zoom ? cqZoomDistance(m_Zoom) : m_Aim->m_Distance;
    m_Game->m_AimViewPitch = m_Aim->m_Pitch;
}

void cqGameControl::Render()
{
    if (m_RedrawFlags == 0 || m_Display == nullptr || m_Game == nullptr)
        return;
    m_Display->BeginDraw();
    if (m_RedrawFlags & 2) {
        m_Game->m_Scene.frontGroup = static_cast<uint8_t>(m_FrontRailGroup);
        m_Game->RenderFrame(nullptr);
        if (m_BarEnabled)
            DrawButtonBar();
    }
    // The result frame shows the table and the verdict, no control's panel.
    if (!m_ResultShown && (m_Current == m_Aim || m_Overhead))
        DrawOverlay();
    if (!m_ResultShown && m_PocketCallNeeded && m_Current == m_CallPocket)
        DrawPocketCall();
    if (m_ResultShown)
        DrawResultNote();
    m_Display->Flip();
    m_Display->EndDraw();
    m_RedrawFlags = 0;
}

void cqGameControl::DrawPocketCall()
{
    // The marker sits where a tap picks the pocket: the call-pocket
    // control's hot-spot, projected through the table's own transform
    // (not the last world transform the scene happened to leave).
    int32_t px = 0, py = 0;
    if (cqPocketMarker(m_CallPocket, px, py)) {
        // The square and its line grow with the screen, as the picture does
        // (twice the 320 x 240 design on a 640 x 480 screen).
        const int32_t scale = std::max(1, std::min(m_Display->m_VWidth / 320, m_Display->m_VHeight / 240));
        const int32_t u = static_cast<int32_t>(m_Display->m_UiUnit) * scale, half = u + u / 2;
        for (int32_t i = 0; i < scale; ++i) {
            const ssRect r = {px - half + i, py - half + i, px + half - i, py + half - i};
            m_Display->FillRect(&r, 0, m_Display->ConvertColor(0xFFFF00));
        }
    }
    ssFont* font = MessageFont();
    if (font == nullptr)
        return;
    const uint32_t white = m_Display->ConvertColor(0xFFFFFF), black = m_Display->ConvertColor(0);
    m_Display->DrawTextNorm(font, 0x5333, 0x8888, u"Select pocket for 8-Ball", -1, white, 31, black, 0, 1, 0,
                            0, nullptr, 0, 0);
    m_Display->DrawTextNorm(font, 0x4800, 0x9777, u"Then Press Aim/Shoot Button", -1, white, 31, black, 0, 1,
                            0, 0, nullptr, 0, 0);
}

void cqGameControl::EndShotPhase(bool applyRules)
{
    m_ShotPhase = 0;
    if (!m_RewindRunning && !m_ReplayRunning) {
        if (applyRules)
            m_Game->ApplyRules();
        BeginTurn();
    } else {
        const bool replay = m_ReplayRunning != 0;
        m_Current = m_Aim;
        m_RewindRunning = 0;
        m_ReplayRunning = 0;
        m_BallMotion->m_Rewind = 0;
        ShowStick(true);
        if (replay) {
            m_Game->ApplyRules();
            BeginTurn();
        } else {
            const int p = ShooterIndex();
            m_Aim->m_Distance = m_TurnDistance[p];
            m_Aim->m_Pitch = m_TurnPitch[p];
            m_Aim->ResetShot(false);
        }
    }
    // What the shot, rewind or replay refused is open again.
    UpdateBarButtons(0);
    m_RedrawFlags = 2;
}

void cqGameControl::OnShotTaken()
{
    // The shot is watched from the turn camera, never the held overview.
    if (m_Overhead) {
        m_Overhead = 0;
        m_Current = m_Aim;
    }
    m_TrackingRefresh = 0;
    SetBarEnabled(true);
    const int p = ShooterIndex();
    if (m_Current == m_Aim && m_View != nullptr) {
        m_TurnDistance[p] = StandardDistance() ? kDefaultTurnDistance : m_Aim->m_Distance;
        m_TurnPitch[p] = m_Aim->m_Pitch;
    }
    const bool computer = IsComputerTurn();
    m_Game->SaveUndo();
    m_UndoAvailable = 1;
    m_ReplayAvailable = 1;
    m_Game->BeginPlayback();
    m_ShotPhase = 1;
    if (!computer)
        ResetCameraForTurn();
    SetMode(cqCmdPark);
    HideAngleSlider();
    m_Game->m_Match.elevation = 0;
    ShowStick(false);
}

uint32_t cqGameControl::MatchOver()
{
    // The trace log records how the match ended (the scripted runs read it).
    if (m_Game != nullptr && !m_MatchOverTraced) {
        m_MatchOverTraced = 1;
        const cqMatchState& m = m_Game->m_Match;
        TracePrintf(2, u"Match over: games %d-%d, points %d-%d", m.m_Games[0], m.m_Games[1], m.m_Points[0],
                    m.m_Points[1]);
    }
    return cqCtlMatchOver;
}

uint32_t cqGameControl::HandleEvent(const ssEvent& event)
{
    if (m_Game == nullptr)
        return 0;
    if (m_ResultShown)
        return ResultEvent(event);
    const bool overBefore = (m_Game->m_Match.m_Flags & kFlagMatchOver) != 0;
    if (m_PendingTurnStart) {
        // Back from the in-game menu: the turn starts again only when the
        // menu changed it. Otherwise play goes on as it was left (the aim,
        // the English, the view, a shot or a flight under way), drawn again
        // over the menu.
        m_PendingTurnStart = 0;
        if (overBefore && MenuResignedTheMatch()) {
            // The rack resigned in the menu decided the match: its result
            // is shown as a match decided on the table is, over the table
            // as the player left it.
            ShowStick(false);
            return MatchDecided(event, false);
        }
        if (TurnPosition() != m_MenuTurnPosition)
            BeginTurn();
        else
            MarkViewChanged();
    }
    ssEvent ev = event;
    if (m_Current == m_Aim || m_Overhead)
        OverlayHandleEvent(ev);
    m_Now = m_Game->AppTime();
    m_RedrawFlags = 0;
    TranslateKey(ev);

    if (m_ShotPhase) {
        m_TrackingRefresh = 0;
        const uint32_t r = m_BallMotion->HandleEvent(ev);
        if (cqCtlKind(r) == cqCtlRedraw)
            m_RedrawFlags = 2;
        else if (cqCtlKind(r) == cqCtlMotionDone)
            EndShotPhase(true);
    }

    const uint32_t result = m_Current != nullptr ? m_Current->HandleEvent(ev) : 0;
    if (m_Game->m_Match.m_Flags & kFlagMatchOver)
        return MatchDecided(ev, overBefore);

    if (m_TrackingRefresh &&
        (m_Current == m_Aim || m_Current == m_MoveBall || m_Current == m_BallInHand || m_Current == m_Idle)) {
        if (!m_Aim->m_ShaftGrabbed)
            m_Tracking->HandleEvent(ev);
        MarkViewChanged();
    }

    switch (cqCtlKind(result)) {
    case cqCtlCommand: {
        const uint32_t c = cqCtlArg(result);
        if (c == cqCmdFinish) {
            const uint32_t next = m_PocketCallNeeded ? cqCmdCallPocket : m_Current == m_Fly ? cqCmdAim : cqCmdFinish;
            m_PendingCommand = static_cast<int32_t>(IsCommandAllowed(next) ? next : cqCmdFinish);
        } else if (c >= 1 && c <= 22 && c != 8 && c != 9) {
            if (IsCommandAllowed(c))
                m_PendingCommand = static_cast<int32_t>(c);
        }
        break;
    }
    case cqCtlShotTaken:
        // A stroke while a shot or a rewind plays would overwrite the undo
        // copy and restart the playback under it.
        if (!m_ShotPhase) {
            // The stroke's own picture is at most the stick meeting the ball
            // (the computer's, struck on that frame).
            if (m_Game->m_Scene.stickVisible) {
                m_RedrawFlags = 2;
                Render();
            }
            OnShotTaken();
        }
        break;
    case cqCtlFlightDone: {
        m_BallMotion->m_Rewind = 0;
        const int p = ShooterIndex();
        m_Current = m_Aim;
        m_Aim->m_Distance = m_TurnDistance[p];
        m_Aim->m_Pitch = m_TurnPitch[p];
        m_Aim->ResetShot(!m_RewindRunning);
        m_RewindRunning = 0;
        m_ReplayRunning = 0;
        UpdateBarButtons(0);
        if (m_View != nullptr)
            m_View->m_Changed = 1;
        m_TrackingRefresh = m_TrackingEnabled;
        m_RedrawFlags = 2;
        if (m_TrackingEnabled)
            cqBeginTracking(m_Tracking);
        break;
    }
    default:
        break;
    }

    // From the stroke to the shot's first frame (the frame timer's first that
    // shows the ball moving) nothing is presented: no still table without
    // the stick comes between the stroke and the moving ball.
    if (m_ShotPhase && !m_RewindRunning && m_Game->m_FramesShown == 0)
        m_RedrawFlags = 0;
    else if (m_View != nullptr && (m_View->m_Dirty || m_View->m_Changed))
        m_RedrawFlags = 2;
    Render();

    // The finish handshake: the current child (and a playing shot) end
    // their work before the mode changes.
    for (int guard = 0; m_PendingCommand >= 0 && guard < 64; ++guard) {
        const uint32_t c = static_cast<uint32_t>(m_PendingCommand);
        ssEvent req = ev;
        req.message = cqMsgFinishRequest;
        req.wParam = c << 16;
        if (m_ShotPhase) {
            const uint32_t r = m_BallMotion->HandleEvent(req);
            if (cqCtlKind(r) == cqCtlFinishAck)
                EndShotPhase(true);
        }
        const uint32_t r = m_Current != nullptr ? m_Current->HandleEvent(req) : cqCtlFinishAck;
        if (cqCtlKind(r) == cqCtlFinishAck) {
            m_PendingCommand = -1;
            SetMode(c);
        }
        MarkViewChanged();
        m_RedrawFlags = 2;
        Render();
        if (m_Game->m_Match.m_Flags & kFlagMatchOver)
            return MatchDecided(ev, overBefore);
    }
    return 0;
}

bool cqGameControl::MenuResignedTheMatch() const
{
    // A hold ends a match short of the race and Quit Match gives it away
    // (its own result kind): only a resigned rack leaves the loser's
    // resignation with a player at the race.
    const cqMatchState& m = m_Game->m_Match;
    const bool resigned = m.m_ResultKind == cqResultGameOver &&
                          (m.m_ResultReason == cqReasonResigns || m.m_ResultReason == cqReasonResigns + 1);
    return !(m_MenuTurnPosition.flags & kFlagMatchOver) && resigned &&
           (m.m_Games[0] == m.m_Race || m.m_Games[1] == m.m_Race);
}

uint32_t cqGameControl::MatchDecided(const ssEvent& ev, bool overBefore)
{
    if (overBefore)
        return MatchOver();
    MatchOver();   // traced when it is decided
    m_ResultShown = 1;
    m_ResultNote[0] = 0;
    if (m_App != nullptr && m_App->m_CareerMatch && m_App->m_Career != nullptr) {
        const cqMatchState& m = m_Game->m_Match;
        Format(m_ResultNote, std::size(m_ResultNote), m.m_Games[0] == m.m_Race ? kResultWon : u"You lost %s",
               FormatMoney(m_App->m_Career->stake).c_str());
    }
    // Timed from now, when it is first shown: the event that decided the
    // match may come back from a menu that stood open a long while.
    m_Now = m_Game->AppTime();
    m_ResultSince = m_Now;
    m_ResultHeldKey = ev.message == ssMsgKeyDown ? ev.wParam : 0;
    m_PendingCommand = -1;
    HideAngleSlider();
    UpdateBarButtons(0);
    MarkViewChanged();
    m_RedrawFlags = 2;
    Render();
    return 0;
}

ssFont* cqGameControl::MessageFont() const
{
    return m_Game->m_Fonts[1] != nullptr ? m_Game->m_Fonts[1] : m_Game->m_Fonts[0];
}

void cqGameControl::DrawResultNote()
{
    ssFont* font = MessageFont();
    if (m_ResultNote[0] == 0 || font == nullptr)
        return;
    int w = 0, h = 0;
    m_Display->MeasureTextNorm(font, m_ResultNote, &w, &h);
    const uint32_t white = m_Display->ConvertColor(0xFFFFFF), black = m_Display->ConvertColor(0);
    // Centred, a line below the banner.
    m_Display->DrawTextNorm(font, 0x8000 - w / 2, 0x8000 + h, m_ResultNote, -1, white, 31, black, 0, 1, 0, 0,
                            nullptr, 0, 0);
}

uint32_t cqGameControl::ResultEvent(const ssEvent& ev)
{
    // Long enough to read the banner and the score; a press ends it sooner,
    // but not one that merely goes on from the deciding shot.
    constexpr uint32_t kResultShownMs = 5000, kResultGuardMs = 500;
    m_Now = m_Game->AppTime();
    const uint32_t shown = m_Now - m_ResultSince;
    if (ev.message == ssMsgKeyUp && ev.wParam == m_ResultHeldKey)
        m_ResultHeldKey = 0;
    const bool press = (ev.message == ssMsgKeyDown && ev.wParam != m_ResultHeldKey) || ev.message == ssMsgStylusDown;
    if (shown >= kResultShownMs || (press && shown >= kResultGuardMs))
        return MatchOver();
    return 0;
}
