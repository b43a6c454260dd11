// The real program started with bad settings and environments: each gets a
// clear message on standard error and a non-zero exit, and loses nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "app/cqSave.h"
#include "platform/Platform.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cqxsetXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/script.txt") << "wait 100\n";
        env = {{"CQX_PLATFORM", "headless"},
               {"CQX_HOME", dir + "/home"},
               {"CQX_DATA", CQX_TEST_DATA},
               {"CQX_SCRIPT", dir + "/script.txt"}};
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with `env` over the test's own environment (a value
    // of kUnset unsets the variable); returns its exit code, or -1 when it
    // did not exit by itself. Standard error goes to `err`.
    int Run() {
        const std::string errPath = dir + "/err.txt";
        const int code = Wait(Start(errPath));
        err = ReadAll(errPath);
        return code;
    }
    // The program's exit code once it has ended, or -1 when it did not exit
    // by itself.
    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Starts the program as Run does, its standard output and error going to
    // `errPath`, and returns without waiting for it.
    pid_t Start(const std::string& errPath) {
        std::vector<std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            if (env.count(v.substr(0, v.find('='))) == 0)
                vars.push_back(v);
        }
        for (const auto& [name, value] : env)
            if (value != kUnset)
                vars.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            if (::chdir(dir.c_str()) != 0)
                _exit(126);
            if (fileSizeLimit > 0) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(126);
            }
            if (withoutFileRights && !DropFileRights())
                _exit(126);
            // A program that keeps running (say, in a window nobody sees)
            // is ended, and fails the test, rather than hanging it.
            alarm(kHangSeconds);
            char* argv[] = {const_cast<char*>(CQX_PROGRAM), nullptr};
            execve(CQX_PROGRAM, argv, envp.data());
            _exit(127);
        }
        return pid;
    }

    // Makes this process (a child before its exec) obey files' permission
    // bits even as root: the rights that pass over them are taken out of
    // its bounding set, so the program it becomes never gets them.
    static bool DropFileRights() {
        if (getuid() != 0)
            return true;
        return prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
               prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
    }
    // True when a child without those rights cannot open `path`.
    static bool ShutOutWithoutFileRights(const std::string& path) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!DropFileRights())
                _exit(2);
            char* argv[] = {const_cast<char*>("/bin/cat"), const_cast<char*>(path.c_str()), nullptr};
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv);
            _exit(3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    }

    // Saves unlike the ones a fresh start writes, so that a fresh one
    // written over them shows: the careers named, the sound volume 3 with
    // the welcome pages on, and the first profile "kept". Returns each
    // file's bytes by name.
    static std::map<std::string, std::string> WriteKeptSaves(const cqSaveFolders& folders,
                                                              std::initializer_list<const char*> careerNames) {
        cqCareerList careers;
        for (const char* nickname : careerNames)
            std::snprintf(careers.NewCareer()->nickname, kCareerNameSize, "%s", nickname);
        EXPECT_TRUE(SaveCareers(careers, folders));
        cqPrefs prefs;
        uint32_t tag = 0;
        cqKeyTable keys;
        LoadPrefs(prefs, tag, keys, plat::GXKeyList{}, folders);
        prefs.soundVolume = 3;
        prefs.showWelcome = 1;
        EXPECT_TRUE(SavePrefs(prefs, tag, keys, folders));
        cqProfiles profiles;
        LoadPlayers(profiles, folders);
        std::snprintf(profiles[0].name, kProfileNameSize, "kept");
        EXPECT_TRUE(SavePlayers(profiles, folders));
        std::map<std::string, std::string> saved;
        for (const char* name : {"cqPref.dat", "cqCareers.dat", "cqPlayers.dat"})
            saved[name] = ReadAll(folders.documents + "/" + name);
        return saved;
    }

    static inline const std::string kUnset = std::string("\0unset", 6);
    std::string dir;
    std::map<std::string, std::string> env;
    std::string err;
    rlim_t fileSizeLimit = 0;        // RLIMIT_FSIZE of the run in bytes; 0 none
    bool withoutFileRights = false;  // the run obeys permission bits even as root
};

TEST_F(Settings, BadSettingsAreNamedAndRefused) {
    std::ofstream(dir + "/file") << "not a folder";
    struct Case {
        const char* name;
        const char* value;  // "@" stands for the test's folder
        const char* says;
        bool window = false;  // in a window (CQX_PLATFORM=sdl, no display) rather than headless
    } const cases[] = {
        {"CQX_HOME", "@/file", "documents folder @/file (CQX_HOME) cannot be used: it is not a folder"},
        {"CQX_HOME", "/sys/cqx-test-home", "cannot be made"},
        {"CQX_DATA", "@/none", "CQX_DATA @/none cannot be found"},
        {"CQX_DATA", "@/file", "CQX_DATA @/file is not a folder"},
        {"CQX_DATA", nullptr, "too long: 301 characters, at most 256"},
        {"CQX_SCRIPT", "@", "is a folder"},
        {"CQX_QUICKMATCH", "snooker", "CQX_QUICKMATCH=snooker cannot be used: unknown game"},
        {"CQX_QUICKMATCH", "9-ball:robot", "CQX_QUICKMATCH=9-ball:robot cannot be used: unknown opponent"},
        {"CQX_MOVIE", "8", "CQX_MOVIE=8 cannot be used: a movie from 0 to 7 expected"},
        {"CQX_MOVIE", "1x", "CQX_MOVIE=1x cannot be used: a movie from 0 to 7 expected"},
        {"CQX_SEED", "-1", "CQX_SEED=-1 cannot be used: a whole number from 0 to 4294967295 expected"},
        {"CQX_SEED", "4294967296", "CQX_SEED=4294967296 cannot be used: a whole number"},
        {"CQX_KILL_AFTER_SAVE", "0", "CQX_KILL_AFTER_SAVE=0 cannot be used: a count of saves from 1"},
        {"CQX_KILL_AFTER_SAVE", "2x", "CQX_KILL_AFTER_SAVE=2x cannot be used: a count of saves from 1"},
        {"CQX_READ_FAULT", "cqPref.dat:1abc", "CQX_READ_FAULT=cqPref.dat:1abc cannot be used: N is the count"},
        {"CQX_READ_FAULT", "cqPref.dat:4294967297", "CQX_READ_FAULT=cqPref.dat:4294967297 cannot be used: N is"},
        {"CQX_READ_FAULT", "@/home/cqPref.dat:1", "cannot be used: NAME is a file's name, without a folder"},
        {"CQX_MOVIE", "+7", "CQX_MOVIE=+7 cannot be used: a movie from 0 to 7 expected"},
        // The switches are 0 or 1, and nothing else.
        {"CQX_ALNUM", "-1", "CQX_ALNUM=-1 cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_ALNUM", "2", "CQX_ALNUM=2 cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_ALNUM", "abc", "CQX_ALNUM=abc cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_ALNUM", "yes", "CQX_ALNUM=yes cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_ALNUM", "1x", "CQX_ALNUM=1x cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_RAWFB", "2", "CQX_RAWFB=2 cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_RAWFB", "on", "CQX_RAWFB=on cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_TRACE", "10", "CQX_TRACE=10 cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_TRACE", "1abc", "CQX_TRACE=1abc cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_TRACE", "yes", "CQX_TRACE=yes cannot be used: 0 (off) or 1 (on) expected"},
        {"CQX_SCREEN", "100x100", "CQX_SCREEN=100x100 cannot be used: a screen of 240x320, 320x240"},
        {"CQX_SCREEN", "240x320x24", "CQX_SCREEN=240x320x24 cannot be used: a screen of"},
        {"CQX_SCREEN", "+240x320", "CQX_SCREEN=+240x320 cannot be used: a screen of"},
        // Three parts at most: a known screen and depth with more after them.
        {"CQX_SCREEN", "240x320x16x5",
         "CQX_SCREEN=240x320x16x5 cannot be used: a screen of 240x320, 320x240, 240x240 or 480x640 "
         "expected, x12 added for 12 bits"},
        {"CQX_SCREEN", "320x240x12x12", "CQX_SCREEN=320x240x12x12 cannot be used: a screen of"},
        {"CQX_SCREEN", "240x320x16x16x16", "CQX_SCREEN=240x320x16x16x16 cannot be used: a screen of"},
        {"CQX_ZOOM", "0", "CQX_ZOOM=0 cannot be used: a zoom from 1 to 8 expected"},
        {"CQX_ZOOM", "9", "CQX_ZOOM=9 cannot be used: a zoom from 1 to 8 expected"},
        {"CQX_ZOOM", "3x", "CQX_ZOOM=3x cannot be used: a zoom from 1 to 8 expected"},
        {"CQX_ZOOM", "-2", "CQX_ZOOM=-2 cannot be used: a zoom from 1 to 8 expected"},
        {"CQX_PLATFORM", "window", "CQX_PLATFORM=window cannot be used: sdl or headless expected"},
        {"CQX_PLATFORM", "Headless", "CQX_PLATFORM=Headless cannot be used: sdl or headless expected"},
        // In a window too, before any display is looked for.
        {"CQX_ZOOM", "9", "CQX_ZOOM=9 cannot be used: a zoom from 1 to 8 expected", true},
        {"CQX_SCREEN", "1x1", "CQX_SCREEN=1x1 cannot be used: a screen of", true},
        {"CQX_KILL_AFTER_SAVE", "0", "CQX_KILL_AFTER_SAVE=0 cannot be used: a count of saves from 1", true},
        {"CQX_KILL_AFTER_SAVE", "x", "CQX_KILL_AFTER_SAVE=x cannot be used: a count of saves from 1", true},
        {"CQX_READ_FAULT", "cqPref.dat", "CQX_READ_FAULT=cqPref.dat cannot be used: NAME:N expected", true},
        {"CQX_READ_FAULT", "cqPref.dat:0", "CQX_READ_FAULT=cqPref.dat:0 cannot be used: N is the count", true},
    };
    // No display for a window: a setting refused or not, no run waits in one.
    env["DISPLAY"] = env["WAYLAND_DISPLAY"] = env["SDL_VIDEODRIVER"] = kUnset;
    const auto start = env;
    for (const Case& c : cases) {
        env = start;
        fs::remove_all(dir + "/home");
        auto expand = [this](std::string s) {
            for (size_t at; (at = s.find('@')) != std::string::npos;)
                s.replace(at, 1, dir);
            return s;
        };
        env[c.name] = c.value != nullptr ? expand(c.value) : "/" + std::string(300, 'd');
        if (c.window)
            env["CQX_PLATFORM"] = "sdl";
        SCOPED_TRACE(std::string(c.name) + "=" + env[c.name] + (c.window ? " in a window" : ""));
        EXPECT_EQ(Run(), 2);
        EXPECT_NE(err.find("cqx: "), std::string::npos) << err;
        EXPECT_NE(err.find(expand(c.says)), std::string::npos) << err;
        EXPECT_EQ(err.find("display"), std::string::npos) << err;
        // Nothing was started, so nothing was written.
        EXPECT_FALSE(fs::exists(dir + "/home/cqPref.dat")) << c.name;
        EXPECT_EQ(ReadAll(dir + "/file"), "not a folder");
    }
}

// A setting set to nothing counts as unset, whichever it is: the run goes
// on with the default (CQX_DATA the data beside the program, CQX_HOME the
// folder under XDG_DATA_HOME) and refuses nothing.
TEST_F(Settings, EmptySettingCountsAsUnset) {
    env["XDG_DATA_HOME"] = dir + "/xdg";
    const auto start = env;
    for (const char* name : {"CQX_HOME", "CQX_DATA", "CQX_SCREEN", "CQX_ZOOM", "CQX_ALNUM", "CQX_RAWFB",
                             "CQX_TRACE", "CQX_AUDIO_OUT", "CQX_FIRST_PICTURE", "CQX_KILL_AFTER_SAVE",
                             "CQX_READ_FAULT", "CQX_MOVIE", "CQX_SEED", "CQX_QUICKMATCH"}) {
        SCOPED_TRACE(name);
        env = start;
        fs::remove_all(dir + "/home");
        fs::remove_all(dir + "/xdg");
        env[name] = "";
        EXPECT_EQ(Run(), 0) << err;
        EXPECT_EQ(err.find("cannot be"), std::string::npos) << err;
        const std::string home = std::string(name) == "CQX_HOME" ? dir + "/xdg/cqx" : dir + "/home";
        EXPECT_EQ(ReadAll(home + "/cqPref.dat").size(), 140u);
        EXPECT_FALSE(fs::exists(home + "/message.log"));
    }
}

// The single-copy lock is taken only in a regular file of its name: a
// symbolic link there is not followed (nothing is made where it points,
// nor written through it) and a pipe is not opened; the start names it and
// ends as for a documents folder that cannot be used, touching nothing.
TEST_F(Settings, LockThatIsALinkOrAPipeIsNotFollowed) {
    const std::string home = dir + "/home";
    const std::string lock = home + "/cqx.lock";
    fs::create_directories(dir + "/outside");
    std::ofstream(dir + "/outside/kept") << "outside";
    struct Case {
        const char* what;
        void (*make)(const std::string& dir, const std::string& lock);
        const char* says;
    } const cases[] = {
        {"link to nothing",
         [](const std::string& d, const std::string& l) { fs::create_symlink(d + "/outside/made", l); },
         "the lock file cqx.lock is a symbolic link, which is not followed"},
        {"link to a file",
         [](const std::string& d, const std::string& l) { fs::create_symlink(d + "/outside/kept", l); },
         "the lock file cqx.lock is a symbolic link, which is not followed"},
        {"pipe", [](const std::string&, const std::string& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0644), 0); },
         "the lock file cqx.lock is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        fs::remove(dir + "/outside/made");
        fs::create_directories(home);
        c.make(dir, lock);
        EXPECT_EQ(Run(), 2) << err;
        EXPECT_NE(err.find("cqx: the documents folder " + home + " (CQX_HOME) cannot be used: " + c.says),
                  std::string::npos)
            << err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/outside/made"))) << "made through the link";
        EXPECT_TRUE(ReadAll(dir + "/outside/kept") == "outside");
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(lock)));
        EXPECT_FALSE(fs::exists(home + "/cqPref.dat"));
    }
}

// CQX_MOVIE is read once, as a whole number: 07 is the movie 7, shown as
// 7 shows it, and not the main menu that no movie leaves.
TEST_F(Settings, MovieNumberWithALeadingZeroIsThatMovie) {
    // Past the welcome pages of the first start, then the main menu.
    std::ofstream(dir + "/script.txt") << "wait 7000\n";
    ASSERT_EQ(Run(), 0) << err;
    std::ofstream(dir + "/script.txt") << "wait 7000\nshot " + dir + "/menu.png\n";
    ASSERT_EQ(Run(), 0) << err;
    std::ofstream(dir + "/script.txt") << "wait 7000\nshot " + dir + "/movie.png\n";
    std::string pictures[2];
    for (const int i : {0, 1}) {
        env["CQX_MOVIE"] = i == 0 ? "7" : "07";
        ASSERT_EQ(Run(), 0) << err;
        pictures[i] = ReadAll(dir + "/movie.png");
        ASSERT_GT(pictures[i].size(), 1000u);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "07 does not show the movie 7";
    EXPECT_FALSE(pictures[1] == ReadAll(dir + "/menu.png")) << "07 shows no movie";
}

TEST_F(Settings, DamagedOrMissingArchiveIsNamedAndTheSavesKept) {
    // A first run makes the save files.
    ASSERT_EQ(Run(), 0) << err;
    const std::string prefs = ReadAll(dir + "/home/cqPref.dat");
    const std::string careers = ReadAll(dir + "/home/cqCareers.dat");
    ASSERT_EQ(prefs.size(), 140u);

    const std::string ark = ReadAll(std::string(CQX_TEST_DATA) + "/UI/res.ark");
    ASSERT_GT(ark.size(), 1000u);
    fs::create_directories(dir + "/data/UI");
    env["CQX_DATA"] = dir + "/data";
    struct Case {
        std::string bytes;  // of UI/res.ark; empty: no such file
        const char* says;
    } const cases[] = {
        {ark.substr(0, ark.size() - 1), "UI/res.ark is damaged"},
        {"not an archive at all", "UI/res.ark is damaged"},
        {std::string("\0\0\0\0\x02\x01\0\0\0\0\0\0", 12), "UI/res.ark has no font \"Small Fonts6\""},
        {"", "UI/res.ark cannot be opened"},
    };
    for (const Case& c : cases) {
        fs::remove(dir + "/data/UI/res.ark");
        if (!c.bytes.empty())
            std::ofstream(dir + "/data/UI/res.ark", std::ios::binary) << c.bytes;
        const int code = Run();
        EXPECT_NE(code, 0) << c.says;
        EXPECT_NE(err.find(dir + "/data/" + c.says), std::string::npos) << err;
        EXPECT_EQ(ReadAll(dir + "/home/cqPref.dat"), prefs) << c.says;
        EXPECT_EQ(ReadAll(dir + "/home/cqCareers.dat"), careers) << c.says;
    }
}

TEST_F(Settings, PathsAreBytes) {
    // Folder names that are not UTF-8: the lock and the saves go to the very
    // folder named, and the data is found through such a name too.
    const std::string home = dir + "/caf\xE9-\xFF";
    const std::string data = dir + "/d\xC3\x28";
    fs::create_symlink(CQX_TEST_DATA, data);
    env["CQX_HOME"] = home;
    env["CQX_DATA"] = data;
    ASSERT_EQ(Run(), 0) << err;
    for (const char* f : {"cqx.lock", "cqPref.dat", "cqPlayers.dat", "cqCareers.dat"})
        EXPECT_TRUE(fs::exists(home + "/" + f)) << f;
    // Nothing beside them: no second folder under a converted name.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(dir))
        entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"caf\xE9-\xFF", "d\xC3\x28", "err.txt",
                                                 "script.txt"}));
}

TEST_F(Settings, WindowWithoutADisplayIsRefused) {
    env["CQX_PLATFORM"] = "sdl";
    env["DISPLAY"] = kUnset;
    env["WAYLAND_DISPLAY"] = kUnset;
    env["SDL_VIDEODRIVER"] = kUnset;
    EXPECT_EQ(Run(), 2);
    // SDL either falls back to a driver that shows nothing, which is
    // refused, or (built without one) cannot start at all.
    EXPECT_TRUE(err.find("cqx: there is no display") != std::string::npos ||
                err.find("cqx: cannot start SDL") != std::string::npos)
        << err;
}

TEST_F(Settings, WindowOnADisplayThatDoesNotAnswerIsRefused) {
    env["CQX_PLATFORM"] = "sdl";
    env["DISPLAY"] = ":9417";  // no server
    env["WAYLAND_DISPLAY"] = kUnset;
    env["SDL_VIDEODRIVER"] = kUnset;
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(err.find("are not set"), std::string::npos) << err;
    EXPECT_TRUE(err.find("the display DISPLAY=:9417 does not answer") != std::string::npos ||
                err.find("cqx: cannot start SDL") != std::string::npos)
        << err;
}

TEST_F(Settings, WindowDestroyedFromOutsideShutsDownAsOnAClose) {
    std::ofstream(dir + "/script.txt") << "wait 500\ndestroy\nwait 100000\nshot never.png\n";
    env["CQX_TRACE"] = "1";
    EXPECT_EQ(Run(), 0) << err;
    // The normal shut-down ran to its end and saved; nothing after the
    // destroy did.
    const std::string log = ReadAll(dir + "/home/message.log");
    const std::string end = "cqMain::Shutdown END";
    std::string wide;
    for (char c : end) wide += std::string{c, 0};
    EXPECT_NE(log.find(wide), std::string::npos);
    EXPECT_EQ(ReadAll(dir + "/home/cqPref.dat").size(), 140u);
    EXPECT_FALSE(fs::exists(dir + "/never.png"));
}

TEST_F(Settings, SaveThatCannotBeWrittenIsSaidAndFailsTheRun) {
    ASSERT_EQ(Run(), 0) << err;
    const std::string prefs = ReadAll(dir + "/home/cqPref.dat");
    // A folder where the temporary file would go: the save at the end fails.
    fs::create_directories(dir + "/home/cqPref.dat.tmp");
    EXPECT_EQ(Run(), 3);
    EXPECT_NE(err.find("cqx: cqPref.dat could not be saved in " + dir + "/home"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadAll(dir + "/home/cqPref.dat"), prefs);
}

TEST_F(Settings, CareerFileThatCannotBeWrittenAtTheFirstStartIsSaid) {
    // The empty career file a first start writes at once has nowhere to go.
    fs::create_directories(dir + "/home/cqCareers.dat.tmp");
    EXPECT_EQ(Run(), 3);
    EXPECT_NE(err.find("cqx: cqCareers.dat could not be saved in " + dir + "/home"),
              std::string::npos)
        << err;
}

// A save file that is there but cannot be read is not a missing one: the
// start names it and ends with the status of a documents folder that cannot
// be used, leaving every file as it was. As root, permission bits alone do
// not stop a read, so each file is made unreadable two ways: a folder in
// its place (refused for anyone), and its permissions taken away from a run
// that is denied the rights that pass over them (the real case of a file
// the player cannot read).
TEST_F(Settings, SaveFileThatCannotBeReadIsNamedAndLeftAsItIs) {
    const std::string home = dir + "/home";
    ASSERT_EQ(Run(), 0) << err;
    std::map<std::string, std::string> saved = WriteKeptSaves({home, ""}, {"kept"});
    std::ofstream(home + "/cqQPSave.usr", std::ios::binary) << "a held match";
    const char* const names[] = {"cqPref.dat", "cqCareers.dat", "cqPlayers.dat", "cqQPSave.usr"};
    saved["cqQPSave.usr"] = ReadAll(home + "/cqQPSave.usr");
    ASSERT_EQ(saved["cqCareers.dat"].size(), 22152u);

    auto unchanged = [&](const std::string& what) {
        for (const char* name : names) {
            if (fs::is_regular_file(home + "/" + name)) {
                EXPECT_EQ(ReadAll(home + "/" + name), saved[name]) << what << ": " << name;
            }
        }
        for (const auto& e : fs::directory_iterator(home))
            EXPECT_NE(e.path().extension(), ".tmp") << what;
    };
    for (const char* name : names) {
        const std::string path = home + "/" + name;
        // A folder in its place.
        fs::rename(path, dir + "/aside");
        fs::create_directories(path + "/inside");
        EXPECT_EQ(Run(), 2) << name;
        EXPECT_NE(err.find("cqx: the documents folder " + home + " (CQX_HOME) cannot be used: " + name +
                           " cannot be read (Is a directory); it is left as it is"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(fs::is_directory(path + "/inside")) << name;
        unchanged(std::string(name) + " a folder");
        fs::remove_all(path);
        fs::rename(dir + "/aside", path);

        // No permission to read it.
        fs::permissions(path, fs::perms::none);
        if (ShutOutWithoutFileRights(path)) {
            withoutFileRights = true;
            EXPECT_EQ(Run(), 2) << name;
            EXPECT_NE(err.find(std::string(name) + " cannot be read (Permission denied)"), std::string::npos)
                << err;
            withoutFileRights = false;
        } else {
            ADD_FAILURE() << "this test cannot take away the right to read " << name;
        }
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::none) << name << " was replaced";
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        unchanged(std::string(name) + " not permitted");
    }
    // Readable again, the files are read as they were.
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_EQ(ReadAll(home + "/cqCareers.dat"), saved["cqCareers.dat"]);
}

// A read error that comes after the start's first look at the files (the
// armed fault fails the second open of the file, the load's): the load
// gives the same verdict as the look, the file named and nothing written.
// The run given the preferences' or the profiles' error would save them at
// its end; the one given the careers' error makes a new career, which
// would save a list holding only that career.
TEST_F(Settings, SaveFileThatCannotBeReadAtItsLoadIsNamedAndLeftAsItIs) {
    const std::string home = dir + "/home";
    ASSERT_EQ(Run(), 0) << err;
    const cqSaveFolders folders{home, ""};
    const std::map<std::string, std::string> saved = WriteKeptSaves(folders, {"kept", "also kept"});

    // Past the welcome pages, Career Play, New Career, "ACE", Done.
    std::ofstream(dir + "/script.txt")
        << "wait 6500\npress 3\npress 9\npress enter\npress enter\n"
           "press down\npress enter\npress right\npress right\npress enter\npress right\npress right\npress enter\n"
           "press right\npress right\npress right\npress right\npress right\npress right\npress enter\n"
           "press down\npress right\npress right\npress right\npress down\npress right\npress right\n"
           "press 3\nwait 300\n";
    for (const char* name : {"cqPref.dat", "cqPlayers.dat", "cqCareers.dat"}) {
        SCOPED_TRACE(name);
        env["CQX_READ_FAULT"] = std::string(name) + ":2";
        EXPECT_EQ(Run(), 2);
        EXPECT_NE(err.find("cqx: the documents folder " + home + " (CQX_HOME) cannot be used: " + name +
                           " cannot be read (Input/output error); it is left as it is"),
                  std::string::npos)
            << err;
        for (const auto& [file, bytes] : saved)
            EXPECT_TRUE(ReadAll(home + "/" + file) == bytes) << file << " was written over";
        for (const auto& e : fs::directory_iterator(home))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    // With the error gone, the run reads the files as they were.
    env.erase("CQX_READ_FAULT");
    std::ofstream(dir + "/script.txt") << "wait 100\n";
    EXPECT_EQ(Run(), 0) << err;
    cqCareerList back;
    cqPrefs prefs;
    ASSERT_EQ(LoadCareers(back, prefs, folders), cqLoadResult::Loaded);
    ASSERT_EQ(back.count, 2u);
    EXPECT_STREQ(back.slots[1].nickname, "also kept");
}

// A careers file whose count word is damaged: the run names the damage and
// takes the careers the file holds whole, none dropped; the file is left
// for the next save of the careers to write whole.
TEST_F(Settings, CareerCountThatCannotBeRightIsNamed) {
    const std::string home = dir + "/home";
    ASSERT_EQ(Run(), 0) << err;
    const cqSaveFolders folders{home, ""};
    cqCareerList careers;
    std::snprintf(careers.NewCareer()->nickname, kCareerNameSize, "kept");
    std::snprintf(careers.NewCareer()->nickname, kCareerNameSize, "also kept");
    ASSERT_TRUE(SaveCareers(careers, folders));
    {
        std::fstream f(home + "/cqCareers.dat", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        f.write("AAAA", 4);
    }
    const std::string damaged = ReadAll(home + "/cqCareers.dat");
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_NE(err.find("cqx: cqCareers.dat in " + home +
                       " is damaged: it counts 1094795585 careers where it holds 2 whole careers; those 2 are kept"),
              std::string::npos)
        << err;
    EXPECT_TRUE(ReadAll(home + "/cqCareers.dat") == damaged);
}

// A held Quick Play match whose file cannot be read when Quick Play is
// chosen (the armed fault fails its third open: the first two are the
// start's looks) is named and stays offered: the next choice of Quick Play, the
// error gone, resumes it.
TEST_F(Settings, HeldMatchThatCannotBeReadStaysOffered) {
    const std::string home = dir + "/home";
    std::ofstream(dir + "/script.txt") << "wait 9000\nquit\n";
    env["CQX_QUICKMATCH"] = "9-ball:human";
    ASSERT_EQ(Run(), 0) << err;
    env.erase("CQX_QUICKMATCH");
    const std::string held = ReadAll(home + "/cqQPSave.usr");
    ASSERT_EQ(held.size(), 2892u);
    ASSERT_EQ(ReadAll(home + "/cqPref.dat")[21], 1);

    // Past the welcome pages, Quick Play.
    std::ofstream(dir + "/script.txt") << "wait 6500\npress 3\npress 9\npress down\npress enter\nwait 1000\n";
    env["CQX_READ_FAULT"] = "cqQPSave.usr:3";
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_NE(err.find("cqx: the held match cannot be resumed: cqQPSave.usr cannot be read "
                       "(Input/output error); it stays held"),
              std::string::npos)
        << err;
    EXPECT_TRUE(ReadAll(home + "/cqQPSave.usr") == held) << "the held match was written over";
    EXPECT_EQ(ReadAll(home + "/cqPref.dat")[21], 1) << "the held match is no more offered";

    // Quick Play again, the error gone: the match resumes, and is quit from
    // the in-game menu, which ends the offer.
    env.erase("CQX_READ_FAULT");
    std::ofstream(dir + "/script.txt")
        << "wait 6500\npress down\npress enter\nwait 1000\npress escape\nwait 300\ntap 160 197\nwait 1000\n";
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_EQ(ReadAll(home + "/cqPref.dat")[21], 0);
}

// Whatever lies at a save's temporary name at its first save, a pipe or a
// link to a file outside the documents folder, is replaced by a new file:
// the run neither hangs on the pipe nor writes through the link. The first
// start writes the careers and the preferences; the match held by closing
// the window and the profiles are written at its end.
TEST_F(Settings, PipeOrLinkAtATemporaryNameIsReplacedByTheSave) {
    const std::string home = dir + "/home";
    const char* const names[] = {"cqPref.dat", "cqCareers.dat", "cqPlayers.dat", "cqQPSave.usr"};
    const std::map<std::string, uintmax_t> sizes = {
        {"cqPref.dat", 140}, {"cqCareers.dat", 22152}, {"cqPlayers.dat", 2480}, {"cqQPSave.usr", 2892}};
    std::ofstream(dir + "/script.txt") << "wait 9000\nquit\n";
    env["CQX_QUICKMATCH"] = "9-ball:human";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipes" : "links");
        fs::remove_all(home);
        fs::remove_all(dir + "/outside");
        fs::create_directories(home);
        fs::create_directories(dir + "/outside");
        for (const char* name : names) {
            const std::string temp = home + "/" + name + ".tmp";
            const std::string outside = dir + "/outside/" + name;
            if (pipe) {
                ASSERT_EQ(::mkfifo(temp.c_str(), 0644), 0);
            } else {
                std::ofstream(outside) << "outside";
                fs::create_symlink(outside, temp);
            }
        }
        EXPECT_EQ(Run(), 0) << err;
        for (const char* name : names) {
            const std::string path = home + "/" + name;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
            EXPECT_EQ(fs::file_size(path), sizes.at(name)) << name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp"))) << name;
            if (!pipe) {
                EXPECT_TRUE(ReadAll(dir + "/outside/" + name) == "outside") << name << ": written through the link";
            }
        }
        EXPECT_EQ(ReadAll(home + "/cqPref.dat")[21], 1);
    }
}

// Under a file-size limit smaller than a save file, the save that would
// cross it fails as on a full disk: said, exit 3, the old file kept, no
// temporary left; the signal the limit raises does not end the game.
TEST_F(Settings, FileSizeLimitFailsTheSaveAsAFullDiskDoes) {
    const std::string home = dir + "/home";
    // A match held by closing the window: a held-match file of 2892 bytes.
    std::ofstream(dir + "/script.txt") << "wait 9000\nquit\n";
    env["CQX_QUICKMATCH"] = "9-ball:human";
    ASSERT_EQ(Run(), 0) << err;
    const std::string held = ReadAll(home + "/cqQPSave.usr");
    const std::string players = ReadAll(home + "/cqPlayers.dat");
    ASSERT_EQ(held.size(), 2892u);

    // Another match held, under a limit the preferences (140 bytes) fit but
    // neither the held match nor the player profiles (2480 bytes) do.
    fileSizeLimit = 2048;
    EXPECT_EQ(Run(), 3) << err;
    EXPECT_NE(err.find("cqx: cqQPSave.usr could not be saved in " + home), std::string::npos) << err;
    EXPECT_NE(err.find("cqx: cqPlayers.dat could not be saved in " + home), std::string::npos) << err;
    EXPECT_EQ(ReadAll(home + "/cqQPSave.usr"), held);
    EXPECT_EQ(ReadAll(home + "/cqPlayers.dat"), players);
    for (const auto& e : fs::directory_iterator(home))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    // The match held before is still offered.
    EXPECT_EQ(ReadAll(home + "/cqPref.dat")[21], 1);
}

// The documents folder written with a backslash is the folder its saves go
// to ('\\' is read as '/'): the single-copy lock is taken there, so a copy
// started with either spelling stops one started with the other.
TEST_F(Settings, BackslashSpellingOfTheDocumentsFolderLocksWhereTheSavesGo) {
    const std::string saves = dir + "/docs/cqx";
    env["CQX_HOME"] = dir + "/docs\\cqx";
    {
        plat::InstanceLock running;
        ASSERT_TRUE(running.Acquire(saves));
        EXPECT_EQ(Run(), 0) << err;
        EXPECT_NE(err.find("cqx: already running"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(saves + "/cqPref.dat"));
    }
    // Alone, it locks and saves in the one folder, and makes no other.
    EXPECT_EQ(Run(), 0) << err;
    for (const char* f : {"cqx.lock", "cqPref.dat", "cqPlayers.dat", "cqCareers.dat"})
        EXPECT_TRUE(fs::exists(saves + "/" + f)) << f;
    EXPECT_FALSE(fs::exists(dir + "/docs\\cqx"));
}

// Every entry of a folder, and the folder itself as ".", with its kind,
// size and times to the nanosecond.
std::map<std::string, std::string> FolderState(const std::string& folder) {
    std::map<std::string, std::string> state;
    auto note = [&state](const std::string& name, const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            state[name] = "gone";
            return;
        }
        state[name] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " bytes, changed " +
                      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                      std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    };
    note(".", folder);
    for (const auto& e : fs::directory_iterator(folder))
        note(e.path().filename().string(), e.path().string());
    return state;
}

// A game started in the documents folder of one that is running finds the
// lock held, says so and ends, touching nothing there: the running game's
// trace log keeps every byte written so far, and goes on to its end.
TEST_F(Settings, SecondStartLeavesTheRunningGamesFilesAlone) {
    const std::string home = dir + "/home";
    const std::string log = home + "/message.log";
    auto wide = [](const std::string& text) {
        std::string w;
        for (char c : text)
            w += std::string{c, 0};
        return w;
    };
    env["CQX_TRACE"] = "1";
    const auto second = env;

    // The first run, at its first picture, writes the time into a pipe that
    // nobody reads yet: it holds the lock, its start-up done and logged,
    // until the pipe is read.
    const std::string pipe = dir + "/first-picture";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::ofstream(dir + "/first.txt") << "wait 20000\nquit\n";
    env["CQX_SCRIPT"] = dir + "/first.txt";
    env["CQX_FIRST_PICTURE"] = pipe;
    const pid_t first = Start(dir + "/first-err.txt");
    ASSERT_GT(first, 0);
    // Ended however the test goes: let go and waited for.
    struct Reap {
        pid_t pid;
        ~Reap() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reap{first};
    for (;;) {
        if (::waitpid(first, nullptr, WNOHANG) != 0) {
            reap.pid = 0;
            FAIL() << "the first run ended before its first picture: " << ReadAll(dir + "/first-err.txt");
        }
        if (ReadAll(log).find(wide("Init Complete\r\n")) != std::string::npos)
            break;
        ::usleep(10000);
    }
    // Held still, so that nothing in the folder changes but by the second
    // start.
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::string logBefore = ReadAll(log);
    const auto before = FolderState(home);

    env = second;
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_NE(err.find("cqx: already running"), std::string::npos) << err;
    EXPECT_TRUE(ReadAll(log) == logBefore) << "the running game's log was written to";
    const auto after = FolderState(home);
    for (const auto& [name, was] : before) {
        const auto now = after.find(name);
        EXPECT_EQ(now == after.end() ? "gone" : now->second, was) << name;
    }
    for (const auto& [name, is] : after)
        EXPECT_TRUE(before.count(name) == 1) << name << " made: " << is;

    // The first run goes on: the pipe read (opened before the run is let go,
    // so that its time is kept there whenever it comes), it runs its script
    // to the end and shuts down, its log whole from its first line.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    reap.pid = 0;
    EXPECT_EQ(Wait(first), 0) << ReadAll(dir + "/first-err.txt");
    char stamp[32];
    EXPECT_GT(::read(reader, stamp, sizeof stamp), 0) << "the first run showed no picture";
    ::close(reader);
    const std::string logAfter = ReadAll(log);
    EXPECT_TRUE(logAfter.compare(0, logBefore.size(), logBefore) == 0) << "the log's first bytes were lost";
    EXPECT_GT(logAfter.size(), logBefore.size());
    EXPECT_NE(logAfter.find(wide("cqMain::Shutdown END\r\n")), std::string::npos);
}

// A read fault that never comes tests nothing: the run says so at its end.
TEST_F(Settings, ReadFaultThatNeverComesIsSaid) {
    env["CQX_READ_FAULT"] = "cqPref.dat:50";
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_NE(err.find("cqx: CQX_READ_FAULT=cqPref.dat:50 never came"), std::string::npos) << err;
    // One that comes is not said to have missed.
    env["CQX_READ_FAULT"] = "CQPREF.DAT:1";
    Run();
    EXPECT_NE(err.find("cqPref.dat cannot be read (Input/output error)"), std::string::npos) << err;
    EXPECT_EQ(err.find("never came"), std::string::npos) << err;
}

// A script's picture named as something other than a regular file (a pipe,
// a device, a folder, a symbolic link) is refused with a message and the
// thing left as it is, never replaced by a PNG file; a regular file is
// replaced, through a temporary name that is made anew even when a link
// lies there.
TEST_F(Settings, PictureNamedAsSomethingOtherThanARegularFileIsRefused) {
    const std::string at = dir + "/shots";
    fs::create_directories(at + "/folder");
    ASSERT_EQ(::mkfifo((at + "/fifo").c_str(), 0644), 0);
    std::ofstream(dir + "/outside") << "outside";
    fs::create_symlink(dir + "/outside", at + "/link");
    // A device node of its own, in the test's folder (the null device's
    // numbers); making one needs root, as replacing one did.
    const bool device = ::geteuid() == 0 && ::mknod((at + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::ofstream(at + "/plain.png") << "old";
    fs::create_symlink(dir + "/outside", at + "/plain.png.tmp");
    std::string script = "wait 200\n";
    for (const char* name : {"fifo", "link", "folder", "device", "plain.png"})
        if (device || std::string(name) != "device")
            script += "shot " + at + "/" + name + "\n";
    std::ofstream(dir + "/script.txt") << script;
    EXPECT_EQ(Run(), 1) << err;
    struct Refused {
        const char* name;
        const char* why;
        bool (*still)(const fs::file_status&);
    } const refused[] = {
        {"fifo", "it is not a regular file", [](const fs::file_status& st) { return fs::is_fifo(st); }},
        {"link", "it is a symbolic link", [](const fs::file_status& st) { return fs::is_symlink(st); }},
        {"folder", "it is a folder", [](const fs::file_status& st) { return fs::is_directory(st); }},
        {"device", "it is not a regular file", [](const fs::file_status& st) { return fs::is_character_file(st); }},
    };
    for (const Refused& r : refused) {
        if (!device && std::string(r.name) == "device")
            continue;
        const std::string path = at + "/" + r.name;
        EXPECT_NE(err.find("cqx: shot " + path + ": the picture cannot be written there: " + r.why),
                  std::string::npos)
            << err;
        EXPECT_TRUE(r.still(fs::symlink_status(path))) << r.name << " was replaced";
    }
    EXPECT_TRUE(ReadAll(dir + "/outside") == "outside") << "written through a link";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at + "/plain.png")));
    EXPECT_EQ(ReadAll(at + "/plain.png").substr(0, 4), "\x89PNG");
    for (const auto& e : fs::directory_iterator(at))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    EXPECT_NE(err.find("cqx: a picture could not be written"), std::string::npos) << err;
}

// The trace log is never opened through a symbolic link, nor written into
// a pipe: standard error says the log is not written, the file the link
// names is untouched, and the game runs and saves as without the log.
TEST_F(Settings, TraceLogIsNotWrittenThroughALinkOrIntoAPipe) {
    const std::string home = dir + "/home";
    const std::string log = home + "/message.log";
    env["CQX_TRACE"] = "1";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "pipe");
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(dir + "/outside") << "outside";
        if (link)
            fs::create_symlink(dir + "/outside", log);
        else
            ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        EXPECT_EQ(Run(), 0) << err;
        EXPECT_NE(err.find("cqx: the trace log " + log + " cannot be written (" +
                           (link ? "it is a symbolic link, which is not followed" : "it is not a regular file") +
                           "); the game runs without it"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(ReadAll(dir + "/outside") == "outside") << "written through the link";
        EXPECT_TRUE(link ? fs::is_symlink(fs::symlink_status(log)) : fs::is_fifo(fs::symlink_status(log)));
        EXPECT_EQ(fs::file_size(home + "/cqPref.dat"), 140u);
    }
}

// CQX_MOVIE in a documents folder with no career plays the movie and ends on
// the main menu, as a start without the movie shows it: no career map of a
// career that does not exist. With a career, the movie ends on its map.
TEST_F(Settings, MovieWithNoCareerEndsOnTheMainMenu) {
    const std::string home = dir + "/home";
    // Past the welcome pages of the first start, once.
    std::ofstream(dir + "/script.txt") << "wait 7000\n";
    ASSERT_EQ(Run(), 0) << err;
    std::ofstream(dir + "/script.txt") << "wait 7000\nshot " + dir + "/menu.png\n";
    ASSERT_EQ(Run(), 0) << err;
    const std::string menu = ReadAll(dir + "/menu.png");
    ASSERT_GT(menu.size(), 1000u);

    // The intro movie, cut short by a tap beside the menu's buttons.
    std::ofstream(dir + "/script.txt") << "wait 6500\ntap 2 2\nwait 500\nshot " + dir + "/after.png\n";
    env["CQX_MOVIE"] = "0";
    ASSERT_EQ(Run(), 0) << err;
    EXPECT_TRUE(ReadAll(dir + "/after.png") == menu) << "not the main menu after the movie";

    cqCareerList careers;
    std::snprintf(careers.NewCareer()->nickname, kCareerNameSize, "ACE");
    ASSERT_TRUE(SaveCareers(careers, cqSaveFolders{home, ""}));
    ASSERT_EQ(Run(), 0) << err;
    const std::string map = ReadAll(dir + "/after.png");
    ASSERT_GT(map.size(), 1000u);
    EXPECT_FALSE(map == menu) << "no career map after the movie";
}

}  // namespace
