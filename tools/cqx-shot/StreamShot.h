// The match form of cqx-shot: a match carried from shot to shot in its game
// stream (as the save files hold it), so that a whole match can be driven
// from outside one shot at a time.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// True when the input asks for the match form ("stream" or "new_match").
bool cqIsStreamInput(const nlohmann::json& in);

// Loads the stream (or starts the new match), applies the cue-ball
// placement, plays and judges the shot, applies the command, and writes the
// match after it with its stream. False with a message for an input that
// cannot be played.
bool cqRunStreamShot(const nlohmann::json& in, nlohmann::json& out, std::string& error);

// The stream as hexadecimal digits (two per byte, lower case), and back:
// false unless the text is exactly 1552 hex digits.
std::string cqStreamToHex(const uint8_t* stream);
bool cqStreamFromHex(const std::string& hex, uint8_t* stream);
