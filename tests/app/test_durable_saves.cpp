// Durable saves: the temporary file reaches the disk before it replaces the
// old one, and the folder's entry after. The program's calls to fsync and
// rename are watched by defining them here: this program's own definitions
// stand in front of the C library's, and pass each call on.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/cqSave.h"
#include "platform/Platform.h"

namespace {
bool g_Watching = false;
std::vector<std::string> g_Calls;

std::string PathOfFd(int fd) {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return "?";
    buf[n] = 0;
    return buf;
}
}  // namespace

extern "C" int fsync(int fd) {
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
    if (g_Watching) g_Calls.push_back("fsync " + PathOfFd(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    using Fn = int (*)(const char*, const char*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
    if (g_Watching) g_Calls.push_back(std::string("rename ") + from + " " + to);
    return real(from, to);
}

namespace {

namespace fs = std::filesystem;

class DurableSaves : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cqx-durable-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = fs::canonical(pattern).string();
        folders.documents = root + "/docs";
        folders.program = root + "/program";
        fs::create_directories(folders.program);
    }
    void TearDown() override {
        g_Watching = false;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
    cqSaveFolders folders;
};

TEST_F(DurableSaves, TemporaryIsFlushedRenamedThenTheFolderFlushed) {
    cqCareerList careers;
    careers.NewCareer();
    g_Calls.clear();
    g_Watching = true;
    ASSERT_TRUE(SaveCareers(careers, folders));
    g_Watching = false;
    const std::string file = folders.documents + "/cqCareers.dat";
    const std::vector<std::string> expected = {
        "fsync " + file + ".tmp",
        "rename " + file + ".tmp " + file,
        "fsync " + folders.documents,
    };
    EXPECT_EQ(g_Calls, expected);
    EXPECT_EQ(fs::file_size(file), kCareerFileSize);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(DurableSaves, StrayTemporaryFromAKilledRunIsReplaced) {
    fs::create_directories(folders.documents);
    const std::string file = folders.documents + "/cqPlayers.dat";
    // What a run killed in the middle of a save leaves: a long, half-written
    // temporary beside the old file.
    std::ofstream(file + ".tmp", std::ios::binary) << std::string(9000, 'x');
    cqProfiles profiles;
    for (auto& p : profiles) SetDefaultProfile(p);
    ASSERT_TRUE(SavePlayers(profiles, folders));
    EXPECT_EQ(fs::file_size(file), kPlayersFileSize);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    cqProfiles back;
    EXPECT_EQ(LoadPlayers(back, folders), cqLoadResult::Loaded);
}

TEST_F(DurableSaves, WriteFileDurablyRefusesWhatItCannotFinish) {
    // No such folder: nothing is created.
    EXPECT_FALSE(plat::WriteFileDurably(root + "/none/x.dat", "ab", 2));
    EXPECT_FALSE(fs::exists(root + "/none"));
    // A folder where the temporary would go stays, and the old file too.
    std::ofstream(root + "/x.dat") << "old";
    fs::create_directories(root + "/x.dat.tmp");
    EXPECT_FALSE(plat::WriteFileDurably(root + "/x.dat", "new", 3));
    std::ifstream in(root + "/x.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_TRUE(fs::is_directory(root + "/x.dat.tmp"));
}

}  // namespace
