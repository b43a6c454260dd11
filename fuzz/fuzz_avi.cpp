// Movie files as the movie player reads them: the AVI demuxer, every frame
// it lets be read decoded by the VP3 decoder, and each decoded picture
// converted into a 16-bit screen (all four turns, single and double size,
// both pixel formats) and into an image.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ssFileStream.h"
#include "media/ssAviDemuxer.h"
#include "media/ssColorConvert.h"
#include "media/ssVideoDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    ssMemStream stream(0, image, 0, static_cast<uint32_t>(size));
    ssAviDemuxer d;
    if (d.Open(&stream) != 0) return 0;
    d.GetFrameRate();
    d.GetDuration();
    const int32_t w = d.GetWidth(), h = d.GetHeight();
    ssVP3Decoder decoder;
    const bool vp3 = IsVp3Handler(d.GetVideoCodec()) && w > 0 && h > 0 &&
                     w <= ssAviDemuxer::kMaxDimension && h <= ssAviDemuxer::kMaxDimension &&
                     decoder.Init(nullptr, w, h) == 0;
    std::vector<uint8_t> screen(320 * 240 * 2), picture;
    ssPixelTarget target;
    target.pixels = screen.data();
    target.pitch = 320 * 2;
    target.width = 320;
    target.height = 240;
    uint32_t capacity = 64 * 1024;
    uint8_t* buffer = new uint8_t[capacity];
    for (int frame = 0; frame < 64; ++frame) {
        const uint32_t want = d.GetFrameSize();
        if (want > capacity && want <= (16u << 20)) {
            delete[] buffer;
            capacity = want;
            buffer = new uint8_t[capacity];
        }
        const int r = d.ReadFrame(&buffer, capacity);
        if (r == -1) break;
        if (!vp3 || r != 0 || want == 0) continue;
        decoder.Decode(nullptr, nullptr, buffer, want);
        YuvPlanes planes;
        if (!decoder.GetPlanes(planes)) continue;
        const int pw = std::min<int>(w, static_cast<int>(planes.width));
        const int ph = std::min<int>(h, static_cast<int>(planes.height));
        ConvertFrame(planes, pw, ph, target, frame & 3,
                     (frame & 4) ? ssPixelFormat::Rgb444 : ssPixelFormat::Rgb565, (frame & 8) != 0);
        if ((frame & 15) == 0 && pw > 0 && ph > 0) {
            picture.assign(static_cast<size_t>(pw) * ph * 2, 0);
            ConvertFrameToImage(planes, pw, ph, picture.data(), pw * 2);
        }
    }
    delete[] buffer;
    return 0;
}
