// The real program with a damaged room or movie archive, or a damaged
// member of one: the file is named on standard error and, without a table
// or cue to play with, the run ends with the code of damaged data instead
// of a match in an empty room; a damaged image, music or movie is named and the
// game goes on.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/ArkFormat.h"
#include "tests/tools/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The archive with its member `name` spoilt: cut short, or (rename) its directory name changed so it is
// missing.
std::string Spoilt(std::string ark, const char* name, bool rename)
{
    const uint32_t count = ArkGetU32(reinterpret_cast<const uint8_t*>(ark.data()) + 8);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kArkHeaderSize + i * kArkEntrySize;
        const ssArkEntry e = DecodeArkEntry(reinterpret_cast<const uint8_t*>(ark.data()) + at);
        if (strcasecmp(e.name, name) != 0)
            continue;
        if (rename) {
            ark[at] = '~';
        } else {
            // Cut short to its first ten bytes.
            uint8_t entry[kArkEntrySize];
            ssArkEntry cut = e;
            cut.size = std::min<uint32_t>(e.size, 10);
            EncodeArkEntry(cut, entry);
            ark.replace(at, kArkEntrySize, reinterpret_cast<const char*>(entry), kArkEntrySize);
        }
        return ark;
    }
    ADD_FAILURE() << name << " is not in the archive";
    return ark;
}

using DamagedData = ProgramRun;

TEST_F(DamagedData, DamagedArchiveOrMemberIsNamedAndTheGameGoesOnOnlyWhole)
{
    // A data folder of links to the real one but for the archive spoilt.
    const std::string data = dir + "/data";
    for (const char* folder : {"UI", "Rooms", "Movies"}) {
        fs::create_directories(data + "/" + folder);
        for (const auto& e : fs::directory_iterator(std::string(CQX_TEST_DATA) + "/" + folder))
            fs::create_symlink(e.path(), data + "/" + folder + "/" + e.path().filename().string());
    }
    const std::string room = ReadAll(std::string(CQX_TEST_DATA) + "/Rooms/Kelvane.ark");
    const std::string movies = ReadAll(std::string(CQX_TEST_DATA) + "/Movies/movies.ark");
    ASSERT_GT(room.size(), 1000u);
    ASSERT_GT(movies.size(), 1000u);
    const std::string match = "CQX_QUICKMATCH=9-ball";
    const std::string intro = "CQX_MOVIE=0";
    // Without the table or the cue there is no match (the exit code of a
    // damaged UI/res.ark); without an image the surface is plain, without
    // music or a movie it is silent or skipped, and the game goes on.
    struct Case {
        const char* file;   // in the data folder
        std::string bytes;  // empty: no such file
        const std::string& env;
        const char* says;
        int code;
    } const cases[] = {
        {"Rooms/Kelvane.ark", room.substr(0, room.size() - 1), match, "cqx: Rooms/Kelvane.ark is damaged", 254},
        {"Rooms/Kelvane.ark", "not an archive at all", match, "cqx: Rooms/Kelvane.ark is damaged", 254},
        {"Rooms/Kelvane.ark", "", match, "cqx: Rooms/Kelvane.ark cannot be opened", 254},
        {"Rooms/Kelvane.ark", Spoilt(room, "Table.cqo", false), match, "cqx: Rooms/Kelvane.ark: Table.cqo is damaged", 254},
        {"Rooms/Kelvane.ark", Spoilt(room, "Table.cqo", true), match, "cqx: Rooms/Kelvane.ark: Table.cqo is missing", 254},
        {"Rooms/Kelvane.ark", Spoilt(room, "Stick.cqo", false), match, "cqx: Rooms/Kelvane.ark: Stick.cqo is damaged", 254},
        {"Rooms/Kelvane.ark", Spoilt(room, "Floor.tga", false), match, "cqx: Rooms/Kelvane.ark: Floor.tga is damaged", 0},
        {"Rooms/Kelvane.ark", Spoilt(room, "Table.tga", true), match, "cqx: Rooms/Kelvane.ark: Table.tga is missing", 0},
        {"Rooms/Kelvane.ark", Spoilt(room, "Kelvane.ogg", false), match, "cqx: Rooms/Kelvane.ark: Kelvane.ogg cannot be played", 0},
        {"Movies/movies.ark", "not an archive at all", intro, "cqx: Movies/movies.ark is damaged", 0},
        {"Movies/movies.ark", Spoilt(movies, "CQIntroM.avi", false), intro, "cqx: Movies/movies.ark: CQIntroM.avi is damaged", 0},
    };
    for (const Case& c : cases) {
        const std::string path = data + "/" + c.file;
        fs::remove(path);
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary) << c.bytes;
        const int code = Run("wait 9000\n", c.env + " CQX_DATA=" + data);
        const std::string out = Read("out.txt");
        EXPECT_EQ(code, c.code) << c.says << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The archive is named once, not once for each of its files.
        EXPECT_EQ(out.find(c.says), out.rfind(c.says)) << out;
        fs::remove(path);
        fs::create_symlink(std::string(CQX_TEST_DATA) + "/" + c.file, path);
    }
}

}  // namespace
