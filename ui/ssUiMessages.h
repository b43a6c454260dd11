// Message numbers, notification codes, results and key codes of the window
// toolkit. The input messages (paint, keys, stylus) are the game flow's own
// (app/ssEvent.h); the toolkit adds the dialog and control messages.
#pragma once

#include <cstdint>

#include "base/ssEvent.h"

constexpr uint32_t ssMsgInitDialog = 272;
constexpr uint32_t ssMsgCommand = 273;
constexpr uint32_t ssMsgHScroll = 276;
constexpr uint32_t ssMsgVScroll = 277;
constexpr uint32_t ssMsgDialogClosed = 793;

// Notification codes: the high 16 bits of an ssMsgCommand wParam.
constexpr uint32_t ssNotifyClick = 0;
constexpr uint32_t ssNotifySelChange = 1;
constexpr uint32_t ssNotifyPress = 2;
constexpr uint32_t ssNotifyListFocus = 4;
constexpr uint32_t ssNotifyListLeave = 5;
constexpr uint32_t ssNotifySetFocus = 6;
constexpr uint32_t ssNotifyKillFocus = 7;
constexpr uint32_t ssNotifyKeyboardBack = 0x200;
constexpr uint32_t ssNotifyKeyboardDone = 0x700;

// Scroll codes: the low 16 bits of an ssMsgHScroll / ssMsgVScroll wParam.
constexpr uint32_t ssScrollLineDown = 0;     // one step toward the minimum
constexpr uint32_t ssScrollLineUp = 1;       // one step toward the maximum
constexpr uint32_t ssScrollPageDown = 2;
constexpr uint32_t ssScrollPageUp = 3;
constexpr uint32_t ssScrollThumbReleased = 4;
constexpr uint32_t ssScrollThumbDragged = 5;

// Dialog results.
constexpr int32_t ssResultOK = 1;
constexpr int32_t ssResultCancel = 2;
constexpr int32_t ssResultRunning = 8;
constexpr int32_t ssResultClose = 10;

// Keys the toolkit reads.
constexpr uint32_t ssKeyEnter = 13;
constexpr uint32_t ssKeyLeft = 37;
constexpr uint32_t ssKeyUp = 38;
constexpr uint32_t ssKeyRight = 39;
constexpr uint32_t ssKeyDown = 40;
constexpr uint32_t ssKeyAccept = 51;   // '3'
constexpr uint32_t ssKeyBack = 57;     // '9'
constexpr uint32_t ssKeyEscape = 27;   // the desktop's Escape: back, as '9' is outside a text box

// Packs a command wParam.
constexpr uintptr_t ssCommandParam(uint32_t id, uint32_t code) { return (id & 0xFFFF) | (uintptr_t{code} << 16); }
// Packs a stylus point as the stylus messages carry it.
constexpr uint32_t ssPackPoint(int x, int y)
{
    return (static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16);
}
