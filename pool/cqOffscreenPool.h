// A game object of its own for playing shots off screen (the shot tool, the
// self-play runs): its own zeroed frame ring, the physics constants set and
// the small or large table sized.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "pool/cqPool.h"

// Half sizes of the two tables (16.16 ball radii).
constexpr int32_t cqSmallHalfWidth = 0x130000, cqSmallHalfLength = 0x260000;
constexpr int32_t cqLargeHalfWidth = 1456128, cqLargeHalfLength = 0x2C7000;

struct cqOffscreenPool {
    explicit cqOffscreenPool(bool large) {
        std::memset(ring.data(), 0, ring.size() * sizeof(cqBallState));
        pool->SetFrameRing(ring.data());
        pool->InitPhysics();
        if (large) pool->SetTableSize(cqLargeHalfWidth, cqLargeHalfLength);
        else pool->SetTableSize(cqSmallHalfWidth, cqSmallHalfLength);
    }
    cqOffscreenPool(const cqOffscreenPool&) = delete;
    cqOffscreenPool& operator=(const cqOffscreenPool&) = delete;

    // The ring outlives the pool that writes into it.
    std::vector<cqBallState> ring = std::vector<cqBallState>(cqRingRecords);
    std::unique_ptr<cqPool> pool = std::make_unique<cqPool>();
};
