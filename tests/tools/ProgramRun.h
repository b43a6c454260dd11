// Runs the real program headless under a script in a fresh folder (its
// documents folder inside it) and reads what it wrote there.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A program run that takes longer than this has hung: it is killed and the
// test fails. The limit catches a hang and nothing else: minutes, far beyond
// what any run takes on a busy machine, and longer under the sanitizers.
// How fast a run is belongs to the benchmarks (bench/), not to a test.
#ifdef CQX_TEST_SANITIZED
constexpr int kHangSeconds = 30 * 60;
#else
constexpr int kHangSeconds = 10 * 60;
#endif

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cqxrunXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // Runs cqx with the script and extra environment; returns its exit code.
    int Run(const std::string& script, const std::string& extraEnv = "") {
        const std::string path = dir + "/script.txt";
        std::ofstream(path) << script;
        const std::string cmd = "cd " + dir + " && CQX_PLATFORM=headless CQX_HOME=" + Home() +
                                " CQX_DATA=" CQX_TEST_DATA " CQX_SCRIPT=" + path + " " +
                                extraEnv + " timeout -s KILL " + std::to_string(kHangSeconds) + " "
                                CQX_PROGRAM " > " + dir + "/out.txt 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The program's documents folder (CQX_HOME) in the run's folder.
    std::string Home() const { return dir + "/home"; }
    // The last run said `text` about a file in the documents folder, on its
    // standard output or error: "cqx: NAME in HOME " then the text.
    void ExpectSaidOf(const char* name, const std::string& text) {
        const std::string out = Read("out.txt");
        EXPECT_NE(out.find(std::string("cqx: ") + name + " in " + Home() + " " + text), std::string::npos) << out;
    }
    std::string dir;
};
