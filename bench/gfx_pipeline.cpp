// Vertex pipeline throughput: vertices transformed, triangles clipped, and
// triangles taken through transform, reject and clipping per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/ssDisplay.h"

namespace {

constexpr int32_t One = 0x10000;

struct BenchDisplay : ssDisplay {
    int triangles = 0;
    BenchDisplay()
    {
        Init(nullptr, 240, 320, 16, nullptr);
        m_Rotate = 1;
        m_VWidth = 320;
        m_VHeight = 240;
        int focal = 0;
        SetPerspective(1.2f, &focal);
        ssMatrix view;
        SetIdentity(&view);
        view.m[14] = 20 * One;   // the grid 20 units ahead
        SetTransform(ssTransformView, &view);
        UpdateTransforms();
    }
    void DrawTriangle(const ssScreenVertex*, const ssScreenVertex*, const ssScreenVertex*) override
    {
        ++triangles;
    }
};

// A grid of n x n vertices spread wider than the view, so that some
// triangles are inside, some cross the edges and some are rejected.
std::vector<ssVertex> Grid(int n, int32_t spread)
{
    std::vector<ssVertex> v(size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            ssVertex& p = v[size_t(j) * n + i];
            std::memset(&p, 0, sizeof p);
            p.x = int32_t((int64_t(i) * 2 * spread) / (n - 1) - spread);
            p.y = int32_t((int64_t(j) * 2 * spread) / (n - 1) - spread);
            p.z = int32_t((int64_t(j) * 30 * One) / (n - 1) - 22 * One);   // some behind the eye
            p.u = i * One;
            p.v = j * One;
        }
    return v;
}

std::vector<uint32_t> GridIndices(int n)
{
    std::vector<uint32_t> idx;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            uint32_t a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
    return idx;
}

void BM_TransformVertices(benchmark::State& state)
{
    BenchDisplay d;
    const int n = 64;
    std::vector<ssVertex> grid = Grid(n, 10 * One);
    std::vector<ssScreenVertex> out(grid.size());
    for (auto _ : state) {
        d.TransformVertexArray(out.data(), grid.data(), int(grid.size()),
                               &d.m_Transforms[ssTransformWorldViewProj]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(grid.size()));
}
BENCHMARK(BM_TransformVertices);

// One triangle crossing the near plane and a side plane, clipped by each
// clipper.
template <int Which>
void BM_ClipTriangle(benchmark::State& state)
{
    BenchDisplay d;
    ssScreenVertex tri[3] = {};
    auto set = [](ssScreenVertex& v, int32_t x, int32_t y, int32_t z, int32_t w) {
        v.x = x; v.y = y; v.z = z; v.w = w;
    };
    set(tri[0], 0, 0, -3 * One, One);
    set(tri[1], 3 * One, 0, One / 2, One);
    set(tri[2], 0, One / 2, One / 2, One);
    ssScreenVertex work[3 + ssClipMaxAdded];
    int produced = 0;
    for (auto _ : state) {
        std::memcpy(work, tri, sizeof tri);
        ssScreenVertex** out = nullptr;
        if (Which == 0)
            produced = d.ClipPolygonHomogeneous(&out, work, 3);
        else if (Which == 1)
            produced = d.ClipPolygonNear(&out, work, 3);
        else
            produced = d.ClipPolygonScreen(&out, work, 3);
        benchmark::DoNotOptimize(out);
    }
    state.counters["vertices_out"] = produced;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_ClipTriangle, 0)->Name("BM_ClipTriangle/homogeneous");
BENCHMARK_TEMPLATE(BM_ClipTriangle, 1)->Name("BM_ClipTriangle/near");
BENCHMARK_TEMPLATE(BM_ClipTriangle, 2)->Name("BM_ClipTriangle/screen");

// Triangles per second through the whole base pipeline: transform of the
// stream, trivial reject, clipping and fans.
void BM_IndexedTriangles(benchmark::State& state)
{
    BenchDisplay d;
    const int n = 48;
    std::vector<ssVertex> grid = Grid(n, int32_t(state.range(0)) * One);
    std::vector<uint32_t> idx = GridIndices(n);
    ssVertexBuffer* vb = nullptr;
    d.CreateVertexBuffer(uint32_t(grid.size()), 0, 0, 0, &vb);
    d.SetVertexBufferKey(vb, grid.data());
    d.SetIndices(idx.data(), uint32_t(idx.size()));
    const int prims = int(idx.size() / 3);
    for (auto _ : state) {
        d.SetStreamSource(0, grid.data(), sizeof(ssVertex));   // forces the transform
        d.triangles = 0;
        d.DrawIndexedPrimitive(1, 0, int(grid.size()), 0, prims);
        benchmark::DoNotOptimize(d.triangles);
    }
    state.counters["drawn_per_input"] = double(d.triangles) / prims;
    state.SetItemsProcessed(state.iterations() * prims);
}
BENCHMARK(BM_IndexedTriangles)->Arg(5)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
