// The cost of a JPEG: its size is a header field, so a tiny damaged file can
// ask for a huge decode. Pictures larger than any the game shows (1024 on a
// side) are refused as undecodable.
//
// Fixture: tests/fixtures/gfx/blue8x8.jpg, 284 bytes, an 8 x 8 baseline JPEG
// of one colour made with ImageMagick (`convert -size 8x8 xc:'#3080c0'
// -quality 50 -strip -sampling-factor 1x1 blue8x8.jpg`); its frame header
// (0xFF 0xC0) holds height and width as big-endian words at +5 and +7.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "gfx/ImageFormats.h"
#include "gfx/ssGfxTypes.h"
#include "gfx/ssTexture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Fixture()
{
    std::ifstream in(CQX_TEST_FIXTURES "/gfx/blue8x8.jpg", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture declaring another size; the scan data stays that of 8 x 8, so
// the rest decodes from the memory source's fake end of image.
Bytes Declaring(uint16_t width, uint16_t height)
{
    Bytes b = Fixture();
    for (size_t i = 0; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            return b;
        }
    ADD_FAILURE() << "no frame header in the fixture";
    return b;
}

}  // namespace

TEST(JpegSize, PicturesLargerThanTheGameShowsAreRefused)
{
    ASSERT_EQ(Fixture().size(), 284u);
    struct Case {
        uint16_t width, height;
        bool decoded;
    };
    const Case cases[] = {
        {8, 8, true},       {1024, 8, true},     {8, 1024, true},   {1024, 1024, true},
        {1025, 8, false},   {8, 1025, false},    {4096, 4096, false}, {65535, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const Bytes jpeg = Declaring(c.width, c.height);
        for (int format : {ssTexFmtSurface, ssTexFmtArgb32}) {
            ssTexture t;
            const uint32_t result = t.LoadFromMemory(jpeg.data(), jpeg.size(), format);
            if (c.decoded) {
                EXPECT_EQ(result, ssImageOk);
                EXPECT_EQ(t.m_Width, c.width);
                EXPECT_EQ(t.m_Height, c.height);
                ASSERT_NE(t.m_Pixels, nullptr);
            } else {
                EXPECT_EQ(result, ssImageBadData);
                EXPECT_EQ(t.m_Pixels, nullptr);
            }
            int w = 0, h = 0, pitch = 0;
            uint8_t* pixels = LoadJpeg(jpeg.data(), jpeg.size(), &w, &h, &pitch, format);
            EXPECT_EQ(pixels != nullptr, c.decoded);
            delete[] pixels;
        }
        // The same inside the stored-pixel form.
        ssImageFile::StoredHeader sh;
        sh.magic = ssImageFile::kStoredJpeg;
        sh.width = c.width;
        sh.height = c.height;
        const Bytes stored = ssImageFile::EncodeStored(sh, jpeg.data(), jpeg.size());
        ssTexture t;
        EXPECT_EQ(t.LoadFromMemory(stored.data(), stored.size(), ssTexFmtSurface),
                  c.decoded ? ssImageOk : ssImageBadData);
    }
}
