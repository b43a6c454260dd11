// The stroke solver: the power, English and aim that play a candidate shot,
// from the ball motion laws run backwards (pot speed, contact distance,
// spin that dies at the contact, the loss at a cushion).
#include "pool/AiMath.h"
#include "pool/cqPool.h"

using namespace cqai;

namespace {

// No stroke harder than the cue gives a player (and a held match stores).
constexpr int32_t kMaxPower = cqMaxStrikePower;

// Power that gives the cue ball speed vs with the tip offsets (ex, ey): the
// strike gives vs = power / (1 + 2.5 r^2).
int64_t PowerFor(int64_t vs, int32_t ex, int32_t ey) {
    const int64_t r2 = (int64_t(ex) * ex + int64_t(ey) * ey) >> 16;
    return (vs * (kOne + (5 * r2) / 2)) >> 16;
}

}  // namespace

int cqPool::SolveStroke(const cqShotCandidate& c) {
    cqShotParams& s = m_Ai.work;
    s.cueX = c.cuePos[0];
    s.cueZ = c.cuePos[1];
    s.elevation = 0;
    s.englishX = s.englishY = 0;
    int32_t aim[2];
    Mid(c.window1, c.window2, aim);
    if (aim[0] == 0 && aim[1] == 0) return 1;
    s.aimX = aim[0];
    s.aimZ = aim[1];
    const int kind = c.call.kind;
    const int target = c.call.target & 15;
    const int32_t cue[2] = {c.cuePos[0], c.cuePos[1]};
    const int32_t* T = m_Ai.pos[target];
    if (T[0] == cqAiOff) return 1;
    const int64_t aRoll = m_RollDecel, aSkid = m_SkidDecel, aSlide = m_SlideDecel;

    // Distance the cue ball runs to the contact (ghost-ball geometry).
    auto contactDistance = [&](const int32_t from[2], int64_t& t) {
        const int64_t vx = int64_t(T[0]) - from[0], vz = int64_t(T[1]) - from[1];
        const int64_t p = Along(aim, vx, vz);
        if (p <= 0) return false;
        const int64_t rad = p * p - (vx * vx + vz * vz - (int64_t(4) << 32));
        if (rad < 0) return false;   // the aim misses the ball
        t = p - int64_t(Sqrt64(uint64_t(rad)));
        if (t < 0) t = 0;
        return true;
    };
    // Spin that has died when the cue ball arrives with speed w after t.
    auto spinRule = [&](int64_t w, int64_t t, int64_t a, int32_t sinCut) {
        const int64_t vs = Sqrt64(uint64_t(w * w + 2 * t * a));
        if (vs <= 0) return false;
        const int32_t ey = int32_t(((vs - w) << 16) / vs);
        const int32_t ex = int32_t((((int64_t(sinCut) >> 14) * w / vs) * 2) / 5);
        s.englishX = ex;
        s.englishY = ey;
        const int64_t power = PowerFor(vs, ex, ey);
        s.power = int32_t(power > INT32_MAX ? INT32_MAX : power);
        if ((kind == 3 || kind == 5) && ey > kOne / 2) {
            s.englishY = 0x6666;   // 0.4
            const int64_t p2 = PowerFor(vs, ex, s.englishY);
            s.power = int32_t(p2 > INT32_MAX ? INT32_MAX : p2);
        }
        return true;
    };

    switch (kind) {
    case 0:
        s.power = 384 * kOne;
        break;
    case 1: {
        int64_t t;
        if (!contactDistance(cue, t) || !spinRule(384 * kOne, t, aSlide, 0)) return 1;
        break;
    }
    case 2:
        s.power = 32 * kOne;
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        if (c.call.pocket > 5) return 1;
        const int32_t* aimPt = m_Ai.pocketAim[c.call.pocket];
        int64_t d;
        if (kind <= 4) {
            d = int64_t(Dist(T, aimPt)) + 6 * kOne;
        } else {
            const int32_t* S = m_Ai.pos[c.call.second & 15];
            if (S[0] == cqAiOff) return 1;
            d = 2 * (int64_t(Dist(T, S)) + Dist(S, aimPt));
        }
        // The object ball's speed for the pot: 1.25 sqrt(d 98 a_r a_s / (84 a_r + 25 a_s)).
        const int64_t K = (98 * aRoll * aSkid) / (84 * aRoll + 25 * aSkid);
        const int64_t obj = Sqrt64(uint64_t(d * K));
        const int64_t objSpeed = obj + (obj >> 2);
        const int32_t cutCos = Dot(aim, c.pocketDir);
        if (cutCos <= 0) return 1;
        const int64_t w = (objSpeed << 30) / cutCos;
        const int32_t sinCut = int32_t(Sqrt64((uint64_t(1) << 60) - uint64_t(int64_t(cutCos) * cutCos)));
        int64_t t;
        if (!contactDistance(cue, t)) return 1;
        if (kind == 3 || kind == 5) {
            if (!spinRule(w, t, aSlide, sinCut)) return 1;
        } else {
            const int32_t ey = -0x6666, ex = int32_t(((int64_t(sinCut) >> 14) * 2) / 5);
            const int64_t vs = Sqrt64(uint64_t(w * w + 2 * t * aRoll));
            s.englishX = ex;
            s.englishY = ey;
            const int64_t power = PowerFor(vs, ex, ey);
            s.power = int32_t(power > INT32_MAX ? INT32_MAX : power);
        }
        if (int64_t(c.pocketDir[0]) * aim[1] - int64_t(c.pocketDir[1]) * aim[0] >= 0) s.englishX = -s.englishX;
        break;
    }
    case 7:
    case 8: {
        // Off cushion line c, then the contact at 128 (kick pot) or 384.
        const int cu = c.cushion & 3;
        const int32_t W = m_HalfWidth, L = m_HalfLength;
        const int32_t line = cu == 0 ? kOne - W : (cu == 1 ? W - kOne : (cu == 2 ? kOne - L : L - kOne));
        {
            // The candidate aims by the mirror image; the cushion keeps only
            // e = 0.6875 of the normal speed, so the ball leaves it at a
            // steeper angle. Aim again so that the rebound reaches the same
            // contact point: the cue ball's image lies e times as far behind
            // the cushion.
            const int32_t c0 = cu < 2 ? aim[0] : aim[1];
            if ((cu == 0 || cu == 2) ? c0 >= 0 : c0 <= 0) return 1;   // not towards the cushion
            const int n = cu < 2 ? 0 : 1;   // the coordinate across the cushion
            int32_t mc[2] = {cue[0], cue[1]}, dm[2] = {aim[0], aim[1]};
            mc[n] = 2 * line - cue[n];
            dm[n] = -dm[n];
            const int64_t vx = int64_t(T[0]) - mc[0], vz = int64_t(T[1]) - mc[1];
            const int64_t p = Along(dm, vx, vz);
            const int64_t rad = p * p - (vx * vx + vz * vz - (int64_t(4) << 32));
            const int64_t along = rad >= 0 ? p - int64_t(Sqrt64(uint64_t(rad))) : p;
            if (along <= 0) return 1;
            const int32_t X[2] = {int32_t(mc[0] + ((along * dm[0]) >> 30)), int32_t(mc[1] + ((along * dm[1]) >> 30))};
            const int64_t e30 = int64_t(m_RailBounce - 0x10000000) << 2;
            int32_t me[2] = {cue[0], cue[1]};
            me[n] = int32_t(line + ((int64_t(line - cue[n]) * e30) >> 30));
            UnitTo(me, X, aim);
            aim[n] = -aim[n];
            s.aimX = aim[0];
            s.aimZ = aim[1];
        }
        const int32_t comp = cu < 2 ? aim[0] : aim[1];
        if ((cu == 0 || cu == 2) ? comp >= 0 : comp <= 0) return 1;
        const int64_t d1 = ((int64_t(line) - (cu < 2 ? cue[0] : cue[1])) << 30) / comp;
        if (d1 < 0) return 1;
        const int32_t P[2] = {int32_t(cue[0] + ((d1 * aim[0]) >> 30)), int32_t(cue[1] + ((d1 * aim[1]) >> 30))};
        int64_t d2 = int64_t(Dist(T, P)) - 2 * kOne;
        if (d2 < 0) d2 = 0;
        const int64_t u = (kind == 7 ? 128 : 384) * int64_t(kOne);
        // The cushion keeps the along-cushion speed and 0.6875 of the normal one.
        const int64_t cosN = comp < 0 ? -comp : comp;
        const int64_t e2 = (int64_t(m_RailBounce - 0x10000000) * (m_RailBounce - 0x10000000)) >> 26;  // 2.30
        const int64_t f2 = (int64_t(1) << 30) - (((((int64_t(1) << 30) - e2) * cosN) >> 30) * cosN >> 30);
        const int64_t f = Sqrt64(uint64_t(f2) << 30);
        if (f <= 0) return 1;
        const int64_t after = Sqrt64(uint64_t(u * u + 2 * d2 * aRoll));
        const int64_t w = (after << 30) / f;
        if (!spinRule(w, d1, aSlide, 0)) return 1;
        break;
    }
    default:
        return 1;
    }
    const int64_t r2 = int64_t(s.englishX) * s.englishX + int64_t(s.englishY) * s.englishY;
    if (s.power > kMaxPower || s.power <= 0 || r2 >= (int64_t(1) << 32)) return 1;
    return 0;
}
