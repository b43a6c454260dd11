// The seed of the game's random numbers each backend gives a start: a new
// one at every window start, none of its own headless (the game then seeds
// from the virtual clock, the same at every run), and the fixed one of
// CQX_SEED on either.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "platform/sdl/Sdl.h"

namespace {

// Eight window starts, one after the other as fast as they come (no SDL,
// no display: the seed is drawn before either is needed), deal eight
// different seeds. A seed from a clock that starts with the program took
// one or two values here.
TEST(StartSeed, EachWindowStartDrawsItsOwnAndHeadlessStartsHaveNone) {
    std::set<uint32_t> seeds;
    for (int start = 0; start < 8; ++start) {
        auto window = plat::CreateSdlBackend(plat::DeviceProfile{});
        uint32_t seed = 0;
        ASSERT_TRUE(window->StartSeed(seed)) << "start " << start;
        seeds.insert(seed);
    }
    EXPECT_EQ(seeds.size(), 8u);

    plat::HeadlessBackend headless{plat::DeviceProfile{}};
    uint32_t seed = 12345;
    EXPECT_FALSE(headless.StartSeed(seed));

    // A fixed seed holds on both, start after start, until it is let go.
    plat::FixStartSeed(4000000000u);
    for (int start = 0; start < 2; ++start) {
        auto window = plat::CreateSdlBackend(plat::DeviceProfile{});
        seed = 0;
        EXPECT_TRUE(window->StartSeed(seed));
        EXPECT_EQ(seed, 4000000000u);
        seed = 0;
        EXPECT_TRUE(headless.StartSeed(seed));
        EXPECT_EQ(seed, 4000000000u);
    }
    plat::UnfixStartSeed();
    EXPECT_FALSE(headless.StartSeed(seed));
}

}  // namespace
