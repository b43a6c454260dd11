// Where the keys of the device's keypad lie in the picture "keys.tga" (320
// x 240 design pixels), shared by the asset builder, which draws them, and
// the key map help screen, which labels them.
#pragma once

#include <cstdint>

struct cqKeypadKey {
    uint8_t code;     // virtual-key code; 0: the direction pad
    uint8_t label;    // id of the screen's label on the key
    const char* cap;  // what the key itself shows
    int16_t left, top, right, bottom;
    bool round;
};

constexpr cqKeypadKey cqKeypadKeys[19] = {
    {0x70, 19, "SK 1", 10, 8, 70, 36, false},
    {0x71, 18, "SK 2", 88, 8, 148, 36, false},
    {0x5B, 6, "Home", 6, 42, 52, 80, false},
    {0x1B, 16, "Back", 106, 42, 152, 80, false},
    {0, 11, "", 56, 46, 102, 120, true},
    {0x72, 12, "Send", 6, 86, 52, 124, false},
    {0x73, 17, "End", 106, 86, 152, 124, false},
    {'1', 5, "1", 162, 10, 210, 50, false},
    {'2', 10, "2", 213, 10, 261, 50, false},
    {'3', 15, "3", 264, 10, 312, 50, false},
    {'4', 4, "4", 162, 56, 210, 96, false},
    {'5', 9, "5", 213, 56, 261, 96, false},
    {'6', 14, "6", 264, 56, 312, 96, false},
    {'7', 3, "7", 162, 102, 210, 142, false},
    {'8', 8, "8", 213, 102, 261, 142, false},
    {'9', 13, "9", 264, 102, 312, 142, false},
    {0x77, 2, "*", 162, 148, 210, 188, false},
    {'0', 7, "0", 213, 148, 261, 188, false},
    {0x78, 21, "#", 264, 148, 312, 188, false},
};
