// cqx-shot, the program itself: what it refuses, with which exit status and
// message, and that the plain and judged forms answer a good shot.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// status is the exit code, or 128 plus the signal number when the tool was killed; out is standard
// output only, since standard error goes to a file that is never read.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs cqx-shot with `input` on standard input.
Outcome RunShot(const std::string& input, const std::string& args = "") {
    // A fresh directory per call keeps the input, output and error files of different runs apart;
    // the whole directory is removed before returning.
    char tmpl[] = "/tmp/cqxshotXXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Written in binary mode so the invalid UTF-8 bytes in the refusal cases reach the tool
    // unchanged.
    std::ofstream(dir + "/in.json", std::ios::binary) << input;
    const std::string cmd = std::string(CQX_SHOT) + " " + args + " < " + dir + "/in.json > " + dir +
                            "/out.json 2> " + dir + "/err.txt";
    const int status = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(dir + "/out.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    o.out = ss.str();
    std::system(("rm -rf " + dir).c_str());
    return o;
}

// Power 50, aimed along +z; every input built by Plain and Judged ends with this shot.
const std::string kShot = R"("shot": {"power": 50, "aim": [0, 1]})";

// A plain shot with the ball list given.
std::string Plain(const std::string& balls, const std::string& more = "") {
    // more is spliced straight after the opening brace, so it must be whole "key": value text with
    // its trailing comma, e.g. "\"seed\": 1e30, ".
    return "{" + more + R"("balls": [)" + balls + "], " + kShot + "}";
}
// A judged 9-Ball shot.
std::string Judged(const std::string& balls, const std::string& match = "{}", const std::string& more = "") {
    // match defaults to an empty object, and more lands after the "game" entry, before "match".
    return R"({"game": "9-ball", )" + more + R"("match": )" + match + R"(, "balls": [)" + balls + "], " + kShot + "}";
}

// Both balls on x = 0, the cue at z = -20 and ball 1 at z = 10, so the +z shot meets ball 1 first.
const std::string kCueAnd1 = R"({"n": 0, "x": 0, "z": -20}, {"n": 1, "x": 0, "z": 10})";

TEST(ShotTool, RefusesBadInputWithAMessage) {
    struct Case {
        const char* what;
        std::string input;
        int status;
        const char* message;  // part of the "error" text
    };
    // Status 2 marks input that is not UTF-8 or not JSON at all; status 1 marks JSON that parses
    // but whose values or layout are refused.
    const Case cases[] = {
        // Not UTF-8: in a string, in a key, alone, cut short, overlong.
        {"bad byte in a value", Plain(kCueAnd1, "\"table\": \"sm\xff\", "), 2, "not UTF-8"},
        {"bad byte in a key", "{\"t\xfe\": 1}", 2, "not UTF-8"},
        {"lone bad byte", "\xff", 2, "byte 0"},
        {"sequence cut short", "{\"table\": \"\xc3", 2, "not UTF-8"},
        {"overlong slash", "{\"table\": \"\xc0\xaf\"}", 2, "not UTF-8"},
        {"not JSON", "{\"balls\": [", 2, "not valid JSON"},
        // Whole numbers that are not whole, or do not fit.
        {"ball 1e30", Plain(R"({"n": 0, "x": 0, "z": -20}, {"n": 1e30, "x": 0, "z": 0})"), 1, "integers from 0 to 15"},
        {"ball 1.7", Plain(R"({"n": 0, "x": 0, "z": -20}, {"n": 1.7, "x": 0, "z": 0})"), 1, "integers from 0 to 15"},
        {"ball 2^32 + 1", Plain(R"({"n": 0, "x": 0, "z": -20}, {"n": 4294967297, "x": 0, "z": 0})"), 1,
         "integers from 0 to 15"},
        {"ball position a string", Plain(R"({"n": 0, "x": "0", "z": -20})"), 1, "must be numbers"},
        {"seed 1e30, plain", Plain(kCueAnd1, "\"seed\": 1e30, "), 1, "seed must be an integer"},
        {"seed 1e30, judged", Judged(kCueAnd1, "{}", "\"seed\": 1e30, "), 1, "seed must be an integer"},
        {"seed -1, rack", R"({"rack": "9-ball", "seed": -1, )" + kShot + "}", 1, "seed must be an integer"},
        {"seed 2^32, rack", R"({"rack": "9-ball", "seed": 4294967296, )" + kShot + "}", 1, "seed must be an integer"},
        {"player 2^32 + 1", Judged(kCueAnd1, R"({"player": 4294967297})"), 1, "player must be an integer from 0 to 1"},
        {"player 1.0", Judged(kCueAnd1, R"({"player": 1.0})"), 1, "player must be an integer"},
        {"fouls past 2^32", Judged(kCueAnd1, R"({"fouls": [0, 4294967296]})"), 1, "match.fouls"},
        {"goal -2^63", Judged(kCueAnd1, R"({"goal": -9223372036854775808})"), 1, "goal must be"},
        {"race 2^64 - 1", Judged(kCueAnd1, R"({"race": 18446744073709551615})"), 1, "race must be"},
        {"group 1.5", Judged(kCueAnd1, R"({"group": 1.5})"), 1, "match.group"},
        // Layouts no table holds.
        {"overlap, plain", Plain(R"({"n": 0, "x": 0, "z": -20}, {"n": 1, "x": 1.5, "z": -19})"), 1,
         "balls 0 and 1 overlap"},
        {"same spot, judged", Judged(R"({"n": 0, "x": 0, "z": -20}, {"n": 5, "x": 3, "z": 4}, {"n": 9, "x": 3, "z": 4})"),
         1, "balls 5 and 9 overlap"},
        {"off the cloth in x", Plain(R"({"n": 0, "x": 0, "z": -20}, {"n": 1, "x": 18.01, "z": 0})"), 1,
         "ball 1 lies off the cloth"},
        {"off the cloth in z, judged", Judged(R"({"n": 0, "x": 0, "z": -37.5})"), 1, "ball 0 lies off the cloth"},
        {"off the large cloth", Plain(R"({"n": 0, "x": 0, "z": -43.5})", "\"table\": \"large\", "), 1,
         "|z| <= 43.4375"},
        {"far off", Plain(R"({"n": 0, "x": 1e300, "z": 0})"), 1, "off the cloth"},
        {"cue on the rack", R"({"rack": "9-ball", "cue": [0, 19], )" + kShot + "}", 1, "overlaps a racked ball"},
    };
    // Even a refusal must put a JSON object with an "error" text on standard output; the case
    // passes when that text contains its message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = RunShot(c.input);
        EXPECT_EQ(o.status, c.status) << o.out;
        json out;
        // The throwing parse turns non-JSON output into a failed case rather than a crash of the
        // test.
        ASSERT_NO_THROW(out = json::parse(o.out)) << o.out;
        ASSERT_TRUE(out.contains("error")) << o.out;
        EXPECT_NE(out["error"].get<std::string>().find(c.message), std::string::npos) << o.out;
    }
}

// Centres 2 apart count as touching, while 1.80 apart (the overlap case, offsets 1.5 and 1) is
// refused; x = 18 and z = ±37 are allowed, where 18.01 and -37.5 are not.
TEST(ShotTool, PlaysLayoutsAtTheEdgesOfWhatIsAllowed) {
    // Touching balls and centres right at the cushions' reach are fine.
    const Outcome touching = RunShot(Plain(R"({"n": 0, "x": 0, "z": -20}, {"n": 1, "x": 0, "z": -18},
                                                {"n": 2, "x": 18, "z": 37}, {"n": 3, "x": -18, "z": -37})"));
    ASSERT_EQ(touching.status, 0) << touching.out;
    const json out = json::parse(touching.out);
    // Ball 1 sits 2 units straight ahead of the cue ball along +z, so it is struck first.
    EXPECT_EQ(out["first_hit"], 1);
    EXPECT_FALSE(out.contains("warnings"));
    // The largest seed.
    const Outcome seeded = RunShot(R"({"rack": "9-ball", "seed": 4294967295, )" + kShot + "}");
    ASSERT_EQ(seeded.status, 0) << seeded.out;
    EXPECT_EQ(json::parse(seeded.out)["rack_layout"].size(), 10u);
}

TEST(ShotTool, JudgesAMissAsAFoul) {
    // The cue ball runs straight up the table past ball 1: no ball hit.
    const Outcome o = RunShot(Judged(R"({"n": 0, "x": 0, "z": -20}, {"n": 1, "x": 10, "z": 20})"));
    ASSERT_EQ(o.status, 0) << o.out;
    const json out = json::parse(o.out);
    EXPECT_EQ(out["game"], "9-ball");
    EXPECT_EQ(out["first_hit"], -1);
    const json& v = out["verdict"];
    EXPECT_EQ(v["kind_text"], "FOUL");
    EXPECT_EQ(v["reason_text"], "Ball not hit");
    // The foul is counted in the first slot of fouls, and the turn passes to player 1 with ball in
    // hand.
    EXPECT_EQ(v["next_player"], 1);
    EXPECT_EQ(v["ball_in_hand"], true);
    EXPECT_EQ(v["fouls"], json::parse("[1, 0]"));
}

TEST(ShotTool, HelpSaysWhatIsRefused) {
    // Help goes to standard output with status 0; an unknown option gives 2, the same status as
    // unreadable input.
    const Outcome o = RunShot("", "--help");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("no two balls may"), std::string::npos);
    EXPECT_NE(o.out.find("not UTF-8"), std::string::npos);
    EXPECT_EQ(RunShot("", "--bogus").status, 2);
}

}  // namespace
