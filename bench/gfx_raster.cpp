// Costs of the 16-bit display's pixel work: fill rate of each span kind,
// triangles per second, full-screen blits and stretches, and each way of
// presenting a frame. Every figure also carries "x_memcpy": its time per
// operation over the time of a plain memcpy of the same frame, measured in
// the same run, so results compare across machines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds for one memcpy of a w x h 16-bit frame: the best of several
// batches, measured once per size.
double MemcpySeconds(int w, int h)
{
    // Each frame size is measured once per process and then looked up, so every benchmark with the
    // same w x h divides by the same memcpy time.
    static std::map<std::pair<int, int>, double> cache;
    auto it = cache.find({w, h});
    if (it != cache.end())
        return it->second;
    // Two bytes per pixel, widened to size_t before multiplying; 240 x 320 gives 153600 bytes.
    const size_t bytes = static_cast<size_t>(w) * h * 2;
    // Both buffers are filled before timing, so their pages are already touched when the copies
    // run.
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    // Larger than any real batch time, so the first batch always replaces it.
    double best = 1e9;
    // Seven batches of 50 copies each; the time per copy is a batch's time over 50, and only the
    // fastest batch is kept, so one batch slowed by the system does not raise the yardstick.
    for (int batch = 0; batch < 7; ++batch) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 50; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            // The destination is never read, so these two calls keep the compiler from dropping
            // the copy.
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count() / 50;
        best = std::min(best, s);
    }
    cache[{w, h}] = best;
    return best;
}

// Times the benchmark loop itself and reports the ratio to a memcpy of the
// w x h frame.
struct MemcpyRatio {
    // Held by reference, so a MemcpyRatio must end before the State it reports to.
    benchmark::State& state;
    int w, h;
    Clock::time_point t0;
    MemcpyRatio(benchmark::State& s, int w_, int h_) : state(s), w(w_), h(h_)
    {
        // Called before the clock starts, so any first measurement for this size falls outside the
        // timed interval and the destructor only looks the value up.
        MemcpySeconds(w, h);
        t0 = Clock::now();
    }
    // Runs when the enclosing block closes, which is why the benchmarks put it in its own block
    // around the loop. Example: 2 ms for 1000 iterations is 2 µs each; over a 20 µs memcpy that
    // reports 0.1.
    ~MemcpyRatio()
    {
        // The divisor is at least 1, so a loop that ran no iterations does not divide by zero.
        const double per = std::chrono::duration<double>(Clock::now() - t0).count() /
                           static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["x_memcpy"] = per / MemcpySeconds(w, h);
    }
};

// Integer to 16.16 fixed point: Fx(10) is 0xA0000.
constexpr int32_t Fx(int v) { return v * 0x10000; }

// Fields not set here stay zero from the value-initialisation; w is 1.0 in 16.16.
ssScreenVertex SV(int32_t sx, int32_t sy, int32_t u = 0, int32_t v = 0, uint32_t colour = 0x7BEF)
{
    ssScreenVertex r = {};
    r.sx = sx;
    r.sy = sy;
    r.u = u;
    r.v = v;
    r.attr[0] = colour;
    r.w = 0x10000;
    return r;
}

// Both a 16-bit and an 8-bit target of the same size, plus 128 x 128 textures of each depth, so
// every span kind can be run on one Frame.
struct Frame {
    int w, h;
    std::vector<uint16_t> px16;
    std::vector<uint8_t> px8;
    std::vector<uint16_t> tex16;
    std::vector<uint8_t> tex8;
    s16::SpanTexture t16, t8;
    Frame(int w_, int h_) : w(w_), h(h_), px16(static_cast<size_t>(w_) * h_, 0x1234),
                            px8(static_cast<size_t>(w_) * h_, 7), tex16(128 * 128), tex8(128 * 128)
    {
        for (int i = 0; i < 128 * 128; ++i) {
            // A multiplicative scramble of the index; OR-ing in 1 makes every 16-bit texel odd and
            // so nonzero, until the next line.
            tex16[i] = static_cast<uint16_t>(i * 2654435761u >> 16) | 1;
            // Wraps modulo 256, so the 8-bit texels cycle through all byte values.
            tex8[i] = static_cast<uint8_t>(i * 7);
        }
        // Leaves texel 5 as the only zero texel in the 16-bit texture.
        tex16[5] = 0;
        // 7 is log2 of the 128-texel width; (128u << 16) - 1 is 128.0 in 16.16 fixed point less
        // one.
        t16 = {tex16.data(), 7, (128u << 16) - 1, (128u << 16) - 1};
        t8 = {tex8.data(), 7, (128u << 16) - 1, (128u << 16) - 1};
    }
    // Pitch is in bytes: w * 2 for 16-bit pixels, w for 8-bit ones.
    s16::Surface S16() { return s16::MakeSurface(px16.data(), w, h, w * 2, 16, false); }
    s16::Surface S8() { return s16::MakeSurface(px8.data(), w, h, w, 8, false); }
};

// Values are passed as the first benchmark argument and picked apart by the switch in BM_FillRate.
enum SpanKind { kFlat, kTextured, kKeyed, kAlpha, kFlat8, kTextured8 };

// A full-frame quad drawn with one span kind.
void BM_FillRate(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int w = static_cast<int>(state.range(1));
    const int h = static_cast<int>(state.range(2));
    Frame f(w, h);
    // Texture coordinates equal the screen coordinates, so one texel maps to one pixel across the
    // quad.
    const ssScreenVertex q[4] = {SV(0, 0, 0, 0), SV(0, Fx(h), 0, Fx(h)),
                                 SV(Fx(w), Fx(h), Fx(w), Fx(h)), SV(Fx(w), 0, Fx(w), 0)};
    const ssScreenVertex* list[4] = {&q[0], &q[1], &q[2], &q[3]};
    // One texel per pixel along x and none along y, in 16.16, given directly instead of derived
    // from the vertices.
    const int32_t du = 0x10000, dv = 0;
    {
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            switch (kind) {
            case kFlat: s16::FillPolygonFlat(f.S16(), list, 4); break;
            case kTextured: s16::FillPolygonTextured(f.S16(), list, 4, f.t16, du, dv, s16::kSpanOpaque); break;
            case kKeyed: s16::FillPolygonTextured(f.S16(), list, 4, f.t16, du, dv, s16::kSpanKeyed); break;
            // The alpha kind reads the 8-bit texture while writing the 16-bit surface.
            case kAlpha: s16::FillPolygonTextured(f.S16(), list, 4, f.t8, du, dv, s16::kSpanAlpha); break;
            case kFlat8: s16::FillPolygonFlat8(f.S8(), list, 4); break;
            case kTextured8: s16::FillPolygonTextured8(f.S8(), list, 4, f.t8, du, dv); break;
            }
            benchmark::ClobberMemory();
        }
    }
    // Every pixel of the frame per iteration: 76800 at 240 x 320.
    state.SetItemsProcessed(state.iterations() * w * h);
}
// Eight runs: all six kinds at 240 x 320, then flat and textured at 480 x 640.
BENCHMARK(BM_FillRate)
    ->ArgNames({"kind", "w", "h"})
    ->ArgsProduct({{kFlat, kTextured, kKeyed, kAlpha, kFlat8, kTextured8}, {240}, {320}})
    ->Args({kFlat, 480, 640})
    ->Args({kTextured, 480, 640});

// Spans alone, as the polygon walker hands them over: 4096 spans of 1 to
// `max_len` pixels (uniformly) at random places of a 240x320 frame, with
// random texel starts and steps (negative ones too) over a 128x128 texture,
// for each 16-bit span kind, on each path up to the best the processor has
// (0 the plain loop, 1 AVX2, 2 AVX-512; a path the processor lacks runs as
// the best one it has).
enum SpanFn { kSpanCopy, kSpanKeyed, kSpanAlpha565, kSpanAlpha444 };

void BM_ShortSpans(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int maxLen = static_cast<int>(state.range(1));
    // Sets the span path for the process; it is reset at the end of this function.
    s16::SetSpanPath(static_cast<s16::SpanPath>(state.range(2)));
    const int w = 240, h = 320;
    Frame f(w, h);
    struct Span {
        uint16_t* dst;
        int count;
        uint32_t u, v, du, dv;
    };
    // A fixed seed, so every kind, length and path times the same spans.
    std::mt19937 rng(11);
    std::vector<Span> spans;
    int64_t pixels = 0;
    for (int i = 0; i < 4096; ++i) {
        Span sp;
        // Length is uniform in 1..maxLen; with max_len 16 it is 1 to 16.
        sp.count = 1 + static_cast<int>(rng() % static_cast<uint32_t>(maxLen));
        // x is at most w - count, so the span ends inside its row: a 16-pixel span starts no later
        // than column 224 and ends at 239.
        const int x = static_cast<int>(rng() % static_cast<uint32_t>(w - sp.count + 1));
        const int y = static_cast<int>(rng() % static_cast<uint32_t>(h));
        sp.dst = f.px16.data() + static_cast<size_t>(y) * w + x;
        sp.u = rng();
        sp.v = rng();
        // A step uniform in -0x18000..0x17FFF, about -1.5 to +1.5 texels per pixel in 16.16,
        // stored as its two's-complement unsigned value.
        sp.du = static_cast<uint32_t>(static_cast<int32_t>(rng() % 0x30000u) - 0x18000);
        sp.dv = static_cast<uint32_t>(static_cast<int32_t>(rng() % 0x30000u) - 0x18000);
        spans.push_back(sp);
        // The total pixel count across all spans feeds the items-processed figure.
        pixels += sp.count;
    }
    {
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            for (const Span& sp : spans) {
                switch (kind) {
                case kSpanCopy: s16::SpanTextured(sp.dst, sp.count, sp.u, sp.v, sp.du, sp.dv, f.t16); break;
                case kSpanKeyed: s16::SpanTexturedKeyed(sp.dst, sp.count, sp.u, sp.v, sp.du, sp.dv, f.t16); break;
                case kSpanAlpha565: s16::SpanAlpha565(sp.dst, sp.count, sp.u, sp.v, sp.du, sp.dv, f.t8); break;
                case kSpanAlpha444: s16::SpanAlpha444(sp.dst, sp.count, sp.u, sp.v, sp.du, sp.dv, f.t8); break;
                }
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    // Puts back the best path so later benchmarks in the run do not inherit a forced one.
    s16::SetSpanPath(s16::BestSpanPath());
}
// 4 kinds x 3 lengths x 3 paths, 36 runs.
BENCHMARK(BM_ShortSpans)
    ->ArgNames({"kind", "max_len", "path"})
    ->ArgsProduct({{kSpanCopy, kSpanKeyed, kSpanAlpha565, kSpanAlpha444}, {4, 16, 64}, {0, 1, 2}});

// Small triangles (about 50 pixels each) at random places: flat, textured,
// and textured through DrawPrimitive (cull, gradients, fill).
void BM_Triangles(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int w = 240, h = 320;
    Frame f(w, h);
    std::mt19937 rng(5);
    std::vector<ssScreenVertex> tris;
    for (int i = 0; i < 1024; ++i) {
        // At most w - 13 and h - 13, so a 10-pixel triangle stays on screen.
        const int x = static_cast<int>(rng() % (w - 12)), y = static_cast<int>(rng() % (h - 12));
        // A right triangle with 10-pixel legs, 50 pixels of area; u and v follow the screen
        // offsets, giving one texel per pixel.
        tris.push_back(SV(Fx(x), Fx(y), 0, 0));
        tris.push_back(SV(Fx(x), Fx(y + 10), 0, Fx(10)));
        tris.push_back(SV(Fx(x + 10), Fx(y), Fx(10), 0));
    }
    std::unique_ptr<ssDisplayS16> d;
    ssTexture tex(16);
    ssVertexBuffer* vb = nullptr;
    std::vector<ssTexTriangle> recs;
    ssVertex key[1];
    // Only the DrawPrimitive mode needs a display, and the headless backend is installed before
    // the display is created.
    if (mode == 2) {
        plat::DeviceProfile p;
        plat::Install(plat::CreateHeadlessBackend(p));
        d = std::make_unique<ssDisplayS16>();
        d->Init(nullptr, w, h, 16, nullptr);
        d->BeginDraw();
        d->CreateVertexBuffer(static_cast<uint32_t>(tris.size()), 0, 0, 0, &vb);
        d->SetVertexBufferKey(vb, key);
        // The vertex buffer holds the already placed screen vertices, three per triangle in order.
        std::copy(tris.begin(), tris.end(), vb->vertices);
        // The texture points at the frame's 16-bit texels instead of owning pixels.
        tex.m_Pixels = reinterpret_cast<uint8_t*>(f.tex16.data());
        tex.m_ExternalPixels = 1;
        tex.m_Format = ssTexFmtSurface;
        tex.m_Width = tex.m_Height = 128;
        tex.m_Log2Width = 7;
        d->SetTexture(0, &tex);
        // One record per triangle, indexing vertices 3i to 3i+2, with the same u and v values the
        // SV calls gave those vertices.
        for (uint16_t i = 0; i < 1024; ++i)
            recs.push_back({{static_cast<uint16_t>(3 * i), static_cast<uint16_t>(3 * i + 1),
                             static_cast<uint16_t>(3 * i + 2)},
                            0,
                            {0, 0, Fx(10)},
                            {0, Fx(10), 0}});
    }
    {
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            if (mode == 2) {
                // All 1024 triangles go through in one call per iteration.
                d->DrawPrimitive(ssPrimTexTriangles, 1, key, static_cast<int>(tris.size()),
                                 recs.data(), 1024, 0, vb);
                continue;
            }
            for (size_t i = 0; i < tris.size(); i += 3) {
                const ssScreenVertex* list[3] = {&tris[i], &tris[i + 1], &tris[i + 2]};
                if (mode == 0) {
                    s16::FillPolygonFlat(f.S16(), list, 3);
                } else {
                    int32_t du, dv;
                    // When TexGradients returns false the triangle is not drawn; the flat mode
                    // fills every triangle.
                    if (s16::TexGradients(tris[i], tris[i + 1], tris[i + 2], false, du, dv))
                        s16::FillPolygonTextured(f.S16(), list, 3, f.t16, du, dv, s16::kSpanOpaque);
                }
            }
            benchmark::ClobberMemory();
        }
    }
    // 1024 triangles per iteration in every mode.
    state.SetItemsProcessed(state.iterations() * 1024);
    // Teardown undoes the setup in reverse order: texture released, display destroyed, then the
    // backend removed.
    if (mode == 2) {
        d->SetTexture(0, nullptr);
        d.reset();
        plat::Uninstall();
    }
}
BENCHMARK(BM_Triangles)->ArgName("flat0_tex1_display2")->DenseRange(0, 2);

// A full-frame blit of surface pixels, keyed and not, and of 32-bit texels.
void BM_Blit(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int w = 320, h = 240;
    Frame f(w, h);
    std::vector<uint16_t> img16(static_cast<size_t>(w) * h, 0x4321);
    std::vector<uint32_t> img32(static_cast<size_t>(w) * h, 0x80FF8040);
    // Kind 2 blits the 32-bit texels; kinds 0 and 1 share the surface-format image, and only kind
    // 1 passes keyed as true.
    const s16::Image image = kind == 2 ? s16::Image{img32.data(), ssTexFmtArgb32, w, h}
                                       : s16::Image{img16.data(), ssTexFmtSurface, w, h};
    {
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            s16::BlitCopy(f.S16(), image, 0, 0, 0, 0, w, h, kind == 1);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_Blit)->ArgName("copy0_keyed1_argb2")->DenseRange(0, 2);

// 320 x 240 stretched to 480 x 640: bilinear surface pixels (with and
// without key blending) and nearest 32-bit texels.
void BM_StretchBlit(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int sw = 320, sh = 240, w = 480, h = 640;
    Frame f(w, h);
    std::vector<uint16_t> img16(static_cast<size_t>(sw) * sh);
    for (size_t i = 0; i < img16.size(); ++i)
        img16[i] = static_cast<uint16_t>(i * 40503u) | (i % 17 == 0 ? 0 : 1);
    std::vector<uint32_t> img32(static_cast<size_t>(sw) * sh, 0xF0408020);
    const s16::Image image = kind == 2 ? s16::Image{img32.data(), ssTexFmtArgb32, sw, sh}
                                       : s16::Image{img16.data(), ssTexFmtSurface, sw, sh};
    {
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            // The whole 320 x 240 source onto the whole 480 x 640 destination, a scale of 1.5
            // across and about 2.67 down.
            s16::StretchBlit(f.S16(), image, 0, 0, sw, sh, 0, 0, w, h, kind == 1);
            benchmark::ClobberMemory();
        }
    }
    // Counted in destination pixels: 307200 per iteration.
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_StretchBlit)->ArgName("bilinear0_keyblend1_argb2")->DenseRange(0, 2);

// Presenting one frame on a headless device: Game API changed-word copies
// with 0, 5 and 100 percent of the words changed, copy-and-clear, a forced
// full copy, the raw frame buffer and GDI.
enum FlipKind { kGapi0, kGapi5, kGapi100, kGapiClear, kGapiFull, kRaw, kGdi };

void BM_Flip(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int w = static_cast<int>(state.range(1));
    const int h = static_cast<int>(state.range(2));
    plat::DeviceProfile p;
    // The device is sized to the frame; only the raw kind asks for a raw frame buffer.
    p.width = w;
    p.height = h;
    p.rawFrameBuffer = kind == kRaw;
    plat::Install(plat::CreateHeadlessBackend(p));
    {
        ssDisplayS16 d;
        // The first five kinds in FlipKind are the Game API ones, so exactly one presentation flag
        // is set for each kind.
        d.UseGAPI = kind <= kGapiFull;
        d.UseRAW = kind == kRaw;
        d.UseGDI = kind == kGdi;
        d.Init(nullptr, w, h, 16, nullptr);
        d.BeginDraw();
        const size_t n = static_cast<size_t>(w) * h;
        // A full first frame is presented before timing, so the device already shows this back
        // buffer and kGapi0 flips with no word changed.
        std::fill_n(d.m_BackBuffer, n, 0x5555);
        d.m_FullCopy = 1;
        d.Flip();
        // Steps are in 16-bit pixels: 40 pixels are 20 32-bit words, so one word in 20 changes; a
        // step of 2 touches each word once. At 240 x 320, a step of 40 writes 1920 pixels.
        const size_t step = kind == kGapi5 ? 40 : 2;   // one word in 20, or every word
        uint16_t value = 1;
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            if (kind == kGapi5 || kind == kGapi100 || kind == kGapiClear) {
                // A new value each iteration, so the written words differ from the previous frame.
                ++value;
                for (size_t i = 0; i < n; i += step)
                    d.m_BackBuffer[i] = value;
            }
            // Both flags are set before every Flip; only kGapiClear and kGapiFull turn them on.
            d.m_CopyAndClear = kind == kGapiClear;
            d.m_FullCopy = kind == kGapiFull;
            d.Flip();
            benchmark::ClobberMemory();
        }
        d.EndDraw();
    }
    // Reached after the block closes, so the display is destroyed while the backend is still
    // installed.
    plat::Uninstall();
}
// Seven kinds at 240 x 320, plus the 5 percent Game API and raw kinds at 480 x 640.
BENCHMARK(BM_Flip)
    ->ArgNames({"kind", "w", "h"})
    ->ArgsProduct({{kGapi0, kGapi5, kGapi100, kGapiClear, kGapiFull, kRaw, kGdi}, {240}, {320}})
    ->Args({kGapi5, 480, 640})
    ->Args({kRaw, 480, 640});

// The yardstick itself.
void BM_Memcpy(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const size_t bytes = static_cast<size_t>(w) * h * 2;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    {
        // Timing the yardstick against itself gives an x_memcpy near 1, a check on the other
        // figures.
        MemcpyRatio ratio(state, w, h);
        for (auto _ : state) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
// The three frame sizes the other benchmarks use.
BENCHMARK(BM_Memcpy)->ArgNames({"w", "h"})->Args({240, 320})->Args({320, 240})->Args({480, 640});

}  // namespace

BENCHMARK_MAIN();
