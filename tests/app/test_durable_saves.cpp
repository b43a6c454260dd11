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

// The held Quick Play file removed at the end of its match: gone, the
// folder's entry flushed after; one that is not there counts as removed; a
// folder at its name is left alone and the removal fails.
TEST_F(DurableSaves, HeldFileIsRemovedAndTheFolderFlushed) {
    fs::create_directories(folders.documents);
    const std::string file = folders.documents + "/" + kQuickPlayFileName;
    std::ofstream(file, std::ios::binary) << "a held match";
    std::ofstream(folders.program + "/" + kQuickPlayFileName, std::ios::binary) << "the program folder's";
    g_Calls.clear();
    g_Watching = true;
    EXPECT_TRUE(RemoveQuickPlayFile(folders));
    g_Watching = false;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(g_Calls, std::vector<std::string>{"fsync " + folders.documents});
    EXPECT_TRUE(fs::exists(folders.program + "/" + kQuickPlayFileName)) << "the program folder's file was removed";
    EXPECT_TRUE(RemoveQuickPlayFile(folders)) << "a file not there is not removed";

    fs::create_directories(file + "/inside");
    std::string why;
    EXPECT_FALSE(RemoveQuickPlayFile(folders, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::exists(file + "/inside"));
}

// Whatever is found at the temporary name is removed and a new file made
// there: a link is never written through (its target, outside the folder,
// stays as it is, or is never made), and a pipe never takes the save (a
// reader is held open on it so that writing to it cannot block the test).
TEST_F(DurableSaves, WhateverIsAtTheTemporaryNameIsReplacedNeverWrittenThrough) {
    fs::create_directories(folders.documents);
    const std::string file = folders.documents + "/cqPref.dat";
    const std::string outside = root + "/outside.txt";
    enum Kind { LinkToAFile, LinkToNothing, Pipe };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {{"a link to a file outside", LinkToAFile},
                 {"a link to a name outside", LinkToNothing},
                 {"a pipe", Pipe}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        fs::remove(outside);
        if (c.kind == LinkToAFile) std::ofstream(outside) << "outside";
        int reader = -1;
        if (c.kind == Pipe) {
            ASSERT_EQ(::mkfifo((file + ".tmp").c_str(), 0644), 0);
            reader = ::open((file + ".tmp").c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        } else {
            fs::create_symlink(outside, file + ".tmp");
        }
        cqPrefs prefs;
        cqKeyTable keys;
        SetDefaultPrefs(prefs, keys, plat::GXKeyList{});
        const bool saved = SavePrefs(prefs, kPrefTag, keys, folders);
        if (reader >= 0) ::close(reader);
        EXPECT_TRUE(saved);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(fs::file_size(file), kPrefFileSize);
        EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
        if (c.kind == LinkToAFile) {
            std::ifstream in(outside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
        }
        cqKeyTable keysBack;
        uint32_t tag = 0;
        EXPECT_EQ(LoadPrefs(prefs, tag, keysBack, plat::GXKeyList{}, folders), cqLoadResult::Loaded);
    }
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
