// A run of the whole program in-process on the headless backend, in a
// documents folder of its own, with the built program folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless/Headless.h"

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cqxrunXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("CQX_HOME", (dir + "/home").c_str(), 1);
        setenv("CQX_DATA", CQX_TEST_DATA, 1);
    }
    void TearDown() override {
        plat::Uninstall();
        unsetenv("CQX_HOME");
        unsetenv("CQX_DATA");
        std::system(("rm -rf " + dir).c_str());
    }
    // Installs a headless backend that plays `script` and keeps what it
    // presents (unless told not to); WinMain runs on it.
    plat::HeadlessBackend& Use(const std::string& script,
                               const plat::DeviceProfile& profile = plat::DeviceProfile{},
                               bool keepPresents = true) {
        auto b = std::make_unique<plat::HeadlessBackend>(profile);
        std::string error;
        EXPECT_TRUE(b->LoadScript(script, error)) << error;
        b->KeepPresents(keepPresents);
        auto& ref = *b;
        plat::Install(std::move(b));
        return ref;
    }
    // Whether the program folder is there.
    static bool HaveData() {
        return std::ifstream(std::string(CQX_TEST_DATA) + "/UI/res.ark").good();
    }
    std::string dir;
};
