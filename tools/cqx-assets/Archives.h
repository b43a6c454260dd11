// The archive families of the program folder. main.cpp writes each archive;
// the members of each family are added by its own builder function, each in
// its own file, so adding a resource never touches main.cpp:
//   UI/res.ark           BuildUiArchive       (UiArchive.cpp)
//   Rooms/<Room>.ark     BuildRoomArchive     (RoomArchive.cpp), once per room
//   Movies/movies.ark    BuildMovieArchive    (MovieArchive.cpp)
// A builder returns false (after printing why to stderr, or leaving the
// reason in the writer's Error) when it cannot make a member; the archive is
// then not written and the build fails. Builders must be deterministic: the
// same sources give the same bytes.
#pragma once

#include <cstddef>

#include "base/ArkWriter.h"

// Rooms by number; each name is also its archive, music and movie name.
constexpr size_t kRoomCount = 6;
constexpr const char* kRoomNames[kRoomCount] = {
    "Kelvane", "Drossway", "Mirrowgate", "Sallowmere", "Tarrowick", "Quillshore",
};

bool BuildUiArchive(ArkWriter& ark);
bool BuildRoomArchive(int room, const char* name, ArkWriter& ark);
bool BuildMovieArchive(ArkWriter& ark);
