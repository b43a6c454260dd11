// The asset builder's AVI writer: one VP3 video stream ("vp31") in a RIFF
// AVI with a "movi" list of "00dc" chunks and an "idx1" index whose offsets
// count from the "movi" list type, using the record layout the game's
// demuxer reads (media/ssAviFormat.h).
#pragma once

#include <cstdint>
#include <vector>

struct AviVideoFrame {
    std::vector<uint8_t> data;
    bool key = false;
};

// The whole file. `rate` frames a second.
std::vector<uint8_t> WriteAvi(int width, int height, uint32_t rate,
                              const std::vector<AviVideoFrame>& frames);
