// The four 16-bit span kinds on every way the processor can compute them
// (the plain loop and the vector code chosen at start-up) against a plain
// loop written here, over spans of every short length, wrapping and
// negative steps, and textures down to one texel fenced by unreadable pages
// on either side.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "gfx/ssDisplayS16.h"

namespace {

enum Kind { kCopy, kKeyed, kAlpha565, kAlpha444 };
const char* const kKindNames[] = {"copy", "keyed", "alpha565", "alpha444"};

// Each channel times the opacity's top bits, truncated.
uint16_t Scaled565(uint16_t p, uint8_t a)
{
    const uint32_t f = a >> 3;
    const uint32_t r = ((p >> 11) & 31) * f >> 5, g = ((p >> 5) & 63) * f >> 5;
    const uint32_t b = (p & 31) * f >> 5;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}
uint16_t Scaled444(uint16_t p, uint8_t a)
{
    const uint32_t f = a >> 4;
    const uint32_t r = ((p >> 8) & 15) * f >> 4, g = ((p >> 4) & 15) * f >> 4;
    const uint32_t b = (p & 15) * f >> 4;
    return static_cast<uint16_t>(r << 8 | g << 4 | b);
}

void Reference(Kind kind, uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du,
               uint32_t dv, const s16::SpanTexture& t)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t ui = u + static_cast<uint32_t>(i) * du;
        const uint32_t vi = v + static_cast<uint32_t>(i) * dv;
        const uint32_t n = (((vi & t.vMask) >> 16) << t.log2Width) + ((ui & t.uMask) >> 16);
        if (kind == kCopy || kind == kKeyed) {
            const uint16_t texel = static_cast<const uint16_t*>(t.texels)[n];
            if (kind == kCopy || texel != 0)
                dst[i] = texel;
        } else {
            const uint8_t a = static_cast<const uint8_t*>(t.texels)[n];
            if (a != 255)
                dst[i] = kind == kAlpha565 ? Scaled565(dst[i], a) : Scaled444(dst[i], a);
        }
    }
}

void RunSpan(Kind kind, uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
         const s16::SpanTexture& t)
{
    switch (kind) {
    case kCopy: s16::SpanTextured(dst, count, u, v, du, dv, t); break;
    case kKeyed: s16::SpanTexturedKeyed(dst, count, u, v, du, dv, t); break;
    case kAlpha565: s16::SpanAlpha565(dst, count, u, v, du, dv, t); break;
    case kAlpha444: s16::SpanAlpha444(dst, count, u, v, du, dv, t); break;
    }
}

// Bytes placed against a page that cannot be read: ending where it starts
// (any read past the last byte faults) or starting where it ends (any read
// before the first byte faults).
class Fenced {
public:
    Fenced(size_t bytes, bool atEnd)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t pages = (bytes + page - 1) / page;
        m_Size = (pages + 2) * page;
        void* map =
            mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            m_Base = nullptr;
            return;
        }
        m_Base = static_cast<uint8_t*>(map);
        mprotect(m_Base, page, PROT_NONE);
        mprotect(m_Base + (pages + 1) * page, page, PROT_NONE);
        m_Data = m_Base + page + (atEnd ? pages * page - bytes : 0);
    }
    ~Fenced()
    {
        if (m_Base != nullptr)
            munmap(m_Base, m_Size);
    }
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;
    uint8_t* Data() const { return m_Data; }

private:
    uint8_t* m_Base = nullptr;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

// A texture of 16-bit and of 8-bit texels, each in fenced storage.
struct Texture {
    int log2Width, height;
    std::unique_ptr<Fenced> texels16, texels8;
};

std::vector<Texture> MakeTextures(std::mt19937& rng)
{
    std::vector<Texture> out;
    const int shapes[][2] = {{0, 1}, {0, 5}, {1, 1}, {1, 2}, {2, 1}, {3, 8}, {5, 3}, {7, 128}};
    for (bool atEnd : {true, false})
        for (const auto& shape : shapes) {
            const size_t n = (size_t{1} << shape[0]) * static_cast<size_t>(shape[1]);
            Texture tx{shape[0], shape[1], std::make_unique<Fenced>(n * 2, atEnd),
                       std::make_unique<Fenced>(n, atEnd)};
            if (tx.texels16->Data() == nullptr || tx.texels8->Data() == nullptr)
                return {};
            uint16_t* t16 = reinterpret_cast<uint16_t*>(tx.texels16->Data());
            uint8_t* t8 = tx.texels8->Data();
            for (size_t i = 0; i < n; ++i) {
                // About a quarter of the texels are the key (0) or full
                // opacity (255), others 0 to 254 for the alpha kinds.
                const uint32_t r = rng();
                t16[i] = (r & 3) == 0 ? 0 : static_cast<uint16_t>(r >> 16 | 1);
                t8[i] = (r & 12) == 0 ? 255 : (r & 12) == 4 ? 0 : static_cast<uint8_t>(r >> 24);
            }
            out.push_back(std::move(tx));
        }
    return out;
}

struct SpanCase {
    int count, offset;
    uint32_t u, v, du, dv;
};

// Every length 0-40 at four starting offsets, steps forwards, backwards,
// zero, above one texel and across the 2^32 wrap, starts anywhere.
std::vector<SpanCase> MakeSpans(std::mt19937& rng)
{
    const uint32_t steps[] = {0x10000u, 0xFFFF0000u, 0, 0x8000u, 0xFFFF8001u, 0x2C000u,
                              0xFFFD4000u, 0x7FFFFFFFu, 0x80000001u};
    std::vector<SpanCase> out;
    for (int count = 0; count <= 40; ++count)
        for (int offset = 0; offset < 4; ++offset) {
            SpanCase c;
            c.count = count;
            c.offset = offset;
            c.u = rng();
            c.v = rng();
            c.du = steps[rng() % std::size(steps)];
            c.dv = steps[rng() % std::size(steps)];
            if (offset == 3) {
                // Just below the wrap, so the span steps across it.
                c.u = 0u - static_cast<uint32_t>(count / 2) * 0x10000u;
                c.v = 0xFFFFFFFFu;
                c.du = 0x10000u;
            }
            out.push_back(c);
        }
    return out;
}

class SpanPaths : public ::testing::Test {
protected:
    void TearDown() override { s16::SetSpanPath(s16::BestSpanPath()); }
};

TEST_F(SpanPaths, EveryPathGivesThePlainLoopsPixels)
{
    std::mt19937 rng(2024);
    const std::vector<Texture> textures = MakeTextures(rng);
    ASSERT_FALSE(textures.empty());
    const std::vector<SpanCase> spans = MakeSpans(rng);
    constexpr int kGuard = 24;
    // The game starts on the best path the processor has.
    EXPECT_EQ(s16::CurrentSpanPath(), s16::BestSpanPath());
    std::vector<s16::SpanPath> paths;
    for (int p = 0; p <= static_cast<int>(s16::BestSpanPath()); ++p)
        paths.push_back(static_cast<s16::SpanPath>(p));
    for (s16::SpanPath path : paths) {
        s16::SetSpanPath(path);
        ASSERT_EQ(s16::CurrentSpanPath(), path);
        for (int kind = kCopy; kind <= kAlpha444; ++kind) {
            int failures = 0;
            for (const Texture& tx : textures) {
                const bool alpha = kind >= kAlpha565;
                const s16::SpanTexture t{
                    alpha ? tx.texels8->Data() : tx.texels16->Data(),
                    tx.log2Width, (uint32_t{1} << (tx.log2Width + 16)) - 1,
                    (static_cast<uint32_t>(tx.height) << 16) - 1};
                for (const SpanCase& c : spans) {
                    std::vector<uint16_t> want(static_cast<size_t>(c.count + 2 * kGuard));
                    for (uint16_t& p : want)
                        p = static_cast<uint16_t>(rng());
                    std::vector<uint16_t> got = want;
                    Reference(static_cast<Kind>(kind), want.data() + kGuard + c.offset, c.count,
                              c.u, c.v, c.du, c.dv, t);
                    RunSpan(static_cast<Kind>(kind), got.data() + kGuard + c.offset, c.count,
                            c.u, c.v, c.du, c.dv, t);
                    if (got != want && ++failures <= 3)
                        ADD_FAILURE() << "path " << static_cast<int>(path) << ", "
                                      << kKindNames[kind] << ", texture 2^" << tx.log2Width << "x"
                                      << tx.height << ", " << c.count << " pixels at +"
                                      << c.offset << ", u " << c.u << " v " << c.v << " du "
                                      << c.du << " dv " << c.dv;
                }
            }
            EXPECT_EQ(failures, 0) << kKindNames[kind] << " on path " << static_cast<int>(path);
        }
    }
}

}  // namespace
