// The silent whole-shot runner behind cqx-shot.
#include "pool/ShotRunner.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "pool/cqOffscreenPool.h"
#include "pool/cqPool.h"

namespace {

// Converts radii to 16.16 fixed point, rounding to nearest, so 1.5 becomes 98304.
int32_t ToFix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
int32_t ToQ30(double v) { return static_cast<int32_t>(std::lround(v * 1073741824.0)); }
double FromFix(int32_t v) { return v / 65536.0; }

}  // namespace

void cqCollectContacts(void* result, const cqPool& p, bool final) {
    // Each non-final call appends the batch's contacts, stamped with the simulation time in
    // seconds; the final call adds nothing.
    if (final) return;
    cqShotResult* out = static_cast<cqShotResult*>(result);
    for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i) {
        const cqContact& c = p.m_Batch[i];
        // An entry whose partner is the ball itself is skipped, so only contacts with another ball
        // or a table element reach the result.
        if (c.partner == c.ball) continue;
        out->contacts.push_back({p.m_SimTime / 16777216.0, c.ball, c.partner});
    }
}

void cqCollectBalls(const cqPool& pool, const bool on[16], std::vector<cqShotBall>& balls) {
    const cqBallState* f = pool.CurFrame();
    for (int n = 0; n < 16; ++n) {
        if (!on[n]) continue;
        cqShotBall b;
        b.n = n;
        // A pocketed ball reports position (0, 0) and its pocket; a ball still on the table
        // reports pocket -1.
        b.pocketed = f[n].state == cqStateOffTable;
        b.x = b.pocketed ? 0.0 : FromFix(f[n].pos[0]);
        b.z = b.pocketed ? 0.0 : FromFix(f[n].pos[2]);
        b.pocket = b.pocketed ? pool.m_PocketOf[n] : -1;
        balls.push_back(b);
    }
}

const char* cqElementKind(int partner) {
    // Each range starts where the one before ends, so any value of cqElemJawPoint or above is a
    // jaw point.
    if (partner < 16) return "ball";
    if (partner < cqElemPocket) return "cushion";
    if (partner < cqElemJawFace) return "pocket";
    if (partner < cqElemJawPoint) return "jaw face";
    return "jaw point";
}

const char* cqCheckPower(double power) {
    // Written as !(power > 0) so that NaN is refused along with zero and negatives; 640 itself is
    // accepted.
    if (!(power > 0) || power > 640.0) return "power must be above 0 and at most 640 radii per second";
    return nullptr;
}

const char* cqCheckAim(double x, double z) {
    const double len = std::hypot(x, z);
    // The direction need not be unit length, only nonzero and finite, because cqApplyStroke
    // normalises it.
    if (!(len > 1e-9) || !std::isfinite(len)) return "aim must be a nonzero direction [x, z]";
    return nullptr;
}

const char* cqCheckTip(double side, double height) {
    // The offset must lie strictly inside the unit circle: side 0.6 with height 0.8 gives exactly
    // 1.0 and is refused.
    if (!std::isfinite(side) || !std::isfinite(height) || side * side + height * height >= 1.0)
        return "tip offset must lie inside the ball: side^2 + height^2 below 1";
    return nullptr;
}

const char* cqCheckElevation(double degrees) {
    if (!std::isfinite(degrees) || degrees < 0 || degrees >= 90)
        return "elevation must be at least 0 and below 90 degrees";
    return nullptr;
}

const char* cqCheckStroke(const cqShotStroke& s) {
    // The first failing check wins, so a stroke with both bad power and bad aim reports only the
    // power.
    if (const char* msg = cqCheckPower(s.power)) return msg;
    if (const char* msg = cqCheckAim(s.aimX, s.aimZ)) return msg;
    if (const char* msg = cqCheckTip(s.side, s.height)) return msg;
    return cqCheckElevation(s.elevationDeg);
}

void cqApplyStroke(const cqShotStroke& s, cqMatchState& m) {
    const double len = std::hypot(s.aimX, s.aimZ);
    // The direction is normalised and then negated: aim (3, 4) becomes (0.6, 0.8) and is stored as
    // (-644245094, -858993459).
    m.aimDir[0] = -ToQ30(s.aimX / len);
    m.aimDir[1] = 0;
    m.aimDir[2] = -ToQ30(s.aimZ / len);
    // The match state holds the tip as the strike takes it: horizontal a
    // (positive spins the ball about +y, i.e. left English) and vertical b
    // (y grows downward: negative is above centre).
    m.tip[0] = ToFix(-s.side);
    m.tip[1] = ToFix(-s.height);
    m.power = ToFix(s.power);
    // A full turn is 0x40000 units, so 45 degrees gives 0x10000; the mask keeps the value within
    // 18 bits.
    m.elevation = static_cast<uint32_t>(std::lround(s.elevationDeg / 360.0 * 0x40000)) & 0x3FFFF;
}

bool cqPlaceBall(cqPool& pool, int n, double x, double z, bool nameReach,
                 std::vector<std::string>& warnings, std::string* error) {
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > 1000 || std::fabs(z) > 1000) {
        if (error) *error = "ball position out of range";
        return false;
    }
    cqBallLayout& b = pool.m_Layout[n];
    b.pos[0] = ToFix(x);
    b.pos[2] = ToFix(z);
    b.state = cqStateRest;
    const double W = FromFix(pool.m_HalfWidth), L = FromFix(pool.m_HalfLength);
    // The reach is the half size less one radius; a ball beyond it is still placed.
    if (std::fabs(x) > W - 1 || std::fabs(z) > L - 1) {
        std::string warning = "ball " + std::to_string(n) + " lies outside the cushions' reach";
        if (nameReach)
            warning += " (|x| <= " + std::to_string(W - 1) + ", |z| <= " + std::to_string(L - 1) + ")";
        warnings.push_back(warning);
    }
    return true;
}

void cqWarnOverlaps(const bool on[16], const double x[16], const double z[16],
                    std::vector<std::string>& warnings) {
    // Each unordered pair is tested once; centres closer than 2 radii, one diameter, give a
    // warning, while balls exactly 2 apart do not.
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            if (on[a] && on[b] && std::hypot(x[a] - x[b], z[a] - z[b]) < 2.0)
                warnings.push_back("balls " + std::to_string(a) + " and " + std::to_string(b) + " overlap");
}

bool cqRunShot(const cqShotInput& in, cqShotResult& out, std::string* error) {
    auto fail = [&](const char* msg) {
        if (error) *error = msg;
        return false;
    };
    if (!in.on[0]) return fail("ball 0 (the cue ball) must be on the table");
    if (const char* msg = cqCheckStroke(in)) return fail(msg);

    cqOffscreenPool table(in.large);
    cqPool* pool = table.pool.get();

    // Clearing first matters because cqPlaceBall writes only the balls marked on; a failed
    // placement returns at once and keeps any earlier warnings in out.
    pool->ClearTable();
    for (int n = 0; n < 16; ++n) {
        if (in.on[n] && !cqPlaceBall(*pool, n, in.x[n], in.z[n], true, out.warnings, error)) return false;
    }
    cqWarnOverlaps(in.on, in.x, in.z, out.warnings);

    cqMatchState& m = pool->m_Match;
    // The stroke must be in the match state before the strike, which reads the power back from it.
    cqApplyStroke(in, m);

    pool->m_Mute = 1;
    pool->m_CompSim = 1;
    pool->BeginShotLog();
    pool->StartShotWithPower(m.power);
    // cqCollectContacts receives out as its context and fills out.contacts while the shot runs to
    // rest.
    out.events = pool->RunShot(cqCollectContacts, &out);
    out.time = pool->m_SimTime / 16777216.0;
    out.firstHit = pool->m_FirstHit ? pool->m_FirstHit : -1;
    out.forcedStop = pool->m_ForcedStop != 0;
    cqCollectBalls(*pool, in.on, out.balls);
    if (out.forcedStop) out.warnings.push_back("the shot reached a safety limit and was stopped");
    return true;
}

int cqGameFromName(const std::string& name) {
    std::string key;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') key.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    const char* const plain[7] = {"", "straight", "8ball", "9ball", "rotation", "6ball", "10ball"};
    // Entry t names game type t; a name that matches none of them falls through to 0.
    for (int t = 1; t <= 6; ++t)
        if (key == plain[t]) return t;
    if (key == "eightball") return 2;
    if (key == "nineball") return 3;
    if (key == "sixball") return 5;
    if (key == "tenball") return 6;
    return 0;
}
