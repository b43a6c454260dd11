/*
 * Makes VP3 movie frames from RGB pictures and checks them with the game's own decoder. EncodeVp3
 * turns each picture into 4:2:0 planes with ToYuv and feeds libtheora in its VP3-compatible mode.
 * Each data packet goes through TheoraPacketToVp3, which uses BitReader and BitWriter to replace
 * only the frame header and copy the remaining bits unchanged. CheckVp3 decodes the frames again
 * and pairs them with the pictures by index. It measures each plane with PlanePsnr against a fresh
 * ToYuv of the same picture and also checks that the picture is not upside down.
 */
#include "tools/cqx-assets/Vp3Encoder.h"

#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/ssVp3Codec.h"

namespace {

// Reads bits from a byte buffer, most significant bit first; callers check Has before Get, because
// Get reads without checking the length.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : m_P(p), m_N(n) {}
    bool Has(size_t bits) const { return m_Pos + bits <= m_N * 8; }
    uint32_t Get(int bits) {
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i, ++m_Pos)
            v = v << 1 | ((m_P[m_Pos >> 3] >> (7 - (m_Pos & 7))) & 1);
        return v;
    }
    size_t Pos() const { return m_Pos; }

private:
    const uint8_t* m_P;
    size_t m_N;
    size_t m_Pos = 0;
};

class BitWriter {
public:
    // Writes bits most significant first and opens a zero byte at each byte boundary, so a final
    // partial byte is padded with zero bits.
    void Put(uint32_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if ((m_Pos & 7) == 0)
                m_B.push_back(0);
            if ((v >> i) & 1)
                m_B.back() |= static_cast<uint8_t>(0x80 >> (m_Pos & 7));
            ++m_Pos;
        }
    }
    std::vector<uint8_t>& Bytes() { return m_B; }

private:
    std::vector<uint8_t> m_B;
    size_t m_Pos = 0;
};

struct Planes420 {
    int w = 0, h = 0;
    std::vector<uint8_t> y, cb, cr;  // top-down
};

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// BT.601 studio swing; chroma is the mean of each 2 x 2 block.
Planes420 ToYuv(int w, int h, const MoviePicture& rgb) {
    Planes420 p;
    p.w = w;
    p.h = h;
    p.y.resize(static_cast<size_t>(w) * h);
    p.cb.resize(static_cast<size_t>(w / 2) * (h / 2));
    p.cr.resize(p.cb.size());
    // Full-resolution chroma is kept as doubles, so each 2 x 2 mean is rounded only once.
    std::vector<double> cb(static_cast<size_t>(w) * h), cr(cb.size());
    for (int i = 0; i < w * h; ++i) {
        const double r = ((rgb[i] >> 16) & 255) / 255.0, g = ((rgb[i] >> 8) & 255) / 255.0,
                     b = (rgb[i] & 255) / 255.0;
        // Example: white (r = g = b = 1) gives 16 + 65.481 + 128.553 + 24.966 = 235, the top of
        // studio swing, and black gives 16.
        p.y[i] = Clamp8(16 + 65.481 * r + 128.553 * g + 24.966 * b);
        cb[i] = 128 - 37.797 * r - 74.203 * g + 112.0 * b;
        cr[i] = 128 + 112.0 * r - 93.786 * g - 18.214 * b;
    }
    // w / 2 and h / 2 round down, so an odd last row or column would drop out of the chroma
    // planes; EncodeVp3 only passes multiples of 16.
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            const size_t a = static_cast<size_t>(2 * y) * w + 2 * x;
            p.cb[static_cast<size_t>(y) * (w / 2) + x] = Clamp8((cb[a] + cb[a + 1] + cb[a + w] + cb[a + w + 1]) / 4);
            p.cr[static_cast<size_t>(y) * (w / 2) + x] = Clamp8((cr[a] + cr[a + 1] + cr[a + w] + cr[a + w + 1]) / 4);
        }
    return p;
}

// PSNR of a decoded plane (rows from the bottom up) against a top-down one.
double PlanePsnr(const uint8_t* bottomRow, int32_t stride, const std::vector<uint8_t>& src, int w, int h) {
    double se = 0;
    for (int r = 0; r < h; ++r) {
        // Source row r is compared with decoded row h-1-r, counted upward from the bottom-row
        // pointer in steps of stride.
        const uint8_t* d = bottomRow + static_cast<intptr_t>(h - 1 - r) * stride;
        for (int c = 0; c < w; ++c) {
            const double e = static_cast<double>(d[c]) - src[static_cast<size_t>(r) * w + c];
            se += e * e;
        }
    }
    const double mse = se / (static_cast<double>(w) * h);
    // An exact match would put zero under the log, so it is reported as 99 dB, the value CheckVp3
    // starts worst at. Example: an mse of 1 gives 10 * log10(65025), about 48.1 dB.
    return mse <= 1e-9 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

// Reads the Theora header (data flag, frame type, 6-bit quantiser index, more-quantisers flag) and
// writes the VP3.1 header in its place. The payload then moves with the header length: an inter
// frame goes from 9 header bits to 8, and a key frame from 12 to 24.
bool TheoraPacketToVp3(const std::vector<uint8_t>& theora, std::vector<uint8_t>& vp3, std::string& error) {
    vp3.clear();
    BitReader in(theora.data(), theora.size());
    // 9 bits is the shortest header: packet type, frame type, 6 quantiser bits and the
    // more-quantisers flag.
    if (!in.Has(9)) {
        error = "a data packet shorter than its header";
        return false;
    }
    if (in.Get(1) != 0) {
        error = "not a data packet";
        return false;
    }
    const bool inter = in.Get(1) != 0;
    const uint32_t qi = in.Get(6);
    if (in.Get(1) != 0) {
        error = "more than one quantiser in a frame";
        return false;
    }
    BitWriter out;
    if (inter) {
        out.Put(1, 1);   // not a key frame
        out.Put(0, 1);   // spare
        out.Put(qi, 6);
    } else {
        // A Theora key frame carries 3 more reserved bits that must be zero; the VP3 key-frame
        // header written below adds the two scale codes, version 1 and the coding type.
        if (!in.Has(3) || in.Get(3) != 0) {
            error = "key frame with reserved bits set";
            return false;
        }
        out.Put(0, 1);   // key frame
        out.Put(0, 1);   // spare
        out.Put(qi, 6);
        out.Put(0, 4);   // two scale codes
        out.Put(0, 4);
        out.Put(1, 5);   // version 1
        out.Put(0, 1);   // key-frame coding type
        out.Put(0, 2);   // spare
    }
    // The rest is copied in pieces of up to 24 bits, which shifts it to the new header length,
    // padding bits at the end of the packet included.
    while (in.Has(1)) {
        const size_t left = theora.size() * 8 - in.Pos();
        const int n = static_cast<int>(std::min<size_t>(left, 24));
        out.Put(in.Get(n), n);
    }
    vp3 = std::move(out.Bytes());
    return true;
}

bool EncodeVp3(int width, int height, int fps, int quality, const std::vector<MoviePicture>& pictures,
               std::vector<AviVideoFrame>& frames, std::string& error) {
    frames.clear();
    // Both sides must be whole 16 x 16 macroblocks, because the frame and the picture are set to
    // the same size with no offset.
    if (width <= 0 || height <= 0 || width % 16 != 0 || height % 16 != 0) {
        error = "the frame size is not a multiple of 16";
        return false;
    }
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(width);
    info.frame_height = static_cast<ogg_uint32_t>(height);
    info.pic_width = info.frame_width;
    info.pic_height = info.frame_height;
    info.pic_x = info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(fps);
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = quality;
    // A granule shift of 6 allows up to 64 frames between key frames, which matches the forced
    // key-frame frequency of 64 set below.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    if (enc == nullptr) {
        error = "libtheora refused the frame format";
        return false;
    }
    bool ok = true;
    int vp3 = 1;
    // The control writes back whether the mode took effect, so both its result and vp3 still being
    // 1 are checked.
    if (th_encode_ctl(enc, TH_ENCCTL_SET_VP3_COMPATIBLE, &vp3, sizeof vp3) != 0 || vp3 != 1) {
        error = "libtheora cannot encode VP3-compatible frames";
        ok = false;
    }
    int keyEvery = 64;
    th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyEvery, sizeof keyEvery);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet op;
    // The three header packets have no place in a VP3 stream.
    while (ok && th_encode_flushheader(enc, &comment, &op) > 0) {
    }
    th_comment_clear(&comment);
    for (size_t i = 0; ok && i < pictures.size(); ++i) {
        if (pictures[i].size() != static_cast<size_t>(width) * height) {
            error = "a picture of the wrong size";
            ok = false;
            break;
        }
        Planes420 p = ToYuv(width, height, pictures[i]);
        th_ycbcr_buffer buf;
        // Each stride equals the plane's width, because ToYuv packs its rows with no padding.
        buf[0] = {width, height, width, p.y.data()};
        buf[1] = {width / 2, height / 2, width / 2, p.cb.data()};
        buf[2] = {width / 2, height / 2, width / 2, p.cr.data()};
        if (th_encode_ycbcr_in(enc, buf) != 0) {
            error = "libtheora refused a frame";
            ok = false;
            break;
        }
        // The last picture passes a non-zero flag, so libtheora marks its final packet as the last
        // one.
        while (ok && th_encode_packetout(enc, i + 1 == pictures.size() ? 1 : 0, &op) > 0) {
            AviVideoFrame f;
            f.key = th_packet_iskeyframe(&op) == 1;
            // A zero-byte packet stands for a repeat of the previous frame; it is kept as an empty
            // frame so that frames stay one per picture, and CheckVp3 skips it.
            if (op.bytes > 0) {
                const std::vector<uint8_t> packet(op.packet, op.packet + op.bytes);
                ok = TheoraPacketToVp3(packet, f.data, error);
            }
            frames.push_back(std::move(f));
        }
    }
    th_encode_free(enc);
    // Each picture should give exactly one packet; any other count means frames and pictures no
    // longer line up by index.
    if (ok && frames.size() != pictures.size()) {
        error = "libtheora gave " + std::to_string(frames.size()) + " frames for " +
                std::to_string(pictures.size()) + " pictures";
        ok = false;
    }
    return ok;
}

bool CheckVp3(int width, int height, const std::vector<MoviePicture>& pictures,
              const std::vector<AviVideoFrame>& frames, double minPsnr, double& worst,
              std::string& error) {
    worst = 99.0;
    // worst stays at 99 if no frame is measured, for example when every frame is empty.
    ssVp3Instance* dec = nullptr;
    if (!Vp3StartDecoder(&dec, width, height)) {
        error = "the VP3 decoder cannot be started";
        return false;
    }
    bool ok = true;
    // Frames and pictures are paired by index; entries beyond the shorter list are not checked.
    for (size_t i = 0; ok && i < frames.size() && i < pictures.size(); ++i) {
        // Empty frames have nothing to decode and add nothing to worst.
        if (frames[i].data.empty())
            continue;
        YuvPlanes planes;
        if (!Vp3DecodeFrame(dec, frames[i].data.data(), static_cast<uint32_t>(frames[i].data.size()), width) ||
            !Vp3GetPlanes(dec, &planes) || planes.width != static_cast<uint32_t>(width) ||
            planes.height != static_cast<uint32_t>(height)) {
            error = "frame " + std::to_string(i) + " does not decode";
            ok = false;
            break;
        }
        // The source is converted again with the same ToYuv the encoder used, so the comparison
        // measures only coding loss.
        const Planes420 src = ToYuv(width, height, pictures[i]);
        const double py = PlanePsnr(planes.y, planes.yStride, src.y, width, height);
        const double pb = PlanePsnr(planes.cb, planes.uvStride, src.cb, width / 2, height / 2);
        const double pr = PlanePsnr(planes.cr, planes.uvStride, src.cr, width / 2, height / 2);
        // The weakest of the three planes decides, so a frame passes only if luma and both chroma
        // planes each reach minPsnr.
        const double low = std::min({py, pb, pr});
        worst = std::min(worst, low);
        if (low < minPsnr) {
            error = "frame " + std::to_string(i) + " decodes at " + std::to_string(low) + " dB";
            ok = false;
        }
        // The right way up: the top-left block's mean luma matches the
        // source's there and differs from the picture turned over, where the
        // two ends of the picture differ enough to tell.
        auto mean = [&](bool top) {
            double s = 0, d = 0;
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c) {
                    // The source rows run top-down and the decoded rows bottom-up, so d always
                    // reads the decoded top block, while s reads the source's top or bottom block.
                    const int row = top ? r : height - 1 - r;
                    s += src.y[static_cast<size_t>(row) * width + c];
                    d += planes.y[static_cast<intptr_t>(height - 1 - r) * planes.yStride + c];
                }
            return std::make_pair(s / 256, d / 256);
        };
        const auto [srcTop, decTop] = mean(true);
        const auto [srcBottom, unused] = mean(false);
        (void)unused;
        // The test runs only when the source's top and bottom blocks differ by more than 24
        // levels. Example: source top 200, bottom 40, decoded top 45 gives differences of 160 and
        // 155, so the frame fails. A PSNR failure is reported first, because of ok.
        if (ok && std::fabs(srcTop - srcBottom) > 24 && std::fabs(decTop - srcTop) > 8) {
            error = "frame " + std::to_string(i) + " is upside down";
            ok = false;
        }
    }
    // Once started, the decoder is stopped on every path after this point, failures included.
    Vp3StopDecoder(dec);
    return ok;
}
