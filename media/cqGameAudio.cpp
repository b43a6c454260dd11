/*
 * Keeps the game's wave-out device, its effect bank and at most one Ogg music stream. Open first
 * closes any earlier state, creates and starts the device, links the device, archive and bank into
 * the pool, and loads the effects. Close undoes the pool links only where they still point at this
 * object, stops the music while the device still exists, and then drops the device. PlayRoomMusic
 * opens "<room>.ogg" from "<room>.ark" in Rooms, and keeps the current stream running when the
 * same room's music is already playing.
 */
#include "media/cqGameAudio.h"

#include <cstdio>

#include "base/ssString.h"
#include "pool/cqPool.h"

cqGameAudio::cqGameAudio() = default;

cqGameAudio::~cqGameAudio() { Close(); }

int cqGameAudio::Fill() { return m_Device ? static_cast<int>(m_Device->Fill()) : 0; }

void cqGameAudio::StopStreaming() {
    if (m_Device) {
        // The suspend flag is set together with the device call; with no device open, both are
        // skipped.
        m_Device->m_Suspended = 1;
        m_Device->StopStreaming();
    }
}

void cqGameAudio::StartStreaming() {
    if (m_Device) {
        m_Device->m_Suspended = 0;
        m_Device->StartStreaming();
    }
}

void cqGameAudio::Open(uintptr_t window, ssArchive* archive, const char16_t* uiArchive, cqPool* pool) {
    Close();
    m_Device = std::make_unique<ssWaveOut>();
    m_Device->Init(window, 0, 0);
    m_Archive = archive;
    m_Pool = pool;
    if (pool != nullptr) {
        pool->m_Audio = m_Device.get();
        pool->m_Archive = archive;
        pool->SetSoundSink(&m_Bank);
    }
    m_Bank.LoadSounds(m_Device.get(), archive, uiArchive);
}

void cqGameAudio::Close() {
    // The music is stopped first because StopMusic needs the device to stop and detach the stream
    // before m_Device is reset.
    StopMusic();
    if (m_Pool != nullptr) {
        // Only links that still point at this object are cleared, so a pool that has been rewired
        // elsewhere keeps its own device and sink.
        if (m_Pool->m_Audio == m_Device.get())
            m_Pool->m_Audio = nullptr;
        if (m_Pool->m_Sound == &m_Bank)
            m_Pool->SetSoundSink(nullptr);
        m_Pool = nullptr;
    }
    m_Bank.m_Audio = nullptr;
    m_Device.reset();
}

uint32_t cqGameAudio::GetVolume() { return m_Device ? m_Device->GetVolume() : 0; }

void cqGameAudio::SetVolume(uint32_t level) {
    if (m_Device)
        m_Device->SetVolume(level);
}

void cqGameAudio::SetMusicPaused(bool paused) {
    if (m_Device)
        m_Device->Pause(paused ? 1 : 0);
}

void cqGameAudio::StopMusic() {
    if (!m_Music)
        return;
    if (m_Device) {
        m_Device->StopStream(m_Music.get());
        m_Device->DetachStream(m_Music.get());
    }
    m_Music->Close();
    m_Music.reset();
}

void cqGameAudio::PlayRoomMusic(const char16_t* room, uint32_t volume, bool musicOn) {
    // The music already playing goes on rather than starting again (the
    // menus after a movie or a match ask for the menu music once more).
    if (m_Music && m_Device && room != nullptr && m_MusicRoom == room && m_Device->m_StreamPlaying &&
        m_Device->m_PrimarySource == m_Music.get())
        return;
    StopMusic();
    if (!m_Device || room == nullptr)
        return;
    m_Music = std::make_unique<ssOggStream>();
    m_Music->m_Archive = m_Archive;
    m_Music->Init(nullptr, 0, 8, 4096, 16, 1, 22050, 0, 0);
    const std::u16string member = FormatString(u"%s.ogg", room);
    const std::u16string archive = FormatString(u"%s.ark", room);
    if (m_Music->Open(member.c_str(), u"Rooms", archive.c_str()) != 0) {
        // The game goes on without music; the file is named once a run.
        if (m_MusicSaid.insert(member).second)
            std::fprintf(stderr, "cqx: Rooms/%s: %s cannot be played; the music is silent\n",
                         PathFromWide(archive.c_str()).c_str(), PathFromWide(member.c_str()).c_str());
        m_Music.reset();
        return;
    }
    m_Music->SetVolume(volume);
    if (!musicOn)
        m_Device->m_Paused = 1;
    m_Device->AttachStream(m_Music.get());
    m_Device->StartStream(m_Music.get());
    // The room is recorded only after the stream has started, so a failed open never matches the
    // early return above.
    m_MusicRoom = room;
}
