// Byte images, defaults and range checks of the saved records.
#include "app/cqSave.h"

#include <algorithm>
#include <cstring>

#include "app/cqMatchSetup.h"

// File names of the career list, preferences, player profiles and the saved quick-play match.
const char* const kCareerFileName = "cqCareers.dat";
const char* const kPrefFileName = "cqPref.dat";
const char* const kPlayersFileName = "cqPlayers.dat";
const char* const kQuickPlayFileName = "cqQPSave.usr";

namespace {

// Little-endian: the low byte comes first, so 0x1234 is stored as 34 12 whatever the host's byte
// order.
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to uint32_t before shifting; a plain uint8_t would be promoted to int, and
// a top byte of 0x80 or more shifted left by 24 would overflow it.
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Forces a terminator into a fixed text field; true when one was missing.
bool Terminate(char* text, size_t size) {
    // A field that already holds a zero anywhere is left alone; otherwise its last byte is
    // overwritten, so an unterminated text is cut by one character. The size must be at least 1.
    if (std::memchr(text, 0, size) != nullptr) return false;
    text[size - 1] = 0;
    return true;
}

// Sets `v` to `fallback` when it is above `max`; true when it did.
template <typename T, typename U>
bool Limit(T& v, U max, U fallback) {
    // Only an upper bound is checked, after casting `max` to the field's type. For example,
    // Limit(difficulty, 3, 0) turns 7 into 0, and where the fallback equals the maximum the value
    // is clamped instead.
    if (v <= static_cast<T>(max)) return false;
    v = static_cast<T>(fallback);
    return true;
}

// How many of the rank thresholds a rating reaches.
}  // namespace

// ---------------------------------------------------------------------------
// Match set-up.

void EncodeMatchSetup(const cqMatchSetup& s, uint8_t* out) {
    // Writes the ten fields as 16-bit words at offsets 0, 2, ... 18, so `out` must hold 20 bytes;
    // DecodeMatchSetup reads them back in this same order.
    const uint16_t fields[10] = {s.opponentKind, s.gameTypeIndex, s.gameCode, s.player1, s.player2,
                                 s.pointsGoal, s.race, s.spots1, s.spots2, s.room};
    for (int i = 0; i < 10; ++i) Put16(out + 2 * i, fields[i]);
}

// Decoding checks nothing; IsValidMatchSetup and HeldCareerMatchDamage judge the result.
void DecodeMatchSetup(const uint8_t* in, cqMatchSetup& s) {
    s.opponentKind = Get16(in + 0);
    s.gameTypeIndex = Get16(in + 2);
    s.gameCode = Get16(in + 4);
    s.player1 = Get16(in + 6);
    s.player2 = Get16(in + 8);
    s.pointsGoal = Get16(in + 10);
    s.race = Get16(in + 12);
    s.spots1 = Get16(in + 14);
    s.spots2 = Get16(in + 16);
    s.room = Get16(in + 18);
}

// Only the kind, game type, game code, both players and the room are checked; the points goal,
// race and spots may hold any 16-bit value.
bool IsValidMatchSetup(const cqMatchSetup& s) {
    return s.opponentKind <= 3 && s.gameTypeIndex <= 5 && s.gameCode <= 6 &&
           s.player1 <= kRosterLastIndex && s.player2 <= kRosterLastIndex &&
           s.room < kRoomCount;
}

// ---------------------------------------------------------------------------
// Careers.

void EncodeCareer(const cqCareer& c, uint8_t* out) {
    // The whole image is cleared first, so any byte the writes below skip is saved as zero.
    std::memset(out, 0, kCareerSize);
    // Money and stake keep their two's-complement bits through the unsigned cast; DecodeCareer
    // casts them back to int32_t.
    Put32(out + 0, static_cast<uint32_t>(c.money));
    Put16(out + 4, c.reserved4);
    Put16(out + 6, c.rating);
    Put16(out + 8, c.matchesWon);
    Put16(out + 10, c.matchesPlayed);
    std::memcpy(out + 12, c.reserved12, sizeof c.reserved12);
    out[25] = c.gameTypeIndex;
    out[26] = c.difficulty;
    out[27] = c.reserved27;
    out[28] = c.rankBand;
    out[29] = c.roomReached;
    out[30] = c.reserved30;
    out[31] = c.matchOnHold;
    out[32] = c.matchRoom;
    std::memcpy(out + 33, c.reserved33, sizeof c.reserved33);
    Put32(out + 36, static_cast<uint32_t>(c.stake));
    std::memcpy(out + 40, c.reserved40, sizeof c.reserved40);
    out[43] = c.opponentRow;
    std::memcpy(out + 44, c.nickname, kCareerNameSize);
    EncodeMatchSetup(c.setup, out + 76);
    std::memcpy(out + 96, c.stream, kGameStreamSize);
    std::memcpy(out + 872, c.reserved872, sizeof c.reserved872);
}

// The record is first copied into a zeroed full-size buffer. A short record therefore decodes its
// missing tail as zero, and bytes beyond kCareerSize are ignored.
void DecodeCareer(const uint8_t* in, size_t size, cqCareer& c) {
    uint8_t b[kCareerSize] = {};
    std::memcpy(b, in, std::min(size, kCareerSize));
    c.money = static_cast<int32_t>(Get32(b + 0));
    c.reserved4 = Get16(b + 4);
    c.rating = Get16(b + 6);
    c.matchesWon = Get16(b + 8);
    c.matchesPlayed = Get16(b + 10);
    std::memcpy(c.reserved12, b + 12, sizeof c.reserved12);
    c.gameTypeIndex = b[25];
    c.difficulty = b[26];
    c.reserved27 = b[27];
    c.rankBand = b[28];
    c.roomReached = b[29];
    c.reserved30 = b[30];
    c.matchOnHold = b[31];
    c.matchRoom = b[32];
    std::memcpy(c.reserved33, b + 33, sizeof c.reserved33);
    c.stake = static_cast<int32_t>(Get32(b + 36));
    std::memcpy(c.reserved40, b + 40, sizeof c.reserved40);
    c.opponentRow = b[43];
    std::memcpy(c.nickname, b + 44, kCareerNameSize);
    DecodeMatchSetup(b + 76, c.setup);
    std::memcpy(c.stream, b + 96, kGameStreamSize);
    std::memcpy(c.reserved872, b + 872, sizeof c.reserved872);
}

// The old layout matches the new one up to byte 33. After that the stake is 16 bits wide, and
// every later field lies 4 bytes earlier than in the new layout.
void ConvertOldCareer(const uint8_t* record, size_t size, cqCareer& c) {
    uint8_t in[kOldCareerSize] = {};
    std::memcpy(in, record, std::min(size, kOldCareerSize));
    // Rebuild the new byte image, then decode it like any other record.
    uint8_t b[kCareerSize] = {};
    std::memcpy(b, in, 34);
    // The old stake is sign-extended: 0xFFF6 is read as -10 and stored as 0xFFFFFFF6, while 300
    // stays 300.
    const int16_t oldStake = static_cast<int16_t>(Get16(in + 34));
    Put32(b + 36, static_cast<uint32_t>(static_cast<int32_t>(oldStake)));
    // Old bytes 36-39 become new bytes 40-43, which include the opponent row.
    std::memcpy(b + 40, in + 36, 4);
    // The nickname ends at its terminator, after at most 32 bytes; the new
    // record keeps room for its own terminator.
    const void* end = std::memchr(in + 40, 0, kCareerNameSize);
    // Without a terminator in the first 32 bytes, the name counts as 32 long.
    const size_t nameLen = end ? static_cast<const uint8_t*>(end) - (in + 40) : kCareerNameSize;
    // At most 31 bytes are copied, so new byte 75 keeps its zero. A 32-byte unterminated name
    // keeps only its first 31 characters.
    std::memcpy(b + 44, in + 40, std::min(nameLen, kCareerNameSize - 1));
    std::memcpy(b + 76, in + 72, kMatchSetupSize);
    std::memcpy(b + 96, in + 92, kGameStreamSize);
    // The converted image goes through the normal decoder, so old and new records fill cqCareer
    // the same way.
    DecodeCareer(b, kCareerSize, c);
}

void SetNewCareer(cqCareer& c) {
    // Every field is zeroed before the starting money, rating, game type and difficulty are set.
    c = cqCareer{};
    c.money = 75;
    c.rating = 1100;
    c.gameTypeIndex = 3;
    c.difficulty = kDifficultyEasy;
    // Both bytes hold the career mark that RepairCareer restores.
    c.reserved27 = 1;
    c.reserved30 = 1;
}

// Brings each field back into range and returns true when anything was altered.
bool RepairCareer(cqCareer& c) {
    bool changed = false;
    // The career mark every career is made with, so that the career is
    // known by it wherever it is read again.
    if (c.reserved27 != 1 || c.reserved30 != 1) {
        c.reserved27 = c.reserved30 = 1;
        changed = true;
    }
    changed |= Terminate(c.nickname, kCareerNameSize);
    // A game type above 5 falls back to 3, the same value SetNewCareer gives.
    changed |= Limit(c.gameTypeIndex, 5, 3);
    changed |= Limit(c.difficulty, 3, 0);
    if (c.rankBand > 5) {
        // Rather than using a fixed fallback, an out-of-range band is derived again from the
        // career's rating.
        c.rankBand = static_cast<uint8_t>(RatingBand(c.rating));
        changed = true;
    }
    // The fallback equals the maximum, so the room reached is clamped rather than reset.
    changed |= Limit(c.roomReached, kLastRoomWon, kLastRoomWon);
    changed |= Limit(c.matchRoom, kRoomCount - 1, 0);
    changed |= Limit(c.opponentRow, 5, 1);
    // This normalisation must come before the held-match check below, so that any nonzero hold is
    // tested there.
    if (c.matchOnHold > 1) {
        c.matchOnHold = 1;
        changed = true;
    }
    // A held match that cannot be resumed: drop the hold, keep the career.
    if (HeldCareerMatchDamage(c) != nullptr) {
        // Only the hold is dropped; the set-up and stream bytes stay in the record.
        c.matchOnHold = 0;
        changed = true;
    }
    return changed;
}

// Returns a short reason text when a held match cannot be resumed, and null when no match is held
// or none is found.
const char* HeldCareerMatchDamage(const cqCareer& c) {
    if (!c.matchOnHold) return nullptr;
    if (!IsValidMatchSetup(c.setup)) return "its set-up is out of range";
    // The stream's trailer names the two players again (marker 0xAA55).
    const uint8_t* t = c.stream + 712;
    // The players are checked only when the marker is present; a stream without it passes this
    // test.
    if (Get16(t) == 0xAA55 && (Get16(t + 2) > kRosterLastIndex || Get16(t + 4) > kRosterLastIndex))
        return "its players are not in the roster";
    return nullptr;
}

void cqCareerList::Clear() {
    // Every slot is reset, not just the used ones.
    for (auto& c : slots) c = cqCareer{};
    count = 0;
}

// Appends at slot `count` and returns null when the list is full. DeleteCareer shifts slots, so
// after a delete a kept pointer may refer to a different career.
cqCareer* cqCareerList::NewCareer() {
    if (count >= kMaxCareers) return nullptr;
    cqCareer& c = slots[count];
    SetNewCareer(c);
    ++count;
    return &c;
}

// Compares at most kCareerNameSize bytes and returns the first matching index, or -1. The count is
// capped because a value read from a file may exceed the slot array.
int cqCareerList::Find(const char* folded) const {
    for (uint32_t i = 0; i < std::min<uint32_t>(count, kMaxCareers); ++i)
        if (std::strncmp(slots[i].nickname, folded, kCareerNameSize) == 0) return static_cast<int>(i);
    return -1;
}

// Later careers move down one slot to keep the used slots contiguous. For example, with count 3,
// deleting 0 moves slots 1 and 2 to 0 and 1, clears slot 2, and leaves count at 2.
bool cqCareerList::DeleteCareer(uint32_t i) {
    if (i >= count) return false;
    for (uint32_t k = i; k + 1 < count; ++k) slots[k] = slots[k + 1];
    slots[count - 1] = cqCareer{};
    --count;
    return true;
}

uint8_t cqCareerList::HighestRoomReached() const {
    // An empty list yields 0.
    uint8_t highest = 0;
    for (uint32_t i = 0; i < count && i < kMaxCareers; ++i)
        highest = std::max(highest, slots[i].roomReached);
    return highest;
}

// ---------------------------------------------------------------------------
// Preferences and keys.

void EncodePrefs(const cqPrefs& p, uint8_t* out) {
    // Unwritten bytes stay zero; `out` must hold kPrefsSize bytes.
    std::memset(out, 0, kPrefsSize);
    Put16(out + 0, p.version);
    out[2] = p.qpPlayer1;
    out[3] = p.qpPlayer2;
    out[4] = p.qpPoints;
    out[5] = p.qpRace;
    out[6] = p.qpGameType;
    out[7] = p.qpKind;
    out[8] = p.qpRoom;
    out[9] = p.musicOn;
    out[10] = p.musicVolume;
    out[11] = p.reserved11;
    out[12] = p.strokeSensitivity;
    out[13] = p.careerIndex;
    out[14] = p.mapRoom;
    out[15] = p.roomGraphics;
    out[16] = p.soundVolume;
    out[17] = p.showWelcome;
    out[18] = p.userView;
    out[19] = p.adversaryView;
    out[20] = p.roomsUnlocked;
    out[21] = p.qpSaved;
    std::memcpy(out + 22, p.reserved22, 3);
    out[25] = p.reserved25;
    Put16(out + 26, p.reserved26);
    std::memcpy(out + 28, p.reserved28, 3);
    out[31] = p.reserved31;
    Put32(out + 32, p.reserved32);
    Put32(out + 36, p.renderWord);
    out[40] = p.rotate180;
    std::memcpy(out + 41, p.reserved41, sizeof p.reserved41);
}

// No range checks here; RepairPrefs applies them.
void DecodePrefs(const uint8_t* in, cqPrefs& p) {
    p.version = Get16(in + 0);
    p.qpPlayer1 = in[2];
    p.qpPlayer2 = in[3];
    p.qpPoints = in[4];
    p.qpRace = in[5];
    p.qpGameType = in[6];
    p.qpKind = in[7];
    p.qpRoom = in[8];
    p.musicOn = in[9];
    p.musicVolume = in[10];
    p.reserved11 = in[11];
    p.strokeSensitivity = in[12];
    p.careerIndex = in[13];
    p.mapRoom = in[14];
    p.roomGraphics = in[15];
    p.soundVolume = in[16];
    p.showWelcome = in[17];
    p.userView = in[18];
    p.adversaryView = in[19];
    p.roomsUnlocked = in[20];
    p.qpSaved = in[21];
    std::memcpy(p.reserved22, in + 22, 3);
    p.reserved25 = in[25];
    p.reserved26 = Get16(in + 26);
    std::memcpy(p.reserved28, in + 28, 3);
    p.reserved31 = in[31];
    p.reserved32 = Get32(in + 32);
    p.renderWord = Get32(in + 36);
    p.rotate180 = in[40];
    std::memcpy(p.reserved41, in + 41, sizeof p.reserved41);
}

// Resets the preferences only; the key table is set apart by SetDefaultKeys.
void SetDefaultPrefsOnly(cqPrefs& p) {
    p = cqPrefs{};
    p.version = kPrefsVersion;
    // Player 1 is roster record 128, the "Player 1" record; player 2 is record 0, the first
    // computer opponent.
    p.qpPlayer1 = 128;
    p.qpPlayer2 = 0;
    p.qpPoints = 50;
    p.qpRace = 5;
    p.qpGameType = 2;
    p.qpKind = 0;
    p.qpRoom = 0;
    p.musicOn = 1;
    p.musicVolume = 7;
    p.reserved11 = 1;
    p.strokeSensitivity = 5;
    p.careerIndex = 0;
    p.mapRoom = 0;
    p.roomGraphics = 1;
    p.soundVolume = 8;
    p.showWelcome = 1;
    p.userView = 0;
    p.adversaryView = 1;
    p.roomsUnlocked = 0;
    p.qpSaved = 0;
    p.reserved22[0] = 1;
    p.reserved22[1] = 2;
    p.reserved22[2] = 3;
    p.reserved25 = 0;
    p.reserved26 = 50;
    p.reserved28[0] = 1;
    p.reserved28[1] = 1;
    p.reserved28[2] = 0;
    p.reserved31 = 0;
    p.reserved32 = 0;
    p.renderWord = 0;
    p.rotate180 = 0;
}

// Applies the range checks field by field and returns true when any value was replaced.
bool RepairPrefs(cqPrefs& p) {
    bool changed = false;
    changed |= Limit(p.qpPlayer1, kRosterLastIndex, 128u);
    changed |= Limit(p.qpPlayer2, kRosterLastIndex, 0u);
    // Zero is the only rejected points goal; any nonzero value is kept.
    if (p.qpPoints == 0) {
        p.qpPoints = 50;
        changed = true;
    }
    // The race must be 1 to 15; for example, 0 or 20 becomes 5.
    if (p.qpRace == 0 || p.qpRace > 15) {
        p.qpRace = 5;
        changed = true;
    }
    changed |= Limit(p.qpGameType, 5, 2);
    changed |= Limit(p.qpKind, 3, 0);
    changed |= Limit(p.qpRoom, kRoomCount - 1, 0);
    changed |= Limit(p.musicOn, 1, 1);
    changed |= Limit(p.musicVolume, 10, 10);
    changed |= Limit(p.strokeSensitivity, 10, 10);
    // The index is checked only against the slot count, not against how many careers exist.
    changed |= Limit(p.careerIndex, kMaxCareers - 1, 0u);
    changed |= Limit(p.mapRoom, kRoomCount - 1, 0);
    changed |= Limit(p.roomGraphics, 1, 1);
    changed |= Limit(p.soundVolume, 10, 10);
    changed |= Limit(p.showWelcome, 1, 1);
    changed |= Limit(p.userView, 1, 0);
    changed |= Limit(p.adversaryView, 1, 1);
    changed |= Limit(p.roomsUnlocked, kLastRoomWon, kLastRoomWon);
    changed |= Limit(p.qpSaved, 1, 1);
    if (p.RenderMethod() > kRenderGAPI) {
        // A stored method beyond the known ones is replaced rather than clamped.
        p.SetRenderMethod(kRenderProbe);  // probe again at the next start
        changed = true;
    }
    changed |= Limit(p.rotate180, 1, 1);
    return changed;
}

void EncodeKeyTable(const cqKeyTable& k, uint8_t* out) {
    // The key table is stored as raw bytes with no conversion.
    std::memcpy(out, k.keys, kKeyTableSize);
}

void DecodeKeyTable(const uint8_t* in, cqKeyTable& k) {
    std::memcpy(k.keys, in, kKeyTableSize);
}

void SetDefaultKeys(cqKeyTable& k, const plat::GXKeyList& gx) {
    // Slots not set below stay zero.
    k = cqKeyTable{};
    k.keys[kKeySlotZipToEnd] = 13;
    // Platform key codes are truncated to their low 8 bits to fit the one-byte slots.
    k.keys[kKeySlotMenu] = static_cast<uint8_t>(gx.vkStart);
    k.keys[kKeySlotUp] = static_cast<uint8_t>(gx.vkUp);
    k.keys[kKeySlotDown] = static_cast<uint8_t>(gx.vkDown);
    k.keys[kKeySlotLeft] = static_cast<uint8_t>(gx.vkLeft);
    k.keys[kKeySlotRight] = static_cast<uint8_t>(gx.vkRight);
    k.keys[kKeySlotOverhead] = static_cast<uint8_t>(gx.vkA);
    k.keys[kKeySlotStroke] = static_cast<uint8_t>(gx.vkB);
}

void SetDefaultPrefs(cqPrefs& p, cqKeyTable& k, const plat::GXKeyList& gx) {
    SetDefaultPrefsOnly(p);
    SetDefaultKeys(k, gx);
}

// ---------------------------------------------------------------------------
// Player profiles.

void EncodeProfile(const cqPlayerProfile& p, uint8_t* out) {
    // The name fills bytes 0 to kProfileNameSize-1, and the numeric fields follow from byte 64 as
    // little-endian words, ending at byte 79.
    std::memcpy(out, p.name, kProfileNameSize);
    Put16(out + 64, p.reserved64);
    Put16(out + 66, p.reserved66);
    Put16(out + 68, p.reserved68);
    out[70] = p.rosterIndex;
    out[71] = p.reserved71;
    Put16(out + 72, p.rating);
    Put16(out + 74, p.rankIndex);
    Put16(out + 76, p.lastLow);
    Put16(out + 78, p.lastHigh);
}

void DecodeProfile(const uint8_t* in, cqPlayerProfile& p) {
    std::memcpy(p.name, in, kProfileNameSize);
    p.reserved64 = Get16(in + 64);
    p.reserved66 = Get16(in + 66);
    p.reserved68 = Get16(in + 68);
    p.rosterIndex = in[70];
    p.reserved71 = in[71];
    p.rating = Get16(in + 72);
    p.rankIndex = Get16(in + 74);
    p.lastLow = Get16(in + 76);
    p.lastHigh = Get16(in + 78);
}

void SetDefaultProfile(cqPlayerProfile& p) {
    p = cqPlayerProfile{};
    p.reserved64 = 50;
    p.reserved66 = 50;
    p.reserved68 = 0;
    // A new profile starts unlinked from the roster.
    p.rosterIndex = kUnlinkedProfile;
    p.rating = 0;
    p.rankIndex = 1200;
}

bool RepairProfile(cqPlayerProfile& p) {
    bool changed = Terminate(p.name, kProfileNameSize);
    // kUnlinkedProfile lies above the roster's range but is kept, since it marks a profile that is
    // not linked.
    if (p.rosterIndex > kRosterLastIndex && p.rosterIndex != kUnlinkedProfile) {
        p.rosterIndex = kUnlinkedProfile;
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Whole-file images.

void EncodeCareerFile(const cqCareerList& careers, uint8_t* out) {
    // Layout: the magic at byte 0, the count at byte 4, then careers of kCareerSize bytes from
    // byte 8. The count is capped at kMaxCareers.
    std::memset(out, 0, kCareerFileSize);
    const uint32_t count = std::min(careers.count, kMaxCareers);
    Put32(out + 0, kCareerFileMagic);
    Put32(out + 4, count);
    // Slots at and beyond the count are written as zero.
    for (uint32_t i = 0; i < count; ++i) EncodeCareer(careers.slots[i], out + 8 + i * kCareerSize);
}

// Layout: the preferences, then the 32-bit tag at kPrefsSize, then the key table 4 bytes later, so
// `out` must hold kPrefsSize + 4 + kKeyTableSize bytes.
void EncodePrefFile(const cqPrefs& prefs, uint32_t tag, const cqKeyTable& keys, uint8_t* out) {
    EncodePrefs(prefs, out);
    Put32(out + kPrefsSize, tag);
    EncodeKeyTable(keys, out + kPrefsSize + 4);
}

void EncodePlayersFile(const cqProfiles& profiles, uint8_t* out) {
    // All kProfileCount profiles are written back to back, kProfileSize bytes each, whether linked
    // or not.
    for (uint32_t i = 0; i < kProfileCount; ++i) EncodeProfile(profiles[i], out + i * kProfileSize);
}
