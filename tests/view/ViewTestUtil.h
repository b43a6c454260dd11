// Helpers of the table-scene tests: the generated room archives and a
// display on plain memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/ssArchive.h"
#include "pool/cqPool.h"
#include "view/cqTableModel.h"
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

// The generated table model of room 0..5 (rooms 3 to 5 have the large
// table), loaded for `pool`; false with the reason in `err`.
inline bool LoadRoomTable(int room, cqPool& pool, cqTableModel& table, std::string& err)
{
    static const char* const kArchives[6] = {"Kelvane.ark",    "Drossway.ark",  "Mirrowgate.ark",
                                             "Sallowmere.ark", "Tarrowick.ark", "Quillshore.ark"};
    const std::vector<uint8_t> file = DataMember("Rooms", kArchives[room], "Table.cqo");
    if (file.empty()) {
        err = std::string(kArchives[room]) + ": no Table.cqo";
        return false;
    }
    if (room >= 3)
        pool.SetTableSize(0x163800, 0x2C7000);
    table.SetPool(&pool);
    return table.LoadFromMemory(file.data(), file.size(), &err) == 1;
}
