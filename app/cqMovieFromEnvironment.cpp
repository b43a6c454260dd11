// CQX_MOVIE: a movie straight after the title images, for scripted runs and
// a look at the movies.
#include <cstdlib>

#include "app/cqMain.h"

bool cqMain::PlayMovieFromEnvironment() {
    const char* env = std::getenv("CQX_MOVIE");
    if (env == nullptr || *env < '0' || *env > '7' || env[1] != 0)
        return false;
    // After a movie the career map shows the career in play: at the start
    // the first one. With no career at all the movie ends on the main menu
    // alone, not on a map of an empty slot.
    if (m_Careers.count == 0)
        m_Career = nullptr;
    PlayCareerMovie(*env - '0');
    return true;
}
