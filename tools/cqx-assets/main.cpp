// cqx-assets: writes the program folder given as its one argument:
//   UI/res.ark, Rooms/<Room>.ark for the six rooms, Movies/movies.ark.
// Each archive is written whole to a temporary file and renamed into place;
// the same sources always give the same bytes.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/Music.h"

namespace {

bool WriteArchive(const std::string& path, const std::function<bool(ArkWriter&)>& build) {
    ArkWriter ark;
    const bool built = build(ark);
    if (!built || !ark.Ok()) {
        std::fprintf(stderr, "cqx-assets: %s: %s\n", path.c_str(),
                     ark.Ok() ? "a member could not be made" : ark.Error().c_str());
        return false;
    }
    if (!ark.WriteFile(path)) {
        std::fprintf(stderr, "cqx-assets: %s\n", ark.Error().c_str());
        return false;
    }
    return true;
}

}  // namespace

const char kUsage[] =
    "usage: cqx-assets OUTPUT-FOLDER\n"
    "Writes the program folder: UI/res.ark, Rooms/<Room>.ark for the six rooms and\n"
    "Movies/movies.ark. Encoded movies and soundtracks are kept in the cache folder\n"
    "CQX_ASSETS_CACHE (default: movie-cache beside the program). A folder whose name\n"
    "starts with '-' is written as ./-NAME.\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        if (argc == 2 && argv[1][0] == '-')
            std::fprintf(stderr, "cqx-assets: unknown option %s\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The movies' pictures are many large blocks made and dropped in turn:
    // kept in the heap rather than mapped and unmapped each time, their
    // pages are touched once instead of faulted in again for every frame.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    std::string out = argv[1];
    while (out.size() > 1 && out.back() == '/') out.pop_back();

    for (const char* folder : {"UI", "Rooms", "Movies"}) {
        const std::string path = out + "/" + folder;
        if (!plat::MakeDirectories(path)) {
            std::fprintf(stderr, "cqx-assets: cannot create %s\n", path.c_str());
            return 1;
        }
    }

    SetMusicCacheFolder(out + "/.cache");
    bool ok = WriteArchive(out + "/UI/res.ark", BuildUiArchive);
    for (size_t room = 0; room < kRoomCount; ++room) {
        const char* name = kRoomNames[room];
        ok = WriteArchive(out + "/Rooms/" + name + ".ark",
                          [&](ArkWriter& ark) { return BuildRoomArchive(static_cast<int>(room), name, ark); }) &&
             ok;
    }
    ok = WriteArchive(out + "/Movies/movies.ark", BuildMovieArchive) && ok;
    return ok ? 0 : 1;
}
