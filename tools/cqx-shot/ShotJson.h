// The parts of cqx-shot's input that both forms read: the ball list and the
// stroke.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "pool/ShotRunner.h"

// Reads the "balls" array: each entry needs "n" (0-15, listed once), "x" and
// "z". `place` takes each ball in turn and may refuse it with a message.
bool cqReadBalls(const nlohmann::json& balls, std::string& error,
                 const std::function<bool(int n, double x, double z, std::string& error)>& place);

// Reads the "shot" object of the input into `stroke`. With `checkValues`
// each value is checked as soon as it is read, so the first bad one is
// reported; without, only the shape is read here and the values are left
// to cqRunShot.
bool cqReadStroke(const nlohmann::json& in, cqShotStroke& stroke, std::string& error, bool checkValues);
