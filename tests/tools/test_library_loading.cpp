// What the real program maps: a headless run loads nothing of the window
// library, and the movie decoder's library is loaded only once a movie
// plays. The dynamic loader's own log of the files it opens is the witness.
#include <dirent.h>

#include <set>
#include <string>

#include "ProgramRun.h"

namespace {

class LibraryLoading : public ProgramRun {
protected:
    // Runs the script with the loader's file log on; returns that log.
    std::string RunLogged(const std::string& script, const std::string& env) {
        EXPECT_EQ(Run(script, env + " LD_DEBUG=files LD_DEBUG_OUTPUT=" + dir + "/ld"), 0)
            << Read("out.txt");
        std::string log;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).rfind("ld.", 0) == 0)
                    log += Read(e->d_name);
            closedir(d);
        }
        return log;
    }
};

TEST_F(LibraryLoading, AHeadlessRunLoadsNeitherTheWindowNorTheMovieLibraries) {
    const std::string log = RunLogged("wait 500\nshot f.png\nquit\n", "");
    // The log works: the C library is in it.
    ASSERT_NE(log.find("libc.so"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("libSDL2"), std::string::npos);
    EXPECT_EQ(log.find("libavcodec"), std::string::npos);
    EXPECT_EQ(log.find("libX11"), std::string::npos);
}

#ifdef CQX_PROGRAM_STATIC_DEPS
// The shared objects the loader's log names ("file=NAME [..]").
std::set<std::string> FilesLoaded(const std::string& log) {
    std::set<std::string> files;
    for (size_t at = 0; (at = log.find("file=", at)) != std::string::npos;) {
        at += 5;
        files.insert(log.substr(at, log.find_first_of(" \n", at) - at));
    }
    return files;
}

// The program carries its own copies of the libraries every start needs
// (pictures, music, the C++ runtime): the loader maps the C library and the
// maths library and nothing else, which keeps the start to the first picture
// short.
TEST_F(LibraryLoading, AHeadlessRunMapsOnlyTheCAndMathsLibraries) {
    const std::string log = RunLogged("wait 7000\nshot f.png\nquit\n", "");
    const std::set<std::string> files = FilesLoaded(log);
    ASSERT_TRUE(files.count("libc.so.6")) << log.substr(0, 2000);
    for (const std::string& f : files)
        EXPECT_TRUE(f == "libc.so.6" || f == "libm.so.6") << f;
}
#endif

TEST_F(LibraryLoading, AMovieLoadsTheDecoderWhenItPlays) {
    const std::string log = RunLogged("wait 6200\nwait 1000\nquit\n", "CQX_MOVIE=1");
    ASSERT_NE(log.find("libc.so"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("libavcodec"), std::string::npos);
    EXPECT_EQ(log.find("libSDL2"), std::string::npos);
}

}  // namespace
