// Helpers of the table-scene tests: the generated room archives and a
// display on plain memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/ssArchive.h"
#include "view/cqViewUtil.h"

inline std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A member of the generated program folder, or empty.
inline std::vector<uint8_t> DataMember(const char* folder, const char* archive, const char* name)
{
    ssArchive ark;
    const std::u16string root = U16(CQX_TEST_DATA);
    ark.SetRoot(root.c_str(), 0);
    std::unique_ptr<ssFileStream> s(
        ark.Open(U16(name).c_str(), U16(folder).c_str(), U16(archive).c_str()));
    std::vector<uint8_t> out;
    cqReadWholeStream(s.get(), 64u << 20, out);
    return out;
}
