// A run of the real program whose pictures are read back: each shot at the
// 320x240 screen, and compared with a reviewed golden under
// tests/fixtures/ui/e2e-<name>.png (CQX_GOLDEN_UPDATE=1 rewrites it).
#pragma once

#include <string>
#include <vector>

#include "../ui/UiTestKit.h"
#include "ProgramRun.h"

class ShotRun : public ProgramRun {
protected:
    std::vector<uint32_t> Shot(const std::string& name)
    {
        std::vector<uint32_t> pic;
        int w = 0, h = 0;
        EXPECT_TRUE(uitest::ReadPng(dir + "/" + name, pic, w, h)) << "no shot " << name;
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        return pic;
    }
    void Golden(const std::string& shot, const std::string& golden)
    {
        const std::vector<uint32_t> pic = Shot(shot);
        if (pic.size() == 320u * 240u)
            uitest::CheckGolden(pic, 320, 240, "e2e-" + golden);
    }
};
