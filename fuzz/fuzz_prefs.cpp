// The preferences save file with its tag and key table.
#include "SaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cqSaveFolders folders = fuzz::SaveFolders(kPrefFileName, data, size);
    cqPrefs prefs{};
    cqKeyTable keys{};
    uint32_t tag = 0;
    plat::GXKeyList gx{};
    LoadPrefs(prefs, tag, keys, gx, folders);
    return 0;
}
