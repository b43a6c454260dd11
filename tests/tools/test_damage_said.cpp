// Damaged save files met by the real program: each is named on standard
// error, nothing whole in it is lost, and the held Quick Play match follows
// its own file: offered while that file holds a match, given up (named)
// when it is damaged, and a press of Quick Play that cannot resume it goes
// on to the set-up screen, or says on the screen why it stays held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/cqSave.h"
#include "tests/tools/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// Quick Play from the main menu as a run starts: the welcome pages (shown
// while the preferences say so) are passed with 3 and 9, which do nothing
// on the main menu, then the focus goes down from Career Play to Quick Play.
const char* const kToMainMenu = "wait 6500\npress 3\npress 9\nwait 300\n";
const char* const kChooseQuickPlay = "press down\npress enter\nwait 1000\n";

class DamageSaid : public ProgramRun {
protected:
    std::string File(const char* name) const { return Home() + "/" + name; }

    // A held Quick Play match: a 9-Ball match started and left open when
    // the run ends, which holds it.
    void HoldMatch()
    {
        ASSERT_EQ(Run("wait 9000\nquit\n", "CQX_QUICKMATCH=9-ball:human"), 0) << Read("out.txt");
        held = ReadAll(File(kQuickPlayFileName));
        prefs = ReadAll(File(kPrefFileName));
        ASSERT_EQ(held.size(), kQuickPlayFileSize);
        ASSERT_EQ(prefs.size(), kPrefFileSize);
        ASSERT_EQ(prefs[21], 1);
    }
    // The held match as HoldMatch left it.
    void Restore()
    {
        WriteAll(File(kQuickPlayFileName), held);
        WriteAll(File(kPrefFileName), prefs);
    }
    // The held match as HoldMatch left it, its preferences damaged.
    void RestoreWithPrefs(const std::function<void(std::string&)>& damage)
    {
        Restore();
        std::string bytes = prefs;
        damage(bytes);
        WriteAll(File(kPrefFileName), bytes);
    }
    // A match is held at the end of the run: the resumed one, held again
    // as the run ended on the table.
    bool HeldAtTheEnd() { return ReadAll(File(kPrefFileName))[21] == 1; }
    // The last run (with CQX_TRACE=1) resumed the held match and held it again.
    void ExpectResumed()
    {
        EXPECT_NE(Log().find("Resuming the held quick-play match"), std::string::npos)
            << "the held match was not offered";
        EXPECT_TRUE(HeldAtTheEnd()) << "the held match is not held at the end";
    }
    // The trace log (16-bit characters) as 8-bit text; the run needs CQX_TRACE=1.
    std::string Log()
    {
        std::string log = Read("home/message.log");
        log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
        return log;
    }

    std::string held, prefs;
};

// Damaged preferences are named, and the held match is still offered:
// Quick Play resumes it, whatever the damage did to the preferences' flag.
TEST_F(DamageSaid, DamagedPreferencesAreNamedAndTheHeldMatchStaysOffered)
{
    HoldMatch();
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* said;
    } cases[] = {
        {"cut in the preferences", [](std::string& b) { b.resize(50); },
         "is damaged: it is cut short to 50 of 140 bytes; the default preferences and keys are used"},
        {"empty", [](std::string& b) { b.clear(); },
         "is damaged: it is cut short to 0 of 140 bytes; the default preferences and keys are used"},
        {"another version", [](std::string& b) { b[0] = 0x0F; },
         "is damaged: its version is 0x160F where 0x1610 belongs; the default preferences and keys are used"},
        {"the flag itself wiped with the version", [](std::string& b) { b[1] = 0; b[21] = 0; },
         "is damaged: its version is 0x0010 where 0x1610 belongs; the default preferences and keys are used"},
        {"cut in the tag", [](std::string& b) { b.resize(106); },
         "is damaged: it is cut short to 106 of 140 bytes; the default keys are used"},
        {"wrong tag", [](std::string& b) { b[107] = 0x12; },
         "is damaged: the tag of its keys is wrong; the default keys are used"},
        {"cut in the keys", [](std::string& b) { b.resize(120); },
         "is damaged: it is cut short to 120 of 140 bytes; the default keys are used"},
        {"too long", [](std::string& b) { b.resize(300, 'x'); }, "is damaged: it is 160 bytes longer than 140"},
        {"a field out of range", [](std::string& b) { b[5] = 16; },
         "is damaged: preferences out of range are set right"},
        // Set right rather than refused, the flag lost with the rest.
        {"the body zeroed, the version kept", [](std::string& b) { std::fill(b.begin() + 2, b.begin() + 104, 0); },
         "is damaged: preferences out of range are set right"},
        {"too long, the flag cleared",
         [](std::string& b) {
             b.resize(300, 'x');
             b[21] = 0;
         },
         "is damaged: it is 160 bytes longer than 140"},
        // Read as written, the flag alone cleared: nothing to name.
        {"the flag alone cleared", [](std::string& b) { b[21] = 0; }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreWithPrefs(c.damage);
        EXPECT_EQ(Run(std::string(kToMainMenu) + kChooseQuickPlay, "CQX_TRACE=1"), 0);
        const std::string out = Read("out.txt");
        if (c.said != nullptr)
            EXPECT_NE(out.find("cqx: cqPref.dat in " + Home() + " " + c.said), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("cqPref.dat"), std::string::npos) << out;
        ExpectResumed();
    }
}

// Preferences taken as the defaults beside a held file that is damaged:
// both are named at the start, and no match is offered.
TEST_F(DamageSaid, DamagedPreferencesBesideADamagedHeldFileNameBoth)
{
    HoldMatch();
    WriteAll(File(kPrefFileName), "");
    WriteAll(File(kQuickPlayFileName), held.substr(0, 1000));
    EXPECT_EQ(Run("wait 100\n"), 0);
    const std::string out = Read("out.txt");
    EXPECT_NE(out.find("cqx: cqPref.dat in " + Home() + " is damaged: it is cut short to 0 of 140 bytes"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("cqx: the held match cannot be resumed: cqQPSave.usr in " + Home() +
                       " is damaged: it is cut short to 1000 of 2892 bytes; it is given up"),
              std::string::npos)
        << out;
    EXPECT_FALSE(HeldAtTheEnd());
}

// A start that finds the preferences damaged saves them set right, then
// the held match's flag: killed between the two saves, the next start
// still offers the held match.
TEST_F(DamageSaid, KilledBetweenTheRepairedPreferencesAndTheFlagTheHeldMatchStaysOffered)
{
    HoldMatch();
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"refused", [](std::string& b) { b.clear(); }},
        {"set right", [](std::string& b) { std::fill(b.begin() + 2, b.begin() + 104, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreWithPrefs(c.damage);
        EXPECT_NE(Run("wait 100\n", "CQX_KILL_AFTER_SAVE=1"), 0) << "the run was not killed";
        const std::string between = ReadAll(File(kPrefFileName));
        ASSERT_EQ(between.size(), kPrefFileSize);
        ASSERT_EQ(between[21], 0) << "the kill did not come between the two saves";
        EXPECT_EQ(Run(std::string(kToMainMenu) + kChooseQuickPlay, "CQX_TRACE=1"), 0);
        ExpectResumed();
    }
}

// A held match whose file cannot be read at the start (the fault fails the
// start's second open of it, its look for a held match) is offered all the
// same, whatever happened to the preferences: the press of Quick Play, the
// error gone, resumes it.
TEST_F(DamageSaid, HeldFileUnreadableAtTheStartStaysOffered)
{
    HoldMatch();
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"preferences as they were", [](std::string&) {}},
        {"preferences refused", [](std::string& b) { b.clear(); }},
        {"preferences set right", [](std::string& b) { std::fill(b.begin() + 2, b.begin() + 104, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestoreWithPrefs(c.damage);
        EXPECT_EQ(Run(std::string(kToMainMenu) + kChooseQuickPlay, "CQX_TRACE=1 CQX_READ_FAULT=cqQPSave.usr:2"), 0);
        const std::string out = Read("out.txt");
        EXPECT_EQ(out.find("never came"), std::string::npos) << out;
        ExpectResumed();
    }
}

// A held match resumed and quit is gone for good: its file is removed, and
// no start offers it again, whether the preferences are gone, refused or
// their flag set by damage.
TEST_F(DamageSaid, HeldMatchQuitIsNeverOfferedAgain)
{
    HoldMatch();
    // Resumed, then Quit Match from the in-game menu.
    ASSERT_EQ(Run(std::string(kToMainMenu) + kChooseQuickPlay + "press escape\nwait 300\ntap 160 197\nwait 1000\n",
                  "CQX_TRACE=1"),
              0);
    ASSERT_NE(Log().find("Resuming the held quick-play match"), std::string::npos);
    EXPECT_FALSE(fs::exists(File(kQuickPlayFileName))) << "the file of the match quit is left";
    const std::string quit = ReadAll(File(kPrefFileName));
    ASSERT_EQ(quit.size(), kPrefFileSize);
    EXPECT_EQ(quit[21], 0);
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;  // null: the preferences are gone
    } cases[] = {
        {"gone", nullptr},
        {"refused", [](std::string& b) { b.clear(); }},
        {"the flag set", [](std::string& b) { b[21] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = quit;
        if (c.damage) {
            c.damage(bytes);
            WriteAll(File(kPrefFileName), bytes);
        } else {
            fs::remove(File(kPrefFileName));
        }
        EXPECT_EQ(Run(std::string(kToMainMenu) + kChooseQuickPlay, "CQX_TRACE=1"), 0);
        EXPECT_EQ(Log().find("Resuming the held quick-play match"), std::string::npos)
            << "the match quit was offered again";
        EXPECT_FALSE(HeldAtTheEnd());
    }
}

// A held match whose file is damaged is named and given up, and the press
// of Quick Play goes on to the set-up screen, as one whose file is gone
// does: the picture after that first press is the set-up screen that a
// second press, the offer ended, opens.
TEST_F(DamageSaid, DamagedOrMissingHeldFileIsGivenUpAndQuickPlayGoesOnToTheSetUp)
{
    HoldMatch();
    const size_t setup = 4 + 780, trailer = 4 + 4 + 712;
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;  // null: the file is gone
        const char* said;
    } cases[] = {
        {"gone", nullptr, nullptr},
        {"empty", [](std::string& b) { b.clear(); }, "it is cut short to 0 of 2892 bytes"},
        {"cut short", [](std::string& b) { b.resize(2000); }, "it is cut short to 2000 of 2892 bytes"},
        {"first word zeroed", [](std::string& b) { Put32(b, 0, 0); }, "its first word is 0x0 where 0x101010 belongs"},
        {"set-up's room 9", [setup](std::string& b) { b[setup + 18] = 9; }, "its set-up is out of range"},
        {"set-up's game type 6", [setup](std::string& b) { b[setup + 2] = 6; }, "its set-up is out of range"},
        {"trailer's players past the roster",
         [trailer](std::string& b) { b[trailer + 2] = b[trailer + 3] = static_cast<char>(0xFF); },
         "its players are not in the roster"},
        {"game stream wiped", [](std::string& b) { std::fill_n(b.begin() + 8, 712, static_cast<char>(0xFF)); },
         "its game is refused: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();
        ASSERT_EQ(static_cast<uint8_t>(held[trailer]), 0x55);  // the trailer's marker, 0xAA55
        ASSERT_EQ(static_cast<uint8_t>(held[trailer + 1]), 0xAA);
        if (c.damage) {
            std::string bytes = held;
            c.damage(bytes);
            WriteAll(File(kQuickPlayFileName), bytes);
        } else {
            fs::remove(File(kQuickPlayFileName));
        }
        // Quick Play, then back to the menu and Quick Play again.
        EXPECT_EQ(Run(std::string(kToMainMenu) + kChooseQuickPlay + "shot first.png\npress escape\nwait 1000\n" +
                      "shot menu.png\npress enter\nwait 1000\nshot second.png\n"),
                  0);
        const std::string out = Read("out.txt");
        const std::string second = Read("second.png"), menu = Read("menu.png");
        ASSERT_FALSE(second.empty()) << "no picture of the set-up screen";
        ASSERT_FALSE(menu.empty()) << "no picture of the main menu";
        EXPECT_NE(second, menu) << "the second press did not open the set-up screen";
        EXPECT_EQ(Read("first.png"), second) << "the first press did not go on to the set-up screen";
        EXPECT_FALSE(HeldAtTheEnd()) << "the damaged match is still offered";
        if (c.said != nullptr) {
            EXPECT_NE(out.find("cqx: the held match cannot be resumed: cqQPSave.usr in " + Home() +
                               " is damaged: " + c.said),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("; it is given up"), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("held match"), std::string::npos) << out;
        }
        fs::remove(dir + "/first.png");
        fs::remove(dir + "/second.png");
        fs::remove(dir + "/menu.png");
    }
}

// A held match whose file cannot be read when Quick Play is chosen (the
// armed fault fails its third open; the first two are the start's looks): the
// screen says so in a box, and once the box is closed the menu is as it was
// and the match stays held.
TEST_F(DamageSaid, HeldFileThatCannotBeReadIsSaidOnTheScreen)
{
    HoldMatch();
    EXPECT_EQ(Run(std::string(kToMainMenu) + "press down\nwait 300\nshot menu.png\npress enter\nwait 1000\n" +
                      "shot box.png\npress enter\nwait 1000\nshot closed.png\n",
                  "CQX_READ_FAULT=cqQPSave.usr:3"),
              0);
    const std::string out = Read("out.txt");
    EXPECT_NE(out.find("cqx: the held match cannot be resumed: cqQPSave.usr cannot be read (Input/output error); "
                       "it stays held"),
              std::string::npos)
        << out;
    const std::string menu = Read("menu.png"), box = Read("box.png"), closed = Read("closed.png");
    ASSERT_FALSE(menu.empty()) << "no picture of the main menu";
    ASSERT_FALSE(box.empty()) << "no picture after the press";
    EXPECT_NE(box, menu) << "the press changed nothing on the screen";
    EXPECT_EQ(closed, menu) << "the box did not close back to the menu";
    EXPECT_EQ(ReadAll(File(kQuickPlayFileName)), held) << "the held match was written over";
    EXPECT_TRUE(HeldAtTheEnd()) << "the held match is no more offered";
}

// Damaged profiles are named as they are repaired.
TEST_F(DamageSaid, DamagedProfilesAreNamed)
{
    cqProfiles profiles;
    for (size_t i = 0; i < kProfileCount; ++i) {
        SetDefaultProfile(profiles[i]);
        std::snprintf(profiles[i].name, sizeof profiles[i].name, "p%zu", i);
    }
    std::string good(kPlayersFileSize, '\0');
    EncodePlayersFile(profiles, reinterpret_cast<uint8_t*>(good.data()));
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* said;
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); },
         "it is cut short to 0 of 2480 bytes; the profiles from number 1 on are the defaults"},
        {"one byte", [](std::string& b) { b.resize(1); },
         "it is cut short to 1 of 2480 bytes; the profiles from number 1 on are the defaults"},
        {"cut in a record", [](std::string& b) { b.resize(5 * 80 + 40); },
         "it is cut short to 440 of 2480 bytes; the profiles from number 6 on are the defaults"},
        {"cut at a record's end", [](std::string& b) { b.resize(30 * 80); },
         "it is cut short to 2400 of 2480 bytes; the profiles from number 31 on are the defaults"},
        {"too long", [](std::string& b) { b.resize(2480 + 100, 'x'); }, "it is 100 bytes longer than 2480"},
        {"a name without its end", [](std::string& b) { std::fill_n(b.begin() + 80, 64, 'n'); },
         "profiles 2 are set right"},
        {"roster indexes past the roster",
         [](std::string& b) { b[2 * 80 + 70] = static_cast<char>(200); b[7 * 80 + 70] = static_cast<char>(161); },
         "profiles 3, 8 are set right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(Home());
        std::string bytes = good;
        c.damage(bytes);
        WriteAll(File(kPlayersFileName), bytes);
        EXPECT_EQ(Run("wait 100\n"), 0);
        const std::string out = Read("out.txt");
        EXPECT_NE(out.find("cqx: cqPlayers.dat in " + Home() + " is damaged: " + c.said + "\n"), std::string::npos)
            << out;
    }
}

// A careers file cut short with every career whole, or cut to its first
// bytes, is named; the careers that arrived whole are listed and kept.
TEST_F(DamageSaid, CareersFileCutShortIsNamed)
{
    cqCareerList list;
    std::snprintf(list.NewCareer()->nickname, kCareerNameSize, "kept");
    std::snprintf(list.NewCareer()->nickname, kCareerNameSize, "also kept");
    std::string good(kCareerFileSize, '\0');
    EncodeCareerFile(list, reinterpret_cast<uint8_t*>(good.data()));
    struct Case {
        size_t size;
        std::string said;
    };
    std::vector<Case> cases = {
        {8 + 2 * kCareerSize + 10, "the 2 careers it counts are whole and kept"},
        {8 + 7 * kCareerSize, "the 2 careers it counts are whole and kept"},
        {kCareerFileSize - 1, "the 2 careers it counts are whole and kept"},
    };
    for (size_t n = 0; n <= 7; ++n) cases.push_back({n, "no career in it is whole"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fs::create_directories(Home());
        WriteAll(File(kCareerFileName), good.substr(0, c.size));
        EXPECT_EQ(Run("wait 100\n"), 0);
        const std::string out = Read("out.txt");
        EXPECT_NE(out.find("cqx: cqCareers.dat in " + Home() + " is damaged: it is cut short to " +
                           std::to_string(c.size) + " of 22152 bytes; " + c.said + "\n"),
                  std::string::npos)
            << out;
    }
}

// Bytes in a careers file that are no career, and a career's field out of
// range, are named as the program reads the file.
TEST_F(DamageSaid, CareersFileJunkIsNamed)
{
    std::string file = ReadAll(std::string(CQX_TEST_FIXTURES) + "/saves/careers/cqCareers.dat");
    ASSERT_EQ(file.size(), kCareerFileSize);
    file[8 + 5 * kCareerSize + 200] ^= 0x08;  // one bit in the unused slot 6
    file[8 + kCareerSize + 26] = 9;           // slot 2's difficulty
    fs::create_directories(Home());
    WriteAll(File(kCareerFileName), file);
    EXPECT_EQ(Run("wait 100\n"), 0);
    ExpectSaidOf("cqCareers.dat",
                 "is damaged: slot 6 (no career mark) is no career and is left out; the 3 careers it counts are "
                 "whole and kept; fields out of range in the career of slot 2 are set right\n");
}

// Careers that one changed byte in their records, or an older file whose
// records do not bear the career mark, would have lost, met by the real
// program: the career list shows them as it shows the file they were read
// from set right (laid out by hand), and a career made then is saved beside
// them, every byte of theirs kept.
TEST_F(DamageSaid, CareersTheFileCountsAreListedAndSurviveASave)
{
    const std::string fixtures = std::string(CQX_TEST_FIXTURES) + "/saves/";
    const std::string three = ReadAll(fixtures + "careers/cqCareers.dat");
    const std::string older = ReadAll(fixtures + "old-careers/cqCareers.dat");
    ASSERT_EQ(three.size(), kCareerFileSize);
    ASSERT_EQ(older.size(), 4 + 2 * kOldCareerSize);
    const auto slot = [](size_t i) { return 8 + i * kCareerSize; };
    // ann's byte 27 cleared and cy's nickname lost; cy as the list must
    // show it.
    std::string damaged = three, named = three;
    damaged[slot(0) + 27] = 0;
    damaged[slot(2) + 44] = 0;
    named.replace(slot(2) + 44, 8, "career 3");
    // The older fixture with bytes 27 and 30 cleared in both records.
    std::string unmarked = older;
    for (size_t at : {4 + 27, 4 + 30, 4 + 868 + 27, 4 + 868 + 30})
        unmarked[at] = 0;

    // Past the welcome pages to Career Play, the list shot; New Career
    // (it has the focus), "zed" typed, Done, which saves the careers.
    const std::string script = std::string("wait 6500\npress 3\npress 9\npress enter\nwait 300\nshot list.png\n") +
                               "press enter\npress z\npress e\npress d\npress enter\npress 3\nwait 300\n";
    // Runs the program on `file`; what it listed, said and saved.
    struct Seen {
        std::string list, out, saved;
    };
    const auto run = [&](const std::string& file) {
        fs::remove_all(Home());
        fs::create_directories(Home());
        WriteAll(File(kCareerFileName), file);
        fs::remove(dir + "/list.png");
        EXPECT_EQ(Run(script), 0);
        return Seen{Read("list.png"), Read("out.txt"), ReadAll(File(kCareerFileName))};
    };
    const struct {
        const char* what;
        const std::string* damaged;
        const std::string* reference;
        const char* said;  // on standard error, null for nothing
    } cases[] = {
        {"three careers, a mark and a nickname lost", &damaged, &named,
         "is damaged: fields out of range in the career of slot 1 are set right; the career of slot 3 has lost its "
         "nickname; it is named \"career 3\"\n"},
        {"an older file whose records bear no mark", &unmarked, &older, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen reference = run(*c.reference);
        EXPECT_EQ(reference.out.find("cqCareers.dat"), std::string::npos) << reference.out;
        const Seen seen = run(*c.damaged);
        ASSERT_FALSE(reference.list.empty()) << "no picture of the reference's career list";
        ASSERT_FALSE(seen.list.empty()) << "no picture of the career list";
        EXPECT_TRUE(seen.list == reference.list) << "the careers listed are not those of the reference";
        if (c.said != nullptr)
            EXPECT_NE(seen.out.find("cqx: cqCareers.dat in " + Home() + " " + c.said), std::string::npos)
                << seen.out;
        else
            EXPECT_EQ(seen.out.find("cqCareers.dat"), std::string::npos) << seen.out;

        // Saved: the careers read and "zed" after them, as from the reference.
        ASSERT_EQ(seen.saved.size(), kCareerFileSize);
        const size_t careers = c.reference == &named ? 3 : 2;
        EXPECT_EQ(static_cast<uint8_t>(seen.saved[4]), careers + 1);
        EXPECT_EQ(seen.saved.substr(slot(careers) + 44, 4), std::string("zed\0", 4));
        EXPECT_TRUE(seen.saved == reference.saved) << "the save differs from the reference's";
        if (c.reference == &named) {
            // Every byte of the three as the fixture has them, cy's new name
            // in place of the lost one.
            for (size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(seen.saved.substr(slot(i), kCareerSize) == named.substr(slot(i), kCareerSize))
                    << "career " << i + 1;
        }
    }
}

}  // namespace
