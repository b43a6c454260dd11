// What the real program maps: a headless run loads nothing of the window
// library, and the movie decoder's library is loaded only once a movie
// plays. The dynamic loader's own log of the files it opens is the witness.
#include <dirent.h>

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
    // The log works: the picture library the program links is in it.
    ASSERT_NE(log.find("libpng"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("libSDL2"), std::string::npos);
    EXPECT_EQ(log.find("libavcodec"), std::string::npos);
    EXPECT_EQ(log.find("libX11"), std::string::npos);
}

TEST_F(LibraryLoading, AMovieLoadsTheDecoderWhenItPlays) {
    const std::string log = RunLogged("wait 6200\nwait 1000\nquit\n", "CQX_MOVIE=1");
    ASSERT_NE(log.find("libpng"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("libavcodec"), std::string::npos);
    EXPECT_EQ(log.find("libSDL2"), std::string::npos);
}

}  // namespace
