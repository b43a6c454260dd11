// The game stream of a held match, as the save files and the shot tool read
// it: checked against both tables, loaded when accepted, made live and
// prepared as a resume does, written again, and its held shot played.
// An accepted stream must load, and what is written from it must be
// accepted again and read back to the same bytes.
#include <cstring>
#include <vector>

#include "pool/cqMatch.h"
#include "pool/cqOffscreenPool.h"
#include "pool/cqPool.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Run(const uint8_t* stream, bool large) {
    cqOffscreenPool own(large);
    cqPool& p = *own.pool;
    if (cqCheckGameStream(stream, p.m_HalfWidth, p.m_HalfLength) != nullptr) {
        Check(!p.LoadGameState(stream));
        return;
    }
    p.ResetMatch();
    cqStreamPlayers players;
    Check(p.LoadGameState(stream, &players));
    p.RestoreUndo();
    p.PrepareLoadedGame();
    p.SetMoneyBall(p.m_GameType);

    std::vector<uint8_t> again(cqStreamSize), third(cqStreamSize);
    p.SaveGameState(again.data(), players.player1, players.player2);
    Check(cqCheckGameStream(again.data(), p.m_HalfWidth, p.m_HalfLength) == nullptr);
    cqOffscreenPool other(large);
    cqPool& q = *other.pool;
    q.ResetMatch();
    Check(q.LoadGameState(again.data()));
    q.RestoreUndo();
    q.SaveGameState(third.data(), players.player1, players.player2);
    Check(std::memcmp(again.data(), third.data(), cqStreamSize) == 0);

    // The held cue controls, played as the game plays a shot, unless the
    // match is over (the stream never holds that flag) or there is no power.
    if (p.m_Match.power > 0) cqPlayShot(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t stream[cqStreamSize] = {};
    std::memcpy(stream, data, size < cqStreamSize ? size : cqStreamSize);
    Run(stream, false);
    Run(stream, true);
    return 0;
}
