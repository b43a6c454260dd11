// The judged form of cqx-shot: a game and the match state before the shot
// (or a game's opening rack), the shot played with the real physics, then
// the referee's verdict.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "pool/ShotRunner.h"   // cqGameFromName

// Reads the whole input object, plays and judges the shot and fills `out`.
// Returns false with a message for an input that cannot be played.
bool cqRunJudgedShot(const nlohmann::json& in, nlohmann::json& out, std::string& error);

