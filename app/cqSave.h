// The persistent records of the game: careers, preferences, the action-key
// table and the player profiles, with their defaults, their byte images in
// the save files, and the load and save operations of the four save files
// ("cqCareers.dat", "cqPref.dat", "cqPlayers.dat", "cqQPSave.usr").
//
// Every record is read and written field by field, little-endian, at the
// offsets of the file layout; never as a memory image of the C++ struct.
// Every loaded value is checked: an out-of-range field is repaired, a file
// that cannot be trusted is refused, and no reader ever looks past the bytes
// it actually read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

// ---------------------------------------------------------------------------
// Sizes and constants of the records and files.
constexpr size_t kMatchSetupSize = 20;
constexpr size_t kGameStreamSize = 776;
constexpr size_t kCareerSize = 1384;
constexpr size_t kOldCareerSize = 868;
constexpr size_t kCareerUsedSize = 872;  // bytes before the reserved tail
constexpr size_t kPrefsSize = 104;
constexpr size_t kKeyTableSize = 32;
constexpr size_t kProfileSize = 80;
constexpr size_t kCareerNameSize = 32;
constexpr size_t kProfileNameSize = 64;

constexpr uint32_t kMaxCareers = 16;
constexpr uint32_t kProfileCount = 31;

constexpr uint32_t kCareerFileMagic = 0xAA55;
constexpr size_t kCareerFileSize = 8 + kMaxCareers * kCareerSize;  // 22152
constexpr uint16_t kPrefsVersion = 0x1610;
constexpr uint32_t kPrefTag = 0xA7C40000;
constexpr uint32_t kPrefTagMask = 0xFFFF0000;
constexpr size_t kPrefFileSize = kPrefsSize + 4 + kKeyTableSize;  // 140
constexpr size_t kPlayersFileSize = kProfileCount * kProfileSize;  // 2480
constexpr uint32_t kQuickPlayMagic = 0x00101010;
constexpr size_t kQuickPlayBodySize = 2888;
constexpr size_t kQuickPlayFileSize = 4 + kQuickPlayBodySize;  // 2892
constexpr size_t kQuickPlayStreamOffset = 4;    // in the body
constexpr size_t kQuickPlaySetupOffset = 780;   // in the body

// The roster's shape, as far as the saved records refer to it.
constexpr uint32_t kRosterLastIndex = 160;
constexpr uint8_t kUnlinkedProfile = 255;

constexpr int kRoomCount = 6;
constexpr uint8_t kLastRoomWon = 6;  // highest room reached after the last room is won

// Names of the save files in the documents folder.
extern const char* const kCareerFileName;      // "cqCareers.dat"
extern const char* const kPrefFileName;        // "cqPref.dat"
extern const char* const kPlayersFileName;     // "cqPlayers.dat"
extern const char* const kQuickPlayFileName;   // "cqQPSave.usr"

// ---------------------------------------------------------------------------
// The match set-up: ten u16 in this order (20 bytes). A copy is kept in each
// career record and in the quick-play save.
struct cqMatchSetup {
    uint16_t opponentKind = 0;   // 0 practice, 1 roster computer, 2 two players, 3 fixed-skill computer
    uint16_t gameTypeIndex = 0;  // 0 6-Ball, 1 8-Ball, 2 9-Ball, 3 10-Ball, 4 Rotation, 5 Straight
    uint16_t gameCode = 0;       // cqGameType
    uint16_t player1 = 0;        // roster indexes
    uint16_t player2 = 0;
    uint16_t pointsGoal = 0;
    uint16_t race = 0;
    uint16_t spots1 = 0;  // handicap spots
    uint16_t spots2 = 0;
    uint16_t room = 0;

    bool operator==(const cqMatchSetup&) const = default;
};

void EncodeMatchSetup(const cqMatchSetup& s, uint8_t* out);   // 20 bytes
void DecodeMatchSetup(const uint8_t* in, cqMatchSetup& s);
// True when every field that indexes something is in range (kind 0-3,
// game-type index 0-5, game code 0-6, players 0-160, room 0-5).
bool IsValidMatchSetup(const cqMatchSetup& s);

// ---------------------------------------------------------------------------
// One career (1384 bytes).
struct cqCareer {
    int32_t money = 0;             // 0
    uint16_t reserved4 = 0;        // 4
    uint16_t rating = 0;           // 6
    uint16_t matchesWon = 0;       // 8
    uint16_t matchesPlayed = 0;    // 10
    uint8_t reserved12[13] = {};   // 12
    uint8_t gameTypeIndex = 0;     // 25, 0-5
    uint8_t difficulty = 0;        // 26, 0 Easy, 1 Medium, 2 Hard, 3 Good Luck
    uint8_t reserved27 = 0;        // 27
    uint8_t rankBand = 0;          // 28, 0-5
    uint8_t roomReached = 0;       // 29, 0-6
    uint8_t reserved30 = 0;        // 30
    uint8_t matchOnHold = 0;       // 31
    uint8_t matchRoom = 0;         // 32, 0-5
    uint8_t reserved33[3] = {};    // 33
    int32_t stake = 0;             // 36
    uint8_t reserved40[3] = {};    // 40
    uint8_t opponentRow = 0;       // 43, 0 boss (promotion), 1-5 money match
    char nickname[kCareerNameSize] = {};  // 44, 8-bit, NUL-terminated
    cqMatchSetup setup;            // 76
    uint8_t stream[kGameStreamSize] = {};  // 96, game stream of the held match
    uint8_t reserved872[512] = {};  // 872
};

enum cqDifficulty : uint8_t { kDifficultyEasy = 0, kDifficultyMedium, kDifficultyHard, kDifficultyGoodLuck };

void EncodeCareer(const cqCareer& c, uint8_t* out);  // 1384 bytes
// Decodes `size` bytes (at most 1384); fields beyond them become 0.
void DecodeCareer(const uint8_t* in, size_t size, cqCareer& c);
// Converts one record of the older 868-byte form, of which `size` bytes
// are given (fields beyond them become 0).
void ConvertOldCareer(const uint8_t* record, size_t size, cqCareer& c);
// Clears the record and sets the values of a new career.
void SetNewCareer(cqCareer& c);
// Why the career's held match cannot be resumed as it is read: its set-up
// points outside the rooms, the game types or the roster, or its stream's
// trailer names players outside the roster. Null when there is no held
// match or nothing of this is wrong.
const char* HeldCareerMatchDamage(const cqCareer& c);
// Brings every field into range (a held match of HeldCareerMatchDamage is
// dropped) and sets the career mark (bytes 27 and 30 to 1); true when
// something was changed. An empty nickname is left to the caller.
bool RepairCareer(cqCareer& c);

// ---------------------------------------------------------------------------
// The preferences (104 bytes).
struct cqPrefs {
    uint16_t version = 0;           // 0
    uint8_t qpPlayer1 = 0;          // 2, quick play: roster index of player 1
    uint8_t qpPlayer2 = 0;          // 3, quick play: roster index of player 2
    uint8_t qpPoints = 0;           // 4, quick play: points target
    uint8_t qpRace = 0;             // 5
    uint8_t qpGameType = 0;         // 6, game-type index
    uint8_t qpKind = 0;             // 7, opponent kind
    uint8_t qpRoom = 0;             // 8
    uint8_t musicOn = 0;            // 9, 0 "Off", 1 "On"
    uint8_t musicVolume = 0;        // 10, 0-10
    uint8_t reserved11 = 0;         // 11
    uint8_t strokeSensitivity = 0;  // 12, 0-10
    uint8_t careerIndex = 0;        // 13, current career
    uint8_t mapRoom = 0;            // 14, room last chosen on the career map
    uint8_t roomGraphics = 0;       // 15, 0 "Disable", 1 "Enable"
    uint8_t soundVolume = 0;        // 16, 0-10
    uint8_t showWelcome = 0;        // 17
    uint8_t userView = 0;           // 18, 0 "Last Distance", 1 "Standard Distance"
    uint8_t adversaryView = 0;      // 19, 0 "Overhead", 1 "Downtable"
    uint8_t roomsUnlocked = 0;      // 20, highest room reached by any career
    uint8_t qpSaved = 0;            // 21, a quick-play match is saved
    uint8_t reserved22[3] = {};     // 22
    uint8_t reserved25 = 0;         // 25
    uint16_t reserved26 = 0;        // 26
    uint8_t reserved28[3] = {};     // 28
    uint8_t reserved31 = 0;         // 31
    uint32_t reserved32 = 0;        // 32
    uint32_t renderWord = 0;        // 36, bits 0-2 render method, other bits kept
    uint8_t rotate180 = 0;          // 40, 0 "Right Hand", 1 "Left Hand"
    uint8_t reserved41[63] = {};    // 41

    // Render method: 0 probe at the next start, 1 GDI, 2 RAW, 3 GAPI.
    uint32_t RenderMethod() const { return renderWord & 7u; }
    void SetRenderMethod(uint32_t m) { renderWord = (renderWord & ~7u) | (m & 7u); }
};

enum : uint32_t { kRenderProbe = 0, kRenderGDI = 1, kRenderRAW = 2, kRenderGAPI = 3 };

void EncodePrefs(const cqPrefs& p, uint8_t* out);  // 104 bytes
void DecodePrefs(const uint8_t* in, cqPrefs& p);
void SetDefaultPrefsOnly(cqPrefs& p);  // the preference fields alone
// Brings every field into range; true when something was changed. The
// version and the reserved bytes are left as they are.
bool RepairPrefs(cqPrefs& p);

// ---------------------------------------------------------------------------
// The action-key table: one virtual-key code per action slot, 0 no key.
struct cqKeyTable {
    uint8_t keys[kKeyTableSize] = {};
    bool operator==(const cqKeyTable&) const = default;
};

// Slots with a default key.
enum : int {
    kKeySlotZipToEnd = 5,
    kKeySlotMenu = 6,
    kKeySlotUp = 8,
    kKeySlotDown = 9,
    kKeySlotLeft = 10,
    kKeySlotRight = 11,
    kKeySlotOverhead = 15,
    kKeySlotStroke = 16,
};

void EncodeKeyTable(const cqKeyTable& k, uint8_t* out);  // 32 bytes
void DecodeKeyTable(const uint8_t* in, cqKeyTable& k);
// Slot 5 Enter, slot 6 Start, slots 8-11 Up/Down/Left/Right, slots 15 and
// 16 A and B (the low byte of each Game API default key), others 0.
void SetDefaultKeys(cqKeyTable& k, const plat::GXKeyList& gx);
// Default preferences, then the default keys.
void SetDefaultPrefs(cqPrefs& p, cqKeyTable& k, const plat::GXKeyList& gx);

// ---------------------------------------------------------------------------
// A player profile (80 bytes).
struct cqPlayerProfile {
    char name[kProfileNameSize] = {};  // 0, 8-bit, NUL-terminated
    uint16_t reserved64 = 0;           // 64
    uint16_t reserved66 = 0;           // 66
    uint16_t reserved68 = 0;           // 68
    uint8_t rosterIndex = 0;           // 70, copied into the linked record's own index
    uint8_t reserved71 = 0;            // 71
    uint16_t rating = 0;               // 72, copied into the linked record's rating
    uint16_t rankIndex = 0;            // 74, copied into the linked record's rank index
    uint16_t lastLow = 0;              // 76, the linked record's last word, low half
    uint16_t lastHigh = 0;             // 78, its high half
};

using cqProfiles = std::array<cqPlayerProfile, kProfileCount>;

void EncodeProfile(const cqPlayerProfile& p, uint8_t* out);  // 80 bytes
void DecodeProfile(const uint8_t* in, cqPlayerProfile& p);
void SetDefaultProfile(cqPlayerProfile& p);
bool RepairProfile(cqPlayerProfile& p);

// ---------------------------------------------------------------------------
// The careers as the game keeps them: sixteen slots and the count in use.
struct cqCareerList {
    std::array<cqCareer, kMaxCareers> slots{};
    uint32_t count = 0;

    void Clear();
    // Takes the next free slot, gives it the new-career values and returns
    // it; null when all sixteen slots are in use.
    cqCareer* NewCareer();
    // Removes career i, moving the later ones down; false (and nothing
    // changed) when i is not a career in use.
    bool DeleteCareer(uint32_t i);
    // The index of the career in use whose stored (folded) nickname is
    // `folded`, or -1.
    int Find(const char* folded) const;
    // The highest room reached by any career in use.
    uint8_t HighestRoomReached() const;
};

// ---------------------------------------------------------------------------
// Save files. A reader opens the file in the documents folder, or, when it
// cannot be opened there, the file of the same name in the program folder;
// a writer writes only to the documents folder, whole, to a temporary file
// that then replaces the old one.
struct cqSaveFolders {
    std::string documents;
    std::string program;
};

// What a load found.
enum class cqLoadResult {
    Loaded,      // read as it stands
    Repaired,    // read, with fields or the form set right
    Missing,     // in neither folder: defaults
    Refused,     // unusable: defaults
    Unreadable,  // in the documents folder but cannot be opened or read:
                 // defaults, and nothing is written over it
};

// What a load has to tell beyond its result.
struct cqLoadNotes {
    std::string unreadable;  // Unreadable: why, in the system's words
    std::string damage;      // the damage found and how it was met; empty when none
    bool unwritten = false;  // the file a load writes at once could not be written
};

// Careers: when the file is in neither folder the list is emptied and an
// empty file written at once. An older file is converted. The rooms-unlocked
// preference is raised to the highest room any career reached (never
// lowered, not saved here). The current career is the first slot.
// Within a count and a size that agree (a file of 22152 bytes counting at
// most 16 careers, or an older file of exactly its count's records), each
// record the count takes in is a career when it holds one at all: in the
// current form when it bears the career mark (bytes 27 and 30 set to 1, as
// every career is made; either byte will do) or a nickname, in the older
// form, which has no unused records, when anything in it is set. Elsewhere
// (beyond the count, or where the count and the size do not agree) a
// record is a career only when it bears the whole mark and a nickname.
// The list is every career that arrived whole, in order, and nothing else.
// What is damage, said in `notes->damage`: a record that holds something
// other than a career (left out, so the next save clears it), a count that
// is not right (the careers are the first `count` records, and only they),
// career fields out of range (set right, a lost mark included), a career
// without a nickname (named "career N" after its record N, or
// "career N (k)" when that is taken), and, in a file read as the current
// form, a first word other than 0xAA55 or a size other than 22152.
// A file whose first word is not 0xAA55 is read in the older form when it
// is an older file as written (exactly its count's records), else in the
// form whose whole records hold more careers by the mark, whatever its
// size, the current form when as many. `notes`, when given, also says why
// a file could not be read and whether the empty file could not be
// written.
cqLoadResult LoadCareers(cqCareerList& careers, cqPrefs& prefs, const cqSaveFolders& folders,
                         cqLoadNotes* notes = nullptr);
// Writes the file; false (traced) when it cannot be written.
bool SaveCareers(const cqCareerList& careers, const cqSaveFolders& folders);

// Preferences, their tag and the key table. Sets the default keys first.
// A missing file gives the defaults, a file of another version the default
// preferences and keys, a file with a wrong tag keeps the preferences but
// takes the default keys; each of these, and every repaired file, is saved
// at once, and `notes->damage` says what was damaged and how it was met.
// `gx` is the Game API's default key list.
cqLoadResult LoadPrefs(cqPrefs& prefs, uint32_t& tag, cqKeyTable& keys,
                       const plat::GXKeyList& gx, const cqSaveFolders& folders,
                       cqLoadNotes* notes = nullptr);
bool SavePrefs(const cqPrefs& prefs, uint32_t tag, const cqKeyTable& keys,
               const cqSaveFolders& folders);

// Player profiles: defaults when the file is in neither folder. Records
// past the end of a short file stay at their defaults, fields out of range
// are set right, and `notes->damage` says so.
cqLoadResult LoadPlayers(cqProfiles& profiles, const cqSaveFolders& folders,
                         cqLoadNotes* notes = nullptr);
bool SavePlayers(const cqProfiles& profiles, const cqSaveFolders& folders);

// The quick-play save: magic, then the 2888-byte body holding the game
// stream at 4 and the set-up at 780; the rest of the body is zero. Returns
// true only when the file was written.
bool SaveQuickPlayFile(const uint8_t* stream, const cqMatchSetup& setup,
                       const cqSaveFolders& folders);
// Reads it back: true only for a whole file with the magic and a set-up in
// range; `stream` (776 bytes) and `setup` are untouched otherwise. With an
// empty program folder only the documents folder is read. A file that is
// there but cannot be opened or read is neither missing nor damaged: then
// `unreadable`, when given, receives why (the system's words). A file that
// is there and refused is damaged: then `damage`, when given, says how.
bool LoadQuickPlayFile(uint8_t* stream, cqMatchSetup& setup, const cqSaveFolders& folders,
                       std::string* unreadable = nullptr, std::string* damage = nullptr);
// Removes the quick-play save from the documents folder, once its match is
// over: true when it is gone (or was never there); else `why`, when given,
// receives the system's words.
bool RemoveQuickPlayFile(const cqSaveFolders& folders, std::string* why = nullptr);

// The first of the four save files that is in the documents folder but
// cannot be opened or read to its end, with why (`why`, the system's
// words); null when each can be read or is not there. Start-up stops on
// such a file rather than run without it and write a fresh one over it.
const char* FindUnreadableSaveFile(const cqSaveFolders& folders, std::string& why);

// The byte image of each file, as the writers write it.
void EncodeCareerFile(const cqCareerList& careers, uint8_t* out);  // 22152 bytes
void EncodePrefFile(const cqPrefs& prefs, uint32_t tag, const cqKeyTable& keys, uint8_t* out);  // 140
void EncodePlayersFile(const cqProfiles& profiles, uint8_t* out);  // 2480
