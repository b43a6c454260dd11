#include "app/cqQuickMatch.h"

#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "pool/ShotRunner.h"

bool cqParseQuickMatch(const std::string& value, cqQuickMatchSpec& spec, std::string& error)
{
    std::string game = value, kind = "computer";
    if (const size_t colon = game.find(':'); colon != std::string::npos) {
        kind = game.substr(colon + 1);
        game.resize(colon);
    }
    spec = cqQuickMatchSpec{};
    spec.game = cqGameFromName(game);
    if (spec.game == 0) {
        error = "unknown game \"" + game + "\" (9-ball, 8-ball, straight, rotation, 6-ball or 10-ball)";
        return false;
    }
    // The second player as Quick Play's player list names it: the first
    // computer opponent, the first player again for practice, the second
    // human player for two.
    if (kind == "computer") {
        spec.kind = cqOpponentComputer;
        spec.player2 = 0;
    } else if (kind == "practice") {
        spec.kind = cqOpponentPractice;
        spec.player2 = kRosterPlayer1;
    } else if (kind == "human") {
        spec.kind = cqOpponentTwoPlayers;
        spec.player2 = kRosterPlayer2;
    } else {
        error = "unknown opponent \"" + kind + "\" (computer, practice or human)";
        return false;
    }
    return true;
}
