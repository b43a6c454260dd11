// Reading the ball list and the stroke of cqx-shot's input.
#include "ShotJson.h"

using nlohmann::json;

namespace {

bool Refused(const char* message, std::string& error) {
    if (!message) return false;
    error = message;
    return true;
}

}  // namespace

bool cqReadBalls(const json& balls, std::string& error,
                 const std::function<bool(int n, double x, double z, std::string& error)>& place) {
    bool listed[16] = {};
    for (const json& b : balls) {
        if (!b.is_object() || !b.contains("n") || !b.contains("x") || !b.contains("z"))
            return error = "each ball needs \"n\", \"x\" and \"z\"", false;
        const int n = b["n"].get<int>();
        if (n < 0 || n > 15) return error = "ball numbers run from 0 to 15", false;
        if (listed[n]) return error = "ball " + std::to_string(n) + " is listed twice", false;
        listed[n] = true;
        const double x = b["x"].get<double>(), z = b["z"].get<double>();
        if (!place(n, x, z, error)) return false;
    }
    return true;
}

bool cqReadStroke(const json& in, cqShotStroke& stroke, std::string& error, bool checkValues) {
    if (!in.contains("shot") || !in["shot"].is_object()) return error = "\"shot\" (an object) is required", false;
    const json& s = in["shot"];
    if (!s.contains("power")) return error = "shot.power is required", false;
    stroke.power = s["power"].get<double>();
    if (checkValues && Refused(cqCheckPower(stroke.power), error)) return false;
    if (!s.contains("aim") || !s["aim"].is_array() || s["aim"].size() != 2) return error = "shot.aim must be [x, z]", false;
    stroke.aimX = s["aim"][0].get<double>();
    stroke.aimZ = s["aim"][1].get<double>();
    if (checkValues && Refused(cqCheckAim(stroke.aimX, stroke.aimZ), error)) return false;
    if (s.contains("tip")) {
        if (!s["tip"].is_array() || s["tip"].size() != 2) return error = "shot.tip must be [side, height]", false;
        stroke.side = s["tip"][0].get<double>();
        stroke.height = s["tip"][1].get<double>();
    }
    if (checkValues && Refused(cqCheckTip(stroke.side, stroke.height), error)) return false;
    stroke.elevationDeg = s.value("elevation", 0.0);
    if (checkValues && Refused(cqCheckElevation(stroke.elevationDeg), error)) return false;
    return true;
}
