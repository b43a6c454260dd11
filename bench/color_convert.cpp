// Movie frame conversion (YCbCr 4:2:0 to 16-bit, dithered, centred and
// turned) per rotation, size and format, against a plain copy of the same
// frame's 16-bit pixels. Reported per frame and as megapixels a second; the
// frame period of a movie is 66.7 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/ssColorConvert.h"

namespace {

struct Frame {
    int w, h;
    std::vector<uint8_t> y, cb, cr;
    YuvPlanes planes;
    Frame(int w_, int h_) : w(w_), h(h_), y(static_cast<size_t>(w_) * h_), cb(static_cast<size_t>(w_ / 2) * (h_ / 2)), cr(cb.size()) {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(16 + i * 7 % 219);
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = static_cast<uint8_t>(i * 3);
            cr[i] = static_cast<uint8_t>(255 - i * 5);
        }
        planes.width = static_cast<uint32_t>(w);
        planes.height = static_cast<uint32_t>(h);
        planes.yStride = -w;
        planes.uvStride = -(w / 2);
        planes.y = y.data() + static_cast<size_t>(h - 1) * w;
        planes.cb = cb.data() + static_cast<size_t>(h / 2 - 1) * (w / 2);
        planes.cr = cr.data() + static_cast<size_t>(h / 2 - 1) * (w / 2);
    }
};

// args: movie width, rotation, doubled, 444
void BM_Convert(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
    const int rotate = static_cast<int>(state.range(1));
    const bool doubled = state.range(2) != 0, is444 = state.range(3) != 0;
    Frame f(w, h);
    const int scale = doubled ? 2 : 1;
    const int tw = (rotate & 1) ? h * scale : w * scale, th = (rotate & 1) ? w * scale : h * scale;
    std::vector<uint16_t> target(static_cast<size_t>(tw) * th);
    ssPixelTarget t{reinterpret_cast<uint8_t*>(target.data()), tw * 2, tw, th};
    for (auto _ : state) {
        ConvertFrame(f.planes, w, h, t, rotate, is444 ? ssPixelFormat::Rgb444 : ssPixelFormat::Rgb565, doubled);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel"] = benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// The same frame's pixels copied plainly, the floor any conversion stands on.
void BM_PlainCopy(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
    std::vector<uint16_t> src(static_cast<size_t>(w) * h, 0x1234), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel"] = benchmark::Counter(static_cast<double>(w) * h * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PlainCopy)->Arg(160)->Arg(320);
BENCHMARK(BM_Convert)
    ->ArgsProduct({{160, 320}, {0, 1, 2, 3}, {0}, {0, 1}})
    ->Args({160, 0, 1, 0})
    ->Args({160, 1, 1, 0})
    ->Args({160, 2, 1, 0})
    ->Args({160, 3, 1, 0});
BENCHMARK_MAIN();
