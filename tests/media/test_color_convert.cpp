// YCbCr to 16-bit conversion against a reference written here in double
// precision: each pixel from the colour equations and its dither threshold,
// each position from the display's logical-to-frame point mapping around a
// centred picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/ssColorConvert.h"

namespace {

const int kD565[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
const int kD444[16] = {0, 8, 3, 11, 12, 4, 15, 7, 3, 11, 0, 8, 14, 7, 12, 4};

// The channel values as 8-bit reals, by the 13-bit coefficients.
void Channels(int y, int cb, int cr, double& r, double& g, double& b) {
    const double c = 9576.0 / 8192.0 * (y - 16), d = cb - 128.0, e = cr - 128.0;
    r = c + 13123.0 / 8192.0 * e;
    g = c - 6686.0 / 8192.0 * e - 3218.0 / 8192.0 * d;
    b = c + 16591.0 / 8192.0 * d;
}

// Ordered dither of an 8-bit real v to `bits` bits: the level floor(v) is
// rounded up when its remainder exceeds the threshold t, which compares
// with the `fracBits` low bits of the level.
int Dither(double v, int shift, int fracBits, int t, int max) {
    const double level = std::floor(v);
    const double q = std::floor(level / (1 << shift));
    const double rem = level - q * (1 << shift);
    const double frac = std::fmod(rem, static_cast<double>(1 << fracBits));
    int out = static_cast<int>(q) + (t < frac ? 1 : 0);
    return out < 0 ? 0 : (out > max ? max : out);
}

uint16_t Ref565(int y, int cb, int cr, int t) {
    double r, g, b;
    Channels(y, cb, cr, r, g, b);
    return static_cast<uint16_t>(Dither(r, 3, 3, t, 31) << 11 | Dither(g, 2, 2, t, 63) << 5 |
                                 Dither(b, 3, 3, t, 31));
}

uint16_t Ref444(int y, int cb, int cr, int t) {
    double r, g, b;
    Channels(y, cb, cr, r, g, b);
    return static_cast<uint16_t>(Dither(r, 4, 4, t, 15) << 8 | Dither(g, 4, 4, t, 15) << 4 |
                                 Dither(b, 4, 4, t, 15));
}

TEST(ColorConvert, BlackWhiteRedAndEveryThreshold) {
    for (int t = 0; t < 16; ++t) {
        if (t < 8) {
            EXPECT_EQ(YuvToRgb565(16, 128, 128, t), 0) << t;
            EXPECT_EQ(YuvToRgb565(235, 128, 128, t), 0xFFFF) << t;
        }
        EXPECT_EQ(YuvToRgb444(16, 128, 128, t), 0) << t;
        EXPECT_EQ(YuvToRgb444(235, 128, 128, t), 0xFFF) << t;
    }
    const uint16_t red = YuvToRgb565(81, 90, 240, 0);
    EXPECT_EQ(red >> 11, 31);
    EXPECT_LE((red >> 5) & 63, 1);
    EXPECT_LE(red & 31, 1);
    EXPECT_EQ(YuvToRgb444(81, 90, 240, 0) >> 8, 15);
}

TEST(ColorConvert, PixelsMatchTheDoubleReference) {
    // A sweep of the whole cube, every threshold of both tables.
    for (int y = 0; y < 256; y += 7)
        for (int cb = 0; cb < 256; cb += 11)
            for (int cr = 0; cr < 256; cr += 13)
                for (int i = 0; i < 16; ++i) {
                    ASSERT_EQ(YuvToRgb565(y, cb, cr, kD565[i]), Ref565(y, cb, cr, kD565[i]))
                        << y << " " << cb << " " << cr << " t" << kD565[i];
                    ASSERT_EQ(YuvToRgb444(y, cb, cr, kD444[i]), Ref444(y, cb, cr, kD444[i]))
                        << y << " " << cb << " " << cr << " t" << kD444[i];
                }
    // Over a 4 x 4 tile the dither averages to the true colour: within half a
    // step of BT.601's own equations (R = 1.164 (Y-16) + 1.596 (Cr-128)).
    for (int y : {60, 100, 180})
        for (int cr : {130, 150}) {
            double sum = 0;
            for (int i = 0; i < 16; ++i)
                sum += YuvToRgb565(y, 128, cr, kD565[i]) >> 11;
            const double bt601 = (1.164 * (y - 16) + 1.596 * (cr - 128)) / 8;
            EXPECT_NEAR(sum / 16, bt601, 0.7) << y << " " << cr;
        }
}

// Synthetic planes: every pixel distinct, rows stored bottom-up with a
// padded stride, as the decoder describes them.
struct Picture {
    int w, h;
    std::vector<uint8_t> y, cb, cr;
    int ys, cs;
    YuvPlanes planes;
    Picture(int w_, int h_) : w(w_), h(h_) {
        ys = w + 5;
        cs = (w + 1) / 2 + 3;
        y.assign(static_cast<size_t>(ys) * h, 0);
        cb.assign(static_cast<size_t>(cs) * ((h + 1) / 2), 0);
        cr = cb;
        for (int j = 0; j < h; ++j)
            for (int c = 0; c < w; ++c)
                y[static_cast<size_t>(j) * ys + c] = static_cast<uint8_t>(16 + (c * 37 + j * 11) % 220);
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = static_cast<uint8_t>(40 + (i * 29) % 180);
            cr[i] = static_cast<uint8_t>(60 + (i * 53) % 160);
        }
        planes.width = static_cast<uint32_t>(w);
        planes.height = static_cast<uint32_t>(h);
        planes.yStride = ys;
        planes.uvStride = cs;
        planes.y = y.data();
        planes.cb = cb.data();
        planes.cr = cr.data();
    }
    // The pixel in decoding order: column c, row j from the bottom.
    void At(int c, int j, int& Y, int& Cb, int& Cr) const {
        Y = y[static_cast<size_t>(j) * ys + c];
        Cb = cb[static_cast<size_t>(j / 2) * cs + c / 2];
        Cr = cr[static_cast<size_t>(j / 2) * cs + c / 2];
    }
};

// The display's point mapping from the logical (landscape) screen to the
// frame of W x H pixels.
void ToFrame(int rotate, int W, int H, int x, int y, int& fx, int& fy) {
    switch (rotate) {
    case 1: fx = y; fy = H - 1 - x; break;
    case 2: fx = W - 1 - x; fy = H - 1 - y; break;
    case 3: fx = W - 1 - y; fy = x; break;
    default: fx = x; fy = y; break;
    }
}

constexpr uint16_t kSentinel = 0xA5A5;

// The reference frame: the picture upright and centred on the logical
// screen, each pixel (scale x scale) placed through the point mapping.
std::vector<uint16_t> Reference(const Picture& p, int W, int H, int rotate, bool is444, int scale) {
    std::vector<uint16_t> out(static_cast<size_t>(W) * H, kSentinel);
    const int VW = (rotate & 1) ? H : W, VH = (rotate & 1) ? W : H;
    const int ox = (VW - p.w * scale) / 2, oy = (VH - p.h * scale) / 2;
    for (int r = 0; r < p.h; ++r)
        for (int c = 0; c < p.w; ++c) {
            const int j = p.h - 1 - r;  // decoding order
            int Y, Cb, Cr;
            p.At(c, j, Y, Cb, Cr);
            const uint16_t v = is444 ? Ref444(Y, Cb, Cr, kD444[(c & 3) + 4 * (j & 3)])
                                     : Ref565(Y, Cb, Cr, kD565[(c & 3) + 4 * (j & 3)]);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    int fx, fy;
                    ToFrame(rotate, W, H, ox + c * scale + dx, oy + r * scale + dy, fx, fy);
                    out[static_cast<size_t>(fy) * W + fx] = v;
                }
        }
    return out;
}

TEST(ColorConvert, FramesMatchTheReferenceInEveryRotationAndSize) {
    // Margins even in both directions, so the centring is exact.
    struct Case {
        int pw, ph, W, H;
    } cases[] = {{16, 8, 40, 30}, {16, 8, 30, 40}, {10, 6, 40, 30}, {15, 7, 41, 31}, {8, 8, 40, 40}};
    for (const Case& k : cases) {
        const Picture p(k.pw, k.ph);
        for (int rotate = 0; rotate < 4; ++rotate)
            for (int format = 0; format < 2; ++format)
                for (int doubled = 0; doubled < 2; ++doubled) {
                    const bool is444 = format == 1;
                    const int scale = doubled && !is444 ? 2 : 1;
                    // Skip the cases whose margins are odd (rounding is free).
                    const int VW = (rotate & 1) ? k.H : k.W, VH = (rotate & 1) ? k.W : k.H;
                    if ((VW - k.pw * scale) % 2 != 0 || (VH - k.ph * scale) % 2 != 0 ||
                        k.pw * scale > VW || k.ph * scale > VH)
                        continue;
                    // A target with a padded row.
                    const int pitchPx = k.W + 3;
                    std::vector<uint16_t> target(static_cast<size_t>(pitchPx) * k.H, kSentinel);
                    ssPixelTarget t{reinterpret_cast<uint8_t*>(target.data()), pitchPx * 2, k.W, k.H};
                    ConvertFrame(p.planes, k.pw, k.ph, t, rotate,
                                 is444 ? ssPixelFormat::Rgb444 : ssPixelFormat::Rgb565, doubled != 0);
                    const auto want = Reference(p, k.W, k.H, rotate, is444, scale);
                    for (int y = 0; y < k.H; ++y)
                        for (int x = 0; x < k.W; ++x)
                            ASSERT_EQ(target[static_cast<size_t>(y) * pitchPx + x],
                                      want[static_cast<size_t>(y) * k.W + x])
                                << "picture " << k.pw << "x" << k.ph << " target " << k.W << "x" << k.H
                                << " rotation " << rotate << (is444 ? " 444" : " 565")
                                << (doubled ? " doubled" : "") << " at " << x << "," << y;
                    for (int y = 0; y < k.H; ++y)
                        for (int x = k.W; x < pitchPx; ++x)
                            ASSERT_EQ(target[static_cast<size_t>(y) * pitchPx + x], kSentinel);
                }
    }
}

TEST(ColorConvert, OddMarginsStayInsideAndQuarterTurnsMirror) {
    for (int rotate = 0; rotate < 4; ++rotate) {
        const Picture p(15, 7);
        std::vector<uint16_t> target(static_cast<size_t>(31) * 30, kSentinel);
        ssPixelTarget t{reinterpret_cast<uint8_t*>(target.data()), 62, 31, 30};
        ConvertFrame(p.planes, 15, 7, t, rotate, ssPixelFormat::Rgb565, false);
        int written = 0;
        for (uint16_t v : target)
            written += v != kSentinel;
        EXPECT_EQ(written, 15 * 7) << rotate;
    }
    // Rotations 1 and 3 are each other turned over: frame (x, y) under 1
    // shows what (W-1-x, H-1-y) shows under 3; likewise 0 and 2.
    const Picture p(16, 8);
    std::vector<std::vector<uint16_t>> byRotation;
    for (int rotate = 0; rotate < 4; ++rotate) {
        std::vector<uint16_t> target(static_cast<size_t>(30) * 30, kSentinel);
        ssPixelTarget t{reinterpret_cast<uint8_t*>(target.data()), 60, 30, 30};
        ConvertFrame(p.planes, 16, 8, t, rotate, ssPixelFormat::Rgb565, false);
        byRotation.push_back(target);
    }
    for (int pair = 0; pair < 2; ++pair)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(byRotation[pair][static_cast<size_t>(y) * 30 + x],
                          byRotation[pair + 2][static_cast<size_t>(29 - y) * 30 + (29 - x)])
                    << pair << " " << x << "," << y;
    EXPECT_NE(byRotation[1], byRotation[3]);
}

// A picture larger than the target, shrunk whole with its aspect kept: the
// shown size is the picture times the smaller of the two fits, rounded;
// shown column x (row r from the top) shows the source column (row) under
// its centre, floor((x + 1/2) w / shown width); each shown pixel is
// dithered by its own place (rows counted from the bottom), and the rest
// of the target is untouched.
std::vector<uint16_t> FittedReference(const Picture& p, int W, int H, int rotate, bool is444, int& dw, int& dh)
{
    std::vector<uint16_t> out(static_cast<size_t>(W) * H, kSentinel);
    const int VW = (rotate & 1) ? H : W, VH = (rotate & 1) ? W : H;
    const double f = std::min(static_cast<double>(VW) / p.w, static_cast<double>(VH) / p.h);
    dw = std::min(VW, static_cast<int>(std::lround(p.w * f)));
    dh = std::min(VH, static_cast<int>(std::lround(p.h * f)));
    // Centred on the target as it lies in the frame (odd margins round the
    // same way in every rotation).
    const int fw = (rotate & 1) ? dh : dw, fh = (rotate & 1) ? dw : dh;
    const int fx0 = (W - fw) / 2, fy0 = (H - fh) / 2;
    for (int r = 0; r < dh; ++r)
        for (int x = 0; x < dw; ++x) {
            const int c = static_cast<int>(std::floor((x + 0.5) * p.w / dw));
            const int j = p.h - 1 - static_cast<int>(std::floor((r + 0.5) * p.h / dh));
            const int shownJ = dh - 1 - r;
            int Y, Cb, Cr;
            p.At(c, j, Y, Cb, Cr);
            const int t = (x & 3) + 4 * (shownJ & 3);
            int fx, fy;
            ToFrame(rotate, fw, fh, x, r, fx, fy);
            out[static_cast<size_t>(fy0 + fy) * W + fx0 + fx] = is444 ? Ref444(Y, Cb, Cr, kD444[t]) : Ref565(Y, Cb, Cr, kD565[t]);
        }
    return out;
}

TEST(ColorConvert, APictureLargerThanTheTargetIsShrunkWholeKeepingItsAspect)
{
    // The movies' 304 x 224 on the 240 x 240 screen (bound by the width),
    // a picture bound by the height, one bound by both equally.
    struct Case {
        int pw, ph, W, H, shownW, shownH;  // shown size upright (rotation 0)
    } cases[] = {{304, 224, 240, 240, 240, 177}, {64, 48, 80, 30, 40, 30}, {64, 48, 32, 24, 32, 24}};
    for (const Case& k : cases) {
        const Picture p(k.pw, k.ph);
        for (int rotate = 0; rotate < 4; ++rotate)
            for (int format = 0; format < 2; ++format)
                for (int doubled = 0; doubled < 2; ++doubled) {
                    SCOPED_TRACE(testing::Message() << "picture " << k.pw << "x" << k.ph << " target " << k.W << "x"
                                                    << k.H << " rotation " << rotate << " format " << format
                                                    << " doubled " << doubled);
                    const bool is444 = format == 1;
                    const int pitchPx = k.W + 3;
                    std::vector<uint16_t> target(static_cast<size_t>(pitchPx) * k.H + 8, kSentinel);
                    ssPixelTarget t{reinterpret_cast<uint8_t*>(target.data()), pitchPx * 2, k.W, k.H};
                    ConvertFrame(p.planes, k.pw, k.ph, t, rotate,
                                 is444 ? ssPixelFormat::Rgb444 : ssPixelFormat::Rgb565, doubled != 0);
                    int dw = 0, dh = 0;
                    const auto want = FittedReference(p, k.W, k.H, rotate, is444, dw, dh);
                    if (rotate == 0) {
                        EXPECT_EQ(dw, k.shownW);
                        EXPECT_EQ(dh, k.shownH);
                    }
                    for (int y = 0; y < k.H; ++y)
                        for (int x = 0; x < k.W; ++x)
                            ASSERT_EQ(target[static_cast<size_t>(y) * pitchPx + x],
                                      want[static_cast<size_t>(y) * k.W + x])
                                << " at " << x << "," << y;
                    for (int y = 0; y < k.H; ++y)
                        for (int x = k.W; x < pitchPx; ++x)
                            ASSERT_EQ(target[static_cast<size_t>(y) * pitchPx + x], kSentinel);
                    for (size_t i = static_cast<size_t>(pitchPx) * k.H; i < target.size(); ++i)
                        ASSERT_EQ(target[i], kSentinel) << "written past the target";
                }
    }
    // Doubled where only the single size fits: single size, centred.
    const Picture p(30, 20);
    std::vector<uint16_t> target(static_cast<size_t>(40) * 30, kSentinel);
    ssPixelTarget t{reinterpret_cast<uint8_t*>(target.data()), 80, 40, 30};
    ConvertFrame(p.planes, 30, 20, t, 0, ssPixelFormat::Rgb565, true);
    EXPECT_EQ(target, Reference(p, 40, 30, 0, false, 1));
}

TEST(ColorConvert, ImageConversionIsUndithered) {
    const Picture p(8, 4);
    std::vector<uint16_t> img(8 * 4);
    ConvertFrameToImage(p.planes, 8, 4, reinterpret_cast<uint8_t*>(img.data()), 16);
    for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 8; ++c) {
            int Y, Cb, Cr;
            p.At(c, j, Y, Cb, Cr);
            double r, g, b;
            Channels(Y, Cb, Cr, r, g, b);
            auto q = [](double v, int shift, int max) {
                const int o = static_cast<int>(std::floor(std::floor(v) / (1 << shift)));
                return o < 0 ? 0 : (o > max ? max : o);
            };
            EXPECT_EQ(img[static_cast<size_t>(j) * 8 + c], q(r, 3, 31) << 11 | q(g, 2, 63) << 5 | q(b, 3, 31));
        }
}

}  // namespace
