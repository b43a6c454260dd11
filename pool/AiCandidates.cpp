// The computer player's candidate shots and cue-ball placements: direct
// pots, combinations, touches, kicks and kick pots, collected per game type
// for the current cue-ball position, and the spots to try with ball in hand.
// Every list is bounded by the caller's cap.
#include <cstring>

#include "pool/AiMath.h"
#include "pool/cqPool.h"

using namespace cqai;

namespace {

constexpr int32_t kTwo = 2 * kOne;
constexpr int32_t kCutLimit = 0x10000000;   // 0.25: thinner cuts are not tried

// A candidate list under construction.
struct CandList {
    // Caller-owned storage for at least `cap` entries; only the first `count` are filled.
    cqShotCandidate* list;
    int count;
    int cap;
    bool Full() const { return count >= cap; }
    // A candidate past `cap` is dropped without notice, so callers may add freely and check
    // `count` only to save work.
    void Add(int kind, int pocket, int target, int second, int cushion, const int32_t w1[2],
             const int32_t w2[2], const int32_t cue[2], const int32_t pdir[2]) {
        if (Full()) return;
        cqShotCandidate& c = list[count++];
        // Zeroing first leaves every field not set below at 0.
        std::memset(&c, 0, sizeof c);
        c.call.kind = uint8_t(kind);
        c.call.pocket = uint8_t(pocket);
        c.call.target = uint8_t(target);
        c.call.second = uint8_t(second);
        // A negative cushion (no bank) is stored as 0; only the kind tells a bank off cushion 0
        // from a shot with no bank.
        c.cushion = uint8_t(cushion < 0 ? 0 : cushion);
        c.window1[0] = w1[0];
        c.window1[1] = w1[1];
        c.window2[0] = w2[0];
        c.window2[1] = w2[1];
        c.cuePos[0] = cue[0];
        c.cuePos[1] = cue[1];
        // A null pocket direction, as for touches and kicks, leaves pocketDir at zero.
        c.pocketDir[0] = pdir ? pdir[0] : 0;
        c.pocketDir[1] = pdir ? pdir[1] : 0;
    }
};

// The cue ball mirrored in cushion line c.
void MirrorCue(const cqPool& p, int c, const int32_t cue[2], int32_t out[2]) {
    // The cushion lines lie one ball radius inside the half sizes, where a ball's centre stops
    // against a rail; the image is 2*line - coordinate. With W = 20 and the cue at x = 5, cushion
    // 0 lies at -19 and the image at -43.
    const int32_t W = p.m_HalfWidth, L = p.m_HalfLength;
    out[0] = cue[0];
    out[1] = cue[1];
    switch (c) {
    case 0: out[0] = 2 * (kOne - W) - cue[0]; break;
    case 1: out[0] = 2 * (W - kOne) - cue[0]; break;
    case 2: out[1] = 2 * (kOne - L) - cue[1]; break;
    default: out[1] = 2 * (L - kOne) - cue[1]; break;
    }
}

// A direction seen from the mirrored cue ball turned back into the real one.
void Reflect(int c, int32_t d[2]) {
    // Cushions 0 and 1 are the x lines, so only the x component changes sign; cushions 2 and 3
    // flip z.
    if (c < 2) d[0] = -d[0];
    else d[1] = -d[1];
}

// The cue ball sent along d from `cue` meets cushion line c on the cushion
// itself, not in a pocket mouth where it would fall or hit a jaw.
bool OnCushion(const cqPool& p, int c, const int32_t cue[2], const int32_t d[2]) {
    const int32_t W = p.m_HalfWidth, L = p.m_HalfLength;
    // comp is the component of d across cushion c; for cushions 0 and 2, at negative coordinates,
    // it must be negative to head toward them, and positive for 1 and 3.
    const int32_t comp = c < 2 ? d[0] : d[1];
    if ((c == 0 || c == 2) ? comp >= 0 : comp <= 0) return false;
    const int32_t line = c == 0 ? kOne - W : (c == 1 ? W - kOne : (c == 2 ? kOne - L : L - kOne));
    // s is the travel to the line in position units, because d carries 2^30 for 1.0.
    const int64_t s = ((int64_t(line) - (c < 2 ? cue[0] : cue[1])) << 30) / comp;
    if (s < 0) return false;
    // along is the coordinate along the rail at the point of contact.
    const int64_t along = (c < 2 ? cue[1] : cue[0]) + ((s * (c < 2 ? d[1] : d[0])) >> 30);
    const int64_t a = along < 0 ? -along : along;
    // With L = 50, a side-rail hit with |along| above 46.75 is treated as the corner pocket and
    // rejected.
    const int64_t corner = (c < 2 ? L : W) - 0x34000;   // 3.25 from the end of the rail
    if (a > corner) return false;
    // On the long rails, a hit within 3.0 of the middle is in the side pocket's mouth.
    return !(c < 2 && a < 3 * kOne);   // the side pockets
}

class Builder {
public:
    // Slot 0 of the positions is the cue ball; its spot is copied once, so every candidate from
    // this builder starts from it.
    Builder(cqPool& p, CandList& out) : m_P(p), m_Out(out) {
        m_Cue[0] = p.m_Ai.pos[0][0];
        m_Cue[1] = p.m_Ai.pos[0][1];
    }

    // Only object balls 1 to 15 count; cqAiOff in x marks a ball no longer on the table.
    bool On(int b) const { return b >= 1 && b <= 15 && m_P.m_Ai.pos[b][0] != cqAiOff; }
    // Below minus half the length means on the head-string side.
    bool Behind(int b) const { return m_P.m_Ai.pos[b][1] < -(m_P.m_HalfLength >> 1); }
    // Cushions a kick may use for target b: only the far one under the
    // kitchen rule when the target lies behind the head string.
    int Cushions(int b) const { return (m_P.m_Ai.kitchen && Behind(b)) ? 0x8 : 0xF; }

    // stopAt is checked only before each pocket, and each pocket adds two entries, so the count
    // may end one above it: with stopAt 3 and a count of 2, it ends at 4.
    void Pots(int t, int stopAt = 1 << 30) {
        const cqPocketWindow* win = m_P.m_Ai.windows.win[t];
        for (int k = 0; k < 6 && m_Out.count < stopAt; ++k) {
            int32_t w1[2], w2[2], v, aim[2], pdir[2];
            if (!m_P.PotWindow(m_Cue, t, k, w1, w2, v)) continue;
            Mid(w1, w2, aim);
            Mid(win[k].d1, win[k].d2, pdir);
            // aim is the middle of the window from the cue ball and pdir the middle of the ball's
            // window into pocket k; their cosine is the cut angle.
            if (Dot(aim, pdir) <= kCutLimit) continue;
            // The same geometry is offered as kind 4 and kind 3, so the search can weigh both.
            m_Out.Add(4, k, t, 0, -1, w1, w2, m_Cue, pdir);
            m_Out.Add(3, k, t, 0, -1, w1, w2, m_Cue, pdir);
        }
    }

    // seconds is a bit mask by ball number, so 0xFFFE allows every object ball as the second ball.
    void Combos(int t, uint16_t seconds, int stopAt = 1 << 30) {
        for (int s = 1; s < 16 && m_Out.count < stopAt; ++s) {
            // The loop stops once stopAt is reached, but a pocket can still add two entries past
            // it.
            if (s == t || !On(s) || !(seconds & (1u << s))) continue;
            for (int k = 0; k < 6 && m_Out.count < stopAt; ++k) {
                int32_t w1[2], w2[2], dir[2], v;
                if (!m_P.ComboWindow(m_Cue, t, s, k, w1, w2, dir, v)) continue;
                m_Out.Add(6, k, t, s, -1, w1, w2, m_Cue, dir);
                m_Out.Add(5, k, t, s, -1, w1, w2, m_Cue, dir);
            }
        }
    }

    // Kind 2 with pocket 255 names no pocket: the window spans the two directions that graze the
    // target at centre distance 2.0; when Tangents fails, nothing is offered.
    void Touch(int t) {
        int32_t cw[2], ccw[2];
        if (!Tangents(m_Cue, m_P.m_Ai.pos[t], kTwo, cw, ccw)) return;
        m_Out.Add(2, 255, t, 0, -1, cw, ccw, m_Cue, nullptr);
    }

    // Kinds 0 and 1: a plain hit on the target.
    void Plain(int kind, int t) {
        int32_t cw[2], ccw[2];
        // Without tangents, the straight line to the target's centre stands in for both ends of
        // the window, so a plain hit is always offered while the list has room.
        if (!Tangents(m_Cue, m_P.m_Ai.pos[t], kTwo, cw, ccw)) {
            UnitTo(m_Cue, m_P.m_Ai.pos[t], cw);
            ccw[0] = cw[0];
            ccw[1] = cw[1];
        }
        m_Out.Add(kind, 255, t, 0, -1, cw, ccw, m_Cue, nullptr);
    }

    // A shot off cushion c: the window seen from the mirrored cue ball turned
    // back into real directions; offered when the bank meets the cushion.
    void AddBank(int kind, int pocket, int t, int second, int c, int32_t w1[2], int32_t w2[2],
                 const int32_t pdir[2]) {
        // Both ends are flipped back before the middle is taken, so OnCushion tests the real
        // direction from the real cue ball.
        Reflect(c, w1);
        Reflect(c, w2);
        int32_t aim[2];
        Mid(w1, w2, aim);
        if (OnCushion(m_P, c, m_Cue, aim)) m_Out.Add(kind, pocket, t, second, c, w1, w2, m_Cue, pdir);
    }

    // Unlike Pots and Combos, this takes no stopAt; only the list's cap bounds what it adds.
    void KickPots(int t, uint16_t seconds, int cushions) {
        const cqPocketWindow* win = m_P.m_Ai.windows.win[t];
        for (int c = 0; c < 4; ++c) {
            if (!(cushions & (1 << c))) continue;
            int32_t mc[2];
            // Shooting from the mirror image at the target traces the straight path of a bank off
            // cushion c; the PathBlocked calls below pass c so that the other balls are mirrored
            // too.
            MirrorCue(m_P, c, m_Cue, mc);
            for (int k = 0; k < 6; ++k) {
                int32_t w1[2], w2[2], v, pdir[2];
                if (m_P.PotWindow(mc, t, k, w1, w2, v) &&
                    !m_P.PathBlocked(mc, m_P.m_Ai.pos[t], w1, w2, 0, t, c)) {
                    Mid(win[k].d1, win[k].d2, pdir);
                    // Kind 7 with second 0 is a kick pot of the target itself; the loop below adds
                    // kind 7 combinations.
                    AddBank(7, k, t, 0, c, w1, w2, pdir);
                }
                for (int s = 1; s < 16; ++s) {
                    if (s == t || !On(s) || !(seconds & (1u << s))) continue;
                    int32_t dir[2];
                    if (!m_P.ComboWindow(mc, t, s, k, w1, w2, dir, v) ||
                        m_P.PathBlocked(mc, m_P.m_Ai.pos[t], w1, w2, 0, t, c))
                        continue;
                    AddBank(7, k, t, s, c, w1, w2, dir);
                }
            }
        }
    }

    void Kicks(int t, int cushions) {
        for (int c = 0; c < 4; ++c) {
            if (!(cushions & (1 << c))) continue;
            int32_t mc[2], cw[2], ccw[2];
            MirrorCue(m_P, c, m_Cue, mc);
            // Both tests are needed: the unmirrored balls cover the leg from the cushion to the
            // target, and the mirrored ones cover the leg from the cue ball to the cushion.
            if (!Tangents(mc, m_P.m_Ai.pos[t], kTwo, cw, ccw)) continue;
            if (m_P.PathBlocked(mc, m_P.m_Ai.pos[t], cw, ccw, 0, t) ||
                m_P.PathBlocked(mc, m_P.m_Ai.pos[t], cw, ccw, 0, t, c))
                continue;
            // Kind 8 is a kick that only has to hit the target; it names no pocket.
            AddBank(8, 255, t, 0, c, cw, ccw, nullptr);
        }
    }

    void NineBallFamily();
    void EightBall();
    void Straight();

private:
    cqPool& m_P;
    CandList& m_Out;
    int32_t m_Cue[2];
};

// ---------------------------------------------------------------------------

void Builder::NineBallFamily() {
    // The target is the lowest-numbered ball still on the table.
    int t = 0;
    for (int b = 1; b < 16 && !t; ++b)
        if (On(b)) t = b;
    if (!t) return;
    const bool hand = m_P.m_Ai.ballInHand != 0;
    // With no free line to the target's centre or to either half-ball point, only a plain hit of
    // kind 0 and kicks are offered.
    if (!m_P.CueReaches(t)) {
        Plain(0, t);
    } else {
        Plain(1, t);
        // With ball in hand, pots and combinations stop at 3 candidates, leaving the rest of the
        // list to kicks and kick pots.
        const int stop = hand ? 3 : (1 << 30);
        Pots(t, stop);
        Combos(t, 0xFFFE, stop);
    }
    Kicks(t, Cushions(t));
    if (m_P.m_Ai.skill >= 9) KickPots(t, 0xFFFE, Cushions(t));
}

void Builder::EightBall() {
    // playGroup is a bit mask by ball number of the balls this player may play.
    const uint16_t group = m_P.m_Ai.playGroup;
    const bool hand = m_P.m_Ai.ballInHand != 0;
    const bool kitchen = m_P.m_Ai.kitchen != 0;
    const bool skilled = m_P.m_Ai.skill >= 9;
    int first = 0;
    for (int b = 1; b < 16; ++b) {
        if (!On(b) || !(group & (1u << b))) continue;
        // first is the lowest-numbered ball of the group still on the table; it stays 0 once the
        // group is cleared.
        if (!first) first = b;
        // Under the kitchen rule a ball behind the head string can be reached only by a kick pot.
        if (!(kitchen && Behind(b))) {
            Pots(b);
            if (!hand) {
                // Touches and combinations fill only a short list: a touch while fewer than 4
                // candidates exist, combinations up to 8.
                if (m_Out.count < 4) Touch(b);
                if (m_Out.count < 8) Combos(b, group, 8);
            }
            if (skilled && m_Out.count < 6) KickPots(b, group, Cushions(b));
        } else {
            KickPots(b, group, Cushions(b));
        }
    }
    // With ball in hand and fewer than 4 candidates, touches and uncapped combinations on every
    // reachable group ball are added in a second pass.
    if (first && hand && m_Out.count < 4) {
        for (int b = 1; b < 16; ++b) {
            if (!On(b) || !(group & (1u << b)) || (kitchen && Behind(b))) continue;
            Touch(b);
            Combos(b, group);
        }
    }
    // The 8 is played only once no group ball is left.
    if (!first && On(8)) {
        if (!(kitchen && Behind(8))) {
            Pots(8);
            Touch(8);
        }
        if (skilled || (kitchen && Behind(8))) KickPots(8, 0, Cushions(8));
    }
    // When nothing was found, a touch on the lowest group ball, or else on the 8, is offered.
    if (m_Out.count == 0) {
        const int t = first ? first : (On(8) ? 8 : 0);
        if (t) Touch(t);
    }
}

// Each ball gets zone bits from its z: with L = 50, z = 40 gives 1 (beyond 37.5), z = 30 gives 4,
// z = 0 gives 8 and z = -30 gives 2. Bit 16 marks a ball within 3.0 of a cushion line and bit 32 a
// ball in the rack area.
void Builder::Straight() {
    const int32_t W = m_P.m_HalfWidth, L = m_P.m_HalfLength;
    const bool kitchen = m_P.m_Ai.kitchen != 0;
    int bits[16] = {};
    int onCount = 0, rackCount = 0;
    for (int b = 1; b < 16; ++b) {
        if (!On(b)) continue;
        ++onCount;
        const int32_t x = m_P.m_Ai.pos[b][0], z = m_P.m_Ai.pos[b][1];
        int v;
        if (z > 3 * (L >> 2)) v = 1;
        else if (z > (L >> 1)) v = 4;
        else if (z > -(L >> 1)) v = 8;
        else v = 2;
        if (m_P.InRackArea(b)) {
            v |= 32;
            ++rackCount;
        }
        const int32_t ax = x < 0 ? -x : x, az = z < 0 ? -z : z;
        if (ax > W - 3 * kOne || az > L - 3 * kOne) v |= 16;
        bits[b] = v;
    }
    uint16_t picked = 0;
    // With fewer than 8 balls left and one of them in the rack area, that ball is left out of the
    // picks.
    const bool skipRack = onCount < 8 && rackCount == 1;
    // Zones are searched in the order far quarter, behind head, upper middle, middle half. The
    // first zone with an eligible ball yields the one with the smallest best-pocket value, which
    // is the widest window; `want` bits must all be set and no `exclude` bit may be. A picked ball
    // is marked and is never picked again.
    auto pick = [&](int want, int exclude) {
        static const int kZones[4] = {1, 2, 4, 8};
        for (int zone : kZones) {
            int best = 0;
            int32_t bestValue = 0;
            for (int b = 1; b < 16; ++b) {
                if (!On(b) || (picked & (1u << b)) || !(bits[b] & zone)) continue;
                if ((bits[b] & want) != want || (bits[b] & exclude)) continue;
                if (kitchen && (bits[b] & 2)) continue;
                if (skipRack && (bits[b] & 32)) continue;
                int32_t v;
                int k;
                // BestPocket returns true when the ball has no open pot.
                if (m_P.BestPocket(b, v, k)) continue;
                if (!best || v < bestValue) {
                    best = b;
                    bestValue = v;
                }
            }
            if (best) {
                picked = uint16_t(picked | (1u << best));
                return best;
            }
        }
        return 0;
    };

    // With 5 balls or fewer, every ball gets every kind of candidate.
    if (onCount <= 5) {
        for (int b = 1; b < 16; ++b) {
            if (!On(b)) continue;
            if (kitchen && Behind(b)) {
                KickPots(b, 0xFFFE, 0x8);
                continue;
            }
            Pots(b);
            Combos(b, 0xFFFE);
            Touch(b);
            if (m_P.m_Ai.skill >= 5) KickPots(b, 0xFFFE, Cushions(b));
        }
        return;
    }
    // (a), (b): the easiest balls near a cushion, then away from them.
    while (m_Out.count < 8) {
        // Each pick marks one ball, so these loops end when the list fills or no eligible ball is
        // left.
        const int b = pick(16, 0);
        if (!b) break;
        Pots(b);
        if (!kitchen) Combos(b, 0xFFFE);
    }
    while (m_Out.count < 12) {
        const int b = pick(0, 16);
        if (!b) break;
        Pots(b);
        if (!kitchen) Combos(b, 0xFFFE);
    }
    // (c) Kick pots when few pots were found.
    if (m_Out.count < 6) {
        while (m_Out.count < 10) {
            const int b = pick(16, 0);
            if (!b) break;
            if (!kitchen) KickPots(b, 0xFFFE, Cushions(b));
        }
        while (m_Out.count < 12) {
            const int b = pick(0, 16);
            if (!b) break;
            Pots(b);
            KickPots(b, 0xFFFE, Cushions(b));
        }
    }
    // (d) Balls behind the head string off the far cushion.
    if (m_Out.count < 6 || kitchen) {
        // Only balls not picked above are tried here.
        for (int b = 1; b < 16; ++b)
            if (On(b) && !(picked & (1u << b)) && Behind(b)) KickPots(b, 0xFFFE, 0x8);
    }
    // (e) Everything left.
    if (m_Out.count == 0) {
        for (int b = 1; b < 16; ++b) {
            if (!On(b) || (picked & (1u << b))) continue;
            if (kitchen && Behind(b)) {
                KickPots(b, 0xFFFE, 0x8);
            } else {
                Pots(b);
                Combos(b, 0xFFFE);
                KickPots(b, 0xFFFE, 0xF);
            }
        }
    }
    // (e') Ball in hand behind the head string with every ball behind it
    // too: the kicks off the far cushion are long and, with a weak arm,
    // often end in a pocket, again and again. The referee asks only for a
    // ball hit and a cushion after it, so a touch on the nearest ball is
    // offered as well, and the search weighs it against the kicks.
    if (kitchen) {
        // Nearness is measured in Manhattan distance, which only ranks the balls.
        int nearest = 0;
        int64_t nearestD = 0;
        bool beyond = false;
        for (int b = 1; b < 16; ++b) {
            if (!On(b)) continue;
            if (!Behind(b)) beyond = true;
            const int64_t dx = int64_t(m_P.m_Ai.pos[b][0]) - m_Cue[0], dz = int64_t(m_P.m_Ai.pos[b][1]) - m_Cue[1];
            const int64_t d = (dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz);
            if (!nearest || d < nearestD) {
                nearest = b;
                nearestD = d;
            }
        }
        // beyond is set by any ball in front of the head string; the touch is added only when
        // there is no such ball.
        if (!beyond && nearest) Touch(nearest);
    }
    // (f) A touch and a plain hit on the nearest ball.
    if (m_Out.count == 0) {
        // This skips balls behind the head string under the kitchen rule, so it can find none and
        // leave the list empty for (g).
        int best = 0;
        int64_t bestD = 0;
        for (int b = 1; b < 16; ++b) {
            if (!On(b) || (kitchen && Behind(b))) continue;
            const int64_t dx = int64_t(m_P.m_Ai.pos[b][0]) - m_Cue[0], dz = int64_t(m_P.m_Ai.pos[b][1]) - m_Cue[1];
            const int64_t d = (dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz);
            if (!best || d < bestD) {
                best = b;
                bestD = d;
            }
        }
        if (best) {
            Touch(best);
            Plain(0, best);
        }
    }
    // (g) Kicks off the far cushion at the balls behind the head string.
    if (m_Out.count == 0) {
        for (int b = 1; b < 16; ++b)
            if (On(b) && !(picked & (1u << b)) && Behind(b)) Kicks(b, 0x8);
    }
}

}  // namespace

// ---------------------------------------------------------------------------

int cqPool::ChooseGroup() const {
    // Once groups are set, a group value of shooter + 1 gives this player balls 1 to 7 (bits
    // 0x00FE), and any other value gives balls 9 to 15.
    if (m_Match.m_Group != 0) return m_Match.m_Group == m_Ai.shooter + 1 ? 0x00FE : 0xFE00;
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    int64_t sum[2] = {0, 0};
    for (int b = 1; b < 16; ++b) {
        if (b == 8 || m_Ai.pos[b][0] == cqAiOff) continue;
        const int32_t x = m_Ai.pos[b][0], z = m_Ai.pos[b][1];
        // d is a ball's distance in from the side cushion plus its distance in from the end
        // cushion, so a small sum means balls lying near the cushions.
        const int64_t d = (int64_t(W) - (x < 0 ? -x : x)) + (int64_t(L) - (z < 0 ? -z : z));
        sum[b > 8] += d;
    }
    // The sums are not averaged, so a group with fewer balls on the table tends to have the
    // smaller sum; a tie gives the low group.
    return sum[1] < sum[0] ? 0xFE00 : 0x00FE;
}

void cqPool::BuildCandidates(cqShotCandidate* list, int& count, int cap) {
    // The list is rebuilt from index 0, and `count` is written only at the end.
    CandList out{list, 0, cap};
    Builder b(*this, out);
    switch (m_GameType) {
    case cqGameEightBall: b.EightBall(); break;
    case cqGameStraight: b.Straight(); break;
    // Every game type other than eight-ball and straight is played as the nine-ball family.
    default: b.NineBallFamily(); break;
    }
    count = out.count;
}

// ---------------------------------------------------------------------------
// Cue-ball placements with ball in hand.

void cqPool::BuildPlacements(int32_t (*list)[2], int& count, int cap) {
    count = 0;
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    // head is the z of the head string.
    const int32_t head = -(L >> 1);
    const bool kitchen = m_Ai.kitchen != 0;
    if (m_Ai.ballInHand && cap > 0) {
        // 1. The target.
        int target = 0;
        if (m_GameType == cqGameStraight || m_GameType == cqGameEightBall) {
            const uint16_t group = m_GameType == cqGameEightBall ? m_Ai.playGroup : 0xFFFE;
            bool groupLeft = false;
            // Starting at -1 lets a ball with no open pocket still be chosen; the strict > keeps
            // the lowest ball number on ties.
            int bestOpen = -1;
            for (int b = 1; b < 16; ++b) {
                if (m_Ai.pos[b][0] == cqAiOff || !(group & (1u << b))) continue;
                groupLeft = true;
                // Straight pool, and the kitchen rule, pass over balls behind the head string.
                if ((m_GameType == cqGameStraight || kitchen) && m_Ai.pos[b][1] <= head) continue;
                int open = 0;
                for (int k = 0; k < 6; ++k) open += !(m_Ai.windows.blocked[b] & (1 << k));
                if (open > bestOpen) {
                    bestOpen = open;
                    target = b;
                }
            }
            if (m_GameType == cqGameEightBall && !groupLeft && m_Ai.pos[8][0] != cqAiOff) target = 8;
        } else {
            for (int b = 1; b < 16 && !target; ++b)
                if (m_Ai.pos[b][0] != cqAiOff) target = b;
        }
        // Under the kitchen rule, a target behind the head string cannot be set up from the
        // kitchen, so no placement is aimed at it.
        if (target && kitchen && m_Ai.pos[target][1] <= head) target = 0;

        // 3. One direction: the free run from the target along it.
        auto tryDir = [&](const int32_t d[2]) {
            if (count >= cap) return;
            const int32_t* T = m_Ai.pos[target];
            // free is the clear run from the target along d; it starts far beyond any table size.
            int64_t free = int64_t(1) << 40;
            auto wall = [&](int32_t comp, int32_t from, int32_t lim) {
                if (comp == 0) return;
                const int64_t room = comp > 0 ? int64_t(lim) - from : int64_t(-lim) - from;
                // d is scaled by 2^30, so this gives the run to the cushion line in position
                // units.
                const int64_t s = (room << 30) / comp;
                if (s < free) free = s;
            };
            wall(d[0], T[0], W - kOne);
            wall(d[1], T[1], L - kOne);
            for (int j = 1; j < 16; ++j) {
                if (j == target || m_Ai.pos[j][0] == cqAiOff) continue;
                const int64_t vx = int64_t(m_Ai.pos[j][0]) - T[0], vz = int64_t(m_Ai.pos[j][1]) - T[1];
                const int32_t along = Along(d, vx, vz);
                const int32_t side = Cross(d, vx, vz);
                const int32_t as = side < 0 ? -side : side;
                // A ball behind the target, or at least 2.0 off the line, never meets a cue ball
                // placed along it.
                if (along <= 0 || as >= kTwo) continue;
                // kFourSq - side^2 in 32.32 gives, after the square root, how far before ball j's
                // foot point the cue ball's centre would touch it.
                const int64_t back = Sqrt64(uint64_t((int64_t(4) << 32) - int64_t(as) * as));
                const int64_t s = along - back - kOne / 16;   // a little short of touching
                if (s < free) free = s;
            }
            // Less than 4.0 of room is no placement.
            if (free < 4 * kOne) return;
            int64_t dist;
            if (!kitchen) {
                // Without the kitchen rule, the cue ball goes 8.0 back, or as far as the room
                // allows.
                dist = free < 8 * kOne ? free : 8 * kOne;
            } else {
                // From the kitchen, d must lead toward the head end from a target in front of the
                // head string.
                if (d[1] >= 0 || T[1] <= head) return;
                // dist just crosses the head string: a target at z = -10 with head = -25 and d
                // straight back gives about 15, so z lands a hair past -25.
                dist = ((int64_t(T[1]) - head + 1) << 30) / -int64_t(d[1]) + 1;
                if (dist < 4 * kOne) dist = 4 * kOne;
                if (dist > free) return;
            }
            const int32_t x = int32_t(T[0] + ((dist * d[0]) >> 30));
            const int32_t z = int32_t(T[1] + ((dist * d[1]) >> 30));
            // A target lying in a pocket mouth is beyond the cushion lines:
            // the spot must still be on the cloth.
            if (x < kOne - W || x > W - kOne || z < kOne - L || z > L - kOne) return;
            list[count][0] = x;
            list[count][1] = z;
            ++count;
        };

        if (target) {
            // 2. The two widest pockets, each straight back and turned by 10 degrees.
            int pk[2] = {-1, -1};
            int32_t pv[2] = {0, 0};
            // A smaller cosine between a window's edges means a wider window, so pk[0] and pk[1]
            // are the widest and second widest open pockets.
            for (int k = 0; k < 6; ++k) {
                if (m_Ai.windows.blocked[target] & (1 << k)) continue;
                const cqPocketWindow& w = m_Ai.windows.win[target][k];
                const int32_t v = Dot(w.d1, w.d2);
                if (pk[0] < 0 || v < pv[0]) {
                    pk[1] = pk[0];
                    pv[1] = pv[0];
                    pk[0] = k;
                    pv[0] = v;
                } else if (pk[1] < 0 || v < pv[1]) {
                    pk[1] = k;
                    pv[1] = v;
                }
            }
            for (int i = 0; i < 2; ++i) {
                if (pk[i] < 0) continue;
                const cqPocketWindow& w = m_Ai.windows.win[target][pk[i]];
                int32_t d[2], t[2];
                // d points away from the pocket through the target, so a cue ball placed along it
                // shoots straight at the pocket.
                Unit(-(int64_t(w.d1[0]) + w.d2[0]), -(int64_t(w.d1[1]) + w.d2[1]), d);
                tryDir(d);
                Turn(d, 1057429273, 186453311, t);
                tryDir(t);
                Turn(d, 1057429273, -186453311, t);
                tryDir(t);
            }
            // 4. The eight compass directions.
            if (count == 0) {
                // Only when no pocket direction yielded a spot are the eight compass directions
                // tried.
                const int32_t s = 759250125;   // 0.70711
                const int32_t dirs[8][2] = {{0, kQ30}, {kQ30, 0}, {0, -kQ30}, {-kQ30, 0},
                                            {s, s},    {s, -s},   {-s, -s},   {-s, s}};
                for (const auto& d : dirs) tryDir(d);
            }
        }
    }
    // 5. The cue ball where it lies.
    if (count == 0 && cap > 0) {
        // This also covers a turn without ball in hand, or with no target: the only placement is
        // where the cue ball lies.
        list[0][0] = m_Ai.pos[0][0];
        list[0][1] = m_Ai.pos[0][1];
        count = 1;
    }
}
