/*
 * Builds a whole table scene and drives it. Open must succeed before anything else is called: it
 * sets up the display and its perspective, then the pool object, then the room, table and cue
 * models, the textures, the ball sprites and the fonts, and finally hooks the view to the pool.
 * Render draws one frame, and Upright presents it and reads the picture back. SetOrbit and
 * SetPreset move the camera, and AimCue writes the aim into the match state. Playback reads time
 * only from the scene's TickClock, which each Step advances by 32.
 */
#include "view/cqTableScene.h"

#include <cmath>

#include "base/ssString.h"
#include "gfx/ssMediaLoaders.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "view/cqBallColours.h"

// Indexed by the room number modulo 6; the room's archive is this name plus ".ark".
const char* const kSceneRoomNames[6] = {"Kelvane", "Drossway", "Mirrowgate",
                                        "Sallowmere", "Tarrowick", "Quillshore"};

// The pool is created here, so the destructor and Open can always dereference it.
cqTableScene::cqTableScene() : pool(std::make_unique<cqPool>()) {}

cqTableScene::~cqTableScene()
{
    // The models are freed first, then the textures and fonts that Open loaded, then the pool's
    // ball icons.
    table.Free();
    stick.Free();
    room.Free();
    FreeTextures();
    pool->DestroyBallIcons();
}

void cqTableScene::FreeTextures()
{
    // This includes the cue's three textures, because Open loads them. Each pointer is reset to
    // null, so a second call releases nothing twice.
    for (ssTexture** t : {&numbers, &shadow, &lightMap, &stick.m_Textures[0], &stick.m_Textures[1],
                          &stick.m_Textures[2]}) {
        if (*t)
            display.ReleaseTexture(*t);
        *t = nullptr;
    }
    for (ssFont*& f : fonts) {
        if (f)
            display.ReleaseFont(f);
        f = nullptr;
    }
}

bool cqTableScene::Open(const Options& o, std::string& error)
{
    plat::DeviceProfile profile;
    profile.width = o.width;
    profile.height = o.height;
    profile.bpp = o.bpp;
    if (o.installPlatform)
        plat::Install(plat::CreateHeadlessBackend(profile));
    ssInstallMediaLoaders();
    // The display is always opened as short side by long side. With rotation -1 the rotation
    // becomes 1 when the sides differ and 0 when they are equal; for example, 240 x 320 gives
    // rotation 1. An explicit rotation is masked to 0-3.
    const int shortSide = std::min(o.width, o.height), longSide = std::max(o.width, o.height);
    display.ProbeMode(nullptr);
    display.m_Rotate = o.rotation >= 0 ? (o.rotation & 3) : (shortSide < longSide ? 1 : 0);
    const std::u16string root = Widen(o.data.c_str());
    WStrCopy(display.m_ResourceRoot, 257, root.c_str());
    if (display.Init(nullptr, shortSide, longSide, o.bpp, nullptr) != 0) {
        error = "the display could not be opened";
        return false;
    }
    // The game's design screen: fonts and icons are scaled from 320 x 240
    // to the logical screen, as the program does.
    display.m_DesignWidth = 320;
    display.m_DesignHeight = 240;
    display.m_XScale = static_cast<float>(display.m_VWidth) / 320.0f;
    display.m_YScale = static_cast<float>(display.m_VHeight) / 240.0f;
    // A landscape screen turns the picture back by one.
    if (o.rotation < 0 && o.width > o.height)
        display.m_RotatedFrame -= 1;
    if (o.installPlatform)
        plat::Get().SetUprightRotation(display.m_Rotate);

    // Field of view by aspect: an aspect of 0.75 gives 21 degrees, 1.2 gives 24, 1.5 gives 26, and
    // 1.6 or more gives 24. The value is then scaled to the unit SetPerspective takes.
    const float a = static_cast<float>(display.m_VWidth) / static_cast<float>(display.m_VHeight);
    const float degrees = a <= 1.0f ? 21.0f : a < 1.34f ? 24.0f : a < 1.57f ? 26.0f : 24.0f;
    display.SetPerspective(degrees * 0.017444445f, &focal);

    cqPool& p = *pool;
    p.m_Display = &display;
    ring.assign(cqRingRecords, cqBallState{});
    p.SetFrameRing(ring.data());
    // Rooms 3 and above use the larger table. The sizes must be set before table.InitDiamonds,
    // which reads the pool's half sizes, and before SetPreset and cqView::Pan, which use them.
    large = o.room >= 3;
    if (large)
        p.SetTableSize(0x163800, 0x2C7000);
    else
        p.SetTableSize(0x130000, 0x260000);
    p.InitStickOutline();
    p.ResetShotState();
    // The scene takes the focal value that SetPerspective wrote.
    p.m_Scene.focal = focal;
    p.m_Scene.frameWidth = display.m_Width;
    p.m_Scene.frameHeight = display.m_Height;

    const std::u16string roomName = Widen(kSceneRoomNames[o.room % 6]);
    const std::u16string roomArk = roomName + u".ark";
    room.Load(&display, 288, 288, 80, roomName.c_str());
    ssTexture* tableTex = display.LoadTexture(u"Table.tga", u"Rooms", roomArk.c_str(), ssTexFmtSurface, 0, 0);
    ssTexture* pocketTex = display.LoadTexture(u"pocket.tga", u"ui", u"res.ark", ssTexFmtAlpha8, 0, 0);
    table.SetTextures(&display, tableTex, pocketTex);
    table.SetPool(&p);
    // Load returns 0 when the member cannot be read or is not a table; the message names the
    // archive it was looked for in.
    if (!table.Load(u"Table.cqo", u"Rooms", roomArk.c_str())) {
        error = "Table.cqo could not be read from " + Narrow(roomArk.c_str());
        return false;
    }
    // Needs both the loaded model and the pool set with SetPool above.
    table.InitDiamonds();
    stick.Init(&display, display.LoadTexture(u"Stick.tga", u"Rooms", roomArk.c_str(), ssTexFmtSurface, 0, 0));
    if (!stick.Load(u"Stick.cqo", u"Rooms", roomArk.c_str())) {
        error = "Stick.cqo could not be read";
        return false;
    }
    stick.m_Textures[1] = display.LoadTexture(u"StickShoot.tga", u"Rooms", roomArk.c_str(), ssTexFmtSurface, 0, 0);
    stick.m_Textures[2] = display.LoadTexture(u"StickTip.tga", u"Rooms", roomArk.c_str(), ssTexFmtSurface, 0, 0);

    numbers = display.LoadTexture(u"Numbers.tga", u"ui", u"res.ark", ssTexFmtShade8, 0, 0);
    shadow = display.LoadTexture(u"BallShadow.tga", u"ui", u"res.ark", ssTexFmtAlpha8, 0, 0);
    lightMap = display.LoadTexture(u"BallLightMap.tga", u"ui", u"res.ark", ssTexFmtAlpha8, 1, 0);
    // All textures are checked together after loading. The message names the first missing one, in
    // the order table, pocket, numbers, shadow, light map.
    if (!numbers || !shadow || !lightMap || !tableTex || !pocketTex) {
        error = std::string("a texture could not be loaded from ") + o.data + ": " +
                (!tableTex ? "Table.tga" : !pocketTex ? "pocket.tga" : !numbers ? "Numbers.tga"
                 : !shadow ? "BallShadow.tga" : "BallLightMap.tga");
        return false;
    }
    // Sprites 9-15 share the shade table of sprite n-8, so sprite 9 shares with 1 and 15 with 7.
    // Each sprite is registered in the pool under its ball number.
    for (int n = 0; n < 16; ++n) {
        cqBallSprite& s = sprites[n];
        s.SetResources(&display, numbers, shadow, lightMap);
        if (n >= 9)
            s.ShareShadeTable(sprites[n - 8]);
        const uint8_t* rgb = cqBallRgb(n);
        s.Init(n, 0, 0, 0, rgb[0], rgb[1], rgb[2]);
        p.m_BallSprites[n] = &s;
    }
    p.m_Room = &room;
    p.m_TableModel = &table;
    p.m_CueModel = &stick;
    // Runs after the table model is attached to the pool.
    p.SetupRailGroups();
    fonts[0] = display.LoadFont(u"Small Fonts6", u"ui", u"res.ark");
    fonts[1] = display.LoadFont(u"Small Fonts7", u"ui", u"res.ark");
    p.m_Fonts[0] = fonts[0];
    p.m_Fonts[1] = fonts[1];
    p.CreateBallIcons();

    // The pool is attached before SetDisplay, because SetDisplay rebuilds the matrix and
    // EffectivePitch reads the pool's elevation while following is on.
    view.m_Pool = &p;
    view.SetDisplay(&display);
    view.Apply();
    p.m_View = &view;
    p.ClearTable();
    return true;
}

void cqTableScene::Render()
{
    display.BeginDraw();
    pool->RenderFrame(u"");
    display.EndDraw();
}

// Needs the platform from Open, because plat::Get supplies the picture.
std::vector<uint32_t> cqTableScene::Upright(int& width, int& height)
{
    display.BeginDraw();
    // Set before Flip so the whole frame is copied.
    display.m_FullCopy = 1;
    display.Flip();
    display.EndDraw();
    return plat::Get().UprightPicture(width, height);
}

void cqTableScene::SetOrbit(int32_t yaw, int32_t pitch, int32_t distance, const int32_t target[3])
{
    // Turns off elevation following so the pitch given is used as is, and zeroes both offsets,
    // which would otherwise keep the view's default lift.
    view.m_FollowElevation = 0;
    view.m_Yaw = yaw;
    view.m_Pitch = pitch;
    view.m_OffsetX = 0;
    view.m_OffsetY = 0;
    // SetDistance only stores the value; SetTarget then rebuilds and applies the matrix, so the
    // distance must be set first.
    view.SetDistance(distance);
    // BuildMatrix translates by the target times the rotation, so passing the negated point maps
    // that table point to the view's origin before the offsets and distance are added.
    const int32_t t[3] = {-target[0], -target[1], -target[2]};
    view.SetTarget(t);
}

void cqTableScene::AimCue(double dx, double dz)
{
    const double len = std::hypot(dx, dz);
    // A zero vector leaves the aim as it was.
    if (len <= 0)
        return;
    dx /= len;
    dz /= len;
    // The cue lies along -(dx, dz) from the ball: its direction word is the
    // way the cue points (butt to tip) reversed.
    pool->m_Match.aimDir[0] = static_cast<int32_t>(std::lround(-dx * 1073741824.0));
    pool->m_Match.aimDir[1] = 0;
    pool->m_Match.aimDir[2] = static_cast<int32_t>(std::lround(-dz * 1073741824.0));
    const double angle = std::atan2(dx, dz);   // 0 along +z
    // Angles use 0x40000 per turn. For example, (1, 0) gives atan2 = pi/2, which is 0x10000. A
    // negative angle wraps through the unsigned cast.
    pool->m_Match.aimAngle = static_cast<uint32_t>(static_cast<int32_t>(std::lround(angle / (2 * M_PI) * 0x40000)));
}

bool cqTableScene::SetPreset(const std::string& name)
{
    const cqPool& p = *pool;
    const int32_t L = p.m_HalfLength;
    if (name == "break") {
        // Behind the head string, looking down the table.
        const int32_t t[3] = {0, 0, L / 4};
        SetOrbit(0, -8200, L * 3, t);
    } else if (name == "overhead") {
        // Straight down, the table across the screen.
        const int32_t t[3] = {0, 0, 0};
        // A pitch of -65536 is the lowest value Orbit allows. The yaw of 0x10000 is a quarter
        // turn.
        SetOrbit(0x10000, -65536, L * 5 + L / 2, t);
    } else if (name == "low") {
        // Low over the side rail, across the table towards the rack.
        const int32_t t[3] = {0, 0, L / 3};
        SetOrbit(0xC000, -6000, L + L / 2, t);
    } else if (name == "aim") {
        // The aiming view behind the cue ball.
        const int32_t* c = p.m_Layout[0].pos;
        const int32_t t[3] = {c[0], 0, c[2]};
        // Recovers the travel direction by undoing AimCue's negation and scale. Travel along +z
        // gives a yaw of 0.
        const double ax = -p.m_Match.aimDir[0] / 1073741824.0, az = -p.m_Match.aimDir[2] / 1073741824.0;
        const int32_t yaw = static_cast<int32_t>(std::lround(std::atan2(-ax, az) / (2 * M_PI) * 0x40000));
        // The game's view distance (40 radii) and the view's lift of 1.0.
        SetOrbit(yaw, -2048 - 0x300, 0x280000, t);
        // SetOrbit zeroed this offset, so the matrix is rebuilt and applied again to use it.
        view.m_OffsetY = 0x10000;
        view.UpdateMatrix();
        view.Apply();
    } else {
        return false;
    }
    return true;
}

void cqTableScene::StartPlayback()
{
    // From here on the pool reads time from the scene's clock, with sound muted and the cue
    // hidden.
    pool->SetClock(&clock);
    pool->m_Mute = 1;
    pool->m_Scene.stickVisible = 0;
    pool->m_Scene.ballsMoving = 1;
    pool->BeginPlayback();
}

int cqTableScene::Step()
{
    // Advances the clock 32 units per step.
    clock.now += 32;
    return pool->StepPlayback();
}
