// The judged form of cqx-shot: a game and the match state before the shot
// (or a game's opening rack), the shot played with the real physics, then
// the referee's verdict.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Reads the whole input object, plays and judges the shot and fills `out`.
// Returns false with a message for an input that cannot be played.
bool cqRunJudgedShot(const nlohmann::json& in, nlohmann::json& out, std::string& error);

// Game type 1-6 for a game name ("straight", "8-ball", "9-ball",
// "rotation", "6-ball", "10-ball"; case, spaces, '-' and '_' do not
// matter), 0 when unknown.
int cqGameFromName(const std::string& name);
