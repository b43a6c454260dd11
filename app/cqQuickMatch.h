// CQX_QUICKMATCH=GAME[:KIND]: a Quick Play match straight after the title
// images. GAME is a game's name (9-ball, 8-ball, straight, rotation, 6-ball,
// 10-ball); KIND is computer (the default), practice or human.
#pragma once

#include <cstdint>
#include <string>

struct cqQuickMatchSpec {
    int game = 0;           // the game code
    uint16_t kind = 0;      // cqOpponentComputer, cqOpponentPractice or cqOpponentTwoPlayers
    uint16_t player2 = 0;   // the roster entry of the second player, as Quick Play names it
};

// False, with what is wrong in `error`, for an unknown game or kind.
bool cqParseQuickMatch(const std::string& value, cqQuickMatchSpec& spec, std::string& error);
