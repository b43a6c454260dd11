// The table scene of the tests that draw the stick themselves: a 320 x 240
// screen on the generated program folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "view/cqTableScene.h"

inline bool OpenLandscape(cqTableScene& s)
{
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.width = 320;
    o.height = 240;
    std::string err;
    if (s.Open(o, err))
        return true;
    ADD_FAILURE() << err;
    return false;
}
