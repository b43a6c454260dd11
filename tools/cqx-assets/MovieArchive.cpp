// Movies/movies.ark: the intro, the room movies and the win movie, each with
// its soundtrack (Movies.cpp).
#include "tools/cqx-assets/Archives.h"

bool AddMovies(ArkWriter& ark);

bool BuildMovieArchive(ArkWriter& ark) {
    return AddMovies(ark);
}
