// The real program with a damaged room archive: the file is named on
// standard error and, without a table or cue to play with, the run ends
// with the code of damaged data instead of a match in an empty room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using DamagedRoom = ProgramRun;

TEST_F(DamagedRoom, DamagedRoomArchiveIsNamedAndTheMatchDoesNotStart)
{
    // A data folder of links to the real one but for the first room's archive.
    const std::string data = dir + "/data";
    fs::create_directories(data + "/Rooms");
    for (const auto& e : fs::directory_iterator(CQX_TEST_DATA))
        if (e.path().filename() != "Rooms")
            fs::create_symlink(e.path(), data + "/" + e.path().filename().string());
    const std::string ark = ReadAll(std::string(CQX_TEST_DATA) + "/Rooms/Kelvane.ark");
    ASSERT_GT(ark.size(), 1000u);
    struct Case {
        std::string bytes;  // of Rooms/Kelvane.ark; empty: no such file
        const char* says;
    } const cases[] = {
        {ark.substr(0, ark.size() - 1), "cqx: Rooms/Kelvane.ark is damaged"},
        {"not an archive at all", "cqx: Rooms/Kelvane.ark is damaged"},
        {"", "cqx: Rooms/Kelvane.ark cannot be opened"},
    };
    for (const Case& c : cases) {
        fs::remove(data + "/Rooms/Kelvane.ark");
        if (!c.bytes.empty())
            std::ofstream(data + "/Rooms/Kelvane.ark", std::ios::binary) << c.bytes;
        timeoutSeconds = 60;
        const int code = Run("wait 9000\n", "CQX_QUICKMATCH=9-ball CQX_DATA=" + data);
        const std::string out = Read("out.txt");
        EXPECT_EQ(code, 254) << c.says << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The archive is named once, not once for each of its files.
        EXPECT_EQ(out.find(c.says), out.rfind(c.says)) << out;
    }
}

}  // namespace
