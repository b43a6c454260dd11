// cqx-frame: draws the table scene as the player would see it and writes
// it as PNG pictures, upright. JSON on standard input; see --help.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "base/ssRand.h"
#include "platform/Platform.h"
#include "pool/ShotRunner.h"
#include "tools/cqx-shot/Judged.h"
#include "tools/cqx-shot/ShotJson.h"
#include "view/cqTableScene.h"

namespace {

// Printed to standard output for --help or -h; it describes the input object main reads and the
// summary it prints.
const char* kHelp = R"(cqx-frame: pictures of the table scene, upright as the player sees them.

Reads one JSON object on standard input and writes PNG files:

  "data"     program folder with UI/res.ark and Rooms/*.ark
             (default: $CQX_DATA, else data/ beside the program)
  "room"     0-5 or a room name: Kelvane, Drossway, Mirrowgate (small
             table), Sallowmere, Tarrowick, Quillshore (large table); default 0
  "screen"   the device's screen as it reports it: "240x320" (default,
             drawn turned), "320x240", "240x240", "480x640"
  "bpp"      16 (default) or 12
  "rotation" 0-3: the display rotation, instead of the one the game sets
             (1 or 3; 0 or 2 on the 240x240 screen)
  "balls"    [{"n": 0-15, "x": across, "z": along}, ...] in ball radii;
  "rack"     or a game's opening rack: "straight", "8-ball", "9-ball",
             "rotation", "6-ball", "10-ball" (the cue ball behind the head
             string unless "balls" also names ball 0), with "seed"
  "camera"   a preset name: "break", "overhead", "low", "aim" (behind the
             cue ball along the cue); or {"yaw": degrees, "pitch": degrees
             (negative looks down; -90 straight down), "distance": radii,
             "target": [x, y, z]}; default "break"
  "stick"    true to show the cue at the cue ball (default false)
  "aim"      [x, z] direction the cue ball would travel (default [0, 1])
  "room_graphics"  false: black instead of the room box (default true)
  "hud"      {"names": ["A", "B"], "game": "9-ball", "mode": 0 practice or
             1 match, "player": 0|1, "result": [kind, reason]}
  "shot"     {"power": radii/s, "aim": [x, z], "tip": [side, height],
             "elevation": degrees}: plays the shot and draws its playback,
             one picture per 32 ms tick
  "out"      output file for one picture (default "frame.png"); with a
             shot, a prefix: <out>-0000.png, <out>-0001.png, ...
  "every"    with a shot, write every n-th frame (default 1)

Lengths are ball radii in the table frame: x across, z along the table.
Prints a JSON summary: {"pictures": [...], "width", "height"}.

Example:
  echo '{"room":2,"rack":"9-ball","camera":"break","stick":true}' | cqx-frame
)";

// Prints the message on standard error with the program's prefix and returns exit status 1, so
// callers can return its result directly.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "cqx-frame: %s\n", message.c_str());
    return 1;
}

// A field the input got wrong; main prints the message and exits 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A whole-number field, range-checked before it is converted (a number
// outside int, such as 1e30, would not convert): a fraction is cut as a
// conversion cuts it. Anything else throws InputError.
int64_t IntField(const nlohmann::json& v, const std::string& name, int64_t lo, int64_t hi)
{
    // The message is built first so that every refusal throws the same text, for example "room
    // must be 0-5".
    const std::string range = name + " must be " + std::to_string(lo) + "-" + std::to_string(hi);
    // nlohmann stores non-negative integers as unsigned, and they can exceed int64_t. The
    // comparison is therefore done in uint64_t, with hi >= 0 checked before hi is cast.
    if (v.is_number_unsigned()) {
        const uint64_t x = v.get<uint64_t>();
        if (hi >= 0 && x <= static_cast<uint64_t>(hi) && static_cast<int64_t>(x) >= lo)
            return static_cast<int64_t>(x);
    } else if (v.is_number_integer()) {
        const int64_t x = v.get<int64_t>();
        if (x >= lo && x <= hi)
            return x;
    } else if (v.is_number_float()) {
        // A fraction passes if it truncates into range: with lo 0 and hi 5, 5.9 gives 5 and -0.9
        // gives 0, while 6.0 and -1.0 are refused. Strings, booleans and null fall through to the
        // throw.
        const double d = v.get<double>();
        if (d > static_cast<double>(lo) - 1.0 && d < static_cast<double>(hi) + 1.0)
            return static_cast<int64_t>(d);
    }
    throw InputError(range);
}

// An absent key returns fallback without a range check; a present one must pass the check.
int64_t IntField(const nlohmann::json& obj, const char* key, int64_t fallback, int64_t lo, int64_t hi)
{
    return obj.contains(key) ? IntField(obj[key], key, lo, hi) : fallback;
}

// Converts ball radii to 16.16 fixed point: 1.5 becomes 98304.
int32_t Fx(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }
// A full turn is 0x40000 units: 90 degrees gives 65536, and -20 degrees gives -14564.
int32_t Angle(double degrees) { return static_cast<int32_t>(std::lround(degrees / 360.0 * 0x40000)); }

// When CQX_DATA is unset, the relative path "data" is used.
std::string DefaultData()
{
    if (const char* d = std::getenv("CQX_DATA"))
        return d;
    return "data";
}

}  // namespace

int main(int argc, char** argv)
{
    // The first argument decides: anything other than --help or -h ends the program, so later
    // arguments are never read.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        return Fail("unknown argument " + a + " (see --help)");
    }
    nlohmann::json in;
    try {
        std::ostringstream text;
        // All of standard input is read before parsing, so text after the object makes parse throw
        // and is reported as not JSON.
        text << std::cin.rdbuf();
        in = nlohmann::json::parse(text.str());
    } catch (const std::exception& e) {
        return Fail(std::string("the input is not JSON: ") + e.what());
    }
    if (!in.is_object())
        return Fail("the input must be a JSON object");
    try {
        cqTableScene::Options o;
        o.data = in.value("data", DefaultData());
        if (in.contains("room")) {
            const auto& r = in["room"];
            // An integer is checked by IntField, which throws when it is out of range. A string is
            // matched against kSceneRoomNames. Anything else, floats included, becomes -1 and is
            // refused just below.
            if (r.is_number_integer()) {
                o.room = static_cast<int>(IntField(r, "room", 0, 5));
            } else if (r.is_string()) {
                o.room = -1;
                for (int k = 0; k < 6; ++k)
                    if (r.get<std::string>() == kSceneRoomNames[k])
                        o.room = k;
            } else {
                o.room = -1;
            }
            if (o.room < 0 || o.room > 5)
                return Fail("room must be 0-5 or a room name");
        }
        const std::string screen = in.value("screen", std::string("240x320"));
        if (screen == "240x320") o.width = 240, o.height = 320;
        else if (screen == "320x240") o.width = 320, o.height = 240;
        else if (screen == "240x240") o.width = 240, o.height = 240;
        else if (screen == "480x640") o.width = 480, o.height = 640;
        else return Fail("screen must be 240x320, 320x240, 240x240 or 480x640");
        // IntField accepts 12-16, fractions cut down, and this check narrows that to the two
        // depths: 14 is refused, while 16.7 becomes 16 and passes.
        o.bpp = static_cast<int>(IntField(in, "bpp", 16, 12, 16));
        if (o.bpp != 16 && o.bpp != 12)
            return Fail("bpp must be 16 or 12");
        if (in.contains("rotation")) {
            o.rotation = static_cast<int>(IntField(in["rotation"], "rotation", 0, 3));
            // The screen keeps its shape: only the game's rotation or the
            // half turn from it.
            const int natural = o.width == o.height ? 0 : 1;
            // Square screens take rotation 0 or 2 and the others 1 or 3. Example: on 240x320,
            // natural is 1, so rotation 2 (2 & 1 = 0) is refused.
            if ((o.rotation & 1) != natural)
                return Fail(natural ? "rotation must be 1 or 3 on this screen" : "rotation must be 0 or 2 on this screen");
        }

        cqTableScene scene;
        std::string error;
        if (!scene.Open(o, error))
            return Fail(error);
        cqPool& p = *scene.pool;

        // Balls.
        if (in.contains("rack")) {
            // A rack that is not a string makes get throw, which the outer catch reports as bad
            // input; a name that cqGameFromName maps to 0 is refused.
            const int game = cqGameFromName(in["rack"].get<std::string>());
            if (game == 0)
                return Fail("unknown rack " + in["rack"].dump());
            // The seed, 1 by default and allowed over the whole uint32_t range, is set immediately
            // before NewRack.
            SeedRand(static_cast<uint32_t>(IntField(in, "seed", 1, 0, UINT32_MAX)));
            p.NewRack(game);
            p.m_GameType = static_cast<uint16_t>(game);
        }
        if (in.contains("balls")) {
            // Without a rack the table is cleared first, so only the listed balls appear; with a
            // rack, the listed balls are placed onto the racked table.
            if (!in.contains("rack"))
                p.ClearTable();
            std::vector<std::string> warnings;
            // cqReadBalls calls back once per ball. Placement warnings are collected and printed
            // afterward, and a refusal ends the program with error.
            const bool read = cqReadBalls(in["balls"], error, [&](int n, double x, double z, std::string& why) {
                return cqPlaceBall(p, n, x, z, true, warnings, &why);
            });
            if (!read)
                return Fail(error);
            for (const std::string& w : warnings)
                std::fprintf(stderr, "cqx-frame: warning: %s\n", w.c_str());
        }
        if (!in.contains("rack") && !in.contains("balls"))
            return Fail("give \"balls\" or \"rack\"");

        // Cue and camera.
        double ax = 0, az = 1;
        if (in.contains("aim")) {
            ax = in["aim"].at(0).get<double>();
            az = in["aim"].at(1).get<double>();
        }
        scene.AimCue(ax, az);
        p.m_Scene.stickVisible = in.value("stick", false) ? 1 : 0;
        p.m_Scene.roomGraphics = in.value("room_graphics", true) ? 1 : 0;
        // A missing camera is treated as the "break" preset.
        const auto& cam = in.contains("camera") ? in["camera"] : nlohmann::json("break");
        if (cam.is_string()) {
            if (!scene.SetPreset(cam.get<std::string>()))
                return Fail("unknown camera preset " + cam.dump());
        } else if (cam.is_object()) {
            // The target is in ball radii and is converted to fixed point like distance; without a
            // target the camera orbits the origin.
            int32_t t[3] = {0, 0, 0};
            if (cam.contains("target"))
                for (int k = 0; k < 3; ++k)
                    t[k] = Fx(cam["target"].at(k).get<double>());
            // Pitch defaults to -20 degrees and is checked in degrees before it is converted.
            const double pitch = cam.value("pitch", -20.0);
            if (pitch > 0 || pitch < -90)
                return Fail("pitch must be -90 to 0 degrees");
            scene.SetOrbit(Angle(cam.value("yaw", 0.0)), Angle(pitch), Fx(cam.value("distance", 60.0)), t);
        } else {
            return Fail("camera must be a preset name or an object");
        }
        if (in.contains("hud")) {
            // The names are static because m_PlayerNames keeps only their c_str pointers, which
            // must stay valid through the rendering below.
            static std::string names[2];
            const auto& h = in["hud"];
            if (h.contains("names")) {
                names[0] = h["names"].at(0).get<std::string>();
                names[1] = h["names"].at(1).get<std::string>();
                p.m_PlayerNames[0] = names[0].c_str();
                p.m_PlayerNames[1] = names[1].c_str();
            }
            if (h.contains("game"))
                p.m_GameType = static_cast<uint16_t>(cqGameFromName(h["game"].get<std::string>()));
            // With a hud, mode defaults to 1 (match) and player to 0; result kind and reason are
            // taken as raw values from 0 to 255.
            p.m_PlayMode = static_cast<uint16_t>(IntField(h, "mode", 1, 0, 1));
            p.m_Match.m_Player = static_cast<uint8_t>(IntField(h, "player", 0, 0, 1));
            if (h.contains("result")) {
                p.m_Match.m_ResultKind = static_cast<uint8_t>(IntField(h["result"].at(0), "result kind", 0, 255));
                p.m_Match.m_ResultReason = static_cast<uint8_t>(IntField(h["result"].at(1), "result reason", 0, 255));
            }
        } else {
            // Without a "hud" field, the heads-up display is turned off.
            p.m_Scene.hudShown = 0;
        }

        const std::string out = in.value("out", std::string("frame.png"));
        nlohmann::json summary;
        summary["pictures"] = nlohmann::json::array();
        // Each call writes the current frame upright and adds its path; the summary keeps the size
        // of the last picture written.
        auto write = [&](const std::string& path) {
            int w = 0, h = 0;
            const std::vector<uint32_t> px = scene.Upright(w, h);
            if (!plat::WritePng(path, px.data(), w, h))
                throw std::runtime_error("cannot write " + path);
            summary["pictures"].push_back(path);
            summary["width"] = w;
            summary["height"] = h;
        };

        if (!in.contains("shot")) {
            scene.Render();
            scene.Render();     // the frame after a full one, as the game draws it
            write(out);
        } else {
            cqShotStroke stroke;
            if (!cqReadStroke(in, stroke, error, true))
                return Fail(error);
            cqApplyStroke(stroke, p.m_Match);
            // Any every below 1, negatives included, becomes 1, so every frame is written.
            const int every = static_cast<int>(std::max<int64_t>(1, IntField(in, "every", 1, INT32_MIN, INT32_MAX)));
            scene.Render();
            scene.Render();
            scene.StartPlayback();
            int frame = 0;
            // At most 20000 ticks are played; Step returning -1 ends playback sooner.
            for (int tick = 0; tick < 20000; ++tick) {
                if (scene.Step() == -1)
                    break;
                scene.Render();
                // frame counts rendered ticks, so with every set to 3 the files are -0000, -0003,
                // -0006, numbered by frame rather than by file.
                if (frame % every == 0) {
                    char name[32];
                    std::snprintf(name, sizeof name, "-%04d.png", frame);
                    write(out + name);
                }
                ++frame;
            }
            p.m_Scene.ballsMoving = 0;
        }
        std::cout << summary.dump() << "\n";
        return 0;
    } catch (const InputError& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        return Fail(std::string("bad input: ") + e.what());
    }
}
