// Counts of the pixels that show a control at work on a 320 x 240 picture
// (0x00RRGGBB, row by row): the prompt in the HUD's status corner and the
// lit slot of the button bar.
#pragma once

#include <cstdint>
#include <vector>

// White text in the HUD's status corner (a control's prompt), inside the
// bar's white frame.
inline int PromptPixels(const std::vector<uint32_t>& px, int w)
{
    int n = 0;
    for (int y = 3; y < 34; ++y)
        for (int x = w * 11 / 16; x < w - 3; ++x) {
            const uint32_t c = px[static_cast<size_t>(y) * w + x];
            n += (c >> 16) > 0xC0 && ((c >> 8) & 255) > 0xC0 && (c & 255) > 0xC0;
        }
    return n;
}

// The warm orange of a lit slot in the bottom barHeight rows, which the
// button bar covers (its other slots are grey and green).
inline int LitBarPixels(const std::vector<uint32_t>& px, int w, int h, int barHeight)
{
    int n = 0;
    for (int y = h - barHeight; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = px[static_cast<size_t>(y) * w + x];
            const int r = int(c >> 16), g = int((c >> 8) & 255), b = int(c & 255);
            n += r > g + 40 && r > b + 80;
        }
    return n;
}
