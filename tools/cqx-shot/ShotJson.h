// The parts of cqx-shot's input that both forms read: the ball list and the
// stroke.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "pool/ShotRunner.h"
#include "pool/cqOffscreenPool.h"

// True when `v` is a JSON integer from lo to hi. A fraction (1.7), a number
// written as a float (1e30, 2.0) or a value out of range is refused, never
// truncated or wrapped.
bool cqJsonInteger(const nlohmann::json& v, int64_t lo, int64_t hi, int64_t& out);
// Reads j[key] into `out` when it is there (else leaves `out` and is true);
// false with a message when it is not an integer from lo to hi.
bool cqJsonIntField(const nlohmann::json& j, const char* key, int lo, int hi, int& out, std::string& error);
// Reads a called shot ("kind", "pocket", "target", "second", each optional)
// into `out`; `label` names the object in the messages.
bool cqReadCalledShot(const nlohmann::json& c, const std::string& label, cqCalledShot& out, std::string& error);

// Reads "seed" (an integer from 0 to 4294967295, default 1).
bool cqReadSeed(const nlohmann::json& in, uint32_t& seed, std::string& error);

// Refuses a layout no table can hold: a ball centre (16.16) outside the
// cushions' reach (|x| <= W - 1, |z| <= L - 1), or two balls on the table
// closer than a diameter. Touching balls are fine.
bool cqCheckLayout(int32_t halfWidth, int32_t halfLength, const bool on[16], const int32_t x[16],
                   const int32_t z[16], std::string& error);

// True when `text` is well-formed UTF-8; else `badAt` is the offset of the
// first byte that is not.
bool cqIsUtf8(const std::string& text, size_t& badAt);

// The output text; any byte that is not UTF-8 comes out as U+FFFD, so
// writing the output can never fail.
std::string cqDump(const nlohmann::json& out);

// Reads the "balls" array: each entry needs "n" (an integer 0-15, listed
// once), "x" and "z" (finite numbers). `place` takes each ball in turn and
// may refuse it with a message.
bool cqReadBalls(const nlohmann::json& balls, std::string& error,
                 const std::function<bool(int n, double x, double z, std::string& error)>& place);

// Reads the "shot" object of the input into `stroke`. With `checkValues`
// each value is checked as soon as it is read, so the first bad one is
// reported; without, only the shape is read here and the values are left
// to cqRunShot.
bool cqReadStroke(const nlohmann::json& in, cqShotStroke& stroke, std::string& error, bool checkValues);
