// The roster: the game's opponents and players. A built-in table of 161
// records (computer opponents 0-116 of the career rooms, further opponents
// 117-127, "Player 1" and "Player 2" at 128 and 129, the 31 profile slots
// 130-160, record 160 also being the career player) is copied at start-up
// into the roster block and linked with the player profiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/cqSave.h"

// One opponent or player. The texts are 8-bit ASCII.
struct cqRosterEntry {
    const char* nickname;     // shown in lists and on the HUD; names the portrait "<nickname>.tga"
    const char* secondName;   // a longer name
    const char* description;  // shown on the opponent screen
    int32_t lowBet;           // betting range in dollars, -1 none
    int32_t highBet;
    uint8_t room;             // 0-5
    uint8_t reserved;         // 0
    uint8_t ownIndex;         // the record's index; 255 in an unlinked profile slot
    uint8_t picture;          // 0-34
    uint16_t rating;
    uint16_t rankIndex;       // 0-5; the computer skill derives from it
    uint32_t last;            // reserved word, from a linked profile
};

constexpr uint32_t kRosterCount = 161;
constexpr uint32_t kRosterBlockSize = 8192;
constexpr uint32_t kRosterCapacity = kRosterBlockSize / 32;  // records the block holds
constexpr uint32_t kRosterOpponents = 117;                   // 0-116 play in the career rooms
constexpr uint32_t kRosterPlayer1 = 128;
constexpr uint32_t kRosterPlayer2 = 129;
constexpr uint32_t kRosterFirstProfile = 130;
constexpr uint32_t kRosterCareerPlayer = 160;

// The built-in records.
const cqRosterEntry& BuiltInRosterEntry(uint32_t index);  // index < kRosterCount

// The bosses of the six rooms (the opponents of the promotion matches).
extern const uint8_t kRoomBoss[kRoomCount];  // 4, 55, 100, 30, 81, 11

class cqRoster {
public:
    cqRoster();
    cqRoster(const cqRoster&) = delete;
    cqRoster& operator=(const cqRoster&) = delete;

    // Copies the built-in records into the block (every link is undone).
    void Build();
    // Links profile i into record 130 + i: the nickname is the profile's name
    // (so renaming the profile renames the record), own index, rating, rank
    // index and the last word come from the profile. Then record 160 takes
    // the career player's own nickname buffer. The profiles must outlive
    // the links.
    void LinkProfiles(const cqProfiles& profiles);

    uint32_t Count() const { return kRosterCount; }
    // Null for an index outside the roster.
    cqRosterEntry* Get(uint32_t index);
    const cqRosterEntry* Get(uint32_t index) const;
    // Index must be below Count().
    cqRosterEntry& operator[](uint32_t index) { return m_Block[index]; }
    const cqRosterEntry& operator[](uint32_t index) const { return m_Block[index]; }

    // Record 160's nickname: a 32-byte buffer of its own, filled by the
    // career screens. SetCareerNickname copies at most 31 characters.
    char* CareerNickname() { return m_CareerNickname; }
    void SetCareerNickname(const char* name);

private:
    uint32_t m_Reserved = 0;
    std::unique_ptr<cqRosterEntry[]> m_Block;  // kRosterCapacity records
    char m_CareerNickname[kCareerNameSize] = {};
};
