// Match set-up, ratings and career results: handicaps, the rating table and
// its update, money texts, rank bands, the result of a career match, and
// holding and resuming a career or quick-play match.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "base/ssRand.h"
#include "base/ssString.h"
#include "platform/headless/Headless.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Pure functions.

TEST(Ratings, BandEdges) {
    // Each pair sits on a band edge: bands are 250 points wide from 1250, so 1249 is band 0 and
    // 1250 band 1, and everything from 2250 up, even 65535, stays band 5.
    const struct {
        int rating, band;
    } cases[] = {{0, 0},    {1249, 0}, {1250, 1}, {1499, 1}, {1500, 2}, {1749, 2}, {1750, 3},
                 {1999, 3}, {2000, 4}, {2249, 4}, {2250, 5}, {3000, 5}, {65535, 5}};
    for (const auto& c : cases) EXPECT_EQ(RatingBand(c.rating), c.band) << c.rating;
}

// The stored table against the formula, computed here in long double.
TEST(Ratings, TableMatchesItsFormula) {
    // Each entry is 65536 / (1 + 10^(|i - 128| / 80)), negative up to entry 128. At i = 128 the
    // power is 1, so x = 32768 and the entry is -32768. Entries 127 and 129 share one magnitude of
    // about 32296.x, but flooring sends -32296.x to -32297 and 32296.x to 32296, which is why the
    // given values differ by one.
    for (int i = 0; i < 256; ++i) {
        const long double x = 65536.0L / (1.0L + std::pow(10.0L, std::abs(i - 128) / 80.0L));
        const long double v = i <= 128 ? -x : x;
        EXPECT_EQ(kRatingTable[i], int32_t(std::floor(v))) << "entry " << i;
    }
    const struct {
        int i;
        int32_t v;
    } given[] = {{0, -1606}, {88, -15746}, {127, -32297}, {128, -32768}, {129, 32296}, {168, 15745}, {255, 1651}};
    for (const auto& g : given) EXPECT_EQ(kRatingTable[g.i], g.v) << "entry " << g.i;
    // Differences index the table at 128 plus a tenth of the difference. The update cases below
    // bear this out: 1100 against 1500 uses entry 88, and 1100 against 1000 uses entry 138.
    EXPECT_EQ(RatingTableEntry(9), -32768) << "a difference below 10 is entry 128";
    EXPECT_EQ(RatingTableEntry(-9), -32768);
    EXPECT_EQ(RatingTableEntry(5000), 1651) << "clamped to 255";
    EXPECT_EQ(RatingTableEntry(-5000), -1606) << "clamped to 0";
}

TEST(Ratings, UpdateRating) {
    const struct {
        int rating, other;
        bool won;
        int expected;
    } cases[] = {
        {1100, 1100, true, 1172}, {1100, 1100, false, 1100}, {1100, 1500, true, 1159},
        {1500, 1100, false, 1488}, {1500, 1100, true, 1536}, {1101, 1100, false, 1101},
        // A loss against a stronger player costs nothing; the limits of the table.
        {1100, 1300, false, 1100}, {1000, 3000, true, 1000 + ((0x10000 + 1606) * 48 >> 16)},
        {3000, 1000, false, 3000 + ((-1651 * 48) >> 16)},
    };
    // A win adds ((0x10000 - entry) * 48) >> 16, so 1100 beating 1100 adds (65536 + 32768) * 48 >>
    // 16 = 72, giving 1172. A loss adds (-entry * 48) >> 16, so 1500 losing to 1100 (entry 168,
    // 15745) adds -11.5, which the shift floors to -12, giving 1488. A loss never adds points,
    // which is why 1100 losing to 1100 stays 1100.
    for (const auto& c : cases) {
        uint16_t r = uint16_t(c.rating);
        UpdateRating(r, c.won, 5, 2, c.other, true);
        EXPECT_EQ(r, c.expected) << c.rating << " against " << c.other << (c.won ? " won" : " lost");
    }
    // A new player's first matches: factor 32, and a second step when the
    // result surprised (a win against a stronger player).
    uint16_t r = 1100;
    // step = (65536 + 15746) * 32 >> 16 = 39, so an early surprising win takes 1100 to 1178. With
    // 30 in the same argument, only one step is added, giving 1139.
    UpdateRating(r, true, 1, 0, 1500, false);
    const int step = int(((0x10000 + 15746) * 32) >> 16);
    EXPECT_EQ(r, 1100 + 2 * step);
    r = 1100;
    UpdateRating(r, true, 30, 0, 1500, false);
    EXPECT_EQ(r, 1100 + step) << "after 24 matches only one step";
}

TEST(Money, FormatMoney) {
    const struct {
        int32_t n;
        const char16_t* text;
    } cases[] = {{0, u"$0"},           {999, u"$999"},           {1000, u"$1,000"},
                 {12345, u"$12,345"},  {100000, u"$100,000"},    {999999, u"$999,999"},
                 {1000000, u"$1,000,000"}, {1234567, u"$1,234,567"}, {1002003, u"$1,002,003"},
                 {-40, u"$-40"}};
    // Commas split every three digits from the right. A negative sum keeps the dollar sign in
    // front of the minus.
    for (const auto& c : cases) EXPECT_EQ(FormatMoney(c.n), std::u16string(c.text)) << c.n;
}

TEST(Setup, GameCodesOfIndexes) {
    const uint16_t expected[6] = {5, 2, 3, 6, 4, 1};
    // Indexes 0 to 5 map through the fixed table. Any other index, 6 or -1, returns the second
    // argument unchanged.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GameCodeOfIndex(i, 0), expected[i]);
    EXPECT_EQ(GameCodeOfIndex(6, 4), 4) << "another index keeps the code";
    EXPECT_EQ(GameCodeOfIndex(-1, 2), 2);
}

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing and
// the vector is empty.
std::vector<char> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------
// The application object with a game object and a documents folder, no
// display.

struct FakeMenus : cqMenuHost {
    // Records the result-box texts and counts PopAll calls. The other overrides do nothing, and
    // IsEmpty is always true.
    std::vector<std::u16string> boxes;
    int popAll = 0;
    void DispatchInput(ssEvent&) override {}
    void PaintTop() override {}
    void InvalidateTop() override {}
    bool IsEmpty() const override { return true; }
    void PushMainMenu() override {}
    void PushWelcomePages() override {}
    void PushQuickPlaySetup() override {}
    void PushCareerMap() override {}
    void PopAll() override { ++popAll; }
    void PushResultBox(const char16_t* text) override { boxes.emplace_back(text); }
};

struct FakeMovie : cqMoviePlayback {
    // Records every movie number asked for. Open succeeds or fails as `opens` says, so one test
    // can take the branch for a movie that cannot be opened.
    std::vector<int> opened;
    bool opens = true;
    int Update(ssEvent&) override { return -1; }
    void Start() override {}
    void Close() override {}
    bool Open(int movie) override {
        opened.push_back(movie);
        return opens;
    }
};

struct FakeMatch : cqMatchHost {
    // Keeps every event handed to it. SaveCareerGame's key event is checked against this list.
    std::vector<ssEvent> got;
    int HandleEvent(ssEvent& ev) override {
        got.push_back(ev);
        return 0;
    }
    void StartGame(uint32_t) override {}
    void EndGame() override {}
    void ApplyMatchResult() override {}
    void SaveMatch(bool) override {}
    void RenderFullFrame() override {}
    void PlayRoomMusic(const char16_t*) override {}
};

class RecordingLink : public cqLinkSink {
public:
    // Records the ids of link events in the order they are sent.
    std::vector<int> events;
    void Event(int id) override { events.push_back(id); }
};

class App : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend must be installed before cqMain is built. Each test then gets its own
        // temporary documents folder, a frame ring of cqRingRecords records, and a cleared career
        // list holding one new career, so that career is always slot 0 in the saved file.
        plat::Install(std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{}));
        app = std::make_unique<cqMain>();
        // mkdtemp replaces the six X's in place, so the template has to be a writable array, not a
        // literal.
        char tmpl[] = "/tmp/cqxmatchXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        docs = tmpl;
        app->m_DocumentsFolder = FromUtf8(docs);
        app->m_Roster.Build();
        pool = std::make_unique<cqPool>();
        ring.assign(cqRingRecords, cqBallState{});
        pool->SetFrameRing(ring.data());
        pool->m_Link = &link;
        app->Pool = pool.get();
        app->SetMenuHost(&menus);
        app->SetMoviePlayback(&movie);
        app->SetMatchHost(&match);
        app->m_State = cqStateMenus;
        app->m_Careers.Clear();
        app->m_Career = app->m_Careers.NewCareer();
        std::snprintf(app->m_Career->nickname, kCareerNameSize, "ann");  // every career has one
        app->m_Prefs.roomsUnlocked = 0;
    }
    void TearDown() override {
        // The app goes first, while the platform is still installed. The folder's removal reports
        // errors through `ec` rather than throwing.
        app.reset();
        plat::Uninstall();
        std::error_code ec;
        fs::remove_all(docs, ec);
    }
    // A finished career match against roster record `opponent`.
    void FinishCareerMatch(int opponent, bool won, int stake, int row, int room, int reached) {
        // Race 5: a win leaves the games at 5 to 2 and a loss at 3 to 5, with the career player as
        // player 1 and roster record `opponent` as player 2.
        cqCareer& c = *app->m_Career;
        c.stake = stake;
        c.opponentRow = uint8_t(row);
        c.matchRoom = uint8_t(room);
        c.roomReached = uint8_t(reached);
        app->m_Setup.player1 = kRosterCareerPlayer;
        app->m_Setup.player2 = uint16_t(opponent);
        app->m_CareerMatch = 1;
        cqMatchState& m = pool->m_Match;
        m.m_Race = 5;
        m.m_Games[0] = won ? 5 : 3;
        m.m_Games[1] = won ? 2 : 5;
    }
    // A match on the table: a fresh rack of the game.
    void RackMatch(int game, int mode, int skill, uint32_t seed) {
        // Seeding first makes the rack, and so the saved layout, the same on every run.
        SeedRand(seed);
        pool->m_GameType = uint16_t(game);
        pool->m_PlayMode = uint16_t(mode);
        pool->m_Skill = uint16_t(skill);
        pool->NewRack(game);
    }
    cqCareerList SavedCareers() {
        // Reads back what was written to the temporary folder into a fresh list. The preferences
        // read alongside are thrown away.
        cqCareerList list;
        cqPrefs prefs;
        LoadCareers(list, prefs, cqSaveFolders{docs, ""});
        return list;
    }

    std::string docs;
    std::unique_ptr<cqMain> app;
    std::unique_ptr<cqPool> pool;
    std::vector<cqBallState> ring;
    FakeMenus menus;
    FakeMovie movie;
    FakeMatch match;
    RecordingLink link;
};

TEST_F(App, ComputeHandicap) {
    const struct {
        const char* name;
        bool career;
        int difficulty;
        int race, r1, r2;
        int s1, s2;
    } cases[] = {
        {"race 9, 1100 against 1650", false, 0, 9, 1100, 1650, 6, 0},
        {"the stronger player spots the weaker", false, 0, 9, 1650, 1100, 0, 6},
        {"beyond 550 points the same", false, 0, 9, 1000, 2000, 6, 0},
        {"equal ratings", false, 0, 5, 1300, 1300, 0, 0},
        {"275 points, race 7 (B 4)", false, 0, 7, 1000, 1275, 2, 0},
        {"Good Luck: never a spot", true, kDifficultyGoodLuck, 9, 1100, 1650, 0, 0},
        {"Easy, equal, race 5: race / 2", true, kDifficultyEasy, 5, 1200, 1200, 2, 0},
        {"Medium, equal, race 9: B / 2", true, kDifficultyMedium, 9, 1200, 1200, 3, 0},
        {"Hard, equal, race 9: B / 3", true, kDifficultyHard, 9, 1200, 1200, 2, 0},
        {"Easy caps at B", true, kDifficultyEasy, 9, 1100, 1650, 6, 0},
        {"Easy helps the stronger career player less", true, kDifficultyEasy, 9, 1650, 1100, 0, 2},
    };
    // Both outputs start at 99, so a spot the function failed to set would show. For race 9 at
    // 1100 against 1650, the weaker player gets 6, and a gap wider than 550 points gives no more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->m_CareerMatch = c.career ? 1 : 0;
        app->m_Career->difficulty = uint8_t(c.difficulty);
        uint16_t s1 = 99, s2 = 99;
        EXPECT_EQ(app->ComputeHandicap(s1, s2, c.race, c.r1, c.r2), 0);
        EXPECT_EQ(s1, c.s1);
        EXPECT_EQ(s2, c.s2);
    }
}

TEST_F(App, OpponentSkillAndSetup) {
    // Rank index r gives 2r + 1; Easy takes 2, Medium 1, never below 1;
    // and never above the tables' 12.
    app->m_Roster[3].rankIndex = 0;
    app->m_Roster[4].rankIndex = 5;
    app->m_Roster[150].rankIndex = 1200;
    EXPECT_EQ(app->GetOpponentSkill(4), 11);
    EXPECT_EQ(app->GetOpponentSkill(150), 12);
    EXPECT_EQ(app->GetOpponentSkill(999), 1) << "outside the roster";
    app->m_CareerMatch = 1;
    app->m_Career->difficulty = kDifficultyEasy;
    EXPECT_EQ(app->GetOpponentSkill(4), 9);
    EXPECT_EQ(app->GetOpponentSkill(3), 1);
    app->m_Career->difficulty = kDifficultyMedium;
    EXPECT_EQ(app->GetOpponentSkill(4), 10);
    app->m_Career->difficulty = kDifficultyGoodLuck;
    EXPECT_EQ(app->GetOpponentSkill(4), 11);
    app->m_CareerMatch = 0;

    // A Straight match against the computer: the spots are points.
    app->m_Prefs.userView = 1;
    // Player 2 is roster record 4, so the skill is the 11 checked above. The spot of 10 becomes
    // player 1's starting points, and the games already won are reset to 0.
    app->m_Setup = cqMatchSetup{cqOpponentComputer, cqIndexStraight, 0, 128, 4, 75, 3, 10, 0, 2};
    pool->m_Match.m_Games[0] = 4;
    pool->m_Match.m_Flags = cqFlagBallInHand;
    app->ApplyMatchSetup(true);
    const cqMatchState& m = pool->m_Match;
    EXPECT_EQ(pool->m_GameType, cqGameStraight);
    EXPECT_EQ(app->m_Setup.gameCode, cqGameStraight);
    EXPECT_EQ(pool->m_PlayMode, cqPlayComputer);
    EXPECT_EQ(pool->m_Skill, 11);
    EXPECT_EQ(pool->m_SetupFlag, 0);
    EXPECT_EQ(m.m_Points[0], 10);
    EXPECT_EQ(m.m_Games[0], 0);
    EXPECT_EQ(m.m_PointGoal, 75);
    EXPECT_EQ(m.m_Race, 3);
    EXPECT_EQ(pool->m_ViewPreset[0], -0x220000);
    EXPECT_EQ(pool->m_ViewPreset[3], 0x900);
    EXPECT_EQ(pool->m_UserView, 1);
    EXPECT_EQ(pool->m_Undo.m_Points[0], 10) << "a new match is the undo copy";

    // 9-Ball against the computer at the fixed skill: spots are racks, the
    // called-shot rule holds for both.
    app->m_Setup = cqMatchSetup{cqOpponentFixedSkill, cqIndexNineBall, 0, 128, 129, 0, 7, 0, 3, 0};
    // At the fixed skill the skill is 8, whatever record player 2 names. Player 2's spot of 3
    // becomes games won, because in 9-Ball the spots count racks.
    app->ApplyMatchSetup(true);
    EXPECT_EQ(pool->m_GameType, cqGameNineBall);
    EXPECT_EQ(pool->m_Skill, 8);
    EXPECT_EQ(pool->m_SetupFlag, 1);
    EXPECT_EQ(m.m_Games[1], 3);
    EXPECT_EQ(m.m_Points[0], 0);

    // Without reset only mode, type and race change.
    pool->m_Match.m_Games[1] = 2;
    app->m_Setup = cqMatchSetup{cqOpponentTwoPlayers, cqIndexEightBall, 0, 128, 129, 0, 4, 0, 3, 0};
    app->ApplyMatchSetup(false);
    EXPECT_EQ(pool->m_PlayMode, cqPlayTwoPlayers);
    EXPECT_EQ(pool->m_GameType, cqGameEightBall);
    EXPECT_EQ(m.m_Games[1], 2);
    EXPECT_EQ(m.m_Race, 4);

    app->m_Setup = cqMatchSetup{cqOpponentPractice, cqIndexRotation, 0, 128, 129, 50, 5, 0, 0, 3};
    // Copies the set-up into the preferences and writes cqPref.dat into the documents folder.
    app->RememberQuickPlaySetup();
    EXPECT_EQ(app->m_Prefs.qpGameType, cqIndexRotation);
    EXPECT_EQ(app->m_Prefs.qpRoom, 3);
    EXPECT_EQ(app->m_Prefs.qpPoints, 50);
    EXPECT_EQ(app->m_Prefs.qpRace, 5);
    EXPECT_EQ(app->m_Prefs.qpKind, 0);
    EXPECT_EQ(app->m_Prefs.qpPlayer2, 129);
    EXPECT_TRUE(fs::exists(docs + "/cqPref.dat"));
}

// ---------------------------------------------------------------------------
// Career results.

TEST_F(App, MoneyMatchWon) {
    cqCareer& c = *app->m_Career;
    c.money = 300;
    // 300 plus the 1234 stake gives 1534. The rating gain comes from entry 138, the 100-point
    // difference.
    FinishCareerMatch(3, true, 1234, 2, 0, 0);   // record 3: rating 1000
    EXPECT_EQ(app->ApplyMatchResult(), 0);
    EXPECT_EQ(c.money, 1534);
    EXPECT_EQ(c.matchesPlayed, 1);
    EXPECT_EQ(c.matchesWon, 1);
    EXPECT_EQ(c.rating, 1100 + ((0x10000 - kRatingTable[138]) * 48 >> 16)) << "1100 beat 1000";
    ASSERT_EQ(menus.boxes.size(), 1u);
    EXPECT_EQ(menus.boxes[0], u"You won $1,234");
    EXPECT_TRUE(movie.opened.empty());
    const cqCareerList saved = SavedCareers();
    EXPECT_EQ(saved.slots[0].money, 1534);

    // Money read from a file may be anything; the sums do not wrap.
    c.money = INT32_MAX - 10;
    // INT32_MAX - 10 plus 100 would overflow, so the sum stops at INT32_MAX.
    FinishCareerMatch(3, true, 100, 2, 0, 0);
    app->ApplyMatchResult();
    EXPECT_EQ(c.money, INT32_MAX);
    c.money = INT32_MIN + 10;
    FinishCareerMatch(3, false, 100, 2, 0, 0);
    app->ApplyMatchResult();
    EXPECT_EQ(c.money, INT32_MIN + 50) << "clamped, then the Easy gift";
}

TEST_F(App, LostAboveTheBrokeLimit) {
    // 700 - 250 = 450, which on Good Luck equals the limit, so no gift is given and the box shows
    // the plain loss text.
    cqCareer& c = *app->m_Career;
    c.money = 700;
    c.difficulty = kDifficultyGoodLuck;
    FinishCareerMatch(3, false, 250, 1, 0, 0);
    EXPECT_EQ(app->ApplyMatchResult(), 0);
    EXPECT_EQ(c.money, 450) << "exactly the limit is not broke";
    EXPECT_EQ(c.matchesWon, 0);
    EXPECT_EQ(c.matchesPlayed, 1);
    ASSERT_EQ(menus.boxes.size(), 1u);
    EXPECT_EQ(menus.boxes[0], u"You lost $250.  Better luck next time.");
}

TEST_F(App, LostBelowTheBrokeLimit) {
    const struct {
        int difficulty;
        int money, stake;
        int after;
        const char16_t* text;
    } cases[] = {
        {kDifficultyGoodLuck, 700, 500, 650,
         u"You lost $500 and are nearly broke. Fortunately, a kind soul has given you $450"},
        {kDifficultyEasy, 75, 100, 25,
         u"You lost $100 and are nearly broke. Fortunately, a kind soul has given you $50"},
        {kDifficultyMedium, 20, 1500, -1380,
         u"You lost $1,500 and are nearly broke. Fortunately, a kind soul has given you $100"},
        {kDifficultyHard, 250, 51, 399,
         u"You lost $51 and are nearly broke. Fortunately, a kind soul has given you $200"},
    };
    // The gift is added after the loss, even when money stays negative. On Good Luck, 700 - 500 =
    // 200, below 450, so it takes 450 and ends at 650. On Medium, 20 - 1500 = -1480, and 100
    // brings it to -1380. On Hard, 199 plus 200 gives 399.
    for (const auto& k : cases) {
        menus.boxes.clear();
        cqCareer& c = *app->m_Career;
        c.money = k.money;
        c.difficulty = uint8_t(k.difficulty);
        c.rating = 1500;
        FinishCareerMatch(3, false, k.stake, 1, 0, 0);   // lost to a weaker player
        EXPECT_EQ(app->ApplyMatchResult(), 0);
        EXPECT_EQ(c.money, k.after);
        EXPECT_LT(c.rating, 1500);
        ASSERT_EQ(menus.boxes.size(), 1u);
        EXPECT_EQ(menus.boxes[0], k.text);
        EXPECT_EQ(SavedCareers().slots[0].money, k.after);
    }
}

TEST_F(App, PromotionPlaysTheRoomMovie) {
    cqCareer& c = *app->m_Career;
    c.money = 1000;
    // Beating room 2's boss while the reached room is 2 raises it to 3. It also adds the 5000
    // stake, unlocks three rooms, opens movie 3, pops every menu once and returns 1 instead of
    // showing a result box.
    FinishCareerMatch(kRoomBoss[2], true, 5000, 0, 2, 2);
    EXPECT_EQ(app->ApplyMatchResult(), 1);
    EXPECT_EQ(c.roomReached, 3);
    EXPECT_EQ(c.money, 6000);
    EXPECT_EQ(app->m_Prefs.roomsUnlocked, 3);
    EXPECT_EQ(movie.opened, std::vector<int>{3});
    EXPECT_EQ(menus.popAll, 1);
    EXPECT_EQ(app->m_State, cqStateMovieReady);
    EXPECT_TRUE(menus.boxes.empty());
    EXPECT_EQ(SavedCareers().slots[0].roomReached, 3);

    // The last room won: "WinM.avi"; a movie that cannot be opened goes
    // to the career map.
    movie.opened.clear();
    // When the movie fails to open, the state goes to cqStateAfterMovie instead of
    // cqStateMovieReady.
    movie.opens = false;
    FinishCareerMatch(kRoomBoss[5], true, 100000, 0, 5, 5);
    EXPECT_EQ(app->ApplyMatchResult(), 1);
    EXPECT_EQ(c.roomReached, cqMovieLastRoomWon);
    EXPECT_EQ(movie.opened, std::vector<int>{cqMovieLastRoomWon});
    EXPECT_EQ(app->m_State, cqStateAfterMovie);
}

TEST_F(App, PromotionInARoomAlreadyPassed) {
    cqCareer& c = *app->m_Career;
    c.money = 1000;
    c.rating = 1300;
    // The reached room, 3, is already past room 1, so beating its boss only pays the stake and
    // updates the rating. It returns 0 and opens no movie.
    FinishCareerMatch(kRoomBoss[1], true, 1500, 0, 1, 3);
    EXPECT_EQ(app->ApplyMatchResult(), 0);
    EXPECT_EQ(c.money, 2500);
    EXPECT_GT(c.rating, 1300);
    EXPECT_EQ(c.roomReached, 3);
    EXPECT_TRUE(movie.opened.empty());
    EXPECT_TRUE(menus.boxes.empty());
    EXPECT_EQ(app->m_State, cqStateMenus);
}

TEST_F(App, HeldMatchOnlySaves) {
    cqCareer& c = *app->m_Career;
    c.money = 500;
    FinishCareerMatch(3, false, 100, 1, 0, 0);
    // With the game saved and the match on hold, no money, count or rating changes; 1100 is the
    // new career's rating. Only the careers file is written.
    app->m_CareerGameSaved = 1;
    c.matchOnHold = 1;
    EXPECT_EQ(app->ApplyMatchResult(), 0);
    EXPECT_EQ(c.money, 500);
    EXPECT_EQ(c.matchesPlayed, 0);
    EXPECT_EQ(c.rating, 1100);
    EXPECT_EQ(c.matchOnHold, 1);
    EXPECT_TRUE(menus.boxes.empty());
    EXPECT_TRUE(fs::exists(docs + "/cqCareers.dat"));
}

// ---------------------------------------------------------------------------
// Holding and resuming.

TEST_F(App, CareerMatchHeldAndResumed) {
    RackMatch(cqGameNineBall, cqPlayComputer, 7, 5);
    pool->m_Match.m_Games[0] = 2;
    pool->m_Match.m_Flags |= cqFlagMatchOver;
    app->m_KeyTable.keys[kKeySlotZipToEnd] = 13;
    app->m_Setup = cqMatchSetup{cqOpponentComputer, cqIndexNineBall, 3, kRosterCareerPlayer, 55, 0, 5, 0, 1, 1};
    app->m_CareerMatch = 1;
    app->m_AfterMatch = 2;
    // Saving sends the match host a key-down of the zip-to-end key (13 here), marks the game
    // saved, clears m_AfterMatch and sends one match-ended link event.
    app->SaveCareerGame();

    ASSERT_EQ(match.got.size(), 1u);
    EXPECT_EQ(match.got[0].message, uint32_t(ssMsgKeyDown));
    EXPECT_EQ(match.got[0].wParam, 13u);
    EXPECT_EQ(app->m_CareerGameSaved, 1u);
    EXPECT_EQ(app->m_AfterMatch, 0u);
    EXPECT_NE(pool->m_Match.m_Flags & cqFlagMatchOver, 0) << "the root control ends the match";
    EXPECT_EQ(link.events, std::vector<int>{cqLinkMatchEnded});
    const cqCareer& c = *app->m_Career;
    EXPECT_EQ(c.matchOnHold, 1);
    EXPECT_EQ(c.setup, app->m_Setup);
    EXPECT_EQ(c.stream[92] & cqFlagMatchOver, 0) << "stored without the match's end";
    // Bytes 714 and 715 hold player 1 low byte first.
    EXPECT_EQ(c.stream[714] | c.stream[715] << 8, int(kRosterCareerPlayer));

    // The file holds it; a new session resumes it.
    cqCareerList saved = SavedCareers();
    ASSERT_EQ(saved.count, 1u);
    EXPECT_EQ(saved.slots[0].matchOnHold, 1);
    // Stands in for a new session: the list is read from the file, and the game object is fresh.
    app->m_Careers = saved;
    app->m_Career = &app->m_Careers.slots[0];
    cqPool fresh;
    app->Pool = &fresh;
    app->m_Setup = cqMatchSetup{};
    ASSERT_TRUE(app->ResumeCareerGame());
    EXPECT_EQ(app->m_Setup.player2, 55);
    EXPECT_EQ(app->m_Setup.spots2, 1);
    EXPECT_EQ(fresh.m_Skill, 7);
    // The held score is checked after RestoreUndo, so resuming restores it through the game
    // object's undo copy as well.
    fresh.RestoreUndo();
    EXPECT_EQ(fresh.m_Match.m_Games[0], 2);
    EXPECT_EQ(std::memcmp(fresh.m_Layout, pool->m_Layout, sizeof fresh.m_Layout), 0);

    // A damaged stream is no held match: refused, the hold dropped.
    app->m_Career->stream[696] = 9;   // game type
    const cqMatchSetup before = app->m_Setup;
    EXPECT_FALSE(app->ResumeCareerGame());
    EXPECT_EQ(app->m_Career->matchOnHold, 0);
    EXPECT_EQ(app->m_Setup, before);
    EXPECT_EQ(SavedCareers().slots[0].matchOnHold, 0);
    app->Pool = pool.get();
}

TEST_F(App, QuickPlayMatchHeldAndResumed) {
    RackMatch(cqGameEightBall, cqPlayTwoPlayers, 3, 9);
    pool->m_Match.m_Games[1] = 1;
    app->m_Setup = cqMatchSetup{cqOpponentTwoPlayers, cqIndexEightBall, 2, 128, 129, 0, 3, 0, 0, 4};
    app->m_AfterMatch = 1;
    // Unlike a career save, m_AfterMatch keeps its value, and the file always has the fixed
    // quick-play size.
    app->SaveQuickPlayGame();
    EXPECT_EQ(app->m_Prefs.qpSaved, 1);
    EXPECT_EQ(app->m_AfterMatch, 1u);
    EXPECT_EQ(fs::file_size(docs + "/cqQPSave.usr"), kQuickPlayFileSize);

    // Saving the same match twice gives the same file.
    const std::vector<char> first = ReadAll(docs + "/cqQPSave.usr");
    app->SaveQuickPlayGame();
    EXPECT_EQ(ReadAll(docs + "/cqQPSave.usr"), first);
    EXPECT_EQ(first.size(), kQuickPlayFileSize);

    cqPool fresh;
    app->Pool = &fresh;
    app->m_Setup = cqMatchSetup{};
    ASSERT_TRUE(app->ResumeQuickPlayGame());
    EXPECT_EQ(app->m_Setup.room, 4);
    EXPECT_EQ(fresh.m_GameType, cqGameEightBall);
    EXPECT_EQ(fresh.m_Match.m_Games[1], 1) << "made live";
    EXPECT_EQ(std::memcmp(fresh.m_Layout, pool->m_Layout, sizeof fresh.m_Layout), 0);

    // A damaged stream in the file: no saved match, nothing changed.
    {
        FILE* f = std::fopen((docs + "/cqQPSave.usr").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // The byte 710 places past the 8 at the start of the file is overwritten with 200.
        std::fseek(f, 8 + 710, SEEK_SET);   // control state
        std::fputc(200, f);
        std::fclose(f);
    }
    cqPool other;
    app->Pool = &other;
    app->m_Setup = cqMatchSetup{};
    EXPECT_FALSE(app->ResumeQuickPlayGame());
    EXPECT_EQ(app->m_Setup, cqMatchSetup{});
    // Nothing is loaded into the new game object, which keeps its default game type.
    EXPECT_EQ(other.m_GameType, cqGameNineBall);
    app->Pool = pool.get();
}

// A Quick Play match held in any room comes back exactly as held, with
// balls frozen on both end cushions, on a side cushion and in a corner and
// a side pocket's mouth, though no room is loaded when the main menu reads
// it (the game object still has the small table).
TEST_F(App, QuickPlayHeldInEveryRoomResumesWithBallsOnTheCushions) {
    for (int room = 0; room < 6; ++room) {
        SCOPED_TRACE(room);
        int32_t W = 0, L = 0;
        // Positions are fixed point with 0x10000 as one unit. pos[0] runs across the table within
        // W and pos[2] along it within L, so each spot is set against that room's own size.
        cqMain::RoomTableSize(room, W, L);
        pool->SetTableSize(W, L);
        pool->ResetMatch();
        RackMatch(cqGameNineBall, cqPlayComputer, 5, 3);
        const int32_t one = 0x10000;
        const int32_t spots[5][2] = {
            {0, L - one}, {3 * one, -(L - one)}, {W - one, L / 4},
            {W + one / 2, L + one / 2},   // in the corner pocket's mouth
            {-(W + one), 0},              // in the side pocket's mouth
        };
        for (int i = 0; i < 5; ++i) {
            cqBallLayout& b = pool->m_Layout[i + 1];
            b.pos[0] = spots[i][0];
            b.pos[2] = spots[i][1];
            b.state = cqStateRest;
        }
        // Ball 6 is taken off the table as well, and the loop below compares only the states of
        // balls that are off.
        pool->m_Layout[6].state = cqStateOffTable;
        app->m_Setup = cqMatchSetup{cqOpponentComputer, cqIndexNineBall, 3, 128, 60, 0, 5, 0, 0, uint16_t(room)};
        app->SaveQuickPlayGame();
        ASSERT_EQ(app->m_Prefs.qpSaved, 1);

        cqPool fresh;   // as at the main menu after a restart: the small table
        app->Pool = &fresh;
        app->m_Setup = cqMatchSetup{};
        ASSERT_TRUE(app->ResumeQuickPlayGame());
        EXPECT_EQ(app->m_Setup.room, room);
        for (int n = 0; n < 16; ++n) {
            EXPECT_EQ(fresh.m_Layout[n].state, pool->m_Layout[n].state) << n;
            if (pool->m_Layout[n].state == cqStateOffTable) continue;
            EXPECT_EQ(fresh.m_Layout[n].pos[0], pool->m_Layout[n].pos[0]) << n;
            EXPECT_EQ(fresh.m_Layout[n].pos[2], pool->m_Layout[n].pos[2]) << n;
        }
        app->Pool = pool.get();
    }
}

// A held career match whose stream is refused when the room loads (a
// race of 0 passes the set-up's checks) starts a new match from the set-up
// instead of an empty table; the hold is dropped and nothing is charged.
TEST_F(App, RefusedCareerResumeStartsANewMatch) {
    RackMatch(cqGameNineBall, cqPlayComputer, 7, 5);
    pool->m_Match.m_Race = 5;
    app->m_KeyTable.keys[kKeySlotZipToEnd] = 13;
    app->m_Setup = cqMatchSetup{cqOpponentComputer, cqIndexNineBall, 3, kRosterCareerPlayer, 55, 0, 5, 0, 0, 1};
    app->m_CareerMatch = 1;
    app->SaveCareerGame();
    cqCareer& c = *app->m_Career;
    c.money = 700;
    ASSERT_EQ(c.matchOnHold, 1);
    ASSERT_EQ(cqMain::CheckHeldMatch(c.setup, c.stream), nullptr);

    for (int damage = 0; damage < 2; ++damage) {
        SCOPED_TRACE(damage);
        // Each pass saves again first, so the previous pass's damage is overwritten and only one
        // fault is tested at a time.
        app->SaveCareerGame();
        if (damage == 0) {
            c.stream[88] = c.stream[89] = 0;   // race 0
        } else {
            // Ball 2 on top of ball 1.
            std::memcpy(c.stream + 184 + 64, c.stream + 184 + 32, 12);
        }
        EXPECT_NE(cqMain::CheckHeldMatch(c.setup, c.stream), nullptr);
        cqPool fresh;
        std::vector<cqBallState> freshRing(cqRingRecords);
        fresh.SetFrameRing(freshRing.data());
        app->Pool = &fresh;
        app->m_StartMode = 3;
        app->m_CareerGameSaved = 0;
        // Start mode 3 asks for the held match. Because the stream is refused, InitPool still
        // returns 1, but start mode is reset to 0 for a new match, with no money or match counted.
        EXPECT_EQ(app->InitPool(), 1);
        EXPECT_EQ(app->m_StartMode, 0u) << "a new match, not a resumed one";
        EXPECT_EQ(c.matchOnHold, 0);
        EXPECT_EQ(SavedCareers().slots[0].matchOnHold, 0);
        EXPECT_EQ(c.money, 700);
        EXPECT_EQ(c.matchesPlayed, 0);
        app->Pool = pool.get();
    }
}

// The save flag promises a file: a save that cannot be written leaves it.
TEST_F(App, QuickPlaySaveThatFailsSetsNoFlag) {
    // A plain file takes the folder's place, so nothing can be written beneath it.
    app->m_DocumentsFolder = FromUtf8(docs + "/not-a-folder");
    { FILE* f = std::fopen((docs + "/not-a-folder").c_str(), "wb"); std::fclose(f); }
    app->m_Prefs.qpSaved = 0;
    pool->NewRack(cqGameNineBall);
    app->SaveQuickPlayGame();
    EXPECT_EQ(app->m_Prefs.qpSaved, 0);
    EXPECT_TRUE(app->m_SaveFailed);  // said, and the run ends with 3
    // A failed save still sends the match-ended link event.
    EXPECT_EQ(link.events, std::vector<int>{cqLinkMatchEnded});
}

}  // namespace
