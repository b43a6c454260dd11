// Runs of the real program cut off as by a crash or a power cut: killed by
// SIGKILL after each of its saves in turn (CQX_KILL_AFTER_SAVE), or at
// chosen moments of its script (the script's `kill`), every run starting
// from the same documents folder. What a killed run left is then checked.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ProgramRun.h"

class KillRuns : public ProgramRun {
protected:
    // The exit status a run killed by SIGKILL gives (through the shell).
    static constexpr int kKilled = 128 + 9;

    // A script of these commands, one a line.
    static std::string Script(const std::vector<std::string>& lines)
    {
        std::string s;
        for (const std::string& l : lines)
            s += l + "\n";
        return s;
    }

    // Keeps the documents folder as it is now; each killed run starts from it.
    void KeepHome() { std::system(("rm -rf " + dir + "/kept && cp -a " + Home() + " " + dir + "/kept").c_str()); }
    void RestoreHome()
    {
        std::system(("rm -rf " + Home() + " && cp -a " + dir + "/kept " + Home()).c_str());
    }

    // Runs `script` from the kept folder killed after save 1, then after
    // save 2, and so on, until a run saves no more than that and ends by
    // itself (with 0, its folder left as it ended); `check` looks at each
    // killed run's folder. Returns the number of runs that were killed.
    int KillAfterEachSave(const std::string& script, const std::string& env,
                          const std::function<void(const std::string& what)>& check)
    {
        for (int save = 1;; ++save) {
            RestoreHome();
            const int code = Run(script, env + " CQX_KILL_AFTER_SAVE=" + std::to_string(save));
            if (code != kKilled) {
                EXPECT_EQ(code, 0) << "no kill after save " << save << ":\n" << Read("out.txt");
                return save - 1;
            }
            check("killed after save " + std::to_string(save));
            if (::testing::Test::HasFatalFailure() || save > 100)
                return save;
        }
    }

    // Runs `lines` (one script command each, the last one ending the run)
    // from the kept folder `runs` times, each killed after a wait of 0 to
    // 3 s before a random line from `first` on; the same seed gives the
    // same moments.
    void KillAtRandomMoments(const std::vector<std::string>& lines, size_t first, const std::string& env,
                             unsigned seed, int runs, const std::function<void(const std::string& what)>& check)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < runs; ++i) {
            const size_t at = std::uniform_int_distribution<size_t>(first, lines.size() - 1)(random);
            const int wait = std::uniform_int_distribution<int>(0, 3000)(random);
            const std::string script = Script(std::vector<std::string>(lines.begin(), lines.begin() + at)) +
                                       "wait " + std::to_string(wait) + "\nkill\n";
            RestoreHome();
            const std::string what = "killed " + std::to_string(wait) + " ms before line " + std::to_string(at);
            ASSERT_EQ(Run(script, env), kKilled) << what << ":\n" << Read("out.txt");
            check(what);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
};
