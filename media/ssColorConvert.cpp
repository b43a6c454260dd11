#include "media/ssColorConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

const int32_t Dither565Table[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
const int32_t Dither444Table[16] = {0, 8, 3, 11, 12, 4, 15, 7, 3, 11, 0, 8, 14, 7, 12, 4};

namespace {

// The chroma terms of one 2 x 2 block, each the 8-bit value times 8192.
struct Chroma {
    int32_t r, g, b;
};

inline Chroma ChromaTerms(int cb, int cr) {
    const int32_t d = cb - 128, e = cr - 128;
    return {13123 * e, -6686 * e - 3218 * d, 16591 * d};
}

inline int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

struct Px565 {
    static inline uint16_t Convert(int y, const Chroma& k, int32_t t) {
        const int32_t c = 9576 * (y - 16);
        const int32_t R = c + k.r, G = c + k.g, B = c + k.b;
        const int32_t r = Clamp((R >> 16) + (t < ((R >> 13) & 7) ? 1 : 0), 31);
        const int32_t g = Clamp((G >> 15) + (t < ((G >> 13) & 3) ? 1 : 0), 63);
        const int32_t b = Clamp((B >> 16) + (t < ((B >> 13) & 7) ? 1 : 0), 31);
        return static_cast<uint16_t>(r << 11 | g << 5 | b);
    }
    static constexpr const int32_t* kDither = Dither565Table;
};

struct Px444 {
    static inline uint16_t Convert(int y, const Chroma& k, int32_t t) {
        const int32_t c = 9576 * (y - 16);
        const int32_t R = c + k.r, G = c + k.g, B = c + k.b;
        const int32_t r = Clamp((R >> 17) + (t < ((R >> 13) & 15) ? 1 : 0), 15);
        const int32_t g = Clamp((G >> 17) + (t < ((G >> 13) & 15) ? 1 : 0), 15);
        const int32_t b = Clamp((B >> 17) + (t < ((B >> 13) & 15) ? 1 : 0), 15);
        return static_cast<uint16_t>(r << 8 | g << 4 | b);
    }
    static constexpr const int32_t* kDither = Dither444Table;
};

inline void Store(uint16_t* p, uint16_t v) { *p = v; }
inline void Store2(uint16_t* p, uint16_t a, uint16_t b) {
    const uint32_t w = static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 16;
    std::memcpy(p, &w, 4);
}

// Where the shown picture goes: vc x vr pixels (before scaling), centred.
struct Placement {
    int vc = 0, vr = 0;  // shown columns and rows
    uint16_t* origin = nullptr;  // where shown pixel (0, 0) goes
    int32_t colStep = 0, rowStep = 0;  // pixels between neighbours
};

// Shown pixel (c, j), j counted from the bottom, goes to the area-local
// position (before scaling):
//   0: (c, vr-1-j)  1: (vr-1-j, vc-1-c)  2: (vc-1-c, j)  3: (j, c)
// which puts the picture upright on the logical screen for each rotation.
Placement Place(int vc, int vr, const ssPixelTarget& t, int rotate, int scale) {
    Placement p;
    const bool quarter = (rotate & 1) != 0;
    p.vc = vc;
    p.vr = vr;
    const int aw = (quarter ? p.vr : p.vc) * scale;
    const int ah = (quarter ? p.vc : p.vr) * scale;
    const int ox = (t.width - aw) / 2, oy = (t.height - ah) / 2;
    const int32_t pitch = t.pitch / 2;
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint16_t*>(t.pixels) + static_cast<intptr_t>(oy + y * scale) * pitch +
               (ox + x * scale);
    };
    switch (rotate & 3) {
    case 0:
        p.origin = at(0, p.vr - 1);
        p.colStep = scale;
        p.rowStep = -scale * pitch;
        break;
    case 1:
        p.origin = at(p.vr - 1, p.vc - 1);
        p.colStep = -scale * pitch;
        p.rowStep = -scale;
        break;
    case 2:
        p.origin = at(p.vc - 1, 0);
        p.colStep = -scale;
        p.rowStep = scale * pitch;
        break;
    default:
        p.origin = at(0, 0);
        p.colStep = scale * pitch;
        p.rowStep = scale;
        break;
    }
    return p;
}

// One frame routine per rotation and size. The steps are loop constants; in
// rotation 0 two pixels go out in one 32-bit store.
template <class Px, int Rotate, bool Doubled>
void ConvertT(const YuvPlanes& in, const Placement& p, int32_t pitch) {
    constexpr int kScale = Doubled ? 2 : 1;
    for (int jj = 0; jj < p.vr; ++jj) {
        const int j = jj;
        const uint8_t* ys = in.y + static_cast<intptr_t>(j) * in.yStride;
        const uint8_t* cbs = in.cb + static_cast<intptr_t>(j >> 1) * in.uvStride;
        const uint8_t* crs = in.cr + static_cast<intptr_t>(j >> 1) * in.uvStride;
        const int32_t* dither = Px::kDither + 4 * (j & 3);
        uint16_t* row = p.origin + static_cast<intptr_t>(jj) * p.rowStep;
        int cc = 0;
        int c = 0;
        if (Rotate == 0 && !Doubled) {
            // Pairs sharing one chroma sample.
            for (; cc + 1 < p.vc; cc += 2, c += 2) {
                const Chroma k = ChromaTerms(cbs[c >> 1], crs[c >> 1]);
                Store2(row + cc, Px::Convert(ys[c], k, dither[c & 3]),
                       Px::Convert(ys[c + 1], k, dither[(c + 1) & 3]));
            }
            if (cc < p.vc) {
                const Chroma k = ChromaTerms(cbs[c >> 1], crs[c >> 1]);
                Store(row + cc, Px::Convert(ys[c], k, dither[c & 3]));
            }
            continue;
        }
        for (; cc < p.vc; ++cc, ++c) {
            const Chroma k = ChromaTerms(cbs[c >> 1], crs[c >> 1]);
            const uint16_t v = Px::Convert(ys[c], k, dither[c & 3]);
            uint16_t* d = row + static_cast<intptr_t>(cc) * (Rotate == 0 ? kScale : p.colStep);
            if (Doubled) {
                // The 2 x 2 block lies right of and below d in every rotation.
                Store2(d, v, v);
                Store2(d + pitch, v, v);
            } else {
                Store(d, v);
            }
        }
    }
}

// A picture larger than the target, shrunk to fit it: each shown pixel
// takes the source pixel under its centre (`cols` and `rows` give them, rows
// in decoding order), dithered by its own place on the screen.
template <class Px, int Rotate>
void ConvertFittedT(const YuvPlanes& in, const Placement& p, const int* cols, const int* rows) {
    const int32_t colStep = Rotate == 0 ? 1 : p.colStep;
    for (int jj = 0; jj < p.vr; ++jj) {
        const int j = rows[jj];
        const uint8_t* ys = in.y + static_cast<intptr_t>(j) * in.yStride;
        const uint8_t* cbs = in.cb + static_cast<intptr_t>(j >> 1) * in.uvStride;
        const uint8_t* crs = in.cr + static_cast<intptr_t>(j >> 1) * in.uvStride;
        const int32_t* dither = Px::kDither + 4 * (jj & 3);
        uint16_t* row = p.origin + static_cast<intptr_t>(jj) * p.rowStep;
        for (int cc = 0; cc < p.vc; ++cc) {
            const int c = cols[cc];
            const Chroma k = ChromaTerms(cbs[c >> 1], crs[c >> 1]);
            Store(row + static_cast<intptr_t>(cc) * colStep, Px::Convert(ys[c], k, dither[cc & 3]));
        }
    }
}

using FittedRoutine = void (*)(const YuvPlanes&, const Placement&, const int*, const int*);

template <class Px>
FittedRoutine PickFitted(int rotate) {
    switch (rotate & 3) {
    case 0: return ConvertFittedT<Px, 0>;
    case 1: return ConvertFittedT<Px, 1>;
    case 2: return ConvertFittedT<Px, 2>;
    default: return ConvertFittedT<Px, 3>;
    }
}

// Shrinks a width x height picture to fit `across` x `down`, keeping its
// aspect, and converts it: the source column under each shown column's
// centre, and likewise the rows, counted from the picture's top.
void ConvertFitted(const YuvPlanes& planes, int width, int height, const ssPixelTarget& target,
                   int rotate, ssPixelFormat format, int across, int down) {
    int vc = across, vr = down;
    if (static_cast<int64_t>(width) * down >= static_cast<int64_t>(height) * across)
        vr = static_cast<int>((static_cast<int64_t>(height) * across + width / 2) / width);
    else
        vc = static_cast<int>((static_cast<int64_t>(width) * down + height / 2) / height);
    vc = std::clamp(vc, 1, across);
    vr = std::clamp(vr, 1, down);
    std::vector<int> cols(static_cast<size_t>(vc)), rows(static_cast<size_t>(vr));
    for (int cc = 0; cc < vc; ++cc)
        cols[static_cast<size_t>(cc)] = static_cast<int>((2 * static_cast<int64_t>(cc) + 1) * width / (2 * vc));
    for (int jj = 0; jj < vr; ++jj) {
        const int fromTop = vr - 1 - jj;
        const int sourceFromTop = static_cast<int>((2 * static_cast<int64_t>(fromTop) + 1) * height / (2 * vr));
        rows[static_cast<size_t>(jj)] = height - 1 - sourceFromTop;
    }
    const Placement p = Place(vc, vr, target, rotate, 1);
    const FittedRoutine r =
        format == ssPixelFormat::Rgb444 ? PickFitted<Px444>(rotate) : PickFitted<Px565>(rotate);
    r(planes, p, cols.data(), rows.data());
}

using Routine = void (*)(const YuvPlanes&, const Placement&, int32_t);

template <class Px, bool Doubled>
Routine Pick(int rotate) {
    switch (rotate & 3) {
    case 0: return ConvertT<Px, 0, Doubled>;
    case 1: return ConvertT<Px, 1, Doubled>;
    case 2: return ConvertT<Px, 2, Doubled>;
    default: return ConvertT<Px, 3, Doubled>;
    }
}

}  // namespace

uint16_t YuvToRgb565(int y, int cb, int cr, int32_t t) {
    return Px565::Convert(y, ChromaTerms(cb, cr), t);
}

uint16_t YuvToRgb444(int y, int cb, int cr, int32_t t) {
    return Px444::Convert(y, ChromaTerms(cb, cr), t);
}

void ConvertFrame(const YuvPlanes& planes, int width, int height, const ssPixelTarget& target,
                  int rotate, ssPixelFormat format, bool doubled) {
    if (planes.y == nullptr || planes.cb == nullptr || planes.cr == nullptr ||
        target.pixels == nullptr || width <= 0 || height <= 0 || target.width <= 0 ||
        target.height <= 0 || target.pitch < target.width * 2)
        return;
    const bool quarter = (rotate & 1) != 0;
    const int across = quarter ? target.height : target.width;  // target extent along picture rows
    const int down = quarter ? target.width : target.height;
    auto fits = [&](int scale) { return width * scale <= across && height * scale <= down; };
    // Doubled only when the doubled picture fits; a picture larger than the
    // target is shrunk to fit it whole.
    const bool twice = doubled && format == ssPixelFormat::Rgb565 && fits(2);
    if (!fits(1)) {
        ConvertFitted(planes, width, height, target, rotate, format, across, down);
        return;
    }
    const Placement p = Place(width, height, target, rotate, twice ? 2 : 1);
    const int32_t pitch = target.pitch / 2;
    Routine r;
    if (format == ssPixelFormat::Rgb444)
        r = Pick<Px444, false>(rotate);
    else if (twice)
        r = Pick<Px565, true>(rotate);
    else
        r = Pick<Px565, false>(rotate);
    r(planes, p, pitch);
}

void ConvertFrameToImage(const YuvPlanes& planes, int width, int height, uint8_t* pixels,
                         int32_t pitch) {
    if (planes.y == nullptr || planes.cb == nullptr || planes.cr == nullptr || pixels == nullptr)
        return;
    for (int j = 0; j < height; ++j) {
        const uint8_t* ys = planes.y + static_cast<intptr_t>(j) * planes.yStride;
        const uint8_t* cbs = planes.cb + static_cast<intptr_t>(j >> 1) * planes.uvStride;
        const uint8_t* crs = planes.cr + static_cast<intptr_t>(j >> 1) * planes.uvStride;
        uint8_t* row = pixels + static_cast<intptr_t>(j) * pitch;
        for (int c = 0; c < width; ++c) {
            const Chroma k = ChromaTerms(cbs[c >> 1], crs[c >> 1]);
            const int32_t v = 9576 * (ys[c] - 16);
            const int32_t r = Clamp((v + k.r) >> 16, 31);
            const int32_t g = Clamp((v + k.g) >> 15, 63);
            const int32_t b = Clamp((v + k.b) >> 16, 31);
            const uint16_t px = static_cast<uint16_t>(r << 11 | g << 5 | b);
            std::memcpy(row + c * 2, &px, 2);
        }
    }
}
