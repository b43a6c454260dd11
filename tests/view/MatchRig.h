// A match on the table for the control tests: the generated room on the
// headless display (320 x 240 logical), the game object and a game control
// started on it, driven by real stylus and key events on a test clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/cqSave.h"
#include "pool/cqPool.h"
#include "app/cqAimControl.h"
#include "app/cqControls.h"
#include "app/cqGameControl.h"
#include "view/cqTableScene.h"
#include "view/cqView.h"

struct MatchRig {
    // Key codes of the test key table.
    enum : uint32_t {
        kEnter = 13, kMenu = 0x70, kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kOverhead = 'A',
        kStroke = 'B', kInHand = 'H', kReplay = 'R', kTrack = 'T', kNextView = 'N', kPrevView = 'P',
        kZoomIn = 'Z', kZoomOut = 'X', kMoveView = 'M', kAim = 'G',
    };

    cqTableScene scene;
    cqKeyTable keys;
    std::unique_ptr<cqGameControl> root;
    cqPool* pool = nullptr;
    uint32_t t = 1000;

    // The game control owns a view it is given; the scene's stays the scene's.
    ~MatchRig()
    {
        if (root)
            root->m_View = nullptr;
    }

    // Opens the room and starts a new game; false when the data is missing.
    bool Open(uint16_t playMode = 0, uint16_t game = 3, int width = 240, int height = 320)
    {
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        o.width = width;
        o.height = height;
        std::string error;
        if (!scene.Open(o, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        pool = scene.pool.get();
        pool->SetClock(&scene.clock);
        pool->m_Mute = 1;
        pool->m_PlayMode = playMode;
        pool->m_GameType = game;
        pool->NewRack(game);
        const uint32_t k[32] = {kAim, kMoveView, 0, kInHand, 0, kEnter, kMenu, 0, kUp, kDown, kLeft, kRight,
                                kZoomIn, kZoomOut, 0, kOverhead, kStroke, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, kReplay, 0, kTrack, 0, kNextView, kPrevView};
        for (int i = 0; i < 32; ++i)
            keys.keys[i] = static_cast<uint8_t>(k[i]);
        scene.clock.now = t;
        root = std::make_unique<cqGameControl>();
        root->m_View = &scene.view;
        root->m_Game = pool;
        root->m_KeyTable = &keys;
        root->m_Room = 0;
        root->Init(nullptr, &scene.display, nullptr, nullptr);
        pool->m_View = &scene.view;
        scene.view.m_Pool = pool;
        root->Start(0);
        return true;
    }

    uint32_t Send(uint32_t msg, uint32_t w = 0, uint32_t l = 0, uint32_t dt = 0)
    {
        t += dt;
        scene.clock.now = t;
        return root->HandleEvent(ssEvent{msg, w, l, t});
    }
    static uint32_t Pt(int x, int y) { return static_cast<uint32_t>(x & 0xFFFF) | (static_cast<uint32_t>(y & 0xFFFF) << 16); }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Send(ssMsgTick, 1001, 0, 32);
    }
    // Ticks until the predicate holds; false after `max` ticks.
    template <class P>
    bool WaitFor(P pred, int max = 400)
    {
        for (int i = 0; i < max; ++i) {
            if (pred())
                return true;
            Tick();
        }
        return pred();
    }
    bool Aiming() { return root->CurrentChild() == static_cast<cqControl*>(root->m_Aim); }
    void Down(int x, int y) { Send(ssMsgStylusDown, 0, Pt(x, y), 8); }
    void Move(int x, int y) { Send(ssMsgStylusMove, 1, Pt(x, y), 8); }
    void Up(int x, int y) { Send(ssMsgStylusUp, 0, Pt(x, y), 8); }
    void Tap(int x, int y)
    {
        Down(x, y);
        Up(x, y);
    }
    // Stylus down at the first point, one move per pixel step, up at the end.
    void Drag(int x0, int y0, int x1, int y1, int steps = 10)
    {
        Down(x0, y0);
        for (int i = 1; i <= steps; ++i)
            Move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        Up(x1, y1);
    }
    // A key held for `ms` (a key-down every tick, as the frame timer's
    // polling makes them), then released.
    void Hold(uint32_t vk, uint32_t ms)
    {
        Send(ssMsgKeyDown, vk, 0, 8);
        for (uint32_t held = 0; held < ms; held += 32)
            Send(ssMsgKeyDown, vk, 0, 32);
        Send(ssMsgKeyUp, vk, 0, 8);
    }
    void Press(uint32_t vk)
    {
        Send(ssMsgKeyDown, vk, 0, 8);
        Send(ssMsgKeyUp, vk, 0, 8);
    }
    // The centre of a bar slot.
    void TapSlot(int slot)
    {
        const ssRect& r = root->m_SlotRects[slot];
        Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Starts and waits until the first camera flight has landed.
    bool ReachAim() { return WaitFor([&] { return Aiming(); }, 300); }
};
