// The consumers the game flow hands events to. Each subsystem plugs its
// object in through one of these: the dialog stack and its screens, the
// match on the table (root control, view, room), the movie player and the
// audio device. Until one is plugged in the states that need it do nothing.
#pragma once

#include <cstdint>

#include "base/ssEvent.h"

class ssArchive;
class cqPool;
class ssTexture;

class cqMenuHost {
public:
    virtual ~cqMenuHost() = default;
    virtual void DispatchInput(ssEvent& ev) = 0;
    virtual void PaintTop() = 0;
    virtual void InvalidateTop() = 0;
    virtual bool IsEmpty() const = 0;
    virtual void PushMainMenu() = 0;
    // "Game Controls", then "Menu Controls" above it.
    virtual void PushWelcomePages() = 0;
    virtual void PushQuickPlaySetup() = 0;
    virtual void PushCareerMap() = 0;
    // Empties the dialog stack (before a movie).
    virtual void PopAll() {}
    // Pushes the career result box with its text (at most 256 characters).
    virtual void PushResultBox(const char16_t* text) { (void)text; }
    // A box with an OK button over the top screen, which stays drawn under
    // it; nothing when there is no screen to show it over.
    virtual void PushOkBox(const char16_t* caption, const char16_t* text) {
        (void)caption;
        (void)text;
    }
    // Whether a box may come up now by itself (not at the player's word): a
    // screen covering the whole display is on top, so that once the box is
    // closed nothing of it is left round that screen, and no key pressed
    // on it is still down, which the box would otherwise take from it.
    virtual bool ReadyForBox() const { return !IsEmpty(); }
    // The main menu's Career Play: the career select screen above the top.
    virtual void PushCareerSelect() {}
    // The in-game menu over the match (mode 0 quick play, 1 tourney, 2
    // career); the caller then sets the menu state.
    virtual void PushGameMenu(uint32_t mode) { (void)mode; }
};

class cqMatchHost {
public:
    virtual ~cqMatchHost() = default;
    // The root control; 1 when the match is over.
    virtual int HandleEvent(ssEvent& ev) = 0;
    // Loads the room, applies the set-up and creates the root control and
    // the view.
    virtual void StartGame(uint32_t startMode) = 0;
    virtual void EndGame() = 0;
    virtual void ApplyMatchResult() = 0;
    // Saves the match on the table (career record or quick-play save).
    virtual void SaveMatch(bool career) = 0;
    // The match was played to its end and its result is being shown: it is
    // over, not a match to hold.
    virtual bool MatchDecided() const { return false; }
    // Draws one table frame with the view and the display forced to redraw
    // and copy everything.
    virtual void RenderFullFrame() = 0;
    // Told when the flow starts the menu music, which cqMain::PlayRoomMusic
    // plays through the audio host (as a room load plays its room's).
    virtual void PlayRoomMusic(const char16_t* room) = 0;
};

class cqMoviePlayback {
public:
    virtual ~cqMoviePlayback() = default;
    // -1 when the movie has ended or was cut short.
    virtual int Update(ssEvent& ev) = 0;
    virtual void Start() = 0;
    virtual void Close() = 0;
    // Stops the music and opens movie n (0 intro, 1-5 the rooms, 6 the last
    // room won, 7 lost) from the movie archive; false when it cannot be
    // opened.
    virtual bool Open(int movie) {
        (void)movie;
        return false;
    }
};

class cqAudioHost {
public:
    virtual ~cqAudioHost() = default;
    // Tops up the streaming ring; called at the start of every message.
    virtual int Fill() = 0;
    virtual void StopStreaming() = 0;
    virtual void StartStreaming() = 0;
    bool m_Suspended = false;

    // Start-up: opens the device and loads the sound effects, which the
    // game object then plays. Shut-down: Close deletes the device.
    virtual void Open(uintptr_t /*window*/, ssArchive* /*archive*/, const char16_t* /*uiArchive*/,
                      cqPool* /*pool*/) {}
    virtual void Close() {}
    // Effects volume 0-10 (0: effects off).
    virtual uint32_t GetVolume() { return 0; }
    virtual void SetVolume(uint32_t /*level*/) {}
    // Room music (also the menu music): tears down the music playing, then
    // creates, opens and starts the named room's; with the music switch off
    // the ring plays silence in its place.
    virtual void PlayRoomMusic(const char16_t* /*room*/, uint32_t /*volume*/, bool /*musicOn*/) {}
    virtual void StopMusic() {}
    // The settings' music switch on the running music: while paused the
    // stream goes on and the ring plays silence in its place.
    virtual void SetMusicPaused(bool /*paused*/) {}
};

// The drawing the game flow does itself: begin, clear, flip, end, and the
// Game API suspend and resume of focus changes.
class cqScreenHost {
public:
    virtual ~cqScreenHost() = default;
    virtual void BeginDraw() = 0;
    virtual void Clear() = 0;
    virtual void Flip() = 0;
    virtual void EndDraw() = 0;
    virtual void ForceFullPresent() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Loads the named title image and shows it over the whole screen; the
    // image, which the caller releases, or null when it is missing (the
    // screen then keeps what it had).
    virtual ssTexture* ShowTitleImage(const char16_t* name) = 0;
    // Releases an image ShowTitleImage gave; null does nothing.
    virtual void ReleaseTitleImage(ssTexture* image) = 0;
    virtual void ShowLoading() = 0;
    // Logical screen size and the rotation the stylus and arrows are turned by.
    virtual int VWidth() const = 0;
    virtual int VHeight() const = 0;
    virtual int InputRotation() const = 0;
};
