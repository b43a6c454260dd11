// A seeded random player for the headless program: writes a script of taps,
// drags, key presses and short waits, the same script for the same seed.
#pragma once

#include <cstdint>
#include <string>

#include "base/ssRand.h"

struct RandomScriptOptions {
    uint32_t seed = 1;
    int events = 1000;
    // Every this many events a marker shot "<markerPrefix><n>.png" is taken,
    // so a run that the player ended early (Quit) shows how far it got.
    int markerEvery = 250;
    std::string markerPrefix = "mark";
};

// The Quit button of the main menu, in the 320 x 240 picture. Taps are kept
// off it so that a run is not ended by one stray tap; keys still reach it.
inline bool OnMainMenuQuit(int x, int y) { return x >= 60 && x <= 240 && y >= 196 && y <= 228; }

inline std::string RandomScript(const RandomScriptOptions& o)
{
    // Keys the game maps (arrows, enter, the soft keys 3 and 9, letters for
    // the keyboard, escape) and a few it does not.
    static const char* const kKeys[] = {"enter", "enter", "left", "right", "up", "down", "left", "right", "up",
                                        "down", "3", "9", "3", "9", "escape", "space", "a", "e", "k", "q",
                                        "z", "0", "1", "5", "backspace", "tab", "slash"};
    constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));
    ssRand rand(o.seed);
    auto below = [&rand](int n) { return static_cast<int>((static_cast<uint32_t>(rand.Next()) << 15 |
                                                           static_cast<uint32_t>(rand.Next())) %
                                                          static_cast<uint32_t>(n)); };
    std::string out = "# random input, seed " + std::to_string(o.seed) + ", " + std::to_string(o.events) +
                      " events\n";
    // Past the title images; the welcome pages are left to the random keys.
    out += "wait 6500\n";
    auto point = [&](int& x, int& y) {
        // Half the taps fall on the soft-key row and the left column where
        // the icons and buttons are; the rest anywhere, a few off the picture.
        do {
            const int where = below(10);
            if (where < 3) {
                x = below(320);
                y = 200 + below(40);
            } else if (where < 5) {
                x = below(110);
                y = below(240);
            } else if (where == 9) {
                x = below(340) - 10;
                y = below(260) - 10;
            } else {
                x = below(320);
                y = below(240);
            }
        } while (OnMainMenuQuit(x, y));
    };
    for (int i = 1; i <= o.events; ++i) {
        const int kind = below(100);
        int x1, y1, x2, y2;
        if (kind < 45) {
            point(x1, y1);
            out += "tap " + std::to_string(x1) + " " + std::to_string(y1) + "\n";
        } else if (kind < 55) {
            point(x1, y1);
            point(x2, y2);
            out += "drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                   std::to_string(y2) + " " + std::to_string(below(300)) + "\n";
        } else if (kind < 92) {
            out += std::string("press ") + kKeys[below(kKeyCount)] + "\n";
        } else if (kind < 96) {
            // A key held across a wait: the repeat of a held arrow.
            const char* key = kKeys[2 + below(8)];
            out += std::string("down ") + key + "\nwait " + std::to_string(below(600)) + "\nup " + key + "\n";
        } else {
            out += "wait " + std::to_string(below(2000)) + "\n";
        }
        if (below(4) == 0)
            out += "wait " + std::to_string(below(120)) + "\n";
        if (o.markerEvery > 0 && i % o.markerEvery == 0)
            out += "shot " + o.markerPrefix + std::to_string(i / o.markerEvery) + ".png\n";
    }
    return out;
}
