#include "app/cqMain.h"

#include "app/Backlight.h"
#include "base/Trace.h"
#include "base/ssRand.h"
#include "base/ssString.h"
#include "platform/Platform.h"

cqMain* g_App = nullptr;

namespace {
ssWaitRecord g_IdleWait;
}  // namespace
ssWaitRecord* g_CurrentWait = &g_IdleWait;

uint32_t ssTimer::Now() { return plat::Get().GetTickCount(); }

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

int cqMain::Init(uintptr_t window, int shortSide, int longSide, int /*bitsPerPixel*/,
                 const std::u16string& programFolder, uintptr_t deviceWindow,
                 int /*designWidth*/, int /*designHeight*/) {
    m_DeviceWindow = deviceWindow;
    SaveBacklightTimeouts(*this);
    m_Clock = std::make_unique<ssTimer>();
    m_Window = window;

    // The Game API's default landscape keys.
    m_GXKeys = plat::Get().GetDefaultKeys();
    TracePrintf(2, u"cqMain::Init %d %d", shortSide, longSide);
    m_Setup = cqMatchSetup{};
    m_CareerMatch = 0;
    m_ProgramFolder = programFolder;

    TracePrintf(2, u"Load Prefs");
    LoadPrefs();

    SeedRand(GetTime());
    m_Input = std::make_unique<ssInput>();
    m_Input->Init(window);

    TracePrintf(2, u"Create Players");
    m_Roster.Build();
    LoadPlayers(m_Profiles, SaveFolders());
    m_Roster.LinkProfiles(m_Profiles);

    TracePrintf(2, u"Load Players");
    LoadCareers();
    TracePrintf(2, u"Init Complete");
    return 0;
}

// ---------------------------------------------------------------------------
// Save files

cqSaveFolders cqMain::SaveFolders() const {
    return cqSaveFolders{Narrow(m_DocumentsFolder.c_str()), Narrow(m_ProgramFolder.c_str())};
}

void cqMain::LoadPrefs() { ::LoadPrefs(m_Prefs, m_PrefsTag, m_KeyTable, m_GXKeys, SaveFolders()); }

void cqMain::SavePrefs() { ::SavePrefs(m_Prefs, m_PrefsTag, m_KeyTable, SaveFolders()); }

void cqMain::LoadCareers() {
    ::LoadCareers(m_Careers, m_Prefs, SaveFolders());
    m_Career = &m_Careers.slots[0];
}

void cqMain::SaveCareers() { ::SaveCareers(m_Careers, SaveFolders()); }

void cqMain::SavePlayers() { ::SavePlayers(m_Profiles, SaveFolders()); }

int cqMain::Start() {
    ShowLoading();
    m_Music = nullptr;
    if (m_Input)
        m_Input->m_Wait = PumpUntilSignalled;
    if (m_Screen != nullptr) {
        m_Screen->ShowTitleImage(u"Brontal.tga");
    }
    m_Deadline = GetTime() + 3000;
    m_State = cqStateTitle1;
    return 0;
}

void cqMain::ShowLoading() {
    if (m_Screen != nullptr)
        m_Screen->ShowLoading();
}

void cqMain::Shutdown() {
    TracePrintf(2, u"cqMain::Shutdown");
    if (m_State == cqStateInMatch && m_Match != nullptr) {
        TracePrintf(2, u"Saving current game");
        m_Match->SaveMatch(m_CareerMatch != 0);
        m_Match->EndGame();
    }
    TracePrintf(2, u"After stopping music");
    SavePlayers();
    SavePrefs();
    TracePrintf(2, u"After SavePrefs");
    m_Careers.Clear();
    m_Career = nullptr;
    m_FrameRing.reset();
    m_SearchArea.reset();
    TracePrintf(2, u"After FREE Players");
    m_Input.reset();
    TracePrintf(2, u"After Delete m_Input");
    RestoreBacklightTimeouts(*this);
    TracePrintf(2, u"After Delete Pool");
    TracePrintf(2, u"After Delete m_DlgMan");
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
    } else if (ev.message == ssMsgKeyDown || ev.message == ssMsgKeyUp) {
        if (m_AlnumKeyboard)
            ev.wParam = MapAlnumKey(ev.wParam);
        ev.wParam = TurnArrowKey(ev.wParam, rotation);
    }
    HandleState(ev);
}

void cqMain::EndMatch() {
    m_InMatch = 0;
    if (m_Match != nullptr)
        m_Match->EndGame();
    m_FrameRing.reset();
    m_SearchArea.reset();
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
        m_FrameRing = std::make_unique<uint8_t[]>(kFrameRingBytes);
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
                m_Screen->ReleaseTitleImage();
                m_Screen->ShowTitleImage(u"Copyright.tga");
            }
            m_State = cqStateTitle2;
        }
        break;

    case cqStateTitle2:
        if (GetTime() > m_Deadline) {
            if (m_Screen != nullptr)
                m_Screen->ReleaseTitleImage();
            GoToMainMenu();
        }
        break;

    default:
        break;
    }
}

void cqMain::GoToMainMenu() {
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
