// The time of the first presented picture, for the start-up benchmark: the
// monotonic clock at the first present, written once, never again.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/headless/Headless.h"

namespace {

long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Presents a picture unlike the one before (the same one is not presented
// again).
void PresentOnce(plat::HeadlessBackend& b) {
    auto* frame = static_cast<uint16_t*>(b.GXBeginDraw());
    ASSERT_NE(frame, nullptr);
    frame[0] = static_cast<uint16_t>(frame[0] + 1);
    b.GXEndDraw();
}

class FirstPicture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cqxfirstXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/first.txt";
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    std::string dir, file;
};

TEST_F(FirstPicture, TheFirstPresentWritesItsTimeOnceAndNoOtherDoes) {
    plat::HeadlessBackend b{plat::DeviceProfile{}};
    b.RecordFirstPictureTime(file);
    ASSERT_TRUE(b.GXOpenDisplay());
    EXPECT_FALSE(std::ifstream(file).good()) << "written before any present";
    const long long before = MonotonicNs();
    PresentOnce(b);
    const long long after = MonotonicNs();
    std::ifstream in(file);
    long long written = -1;
    std::string rest;
    ASSERT_TRUE(in >> written);
    EXPECT_FALSE(in >> rest) << "one number only";
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
    EXPECT_FALSE(b.FirstPictureFailed());

    // Later presents leave it alone: a removed file stays removed.
    ASSERT_EQ(unlink(file.c_str()), 0);
    PresentOnce(b);
    PresentOnce(b);
    EXPECT_FALSE(std::ifstream(file).good());
    EXPECT_EQ(b.PresentCount(), 3);
}

TEST_F(FirstPicture, AFileThatCannotBeWrittenIsReported) {
    plat::HeadlessBackend b{plat::DeviceProfile{}};
    b.RecordFirstPictureTime(dir);  // a folder
    ASSERT_TRUE(b.GXOpenDisplay());
    PresentOnce(b);
    EXPECT_TRUE(b.FirstPictureFailed());

    plat::HeadlessBackend unset{plat::DeviceProfile{}};
    ASSERT_TRUE(unset.GXOpenDisplay());
    PresentOnce(unset);
    EXPECT_FALSE(unset.FirstPictureFailed());
}

}  // namespace
