// CQX_FIRST_PICTURE, the start-up benchmark's witness: the real program
// writes the monotonic clock's time of its first presented picture, goes on
// as without the setting, and says so when the file cannot be written.
#include <time.h>

#include <string>

#include "ProgramRun.h"

namespace {

long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class FirstPictureRun : public ProgramRun {};

TEST_F(FirstPictureRun, TheTimeLiesInTheRunAndThePicturesAreThoseOfARunWithout) {
    const std::string script = "shot a.png\nwait 3100\nshot b.png\nquit\n";
    ASSERT_EQ(Run(script), 0) << Read("out.txt");
    const std::string a = Read("a.png"), b = Read("b.png");
    ASSERT_FALSE(a.empty());

    const long long before = MonotonicNs();
    ASSERT_EQ(Run(script, "CQX_FIRST_PICTURE=" + dir + "/first.txt"), 0) << Read("out.txt");
    const long long after = MonotonicNs();
    const long long first = std::stoll(Read("first.txt"));
    EXPECT_GT(first, before);
    EXPECT_LT(first, after);
    EXPECT_EQ(Read("a.png"), a);
    EXPECT_EQ(Read("b.png"), b);
}

TEST_F(FirstPictureRun, AFileThatCannotBeWrittenFailsTheRunAndIsNamed) {
    EXPECT_EQ(Run("quit\n", "CQX_FIRST_PICTURE=" + dir), 1);
    const std::string out = Read("out.txt");
    EXPECT_NE(out.find("first picture"), std::string::npos) << out;
    EXPECT_NE(out.find(dir), std::string::npos) << out;
}

}  // namespace
