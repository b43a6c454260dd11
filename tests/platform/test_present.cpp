// Presenting the device frame: a picture unlike the one on the screen is
// presented whole, wherever it differs; the same picture is not presented
// again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/Headless.h"

namespace {

// The headless backend with the copy of what the screen shows in view.
class SeenBackend : public plat::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    const std::vector<uint16_t>& Shown() const { return m_Presented; }
};

// Draws `frame` with the Game API and ends the drawing (which presents).
void DrawAndEnd(SeenBackend& b, const std::vector<uint16_t>& frame) {
    auto* bits = static_cast<uint16_t*>(b.GXBeginDraw());
    ASSERT_NE(bits, nullptr);
    std::memcpy(bits, frame.data(), frame.size() * 2);
    b.GXEndDraw();
}

// Pixels of the frame changed one after another, each from the picture the
// step before left on the screen: at either end, at and beside the edges of
// the blocks the comparison goes by, apart, and everywhere.
TEST(Present, AChangeAnywhereIsPresentedWholeAndNoChangeIsNot) {
    plat::DeviceProfile profile;  // 240 x 320
    SeenBackend b{profile};
    ASSERT_TRUE(b.GXOpenDisplay());
    const size_t n = size_t{240} * 320;
    std::vector<uint16_t> frame(n, 0);

    // The frame starts black, as the copy of the screen does: the first
    // picture is presented all the same.
    DrawAndEnd(b, frame);
    ASSERT_EQ(b.PresentCount(), 1) << "the first picture, all black";
    DrawAndEnd(b, frame);
    ASSERT_EQ(b.PresentCount(), 1) << "the same black picture again";

    const struct {
        const char* what;
        std::vector<size_t> pixels;
    } changes[] = {
        {"the first pixel", {0}},
        {"the last pixel", {n - 1}},
        {"the pixel before the last", {n - 2}},
        {"the last pixel of the first block of 512", {511}},
        {"the first pixel of the second block", {512}},
        {"a pixel mid-way", {n / 2 + 7}},
        {"the first and the last pixels", {0, n - 1}},
        {"two pixels far apart mid-way", {1000, n - 1000}},
        {"one pixel in each block", {}},
        {"every pixel", {}},
    };
    int presents = 1;
    uint16_t colour = 0x1234;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        std::vector<size_t> pixels = c.pixels;
        if (std::string(c.what) == "one pixel in each block")
            for (size_t at = 300; at < n; at += 512)
                pixels.push_back(at);
        if (std::string(c.what) == "every pixel")
            for (size_t at = 0; at < n; ++at)
                pixels.push_back(at);
        for (size_t at : pixels)
            frame[at] = colour++;
        DrawAndEnd(b, frame);
        EXPECT_EQ(b.PresentCount(), ++presents) << "a changed picture not presented";
        ASSERT_EQ(b.Shown().size(), n);
        size_t wrong = 0, first = n;
        for (size_t at = 0; at < n; ++at)
            if (b.Shown()[at] != frame[at] && wrong++ == 0)
                first = at;
        EXPECT_EQ(wrong, 0u) << "pixels of the screen not the frame's, the first at " << first;
        // The same picture again: not presented.
        DrawAndEnd(b, frame);
        EXPECT_EQ(b.PresentCount(), presents) << "the same picture presented again";
    }
}

// The same bits as RGB444 (the Game API of a 12-bit screen) and as RGB565
// (the GDI copy) are different pictures: each is presented.
TEST(Present, TheSameBitsInTheOtherPixelFormatArePresented) {
    plat::DeviceProfile profile;
    profile.bpp = 12;
    SeenBackend b{profile};
    ASSERT_TRUE(b.GXOpenDisplay());
    const size_t n = size_t{240} * 320;
    std::vector<uint16_t> frame(n);
    for (size_t at = 0; at < n; ++at)
        frame[at] = static_cast<uint16_t>(at * 37 & 0x0FFF);
    DrawAndEnd(b, frame);
    ASSERT_EQ(b.PresentCount(), 1);
    EXPECT_TRUE(b.PresentedIs444());
    b.BitBlt(frame.data(), 240, 320);
    EXPECT_EQ(b.PresentCount(), 2) << "565 bits like the 444 picture's not presented";
    EXPECT_FALSE(b.PresentedIs444());
    b.BitBlt(frame.data(), 240, 320);
    EXPECT_EQ(b.PresentCount(), 2);
    DrawAndEnd(b, frame);
    EXPECT_EQ(b.PresentCount(), 3) << "444 bits like the 565 picture's not presented";
    EXPECT_TRUE(b.PresentedIs444());
}

}  // namespace
