// The movie player: plays one AVI movie full screen. It reads the file with
// the AVI demuxer, decodes and draws each frame with a video decoder, plays
// the soundtrack (an Ogg file of the same name) through the audio device,
// and paces the frames by the soundtrack's playback position, dropping the
// display of frames that are late. A key press or a stylus touch cuts the
// movie short.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ssEvent.h"
#include "base/ssTimer.h"
#include "gfx/ssGfxTypes.h"

class ssArchive;
class ssAudio;
class ssAviDemuxer;
class ssDisplay;
class ssFileStream;
class ssOggStream;
class ssTexture;
class ssVideoDecoder;

class ssMoviePlayer {
public:
    // Frames later than this are decoded but not shown.
    static constexpr uint32_t kLateMs = 60;

    ssMoviePlayer();
    ~ssMoviePlayer();
    ssMoviePlayer(const ssMoviePlayer&) = delete;
    ssMoviePlayer& operator=(const ssMoviePlayer&) = delete;

    // Stores them, creates the timer, saves the device's paused flag and
    // clears it (the soundtrack plays even with the music switched off).
    int Init(ssDisplay* display, ssAudio* audio, ssInput* input);
    // 0-10, applied by Start.
    void SetVolume(uint32_t level);
    // 0, or -1 when the movie cannot be opened or read.
    int Open(const char16_t* name, const char16_t* folder, const char16_t* archive);
    // From frame `first` to `end` (0: the last); 0 or the demuxer's error.
    int Start(uint32_t first, uint32_t end);
    // One step per event: 0 while the movie runs, -1 once it has ended.
    int Update(const ssEvent& ev);
    // The movie clock in milliseconds: the soundtrack's playback position
    // while it plays on the device, else the player's timer; it never runs
    // backwards and never jumps when the source changes.
    uint32_t GetTime();
    void CloseFile();
    // Restores the device's paused flag and volume; frees everything.
    void Close();
    void SetDestRect(const ssRect* rect);

    // Members.
    ssFileStream* m_File = nullptr;
    ssArchive* m_Archive = nullptr;
    std::unique_ptr<ssTimer> m_Timer;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_FrameCount = 0;
    uint32_t m_EndFrame = 0;
    uint32_t m_CurrentFrame = 0;
    uint32_t m_Now = 0;
    uint32_t m_Next = 0;
    uint32_t m_Start = 0;
    uint8_t* m_Buffer = nullptr;
    uint32_t m_BufferSize = 0;
    uint32_t m_Volume = 0;
    ssRect m_SourceRect = {0, 0, 0, 0};
    ssRect m_DestRect = {0, 0, 0, 0};
    float m_FrameRate = 0.0f;
    uint8_t m_SavedPaused = 0;
    ssTexture* m_Image = nullptr;
    uint8_t m_ImageMode = 0;
    uint8_t m_Dropped = 0;
    uint8_t m_Starting = 0;
    ssAviDemuxer* m_Demuxer = nullptr;
    ssDisplay* m_Display = nullptr;
    ssAudio* m_Audio = nullptr;
    ssInput* m_Input = nullptr;
    ssVideoDecoder* m_Decoder = nullptr;
    ssOggStream* m_Soundtrack = nullptr;

    // The device's volume level before Start raised it.
    uint32_t m_SavedVolume = 0;
    bool m_VolumeSet = false;
    // The longest one wait for a deadline may take, in timer milliseconds.
    uint32_t m_MaxWaitMs = 250;
    // Counts of frames decoded and shown (tests, tools).
    uint32_t m_Decoded = 0;
    uint32_t m_Shown = 0;

private:
    void Decode(uint32_t size);
    void WaitFor(uint32_t deadline);
    bool SoundtrackClock() const;
    int End();
    void FreeBuffer();

    // The monotonic clock.
    bool m_ClockStarted = false;
    bool m_ClockFromAudio = false;
    uint32_t m_ClockRaw = 0;
    uint32_t m_Clock = 0;
};
