#include "app/cqMain.h"

#include <cstdio>

#include "app/Backlight.h"
#include "app/cqMenus.h"
#include "app/cqScreen.h"
#include "app/cqGameControl.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssMediaLoaders.h"
#include "media/cqGameAudio.h"
#include "media/cqGameMovie.h"
#include "base/Trace.h"
#include "base/ssRand.h"
#include "base/ssString.h"
#include "platform/Platform.h"

cqMain* g_App = nullptr;

namespace {
ssWaitRecord g_IdleWait;
}  // namespace
ssWaitRecord* g_CurrentWait = &g_IdleWait;

cqMain::cqMain() {
    g_App = this;
    g_CurrentWait = &g_IdleWait;
    m_AlnumKeyboard = (plat::Get().GetKeyboardStatus() & 8) != 0 ? 1 : 0;
    static const char16_t* const kGameTypes[7] = {u"6-Ball",   u"8-Ball",   u"9-Ball", u"10-Ball",
                                                  u"Rotation", u"Straight", u"10-Ball"};
    static const char16_t* const kDifficulties[4] = {u"Easy", u"Medium", u"Hard", u"Good Luck"};
    for (int i = 0; i < 7; ++i)
        m_GameTypeNames[i] = kGameTypes[i];
    for (int i = 0; i < 4; ++i)
        m_DifficultyNames[i] = kDifficulties[i];
}

cqMain::~cqMain() {
    if (g_App == this)
        g_App = nullptr;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

// The frame timer's next tick on the application clock: the platform's time
// less the clock's start, with no reading of the running clock (two readings
// a millisecond apart would put the tick off the timer's beat).
bool cqMain::PoolClock::GetFrameTimer(uint32_t& next, uint32_t& periodMs) {
    if (!plat::HasBackend())
        return false;
    plat::Backend& p = plat::Get();
    uint32_t due = 0;
    if (!p.NextTimerTick(due, periodMs))
        return false;
    next = app->m_Clock ? due - app->m_Clock->m_Start : app->GetTime() + (due - p.GetTickCount());
    return true;
}

int cqMain::Init(uintptr_t window, int shortSide, int longSide, int bitsPerPixel,
                 const std::u16string& programFolder, uintptr_t deviceWindow,
                 int designWidth, int designHeight) {
    m_DeviceWindow = deviceWindow;
    SaveBacklightTimeouts(*this);
    m_Clock = std::make_unique<ssTimer>();
    m_Window = window;
    ssInstallMediaLoaders();
    m_Display = std::make_unique<ssDisplayS16>();
    if (m_Screen == nullptr) {
        m_OwnScreen = std::make_unique<cqDisplayScreen>(*this);
        m_Screen = m_OwnScreen.get();
    }

    // The Game API's key input and its default landscape keys.
    plat::Get().GXOpenInput();
    m_GXKeys = plat::Get().GetDefaultKeys();
    TracePrintf(2, u"cqMain::Init %d %d", shortSide, longSide);
    m_Setup = cqMatchSetup{};
    m_PoolObject = std::make_unique<cqPool>();
    Pool = m_PoolObject.get();
    Pool->m_Main = this;
    m_PoolClock.app = this;
    Pool->SetClock(&m_PoolClock);
    m_CareerMatch = 0;
    m_ProgramFolder = programFolder;
    WStrCopy(m_Display->m_ResourceRoot, 257, programFolder.c_str());

    TracePrintf(2, u"Load Prefs");
    if (!LoadPrefs())
        return kInitUnreadableSave;

    if (const int failed = OpenDisplay(window, shortSide, longSide, bitsPerPixel, deviceWindow,
                                       designWidth, designHeight))
        return failed;

    m_Input = std::make_unique<ssInput>();
    m_Input->Init(window);

    TracePrintf(2, u"Load Fonts");
    m_Font6 = m_Display->LoadFont(u"Small Fonts6", u"ui", m_ResArchive.c_str());
    m_Font7 = m_Display->LoadFont(u"Small Fonts7", u"ui", m_ResArchive.c_str());
    if (m_Font6 == nullptr)
        return -2;
    Pool->m_Fonts[0] = m_Font6;
    Pool->m_Fonts[1] = m_Font7;
    Pool->m_Archive = m_Archive;
    Pool->m_Display = m_Display.get();

    TracePrintf(2, u"Create Audio");
    if (m_AudioHost == nullptr) {
        m_OwnAudio = std::make_unique<cqGameAudio>();
        m_AudioHost = m_OwnAudio.get();
    }
    TracePrintf(2, u"Init Music");
    m_AudioHost->Open(window, m_Archive, m_ResArchive.c_str(), Pool);
    if (m_OwnAudio)
        m_Audio = static_cast<cqGameAudio*>(m_OwnAudio.get())->Device();

    if (m_MoviePlayer == nullptr) {
        m_OwnMovie = std::make_unique<cqGameMovie>(m_Display.get(), static_cast<ssWaveOut*>(m_Audio),
                                                   m_Input.get(), m_Archive, m_AudioHost);
        m_MoviePlayer = m_OwnMovie.get();
    }

    TracePrintf(2, u"Create Players");
    m_Roster.Build();
    if (!LoadPlayers())
        return kInitUnreadableSave;
    m_Roster.LinkProfiles(m_Profiles);

    // The frame size and its halves, for the scene.
    Pool->m_FrameWidth = m_Display->m_Width;
    Pool->m_FrameHeight = m_Display->m_Height;
    Pool->m_FrameHalfWidth = m_Display->m_Width / 2;
    Pool->m_FrameHalfHeight = m_Display->m_Height / 2;
    Pool->InitClock();
    Pool->InitJawTips();

    TracePrintf(2, u"Load Players");
    if (!LoadCareers())
        return kInitUnreadableSave;
    m_SavedVolume = m_AudioHost->GetVolume();
    m_AudioHost->SetVolume(m_Prefs.soundVolume);
    // The dialog manager last.
    if (m_Menus == nullptr) {
        auto menus = std::make_unique<cqDlgManHost>(*this);
        m_DlgMan = &menus->Manager();
        m_Menus = menus.get();
        m_OwnMenus = std::move(menus);
    }
    // The match's menu key opens the in-game menu on the dialog stack.
    g_GameMenuOpener = [](cqMain* app, int mode) {
        cqMenuHost* menus = app->Menus();
        if (menus == nullptr)
            return false;
        menus->PushGameMenu(static_cast<uint32_t>(mode));
        return !menus->IsEmpty();
    };
    if (m_Match == nullptr) {
        m_OwnMatch = cqNewMatchHost(*this);
        m_Match = m_OwnMatch.get();
    }
    TracePrintf(2, u"Init Complete");
    return 0;
}

// The presentation mode, the rotation and the display itself.
int cqMain::OpenDisplay(uintptr_t window, int shortSide, int longSide, int bitsPerPixel,
                        uintptr_t deviceWindow, int designWidth, int designHeight) {
    ssDisplayS16& d = *m_Display;
    // A probed mode is kept in the preferences and not probed again.
    d.UseGDI = d.UseGAPI = d.UseRAW = false;
    uint32_t mode = m_Prefs.RenderMethod();
    if (mode == kRenderProbe) {
        d.ProbeMode(reinterpret_cast<void*>(window));
        mode = d.UseGDI ? kRenderGDI : d.UseRAW ? kRenderRAW : d.UseGAPI ? kRenderGAPI : uint32_t{0};
    }
    d.UseGDI = mode == kRenderGDI;
    d.UseRAW = mode == kRenderRAW;
    d.UseGAPI = mode == kRenderGAPI;
    m_Prefs.SetRenderMethod(mode);

    d.m_Rotate = shortSide < longSide ? 1 : 0;
    if (m_Prefs.rotate180)
        d.m_Rotate += 2;
    // The device's clock counted from its power-on, so its seed differed
    // from start to start; here the platform gives one that does (a
    // window), or none, and the clock's time then repeats every run
    // (headless, on its virtual clock).
    uint32_t seed = 0;
    if (!plat::Get().StartSeed(seed))
        seed = GetTime();
    SeedRand(seed);

    TracePrintf(2, u"Open Display");
    if (d.Init(reinterpret_cast<void*>(window), shortSide, longSide, bitsPerPixel,
               reinterpret_cast<void*>(deviceWindow)) != 0)
        return -1;
    d.m_DesignWidth = designWidth;
    d.m_DesignHeight = designHeight;
    d.m_XScale = static_cast<float>(d.m_VWidth) / static_cast<float>(designWidth);
    d.m_YScale = static_cast<float>(d.m_VHeight) / static_cast<float>(designHeight);

    // The mode the display really opened (a raw frame buffer that fell
    // back to GDI is stored as GDI).
    mode = 0;
    if (d.UseGDI)
        mode = kRenderGDI;
    if (d.UseRAW)
        mode = kRenderRAW;
    if (d.UseGAPI)
        mode = kRenderGAPI;
    m_Prefs.SetRenderMethod(mode);

    m_StylusScaleX = static_cast<float>(d.m_VWidth) / static_cast<float>(longSide);
    m_StylusScaleY = static_cast<float>(d.m_VHeight) / static_cast<float>(shortSide);
    TracePrintf(2, u"Rotate=%d", d.m_Rotate);
    TracePrintf(2, u"UseGDI=%d", d.UseGDI ? 1 : 0);
    TracePrintf(2, u"UseRAW=%d", d.UseRAW ? 1 : 0);
    TracePrintf(2, u"UseGAPI=%d", d.UseGAPI ? 1 : 0);
    TracePrintf(2, u"%dx%d %dx%d %3.2fx%3.2f", d.m_Width, d.m_Height, d.m_VWidth, d.m_VHeight,
                static_cast<double>(m_StylusScaleX), static_cast<double>(m_StylusScaleY));
    m_Archive = d.m_Archive;

    d.SetPerspective(FieldOfView(d.m_VWidth, d.m_VHeight), &Pool->m_Focal);
    return 0;
}

float cqMain::FieldOfView(int vWidth, int vHeight) {
    const float a = static_cast<float>(vWidth) / static_cast<float>(vHeight);
    float degrees = 24.0f;
    if (a <= 1.0f)
        degrees = 21.0f;
    else if (a < 1.34f)
        degrees = 24.0f;
    else if (a < 1.57f)
        degrees = 26.0f;
    // Degrees to radians by the single-precision constant 0x3C8EE7A7.
    return degrees * 0.017444445f;
}

// ---------------------------------------------------------------------------
// Save files

cqSaveFolders cqMain::SaveFolders() const {
    // The folders as the environment gave them, byte for byte.
    return cqSaveFolders{PathFromWide(m_DocumentsFolder.c_str()), PathFromWide(m_ProgramFolder.c_str())};
}

// A file that could be read at the start's first look but not now is no
// more missing than it was then: the defaults loaded in its place must
// never be saved over it.
bool cqMain::NoteUnreadable(const char* file, cqLoadResult result, const cqLoadNotes& notes) {
    if (result != cqLoadResult::Unreadable)
        return true;
    m_UnreadableSave = file;
    m_UnreadableWhy = notes.unreadable;
    return false;
}

// Damage a load found and met is said on standard error.
static void SayDamage(const char* file, const std::string& folder, const cqLoadNotes& notes) {
    if (!notes.damage.empty())
        std::fprintf(stderr, "cqx: %s in %s is damaged: %s\n", file, folder.c_str(), notes.damage.c_str());
}

bool cqMain::LoadPrefs() {
    cqLoadNotes notes;
    const cqLoadResult result = ::LoadPrefs(m_Prefs, m_PrefsTag, m_KeyTable, m_GXKeys, SaveFolders(), &notes);
    if (!NoteUnreadable(kPrefFileName, result, notes))
        return false;
    SayDamage(kPrefFileName, SaveFolders().documents, notes);
    FollowHeldQuickPlayFile();
    return true;
}

// The held file is the one record of a held quick-play match: a match held
// writes it, one quit, ended or resigned removes it. The preferences' flag
// is set from it at every start, whatever the preferences went through (a
// flag lost with damaged preferences, or a kill between the hold's two
// saves, then loses nothing). A file that cannot be read now is offered:
// the press of Quick Play says so when it still cannot. A damaged one is
// named and not offered.
void cqMain::FollowHeldQuickPlayFile() {
    uint8_t stream[kGameStreamSize];
    cqMatchSetup setup;
    std::string unreadable, damage;
    const bool held = LoadQuickPlayFile(stream, setup, cqSaveFolders{SaveFolders().documents, std::string()},
                                        &unreadable, &damage);
    const char* refused = held ? CheckHeldMatch(setup, stream) : nullptr;
    const bool offered = (held && refused == nullptr) || !unreadable.empty();
    if (held && refused != nullptr)
        NoteHeldMatchGivenUp(std::string("its game is refused: ") + refused);
    else if (!damage.empty())
        NoteHeldMatchGivenUp(damage);
    const uint8_t flag = offered ? 1 : 0;
    if (m_Prefs.qpSaved != flag) {
        m_Prefs.qpSaved = flag;
        SavePrefs();
    }
}

void cqMain::NoteHeldMatchGivenUp(const std::string& damage) const {
    std::fprintf(stderr, "cqx: the held match cannot be resumed: %s in %s is damaged: %s; it is given up\n",
                 kQuickPlayFileName, SaveFolders().documents.c_str(), damage.c_str());
}

bool cqMain::LoadPlayers() {
    cqLoadNotes notes;
    const cqLoadResult result = ::LoadPlayers(m_Profiles, SaveFolders(), &notes);
    if (!NoteUnreadable(kPlayersFileName, result, notes))
        return false;
    SayDamage(kPlayersFileName, SaveFolders().documents, notes);
    return true;
}

// A save file that cannot be written is said on standard error and kept
// in mind, so the run does not end as if nothing were lost; the player is
// told on the screen too.
void cqMain::NoteSaveFailure(const char* file) {
    m_SaveFailed = true;
    std::fprintf(stderr, "cqx: %s could not be saved in %s\n", file,
                 SaveFolders().documents.c_str());
    const std::string name = file;
    const char16_t* what = name == kPrefFileName       ? u"The settings"
                           : name == kCareerFileName   ? u"The careers"
                           : name == kPlayersFileName  ? u"The player records"
                           : name == kQuickPlayFileName ? u"The held match"
                                                        : u"A save file";
    SaySaveFailureOnScreen(std::u16string(what) + u" could not be saved. What was saved before is kept.");
}

void cqMain::SaySaveFailureOnScreen(const std::u16string& text) {
    for (const std::u16string& said : m_SaveFailuresSaid)
        if (said == text)
            return;
    m_SaveFailuresSaid.push_back(text);
    m_SaveFailureBoxes.push_back(text);
}

// In the menus outside a match only: a failure met in a match (the in-game
// menu and the screens it opens included) or before the first screen waits
// for them, and one met in them waits for a whole screen on top with no key
// pressed on it still down (see ReadyForBox).
void cqMain::ShowSaveFailureBoxes() {
    if (m_SaveFailureBoxes.empty() || m_InMatch || m_Menus == nullptr || !m_Menus->ReadyForBox())
        return;
    for (const std::u16string& text : m_SaveFailureBoxes)
        m_Menus->PushOkBox(u"Not Saved", text.c_str());
    m_SaveFailureBoxes.clear();
}

void cqMain::SavePrefs() {
    if (!::SavePrefs(m_Prefs, m_PrefsTag, m_KeyTable, SaveFolders()))
        NoteSaveFailure(kPrefFileName);
}

bool cqMain::LoadCareers() {
    cqLoadNotes notes;
    const cqLoadResult result = ::LoadCareers(m_Careers, m_Prefs, SaveFolders(), &notes);
    m_Career = &m_Careers.slots[0];
    if (!NoteUnreadable(kCareerFileName, result, notes))
        return false;
    // The empty file a first start writes is a save like those at the end.
    if (notes.unwritten)
        NoteSaveFailure(kCareerFileName);
    SayDamage(kCareerFileName, SaveFolders().documents, notes);
    return true;
}

void cqMain::SaveCareers() {
    if (!::SaveCareers(m_Careers, SaveFolders()))
        NoteSaveFailure(kCareerFileName);
}

void cqMain::SavePlayers() {
    if (!::SavePlayers(m_Profiles, SaveFolders()))
        NoteSaveFailure(kPlayersFileName);
}

int cqMain::Start() {
    ShowLoading();
    m_Music = nullptr;
    if (m_Input)
        m_Input->m_Wait = PumpUntilSignalled;
    if (m_Screen != nullptr)
        m_TitleImage = m_Screen->ShowTitleImage(u"Brontal.tga");
    m_Deadline = GetTime() + 3000;
    m_State = cqStateTitle1;
    if (m_Display) {
        TracePrintf(2, u"UseGDI=%d", m_Display->UseGDI ? 1 : 0);
        TracePrintf(2, u"UseRAW=%d", m_Display->UseRAW ? 1 : 0);
        TracePrintf(2, u"UseGAPI=%d", m_Display->UseGAPI ? 1 : 0);
    }
    return 0;
}

void cqMain::ShowLoading() {
    if (m_Screen != nullptr)
        m_Screen->ShowLoading();
}

void cqMain::Shutdown() {
    TracePrintf(2, u"cqMain::Shutdown");
    // A match on the table is saved whatever the state: the in-game menu may
    // be open over it.
    if ((m_State == cqStateInMatch || m_InMatch) && m_Match != nullptr) {
        // Closed while the final result was shown: the match is over and
        // its result counts, as when the result is dismissed.
        const bool decided = m_Match->MatchDecided();
        if (decided) {
            EndHeldQuickPlay();
        } else {
            TracePrintf(2, u"Saving current game");
            m_Match->SaveMatch(m_CareerMatch != 0);
        }
        m_Match->EndGame();
        m_InMatch = 0;
        if (decided && m_CareerMatch) {
            m_CareerMatch = 0;
            m_Match->ApplyMatchResult();
        }
    }
    if (m_AudioHost != nullptr) {
        m_AudioHost->SetVolume(m_SavedVolume);
        m_AudioHost->StopMusic();
    }
    if (m_Display) {
        if (m_Font7 != nullptr)
            m_Display->ReleaseFont(m_Font7);
        if (m_Font6 != nullptr)
            m_Display->ReleaseFont(m_Font6);
    }
    m_Font7 = m_Font6 = nullptr;
    if (Pool != nullptr)
        Pool->m_Fonts[0] = Pool->m_Fonts[1] = nullptr;
    TracePrintf(2, u"After stopping music");
    SavePlayers();
    SavePrefs();
    TracePrintf(2, u"After SavePrefs");
    m_Careers.Clear();
    m_Career = nullptr;
    FreeMatchAreas();
    TracePrintf(2, u"After FREE Players");
    // A movie still playing goes before the device it plays through.
    if (m_MoviePlayer != nullptr && (m_State == cqStateMovie || m_State == cqStateMovieReady))
        m_MoviePlayer->Close();
    if (m_OwnMovie && m_MoviePlayer == m_OwnMovie.get())
        m_MoviePlayer = nullptr;
    m_OwnMovie.reset();
    if (m_AudioHost != nullptr)
        m_AudioHost->Close();
    m_Audio = nullptr;
    if (m_OwnAudio && m_AudioHost == m_OwnAudio.get())
        m_AudioHost = nullptr;
    m_OwnAudio.reset();
    TracePrintf(2, u"After Delete m_Audio");
    // A title image still up when the program ends goes with the display.
    if (m_Screen != nullptr) {
        m_Screen->ReleaseTitleImage(m_TitleImage);
        m_Screen->ReleaseTitleImage(m_TitleImage2);
    }
    m_TitleImage = m_TitleImage2 = nullptr;
    if (m_OwnMatch && m_Match == m_OwnMatch.get())
        m_Match = nullptr;
    m_OwnMatch.reset();
    // The screens hold the display's fonts and images: they go first.
    if (m_OwnMenus) {
        m_OwnMenus.reset();
        m_Menus = nullptr;
        m_DlgMan = nullptr;
    }
    m_Display.reset();
    TracePrintf(2, u"After Delete m_Display");
    m_Input.reset();
    TracePrintf(2, u"After Delete m_Input");
    RestoreBacklightTimeouts(*this);
    m_PoolObject.reset();
    Pool = nullptr;
    TracePrintf(2, u"After Delete Pool");
    TracePrintf(2, u"After Delete m_DlgMan");
    plat::Get().GXCloseInput();
    m_Clock.reset();
    TracePrintf(2, u"cqMain::Shutdown END");
}

// ---------------------------------------------------------------------------
// Event shaping

void cqMain::MapStylus(uint32_t& lParam, int rotation, int vWidth, int vHeight, float scaleX,
                       float scaleY) {
    const int x = static_cast<int>(static_cast<float>(lParam & 0xFFFF) * scaleX);
    const int y = static_cast<int>(static_cast<float>(lParam >> 16) * scaleY);
    int ox = x, oy = y;
    switch (rotation) {
    case 1: ox = vWidth - y; oy = x; break;
    case 2: ox = vWidth - x; oy = vHeight - y; break;
    case 3: ox = y; oy = vHeight - x; break;
    default:
        // 0, and values outside 0..3 (a square screen turned half round can
        // give 4), leave the point where it is.
        break;
    }
    lParam = (static_cast<uint32_t>(ox) & 0xFFFF) | (static_cast<uint32_t>(oy) << 16);
}

uint32_t cqMain::MapAlnumKey(uint32_t vk) {
    switch (vk) {
    case 'W': return '1';
    case 'E': return '2';
    case 'R': return '3';
    case 'S': return '4';
    case 'D': return '5';
    case 'F': return '6';
    case 'Z': return '7';
    case 'X': return '8';
    case 'C': return '9';
    case 0xBF: return '0';
    default: return vk;
    }
}

uint32_t cqMain::TurnArrowKey(uint32_t vk, int rotation) {
    if (vk < plat::kVkLeft || vk > plat::kVkDown || rotation < 0 || rotation > 3)
        return vk;
    return plat::kVkLeft + (vk - plat::kVkLeft + static_cast<uint32_t>(rotation)) % 4;
}

void cqMain::HandleEvent(ssEvent& ev) {
    const int rotation = m_Screen != nullptr ? m_Screen->InputRotation() : 0;
    if (ev.message == ssMsgStylusMove || ev.message == ssMsgStylusDown ||
        ev.message == ssMsgStylusUp) {
        const int w = m_Screen != nullptr ? m_Screen->VWidth() : 320;
        const int h = m_Screen != nullptr ? m_Screen->VHeight() : 240;
        MapStylus(ev.lParam, rotation, w, h, m_StylusScaleX, m_StylusScaleY);
        if (static_cast<int32_t>(ev.time - m_LastStylusTime) <= 0)
            ev.time = m_LastStylusTime + 1;
        m_LastStylusTime = ev.time;
    } else if (ev.message == ssMsgKeyDown || ev.message == ssMsgKeyUp) {
        if (m_AlnumKeyboard)
            ev.wParam = MapAlnumKey(ev.wParam);
        ev.wParam = TurnArrowKey(ev.wParam, rotation);
    }
    HandleState(ev);
}

void cqMain::FreeMatchAreas() {
    if (Pool != nullptr)
        Pool->SetFrameRing(nullptr);
    m_FrameRing.reset();
    m_SearchArea.reset();
}

void cqMain::EndMatch() {
    EndHeldQuickPlay();
    m_InMatch = 0;
    if (m_Match != nullptr)
        m_Match->EndGame();
    FreeMatchAreas();
    if (m_Menus != nullptr)
        m_Menus->PushMainMenu();
    m_State = cqStateMenus;
    if (m_AfterMatch == 1) {
        if (m_Menus != nullptr)
            m_Menus->PushQuickPlaySetup();
        m_CareerMatch = 0;
    } else if (m_AfterMatch == 2) {
        if (m_Menus != nullptr)
            m_Menus->PushCareerMap();
    }
    if (m_CareerMatch) {
        m_CareerMatch = 0;
        if (m_Match != nullptr)
            m_Match->ApplyMatchResult();
    }
    // Back in the menus (no movie started): their music.
    if (m_State == cqStateMenus)
        PlayRoomMusic(u"Kelvane");
}

void cqMain::HandleState(ssEvent& ev) {
    switch (m_State) {
    case cqStateInMatch:
        if (m_Match == nullptr)
            break;
        m_InMatch = 1;
        if (m_Match->HandleEvent(ev) == 1)
            EndMatch();
        break;

    case cqStateMenus:
        if (m_Menus == nullptr)
            break;
        m_Menus->DispatchInput(ev);
        if (m_State == cqStateMenus)
            ShowSaveFailureBoxes();
        if (m_State == cqStateMenus && m_Screen != nullptr) {
            m_Screen->BeginDraw();
            m_Menus->PaintTop();
            m_Screen->Flip();
            m_Screen->EndDraw();
        }
        // An empty stack goes back to the match under the closed in-game
        // menu, and only when there is a match to go back to.
        if (m_Menus->IsEmpty() && m_State == cqStateMenus && m_InMatch && m_Match != nullptr)
            m_State = cqStateInMatch;
        break;

    case cqStateAllocate:
        TracePrintf(2, u"Allocating Game Memory");
        m_FrameRing = std::make_unique<cqBallState[]>(kFrameRingFrames * 16);
        if (Pool != nullptr)
            Pool->SetFrameRing(m_FrameRing.get());
        m_SearchArea = std::make_unique<uint8_t[]>(kSearchAreaBytes);
        ShowLoading();
        m_State = cqStateStartMatch;
        break;

    case cqStateMovie:
        if (m_MoviePlayer == nullptr) {
            m_State = m_StateAfterMovie;
            break;
        }
        if (m_MoviePlayer->Update(ev) == -1) {
            m_MoviePlayer->Close();
            m_State = m_StateAfterMovie;
            PlayRoomMusic(u"Kelvane");
            if (m_Match != nullptr)
                m_Match->PlayRoomMusic(u"Kelvane");
        }
        break;

    case cqStateStartMatch:
        m_StartMode = m_StartModeRequest;
        if (m_Match != nullptr) {
            m_Match->StartGame(m_StartModeRequest);
            m_LastFrameFull = 1;
        }
        m_State = cqStateInMatch;
        m_InMatch = m_Match != nullptr ? 1 : 0;
        break;

    case cqStateAfterMovie:
        if (m_Menus != nullptr) {
            m_Menus->PushMainMenu();
            m_Menus->PushCareerMap();
        }
        m_State = cqStateMenus;
        break;

    case cqStateMovieReady:
        if (m_Screen != nullptr) {
            m_Screen->BeginDraw();
            m_Screen->Clear();
            m_Screen->Flip();
            m_Screen->EndDraw();
        }
        if (m_MoviePlayer != nullptr)
            m_MoviePlayer->Start();
        m_State = cqStateMovie;
        m_StateAfterMovie = cqStateAfterMovie;
        break;

    case cqStateTitle1:
        if (GetTime() > m_Deadline) {
            m_Deadline = GetTime() + 3000;
            if (m_Screen != nullptr) {
                m_Screen->ReleaseTitleImage(m_TitleImage);
                m_TitleImage = nullptr;
                m_TitleImage2 = m_Screen->ShowTitleImage(u"Copyright.tga");
            }
            m_State = cqStateTitle2;
        }
        break;

    case cqStateTitle2:
        if (GetTime() > m_Deadline) {
            if (m_Screen != nullptr)
                m_Screen->ReleaseTitleImage(m_TitleImage2);
            m_TitleImage2 = nullptr;
            if (!StartQuickMatchFromEnvironment()) {
                GoToMainMenu();
                PlayMovieFromEnvironment();
            }
        }
        break;

    default:
        break;
    }
}

void cqMain::GoToMainMenu() {
    PlayRoomMusic(u"Kelvane");
    if (m_Match != nullptr)
        m_Match->PlayRoomMusic(u"Kelvane");
    if (m_Menus != nullptr)
        m_Menus->PushMainMenu();
    m_State = cqStateMenus;
    if (m_Prefs.showWelcome) {
        m_Prefs.showWelcome = 0;
        if (m_Menus != nullptr)
            m_Menus->PushWelcomePages();
    }
    m_Setup.opponentKind = 0;
    m_Setup.gameTypeIndex = 4;
    m_Setup.race = 1;
    m_Setup.room = 0;
    m_Setup.player1 = 128;
    m_Setup.player2 = 128;
}

void cqMain::PlayRoomMusic(const char16_t* room) {
    if (m_AudioHost != nullptr)
        m_AudioHost->PlayRoomMusic(room, m_Prefs.musicVolume, m_Prefs.musicOn != 0);
}

void cqMain::StopMusic() {
    if (m_AudioHost != nullptr)
        m_AudioHost->StopMusic();
}

// ---------------------------------------------------------------------------

ssWaitRecord* PumpUntilSignalled(ssWaitRecord* record) {
    g_CurrentWait = record;
    record->words[0] = record->words[1] = record->words[2] = 0;
    plat::Backend& p = plat::Get();
    while (record->words[0] == 0) {
        plat::Msg m;
        if (!p.GetMessage(m)) {
            // The quit message ends the wait and goes back to the main loop.
            p.PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        p.DispatchMessage(m);
    }
    g_CurrentWait = &g_IdleWait;
    return g_CurrentWait;
}
