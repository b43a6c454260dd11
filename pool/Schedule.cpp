// The event scheduler: picks the earliest batch of simultaneous contacts,
// moves every ball to it, resolves it and records the frame; and the
// contact log the referee reads.
#include <climits>
#include <cstring>

#include "pool/cqPool.h"

namespace {

inline bool IsStill(uint8_t state) { return (state & (cqStateRest | cqStateSpinning)) != 0; }

}  // namespace

// Each entry packs ball A in the low byte and ball B in the high byte. The search is linear, and
// the list is small because it is cleared whenever time moves on.
bool cqPool::InHandledList(uint16_t entry) const {
    for (uint32_t i = 0; i < m_HandledBytes / 2; ++i)
        if (m_Handled[i] == entry) return true;
    return false;
}

// A ball met again at this instant (by a third ball or a table element)
// moves differently now: a grazing pair of it that was handled earlier at
// this instant may touch anew and must be found again. The pairs of the
// batch just resolved stay listed.
void cqPool::ForgetHandledOfBatch() {
    // Entries are kept if they match a batch pair exactly, or share no ball with the batch. All
    // others are dropped, and the list is compacted in place.
    uint32_t kept = 0;
    const uint32_t n = m_BatchBytes / 2;
    for (uint32_t i = 0; i < m_HandledBytes / 2; ++i) {
        const uint16_t e = m_Handled[i];
        const int a = e & 0xFF, b = e >> 8;
        bool inBatch = false, involved = false;
        for (uint32_t k = 0; k < n; ++k) {
            const cqContact& c = m_Batch[k];
            inBatch = inBatch || uint16_t(c.ball | (c.partner << 8)) == e;
            involved = involved || c.ball == a || c.ball == b || c.partner == a || c.partner == b;
        }
        if (inBatch || !involved) m_Handled[kept++] = e;
    }
    m_HandledBytes = kept * 2;
}

// Builds the batch of events due soonest as times relative to now. An unsigned difference measures
// how far each event lies ahead of now. The batch holds at most 16 contacts, all of one kind: own
// state changes, table contacts, or ball pairs.
void cqPool::SelectEarliestEvents() {
    const uint32_t now = m_SimTime;
    uint32_t best = cqTimeNone;
    uint32_t n = 0;   // contacts in the batch
    m_ExactPairBytes = cqTimeNone;
    auto add = [&](int ball, int partner, uint32_t d) {
        // A strictly earlier time restarts the batch, and ties append until 16 are held.
        if (d < best) { best = d; n = 0; }
        if (d <= best && n < 16) {
            m_Batch[n].ball = uint8_t(ball);
            m_Batch[n].partner = uint8_t(partner);
            ++n;
        }
    };
    const cqBallState* f = CurFrame();

    // 1. Own state changes.
    for (int i = 0; i < 16; ++i) {
        if (f[i].state & cqStateRestOrOff) continue;
        const OwnEvent& e = m_Own[i];
        if (e.time != cqTimeNone && e.partner == i) add(i, i, e.time - now);
    }
    // 2. Table contacts: only when strictly earlier than the state changes.
    {
        const uint32_t n0 = n, best0 = best;
        for (int i = 0; i < 16; ++i) {
            if (f[i].state & cqStateRestOrOff) continue;
            const OwnEvent& e = m_Own[i];
            if (e.time != cqTimeNone && e.partner != i) add(i, e.partner, e.time - now);
        }
        // If no table contact beat the earlier best, the ties it appended are dropped again, so
        // own state changes win any tie.
        if (best == best0) n = n0;
    }
    // 3. Ball pairs.
    const uint32_t n1 = n, best1 = best;
    m_FirstPairBall = 255;
    m_MovingPartner = 0;
    for (int A = 0; A < 16; ++A) {
        if (!(f[A].state & cqStateMoving)) continue;
        for (int B = 0; B < 16; ++B) {
            if (B == A || f[B].state == cqStateOffTable) continue;
            const bool still = IsStill(f[B].state);
            // A pair of two moving balls is checked once, from the lower index. Pairs with a still
            // partner are checked from the moving ball.
            if (!still && B < A) continue;
            const uint32_t e = m_PairRow[A][B];
            // A time with the top bit set means the pair has no predicted contact.
            if (static_cast<int32_t>(e) < 0) continue;
            const uint32_t d = e - now;
            // A pair that already grazed at this very instant is skipped, which stops it being
            // found again with no time passing.
            if (d == 0 && InHandledList(uint16_t(A | (B << 8)))) continue;
            if (d < best) {
                best = d;
                n = 1;
                m_Batch[0].ball = uint8_t(A);
                m_Batch[0].partner = uint8_t(B);
                m_FirstPairBall = uint8_t(A);
                m_MovingPartner = still ? 0 : 1;
            } else if (d == best && A == m_FirstPairBall && !m_MovingPartner && n < 16) {
                if (still) {
                    m_Batch[n].ball = uint8_t(A);
                    m_Batch[n].partner = uint8_t(B);
                    ++n;
                } else {
                    n = 1;
                    m_Batch[0].ball = uint8_t(A);
                    m_Batch[0].partner = uint8_t(B);
                    m_MovingPartner = 1;
                }
            }
        }
    }
    // When pairs were not strictly earlier than the earlier events, the earlier batch is restored,
    // so those events keep ties against pairs.
    if (best < best1) {
        // 4. Near-simultaneous extras: stationary balls the first ball
        // reaches within 1/16 s; the response decides which really touch.
        m_ExactPairBytes = n * 2;
        if (!m_MovingPartner) {
            const int A = m_FirstPairBall;
            for (int B = 0; B < 16 && n < 16; ++B) {
                if (B == A || !IsStill(f[B].state)) continue;
                const uint32_t e = m_PairRow[A][B];
                if (static_cast<int32_t>(e) < 0) continue;
                const uint32_t d = e - now;
                // An extra is taken if due after best by no more than 0x100000 units. uint64 keeps
                // the sum from wrapping.
                if (d > best && uint64_t(d) <= uint64_t(best) + 0x100000) {
                    m_Batch[n].ball = uint8_t(A);
                    m_Batch[n].partner = uint8_t(B);
                    ++n;
                }
            }
        }
    } else {
        n = n1;
        m_FirstPairBall = 255;
    }
    // 5. Any positive step forgets the handled pairs.
    if (best != 0) m_HandledBytes = 0;
    m_BatchBytes = n * 2;
    m_NextDelta = n ? best : cqTimeNone;
}

void cqPool::LogContacts() {
    const int n = int(m_BatchBytes / 2);
    for (int i = 0; i < n; ++i) {
        const cqContact& c = m_Batch[i];
        // Each pocket contact records, per ball, which pocket it fell into.
        if (c.partner >= cqElemPocket && c.partner < cqElemJawFace)
            m_PocketOf[c.ball] = int8_t(c.partner - cqElemPocket);
    }
    if (m_FirstHit == 0) {
        for (int i = 0; i < n; ++i) {
            // The first object ball the cue ball touches is recorded once per shot, and any zero
            // leaves it unset.
            if (m_Batch[i].ball == 0 && m_Batch[i].partner > 0 && m_Batch[i].partner < 16) {
                m_FirstHit = m_Batch[i].partner;
                break;
            }
        }
    }
    if (m_FirstHit != 0) {
        for (int i = 0; i < n; ++i)
            if (m_Batch[i].partner >= 16) m_RailAfterHit[m_Batch[i].ball] = 1;
    }
}

void cqPool::CommitFrame() {
    m_CurRec = m_NextRec;
    // The ring advances one frame of 16 ball records. The mask needs cqRingRecords to be a power
    // of two. Frame numbers wrap at 256.
    m_NextRec = (m_NextRec + 16) & (cqRingRecords - 1);
    m_LastFrameNo = m_NextFrameNo;
    m_NextFrameNo = (m_NextFrameNo + 1) & 255;
    m_FramesBuffered += 1;
    if (m_FramesRecorded < 256) m_FramesRecorded += 1;
}

void cqPool::ProcessEvent() {
    AdvanceBalls();
    // The first contact picks the response. Partner == ball marks an own state change, and partner
    // 16 or above a table element.
    if (m_BatchBytes != 0) {
        const cqContact& first = m_Batch[0];
        if (first.partner >= 16) {
            RespondPockets();
            RespondCushions();
            RespondJawFaces();
            RespondJawPoints();
        } else if (first.partner == first.ball) {
            cqBallState* next = NextFrame();
            for (uint32_t i = 0; i < m_BatchBytes / 2; ++i) {
                const int b = m_Batch[i].ball;
                UpdateMotionState(b, next[b]);
            }
        } else {
            RespondBallPairs();
        }
        // Only contacts between two different things can change how other handled pairs move, so
        // own state changes leave the handled list alone.
        if (first.partner != first.ball) ForgetHandledOfBatch();
    }
    InvalidateBatch();
    ++m_EventCount;
    ++m_EventTotal;
    // A zero-length step records no new frame: the resolved state is copied back into the current
    // frame, and m_ZeroRun counts such steps in a row.
    if (m_NextDelta != 0) {
        m_ZeroRun = 0;
        CommitFrame();
    } else {
        ++m_ZeroRun;
        std::memcpy(CurFrame(), NextFrame(), 16 * sizeof(cqBallState));
    }
}

int cqPool::RunShot(cqShotHook hook, void* context) {
    bool over = false;
    return RunShotEvents(hook, context, INT_MAX, over);
}

int cqPool::RunShotEvents(cqShotHook hook, void* context, int maxEvents, bool& over) {
    int events = 0;
    over = false;
    while (events < maxEvents) {
        if (!SimulateNextEvent()) {
            // The hook is called with true once, when no further event exists, and with false
            // after each event.
            if (hook) hook(context, *this, true);
            over = true;
            break;
        }
        ++events;
        if (hook) hook(context, *this, false);
        // Nothing is shown during a silent run: the ring simply wraps.
        if (m_FramesBuffered >= 256) m_FramesBuffered = 1;
    }
    return events;
}
