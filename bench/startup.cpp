// Start to first picture: the real program run headless under a script
// that quits as soon as the program reads it (after the first picture is
// presented), against an empty C++ program started the same way in the same
// run, the two runs interleaved. Reported per run: the median wall time and
// the median CPU time of the child (user + system, from wait4), of the game
// and of the empty program, the game's over the empty program's
// (wall_x_empty, cpu_x_empty), and the game's own part (wall_minus_empty_ms).
// A first run checks that a picture was presented.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

struct Sample {
    double wall = 0, cpu = 0;
    int status = -1;
};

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
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return s;
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return s;
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    const std::string build = BuildFolder();
    const std::string game = build + "/cqx", empty = build + "/bench/bench_empty_program";
    char tmpl[] = "/tmp/cqxstartXXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = tmpl;
    mkdir((dir + "/home").c_str(), 0700);
    std::ofstream(dir + "/check.txt") << "shot " << dir << "/first.png\nquit\n";
    std::ofstream(dir + "/quit.txt") << "quit\n";
    std::vector<std::string> env = {"CQX_PLATFORM=headless", "CQX_HOME=" + dir + "/home",
                                    "CQX_DATA=" + BenchDataFolder()};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    std::vector<std::string> checkEnv = env;
    checkEnv.push_back("CQX_SCRIPT=" + dir + "/check.txt");
    env.push_back("CQX_SCRIPT=" + dir + "/quit.txt");
    const Sample check = Spawn(game, checkEnv);
    struct stat st {};
    if (check.status != 0 || stat((dir + "/first.png").c_str(), &st) != 0 || st.st_size == 0) {
        std::system(("rm -rf " + dir).c_str());
        state.SkipWithError("the program did not present a picture (is build/cqx built?)");
        return;
    }
    std::vector<double> gw, gc, ew, ec;
    for (auto _ : state) {
        const Sample e = Spawn(empty, env);
        const Sample g = Spawn(game, env);
        if (e.status != 0 || g.status != 0) {
            state.SkipWithError("a run failed");
            break;
        }
        ew.push_back(e.wall);
        ec.push_back(e.cpu);
        gw.push_back(g.wall);
        gc.push_back(g.cpu);
    }
    std::system(("rm -rf " + dir).c_str());
    if (gw.empty())
        return;
    const double w = Median(gw), c = Median(gc), we = Median(ew), ce = Median(ec);
    state.counters["wall_ms"] = w * 1e3;
    state.counters["cpu_ms"] = c * 1e3;
    state.counters["empty_wall_ms"] = we * 1e3;
    state.counters["empty_cpu_ms"] = ce * 1e3;
    state.counters["wall_x_empty"] = we > 0 ? w / we : 0;
    state.counters["cpu_x_empty"] = ce > 0 ? c / ce : 0;
    state.counters["wall_minus_empty_ms"] = (w - we) * 1e3;
}
BENCHMARK(BM_StartToFirstPicture)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
