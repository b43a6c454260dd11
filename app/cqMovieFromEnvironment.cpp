// CQX_MOVIE: a movie straight after the title images, for scripted runs and
// a look at the movies. The program's start reads the setting (and refuses
// a value that is not a movie); the game plays what it read.
#include "app/cqMain.h"

namespace {
int g_StartMovie = -1;
}  // namespace

void cqMain::SetStartMovie(int movie) { g_StartMovie = movie >= 0 && movie <= 7 ? movie : -1; }

bool cqMain::PlayMovieFromEnvironment() {
    if (g_StartMovie < 0)
        return false;
    // After a movie the career map shows the career in play: at the start
    // the first one. With no career at all the movie ends on the main menu
    // alone, not on a map of an empty slot.
    if (m_Careers.count == 0)
        m_Career = nullptr;
    PlayCareerMovie(g_StartMovie);
    return true;
}
