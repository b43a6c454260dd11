// The quick-play save file (the held match's game stream and set-up).
#include "SaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cqSaveFolders folders = fuzz::SaveFolders(kQuickPlayFileName, data, size);
    uint8_t stream[kGameStreamSize] = {};
    cqMatchSetup setup{};
    if (LoadQuickPlayFile(stream, setup, folders) && !IsValidMatchSetup(setup)) __builtin_trap();
    return 0;
}
