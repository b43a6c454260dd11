// The player-profiles save file.
#include "SaveFuzz.h"

// Loads zeroed profiles from save folders built around the input; only the loader's own checks
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cqSaveFolders folders = fuzz::SaveFolders(kPlayersFileName, data, size);
    cqProfiles profiles{};
    LoadPlayers(profiles, folders);
    return 0;
}
