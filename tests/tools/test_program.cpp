// The real program, run headless under scripts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Platform.h"
#include "tests/tools/ProgramRun.h"

namespace {

using Program = ProgramRun;

TEST_F(Program, ScriptedRunWritesPicturesAndExitsCleanly) {
    ASSERT_EQ(Run("wait 500\nshot a.png\npress enter\ntap 10 10\nwait 100\nshot b.png\n"), 0)
        << Read("out.txt");
    for (const char* f : {"a.png", "b.png"}) {
        const std::string png = Read(f);
        ASSERT_GT(png.size(), 8u) << f;
        EXPECT_EQ(png.substr(1, 3), "PNG") << f;
    }
}

TEST_F(Program, FirstStartWritesTheDefaultSaveFiles) {
    ASSERT_EQ(Run("wait 100\n"), 0) << Read("out.txt");
    const std::string prefs = Read("home/cqPref.dat");
    ASSERT_EQ(prefs.size(), 140u);
    EXPECT_EQ(prefs.substr(104, 4), std::string("\0\0\xC4\xA7", 4));  // the tag
    EXPECT_EQ(Read("home/cqPlayers.dat").size(), 2480u);
    EXPECT_EQ(Read("home/cqCareers.dat").size(), 22152u);
    // Nothing but the save files and the lock: no trace log by default.
    EXPECT_EQ(Read("home/message.log"), "");
    // A second run keeps what the first saved.
    ASSERT_EQ(Run("wait 100\n"), 0);
    EXPECT_EQ(Read("home/cqPref.dat"), prefs);
}

TEST_F(Program, RunsAreDeterministic) {
    const std::string script = "wait 7000\nshot a.png\n";
    ASSERT_EQ(Run(script), 0);
    const std::string first = Read("a.png");
    // From the same start: the first run's saves would skip the welcome pages.
    std::system(("rm -rf " + dir + "/home").c_str());
    ASSERT_EQ(Run(script), 0);
    EXPECT_EQ(Read("a.png"), first);
}

TEST_F(Program, BadScriptAndUnwritablePictureFail) {
    EXPECT_EQ(Run("wiat 10\n"), 2);
    EXPECT_NE(Read("out.txt").find("line 1"), std::string::npos);
    EXPECT_NE(Run("shot /nonexistent/dir/x.png\n"), 0);
}

TEST_F(Program, SecondInstanceExitsAtOnce) {
    plat::InstanceLock held;
    ASSERT_TRUE(held.Acquire(dir + "/home"));
    // A script that would take a long virtual time, yet the run ends at once.
    EXPECT_EQ(Run("wait 100000\nshot never.png\n"), 0);
    EXPECT_NE(Read("out.txt").find("already running"), std::string::npos);
    EXPECT_EQ(Read("never.png"), "");
}

}  // namespace
