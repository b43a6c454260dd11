// The career movies: the intro when a new career starts, one for each room
// a career reaches, the win after the last room.
#include "app/cqMain.h"
#include "base/Trace.h"

int cqMain::PlayCareerMovie(int movie) {
    // The movie host stops the music and opens the movie; the player clears
    // the device's paused flag (the soundtrack plays with the music off) and
    // restores it when it closes.
    if (m_Menus != nullptr)
        m_Menus->PopAll();
    const bool opened = m_MoviePlayer != nullptr && m_MoviePlayer->Open(movie);
    TracePrintf(2, u"Play movie %d", movie);
    m_State = opened ? cqStateMovieReady : cqStateAfterMovie;
    m_StateAfterMovie = cqStateAfterMovie;
    return 1;
}
