// Reading the ball list and the stroke of cqx-shot's input.
#include "ShotJson.h"

#include <cmath>
#include <cstdio>

using nlohmann::json;

namespace {

// Returns true when a check sent back a message and stores it in error; a null message means the
// check passed.
bool Refused(const char* message, std::string& error) {
    if (!message) return false;
    error = message;
    return true;
}

// Widened to 64 bits because the difference of two 16.16 coordinates can exceed int32 and its
// square needs 32 fractional bits.
int64_t DistSq(int32_t ax, int32_t az, int32_t bx, int32_t bz) {
    const int64_t dx = int64_t(ax) - bx, dz = int64_t(az) - bz;
    return dx * dx + dz * dz;
}

}  // namespace

// Accepts only JSON integers, so 2.0 is refused; unsigned values are handled on their own so a
// value above INT64_MAX cannot wrap into range, and a negative hi refuses every unsigned value.
bool cqJsonInteger(const json& v, int64_t lo, int64_t hi, int64_t& out) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (hi < 0 || u > uint64_t(hi) || int64_t(u) < lo) return false;
        out = int64_t(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) return false;
    out = i;
    return true;
}

// An absent key succeeds and leaves out unchanged; the error names the key and its range.
bool cqJsonIntField(const json& j, const char* key, int lo, int hi, int& out, std::string& error) {
    if (!j.contains(key)) return true;
    int64_t v = 0;
    if (!cqJsonInteger(j[key], lo, hi, v)) {
        error = std::string(key) + " must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    out = int(v);
    return true;
}

// pocket defaults to 255 when not given; errors carry the label as a prefix, for example
// "match.called_shot: pocket must be an integer from 0 to 255", and out is written only on
// success.
bool cqReadCalledShot(const json& c, const std::string& label, cqCalledShot& out, std::string& error) {
    if (!c.is_object()) return error = label + " must be an object", false;
    int kind = 0, cp = 255, target = 0, second = 0;
    if (!cqJsonIntField(c, "kind", 0, 8, kind, error) || !cqJsonIntField(c, "pocket", 0, 255, cp, error) ||
        !cqJsonIntField(c, "target", 0, 15, target, error) || !cqJsonIntField(c, "second", 0, 15, second, error))
        return error = label + ": " + error, false;
    out = cqCalledShot{uint8_t(kind), uint8_t(cp), uint8_t(target), uint8_t(second)};
    return true;
}

// Defaults to 1 when absent, so runs without a seed repeat each other.
bool cqReadSeed(const json& in, uint32_t& seed, std::string& error) {
    seed = 1;
    if (!in.contains("seed")) return true;
    int64_t v;
    if (!cqJsonInteger(in["seed"], 0, 0xFFFFFFFFll, v))
        return error = "seed must be an integer from 0 to 4294967295", false;
    seed = uint32_t(v);
    return true;
}

bool cqCheckLayout(int32_t halfWidth, int32_t halfLength, const bool on[16], const int32_t x[16],
                   const int32_t z[16], std::string& error) {
    // Reach is the half size minus 1.0 (65536 in 16.16). The first ball off the cloth is reported
    // before any overlap is checked.
    const int64_t reachX = int64_t(halfWidth) - 65536, reachZ = int64_t(halfLength) - 65536;
    for (int n = 0; n < 16; ++n) {
        if (on[n] && (std::llabs(x[n]) > reachX || std::llabs(z[n]) > reachZ)) {
            char reach[96];
            std::snprintf(reach, sizeof reach, "|x| <= %g, |z| <= %g", reachX / 65536.0, reachZ / 65536.0);
            error = "ball " + std::to_string(n) + " lies off the cloth: a centre must lie within " + reach;
            return false;
        }
    }
    // Squared distances of 16.16 values carry 32 fractional bits, so 2.0 squared is 4 << 32; balls
    // exactly 2.0 apart (touching) pass, and anything closer is refused.
    const int64_t touchSq = int64_t(4) << 32;  // (2.0)^2 in 32.32
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            if (on[a] && on[b] && DistSq(x[a], z[a], x[b], z[b]) < touchSq) {
                error = "balls " + std::to_string(a) + " and " + std::to_string(b) +
                        " overlap: centres must be at least 2 radii apart";
                return false;
            }
    return true;
}

// badAt is set to the start of the first bad sequence. Lead bytes C0, C1, F5 to FF and a stray
// continuation byte fall to the else branch; "\xE0\x80\x80" decodes to 0, below 0x800, and is
// refused as overlong.
bool cqIsUtf8(const std::string& text, size_t& badAt) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07;
        } else {
            return badAt = i, false;
        }
        if (i + len > n) return badAt = i, false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return badAt = i, false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return badAt = i, false;
        i += len;
    }
    return true;
}

// Invalid UTF-8 in strings is replaced with U+FFFD instead of making dump throw, and non-ASCII
// text is written unescaped.
std::string cqDump(const json& out) { return out.dump(2, ' ', false, json::error_handler_t::replace); }

// Checks each entry's shape, number, duplicates and a coarse bound of 1000; exact placement and
// its checks are left to place. Reading stops at the first error, and an empty array passes.
bool cqReadBalls(const json& balls, std::string& error,
                 const std::function<bool(int n, double x, double z, std::string& error)>& place) {
    bool listed[16] = {};
    for (const json& b : balls) {
        if (!b.is_object() || !b.contains("n") || !b.contains("x") || !b.contains("z"))
            return error = "each ball needs \"n\", \"x\" and \"z\"", false;
        int64_t v;
        if (!cqJsonInteger(b["n"], 0, 15, v)) return error = "ball numbers (\"n\") are integers from 0 to 15", false;
        const int n = int(v);
        if (listed[n]) return error = "ball " + std::to_string(n) + " is listed twice", false;
        listed[n] = true;
        if (!b["x"].is_number() || !b["z"].is_number())
            return error = "ball " + std::to_string(n) + ": \"x\" and \"z\" must be numbers", false;
        const double x = b["x"].get<double>(), z = b["z"].get<double>();
        if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > 1000 || std::fabs(z) > 1000)
            return error = "ball " + std::to_string(n) + " lies off the cloth", false;
        if (!place(n, x, z, error)) return false;
    }
    return true;
}

bool cqReadStroke(const json& in, cqShotStroke& stroke, std::string& error, bool checkValues) {
    if (!in.contains("shot") || !in["shot"].is_object()) return error = "\"shot\" (an object) is required", false;
    const json& s = in["shot"];
    if (!s.contains("power")) return error = "shot.power is required", false;
    stroke.power = s["power"].get<double>();
    if (checkValues && Refused(cqCheckPower(stroke.power), error)) return false;
    if (!s.contains("aim") || !s["aim"].is_array() || s["aim"].size() != 2) return error = "shot.aim must be [x, z]", false;
    stroke.aimX = s["aim"][0].get<double>();
    stroke.aimZ = s["aim"][1].get<double>();
    if (checkValues && Refused(cqCheckAim(stroke.aimX, stroke.aimZ), error)) return false;
    // tip is optional; when absent, side and height keep the values stroke already held, and they
    // are still checked.
    if (s.contains("tip")) {
        if (!s["tip"].is_array() || s["tip"].size() != 2) return error = "shot.tip must be [side, height]", false;
        stroke.side = s["tip"][0].get<double>();
        stroke.height = s["tip"][1].get<double>();
    }
    if (checkValues && Refused(cqCheckTip(stroke.side, stroke.height), error)) return false;
    // elevation defaults to 0 degrees when absent.
    stroke.elevationDeg = s.value("elevation", 0.0);
    if (checkValues && Refused(cqCheckElevation(stroke.elevationDeg), error)) return false;
    return true;
}
