// The real program with a damaged room or movie archive, or a damaged
// member of one: the file is named on standard error and, without a table
// or cue to play with, the run ends with the code of damaged data instead
// of a match in an empty room (a cue model with nothing to draw is no cue);
// a damaged image, music, movie or soundtrack is named and the game goes on.
// A table or cue model whose points all lie at one place is damaged too.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/ArkFormat.h"
#include "view/cqoFormat.h"
#include "tests/tools/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the directory entry of member `name` lies in the archive; 0 when
// it is not there.
size_t EntryOf(const std::string& ark, const char* name)
{
    const uint32_t count = ArkGetU32(reinterpret_cast<const uint8_t*>(ark.data()) + 8);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kArkHeaderSize + i * kArkEntrySize;
        const ssArkEntry e = DecodeArkEntry(reinterpret_cast<const uint8_t*>(ark.data()) + at);
        if (strcasecmp(e.name, name) == 0)
            return at;
    }
    ADD_FAILURE() << name << " is not in the archive";
    return 0;
}

// The archive with its member `name` spoilt: cut short, or (rename) its directory name changed so it is
// missing.
std::string Spoilt(std::string ark, const char* name, bool rename)
{
    const size_t at = EntryOf(ark, name);
    if (at == 0)
        return ark;
    if (rename) {
        ark[at] = '~';
    } else {
        // Cut short to its first ten bytes.
        uint8_t entry[kArkEntrySize];
        ssArkEntry cut = DecodeArkEntry(reinterpret_cast<const uint8_t*>(ark.data()) + at);
        cut.size = std::min<uint32_t>(cut.size, 10);
        EncodeArkEntry(cut, entry);
        ark.replace(at, kArkEntrySize, reinterpret_cast<const char*>(entry), kArkEntrySize);
    }
    return ark;
}

// The archive with the model `name` made a whole file of no parts: its part
// count (the u16 at byte 256 of a model file) set to 0.
std::string WithoutParts(std::string ark, const char* name)
{
    const size_t at = EntryOf(ark, name);
    if (at == 0)
        return ark;
    const ssArkEntry e = DecodeArkEntry(reinterpret_cast<const uint8_t*>(ark.data()) + at);
    EXPECT_GT(e.size, 260u);
    EXPECT_LE(size_t{e.offset} + 258, ark.size());
    if (e.size > 260 && size_t{e.offset} + 258 <= ark.size())
        ark[e.offset + 256] = ark[e.offset + 257] = 0;
    return ark;
}

// The archive with every point of the model `name` moved to one place, the
// origin or (x, y, z) in the file's own units: the file stays whole, its
// faces with it.
std::string AllPointsAt(std::string ark, const char* name, int32_t x = 0, int32_t y = 0, int32_t z = 0)
{
    const size_t at = EntryOf(ark, name);
    if (at == 0)
        return ark;
    const ssArkEntry e = DecodeArkEntry(reinterpret_cast<const uint8_t*>(ark.data()) + at);
    EXPECT_LE(size_t{e.offset} + e.size, ark.size());
    if (size_t{e.offset} + e.size > ark.size())
        return ark;
    auto* model = reinterpret_cast<uint8_t*>(ark.data()) + e.offset;
    cqo::FileView file;
    std::string why;
    EXPECT_TRUE(cqo::Parse(model, e.size, file, why)) << name << ": " << why;
    size_t points = 0;
    for (const cqo::PartView& part : file.parts) {
        auto* v = const_cast<uint8_t*>(part.vertices);
        for (uint32_t i = 0; i < part.vertexCount; ++i, ++points) {
            cqo::PutU32(v + i * cqo::kVertexBytes, static_cast<uint32_t>(x));
            cqo::PutU32(v + i * cqo::kVertexBytes + 4, static_cast<uint32_t>(y));
            cqo::PutU32(v + i * cqo::kVertexBytes + 8, static_cast<uint32_t>(z));
        }
    }
    EXPECT_GT(points, 0u) << name;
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
        // A cue model read whole with nothing in it is no cue either.
        {"Rooms/Kelvane.ark", WithoutParts(room, "Stick.cqo"), match, "cqx: Rooms/Kelvane.ark: Stick.cqo is empty", 254},
        // Nor is a model whose points all lie at one place, table or cue:
        // the origin, or anywhere else.
        {"Rooms/Kelvane.ark", AllPointsAt(room, "Table.cqo"), match, "cqx: Rooms/Kelvane.ark: Table.cqo is damaged", 254},
        {"Rooms/Kelvane.ark", AllPointsAt(room, "Stick.cqo"), match, "cqx: Rooms/Kelvane.ark: Stick.cqo is damaged", 254},
        {"Rooms/Kelvane.ark", AllPointsAt(room, "Table.cqo", 0x50000, -0x20000, 0x30000), match,
         "cqx: Rooms/Kelvane.ark: Table.cqo is damaged", 254},
        {"Rooms/Kelvane.ark", AllPointsAt(room, "Stick.cqo", 0, 0, 0x40000), match,
         "cqx: Rooms/Kelvane.ark: Stick.cqo is damaged", 254},
        {"Rooms/Kelvane.ark", Spoilt(room, "Floor.tga", false), match, "cqx: Rooms/Kelvane.ark: Floor.tga is damaged", 0},
        {"Rooms/Kelvane.ark", Spoilt(room, "Table.tga", true), match, "cqx: Rooms/Kelvane.ark: Table.tga is missing", 0},
        {"Rooms/Kelvane.ark", Spoilt(room, "Kelvane.ogg", false), match, "cqx: Rooms/Kelvane.ark: Kelvane.ogg cannot be played", 0},
        {"Movies/movies.ark", "not an archive at all", intro, "cqx: Movies/movies.ark is damaged", 0},
        {"Movies/movies.ark", Spoilt(movies, "CQIntroM.avi", false), intro, "cqx: Movies/movies.ark: CQIntroM.avi is damaged", 0},
        // The picture plays without its soundtrack.
        {"Movies/movies.ark", Spoilt(movies, "CQIntroM.ogg", false), intro,
         "cqx: Movies/movies.ark: CQIntroM.ogg cannot be played; the movie is silent", 0},
        {"Movies/movies.ark", Spoilt(movies, "CQIntroM.ogg", true), intro,
         "cqx: Movies/movies.ark: CQIntroM.ogg cannot be played; the movie is silent", 0},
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
