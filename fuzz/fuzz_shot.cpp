// cqx-shot's input, through the program's own main: standard input comes
// from the fuzz input, the JSON answer goes nowhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzUtil.h"

// Only the program's own main is renamed: every header it uses is in
// already.

#define main cqShotToolMain
#include "tools/cqx-shot/main.cpp"
#undef main

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("shot.json", data, size);
    if (!std::freopen(path.c_str(), "rb", stdin)) std::abort();
    std::cin.clear();
    char name[] = "cqx-shot";
    char* argv[] = {name, nullptr};
    const int status = cqShotToolMain(1, argv);
    if (status != 0 && status != 1 && status != 2) __builtin_trap();
    return 0;
}
