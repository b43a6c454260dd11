// The career save file, current and older form.
#include "SaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cqSaveFolders folders = fuzz::SaveFolders(kCareerFileName, data, size);
    cqCareerList careers;
    cqPrefs prefs{};
    LoadCareers(careers, prefs, folders);
    if (careers.count > kMaxCareers) __builtin_trap();
    SaveCareers(careers, folders);
    return 0;
}
