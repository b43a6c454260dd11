// CQX_MOVIE: a movie straight after the title images, for scripted runs and
// a look at the movies.
#include <cstdlib>

#include "app/cqMain.h"

bool cqMain::PlayMovieFromEnvironment() {
    const char* env = std::getenv("CQX_MOVIE");
    if (env == nullptr || *env < '0' || *env > '7' || env[1] != 0)
        return false;
    PlayCareerMovie(*env - '0');
    return true;
}
