// VP3 frames made as the asset builder makes them (libtheora in its VP3
// mode, headers rewritten, muxed by its writer), read by the demuxer and
// decoded by the game's decoder: they match their pictures and stand the
// right way up. Also the header rewriting itself, bit by bit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/ssFileStream.h"
#include "media/ssAviDemuxer.h"
#include "media/ssColorConvert.h"
#include "media/ssVideoDecoder.h"
#include "media/ssVp3Codec.h"
#include "tools/cqx-assets/AviWriter.h"
#include "tools/cqx-assets/Vp3Encoder.h"

namespace {

constexpr int kW = 64, kH = 48;

// Four coloured quadrants (red top left, green top right, blue bottom left,
// white bottom right) and a grey square moving across them.
MoviePicture Picture(int frame) {
    MoviePicture p(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t c = y < kH / 2 ? (x < kW / 2 ? 0xE02020 : 0x20C040) : (x < kW / 2 ? 0x2040E0 : 0xF0F0F0);
            if (x >= 4 + frame * 4 && x < 16 + frame * 4 && y >= 18 && y < 30)
                c = 0x808080;
            p[static_cast<size_t>(y) * kW + x] = c;
        }
    return p;
}

TEST(Vp3, FrameHeadersAreRewrittenToVp3Form) {
    std::string error;
    std::vector<uint8_t> out;
    // Theora inter frame: 0 1 qi=0b101010 0, then payload bits 1101.
    // 0110 1010 | 0110 1000
    ASSERT_TRUE(TheoraPacketToVp3({0x6A, 0x68}, out, error)) << error;
    // VP3: 1 0 101010, then 1101 and the rest padded: 1010 1010 | 1101 0000
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[1] & 0xF0, 0xD0);
    // Theora key frame: 0 0 qi=0b000111 0 000, payload 1111.
    // 0000 0111 | 0000 1111
    ASSERT_TRUE(TheoraPacketToVp3({0x07, 0x0F}, out, error)) << error;
    // VP3: 0 0 000111 | 0000 0000 | 00001 0 00 | 1111 ...
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], 0x07);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 0x08);
    EXPECT_EQ(out[3] & 0xF0, 0xF0);
    // Header packets, several quantisers and set reserved bits are refused.
    EXPECT_FALSE(TheoraPacketToVp3({0x80, 0x00}, out, error));
    EXPECT_FALSE(TheoraPacketToVp3({0x40, 0x80}, out, error));
    EXPECT_FALSE(TheoraPacketToVp3({0x00, 0x70}, out, error));
}

TEST(Vp3, EncodedMoviesDecodeToTheirPicturesTheRightWayUp) {
    std::vector<MoviePicture> pictures;
    for (int i = 0; i < 8; ++i)
        pictures.push_back(Picture(i));
    std::vector<AviVideoFrame> frames;
    std::string error;
    ASSERT_TRUE(EncodeVp3(kW, kH, 15, 50, pictures, frames, error)) << error;
    ASSERT_EQ(frames.size(), pictures.size());
    EXPECT_TRUE(frames[0].key);
    const std::vector<uint8_t> avi = WriteAvi(kW, kH, 15, frames);

    auto image = std::make_shared<const std::vector<uint8_t>>(avi);
    ssMemStream stream(0, image, 0, static_cast<uint32_t>(avi.size()));
    ssAviDemuxer demux;
    ASSERT_EQ(demux.Open(&stream), 0);
    ASSERT_TRUE(IsVp3Handler(demux.GetVideoCodec()));
    ssVP3Decoder dec;
    ASSERT_EQ(dec.Init(nullptr, kW, kH), 0);
    std::vector<uint8_t> buf(1 << 16);
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const uint32_t size = demux.GetFrameSize();
        uint8_t* p = buf.data();
        ASSERT_EQ(demux.ReadFrame(&p, static_cast<uint32_t>(buf.size())), 0);
        dec.Decode(nullptr, nullptr, buf.data(), size);
        YuvPlanes planes;
        ASSERT_TRUE(dec.GetPlanes(planes)) << i;
        ASSERT_EQ(planes.width, static_cast<uint32_t>(kW));
        ASSERT_EQ(planes.height, static_cast<uint32_t>(kH));
        // Upright RGB565 of the decoded frame, compared with the picture.
        std::vector<uint16_t> rgb(static_cast<size_t>(kW) * kH);
        ssPixelTarget t{reinterpret_cast<uint8_t*>(rgb.data()), kW * 2, kW, kH};
        ConvertFrame(planes, kW, kH, t, 0, ssPixelFormat::Rgb565, false);
        double se = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint16_t v = rgb[static_cast<size_t>(y) * kW + x];
                const uint32_t s = pictures[i][static_cast<size_t>(y) * kW + x];
                const int dr = ((v >> 11) << 3) - static_cast<int>((s >> 16) & 255);
                const int dg = (((v >> 5) & 63) << 2) - static_cast<int>((s >> 8) & 255);
                const int db = ((v & 31) << 3) - static_cast<int>(s & 255);
                se += dr * dr + dg * dg + db * db;
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * kW * kH / std::max(se, 1.0));
        EXPECT_GT(psnr, 28.0) << "frame " << i;  // after 16-bit quantisation too
        // Red at the top left, blue at the bottom left.
        const uint16_t tl = rgb[2 * kW + 2], bl = rgb[(kH - 3) * kW + 2];
        EXPECT_GT(tl >> 11, 20);
        EXPECT_LT(tl & 31, 10);
        EXPECT_GT(bl & 31, 20);
        EXPECT_LT(bl >> 11, 10);
    }
    uint8_t* p = buf.data();
    EXPECT_EQ(demux.ReadFrame(&p, static_cast<uint32_t>(buf.size())), -1);
}

TEST(Vp3, HandlerIsComparedWithoutCase) {
    EXPECT_TRUE(IsVp3Handler("vp31"));
    EXPECT_TRUE(IsVp3Handler("VP31"));
    EXPECT_TRUE(IsVp3Handler("Vp31"));
    EXPECT_FALSE(IsVp3Handler("vp30"));
    EXPECT_FALSE(IsVp3Handler("theo"));
    EXPECT_FALSE(IsVp3Handler(""));
    EXPECT_FALSE(IsVp3Handler(nullptr));
}

}  // namespace

namespace {

// The decoder library is mapped when the first decoder starts, not before
// (each test runs in a process of its own under ctest).
TEST(Vp3Loading, TheDecoderLibraryIsLoadedWhenTheFirstDecoderStarts) {
    if (void* early = dlopen(Vp3CodecLibrary(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(early);
        GTEST_SKIP() << "a decoder already started in this process (run the test on its own)";
    }
    ssVp3Instance* dec = nullptr;
    ASSERT_TRUE(Vp3StartDecoder(&dec, kW, kH));
    void* lib = dlopen(Vp3CodecLibrary(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(lib, nullptr);
    if (lib != nullptr)
        dlclose(lib);
    Vp3StopDecoder(dec);
}

// Without the library no decoder starts, standard error says why once, and
// the player's VP3 decoder reports that it cannot be created.
TEST(Vp3Loading, AMissingDecoderLibraryIsNamedAndNoDecoderStarts) {
    Vp3UseLibraries("libcqx-no-such-decoder.so.0", nullptr);
    ::testing::internal::CaptureStderr();
    ssVp3Instance* dec = nullptr;
    EXPECT_FALSE(Vp3StartDecoder(&dec, kW, kH));
    EXPECT_EQ(dec, nullptr);
    ssVP3Decoder vp3;
    EXPECT_EQ(vp3.Init(nullptr, kW, kH), -1);
    EXPECT_FALSE(Vp3CodecAvailable());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("movies play without pictures"), std::string::npos) << err;
    EXPECT_NE(err.find("libcqx-no-such-decoder.so.0"), std::string::npos) << err;
    EXPECT_EQ(err.find("cqx:"), err.rfind("cqx:")) << err;
}

}  // namespace
