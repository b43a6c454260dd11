// Stored, reviewed pictures: reading them and comparing a drawn picture
// with one, exactly.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace golden {

// Reads a PNG into row-major 0x00RRGGBB pixels and its size; on any failure it returns false and
// leaves pixels, width and height untouched, since they are written only after both libpng calls
// succeed.
inline bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer from it; RGB makes
    // libpng hand back exactly three bytes per pixel, dropping any alpha channel.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    // A row stride of 0 asks for tightly packed rows, which the i * 3 indexing below depends on.
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    width = static_cast<int>(img.width);
    height = static_cast<int>(img.height);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
    return true;
}

// Compares a picture (0x00RRGGBB) with the stored one of that name in
// tests/fixtures/<folder>/golden/. On a mismatch the picture drawn goes to
// golden-actual/ in the build folder; CQX_GOLDEN_WRITE=1 writes the stored
// picture instead (look at it before committing it).
inline void ExpectGolden(const std::string& folder, const std::string& name, const std::vector<uint32_t>& pic,
                         int w, int h)
{
    const std::string stored = std::string(CQX_TEST_FIXTURES) + "/" + folder + "/golden/" + name + ".png";
    // Any value whose first character is '1' takes this path: the stored picture is overwritten
    // and no comparison is made, so the test then fails only if the write fails.
    if (const char* write = std::getenv("CQX_GOLDEN_WRITE"); write != nullptr && *write == '1') {
        ASSERT_TRUE(plat::WritePng(stored, pic.data(), w, h)) << stored;
        std::printf("wrote %s: review it before committing\n", stored.c_str());
        return;
    }
    std::vector<uint32_t> want;
    int ww = 0, wh = 0;
    const bool have = ReadPng(stored, want, ww, wh);
    int differing = 0, fx = -1, fy = -1;
    // Pixels are compared only when the stored size matches the drawn one; otherwise the picture
    // counts as mismatched without a count of differing pixels.
    if (have && ww == w && wh == h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pic[static_cast<size_t>(y) * w + x] != want[static_cast<size_t>(y) * w + x] &&
                    differing++ == 0) {
                    fx = x;
                    fy = y;
                }
        if (differing == 0)
            return;
    }
    // The mkdir result is ignored, so an existing folder is fine.
    const std::string dir = std::string(CQX_BINARY_DIR) + "/golden-actual";
    ::mkdir(dir.c_str(), 0777);
    const std::string actual = dir + "/" + name + ".png";
    // Written for every kind of failure, including a missing stored picture, so the drawn picture
    // is always there to inspect.
    plat::WritePng(actual, pic.data(), w, h);
    if (!have)
        ADD_FAILURE() << "no stored picture " << stored << "; the picture drawn is " << actual;
    else if (ww != w || wh != h)
        ADD_FAILURE() << name << ": stored " << ww << "x" << wh << ", drawn " << w << "x" << h
                      << "; the picture drawn is " << actual;
    else
        ADD_FAILURE() << name << ": " << differing << " pixels differ from " << stored
                      << ", the first at (" << fx << ", " << fy << "); the picture drawn is "
                      << actual;
}

}  // namespace golden
