#include "media/ssMoviePlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Trace.h"
#include "base/ssArchive.h"
#include "base/ssFileStream.h"
#include "base/ssString.h"
#include "gfx/ssDisplay.h"
#include "media/ssAudio.h"
#include "media/ssAviDemuxer.h"
#include "media/ssSoundStream.h"
#include "media/ssVideoDecoder.h"
#include "platform/Platform.h"

namespace {

// The rate every movie runs at, whatever its file says (single precision
// 0x416FF3B6).
constexpr float kMovieRate = 14.997f;

uint32_t Deadline(uint32_t start, uint32_t frames, float rate) {
    // The clock is a wrapping u32 of milliseconds; a frame count from a
    // damaged file (or a rate of 0) must not overflow the conversion.
    const float ms = static_cast<float>(frames) * 1000.0f / rate;
    if (!(ms >= 0.0f && ms < 1.8e19f))
        return start;
    return start + static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace

ssMoviePlayer::ssMoviePlayer() = default;

ssMoviePlayer::~ssMoviePlayer() { Close(); }

int ssMoviePlayer::Init(ssDisplay* display, ssAudio* audio, ssInput* input) {
    m_Display = display;
    m_Audio = audio;
    m_Input = input;
    m_Timer = std::make_unique<ssTimer>();
    if (m_Audio != nullptr) {
        m_SavedPaused = m_Audio->m_Paused;
        m_Audio->m_Paused = 0;
    }
    return 0;
}

void ssMoviePlayer::SetVolume(uint32_t level) { m_Volume = level; }

void ssMoviePlayer::SetDestRect(const ssRect* rect) {
    if (rect != nullptr)
        m_DestRect = *rect;
}

int ssMoviePlayer::Open(const char16_t* name, const char16_t* folder, const char16_t* archive) {
    if (name == nullptr)
        return -1;
    // 1. The file.
    if (m_Archive != nullptr) {
        m_File = m_Archive->Open(name, folder, archive, ssOpenForReading, ssShareReadWrite);
    } else {
        auto* f = new ssFileStream;
        if (f->Open(name, ssOpenForReading, ssShareReadWrite))
            m_File = f;
        else
            delete f;
    }
    if (m_File == nullptr)
        return -1;
    // 2. The demuxer.
    m_Demuxer = new ssAviDemuxer;
    if (const int r = m_Demuxer->Open(m_File); r != 0) {
        delete m_File;
        m_File = nullptr;
        delete m_Demuxer;
        m_Demuxer = nullptr;
        return r;
    }
    // 3.
    m_Width = m_Demuxer->GetWidth();
    m_Height = m_Demuxer->GetHeight();
    m_FrameCount = m_Demuxer->GetFrameCount();
    // 4. The decoder; a movie that cannot be decoded plays black.
    if (IsVp3Handler(m_Demuxer->GetVideoCodec())) {
        auto* vp3 = new ssVP3Decoder;
        if (vp3->Init(m_Display, m_Width, m_Height) == 0) {
            if (m_Display != nullptr && m_Display->m_VWidth > 2 * m_Width)
                vp3->m_DoubleSize = 1;
            m_Decoder = vp3;
        } else {
            delete vp3;
        }
    }
    if (m_Decoder == nullptr) {
        m_Decoder = new ssVideoDecoder;
        m_Decoder->Init(m_Display, m_Width, m_Height);
    }
    // 5. The soundtrack: the name with ".ogg" in place of its extension.
    const std::u16string movie = name;
    const size_t dot = movie.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::u16string track = movie.substr(0, dot) + u".ogg";
        m_Soundtrack = new ssOggStream;
        m_Soundtrack->Init(nullptr, 0, 4, 4096, 16, 1, 8000, 0, 0);
        m_Soundtrack->m_Archive = m_Archive;
        // A soundtrack that cannot be read leaves a silent stream: the
        // picture still plays, and the file is named.
        if (m_Soundtrack->Open(track.c_str(), folder, archive) != 0) {
            std::string where = folder != nullptr ? PathFromWide(folder) : std::string(".");
            if (archive != nullptr) {
                where += '/';
                where += PathFromWide(archive);
            }
            std::fprintf(stderr, "cqx: %s: %s cannot be played; the movie is silent\n", where.c_str(),
                         PathFromWide(track.c_str()).c_str());
        }
        if (m_Audio != nullptr)
            m_Audio->AttachStream(m_Soundtrack);
    }
    // 6.
    m_SourceRect = m_DestRect = {0, 0, m_Width, m_Height};
    return 0;
}

bool ssMoviePlayer::SoundtrackClock() const {
    // The device's position is the movie's clock only while it plays the
    // soundtrack: without a device, a soundtrack or the stream playing, it
    // stands still.
    auto* wave = dynamic_cast<ssWaveOut*>(m_Audio);
    return wave != nullptr && m_Soundtrack != nullptr && wave->m_Handle != nullptr &&
           wave->m_PrimarySource == m_Soundtrack && wave->m_StreamPlaying != 0;
}

uint32_t ssMoviePlayer::GetTime() {
    const bool fromAudio = SoundtrackClock();
    const uint32_t raw = fromAudio ? m_Audio->GetPosition() : (m_Timer ? m_Timer->Elapsed() : 0);
    if (!m_ClockStarted) {
        m_ClockStarted = true;
        m_Clock = raw;
    } else if (fromAudio == m_ClockFromAudio && static_cast<int32_t>(raw - m_ClockRaw) > 0) {
        m_Clock += raw - m_ClockRaw;
    }
    // A change of source, or a device reset that put the position back,
    // carries on from where the clock stood.
    m_ClockFromAudio = fromAudio;
    m_ClockRaw = raw;
    return m_Clock;
}

void ssMoviePlayer::FreeBuffer() {
    delete[] m_Buffer;
    m_Buffer = nullptr;
    m_BufferSize = 0;
}

void ssMoviePlayer::Decode(uint32_t size) {
    if (m_Decoder == nullptr || size == 0)
        return;
    m_Decoder->Decode(&m_DestRect, &m_SourceRect, m_Buffer, size);
    ++m_Decoded;
}

int ssMoviePlayer::Start(uint32_t first, uint32_t end) {
    if (m_Demuxer == nullptr)
        return -1;
    // 1.
    if (m_Audio != nullptr) {
        if (!m_VolumeSet) {
            auto* wave = dynamic_cast<ssWaveOut*>(m_Audio);
            m_SavedVolume = wave != nullptr ? wave->m_Volume : m_Audio->GetVolume();
            m_VolumeSet = true;
        }
        m_Audio->SetVolume(m_Volume);
    }
    // 2.
    m_CurrentFrame = first;
    m_EndFrame = end != 0 ? end : m_FrameCount;
    m_Demuxer->SetFrame(static_cast<int32_t>(first));
    // 3.
    m_Start = m_Now = GetTime();
    m_FrameRate = static_cast<float>(m_Demuxer->GetFrameRate());
    m_Next = Deadline(m_Start, m_CurrentFrame + 1 - first, m_FrameRate);
    // 4. Room for a whole picture, or the first chunk when it is larger.
    const uint64_t picture = static_cast<uint64_t>(m_Width) * static_cast<uint64_t>(m_Height) * 2;
    const uint32_t frameSize = m_Demuxer->GetFrameSize();
    const uint32_t want = static_cast<uint32_t>(std::max<uint64_t>(picture, frameSize));
    FreeBuffer();
    m_Buffer = new uint8_t[want];
    m_BufferSize = want;
    // 5. The first frame, decoded by its own size.
    if (const int r = m_Demuxer->ReadFrame(&m_Buffer, m_BufferSize); r != 0) {
        FreeBuffer();
        return r;
    }
    // 6.
    Decode(frameSize);
    // 7. The soundtrack starts; the movie's time 0 is when it does.
    m_Starting = 1;
    const uint32_t before = GetTime();
    m_Start = before;
    if (m_Soundtrack != nullptr && m_Audio != nullptr) {
        const uint32_t r = m_Audio->StartStream(m_Soundtrack);
        m_Start = before + (r == ssAudioFail ? 0 : r);
    }
    m_Now = m_Start;
    m_Starting = 0;
    // 8.
    m_FrameRate = kMovieRate;
    m_Next = Deadline(m_Start, m_CurrentFrame + 1 - first, m_FrameRate);
    m_Dropped = 0;
    TracePrintf(2, u"Movie %dx%d, %u frames", m_Width, m_Height, m_FrameCount);
    return 0;
}

void ssMoviePlayer::WaitFor(uint32_t deadline) {
    // The device's buffers are kept full meanwhile, and the wait gives the
    // processor away between looks at the clock. It never outlasts the
    // frame it waits for by more than a little, whatever the clock does.
    const uint32_t begun = m_Timer ? m_Timer->Elapsed() : 0;
    const uint32_t limit = std::min<uint32_t>(m_MaxWaitMs, deadline - m_Now + 20);
    plat::Backend* platform = plat::HasBackend() ? &plat::Get() : nullptr;
    while (static_cast<int32_t>(GetTime() - deadline) < 0) {
        if (m_Timer && m_Timer->Elapsed() - begun > limit)
            break;
        if (m_Audio != nullptr)
            m_Audio->Fill();
        if (platform != nullptr)
            platform->Sleep(1);
        else
            break;
    }
}

int ssMoviePlayer::Update(const ssEvent& ev) {
    // 1.
    if (m_Demuxer == nullptr || m_CurrentFrame >= m_EndFrame)
        return End();
    // 2. The frame decoded last time.
    if (m_Display != nullptr)
        m_Display->BeginDraw();
    if (m_BufferSize != 0 && !m_Dropped && m_Decoder != nullptr) {
        m_Decoder->DrawToScreen(&m_DestRect, &m_SourceRect, m_Buffer, m_BufferSize);
        ++m_Shown;
    }
    m_Dropped = 0;
    // 3. The next one, read by its own size.
    const uint32_t frameSize = m_Demuxer->GetFrameSize();
    if (frameSize > m_BufferSize) {
        FreeBuffer();
        m_Buffer = new uint8_t[frameSize];
        m_BufferSize = frameSize;
    }
    if (m_Demuxer->ReadFrame(&m_Buffer, m_BufferSize) != 0) {
        if (m_Display != nullptr)
            m_Display->EndDraw();
        return End();
    }
    // 4. Late frames are decoded (the decoder needs them) but not shown. An
    // empty chunk repeats the frame before it and is paced like any other.
    m_Now = GetTime();
    if (static_cast<int32_t>(m_Now - m_Next) > static_cast<int32_t>(kLateMs))
        m_Dropped = 1;
    Decode(frameSize);
    if (!m_Dropped)
        WaitFor(m_Next);
    m_Next = Deadline(m_Start, m_CurrentFrame + 1, m_FrameRate);
    // 5. A key or a touch ends the movie at the next step.
    if (ev.message == ssMsgKeyDown || ev.message == ssMsgStylusDown ||
        (ev.message == ssMsgStylusMove && (ev.wParam & 1) != 0))
        m_CurrentFrame = m_EndFrame;
    // 6.
    if (m_CurrentFrame < m_EndFrame)
        ++m_CurrentFrame;
    if (m_Display != nullptr) {
        m_Display->Flip();
        m_Display->EndDraw();
    }
    return 0;
}

int ssMoviePlayer::End() {
    if (m_Soundtrack != nullptr && m_Audio != nullptr)
        m_Audio->StopStream(m_Soundtrack);
    FreeBuffer();
    if (m_Display != nullptr) {
        m_Display->BeginDraw();
        m_Display->Clear();
        m_Display->EndDraw();
    }
    return -1;
}

void ssMoviePlayer::CloseFile() {
    if (m_File != nullptr)
        m_File->Close();
}

void ssMoviePlayer::Close() {
    if (m_Audio != nullptr) {
        m_Audio->m_Paused = m_SavedPaused;
        if (m_VolumeSet)
            m_Audio->SetVolume(m_SavedVolume);
        m_VolumeSet = false;
    }
    if (m_Soundtrack != nullptr) {
        if (m_Audio != nullptr)
            m_Audio->DetachStream(m_Soundtrack);
        delete m_Soundtrack;
        m_Soundtrack = nullptr;
    }
    FreeBuffer();
    delete m_Decoder;
    m_Decoder = nullptr;
    delete m_Demuxer;
    m_Demuxer = nullptr;
    delete m_File;
    m_File = nullptr;
    m_Image = nullptr;
    m_Timer.reset();
    m_Audio = nullptr;
}
