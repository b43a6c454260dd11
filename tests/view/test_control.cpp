// The control framework: dispatch by message, the result codes, the finish
// handshake and key repeat.
#include <gtest/gtest.h>

#include "app/cqSave.h"
#include "app/cqControl.h"

namespace {

// Records which handler an event reached.
class Probe : public cqControl {
public:
    uint32_t OnStylusDrag(const ssEvent&) override { return Hit("drag", 0); }
    // A nonzero result from a handler ends dispatch before Update, as the 513 case expects; the
    // other handlers return 0 so Update runs after them.
    uint32_t OnStylusDown(const ssEvent&) override { return Hit("down", 3); }
    uint32_t OnStylusUp(const ssEvent&) override { return Hit("up", 0); }
    uint32_t OnKeyDown(const ssEvent&) override { return Hit("keydown", 0); }
    uint32_t OnKeyUp(const ssEvent&) override { return Hit("keyup", 0); }
    // Update appends to the name the handler left, so the test sees the order of calls, e.g.
    // "keyup+update"; with no handler reached it records "update" alone.
    uint32_t Update(const ssEvent&) override { return Hit(last.empty() ? "update" : last + "+update", 0); }
    uint32_t Hit(const std::string& what, uint32_t r)
    {
        last = what;
        return r;
    }
    std::string last;
};

ssEvent Ev(uint32_t msg, uint32_t w = 0, uint32_t l = 0, uint32_t t = 0) { return ssEvent{msg, w, l, t}; }

}  // namespace

TEST(Control, DispatchReachesTheHandlerOfTheMessage)
{
    // Each case gives the message, its w parameter (for 512 a nonzero w means a drag, zero a bare
    // move), the trail of handlers and the result.
    struct Case {
        uint32_t msg, w;
        const char* reached;
        uint32_t result;
    } cases[] = {
        {256, 0, "keydown+update", 0},
        {257, 0, "keyup+update", 0},
        {512, 1, "drag+update", 0},
        {512, 0, "update", 0},       // a move without the button reaches no handler
        {513, 0, "down", 3},         // a result skips Update
        {514, 0, "up+update", 0},
        {999, 0, "update", 0},
    };
    for (const Case& c : cases) {
        Probe p;
        EXPECT_EQ(p.HandleEvent(Ev(c.msg, c.w)), c.result) << c.msg;
        EXPECT_EQ(p.last, c.reached) << c.msg;
    }
}

TEST(Control, CommandsTurnIntoRequestsAtTheRootWithoutUpdate)
{
    // Message 273 carries a command code in w; codes 1-7 and 10-18 come back as (code << 16) | 2,
    // e.g. 11 gives 0xB0002, others as 0, with no handler or Update run.
    for (uint32_t c = 0; c < 25; ++c) {
        Probe root;
        const bool known = (c >= 1 && c <= 7) || (c >= 10 && c <= 18);
        EXPECT_EQ(root.HandleEvent(Ev(273, c)), known ? ((c << 16) | 2) : 0u) << c;
        EXPECT_EQ(root.last, "") << c;
    }
    // A child forwards to its parent.
    Probe root;
    // The root owns the child once added and deletes it with itself, as the last test counts.
    Probe* child = new Probe;
    child->Init(&root, nullptr, nullptr, nullptr);
    root.AddChild(child);
    EXPECT_EQ(child->HandleEvent(Ev(273, 11)), (11u << 16) | 2);
    EXPECT_EQ(child->HandleEvent(Ev(4)), 4u);
}

TEST(Control, FinishHandshakeAcknowledgesOnTheNextEvent)
{
    cqControl c;
    // A 0x8001 request posts its code and returns 0; the next event of any kind returns (code <<
    // 16) | 0x8001 once, then dispatch is back to normal.
    EXPECT_EQ(c.HandleEvent(Ev(0x8001, 13u << 16)), 0u);
    EXPECT_EQ(c.m_Posted, 1);
    // Whatever comes next returns the posted code.
    EXPECT_EQ(c.HandleEvent(Ev(513)), (13u << 16) | 0x8001);
    EXPECT_EQ(c.HandleEvent(Ev(513)), 0u);
    // The second request kind is answered as a command request.
    EXPECT_EQ(c.HandleEvent(Ev(0x8002, 7u << 16)), (7u << 16) | 2);
    // A code outside the command range is still answered, not dropped.
    EXPECT_EQ(c.HandleEvent(Ev(0x8002, 0x8000u << 16)), (0x8000u << 16) | 2);
    c.Reset();
    EXPECT_EQ(c.m_Posted, 0);
}

TEST(Control, KeyRepeatAndZeroSlots)
{
    cqKeyTable keys;
    keys.keys[8] = 0x26;
    cqControl c;
    c.m_KeyTable = &keys;
    // The first call starts the hold at 1000; NoteKeyUp at 1200 clears it, so 1300 starts again
    // from 0 and 1350 gives 50.
    EXPECT_EQ(c.KeyHeldTime(1000), 0u);
    EXPECT_EQ(c.KeyHeldTime(1100), 100u);
    c.NoteKeyUp(1200);
    EXPECT_EQ(c.KeyHeldTime(1300), 0u);
    EXPECT_EQ(c.KeyHeldTime(1350), 50u);
    EXPECT_TRUE(c.IsKey(0x26, 8));
    EXPECT_EQ(c.KeySlot(0x26), 8);
    // Empty slots never match, not even a zero key.
    EXPECT_FALSE(c.IsKey(0, 0));
    EXPECT_EQ(c.KeySlot(0), -1);
    // The whole key code is compared, so 0x126 does not match the stored 0x26.
    EXPECT_FALSE(c.IsKey(0x126, 8));
}

TEST(Control, DeletesItsChildrenAndFindsTheRootView)
{
    // Static, so the local struct's destructor can reach it without a capture.
    static int deleted = 0;
    struct Counted : cqControl {
        ~Counted() override { ++deleted; }
    };
    {
        cqControl root;
        // The pointer is only compared, never dereferenced here.
        root.m_View = reinterpret_cast<cqView*>(0x1234);
        for (int i = 0; i < 3; ++i) {
            auto* k = new Counted;
            k->Init(&root, nullptr, nullptr, nullptr);
            root.AddChild(k);
        }
        EXPECT_EQ(root.m_ChildCount, 3u);
        EXPECT_EQ(root.m_Children[2]->GetView(), root.m_View);
    }
    EXPECT_EQ(deleted, 3);
}
