// The application object: owns every long-lived object, holds the save data
// and the match set-up, and runs the game flow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cqFlow.h"
#include "app/cqRoster.h"
#include "app/cqSave.h"
#include "base/ssEvent.h"
#include "base/ssTimer.h"
#include "platform/Platform.h"
#include "pool/cqPool.h"

class ssDisplayS16;
class ssArchive;
class ssFont;
class ssTexture;
class cqRoom;
class cqModel;
class cqTableModel;
class cqBallSprite;
class ssOggStream;

// The nested message loop of modal waits: pumps messages until the
// record's first word is set.
ssWaitRecord* PumpUntilSignalled(ssWaitRecord* record);

// cqMain::Init's result when a save file is there but cannot be read
// (beside -1, the display cannot be opened, and -2, no base font).
constexpr int kInitUnreadableSave = -3;

class cqMain {
public:
    cqMain();
    ~cqMain();
    cqMain(const cqMain&) = delete;
    cqMain& operator=(const cqMain&) = delete;

    // Start-up and shut-down.
    int Init(uintptr_t window, int shortSide, int longSide, int bitsPerPixel,
             const std::u16string& programFolder, uintptr_t deviceWindow, int designWidth,
             int designHeight);
    int Start();
    void ShowLoading();
    void Shutdown();

    // Input shaping and the game-flow state machine.
    void HandleEvent(ssEvent& ev);
    void GoToMainMenu();
    // The room music (also the menu music): tears down what plays and starts
    // the named room's, by the music preferences. StopMusic tears it down.
    void PlayRoomMusic(const char16_t* room);
    void StopMusic();
    // Movies 0-7 of Movies/movies.ark (0 the intro, 1-5 the rooms', 6 the
    // win, 7 the loss): stops the music, empties the dialog stack and
    // prepares the movie; state 9, or 8 when it cannot be opened. Returns 1.
    int PlayCareerMovie(int movie);
    // CQX_MOVIE (tests and demonstrations): the movie, 0-7, the start read
    // from the setting (-1 none), played after the title images by
    // PlayMovieFromEnvironment; false when there is none.
    static void SetStartMovie(int movie);
    bool PlayMovieFromEnvironment();
    uint32_t GetTime() { return m_Clock ? m_Clock->Elapsed() : 0; }

    // Event shaping, exposed for the window procedure's tests.
    static void MapStylus(uint32_t& lParam, int rotation, int vWidth, int vHeight, float scaleX,
                          float scaleY);
    static uint32_t MapAlnumKey(uint32_t vk);
    static uint32_t TurnArrowKey(uint32_t vk, int rotation);

    // The subsystems plug their objects in here (borrowed).
    void SetMenuHost(cqMenuHost* host) { m_Menus = host; }
    void SetMatchHost(cqMatchHost* host) { m_Match = host; }
    void SetMoviePlayback(cqMoviePlayback* movie) { m_MoviePlayer = movie; }
    void SetAudioHost(cqAudioHost* audio) { m_AudioHost = audio; }
    void SetScreenHost(cqScreenHost* screen) { m_Screen = screen; }
    cqMenuHost* Menus() const { return m_Menus; }
    cqMatchHost* Match() const { return m_Match; }
    cqMoviePlayback* MoviePlayback() const { return m_MoviePlayer; }
    cqAudioHost* Audio() const { return m_AudioHost; }
    cqScreenHost* Screen() const { return m_Screen; }

    // Match work areas, reserved in the allocate state and freed when the
    // match ends.
    static constexpr size_t kFrameRingFrames = 256;
    static constexpr size_t kFrameRingBytes = kFrameRingFrames * 16 * sizeof(cqBallState);
    static constexpr size_t kSearchAreaBytes = 100000;
    cqBallState* FrameRing() const { return m_FrameRing.get(); }

    // Members, in the order of the application object.
    std::unique_ptr<ssTimer> m_Clock;
    cqPool* Pool = nullptr;
    std::u16string m_DocumentsFolder;
    cqKeyTable m_KeyTable;
    uint8_t m_InMatch = 0;
    void* m_DlgMan = nullptr;
    void* m_MainMenu = nullptr;
    void* m_GameControl = nullptr;
    void* m_View = nullptr;
    uint8_t m_AlnumKeyboard = 0;
    std::unique_ptr<ssDisplayS16> m_Display;
    cqRoom* m_Room = nullptr;
    cqModel* m_Stick = nullptr;
    cqTableModel* m_Table = nullptr;
    cqBallSprite* m_BallSprites[16] = {};
    ssArchive* m_Archive = nullptr;
    std::unique_ptr<ssInput> m_Input;
    ssFont* m_Font6 = nullptr;
    ssFont* m_Font7 = nullptr;
    void* m_Movie = nullptr;
    plat::GXKeyList m_GXKeys;
    void* m_Audio = nullptr;
    ssTexture* m_Numbers = nullptr;
    ssTexture* m_BallShadow = nullptr;
    ssOggStream* m_Music = nullptr;
    ssTexture* m_BallLightMap = nullptr;
    uint8_t m_Active = 1;
    uint32_t m_SavedVolume = 0;
    uint32_t m_Deadline = 0;
    ssTexture* m_TitleImage = nullptr;
    ssTexture* m_TitleImage2 = nullptr;
    uintptr_t m_Window = 0;
    uint32_t m_LastFrameFull = 0;
    uint32_t m_SavedBatteryTimeout = 0;
    uint32_t m_SavedACTimeout = 0;
    bool m_HaveBatteryTimeout = false;
    bool m_HaveACTimeout = false;
    cqPrefs m_Prefs;
    cqCareer* m_Career = nullptr;
    cqCareerList m_Careers;
    uint8_t m_CareerMatch = 0;
    uint32_t m_StartMode = 0;
    uint32_t m_PrefsTag = 0;
    uint32_t m_CareerGameSaved = 0;
    cqMatchSetup m_Setup;
    cqProfiles m_Profiles;
    cqRoster m_Roster;
    std::unique_ptr<uint8_t[]> m_SearchArea;
    int32_t m_DefaultPower = 0x600000;
    uint8_t m_StickVisible = 0;
    const char16_t* m_GameTypeNames[7];
    const char16_t* m_DifficultyNames[4];
    uint32_t m_AfterMatch = 0;
    uint32_t m_State = cqStateNone;
    uint32_t m_StateAfterMovie = cqStateNone;
    uint32_t m_StartModeRequest = 0;
    int32_t m_ViewNear = 0;
    int32_t m_ViewFar = 0;
    int32_t m_ViewDistance = 0x280000;
    // Time of the last stylus event: each later one is at least 1 ms after
    // it, so a stroke never reads two samples at one time.
    uint32_t m_LastStylusTime = 0;
    float m_StylusScaleX = 1.0f;
    float m_StylusScaleY = 1.0f;
    uint32_t m_SuspendTick = 0;
    uintptr_t m_DeviceWindow = 0;
    std::u16string m_ResArchive = u"res.ark";
    std::u16string m_ProgramFolder;

    // The field of view for a logical screen, in radians.
    static float FieldOfView(int vWidth, int vHeight);
    // The factor the overhead distance grows by on a screen that sees less
    // across than the 320 x 240 design screen (1 on the others).
    float OverheadWidening() const;

    // The save files.
    cqSaveFolders SaveFolders() const;
    // The loads at start: false when the file is there but cannot be read
    // (m_UnreadableSave and m_UnreadableWhy say which and why); the start
    // then ends as when its first look finds such a file, nothing written.
    bool LoadPrefs();
    void SavePrefs();
    bool LoadCareers();
    void SaveCareers();
    bool LoadPlayers();
    void SavePlayers();
    const char* m_UnreadableSave = nullptr;
    std::string m_UnreadableWhy;
    bool NoteUnreadable(const char* file, cqLoadResult result, const cqLoadNotes& notes);
    // Set when a save file could not be written (said on standard error).
    bool m_SaveFailed = false;
    void NoteSaveFailure(const char* file);
    // A failed save is said on the screen too, once for each thing lost, in
    // a box over the menus: the texts of the boxes still to show, and of
    // those shown (or waiting).
    std::vector<std::u16string> m_SaveFailureBoxes;
    std::vector<std::u16string> m_SaveFailuresSaid;
    void SaySaveFailureOnScreen(const std::u16string& text);
    void ShowSaveFailureBoxes();

    // Match set-up, handicaps, career results and holding a match
    // (cqMatchSetup.cpp).
    uint16_t GetOpponentSkill(uint32_t rosterIndex);
    void ApplyMatchSetup(bool reset);
    void RememberQuickPlaySetup();
    int ComputeHandicap(uint16_t& spot1, uint16_t& spot2, int race, int rating1, int rating2);
    int ApplyMatchResult();
    void SaveCareerGame();
    void SaveQuickPlayGame();
    // A held quick-play match stays offered (its preference flag set, in
    // memory and in the saved preferences) while it is played again, so
    // that a crash or a kill during it loses at most the shots since it was
    // held. Set while the match on the table is that resumed match; holding
    // it again clears it (the new hold is the one offered).
    bool m_PlayingHeldQuickPlay = false;
    // At the end of a match: a resumed held quick-play match that ended, was
    // quit or resigned is offered no more: its file is removed and the flag
    // cleared.
    void EndHeldQuickPlay();
    // Loads a game stream into the game object's undo copies and the
    // trailer's roster indexes into m_Setup; false (nothing changed) for a
    // stream that cannot be trusted.
    bool LoadGameStream(const uint8_t* stream);
    // The current career's held match: its set-up into m_Setup and its
    // stream into the game object. A hold whose stream is refused is
    // dropped (and the careers saved): false, as for no held match.
    bool ResumeCareerGame();
    // The quick-play save: its set-up into m_Setup, its stream into the
    // game object and made live. False, nothing changed, when there is no
    // usable save; when the file is there but cannot be read (which says
    // nothing of the match in it), `unreadable`, when given, receives why;
    // when it is there but damaged, `damage`, when given, says how.
    bool ResumeQuickPlayGame(std::string* unreadable = nullptr, std::string* damage = nullptr);
    // Says on standard error that the held quick-play match is given up,
    // its file damaged as `damage` says.
    void NoteHeldMatchGivenUp(const std::string& damage) const;
    // Sets the preferences' held-match flag from the held file (at start).
    void FollowHeldQuickPlayFile();
    // Why a held match (its set-up and stream) cannot be resumed, or null
    // when it can: the set-up must point inside the game and the stream
    // pass its checks on the table of the set-up's own room.
    static const char* CheckHeldMatch(const cqMatchSetup& setup, const uint8_t* stream);

    // Rooms and matches (cqRoomLoad.cpp).
    static const char16_t* RoomName(int room);
    // The table's half sizes (16.16) of a room 0-5.
    static void RoomTableSize(int room, int32_t& halfWidth, int32_t& halfLength);
    void LoadRoom(int room);
    void UnloadRoom();
    int InitPool();
    void StartGame(uint32_t startMode);
    void EndGame();
    // CQX_QUICKMATCH: a Quick Play match of the named game after the title
    // images; false when it is not set or names no game.
    bool StartQuickMatchFromEnvironment();

private:
    void HandleState(ssEvent& ev);
    void EndMatch();
    void FreeMatchAreas();

    int OpenDisplay(uintptr_t window, int shortSide, int longSide, int bitsPerPixel,
                    uintptr_t deviceWindow, int designWidth, int designHeight);

    // The game object's view of the application clock.
    struct PoolClock : cqClockSource {
        cqMain* app = nullptr;
        uint32_t GetTime() override { return app->GetTime(); }
        bool GetFrameTimer(uint32_t& next, uint32_t& periodMs) override;
    };

    std::unique_ptr<cqPool> m_PoolObject;
    PoolClock m_PoolClock;
    std::unique_ptr<cqBallState[]> m_FrameRing;
    std::unique_ptr<cqScreenHost> m_OwnScreen;
    // The dialog manager's host, made at start-up unless one is plugged in.
    std::unique_ptr<cqMenuHost> m_OwnMenus;
    std::unique_ptr<cqAudioHost> m_OwnAudio;
    std::unique_ptr<cqMoviePlayback> m_OwnMovie;
    std::unique_ptr<cqMatchHost> m_OwnMatch;
    cqMenuHost* m_Menus = nullptr;
    cqMatchHost* m_Match = nullptr;
    cqMoviePlayback* m_MoviePlayer = nullptr;
    cqAudioHost* m_AudioHost = nullptr;
    cqScreenHost* m_Screen = nullptr;
};

// The match host that loads rooms and runs matches through the root control.
std::unique_ptr<cqMatchHost> cqNewMatchHost(cqMain& app);

// The one application object.
extern cqMain* g_App;
