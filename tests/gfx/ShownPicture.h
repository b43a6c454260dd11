// Test helper: ends a frame of the display, presents it through the display's
// mode on the installed platform and gives back the picture the screen shows,
// turned upright, as 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "platform/Platform.h"

inline std::vector<uint32_t> PresentAndShow(ssDisplayS16& d, int& width, int& height)
{
    d.m_FullCopy = 1;
    d.Flip();
    d.EndDraw();
    // The raw frame buffer is written without a present call.
    plat::Get().PresentIfChanged();
    return plat::Get().UprightPicture(width, height);
}
