// The game's sound as the game flow sees it: the wave-out device, the
// effect bank the game object plays through, and the room music stream.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "base/cqFlow.h"
#include "media/cqSoundBank.h"
#include "media/ssAudio.h"
#include "media/ssSoundStream.h"

class cqGameAudio : public cqAudioHost {
public:
    cqGameAudio();
    ~cqGameAudio() override;

    int Fill() override;
    void StopStreaming() override;
    void StartStreaming() override;
    void Open(uintptr_t window, ssArchive* archive, const char16_t* uiArchive, cqPool* pool) override;
    void Close() override;
    uint32_t GetVolume() override;
    void SetVolume(uint32_t level) override;
    void PlayRoomMusic(const char16_t* room, uint32_t volume, bool musicOn) override;
    void StopMusic() override;
    void SetMusicPaused(bool paused) override;

    ssWaveOut* Device() const { return m_Device.get(); }
    ssOggStream* Music() const { return m_Music.get(); }
    cqSoundBank& Bank() { return m_Bank; }

private:
    std::unique_ptr<ssWaveOut> m_Device;
    cqSoundBank m_Bank;
    std::unique_ptr<ssOggStream> m_Music;
    std::u16string m_MusicRoom;  // whose music m_Music is
    // The music files already said on standard error to be unplayable.
    std::set<std::u16string> m_MusicSaid;
    ssArchive* m_Archive = nullptr;
    cqPool* m_Pool = nullptr;
};
