// Link to a remote player. The game object reports what its player does and
// what changes the match outside a shot; no link layer exists, so the
// default sink ignores everything. Event ids (cqPool::SendLinkEvent and
// cqPool::SendLinkData):
#pragma once

#include <cstddef>

enum : int {
    cqLinkAimDirection = 5,   // data: aim direction, 12 bytes
    cqLinkTipOffset = 6,      // data: tip offset x and y, 8 bytes
    cqLinkDrawBack = 7,       // data: draw-back, 4 bytes
    cqLinkElevation = 8,      // data: elevation, 4 bytes
    cqLinkCuePosition = 10,   // data: cue-ball position, 12 bytes
    cqLinkMatchEnded = 13,    // the match was resigned, ended or put on hold
    cqLinkPassTurn = 15,      // data: player to shoot, 2 bytes
    cqLinkMiscall = 18,       // a miscall was applied
    cqLinkNewGame = 22,       // the new-game command
    cqLinkRackResigned = 23,  // a rack was resigned
};

class cqLinkSink {
public:
    virtual ~cqLinkSink() {}
    virtual void Event(int id) { (void)id; }
    virtual void Data(int id, const void* data, size_t bytes) {
        (void)id;
        (void)data;
        (void)bytes;
    }
};
