// cqx-selfplay as a user runs it: help, refusals, a short run whose figures
// repeat for the same seed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#ifdef CQX_SELFPLAY

namespace {

// Runs the tool; returns the exit code and its standard output.
int RunTool(const std::string& args, std::string& out) {
    // Clears the caller's string first, so a failed popen leaves it empty along with the -1
    // result.
    out.clear();
    // Standard error goes to /dev/null through the shell, so out holds standard output alone; the
    // refusal checks rely on that when they demand empty output.
    FILE* f = popen((std::string(CQX_SELFPLAY) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!f) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
    const int status = pclose(f);
    // A tool killed by a signal gives -1, which matches none of the statuses the tests expect (0
    // or 2).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SelfPlayTool, HelpAndRefusals) {
    std::string out;
    ASSERT_EQ(RunTool("--help", out), 0);
    for (const char* word : {"--games", "--skills", "--racks", "--seed", "--versus", "pot_rate",
                             "run_out_rate", "break_and_run_rate", "longest_step_ms"})
        EXPECT_NE(out.find(word), std::string::npos) << word;
    // Each refused argument must exit with 2 and print nothing to standard output; "--versus" is
    // given here with no value after it.
    for (const char* bad : {"--skills 13", "--skills 0", "--games snooker", "--racks -1", "--bogus",
                            "--versus", "--table huge", "--seed x"}) {
        EXPECT_EQ(RunTool(bad, out), 2) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}

TEST(SelfPlayTool, ShortRunRepeatsForTheSameSeed) {
    std::string a, b;
    // --no-timing is what lets two runs be compared byte for byte: without it each computer cell
    // carries longest_step_ms, as the versus run below shows.
    const std::string args = "--games 9-ball,straight --skills 3,12 --racks 3 --seed 5 --no-timing";
    ASSERT_EQ(RunTool(args, a), 0);
    ASSERT_EQ(RunTool(args, b), 0);
    EXPECT_EQ(a, b);
    const nlohmann::json j = nlohmann::json::parse(a);
    // Four cells, as many as two games times two skills.
    ASSERT_EQ(j["results"].size(), 4u);
    for (const auto& cell : j["results"]) {
        EXPECT_EQ(cell["racks"], 3);
        EXPECT_EQ(cell["unfinished"], 0);
        EXPECT_GT(cell["computer"]["shots"].get<int>(), 0);
        EXPECT_FALSE(cell["computer"].contains("longest_step_ms"));
    }
    // This run keeps timing on, so its output is only inspected, never compared with a second run.
    ASSERT_EQ(RunTool("--games 6-ball --racks 1 --versus 4", a), 0);
    const nlohmann::json v = nlohmann::json::parse(a);
    EXPECT_EQ(v["mode"], "versus");
    EXPECT_TRUE(v["results"][0].contains("opponent"));
    EXPECT_TRUE(v["results"][0]["computer"].contains("longest_step_ms"));
}

#endif
