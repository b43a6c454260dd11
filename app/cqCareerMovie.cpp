// The career movies: the intro when a new career starts, one for each room
// a career reaches, the win after the last room.
#include <cstdlib>

#include "app/cqMain.h"
#include "base/Trace.h"

const char16_t* cqMain::MovieName(int movie) {
    static const char16_t* const kMovies[8] = {
        u"CQIntroM.avi",   u"DrosswayM.avi",  u"MirrowgateM.avi", u"SallowmereM.avi",
        u"TarrowickM.avi", u"QuillshoreM.avi", u"WinM.avi",       u"LoseM.avi",
    };
    return movie >= 0 && movie < 8 ? kMovies[movie] : nullptr;
}

int cqMain::PlayCareerMovie(int movie) {
    // 1-4. The music stops, the screens go; the player clears the device's
    // paused flag (so the soundtrack plays with the music off) and restores
    // it when it closes.
    StopMusic();
    if (m_Menus != nullptr)
        m_Menus->PopAll();
    // 5-7.
    const char16_t* name = MovieName(movie);
    bool opened = false;
    if (name != nullptr && m_MoviePlayer != nullptr) {
        TracePrintf(2, u"Play %s", name);
        opened = m_MoviePlayer->Open(name);
    }
    m_State = opened ? cqStateMovieReady : cqStateAfterMovie;
    m_StateAfterMovie = cqStateAfterMovie;
    return 1;
}

bool cqMain::PlayMovieFromEnvironment() {
    const char* env = std::getenv("CQX_MOVIE");
    if (env == nullptr || *env < '0' || *env > '7' || env[1] != 0)
        return false;
    PlayCareerMovie(*env - '0');
    return true;
}
