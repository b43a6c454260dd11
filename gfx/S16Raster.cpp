// The rasteriser of the 16-bit display: flat and textured convex polygons
// scanned with 16.16 edge walkers, span fillers for each span mode, 8-bit
// targets, solid and dashed lines, perspective-corrected quads, and the
// primitive dispatch of DrawPrimitive.
//
// Positions are 64-bit while walking so that no slope or step can overflow;
// texel coordinates are stepped modulo 2^32, which is all the wrap masks
// look at.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gfx/ssDisplayS16.h"

namespace s16 {

namespace {

// Whole pixel at or after a 16.16 position.
inline int64_t CeilFx(int64_t x) { return (x + 0xFFFF) >> 16; }

// A slope no real edge comes near (2^28 pixels a row). With at most 2^17
// rows from 32-bit positions it keeps every walked x below 2^62.
constexpr int64_t kMaxSlope = int64_t{1} << 44;

// d / dy in 16.16 (d and dy 16.16, dy > 0). An edge covering one row uses a
// 32-bit reciprocal, longer ones a 64-bit division.
inline int64_t EdgeSlope(int64_t d, int64_t dy, bool oneRow)
{
    int64_t s;
    if (oneRow && dy < (int64_t{1} << 30)) {
        const uint32_t recip = 0x40000000u / static_cast<uint32_t>(dy);
        s = (d * static_cast<int64_t>(recip)) >> 14;
    } else {
        s = (d * 65536) / dy;
    }
    return std::clamp(s, -kMaxSlope, kMaxSlope);
}

// Modular 16.16 product shifted down: only the low 32 bits are kept, which
// are exact for texel coordinates.
inline uint64_t MulMod(int64_t a, int64_t b)
{
    return static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
}

// n / d without the one overflowing case (the most negative value by -1).
inline int64_t SafeDiv(int64_t n, int64_t d)
{
    if (d == -1)
        return static_cast<int64_t>(0 - static_cast<uint64_t>(n));
    return n / d;
}

inline uint32_t MulShift16Mod(int64_t a, int64_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * static_cast<uint64_t>(b)) >> 16);
}

struct Edge {
    int64_t x = 0;
    int64_t dx = 0;
    uint32_t u = 0;     // texel coordinates, modulo 2^32
    uint32_t du = 0;
    uint32_t v = 0;
    uint32_t dv = 0;
    int64_t y = 0;      // first row
    int64_t rows = 0;
};

// Sets up the edge a -> b; false when it covers no pixel row.
template <bool Textured>
inline __attribute__((always_inline)) bool SetupEdge(Edge& e, const ssScreenVertex& a, const ssScreenVertex& b)
{
    const int64_t ys = CeilFx(a.sy);
    const int64_t ye = CeilFx(b.sy);
    if (ye - ys < 1)
        return false;
    const int64_t dy = int64_t{b.sy} - a.sy;
    const bool oneRow = ye - ys == 1;
    const int64_t pre = ys * 65536 - a.sy;      // 0 .. 0xFFFF
    e.y = ys;
    e.rows = ye - ys;
    e.dx = EdgeSlope(int64_t{b.sx} - a.sx, dy, oneRow);
    e.x = a.sx + ((pre * e.dx) >> 16);
    if constexpr (Textured) {
        const int64_t du = EdgeSlope(int64_t{b.u} - a.u, dy, oneRow);
        const int64_t dv = EdgeSlope(int64_t{b.v} - a.v, dy, oneRow);
        e.du = static_cast<uint32_t>(du);
        e.dv = static_cast<uint32_t>(dv);
        e.u = static_cast<uint32_t>(a.u) + MulShift16Mod(pre, du);
        e.v = static_cast<uint32_t>(a.v) + MulShift16Mod(pre, dv);
    }
    return true;
}

// Moves an edge k rows down: the sums of k single steps (texel
// coordinates modulo 2^32).
inline void StepEdge(Edge& e, int64_t k)
{
    e.x += k * e.dx;
    e.u += static_cast<uint32_t>(k) * e.du;
    e.v += static_cast<uint32_t>(k) * e.dv;
}

// Walks a convex polygon from its top vertex with a left walker going
// forwards through the list and a right walker going backwards, calling
// seg(y, rows, left, right, colour) for each run of rows between the same
// two edges, rows above the surface left out and none at or below the clip
// bottom; `left` and `right` are the edges at row y.
template <bool Textured, class SegFn>
void WalkSegments(const Surface& s, const ssScreenVertex* const* v, int n, SegFn&& seg)
{
    if (n < 3 || v == nullptr || s.pixels == nullptr)
        return;
    int top = 0;
    int bottom = 0;
    for (int i = 1; i < n; ++i) {
        if (v[i]->sy < v[top]->sy)
            top = i;
        if (v[i]->sy > v[bottom]->sy)
            bottom = i;
    }
    Edge L, R;
    int li = top;
    int ri = top;
    int firstLeft = -1;
    auto nextLeft = [&]() {
        while (li != bottom) {
            const int from = li;
            li = li + 1 == n ? 0 : li + 1;
            if (SetupEdge<Textured>(L, *v[from], *v[li])) {
                if (firstLeft < 0)
                    firstLeft = from;
                return true;
            }
        }
        return false;
    };
    auto nextRight = [&]() {
        while (ri != bottom) {
            const int from = ri;
            ri = ri == 0 ? n - 1 : ri - 1;
            if (SetupEdge<false>(R, *v[from], *v[ri]))
                return true;
        }
        return false;
    };
    if (!nextLeft() || !nextRight())
        return;
    const uint32_t colour = v[firstLeft]->attr[0];
    int64_t y = L.y;
    const int64_t bottomRow = std::min<int64_t>(s.clipBottom, s.height);
    while (y < bottomRow) {
        const int64_t rows = std::min({L.rows, R.rows, bottomRow - y});
        const int64_t above = y < 0 ? std::min(-y, rows) : 0;
        if (above > 0) {
            StepEdge(L, above);
            StepEdge(R, above);
        }
        if (rows > above) {
            seg(y + above, rows - above, L, R, colour);
            StepEdge(L, rows - above);
            StepEdge(R, rows - above);
        }
        y += rows;
        L.rows -= rows;
        R.rows -= rows;
        if (L.rows <= 0 && !nextLeft())
            break;
        if (R.rows <= 0 && !nextRight())
            break;
    }
}

// The same, calling row(y, left, right, colour) for each row.
template <bool Textured, class RowFn>
void WalkPolygon(const Surface& s, const ssScreenVertex* const* v, int n, RowFn&& row)
{
    WalkSegments<Textured>(s, v, n,
                 [&](int64_t y0, int64_t rows, const Edge& left, const Edge& right, uint32_t colour) {
                     Edge L = left, R = right;
                     const int end = static_cast<int>(y0 + rows);
                     for (int y = static_cast<int>(y0); y < end; ++y) {
                         row(y, L, R, colour);
                         L.x += L.dx;
                         L.u += L.du;
                         L.v += L.dv;
                         R.x += R.dx;
                     }
                 });
}

// Pixel columns [xs, xe) of a row between two edges, cut at the right clip
// limit and the surface; false when empty. `xCeil` is the unclamped start.
inline bool RowSpan(const Surface& s, const Edge& L, const Edge& R, int64_t& xCeil, int& xs,
                    int& xe)
{
    const int64_t right = std::min<int64_t>(s.clipRight, s.width);
    int64_t a = CeilFx(L.x);
    int64_t b = CeilFx(R.x);
    xCeil = a;
    if (a >= right)
        return false;
    if (b > right)
        b = right;
    if (a < 0)
        a = 0;
    if (b <= a)
        return false;
    xs = static_cast<int>(a);
    xe = static_cast<int>(b);
    return true;
}

inline uint32_t TexelIndex(uint32_t u, uint32_t v, const SpanTexture& t)
{
    return (((v & t.vMask) >> 16) << t.log2Width) + ((u & t.uMask) >> 16);
}

// u, v at the first drawn pixel of a span: stepped from the left edge to
// ceil(x), then on to a start moved right by the surface's left edge.
inline void SpanStart(const Edge& L, int64_t xCeil, int xs, int32_t du, int32_t dv, uint32_t& u,
                      uint32_t& v)
{
    const int64_t pre = xCeil * 65536 - L.x;
    u = L.u + MulShift16Mod(pre, du);
    v = L.v + MulShift16Mod(pre, dv);
    const uint64_t skip = static_cast<uint64_t>(xs - xCeil);
    u += static_cast<uint32_t>(skip * static_cast<uint32_t>(du));
    v += static_cast<uint32_t>(skip * static_cast<uint32_t>(dv));
}

// Sets bits [xs, xe) of row y of the cover (xs < xe).
inline void MarkCover(const Cover& c, int y, int xs, int xe)
{
    uint64_t* row = c.bits + static_cast<ptrdiff_t>(y) * c.words;
    int w = xs >> 6;
    const int last = (xe - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (xs & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - ((xe - 1) & 63));
    if (w == last) {
        row[w] |= head & tail;
        return;
    }
    row[w++] |= head;
    for (; w < last; ++w)
        row[w] = ~uint64_t{0};
    row[last] |= tail;
}

// True when bits [xs, xe) of row y of the cover are all set (xs < xe).
inline bool CoverSet(const Cover& c, int y, int xs, int xe)
{
    const uint64_t* row = c.bits + static_cast<ptrdiff_t>(y) * c.words;
    int w = xs >> 6;
    const int last = (xe - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (xs & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - ((xe - 1) & 63));
    if (w == last)
        return (row[w] & head & tail) == (head & tail);
    if ((row[w++] & head) != head)
        return false;
    for (; w < last; ++w)
        if (row[w] != ~uint64_t{0})
            return false;
    return (row[last] & tail) == tail;
}

// Calls run(a, b) for every stretch [a, b) of [xs, xe) in row y whose cover
// bits are clear, left to right.
template <class Run>
inline void ClearRuns(const Cover& c, int y, int xs, int xe, Run&& run)
{
    const uint64_t* row = c.bits + static_cast<ptrdiff_t>(y) * c.words;
    int x = xs;
    while (x < xe) {
        int w = x >> 6;
        // The first clear bit at or after x (the bits shifted in are masked
        // off).
        const uint64_t clear = ~(row[w] >> (x & 63)) & (~uint64_t{0} >> (x & 63));
        if (clear == 0) {
            x = (w + 1) << 6;
            continue;
        }
        x += __builtin_ctzll(clear);
        if (x >= xe)
            return;
        const int a = x;
        // The first set bit after it, or the end.
        w = x >> 6;
        uint64_t set = row[w] >> (x & 63);
        while (set == 0) {
            x = (w + 1) << 6;
            if (x >= xe)
                break;
            set = row[++w];
        }
        if (set != 0)
            x += __builtin_ctzll(set);
        run(a, std::min(x, xe));
    }
}

// True when [xs, xe) of row y lies in the row's longest marked run.
inline bool InCoverRun(const Cover& c, int y, int xs, int xe)
{
    return c.runs != nullptr && xs >= c.runs[2 * y] && xe <= c.runs[2 * y + 1];
}

// The first x in [x, end) whose cover bit in `row` is `set`, or end.
inline int NextBit(const uint64_t* row, int x, int end, bool set)
{
    while (x < end) {
        const int w = x >> 6;
        const uint64_t word = set ? row[w] : ~row[w];
        const uint64_t from = word >> (x & 63);
        if (from != 0)
            return std::min(end, x + __builtin_ctzll(from));
        x = (w + 1) << 6;
    }
    return end;
}

}  // namespace

void FindCoverRuns(const Cover& c, int width, int32_t* runs)
{
    for (int y = 0; y < c.rows; ++y) {
        const uint64_t* row = c.bits + static_cast<ptrdiff_t>(y) * c.words;
        int bestA = 0, bestB = 0;
        for (int x = 0; x < width;) {
            const int a = NextBit(row, x, width, true);
            const int b = NextBit(row, a, width, false);
            if (b - a > bestB - bestA) {
                bestA = a;
                bestB = b;
            }
            x = b;
        }
        runs[2 * y] = bestA;
        runs[2 * y + 1] = bestB;
    }
}

bool CoveredBox(const Surface& s, const ssScreenVertex* const* v, int count)
{
    const Cover* c = s.cover;
    if (c == nullptr || c->mode != kCoverUnder || count < 1)
        return false;
    int64_t x0 = v[0]->sx, x1 = x0, y0 = v[0]->sy, y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min<int64_t>(x0, v[i]->sx);
        x1 = std::max<int64_t>(x1, v[i]->sx);
        y0 = std::min<int64_t>(y0, v[i]->sy);
        y1 = std::max<int64_t>(y1, v[i]->sy);
    }
    // Rows are those of the vertices exactly; a walked edge stays within
    // its ends but for a unit of rounding, which the pixel of margin on
    // each side covers.
    const int64_t top = std::max<int64_t>(CeilFx(y0), 0);
    const int64_t bottom = std::min<int64_t>({CeilFx(y1), s.clipBottom, s.height, c->rows});
    const int64_t left = std::max<int64_t>(CeilFx(x0) - 1, 0);
    const int64_t right = std::min<int64_t>({CeilFx(x1) + 1, s.clipRight, s.width, int64_t{c->words} * 64});
    if (top >= bottom || left >= right)
        return true;
    for (int64_t y = top; y < bottom; ++y) {
        if (c->runs && left >= c->runs[2 * y] && right <= c->runs[2 * y + 1])
            continue;
        if (!CoverSet(*c, static_cast<int>(y), static_cast<int>(left), static_cast<int>(right)))
            return false;
    }
    return true;
}

Surface MakeSurface(void* pixels, int width, int height, int pitch, int bits, bool is444)
{
    Surface s;
    s.pixels = static_cast<uint8_t*>(pixels);
    s.width = std::max(width, 0);
    s.height = std::max(height, 0);
    s.pitch = pitch;
    s.bits = bits;
    s.is444 = is444;
    s.clipRight = s.width;
    s.clipBottom = s.height;
    return s;
}

// ---- Spans ---------------------------------------------------------------

namespace {
// One textured span: each destination pixel takes `put(pixel, texel)` of the
// texel under (u, v), stepping (du, dv) per pixel. The texture's masks and
// row shift are taken into locals so that they stay in registers across the
// stores.
template <class Pixel, class Texel, class Put>
inline void SpanLoop(Pixel* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                     const SpanTexture& t, Put put)
{
    const Texel* const tex = static_cast<const Texel*>(t.texels);
    const uint32_t um = t.uMask, vm = t.vMask;
    const int shift = t.log2Width;
    for (int i = 0; i < count; ++i) {
        put(dst[i], tex[(((v & vm) >> 16) << shift) + ((u & um) >> 16)]);
        u += du;
        v += dv;
    }
}

// The span kinds, as functors so that the polygon walker is specialised per
// kind with the span inlined into it.
struct PutCopy {
    void operator()(uint16_t& d, uint16_t p) const { d = p; }
};
struct PutKeyed {
    void operator()(uint16_t& d, uint16_t p) const
    {
        if (p != 0)
            d = p;
    }
};
struct PutAlpha565 {
    void operator()(uint16_t& d, uint8_t a) const
    {
        if (a < 255)
            d = ScalePixel565(d, a);
    }
};
struct PutAlpha444 {
    void operator()(uint16_t& d, uint8_t a) const
    {
        if (a < 255)
            d = ScalePixel444(d, a);
    }
};

#if defined(__x86_64__)
#define CQX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// gcc 12's intrinsics start some results from a deliberately undefined
// register, which its own -Wuninitialized then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

#define CQX_TARGET_AVX2 __attribute__((target("avx2")))

// Eight lanes of start + i*step.
CQX_TARGET_AVX2 inline __m256i Lanes(uint32_t start, uint32_t step)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)),
                            _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step))));
}

// The texel index of eight lanes of (u, v).
CQX_TARGET_AVX2 inline __m256i TexelIndices(__m256i u, __m256i v, __m256i uMask, __m256i vMask,
                                            __m128i log2Width)
{
    return _mm256_add_epi32(
        _mm256_sll_epi32(_mm256_srli_epi32(_mm256_and_si256(v, vMask), 16), log2Width),
        _mm256_srli_epi32(_mm256_and_si256(u, uMask), 16));
}

// What both vector paths set up for a span: eight lanes of u + i*du and
// v + i*dv, their step of eight pixels, the texture's masks and row shift,
// and (for 16-bit texels) texel 0 in the high half of every lane.
struct VectorSpan {
    __m256i u, v, stepU, stepV, uMask, vMask, first;
    __m128i shift;
    CQX_TARGET_AVX2 VectorSpan(uint32_t u0, uint32_t v0, uint32_t du, uint32_t dv, const SpanTexture& t,
                               bool texel16)
        : u(Lanes(u0, du)),
          v(Lanes(v0, dv)),
          stepU(_mm256_set1_epi32(static_cast<int>(du << 3))),
          stepV(_mm256_set1_epi32(static_cast<int>(dv << 3))),
          uMask(_mm256_set1_epi32(static_cast<int>(t.uMask))),
          vMask(_mm256_set1_epi32(static_cast<int>(t.vMask))),
          first(texel16 ? _mm256_set1_epi32(static_cast<int>(uint32_t{*static_cast<const uint16_t*>(t.texels)} << 16))
                        : _mm256_setzero_si256()),
          shift(_mm_cvtsi32_si128(t.log2Width))
    {
    }
};

// The alphas of the lanes set in `low` (texel indices below 3, which the
// gathers leave out) read one by one into `alphas`.
CQX_TARGET_AVX2 inline __m256i ReadLowAlphas(__m256i alphas, __m256i idx, unsigned low, const SpanTexture& t)
{
    alignas(32) uint32_t ia[8], aa[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ia), idx);
    _mm256_store_si256(reinterpret_cast<__m256i*>(aa), alphas);
    const uint8_t* tex = static_cast<const uint8_t*>(t.texels);
    for (int i = 0; i < 8; ++i)
        if ((low >> i) & 1)
            aa[i] = tex[ia[i]];
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(aa));
}

// Eight destination pixels (one a lane) scaled by eight 8-bit alphas, each
// channel at its own place in the spread-out word the scalar scaling uses;
// the caller folds the high half back onto the low one.
template <class Put>
CQX_TARGET_AVX2 inline __m256i ScaleSpread(__m256i d, __m256i a)
{
    if constexpr (std::is_same_v<Put, PutAlpha565>) {
        const __m256i mask = _mm256_set1_epi32(static_cast<int>(kSpreadMask565));
        const __m256i spread = _mm256_or_si256(
            _mm256_and_si256(d, mask), _mm256_slli_epi32(_mm256_and_si256(d, _mm256_set1_epi32(0x07E0)), 16));
        return _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(spread, _mm256_srli_epi32(a, 3)), 5), mask);
    } else {
        const __m256i mask = _mm256_set1_epi32(static_cast<int>(kSpreadMask444));
        const __m256i spread = _mm256_or_si256(
            _mm256_and_si256(d, mask), _mm256_slli_epi32(_mm256_and_si256(d, _mm256_set1_epi32(0x00F0)), 16));
        return _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(spread, _mm256_srli_epi32(a, 4)), 4), mask);
    }
}

// Eight pixels a step, the last step's lanes past the span masked off.
// Lane i holds u + i*du and v + i*dv. Texels are gathered 32 bits at a time
// in a way that reads nothing outside the texels the span itself addresses
// and those before them: a 16-bit texel at index n is the high half of the
// word at byte 2n - 2 (texel 0, which has nothing before it, is read once
// per span), an 8-bit one the top byte of the word at byte n - 3 (indices
// below 3 are read one by one).
template <class Put>
CQX_TARGET_AVX512 void SpanAvx512(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du,
                                  uint32_t dv, const SpanTexture& t)
{
    constexpr bool kAlpha =
        std::is_same_v<Put, PutAlpha565> || std::is_same_v<Put, PutAlpha444>;
    VectorSpan vs(u, v, du, dv, t, !kAlpha);
    for (;;) {
        const __mmask8 live =
            count >= 8 ? __mmask8(0xFF) : static_cast<__mmask8>((1u << count) - 1);
        const __m256i idx = TexelIndices(vs.u, vs.v, vs.uMask, vs.vMask, vs.shift);
        if constexpr (!kAlpha) {
            const __mmask8 rest = _mm256_mask_test_epi32_mask(live, idx, idx);
            const __m256i word = _mm256_mmask_i32gather_epi32(
                vs.first, rest, _mm256_sub_epi32(idx, _mm256_set1_epi32(1)), t.texels, 2);
            const __m128i p = _mm256_cvtepi32_epi16(_mm256_srli_epi32(word, 16));
            if constexpr (std::is_same_v<Put, PutKeyed>)
                _mm_mask_storeu_epi16(dst, _mm_mask_test_epi16_mask(live, p, p), p);
            else
                _mm_mask_storeu_epi16(dst, live, p);
        } else {
            const __m256i three = _mm256_set1_epi32(3);
            const __mmask8 rest = _mm256_mask_cmpge_epu32_mask(live, idx, three);
            __m256i a = _mm256_srli_epi32(
                _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), rest,
                                             _mm256_sub_epi32(idx, three), t.texels, 1),
                24);
            if (const __mmask8 low = live & static_cast<__mmask8>(~rest))
                a = ReadLowAlphas(a, idx, low, t);
            const __m256i d = _mm256_cvtepu16_epi32(_mm_maskz_loadu_epi16(live, dst));
            __m256i r = ScaleSpread<Put>(d, a);
            r = _mm256_or_si256(r, _mm256_srli_epi32(r, 16));
            const __mmask8 put =
                _mm256_mask_cmpneq_epi32_mask(live, a, _mm256_set1_epi32(255));
            _mm_mask_storeu_epi16(dst, put, _mm256_cvtepi32_epi16(r));
        }
        if (count <= 8)
            return;
        count -= 8;
        dst += 8;
        vs.u = _mm256_add_epi32(vs.u, vs.stepU);
        vs.v = _mm256_add_epi32(vs.v, vs.stepV);
    }
}

// Eight 32-bit lanes of at most 16 bits to eight pixels.
CQX_TARGET_AVX2 inline __m128i Narrow(__m256i x)
{
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(x, x), 0x08));
}

// The same without mask registers: whole steps of eight pixels (a keyed or
// alpha step reads its eight destination pixels, all inside the span, and
// blends), the last pixels on the plain loop. Gathers read as above.
template <class Texel, class Put>
CQX_TARGET_AVX2 void SpanAvx2(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du,
                              uint32_t dv, const SpanTexture& t)
{
    constexpr bool kAlpha =
        std::is_same_v<Put, PutAlpha565> || std::is_same_v<Put, PutAlpha444>;
    VectorSpan vs(u, v, du, dv, t, !kAlpha);
    const int steps = count >> 3;
    for (int step = 0; step < steps; ++step, dst += 8) {
        const __m256i idx = TexelIndices(vs.u, vs.v, vs.uMask, vs.vMask, vs.shift);
        vs.u = _mm256_add_epi32(vs.u, vs.stepU);
        vs.v = _mm256_add_epi32(vs.v, vs.stepV);
        __m256i wide;
        if constexpr (!kAlpha) {
            // Lanes at texel 0 keep `first`.
            const __m256i rest = _mm256_xor_si256(_mm256_cmpeq_epi32(idx, _mm256_setzero_si256()),
                                                  _mm256_set1_epi32(-1));
            wide = _mm256_srli_epi32(
                _mm256_mask_i32gather_epi32(vs.first, static_cast<const int*>(t.texels),
                                            _mm256_sub_epi32(idx, _mm256_set1_epi32(1)), rest, 2),
                16);
        } else {
            const __m256i three = _mm256_set1_epi32(3);
            const __m256i rest = _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(2));
            wide = _mm256_srli_epi32(
                _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                            static_cast<const int*>(t.texels),
                                            _mm256_sub_epi32(idx, three), rest, 1),
                24);
            if (const int low = ~_mm256_movemask_ps(_mm256_castsi256_ps(rest)) & 0xFF)
                wide = ReadLowAlphas(wide, idx, low, t);
        }
        __m128i* const out = reinterpret_cast<__m128i*>(dst);
        if constexpr (std::is_same_v<Put, PutCopy>) {
            _mm_storeu_si128(out, Narrow(wide));
        } else if constexpr (std::is_same_v<Put, PutKeyed>) {
            const __m128i p = Narrow(wide);
            _mm_storeu_si128(out, _mm_blendv_epi8(p, _mm_loadu_si128(out),
                                                  _mm_cmpeq_epi16(p, _mm_setzero_si128())));
        } else {
            const __m128i old = _mm_loadu_si128(out);
            const __m256i d = _mm256_cvtepu16_epi32(old);
            __m256i r = ScaleSpread<Put>(d, wide);
            r = _mm256_and_si256(_mm256_or_si256(r, _mm256_srli_epi32(r, 16)),
                                 _mm256_set1_epi32(0xFFFF));
            const __m128i keep = Narrow(_mm256_and_si256(
                _mm256_cmpeq_epi32(wide, _mm256_set1_epi32(255)), _mm256_set1_epi32(0xFFFF)));
            _mm_storeu_si128(out, _mm_blendv_epi8(Narrow(r), old, keep));
        }
    }
    const uint32_t done = static_cast<uint32_t>(steps) << 3;
    SpanLoop<uint16_t, Texel>(dst, count & 7, u + done * du, v + done * dv, du, dv, t, Put{});
}
#pragma GCC diagnostic pop
#endif

SpanPath DetectSpanPath()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return SpanPath::kAvx512;
    if (__builtin_cpu_supports("avx2"))
        return SpanPath::kAvx2;
#endif
    return SpanPath::kPortable;
}

const SpanPath g_BestSpanPath = DetectSpanPath();
SpanPath g_SpanPath = g_BestSpanPath;

#if defined(__x86_64__)
// Spans shorter than this stay on the plain loop: below eight pixels a
// gather costs more than the loop's pixels and its mispredicted exit.
constexpr int kVectorSpanMin = 8;
#endif

template <class Texel, class Put>
struct SpanKind {
    void operator()(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                    const SpanTexture& t) const
    {
#if defined(__x86_64__)
        // Rows wider than 2^15 texels would take gather indices past 2^31.
        if (g_SpanPath != SpanPath::kPortable && count >= kVectorSpanMin && t.log2Width <= 15) {
            if (g_SpanPath == SpanPath::kAvx512)
                SpanAvx512<Put>(dst, count, u, v, du, dv, t);
            else
                SpanAvx2<Texel, Put>(dst, count, u, v, du, dv, t);
            return;
        }
#endif
        SpanLoop<uint16_t, Texel>(dst, count, u, v, du, dv, t, Put{});
    }
};
}  // namespace

void SpanTextured(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const SpanTexture& t)
{
    SpanKind<uint16_t, PutCopy>{}(dst, count, u, v, du, dv, t);
}

void SpanTexturedKeyed(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du,
                       uint32_t dv, const SpanTexture& t)
{
    SpanKind<uint16_t, PutKeyed>{}(dst, count, u, v, du, dv, t);
}

void SpanAlpha565(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const SpanTexture& t)
{
    SpanKind<uint8_t, PutAlpha565>{}(dst, count, u, v, du, dv, t);
}

void SpanAlpha444(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const SpanTexture& t)
{
    SpanKind<uint8_t, PutAlpha444>{}(dst, count, u, v, du, dv, t);
}

SpanPath BestSpanPath() { return g_BestSpanPath; }

SpanPath CurrentSpanPath() { return g_SpanPath; }

void SetSpanPath(SpanPath path)
{
    g_SpanPath = path <= g_BestSpanPath ? path : g_BestSpanPath;
}

void SpanTextured8(uint8_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                   const SpanTexture& t)
{
    // The shadow and number textures are 128 texels wide; the row step
    // follows the texture's own width so a narrower one stays inside it.
    SpanLoop<uint8_t, uint8_t>(dst, count, u, v, du, dv, t, [](uint8_t& d, uint8_t p) { d = p; });
}

// ---- Polygons ------------------------------------------------------------

namespace {
template <int Cov>
void WalkFlat(const Surface& s, const ssScreenVertex* const* v, int count)
{
    WalkPolygon<false>(s, v, count, [&](int y, const Edge& L, const Edge& R, uint32_t colour) {
        int64_t xc;
        int xs, xe;
        if (!RowSpan(s, L, R, xc, xs, xe))
            return;
        if constexpr (Cov == kCoverUnder)
            if (InCoverRun(*s.cover, y, xs, xe))
                return;
        uint16_t* row = s.Row16(y);
        const uint16_t c = static_cast<uint16_t>(colour);
        if constexpr (Cov == kCoverUnder) {
            ClearRuns(*s.cover, y, xs, xe, [&](int a, int b) { FillRow16(row + a, b - a, c); });
        } else {
            if constexpr (Cov == kCoverMark)
                MarkCover(*s.cover, y, xs, xe);
            FillRow16(row + xs, xe - xs, c);
        }
    });
}
}  // namespace

void FillPolygonFlat(const Surface& s, const ssScreenVertex* const* v, int count)
{
    if (s.bits != 16)
        return;
    const int cov = s.cover ? s.cover->mode : kCoverOff;
    if (cov == kCoverUnder)
        WalkFlat<kCoverUnder>(s, v, count);
    else if (cov == kCoverMark)
        WalkFlat<kCoverMark>(s, v, count);
    else
        WalkFlat<kCoverOff>(s, v, count);
}

void FillPolygonFlat8(const Surface& s, const ssScreenVertex* const* v, int count)
{
    if (s.bits != 8)
        return;
    WalkPolygon<false>(s, v, count, [&](int y, const Edge& L, const Edge& R, uint32_t colour) {
        int64_t xc;
        int xs, xe;
        if (!RowSpan(s, L, R, xc, xs, xe))
            return;
        std::memset(s.Row8(y) + xs, static_cast<int>(colour & 0xFF), static_cast<size_t>(xe - xs));
    });
}

namespace {
template <int Cov, class Span>
void WalkTextured(const Surface& s, const ssScreenVertex* const* v, int count, const SpanTexture& t,
                  int32_t du, int32_t dv, Span span)
{
    const uint32_t udu = static_cast<uint32_t>(du), udv = static_cast<uint32_t>(dv);
    WalkPolygon<true>(s, v, count, [&](int y, const Edge& L, const Edge& R, uint32_t) {
        int64_t xc;
        int xs, xe;
        if (!RowSpan(s, L, R, xc, xs, xe))
            return;
        if constexpr (Cov == kCoverUnder)
            if (InCoverRun(*s.cover, y, xs, xe))
                return;
        uint32_t u, vv;
        SpanStart(L, xc, xs, du, dv, u, vv);
        uint16_t* row = s.Row16(y);
        if constexpr (Cov == kCoverUnder) {
            // Texel coordinates step modulo 2^32, so a stretch starts k
            // steps on exactly.
            ClearRuns(*s.cover, y, xs, xe, [&](int a, int b) {
                const uint32_t k = static_cast<uint32_t>(a - xs);
                span(row + a, b - a, u + k * udu, vv + k * udv, udu, udv, t);
            });
        } else {
            if constexpr (Cov == kCoverMark)
                MarkCover(*s.cover, y, xs, xe);
            span(row + xs, xe - xs, u, vv, udu, udv, t);
        }
    });
}

// Under the cover, or not; only opaque spans mark it.
template <class Span>
void WalkTexturedCover(const Surface& s, const ssScreenVertex* const* v, int count, const SpanTexture& t,
                       int32_t du, int32_t dv, Span span)
{
    if (s.cover && s.cover->mode == kCoverUnder)
        WalkTextured<kCoverUnder>(s, v, count, t, du, dv, span);
    else
        WalkTextured<kCoverOff>(s, v, count, t, du, dv, span);
}
}  // namespace

void FillPolygonTextured(const Surface& s, const ssScreenVertex* const* v, int count,
                         const SpanTexture& t, int32_t du, int32_t dv, int spanMode)
{
    if (s.bits != 16 || t.texels == nullptr)
        return;
    if (spanMode == kSpanKeyed)
        WalkTexturedCover(s, v, count, t, du, dv, SpanKind<uint16_t, PutKeyed>{});
    else if (spanMode == kSpanAlpha && s.is444)
        WalkTexturedCover(s, v, count, t, du, dv, SpanKind<uint8_t, PutAlpha444>{});
    else if (spanMode == kSpanAlpha)
        WalkTexturedCover(s, v, count, t, du, dv, SpanKind<uint8_t, PutAlpha565>{});
    else if (s.cover && s.cover->mode == kCoverMark)
        WalkTextured<kCoverMark>(s, v, count, t, du, dv, SpanKind<uint16_t, PutCopy>{});
    else
        WalkTexturedCover(s, v, count, t, du, dv, SpanKind<uint16_t, PutCopy>{});
}

void FillPolygonTextured8(const Surface& s, const ssScreenVertex* const* v, int count,
                          const SpanTexture& t, int32_t du, int32_t dv)
{
    if (s.bits != 8 || t.texels == nullptr)
        return;
    WalkPolygon<true>(s, v, count, [&](int y, const Edge& L, const Edge& R, uint32_t) {
        int64_t xc;
        int xs, xe;
        if (!RowSpan(s, L, R, xc, xs, xe))
            return;
        uint32_t u, vv;
        SpanStart(L, xc, xs, du, dv, u, vv);
        SpanTextured8(s.Row8(y) + xs, xe - xs, u, vv, static_cast<uint32_t>(du),
                      static_cast<uint32_t>(dv), t);
    });
}

bool TexGradients(const ssScreenVertex& v0, const ssScreenVertex& v1, const ssScreenVertex& v2,
                  bool clipped, int32_t& du, int32_t& dv)
{
    const int64_t x02 = int64_t{v0.sx} - v2.sx;
    const int64_t x12 = int64_t{v1.sx} - v2.sx;
    const int64_t y02 = int64_t{v0.sy} - v2.sy;
    const int64_t y12 = int64_t{v1.sy} - v2.sy;
    // Screen positions are well inside 16 bits of whole pixels, so each
    // product fits in 64 bits; they are formed modulo 2^64 all the same, so
    // that wild input gives a wrong picture rather than undefined behaviour.
    const int64_t det = static_cast<int64_t>(MulMod(x02, y12) - MulMod(x12, y02) + 0x8000u);
    const int64_t a = det >> 16;
    const int64_t absA = a < 0 ? -a : a;
    if (absA == 0 || (clipped && absA < 128))
        return false;
    const int64_t u02 = int64_t{v0.u} - v2.u;
    const int64_t u12 = int64_t{v1.u} - v2.u;
    const int64_t w02 = int64_t{v0.v} - v2.v;
    const int64_t w12 = int64_t{v1.v} - v2.v;
    const int64_t nu = static_cast<int64_t>(MulMod(u02, y12) - MulMod(u12, y02) + 0x10000u);
    const int64_t nv = static_cast<int64_t>(MulMod(w02, y12) - MulMod(w12, y02) + 0x10000u);
    du = static_cast<int32_t>(SafeDiv(nu, a));
    dv = static_cast<int32_t>(SafeDiv(nv, a));
    return true;
}

// On the 16.16 positions the filler walks: whole pixels would turn a
// polygon less than a pixel high into nothing (and cull it while its spans
// cover pixels) or a thin back face into a front one.
bool FrontFacing(const ssScreenVertex& v0, const ssScreenVertex& v1, const ssScreenVertex& v2)
{
    const __int128 x10 = int64_t{v1.sx} - v0.sx, y10 = int64_t{v1.sy} - v0.sy;
    const __int128 x20 = int64_t{v2.sx} - v0.sx, y20 = int64_t{v2.sy} - v0.sy;
    return x10 * y20 - x20 * y10 < 0;
}

// ---- Lines ------------------------------------------------------------------

namespace {

void Line(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c1,
          uint32_t c2, bool dashed)
{
    if (s.pixels == nullptr || s.width <= 0 || s.height <= 0)
        return;
    auto fix = [](int32_t v, int32_t limit) { return std::clamp(v >> 16, 0, limit - 1); };
    int x = fix(x0, s.width);
    int y = fix(y0, s.height);
    const int ex = fix(x1, s.width);
    const int ey = fix(y1, s.height);
    const int adx = std::abs(ex - x);
    const int ady = std::abs(ey - y);
    const int sx = ex < x ? -1 : 1;
    const int sy = ey < y ? -1 : 1;
    const Cover* under = s.bits == 16 && s.cover && s.cover->mode == kCoverUnder ? s.cover : nullptr;
    auto plot = [&](int i) {
        const uint32_t c = dashed && (i & 3) >= 2 ? c2 : c1;
        if (under && y < under->rows && (x >> 6) < under->words &&
            ((under->bits[static_cast<ptrdiff_t>(y) * under->words + (x >> 6)] >> (x & 63)) & 1))
            return;
        if (s.bits == 8)
            s.Row8(y)[x] = static_cast<uint8_t>(c);
        else
            s.Row16(y)[x] = static_cast<uint16_t>(c);
    };
    if (adx < ady) {
        int err = 2 * adx - ady;
        for (int i = 0; i < ady; ++i) {
            plot(i);
            if (err >= 0) {
                x += sx;
                err -= 2 * ady;
            }
            err += 2 * adx;
            y += sy;
        }
    } else {
        int err = 2 * ady - adx;
        for (int i = 0; i < adx; ++i) {
            plot(i);
            if (err >= 0) {
                y += sy;
                err -= 2 * adx;
            }
            err += 2 * ady;
            x += sx;
        }
    }
}

}  // namespace

void DrawLineSolid(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   uint32_t colour)
{
    Line(s, x0, y0, x1, y1, colour, colour, false);
}

void DrawLineTwoColour(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       uint32_t colour, uint32_t colour2)
{
    Line(s, x0, y0, x1, y1, colour, colour2, true);
}

// ---- Perspective quads -------------------------------------------------------
//
// Each side of a row keeps x, u/w, v/w and 1/w. 1/w is 2^56 / w (w in
// 16.16), u/w is u * (1/w) >> 38, and the depth of a row end is
// z = 2^46 / (1/w), so that (u/w) * z >> 8 gives u back in 16.16. Across a
// row z is carried with 16 more fraction bits (2^62 / (1/w)), so that its
// per-pixel step keeps its fraction and a row reaches its right-hand depth;
// the texel is then (u/w) * z >> 24.

namespace {

using i128 = __int128;

inline int64_t Slope128(i128 d, int64_t dy)
{
    return static_cast<int64_t>((d * 65536) / dy);
}

// a + b * k, formed in 128 bits and kept modulo 2^64 (the w terms of a wild
// vertex wrap instead of overflowing).
inline int64_t MulAdd(int64_t a, int64_t b, int64_t k)
{
    return static_cast<int64_t>(i128{a} + i128{b} * k);
}

inline PerspSide SideAt(const PerspSide& top, const PerspSide& step, int64_t k)
{
    return PerspSide{MulAdd(top.x, step.x, k), MulAdd(top.uw, step.uw, k),
                     MulAdd(top.vw, step.vw, k), MulAdd(top.rw, step.rw, k)};
}

}  // namespace

void ClearPerspectiveRows(PerspTable& table)
{
    if (table.rows != nullptr) {
        for (int y = std::max(table.first, 0); y <= table.last && y < table.height; ++y)
            table.rows[y].state = 0;
    }
    table.first = table.height;
    table.last = -1;
}

bool ScanPerspectiveEdges(PerspTable& table, const ssScreenVertex& a, const ssScreenVertex& b)
{
    if (a.sy == b.sy || table.rows == nullptr)
        return true;
    if (a.w <= 0 || b.w <= 0)
        return true;
    const bool down = a.sy < b.sy;
    const ssScreenVertex& t = down ? a : b;
    const ssScreenVertex& e = down ? b : a;
    auto side = [](const ssScreenVertex& p) {
        const int64_t rw = static_cast<int64_t>((i128{1} << 56) / p.w);
        return PerspSide{p.sx, static_cast<int64_t>((i128{p.u} * rw) >> 38),
                         static_cast<int64_t>((i128{p.v} * rw) >> 38), rw};
    };
    const PerspSide st = side(t);
    const PerspSide se = side(e);
    const int64_t ys = CeilFx(t.sy);
    const int64_t ye = CeilFx(e.sy);
    if (ye - ys < 1)
        return true;
    const int64_t dy = int64_t{e.sy} - t.sy;
    const int64_t pre = ys * 65536 - t.sy;
    PerspSide step;
    step.x = EdgeSlope(se.x - st.x, dy, ye - ys == 1);
    step.uw = Slope128(i128{se.uw} - st.uw, dy);
    step.vw = Slope128(i128{se.vw} - st.vw, dy);
    step.rw = Slope128(i128{se.rw} - st.rw, dy);
    auto prestep = [pre](int64_t v, int64_t d) {
        return static_cast<int64_t>(i128{v} + ((i128{pre} * d) >> 16));
    };
    PerspSide first{prestep(st.x, step.x), prestep(st.uw, step.uw), prestep(st.vw, step.vw),
                    prestep(st.rw, step.rw)};
    const int64_t xMax = int64_t{table.width} * 65536;
    const int64_t y0 = std::max<int64_t>(ys, 0);
    const int64_t y1 = std::min<int64_t>(ye, table.height);
    for (int64_t y = y0; y < y1; ++y) {
        PerspSide cur = SideAt(first, step, y - ys);
        cur.x = std::clamp<int64_t>(cur.x, 0, xMax);
        PerspRow& r = table.rows[y];
        if (r.state == 0) {
            r.left = cur;
            r.right = cur;
            r.state = 1;
        } else {
            if (cur.x < r.left.x) {
                if (!down) {
                    ClearPerspectiveRows(table);
                    return false;
                }
                r.left = cur;
            } else if (cur.x > r.right.x) {
                if (down) {
                    ClearPerspectiveRows(table);
                    return false;
                }
                r.right = cur;
            }
            r.state = 2;
        }
        table.first = std::min<int32_t>(table.first, static_cast<int32_t>(y));
        table.last = std::max<int32_t>(table.last, static_cast<int32_t>(y));
    }
    return true;
}

void FillPerspectiveRows(PerspTable& table, const Surface& s, const SpanTexture& t)
{
    if (table.rows == nullptr)
        return;
    const uint16_t* tex = static_cast<const uint16_t*>(t.texels);
    const int64_t right = std::min<int64_t>(s.clipRight, s.width);
    const int64_t bottom = std::min<int64_t>(std::min<int64_t>(s.clipBottom, s.height),
                                             table.height);
    for (int y = std::max(table.first, 0); y <= table.last && y < table.height; ++y) {
        PerspRow& r = table.rows[y];
        const bool draw = r.state == 2 && y < bottom && tex != nullptr && s.pixels != nullptr &&
                          s.bits == 16 &&
                          r.left.rw > 0 && r.right.rw > 0 && r.right.x > r.left.x;
        r.state = 0;
        if (!draw)
            continue;
        const int64_t zl = static_cast<int64_t>((i128{1} << 62) / r.left.rw);
        const int64_t zr = static_cast<int64_t>((i128{1} << 62) / r.right.rw);
        int64_t xs = CeilFx(r.left.x);
        int64_t xe = std::min(CeilFx(r.right.x), right);
        if (xs >= xe)
            continue;
        const int64_t span = r.right.x - r.left.x;
        const i128 dz = ((i128{zr} - zl) * 65536) / span;
        const i128 duw = ((i128{r.right.uw} - r.left.uw) * 65536) / span;
        const i128 dvw = ((i128{r.right.vw} - r.left.vw) * 65536) / span;
        const int64_t pre = xs * 65536 - r.left.x;
        // Stepped modulo 2^128: only bits 24-55 of each product are used,
        // and those are exact whatever the wrapping above them.
        using u128 = unsigned __int128;
        u128 z = static_cast<u128>(zl + ((i128{pre} * dz) >> 16));
        u128 uw = static_cast<u128>(r.left.uw + ((i128{pre} * duw) >> 16));
        u128 vw = static_cast<u128>(r.left.vw + ((i128{pre} * dvw) >> 16));
        const u128 sz = static_cast<u128>(dz), su = static_cast<u128>(duw),
                   sv = static_cast<u128>(dvw);
        uint16_t* row = s.Row16(y);
        for (int64_t x = xs; x < xe; ++x) {
            const uint32_t u = static_cast<uint32_t>((uw * z) >> 24);
            const uint32_t v = static_cast<uint32_t>((vw * z) >> 24);
            row[x] = tex[TexelIndex(u, v, t)];
            z += sz;
            uw += su;
            vw += sv;
        }
    }
    table.first = table.height;
    table.last = -1;
}

}  // namespace s16

// ---- ssDisplayS16: textures and primitives -------------------------------------

namespace {

int IntLog2(uint32_t v)
{
    int n = 0;
    while (v >= 2) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Room for a quad and everything a clipper may add after it.
constexpr int kLocalVertices = 4 + ssClipMaxAdded;

}  // namespace

s16::Surface ssDisplayS16::RenderSurface() const
{
    s16::Surface s = s16::MakeSurface(m_RenderPixels, m_RenderWidth, m_RenderHeight,
                                      m_RenderPitch, m_RenderBpp == 8 ? 8 : 16, Is444());
    // Rows narrower than the width would run into each other: keep the
    // width within the pitch.
    const int bytes = s.bits == 8 ? 1 : 2;
    if (s.pitch < s.width * bytes)
        s.width = std::max(s.pitch / bytes, 0);
    s.clipRight = std::clamp(m_ClipRight >> 16, 0, s.width);
    s.clipBottom = std::clamp(m_ClipBottom >> 16, 0, s.height);
    if (m_Cover.mode != s16::kCoverOff && s.bits == 16 && m_Cover.rows == s.height &&
        m_Cover.words == (s.width + 63) / 64)
        s.cover = &m_Cover;
    return s;
}

bool ssDisplayS16::BeginCover()
{
    m_Cover.mode = s16::kCoverOff;
    const s16::Surface s = RenderSurface();
    if (s.bits != 16 || s.pixels == nullptr || s.width <= 0 || s.height <= 0)
        return false;
    m_Cover.words = (s.width + 63) / 64;
    m_Cover.rows = s.height;
    m_CoverBits.assign(static_cast<size_t>(m_Cover.words) * static_cast<size_t>(m_Cover.rows), 0);
    m_Cover.bits = m_CoverBits.data();
    m_Cover.runs = nullptr;
    m_Cover.mode = s16::kCoverMark;
    return true;
}

void ssDisplayS16::CoverUnder()
{
    if (m_Cover.bits == nullptr)
        return;
    m_CoverRuns.resize(2 * static_cast<size_t>(m_Cover.rows));
    s16::FindCoverRuns(m_Cover, std::min(m_Cover.words * 64, m_RenderWidth), m_CoverRuns.data());
    m_Cover.runs = m_CoverRuns.data();
    m_Cover.mode = s16::kCoverUnder;
}

void ssDisplayS16::EndCover()
{
    m_Cover.mode = s16::kCoverOff;
    m_Cover.runs = nullptr;
}

int ssDisplayS16::SetTexture(int stage, ssTexture* texture)
{
    if (stage >= 0 && stage < ssMaxTextureStages)
        m_StageTextures[stage] = texture;
    m_CurrentTexture = texture;
    m_TexImage = s16::Image{};
    if (texture == nullptr)
        return 0;
    if (ssTextureImage(texture, m_TexImage)) {
        const uint32_t w = static_cast<uint32_t>(m_TexImage.width);
        const uint32_t h = static_cast<uint32_t>(m_TexImage.height);
        m_UWrapMask = static_cast<int32_t>((w << 16) - 1u);
        m_VWrapMask = static_cast<int32_t>((h << 16) - 1u);
        m_TexLog2Width = IntLog2(w);
    }
    return 0;
}

s16::SpanTexture ssDisplayS16::CurrentSpanTexture() const
{
    s16::SpanTexture t;
    if (m_TexImage.pixels == nullptr || m_TexImage.width <= 0 || m_TexImage.height <= 0)
        return t;
    // The masks come from the current texture; anded with the texture's own
    // size so that a mask changed by hand can never address past its pixels.
    const uint32_t w = static_cast<uint32_t>(m_TexImage.width);
    const uint32_t h = static_cast<uint32_t>(m_TexImage.height);
    t.texels = m_TexImage.pixels;
    t.log2Width = m_TexLog2Width;
    t.uMask = static_cast<uint32_t>(m_UWrapMask) & ((w << 16) - 1u);
    t.vMask = static_cast<uint32_t>(m_VWrapMask) & ((h << 16) - 1u);
    return t;
}

void ssDisplayS16::BeginPolygons()
{
    PolygonState& p = m_Polygons;
    p.surface = RenderSurface();
    p.texture = CurrentSpanTexture();
    // 8-bit targets and alpha shading read 8-bit texels; the other spans
    // read 16-bit ones and refuse a texture that has fewer bytes.
    const int texBytes = ssTexFormatBytes(m_TexImage.format);
    p.textureReady = p.texture.texels != nullptr &&
                     texBytes >= (p.surface.bits == 8 || m_SpanMode == 2 ? 1 : 2);
    p.spanKind = m_SpanMode == 1   ? s16::kSpanKeyed
                 : m_SpanMode == 2 ? s16::kSpanAlpha
                                   : s16::kSpanOpaque;
}

void ssDisplayS16::DrawPolygonPrim(ssScreenVertex* const* verts, int n, bool textured)
{
    uint32_t all = ~0u;
    uint32_t any = 0;
    for (int i = 0; i < n; ++i) {
        all &= verts[i]->outcode;
        any |= verts[i]->outcode;
    }
    if (all != 0)
        return;
    ssScreenVertex local[kLocalVertices];
    const ssScreenVertex* const* list = verts;
    int m = n;
    const bool clipped = any != 0;
    if (clipped) {
        if (any & ssOutW0)
            return;
        for (int i = 0; i < n; ++i)
            local[i] = *verts[i];
        ssScreenVertex** out = nullptr;
        m = textured ? ClipPolygonNear(&out, local, n) : ClipPolygonScreen(&out, local, n);
        if (m < 3 || out == nullptr)
            return;
        list = out;
    } else if (!s16::FrontFacing(*verts[0], *verts[1], *verts[2])) {
        return;
    }
    const s16::Surface& s = m_Polygons.surface;
    if (s.cover != nullptr && s16::CoveredBox(s, list, m))
        return;
    if (!textured) {
        if (s.bits == 8)
            s16::FillPolygonFlat8(s, list, m);
        else
            s16::FillPolygonFlat(s, list, m);
        return;
    }
    if (!m_Polygons.textureReady)
        return;
    int32_t du, dv;
    if (!s16::TexGradients(*list[0], *list[1], *list[2], clipped, du, dv))
        return;
    if (s.bits == 8)
        s16::FillPolygonTextured8(s, list, m, m_Polygons.texture, du, dv);
    else
        s16::FillPolygonTextured(s, list, m, m_Polygons.texture, du, dv, m_Polygons.spanKind);
}

int ssDisplayS16::DrawPrimitive(int kind, int mode, const ssVertex* vertices, int count,
                                const void* records, int primCount, int transform,
                                ssVertexBuffer* vertexBuffer)
{
    if (!m_TransformsValid)
        UpdateTransforms();
    ssVertexBuffer* buffer = vertexBuffer;
    ssScreenVertex* block =
        vertexBuffer != nullptr ? vertexBuffer->vertices : FindVertexBuffer(vertices, &buffer);
    if (block == nullptr)
        return 0;
    m_ProcessedVertices = block;
    // Vertices the block can hold: its buffer's count, or the one vertex of
    // the default block. Primitives that index past it are not drawn.
    const int capacity = buffer != nullptr ? static_cast<int>(std::min<uint32_t>(buffer->count, 0x7FFFFFFF)) : 1;
    const int limit = std::clamp(count, 0, capacity);
    const bool visibility = kind == ssPrimVisible3 || kind == ssPrimVisible4;

    if (mode == 0) {
        if (transform != 0 || visibility) {
            if (vertices == nullptr || limit == 0)
                return 0;
            const int r = vertexBuffer != nullptr
                              ? TransformVertexArray(block, vertices, limit, &m_Transforms[3])
                              : ProcessVertices(vertices, limit, &m_Transforms[3]);
            if (r == 0)
                return 0;
            block = m_ProcessedVertices;
        }
    } else if (mode == 1) {
        if (visibility) {
            if (vertices == nullptr || limit == 0)
                return 0;
            if (TransformVertexArray(block, vertices, limit, &m_Transforms[3]) == 0)
                return 0;
        }
    } else {
        return 0;
    }
    if (block == nullptr)
        return 0;

    if (visibility) {
        const int need = kind == ssPrimVisible3 ? 3 : 4;
        if (limit < need)
            return 0;
        uint32_t all = ~0u;
        for (int i = 0; i < need; ++i)
            all &= block[i].outcode;
        return all == 0 ? 1 : 0;
    }
    if (records == nullptr || primCount <= 0)
        return 0;

    auto inRange = [limit](const uint16_t* idx, int n) {
        for (int i = 0; i < n; ++i) {
            if (idx[i] >= limit)
                return false;
        }
        return true;
    };

    // Each record's colours or texel coordinates go into its vertices
    // before the primitive is drawn; textured quads are drawn as two
    // triangles, flat quads whole.
    BeginPolygons();
    auto drawRecords = [&](const auto* rec, int n, bool textured) {
        for (int p = 0; p < primCount; ++p, ++rec) {
            if (!inRange(rec->index, n))
                continue;
            ssScreenVertex* v[4];
            for (int k = 0; k < n; ++k) {
                v[k] = &block[rec->index[k]];
                if constexpr (requires { rec->colour; }) {
                    v[k]->attr[0] = rec->colour[k];
                } else {
                    v[k]->u = rec->u[k];
                    v[k]->v = rec->v[k];
                }
            }
            if (textured && n == 4) {
                ssScreenVertex* first[3] = {v[0], v[1], v[2]};
                ssScreenVertex* second[3] = {v[0], v[2], v[3]};
                DrawPolygonPrim(first, 3, true);
                DrawPolygonPrim(second, 3, true);
            } else {
                DrawPolygonPrim(v, n, textured);
            }
        }
    };

    switch (kind) {
    case ssPrimFlatTriangles:
        drawRecords(static_cast<const ssFlatTriangle*>(records), 3, false);
        break;
    case ssPrimFlatQuads:
        drawRecords(static_cast<const ssFlatQuad*>(records), 4, false);
        break;
    case ssPrimTexTriangles:
        drawRecords(static_cast<const ssTexTriangle*>(records), 3, true);
        break;
    case ssPrimTexQuads:
        drawRecords(static_cast<const ssTexQuad*>(records), 4, true);
        break;
    case ssPrimLineStrips:
        DrawLines(block, limit, static_cast<const ssLineStrip*>(records), primCount);
        break;
    case ssPrimPerspQuads:
        DrawPerspectiveQuads(block, limit, static_cast<const ssTexQuad*>(records), primCount);
        break;
    default:
        break;
    }
    return 0;
}

int ssDisplayS16::DrawIndexedPrimitive(int kind, int firstVertex, int vertexCount,
                                       int firstIndex, int primCount)
{
    // Indices are u16 positions in the stream's vertices, three per
    // triangle and four per quad, packed from `firstIndex`; colours and
    // texel coordinates are those already in the vertices.
    if (!m_TransformsValid)
        UpdateTransforms();
    const ssVertex* vertices = static_cast<const ssVertex*>(m_Stream.vertexData);
    if (vertices == nullptr || firstVertex < 0 || vertexCount < 0 || firstIndex < 0)
        return 0;
    ssVertexBuffer* buffer = nullptr;
    ssScreenVertex* block = FindVertexBuffer(vertices, &buffer);
    const int64_t capacity = buffer != nullptr ? buffer->count : 1;
    const int64_t needed = int64_t{firstVertex} + vertexCount;
    const int limit = static_cast<int>(std::min<int64_t>(needed, capacity));
    if (m_Stream.processedCount < needed) {
        if (limit > 0 && ProcessVertices(vertices, limit, &m_Transforms[3]) == 0)
            return 0;
        m_Stream.processedCount = static_cast<uint32_t>(needed);
    }
    block = m_ProcessedVertices;
    if (block == nullptr)
        return 0;
    if (kind == ssPrimVisible3 || kind == ssPrimVisible4) {
        const int need = kind == ssPrimVisible3 ? 3 : 4;
        if (limit < need)
            return 0;
        uint32_t all = ~0u;
        for (int i = 0; i < need; ++i)
            all &= block[i].outcode;
        return all == 0 ? 1 : 0;
    }
    if (kind < ssPrimFlatTriangles || kind > ssPrimTexQuads)
        return 0;
    const uint16_t* indices = static_cast<const uint16_t*>(m_Stream.indexData);
    if (indices == nullptr)
        return 0;
    const int per = (kind == ssPrimFlatQuads || kind == ssPrimTexQuads) ? 4 : 3;
    const bool textured = kind == ssPrimTexTriangles || kind == ssPrimTexQuads;
    BeginPolygons();
    for (int p = 0; p < primCount; ++p) {
        const int64_t at = firstIndex + int64_t{p} * per;
        if (at + per > m_Stream.indexCount)
            break;
        const uint16_t* idx = indices + at;
        ssScreenVertex* v[4];
        bool ok = true;
        for (int k = 0; k < per; ++k) {
            if (idx[k] >= limit)
                ok = false;
            else
                v[k] = &block[idx[k]];
        }
        if (!ok)
            continue;
        if (kind == ssPrimTexQuads) {
            ssScreenVertex* first[3] = {v[0], v[1], v[2]};
            ssScreenVertex* second[3] = {v[0], v[2], v[3]};
            DrawPolygonPrim(first, 3, true);
            DrawPolygonPrim(second, 3, true);
        } else {
            DrawPolygonPrim(v, per, textured);
        }
    }
    return 0;
}

void ssDisplayS16::DrawLines(ssScreenVertex* vertices, int count, const ssLineStrip* records,
                             int recordCount)
{
    if (vertices == nullptr || records == nullptr)
        return;
    const s16::Surface s = RenderSurface();
    for (int r = 0; r < recordCount; ++r) {
        const ssLineStrip& rec = records[r];
        if (rec.indices == nullptr)
            continue;
        for (uint32_t k = 0; k < rec.segments; ++k) {
            const uint16_t ia = rec.indices[k];
            const uint16_t ib = rec.indices[k + 1];
            if (ia >= count || ib >= count)
                continue;
            const ssScreenVertex* a = &vertices[ia];
            const ssScreenVertex* b = &vertices[ib];
            ssScreenVertex local[2 + ssClipMaxAdded];
            if ((a->outcode | b->outcode) != 0) {
                if ((a->outcode & b->outcode) != 0)
                    continue;
                local[0] = *a;
                local[1] = *b;
                ssScreenVertex** out = nullptr;
                const int m = ClipPolygonScreen(&out, local, 2);
                if (m < 2 || out == nullptr)
                    continue;
                // A two-vertex "polygon" comes back with its cut end
                // repeated; the segment is the pair furthest apart, kept in
                // walking order.
                int bi = 0, bj = 1;
                int64_t best = -1;
                for (int i = 0; i < m; ++i) {
                    for (int j = i + 1; j < m; ++j) {
                        const int64_t dx = int64_t{out[j]->sx} - out[i]->sx;
                        const int64_t dy = int64_t{out[j]->sy} - out[i]->sy;
                        const int64_t d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
                        if (d > best) {
                            best = d;
                            bi = i;
                            bj = j;
                        }
                    }
                }
                a = out[bi];
                b = out[bj];
            }
            if (rec.flags & ssLineTwoColours)
                s16::DrawLineTwoColour(s, a->sx, a->sy, b->sx, b->sy, rec.colour, rec.colour2);
            else
                s16::DrawLineSolid(s, a->sx, a->sy, b->sx, b->sy, rec.colour);
        }
    }
}

void ssDisplayS16::DrawPerspectiveQuads(ssScreenVertex* vertices, int count,
                                        const ssTexQuad* records, int primCount)
{
    if (vertices == nullptr || records == nullptr || m_PerspRows == nullptr)
        return;
    s16::PerspTable table;
    table.rows = m_PerspRows;
    table.height = m_Height;
    table.width = m_Width;
    table.first = m_PerspFirst;
    table.last = m_PerspLast;
    const s16::Surface s = RenderSurface();
    s16::SpanTexture t = CurrentSpanTexture();
    if (ssTexFormatBytes(m_TexImage.format) < 2)
        t.texels = nullptr;
    for (int p = 0; p < primCount; ++p) {
        const ssTexQuad& rec = records[p];
        bool ok = true;
        for (int k = 0; k < 4; ++k)
            ok = ok && rec.index[k] < count;
        if (!ok)
            continue;
        ssScreenVertex* v[4];
        uint32_t all = ~0u;
        uint32_t any = 0;
        for (int k = 0; k < 4; ++k) {
            v[k] = &vertices[rec.index[k]];
            v[k]->u = rec.u[k];
            v[k]->v = rec.v[k];
            all &= v[k]->outcode;
            any |= v[k]->outcode;
        }
        if (all != 0)
            continue;
        bool front = true;
        if (any != 0) {
            ssScreenVertex local[kLocalVertices];
            for (int k = 0; k < 4; ++k)
                local[k] = *v[k];
            ssScreenVertex** out = nullptr;
            const int m = ClipPolygonHomogeneous(&out, local, 4);
            if (m < 3 || out == nullptr)
                continue;
            for (int k = 0; k < m && front; ++k)
                front = s16::ScanPerspectiveEdges(table, *out[k], *out[k + 1 == m ? 0 : k + 1]);
        } else {
            for (int k = 0; k < 4 && front; ++k)
                front = s16::ScanPerspectiveEdges(table, *v[k], *v[(k + 1) & 3]);
        }
        if (front)
            s16::FillPerspectiveRows(table, s, t);
        else
            s16::ClearPerspectiveRows(table);
    }
    m_PerspFirst = table.first;
    m_PerspLast = table.last;
}
