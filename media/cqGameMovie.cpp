#include "media/cqGameMovie.h"

#include <algorithm>

#include "media/ssAudio.h"

cqGameMovie::cqGameMovie(ssDisplay* display, ssAudio* audio, ssInput* input, ssArchive* archive)
    : m_Display(display), m_Audio(audio), m_Input(input), m_Archive(archive) {}

cqGameMovie::~cqGameMovie() { Close(); }

bool cqGameMovie::Open(const char16_t* name) {
    Close();
    m_Player = std::make_unique<ssMoviePlayer>();
    m_Player->Init(m_Display, m_Audio, m_Input);
    m_Player->m_Archive = m_Archive;
    if (m_Player->Open(name, u"Movies", u"movies.ark") != 0) {
        m_Player->Close();
        m_Player.reset();
        return false;
    }
    // The device's volume level, at least 5.
    uint32_t level = 5;
    if (auto* wave = dynamic_cast<ssWaveOut*>(m_Audio))
        level = std::max<uint32_t>(wave->m_Volume, 5);
    m_Player->SetVolume(level);
    return true;
}

void cqGameMovie::Start() {
    if (m_Player && m_Player->Start(0, 0) != 0) {
        // A movie whose first frame cannot be read ends at its first step.
        m_Player->m_EndFrame = m_Player->m_CurrentFrame;
    }
}

int cqGameMovie::Update(ssEvent& ev) { return m_Player ? m_Player->Update(ev) : -1; }

void cqGameMovie::Close() {
    if (!m_Player)
        return;
    m_Player->CloseFile();
    m_Player->Close();
    m_Player.reset();
}
