// Room and match loading: the room's box, table, cue and balls, the game
// object prepared for the kind of start asked for, the root control and the
// view of a match, and the match host the game flow hands events to.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "app/cqQuickMatch.h"
#include "app/WinMain.h"
#include "base/ssArchive.h"
#include "platform/Platform.h"
#include "base/Trace.h"
#include "base/ssString.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "pool/ShotRunner.h"
#include "pool/cqReferee.h"
#include "view/cqBallColours.h"
#include "view/cqBallSprite.h"
#include "app/cqGameControl.h"
#include "view/cqModel.h"
#include "view/cqRoom.h"
#include "view/cqTableModel.h"
#include "view/cqView.h"

namespace {

struct RoomInfo {
    const char16_t* name;
    int32_t halfWidth, halfLength;
    float nearFactor, farFactor;
};
const RoomInfo kRooms[6] = {
    {u"Kelvane", 0x130000, 0x260000, 0.8f, 5.7f},    {u"Drossway", 0x130000, 0x260000, 0.8f, 5.7f},
    {u"Mirrowgate", 0x130000, 0x260000, 0.8f, 5.7f}, {u"Sallowmere", 0x163800, 0x2C7000, 1.4f, 5.6f},
    {u"Tarrowick", 0x163800, 0x2C7000, 1.4f, 5.6f},  {u"Quillshore", 0x163800, 0x2C7000, 1.4f, 5.6f},
};

// The room's wall, floor and ceiling images, in cqRoom's order.
const char16_t* const kRoomImages[6] = {u"Wall0.tga", u"Wall1.tga", u"Wall2.tga",
                                        u"Wall3.tga", u"Floor.tga", u"Ceiling.tga"};

// Where each sprite starts (its colour is the ball's, cqBallColours.h).
struct BallInit {
    int x, y, radius;
};
const BallInit kBalls[9] = {
    {100, 160, 22}, {40, 160, 22}, {400, 160, 22}, {460, 160, 22}, {340, 160, 22},
    {160, 160, 22}, {60, 90, 34},  {220, 160, 22}, {280, 160, 22},
};

// The match host of the game flow: hands events to the root control and
// starts, holds and ends matches through the application.
class cqRoomMatchHost : public cqMatchHost {
public:
    explicit cqRoomMatchHost(cqMain& app) : m_App(app) {}
    int HandleEvent(ssEvent& ev) override
    {
        auto* root = static_cast<cqGameControl*>(m_App.m_GameControl);
        if (root == nullptr)
            return 0;
        return cqCtlKind(root->HandleEvent(ev)) == cqCtlMatchOver ? 1 : 0;
    }
    void StartGame(uint32_t startMode) override { m_App.StartGame(startMode); }
    void EndGame() override { m_App.EndGame(); }
    void ApplyMatchResult() override { m_App.ApplyMatchResult(); }
    void SaveMatch(bool career) override
    {
        if (career)
            m_App.SaveCareerGame();
        else
            m_App.SaveQuickPlayGame();
    }
    bool MatchDecided() const override
    {
        const auto* root = static_cast<const cqGameControl*>(m_App.m_GameControl);
        return root != nullptr && root->ResultShown();
    }
    void RenderFullFrame() override
    {
        auto* root = static_cast<cqGameControl*>(m_App.m_GameControl);
        if (root == nullptr || m_App.m_Display == nullptr)
            return;
        root->MarkViewChanged();
        m_App.m_Display->m_FullCopy = 1;
        root->m_RedrawFlags = 2;
        root->Render();
    }
    // The flow's menu music plays through cqMain::PlayRoomMusic already.
    void PlayRoomMusic(const char16_t*) override {}

private:
    cqMain& m_App;
};

// Says on standard error which file of a room archive could not be read,
// from the archive's last error: the archive itself (once per room), or
// the member missing from it or refused by its reader; or which member was
// read whole but holds nothing to use.
class RoomFileReport {
public:
    RoomFileReport(const ssArchive* archive, const std::u16string& ark)
        : m_Archive(archive), m_Name("Rooms/" + PathFromWide(ark.c_str())) {}
    void Failed(const char16_t* member)
    {
        const uint32_t error = m_Archive != nullptr ? m_Archive->LastError() : 0;
        if (error == ssArchive::kErrCannotOpen || error == ssArchive::kErrBadArchive) {
            if (!m_ArchiveSaid)
                std::fprintf(stderr, "cqx: %s %s\n", m_Name.c_str(),
                             error == ssArchive::kErrCannotOpen
                                 ? "cannot be opened"
                                 : "is damaged (cut short, or not a resource archive)");
            m_ArchiveSaid = true;
            return;
        }
        const bool missing = error == ssArchive::kErrNoMemberInOpen || error == ssArchive::kErrNoMemberInNew;
        std::fprintf(stderr, "cqx: %s: %s is %s\n", m_Name.c_str(), PathFromWide(member).c_str(),
                     missing ? "missing" : "damaged");
    }

    // A member read whole whose content is damaged (a model whose points
    // all lie at one place).
    void Damaged(const char16_t* member)
    {
        std::fprintf(stderr, "cqx: %s: %s is damaged\n", m_Name.c_str(), PathFromWide(member).c_str());
    }

    // A member read whole that holds nothing to use.
    void Empty(const char16_t* member)
    {
        std::fprintf(stderr, "cqx: %s: %s is empty\n", m_Name.c_str(), PathFromWide(member).c_str());
    }

private:
    const ssArchive* m_Archive;
    std::string m_Name;
    bool m_ArchiveSaid = false;
};

}  // namespace

std::unique_ptr<cqMatchHost> cqNewMatchHost(cqMain& app) { return std::make_unique<cqRoomMatchHost>(app); }

const char16_t* cqMain::RoomName(int room) { return kRooms[room >= 0 && room < 6 ? room : 0].name; }

void cqMain::RoomTableSize(int room, int32_t& halfWidth, int32_t& halfLength)
{
    const RoomInfo& info = kRooms[room >= 0 && room < 6 ? room : 0];
    halfWidth = info.halfWidth;
    halfLength = info.halfLength;
}

float cqMain::OverheadWidening() const
{
    // The overhead distance frames the whole table on the 320 x 240 design
    // screen. A narrower screen sees less across (its field of view is the
    // horizontal one, and smaller), so the camera goes back until it sees
    // as much across as the design screen does: the pockets stay inside.
    const ssDisplayS16* d = m_Display.get();
    if (d == nullptr || d->m_VWidth <= 0 || d->m_VHeight <= 0)
        return 1.0f;
    const float across = std::tan(FieldOfView(d->m_VWidth, d->m_VHeight) * 0.5f);
    const float design = std::tan(FieldOfView(320, 240) * 0.5f);
    return across < design ? design / across : 1.0f;
}

void cqMain::LoadRoom(int room)
{
    if (room < 0 || room > 5)
        room = 0;
    const RoomInfo& info = kRooms[room];
    TracePrintf(2, u"Loading Room %d", room);
    StopMusic();
    ssDisplayS16* d = m_Display.get();
    cqPool& p = *Pool;
    p.SetTableSize(info.halfWidth, info.halfLength);
    m_ViewNear = static_cast<int32_t>(static_cast<float>(info.halfLength) * info.nearFactor);
    m_ViewFar = static_cast<int32_t>(static_cast<float>(info.halfLength) * info.farFactor * OverheadWidening());

    const std::u16string ark = std::u16string(info.name) + u".ark";
    RoomFileReport report(d->m_Archive, ark);
    m_Room = new cqRoom;
    m_Room->Load(d, 288, 288, 80, info.name);
    p.m_Room = m_Room;
    // A missing wall, floor or ceiling image leaves that surface plain.
    for (int i = 0; i < 6; ++i)
        if (m_Room->m_Textures[i] == nullptr)
            report.Failed(kRoomImages[i]);

    m_Table = new cqTableModel;
    m_Table->SetPool(&p);
    p.m_TableModel = m_Table;
    ssTexture* tableTex = d->LoadTexture(u"Table.tga", u"Rooms", ark.c_str(), ssTexFmtSurface, 0, 0);
    if (tableTex == nullptr)
        report.Failed(u"Table.tga");
    ssTexture* pocketTex = d->LoadTexture(u"pocket.tga", u"ui", m_ResArchive.c_str(), ssTexFmtAlpha8, 0, 0);
    m_Table->SetTextures(d, tableTex, pocketTex);
    // Without its table or cue the room is no game: the run ends as one
    // whose data is damaged.
    bool whole = true;
    if (!m_Table->Load(u"Table.cqo", u"Rooms", ark.c_str())) {
        report.Failed(u"Table.cqo");
        whole = false;
    } else if (!m_Table->HasShape()) {
        // Every point at one place: a table nowhere to be seen.
        report.Damaged(u"Table.cqo");
        whole = false;
    }
    m_Table->InitDiamonds();

    m_Numbers = d->LoadTexture(u"Numbers.tga", u"ui", m_ResArchive.c_str(), ssTexFmtShade8, 0, 0);
    m_BallLightMap = d->LoadTexture(u"BallLightMap.tga", u"ui", m_ResArchive.c_str(), ssTexFmtAlpha8, 1, 0);
    m_BallShadow = d->LoadTexture(u"BallShadow.tga", u"ui", m_ResArchive.c_str(), ssTexFmtAlpha8, 0, 0);
    TracePrintf(2, u"Got Table, Numbers, Shadow");

    ssTexture* stickTex = d->LoadTexture(u"Stick.tga", u"Rooms", ark.c_str(), ssTexFmtSurface, 0, 0);
    m_Stick = new cqModel;
    if (stickTex == nullptr)
        report.Failed(u"Stick.tga");
    m_Stick->Init(d, stickTex);
    if (!m_Stick->Load(u"Stick.cqo", u"Rooms", ark.c_str())) {
        report.Failed(u"Stick.cqo");
        whole = false;
    } else if (!m_Stick->HasFaces()) {
        // Read whole but nothing to draw: a match without a cue all the same.
        report.Empty(u"Stick.cqo");
        whole = false;
    } else if (!m_Stick->HasShape()) {
        report.Damaged(u"Stick.cqo");
        whole = false;
    }
    p.m_CueModel = m_Stick;
    m_Stick->m_Textures[1] = d->LoadTexture(u"StickShoot.tga", u"Rooms", ark.c_str(), ssTexFmtSurface, 0, 0);
    if (m_Stick->m_Textures[1] == nullptr)
        report.Failed(u"StickShoot.tga");
    m_Stick->m_Textures[2] = d->LoadTexture(u"StickTip.tga", u"Rooms", ark.c_str(), ssTexFmtSurface, 0, 0);
    if (m_Stick->m_Textures[2] == nullptr)
        report.Failed(u"StickTip.tga");
    if (!whole)
        plat::Get().PostQuitMessage(kExitDamagedData);

    m_Setup.room = static_cast<uint16_t>(room);
    TracePrintf(2, u"Init Pool");
    InitPool();
    TracePrintf(2, u"Init Pool Complete");
    ApplyMatchSetup(m_StartMode == 0);
    if (m_Setup.opponentKind != cqOpponentFixedSkill)
        p.m_Skill = GetOpponentSkill(m_Setup.player2);
    p.m_UserView = m_Prefs.userView;
    // The racks, pockets and rails were laid out by SetTableSize above.
    p.SetupRailGroups();

    for (int n = 0; n < 16; ++n) {
        auto* s = new cqBallSprite;
        s->SetResources(d, m_Numbers, m_BallShadow, m_BallLightMap);
        m_BallSprites[n] = s;
        p.m_BallSprites[n] = s;
    }
    for (int n = 0; n < 16; ++n) {
        const BallInit& b = kBalls[n <= 8 ? n : n - 8];
        if (n >= 9)
            m_BallSprites[n]->ShareShadeTable(*m_BallSprites[n - 8]);
        const uint8_t* rgb = cqBallRgb(n);
        m_BallSprites[n]->Init(n, b.x, b.y, b.radius, rgb[0], rgb[1], rgb[2]);
    }
    // The scene draws with the display's focal length and frame size.
    p.m_Scene.focal = p.m_Focal;
    p.m_Scene.frameWidth = d->m_Width;
    p.m_Scene.frameHeight = d->m_Height;
    p.m_Scene.roomGraphics = m_Prefs.roomGraphics;
    TracePrintf(2, u"Balls Created");
    p.CreateBallIcons();
    PlayRoomMusic(info.name);
    TracePrintf(2, u"Load Room Complete");
}

void cqMain::UnloadRoom()
{
    ssDisplayS16* d = m_Display.get();
    if (Pool != nullptr)
        Pool->DestroyBallIcons();
    if (m_Stick != nullptr) {
        for (int i = 0; i < 3; ++i) {
            if (m_Stick->m_Textures[i] != nullptr && d != nullptr)
                d->ReleaseTexture(m_Stick->m_Textures[i]);
            m_Stick->m_Textures[i] = nullptr;
        }
        m_Stick->Free();
        delete m_Stick;
        m_Stick = nullptr;
    }
    for (int n = 0; n < 16; ++n) {
        delete m_BallSprites[n];
        m_BallSprites[n] = nullptr;
        if (Pool != nullptr)
            Pool->m_BallSprites[n] = nullptr;
    }
    if (m_Room != nullptr) {
        m_Room->Free();
        delete m_Room;
        m_Room = nullptr;
    }
    if (m_Table != nullptr) {
        m_Table->Free();
        delete m_Table;
        m_Table = nullptr;
    }
    for (ssTexture** t : {&m_Numbers, &m_BallLightMap, &m_BallShadow}) {
        if (*t != nullptr && d != nullptr)
            d->ReleaseTexture(*t);
        *t = nullptr;
    }
    if (Pool != nullptr) {
        Pool->m_Room = nullptr;
        Pool->m_TableModel = nullptr;
        Pool->m_CueModel = nullptr;
    }
    if (d != nullptr)
        d->ReleaseVertexBuffers();
}

int cqMain::InitPool()
{
    cqPool& p = *Pool;
    p.ResetMatch();
    p.ResetTableView();
    p.InitPhysics();
    p.ResetShotState();
    // A held career match whose stream is refused is no held match (the
    // hold is dropped, nothing is charged): a new match starts from the
    // set-up instead of an empty table.
    if (m_StartMode == 3 && !ResumeCareerGame())
        m_StartMode = 0;
    if (m_StartMode == 0)
        p.SaveUndo();
    p.RestoreUndo();
    return 1;
}

void cqMain::StartGame(uint32_t startMode)
{
    m_StartMode = startMode;
    LoadRoom(m_Setup.room);
    m_LastFrameFull = 1;
    cqPool& p = *Pool;
    if (p.m_GameType == cqGameNineBall || p.m_GameType == cqGameSixBall || p.m_GameType == cqGameTenBall)
        p.SetMoneyBall(p.m_GameType);
    // The HUD names the players by their roster nicknames.
    const uint16_t players[2] = {m_Setup.player1, m_Setup.player2};
    for (int i = 0; i < 2; ++i) {
        const cqRosterEntry* e = m_Roster.Get(players[i]);
        p.m_PlayerNames[i] = e != nullptr ? e->nickname : nullptr;
    }
    p.DrawHud();
    TracePrintf(2, u"Creating Control");
    auto* root = new cqGameControl;
    m_GameControl = root;
    root->m_TurnDistance[0] = m_ViewDistance;
    root->m_App = this;
    uint32_t controlMode = 0;
    // m_StartMode, not startMode: loading the room may have turned a
    // refused resume into a new match.
    if (m_StartMode == 2 || m_StartMode == 3) {
        p.PrepareLoadedGame();
        controlMode = 2;
    }
    TracePrintf(2, u"Creating View");
    m_InMatch = 1;
    root->m_Room = m_Setup.room;
    root->m_Input = m_Input.get();
    root->Attach(&p, m_Display.get(), &m_KeyTable, static_cast<ssWaveOut*>(m_Audio), PumpUntilSignalled);
    m_View = root->m_View;
    p.m_RootControl = root;
    root->Start(controlMode);
    m_State = cqStateInMatch;
    TracePrintf(2, u"Ready to Play");
}

void cqMain::EndGame()
{
    auto* root = static_cast<cqGameControl*>(m_GameControl);
    if (root != nullptr) {
        m_ViewDistance = root->m_TurnDistance[0];
        delete root;   // the view goes with it
    }
    m_GameControl = nullptr;
    m_View = nullptr;
    if (Pool != nullptr) {
        Pool->m_View = nullptr;
        Pool->m_RootControl = nullptr;
    }
    m_InMatch = 0;
    m_StartMode = 0;
    UnloadRoom();
    // The menu music is started by what comes next (the menus, not a
    // movie or the end of the program).
    StopMusic();
}

bool cqMain::StartQuickMatchFromEnvironment()
{
    const char* env = std::getenv("CQX_QUICKMATCH");
    if (env == nullptr || *env == 0)
        return false;
    cqQuickMatchSpec quick;
    std::string error;
    if (!cqParseQuickMatch(env, quick, error)) {
        TracePrintf(2, u"CQX_QUICKMATCH: unknown game or opponent");
        return false;
    }
    const int game = quick.game;
    int index = cqIndexNineBall;
    for (int i = 0; i < cqGameTypeIndexCount; ++i)
        if (GameCodeOfIndex(i, 0) == game)
            index = i;
    m_Setup = cqMatchSetup{};
    m_Setup.gameTypeIndex = static_cast<uint16_t>(index);
    m_Setup.gameCode = static_cast<uint16_t>(game);
    m_Setup.opponentKind = quick.kind;
    m_Setup.player1 = 128;
    m_Setup.player2 = quick.player2;
    m_Setup.race = 1;
    m_Setup.pointsGoal = 50;
    m_Setup.room = 0;
    m_CareerMatch = 0;
    m_AfterMatch = 0;
    m_StartModeRequest = 0;
    m_State = cqStateAllocate;
    return true;
}
