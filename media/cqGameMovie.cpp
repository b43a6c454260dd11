/*
 * Wraps a single ssMoviePlayer for the game flow. Open maps a movie number to its file and stops
 * the music, then OpenFile closes any earlier player, builds a new one bound to the display,
 * audio, input and archive, opens the file from Movies/movies.ark and sets its volume. Start
 * begins playback, Update passes each event on, and Close closes the file and the player and
 * deletes it. When a movie cannot be opened, the reason goes to standard error and no player
 * remains, so Update returns -1.
 */
#include "media/cqGameMovie.h"

#include <algorithm>
#include <cstdio>

#include "base/Trace.h"
#include "base/ssArchive.h"
#include "base/ssString.h"
#include "media/ssAudio.h"

cqGameMovie::cqGameMovie(ssDisplay* display, ssAudio* audio, ssInput* input, ssArchive* archive,
                         cqAudioHost* music)
    : m_Display(display), m_Audio(audio), m_Input(input), m_Archive(archive), m_Music(music) {}

cqGameMovie::~cqGameMovie() { Close(); }

const char16_t* cqGameMovie::MovieName(int movie) {
    static const char16_t* const kMovies[8] = {
        u"CQIntroM.avi",   u"DrosswayM.avi",  u"MirrowgateM.avi", u"SallowmereM.avi",
        u"TarrowickM.avi", u"QuillshoreM.avi", u"WinM.avi",       u"LoseM.avi",
    };
    // Any number outside 0-7, negative ones included, yields null.
    return movie >= 0 && movie < 8 ? kMovies[movie] : nullptr;
}

bool cqGameMovie::Open(int movie) {
    if (m_Music != nullptr)
        m_Music->StopMusic();
    const char16_t* name = MovieName(movie);
    if (name == nullptr)
        return false;
    TracePrintf(2, u"Play %s", name);
    return OpenFile(name);
}

bool cqGameMovie::OpenFile(const char16_t* name) {
    Close();
    m_Player = std::make_unique<ssMoviePlayer>();
    m_Player->Init(m_Display, m_Audio, m_Input);
    m_Player->m_Archive = m_Archive;
    if (m_Player->Open(name, u"Movies", u"movies.ark") != 0) {
        // The movie is skipped; the game goes on as after its end.
        const uint32_t error = m_Archive != nullptr ? m_Archive->LastError() : 0;
        if (error == ssArchive::kErrBadArchive)
            std::fprintf(stderr, "cqx: Movies/movies.ark is damaged (cut short, or not a resource archive)\n");
        else if (error == ssArchive::kErrCannotOpen)
            std::fprintf(stderr, "cqx: Movies/movies.ark cannot be opened\n");
        else
            std::fprintf(stderr, "cqx: Movies/movies.ark: %s is %s\n", PathFromWide(name).c_str(),
                         error == ssArchive::kErrNone ? "damaged" : "missing");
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
    // CloseFile comes before Close, and the player is deleted only after both.
    m_Player->CloseFile();
    m_Player->Close();
    m_Player.reset();
}
