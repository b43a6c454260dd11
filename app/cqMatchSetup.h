// Match set-up, ratings and career results: the game-type codes of the
// set-up, the rank bands and the rating table, the rating update, money
// texts, and the broke limits of the career difficulties. The operations
// that work on the application object (applying a set-up to the game
// object, handicaps, the result of a career match, holding a match) are
// methods of cqMain, in cqMatchSetup.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Game-type index of the set-up (the order of the game-type names).
enum cqGameTypeIndex : uint16_t {
    cqIndexSixBall = 0,
    cqIndexEightBall = 1,
    cqIndexNineBall = 2,
    cqIndexTenBall = 3,
    cqIndexRotation = 4,
    cqIndexStraight = 5,
};
constexpr int cqGameTypeIndexCount = 6;

// Game code (cqGameType) of a game-type index; any other index gives
// `current` (the code stays as it was).
uint16_t GameCodeOfIndex(int index, uint16_t current);

// Opponent kinds of the set-up.
enum cqOpponentKind : uint16_t {
    cqOpponentPractice = 0,
    cqOpponentComputer = 1,     // player 2 of the roster is the computer
    cqOpponentTwoPlayers = 2,
    cqOpponentFixedSkill = 3,   // the computer at skill 8, the called-shot rule for both
};
constexpr uint16_t cqFixedComputerSkill = 8;

// The rank band of a rating: how many of 1250, 1500, 1750, 2000 and 2250
// it reaches (0-5).
int RatingBand(int rating);

// The rating table: 256 stored 16.16 values indexed by d / 10 + 128
// (d = own rating - opponent's, the index clamped to 0-255).
extern const int32_t kRatingTable[256];
int32_t RatingTableEntry(int difference);

// Updates a rating after a match against an opponent of rating `other`.
// `established` selects the factor 48 (else 32, with a second step for a
// new player of fewer than 24 matches).
void UpdateRating(uint16_t& rating, bool won, int played, int wins, int other, bool established);

// "$999", "$1,000", "$1,234,567"; a negative amount "$-40".
void FormatMoney(char16_t* out, size_t capacity, int32_t amount);
std::u16string FormatMoney(int32_t amount);

// The least money a career keeps after a lost match, by difficulty (Easy,
// Medium, Hard, Good Luck): below it a kind soul gives that much.
int32_t BrokeLimit(int difficulty);

// Movie numbers a career requests: the room reached 1-5, or the last room won.
constexpr int cqMovieLastRoomWon = 6;

// The texts of the career result box.
extern const char16_t* const kResultWon;         // "You won %s"
extern const char16_t* const kResultLost;        // "You lost %s.  Better luck next time."
extern const char16_t* const kResultNearlyBroke; // "... a kind soul has given you %s"
constexpr size_t cqResultTextSize = 256;
