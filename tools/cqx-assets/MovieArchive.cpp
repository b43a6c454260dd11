// Movies/movies.ark: the intro, the room movies and the win movie, each with
// its soundtrack.
#include "tools/cqx-assets/Archives.h"

bool BuildMovieArchive(ArkWriter& ark) {
    return ark.Ok();
}
