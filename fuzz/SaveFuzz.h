// The save-file targets: each writes the input as its file into a scratch
// documents folder (the program folder stays empty) and loads it as the
// game does at start-up.
#pragma once

#include <cstdint>

#include "FuzzUtil.h"
#include "app/cqSave.h"

namespace fuzz {

inline cqSaveFolders SaveFolders(const char* fileName, const uint8_t* data, size_t size) {
    WriteScratch(fileName, data, size);
    return cqSaveFolders{ScratchDir(), ""};
}

}  // namespace fuzz
