// The pool colours of the balls, one table for the whole game: the ball
// sprites on the table, the tracking lines and the asset builder's ball
// icons all take their colours from here. Ball n >= 9 (a stripe) has the
// colour of ball n - 8 on a white ball.
#pragma once

#include <cstdint>

inline constexpr uint8_t cqBallRgbTable[9][3] = {
    {255, 255, 255},   // 0 the cue ball
    {255, 255, 0},     // 1 and 9
    {0, 0, 255},       // 2 and 10
    {255, 0, 0},       // 3 and 11
    {189, 0, 189},     // 4 and 12
    {255, 132, 0},     // 5 and 13
    {0, 132, 132},     // 6 and 14
    {173, 82, 82},     // 7 and 15
    {23, 23, 23},      // 8
};

// The colour of ball n (0-15).
inline constexpr const uint8_t* cqBallRgb(int n)
{
    return cqBallRgbTable[n <= 8 ? (n < 0 ? 0 : n) : ((n - 1) & 7) + 1];
}
