// Start-up of the real program run headless, against an empty C++ program
// started the same way in the same run, the two runs interleaved.
//
// Start to first picture: from the spawn of the program to the moment its
// first frame is presented (the time the program writes at its first present
// through CQX_FIRST_PICTURE, on the same monotonic clock), side by side with
// the empty program's spawn to exit (first_picture_ms, empty_wall_ms,
// first_picture_x_empty).
//
// Start through shut-down: the same runs, under a script that quits as soon
// as the program reads it (after the first picture): the median wall time and
// the median CPU time of the child (user + system, from wait4), of the game
// and of the empty program, the game's over the empty program's
// (wall_x_empty, cpu_x_empty), and the game's own part (wall_minus_empty_ms).
//
// All figures are medians of the runs. A first run checks that a picture was
// presented and its time written. CQX_STARTUP_OTHER=PROGRAM adds another
// build of the game to the same interleaved runs (figures "other_..."), for
// a before-and-after comparison.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ThreadTime.h"

extern char** environ;

namespace {

std::string BuildFolder()
{
    const std::string data = BenchDataFolder();
    return data.substr(0, data.find_last_of('/'));
}

// The monotonic clock in nanoseconds: the clock CQX_FIRST_PICTURE writes.
long long MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Sample {
    long long start = 0;  // MonotonicNs just before the spawn
    double wall = 0, cpu = 0;
    int status = -1;
};

// The time the program wrote at its first present; -1 when there is none.
long long ReadFirstPicture(const std::string& file)
{
    long long ns = -1;
    if (std::FILE* f = std::fopen(file.c_str(), "r")) {
        if (std::fscanf(f, "%lld", &ns) != 1)
            ns = -1;
        std::fclose(f);
    }
    return ns;
}

Sample Spawn(const std::string& program, const std::vector<std::string>& env)
{
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    Sample s;
    s.start = MonotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return s;
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    s.wall = static_cast<double>(MonotonicNs() - s.start) * 1e-9;
    s.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return s;
}

// Every run of one program: the medians it reports.
struct Runs {
    std::string program;
    std::vector<double> wall, cpu, first;
};

void Report(benchmark::State& state, const std::string& prefix, const Runs& g, double we)
{
    const double w = Median(g.wall), c = Median(g.cpu), f = Median(g.first);
    state.counters[prefix + "first_picture_ms"] = f * 1e3;
    state.counters[prefix + "first_picture_x_empty"] = we > 0 ? f / we : 0;
    state.counters[prefix + "wall_ms"] = w * 1e3;
    state.counters[prefix + "cpu_ms"] = c * 1e3;
    state.counters[prefix + "wall_minus_empty_ms"] = (w - we) * 1e3;
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    const std::string build = BuildFolder();
    const std::string empty = build + "/bench/bench_empty_program";
    // The game, and another build of it to compare with when
    // CQX_STARTUP_OTHER names one (its figures are prefixed "other_").
    std::vector<Runs> games(1);
    games[0].program = build + "/cqx";
    if (const char* other = std::getenv("CQX_STARTUP_OTHER"); other != nullptr && *other) {
        games.emplace_back();
        games[1].program = other;
    }
    char tmpl[] = "/tmp/cqxstartXXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = tmpl;
    mkdir((dir + "/home").c_str(), 0700);
    std::ofstream(dir + "/check.txt") << "shot " << dir << "/first.png\nquit\n";
    std::ofstream(dir + "/quit.txt") << "quit\n";
    const std::string firstFile = dir + "/first.txt";
    std::vector<std::string> env = {"CQX_PLATFORM=headless", "CQX_HOME=" + dir + "/home",
                                    "CQX_DATA=" + BenchDataFolder()};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    std::vector<std::string> checkEnv = env;
    checkEnv.push_back("CQX_SCRIPT=" + dir + "/check.txt");
    checkEnv.push_back("CQX_FIRST_PICTURE=" + firstFile);
    env.push_back("CQX_SCRIPT=" + dir + "/quit.txt");
    std::vector<std::string> gameEnv = env;
    gameEnv.push_back("CQX_FIRST_PICTURE=" + firstFile);
    // The first run also writes the save files, so every measured run is a
    // repeated start.
    for (const Runs& g : games) {
        std::remove((dir + "/first.png").c_str());
        const Sample check = Spawn(g.program, checkEnv);
        struct stat st {};
        if (check.status != 0 || stat((dir + "/first.png").c_str(), &st) != 0 ||
            st.st_size == 0 || ReadFirstPicture(firstFile) < check.start) {
            std::system(("rm -rf " + dir).c_str());
            state.SkipWithError(("the program did not present a picture (is " + g.program +
                                 " built?)").c_str());
            return;
        }
    }
    std::vector<double> ew, ec;
    bool failed = false;
    for (auto _ : state) {
        const Sample e = Spawn(empty, env);
        if (e.status != 0) {
            state.SkipWithError("the empty program failed");
            break;
        }
        ew.push_back(e.wall);
        ec.push_back(e.cpu);
        for (Runs& g : games) {
            std::remove(firstFile.c_str());
            const Sample r = Spawn(g.program, gameEnv);
            const long long first = ReadFirstPicture(firstFile);
            if (r.status != 0 || first < r.start) {
                failed = true;
                break;
            }
            g.first.push_back(static_cast<double>(first - r.start) * 1e-9);
            g.wall.push_back(r.wall);
            g.cpu.push_back(r.cpu);
        }
        if (failed) {
            state.SkipWithError("a run failed");
            break;
        }
    }
    std::system(("rm -rf " + dir).c_str());
    if (failed || games[0].wall.empty())
        return;
    const double we = Median(ew), ce = Median(ec);
    state.counters["empty_wall_ms"] = we * 1e3;  // spawn to exit
    state.counters["empty_cpu_ms"] = ce * 1e3;
    Report(state, "", games[0], we);
    const double c = Median(games[0].cpu), w = Median(games[0].wall);
    state.counters["wall_x_empty"] = we > 0 ? w / we : 0;
    state.counters["cpu_x_empty"] = ce > 0 ? c / ce : 0;
    if (games.size() > 1 && !games[1].wall.empty())
        Report(state, "other_", games[1], we);
}
BENCHMARK(BM_StartToFirstPicture)->Iterations(41)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
