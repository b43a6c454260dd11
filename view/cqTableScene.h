// cqTableScene: a whole table scene put together outside the program, the
// way the room loader does it: a display on the device profile, the game
// object, the orbit view, the room box, the table and cue models, the
// sixteen ball sprites with their textures and the HUD fonts. Used by
// cqx-frame, the tests and the benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "view/cqBallSprite.h"
#include "view/cqModel.h"
#include "view/cqRoom.h"
#include "view/cqTableModel.h"
#include "view/cqView.h"

class cqTableScene {
public:
    struct Options {
        std::string data;          // the program folder (archives)
        int width = 240, height = 320;  // the device's screen as it reports it
        int bpp = 16;
        int rotation = -1;         // -1: as the program sets it; else 0-3
        int room = 0;
        // Install a headless platform on the profile (a second scene in the
        // same process shares the first one's).
        bool installPlatform = true;
    };

    cqTableScene();
    ~cqTableScene();
    cqTableScene(const cqTableScene&) = delete;
    cqTableScene& operator=(const cqTableScene&) = delete;

    // Installs a headless platform on the profile, opens the display and
    // loads the room; false with a message when something is missing.
    bool Open(const Options& o, std::string& error);

    // One frame into the back buffer (begin, render, end; no present).
    void Render();
    // Presents and returns the picture upright, 0x00RRGGBB.
    std::vector<uint32_t> Upright(int& width, int& height);

    // Camera helpers: an orbit around a table point.
    void SetOrbit(int32_t yaw, int32_t pitch, int32_t distance, const int32_t target[3]);
    // Named presets: "break", "overhead", "low", "aim".
    bool SetPreset(const std::string& name);
    // Aims the cue along (dx, dz) (the direction the cue ball travels).
    void AimCue(double dx, double dz);
    // Starts the playback of a shot with the stroke already in the match
    // state; Step advances the clock one 32 ms tick and steps the playback
    // (-1 once the shot is over).
    void StartPlayback();
    int Step();

    struct TickClock : cqClockSource {
        uint32_t now = 0;
        uint32_t GetTime() override { return now; }
    };
    TickClock clock;

    ssDisplayS16 display;
    std::unique_ptr<cqPool> pool;
    cqView view;
    cqRoom room;
    cqTableModel table;
    cqModel stick;
    cqBallSprite sprites[16];
    std::vector<cqBallState> ring;
    ssTexture* numbers = nullptr;
    ssTexture* shadow = nullptr;
    ssTexture* lightMap = nullptr;
    ssFont* fonts[2] = {nullptr, nullptr};
    int focal = 0;
    bool large = false;

private:
    void FreeTextures();
};

// Room names (their archive names without ".ark").
extern const char* const kSceneRoomNames[6];
