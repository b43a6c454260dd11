// The built-in roster: rooms, bets, ratings, ranks and bosses of the career
// opponents, the player records and profile slots, and the profile links.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "app/cqRoster.h"

namespace {

// Returns true only when every byte of the NUL-terminated string lies in the printable ASCII range
// 32 to 126. An empty string passes, so the callers check length separately. The cast to unsigned
// char stops bytes above 127 from reading as negative numbers and slipping under the 32 bound.
bool PlainText(const char* s) {
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) < 32 || static_cast<unsigned char>(*s) > 126) return false;
    return true;
}

}  // namespace

// Checks the first 128 records, all of which come before the player records at 128. Their
// nicknames must work as archive member names and as portrait keys. Every record must also carry
// plain-text second names and descriptions, its own index, a picture number up to 34, and zero in
// reserved and last.
TEST(Roster, OpponentsHaveDistinctUsableNames) {
    cqRoster roster;
    // There are 161 records in all. The later tests split them into opponents below 128, two
    // player records at 128 and 129, and the blank slots 130 to 160.
    ASSERT_EQ(roster.Count(), 161u);
    std::set<std::string> names, folded;
    for (uint32_t i = 0; i < 128; ++i) {
        const cqRosterEntry& e = roster[i];
        SCOPED_TRACE(i);
        ASSERT_NE(e.nickname, nullptr);
        const std::string nick = e.nickname;
        // "<nickname>.tga" must fit an archive member name (31 characters).
        EXPECT_GE(nick.size(), 2u);
        // The upper bound is 27 because 27 plus the four characters of ".tga" makes 31.
        EXPECT_LE(nick.size(), 27u);
        // Only letters, digits, spaces and hyphens are allowed. The unsigned char cast keeps
        // isalnum defined for bytes above 127.
        for (char ch : nick) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == ' ' || ch == '-');
        EXPECT_TRUE(PlainText(e.secondName));
        EXPECT_TRUE(PlainText(e.description));
        EXPECT_GT(std::strlen(e.secondName), 0u);
        EXPECT_GT(std::strlen(e.description), 20u);
        // A record's ownIndex must equal its position in the roster. The profile slots break this
        // rule with 255, and linked records take the index they are linked at.
        EXPECT_EQ(e.ownIndex, i);
        EXPECT_LE(e.picture, 34);
        EXPECT_EQ(e.reserved, 0);
        EXPECT_EQ(e.last, 0u);
        // Only indices below kRosterOpponents go into the exact-case set. The case-folded set
        // takes all 128 records.
        if (i < kRosterOpponents) names.insert(nick);
        std::string f;
        for (char ch : nick) f += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        folded.insert(f);
    }
    // Each set is the size of what was put in, so nothing collapsed. That means 117 distinct
    // career names, and 128 names of which no two differ only in letter case.
    EXPECT_EQ(names.size(), 117u);
    EXPECT_EQ(folded.size(), 128u);  // portraits are looked up ignoring case
}

// The per-room counts in the table add up to 117 (20+19+23+29+25+1). The loop below bumps exactly
// one count per opponent, so the count check passes only if kRosterOpponents is 117 and each room
// holds what the table says.
TEST(Roster, RoomsRatingsRanksAndBets) {
    cqRoster roster;
    // room: opponents, lowest and highest rating, lowest and highest rank
    // index, lowest low bet, highest high bet
    const struct {
        int count, minRating, maxRating, minRank, maxRank, betFrom, betTo;
    } rooms[6] = {
        {20, 1000, 1250, 0, 1, 25, 500},     {19, 1250, 1500, 1, 2, 25, 1500},
        {23, 1500, 1750, 2, 3, 75, 5000},    {29, 1750, 2000, 3, 4, 150, 15000},
        {25, 2000, 2250, 4, 5, 60, 50000},   {1, 2250, 2250, 5, 5, 100000, 100000},
    };
    int count[6] = {};
    int lowestBet[6], highestBet[6];
    // The lowest bet starts at 1 << 30 so the first bet seen in a room replaces it. The highest
    // starts at 0. A room that stays empty keeps the sentinel and fails the bet check below.
    for (int r = 0; r < 6; ++r) lowestBet[r] = 1 << 30, highestBet[r] = 0;
    for (uint32_t i = 0; i < kRosterOpponents; ++i) {
        const cqRosterEntry& e = roster[i];
        SCOPED_TRACE(i);
        // This is an ASSERT, not an EXPECT, because e.room indexes the six-entry tables just
        // below. A room of 6 or more stops this iteration before reading past them.
        ASSERT_LT(e.room, 6);
        const auto& room = rooms[e.room];
        ++count[e.room];
        EXPECT_GE(e.rating, room.minRating);
        EXPECT_LE(e.rating, room.maxRating);
        EXPECT_GE(e.rankIndex, room.minRank);
        EXPECT_LE(e.rankIndex, room.maxRank);
        // Every career opponent bets a positive amount, with its low bet no higher than its high
        // bet. Records 117 on use -1 and are not visited here.
        EXPECT_GT(e.lowBet, 0);
        EXPECT_LE(e.lowBet, e.highBet);
        lowestBet[e.room] = std::min(lowestBet[e.room], e.lowBet);
        highestBet[e.room] = std::max(highestBet[e.room], e.highBet);
    }
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(count[r], rooms[r].count);
        EXPECT_EQ(lowestBet[r], rooms[r].betFrom);
        EXPECT_EQ(highestBet[r], rooms[r].betTo);
    }
}

// Each room's boss, as named by kRoomBoss, sits in that room and bets a single amount (low equals
// high). It also carries the room's top rating and rank. Records 0 and 3 are then pinned field by
// field.
TEST(Roster, BossesAndFixedRows) {
    cqRoster roster;
    // room, boss, bet, rating, rank index
    const int bosses[6][5] = {
        {0, 4, 500, 1250, 1},     {1, 55, 1500, 1500, 2},   {2, 100, 5000, 1750, 3},
        {3, 30, 15000, 2000, 4},  {4, 81, 50000, 2250, 5},  {5, 11, 100000, 2250, 5},
    };
    // b[1] is the boss's roster index, so a failure names the record.
    for (const auto& b : bosses) {
        SCOPED_TRACE(b[1]);
        EXPECT_EQ(kRoomBoss[b[0]], b[1]);
        const cqRosterEntry& e = roster[b[1]];
        EXPECT_EQ(e.room, b[0]);
        EXPECT_EQ(e.lowBet, b[2]);
        EXPECT_EQ(e.highBet, b[2]);
        EXPECT_EQ(e.rating, b[3]);
        EXPECT_EQ(e.rankIndex, b[4]);
    }
    // The boss bets the most in its room.
    for (uint32_t i = 0; i < kRosterOpponents; ++i)
        EXPECT_LE(roster[i].highBet, roster[kRoomBoss[roster[i].room]].highBet) << i;

    // Record 0 sits in room 1 and record 3 in room 0, so a record's room does not follow its
    // position in the roster.
    const cqRosterEntry& r0 = roster[0];
    EXPECT_EQ(r0.room, 1);
    EXPECT_EQ(r0.lowBet, 50);
    EXPECT_EQ(r0.highBet, 320);
    EXPECT_EQ(r0.rating, 1250);
    EXPECT_EQ(r0.rankIndex, 1);
    const cqRosterEntry& r3 = roster[3];
    EXPECT_EQ(r3.room, 0);
    EXPECT_EQ(r3.lowBet, 75);
    EXPECT_EQ(r3.highBet, 115);
    EXPECT_EQ(r3.rating, 1000);
    EXPECT_EQ(r3.rankIndex, 0);
}

// In records 117 to 127 only 117 bets; the others hold -1 for both bets. After them come the two
// player records, the 31 blank slots, and the bounds of Get.
TEST(Roster, FurtherOpponentsPlayersAndProfileSlots) {
    cqRoster roster;
    for (uint32_t i = 117; i < 128; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(roster[i].rating, 1000);
        EXPECT_LE(roster[i].rating, 2060);
        EXPECT_LE(roster[i].rankIndex, 5);
        EXPECT_LT(roster[i].room, 6);
        if (i == 117) {
            EXPECT_GT(roster[i].lowBet, 0);
            EXPECT_GE(roster[i].highBet, roster[i].lowBet);
        } else {
            EXPECT_EQ(roster[i].lowBet, -1);
            EXPECT_EQ(roster[i].highBet, -1);
        }
    }
    // players[i - 128] maps record 128 to "Player 1" and record 129 to "Player 2".
    const char* players[] = {"Player 1", "Player 2"};
    for (uint32_t i = 128; i < 130; ++i) {
        EXPECT_STREQ(roster[i].nickname, players[i - 128]);
        EXPECT_STREQ(roster[i].secondName, "");
        EXPECT_STREQ(roster[i].description, "");
        EXPECT_EQ(roster[i].rating, 1200);
        EXPECT_EQ(roster[i].ownIndex, i);
    }
    // Slots 130 to 160 inclusive are 31 records. Each has a blank nickname, rating 200 and
    // ownIndex 255.
    for (uint32_t i = 130; i < 161; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(roster[i].nickname, "");
        EXPECT_EQ(roster[i].rating, 200);
        EXPECT_EQ(roster[i].ownIndex, 255);
    }
    // Get is the bounds-checked lookup. Index 160 is the last valid one and 161 the first past the
    // end. 0xFFFFFFFF checks the top of the uint32_t range.
    EXPECT_NE(roster.Get(160), nullptr);
    EXPECT_EQ(roster.Get(161), nullptr);
    EXPECT_EQ(roster.Get(0xFFFFFFFF), nullptr);
}

// LinkProfiles ties a profile to the record its rosterIndex names. The record then takes the
// profile's name, rating, rank and last-match words. Profile 30 gets a name but keeps the default
// rosterIndex, so it is linked nowhere.
TEST(Roster, ProfilesLinkIntoTheirSlots) {
    cqRoster roster;
    cqProfiles profiles;
    for (auto& p : profiles) SetDefaultProfile(p);
    std::strcpy(profiles[2].name, "Visitor");
    profiles[2].rosterIndex = 132;
    profiles[2].rating = 1420;
    profiles[2].rankIndex = 3;
    // last joins the two halves with lastHigh on top: 0x2222 << 16 | 0x1111 = 0x22221111.
    profiles[2].lastLow = 0x1111;
    profiles[2].lastHigh = 0x2222;
    std::strcpy(profiles[30].name, "Slot thirty");
    roster.LinkProfiles(profiles);

    const cqRosterEntry& e = roster[132];
    EXPECT_STREQ(e.nickname, "Visitor");
    EXPECT_EQ(e.ownIndex, 132);
    EXPECT_EQ(e.rating, 1420);
    EXPECT_EQ(e.rankIndex, 3);
    EXPECT_EQ(e.last, 0x22221111u);
    // Renaming the profile renames the record.
    std::strcpy(profiles[2].name, "Regular");
    // The record shows the new name with no second LinkProfiles call, so it reads through to the
    // profile's buffer.
    EXPECT_STREQ(roster[132].nickname, "Regular");

    // An unlinked profile's stored rank index (1200) is no rank.
    EXPECT_EQ(roster[131].ownIndex, 255);
    // After linking, record 131 reads rating 0 and rank 0, unlike the 200 it had as a freshly
    // built blank slot.
    EXPECT_EQ(roster[131].rating, 0);
    EXPECT_EQ(roster[131].rankIndex, 0);

    // Record 160 is the career player with a nickname buffer of its own.
    EXPECT_STREQ(roster[160].nickname, "");
    // The input is longer than the buffer. The stored nickname is cut to 31 characters plus its
    // terminator.
    roster.SetCareerNickname("a career nickname far longer than thirty-one");
    EXPECT_EQ(std::strlen(roster[160].nickname), 31u);
    // The pointers are equal, so record 160 names the very buffer CareerNickname returns.
    EXPECT_EQ(roster[160].nickname, roster.CareerNickname());

    // Building again undoes the links.
    roster.Build();
    // Build restores every record from the built-in table. Record 132 is blank again with rating
    // 200.
    EXPECT_STREQ(roster[132].nickname, "");
    EXPECT_EQ(roster[132].rating, 200);
    // BuiltInRosterEntry reads the table directly, and the rebuilt roster must agree with it.
    EXPECT_STREQ(BuiltInRosterEntry(11).nickname, roster[11].nickname);
}
