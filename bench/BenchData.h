// The program folder of the benchmarks: CQX_DATA, else build/data beside
// the benchmark's own folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string BenchDataFolder()
{
    if (const char* d = std::getenv("CQX_DATA"))
        return d;
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    path = path.substr(0, path.find_last_of('/'));      // build/bench
    return path.substr(0, path.find_last_of('/')) + "/data";
}
