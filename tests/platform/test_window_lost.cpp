// A window destroyed from outside, or a display that went away, ends the
// message loop through the window's destroy, as a close does; the X
// connection's error handlers only note it and never end the process.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/Headless.h"
#include "platform/sdl/X11Guard.h"

namespace {

std::vector<uint32_t> g_Messages;

intptr_t Record(uint32_t message, uint32_t, uint32_t) {
    g_Messages.push_back(message);
    if (message == plat::kMsgDestroy)
        plat::Get().PostQuitMessage(0);
    return 0;
}

class WindowLost : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        h = b.get();
        plat::Install(std::move(b));
        ASSERT_TRUE(h->CreateMainWindow("CQX", "cqx", Record));
        g_Messages.clear();
        plat::x11::SetTarget(h, kWindow);
    }
    void TearDown() override {
        plat::x11::SetTarget(nullptr, 0);
        plat::Uninstall();
    }
    // Runs the message loop to its end; the messages the window got.
    std::vector<uint32_t> RunLoop() {
        h->PostMessage(plat::kMsgPaint);
        plat::Msg m;
        int guard = 0;
        while (h->GetMessage(m) && ++guard < 1000)
            h->DispatchMessage(m);
        return g_Messages;
    }
    static constexpr unsigned long kWindow = 0x200008;
    plat::HeadlessBackend* h = nullptr;
};

TEST_F(WindowLost, NotedLossEndsTheLoopThroughTheDestroy) {
    h->NoteWindowLost();
    // Noted only: nothing happened yet.
    EXPECT_TRUE(g_Messages.empty());
    EXPECT_TRUE(h->HasWindow());
    // What was queued already is handled first, then the destroy ends it.
    EXPECT_EQ(RunLoop(), (std::vector<uint32_t>{plat::kMsgPaint, plat::kMsgDestroy}));
    EXPECT_FALSE(h->HasWindow());
}

TEST_F(WindowLost, ErrorAboutTheWindowLosesIt) {
    // BadWindow and BadDrawable about the guarded window: another program
    // destroyed it.
    for (int code : {3, 9}) {
        SetUp();
        EXPECT_EQ(plat::x11::OnError(kWindow, code), 0);
        EXPECT_TRUE(h->WindowLost()) << code;
        EXPECT_EQ(RunLoop().back(), plat::kMsgDestroy);
        EXPECT_FALSE(plat::x11::ConnectionLost());
    }
}

TEST_F(WindowLost, OtherErrorsArePassedOver) {
    EXPECT_EQ(plat::x11::OnError(kWindow + 1, 3), 0);  // someone else's window
    EXPECT_EQ(plat::x11::OnError(kWindow, 8), 0);      // BadMatch on ours
    EXPECT_FALSE(h->WindowLost());
}

TEST_F(WindowLost, LostConnectionLosesTheWindowAndTheProcessGoesOn) {
    EXPECT_EQ(plat::x11::OnIOError(), 0);
    // In place of the X library's exit: returning lets the loop end normally.
    plat::x11::OnIOErrorExit();
    EXPECT_TRUE(plat::x11::ConnectionLost());
    EXPECT_TRUE(h->WindowLost());
    EXPECT_EQ(RunLoop().back(), plat::kMsgDestroy);
}

}  // namespace
