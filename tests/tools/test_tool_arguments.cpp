// The developer tools refuse what they cannot use with a message and an exit
// code, and never act on it: numbers out of range in cqx-frame's JSON,
// options cqx-assets does not know.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
    int code = -1;
    std::string out;  // standard output and error together
};

Result RunTool(const std::string& cmd)
{
    // One file a process: ctest runs the tests of this file side by side.
    const std::string file = std::string(CQX_BINARY_DIR) + "/test_tool_arguments." + std::to_string(getpid()) + ".out";
    const int status = std::system((cmd + " > '" + file + "' 2>&1").c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    r.out = text.str();
    std::remove(file.c_str());
    return r;
}

}  // namespace

TEST(FrameTool, NumbersOutOfRangeAreRefusedBeforeTheyAreConverted)
{
    const std::string data = std::string("\"data\":\"") + CQX_TEST_DATA + "\",\"rack\":\"9-ball\",";
    const struct {
        const char* field;  // the JSON after the data and rack
        const char* says;
    } cases[] = {
        {"\"rotation\":1e30", "rotation must be 0-3"},
        {"\"rotation\":-7", "rotation must be 0-3"},
        {"\"bpp\":1e300", "bpp must be 12-16"},
        {"\"seed\":-1", "seed must be 0-4294967295"},
        {"\"hud\":{\"mode\":1e30}", "mode must be 0-1"},
        {"\"hud\":{\"mode\":65537}", "mode must be 0-1"},
        {"\"hud\":{\"player\":-1e30}", "player must be 0-1"},
        {"\"hud\":{\"player\":256}", "player must be 0-1"},
        {"\"hud\":{\"result\":[1e30,0]}", "result kind must be 0-255"},
        {"\"hud\":{\"result\":[0,300]}", "result reason must be 0-255"},
        {"\"shot\":{\"power\":400,\"aim\":[0,1]},\"every\":1e30", "every must be"},
    };
    for (const auto& c : cases) {
        const std::string json = "{" + data + c.field + ",\"out\":\"" + CQX_BINARY_DIR + "/test_tool_arguments-" +
                                 std::to_string(getpid()) + ".png\"}";
        const Result r = RunTool("echo '" + json + "' | " CQX_FRAME);
        EXPECT_EQ(r.code, 1) << json << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("cqx-frame: ") + c.says), std::string::npos) << json << "\n" << r.out;
    }
}

TEST(AssetBuilder, HelpIsUsageAndAnUnknownOptionIsRefused)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(CQX_BINARY_DIR) / ("test_tool_arguments-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cd = "cd '" + dir.string() + "' && ";

    const Result help = RunTool(cd + CQX_ASSETS " --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: cqx-assets OUTPUT-FOLDER"), std::string::npos) << help.out;

    for (const char* bad : {"--out", "-x", "--help extra"}) {
        const Result r = RunTool(cd + CQX_ASSETS " " + bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.out.find("usage: cqx-assets"), std::string::npos) << bad << "\n" << r.out;
    }
    const Result unknown = RunTool(cd + CQX_ASSETS " --out");
    EXPECT_NE(unknown.out.find("unknown option --out"), std::string::npos) << unknown.out;
    // Nothing was written: no folder named after an option.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}
