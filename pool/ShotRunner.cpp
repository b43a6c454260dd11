// The silent whole-shot runner behind cqx-shot.
#include "pool/ShotRunner.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "pool/cqPool.h"

namespace {

int32_t ToFix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
int32_t ToQ30(double v) { return static_cast<int32_t>(std::lround(v * 1073741824.0)); }
double FromFix(int32_t v) { return v / 65536.0; }

struct RunContext {
    cqShotResult* out;
};

void CollectContacts(void* context, const cqPool& p, bool final) {
    if (final) return;
    RunContext* rc = static_cast<RunContext*>(context);
    for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i) {
        const cqContact& c = p.m_Batch[i];
        if (c.partner == c.ball) continue;
        rc->out->contacts.push_back({p.m_SimTime / 16777216.0, c.ball, c.partner});
    }
}

}  // namespace

const char* cqElementKind(int partner) {
    if (partner < 16) return "ball";
    if (partner < cqElemPocket) return "cushion";
    if (partner < cqElemJawFace) return "pocket";
    if (partner < cqElemJawPoint) return "jaw face";
    return "jaw point";
}

bool cqRunShot(const cqShotInput& in, cqShotResult& out, std::string* error) {
    auto fail = [&](const char* msg) {
        if (error) *error = msg;
        return false;
    };
    if (!in.on[0]) return fail("ball 0 (the cue ball) must be on the table");
    if (!(in.power > 0) || in.power > 640.0) return fail("power must be above 0 and at most 640 radii per second");
    const double len = std::hypot(in.aimX, in.aimZ);
    if (!(len > 1e-9) || !std::isfinite(len)) return fail("aim must be a nonzero direction [x, z]");
    if (!std::isfinite(in.side) || !std::isfinite(in.height) || in.side * in.side + in.height * in.height >= 1.0)
        return fail("tip offset must lie inside the ball: side^2 + height^2 below 1");
    if (!std::isfinite(in.elevationDeg) || in.elevationDeg < 0 || in.elevationDeg >= 90)
        return fail("elevation must be at least 0 and below 90 degrees");

    auto pool = std::make_unique<cqPool>();
    std::vector<cqBallState> ring(cqRingRecords);
    std::memset(ring.data(), 0, ring.size() * sizeof(cqBallState));
    pool->SetFrameRing(ring.data());
    pool->InitPhysics();
    if (in.large) pool->SetTableSize(1456128, 0x2C7000);
    else pool->SetTableSize(0x130000, 0x260000);
    const double W = FromFix(pool->m_HalfWidth), L = FromFix(pool->m_HalfLength);

    for (int n = 0; n < 16; ++n) {
        cqBallLayout& b = pool->m_Layout[n];
        std::memset(&b, 0, sizeof b);
        b.quat[0] = 0x40000000;
        b.state = cqStateOffTable;
        if (!in.on[n]) continue;
        if (!std::isfinite(in.x[n]) || !std::isfinite(in.z[n]) || std::fabs(in.x[n]) > 1000 || std::fabs(in.z[n]) > 1000)
            return fail("ball position out of range");
        b.pos[0] = ToFix(in.x[n]);
        b.pos[2] = ToFix(in.z[n]);
        b.state = cqStateRest;
        if (std::fabs(in.x[n]) > W - 1 || std::fabs(in.z[n]) > L - 1)
            out.warnings.push_back("ball " + std::to_string(n) + " lies outside the cushions' reach (|x| <= " +
                                   std::to_string(W - 1) + ", |z| <= " + std::to_string(L - 1) + ")");
    }
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            if (in.on[a] && in.on[b] && std::hypot(in.x[a] - in.x[b], in.z[a] - in.z[b]) < 2.0)
                out.warnings.push_back("balls " + std::to_string(a) + " and " + std::to_string(b) + " overlap");

    cqMatchState& m = pool->m_Match;
    m.aimDir[0] = -ToQ30(in.aimX / len);
    m.aimDir[1] = 0;
    m.aimDir[2] = -ToQ30(in.aimZ / len);
    // The match state holds the tip as the strike takes it: horizontal a
    // (positive spins the ball about +y, i.e. left English) and vertical b
    // (y grows downward: negative is above centre).
    m.tip[0] = ToFix(-in.side);
    m.tip[1] = ToFix(-in.height);
    m.power = ToFix(in.power);
    m.elevation = static_cast<uint32_t>(std::lround(in.elevationDeg / 360.0 * 0x40000)) & 0x3FFFF;

    pool->m_Mute = 1;
    pool->m_CompSim = 1;
    pool->BeginShotLog();
    pool->StartShotWithPower(m.power);
    RunContext rc{&out};
    out.events = pool->RunShot(CollectContacts, &rc);
    out.time = pool->m_SimTime / 16777216.0;
    out.firstHit = pool->m_FirstHit ? pool->m_FirstHit : -1;
    out.forcedStop = pool->m_ForcedStop != 0;
    const cqBallState* f = pool->CurFrame();
    for (int n = 0; n < 16; ++n) {
        if (!in.on[n]) continue;
        cqShotBall b;
        b.n = n;
        b.pocketed = f[n].state == cqStateOffTable;
        b.x = b.pocketed ? 0.0 : FromFix(f[n].pos[0]);
        b.z = b.pocketed ? 0.0 : FromFix(f[n].pos[2]);
        b.pocket = b.pocketed ? pool->m_PocketOf[n] : -1;
        out.balls.push_back(b);
    }
    if (out.forcedStop) out.warnings.push_back("the shot reached a safety limit and was stopped");
    return true;
}
