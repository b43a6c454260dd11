// Save files: defaults and golden bytes, round trips, the program-folder
// fallback, the older careers form, repair of damaged files, and random
// bytes thrown at every reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/cqSave.h"
#include "base/ssRand.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A fresh documents folder and program folder under the temporary folder.
class SaveFolders {
public:
    // mkdtemp fills in the six X characters in the pattern and creates the folder, so runs running
    // side by side get separate roots. The two subfolders play the documents folder the readers
    // try first and the program folder they fall back to.
    SaveFolders() {
        char pattern[] = "/tmp/cqx-saves-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ + "/docs");
        fs::create_directories(root_ + "/program");
        folders.documents = root_ + "/docs";
        folders.program = root_ + "/program";
    }
    // The error_code overload of remove_all reports failure through ec instead of throwing, so the
    // destructor cannot throw.
    ~SaveFolders() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Doc(const char* name) const { return folders.documents + "/" + name; }
    std::string Prog(const char* name) const { return folders.program + "/" + name; }

    // This member is public so a test can swap either folder, for example pointing the program
    // folder at a fixture or emptying it.
    cqSaveFolders folders;

private:
    std::string root_;
};

// Reads the whole file in binary. A path that cannot be opened gives an empty vector, because the
// iterators start at end of stream.
Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// trunc makes a shorter damaged copy fully replace a longer file written before it.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// These read little-endian integers. In U32 the top byte is cast before shifting by 24 so it
// cannot land in the sign bit of an int.
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Little-endian 16-bit write: the low byte goes first.
void Set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Little-endian 32-bit write: byte i takes bits 8*i to 8*i+7 of v.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Distinct, recognisable Game API keys.
plat::GXKeyList TestKeys() {
    // Every key gets its own value so a key stored in the wrong place shows up in byte compares.
    // The default-bytes table below expects 0x26 for up, which is the low byte of 0x126.
    plat::GXKeyList gx;
    gx.vkUp = 0x126;  // only the low byte is kept
    gx.vkDown = 0x28;
    gx.vkLeft = 0x25;
    gx.vkRight = 0x27;
    gx.vkStart = 0x1B;
    gx.vkA = 0xC1;
    gx.vkB = 0xC2;
    gx.vkC = 0xC3;
    return gx;
}

// Each overload fills a buffer exactly one record long, so tests compare whole records as bytes
// instead of field by field.
Bytes Encoded(const cqCareer& c) {
    Bytes b(kCareerSize);
    EncodeCareer(c, b.data());
    return b;
}
Bytes Encoded(const cqPrefs& p) {
    Bytes b(kPrefsSize);
    EncodePrefs(p, b.data());
    return b;
}
Bytes Encoded(const cqPlayerProfile& p) {
    Bytes b(kProfileSize);
    EncodeProfile(p, b.data());
    return b;
}

// Every range the readers promise.
void ExpectCareerInRange(const cqCareer& c) {
    // These are the upper bounds a loaded career must meet whatever bytes it was read from, used
    // after repairs and random input.
    EXPECT_LE(c.gameTypeIndex, 5);
    EXPECT_LE(c.difficulty, 3);
    EXPECT_LE(c.rankBand, 5);
    EXPECT_LE(c.roomReached, 6);
    EXPECT_LE(c.matchRoom, 5);
    EXPECT_LE(c.opponentRow, 5);
    EXPECT_LE(c.matchOnHold, 1);
    // The nickname buffer must contain a NUL so it can be read as a C string.
    EXPECT_NE(std::memchr(c.nickname, 0, sizeof c.nickname), nullptr);
    // The set-up is only checked when a match is held. Without a hold its bytes are not checked.
    if (c.matchOnHold) {
        EXPECT_TRUE(IsValidMatchSetup(c.setup));
    }
}

void ExpectPrefsInRange(const cqPrefs& p) {
    // Any load must leave kPrefsVersion, because a file of another version is refused and replaced
    // with defaults.
    EXPECT_EQ(p.version, kPrefsVersion);
    EXPECT_LE(p.qpPlayer1, 160);
    EXPECT_LE(p.qpPlayer2, 160);
    EXPECT_GE(p.qpPoints, 1);
    EXPECT_GE(p.qpRace, 1);
    EXPECT_LE(p.qpRace, 15);
    EXPECT_LE(p.qpGameType, 5);
    EXPECT_LE(p.qpKind, 3);
    EXPECT_LE(p.qpRoom, 5);
    EXPECT_LE(p.musicOn, 1);
    EXPECT_LE(p.musicVolume, 10);
    EXPECT_LE(p.strokeSensitivity, 10);
    EXPECT_LE(p.careerIndex, 15);
    EXPECT_LE(p.mapRoom, 5);
    EXPECT_LE(p.roomGraphics, 1);
    EXPECT_LE(p.soundVolume, 10);
    EXPECT_LE(p.showWelcome, 1);
    EXPECT_LE(p.userView, 1);
    EXPECT_LE(p.adversaryView, 1);
    EXPECT_LE(p.roomsUnlocked, 6);
    EXPECT_LE(p.qpSaved, 1);
    // RenderMethod takes the method part of renderWord. The bits above it are kept on repair, as
    // PrefsFieldsOutOfRangeAreRepaired shows.
    EXPECT_LE(p.RenderMethod(), 3u);
    EXPECT_LE(p.rotate180, 1);
}

// A career with every field set to something of its own.
cqCareer SampleCareer(int seed) {
    // SetNewCareer runs first so any field not set below holds its new-career value. The seed
    // varies several fields so the careers in one file differ.
    cqCareer c;
    SetNewCareer(c);
    // Money goes negative for seed 0 (-40), which covers the sign of the 32-bit money field.
    c.money = -40 + seed * 1000;
    c.reserved4 = 0x1234;
    c.rating = static_cast<uint16_t>(1300 + seed);
    c.matchesWon = 5;
    c.matchesPlayed = 9;
    c.reserved12[0] = 0x11;
    c.reserved12[12] = 0x22;
    // seed % 6, % 4 and % 7 keep game type in 0 to 5, difficulty in 0 to 3 and room reached in 0
    // to 6, the ranges ExpectCareerInRange allows.
    c.gameTypeIndex = static_cast<uint8_t>(seed % 6);
    c.difficulty = static_cast<uint8_t>(seed % 4);
    c.rankBand = 1;
    c.roomReached = static_cast<uint8_t>(seed % 7);
    // With a hold set, the set-up must pass IsValidMatchSetup on load, or the hold would be given
    // up.
    c.matchOnHold = 1;
    c.matchRoom = static_cast<uint8_t>(seed % 6);
    c.reserved33[2] = 0x33;
    c.stake = 15000;
    c.reserved40[1] = 0x44;
    c.opponentRow = 2;
    std::snprintf(c.nickname, sizeof c.nickname, "player %d", seed);
    // The set-up is ten 16-bit fields, 20 bytes from record offset 76. The tests read the second
    // field as game type (offset 2), the fifth as player 2 (offset 8) and the tenth as room
    // (offset 18).
    c.setup = {1, 2, 3, 160, static_cast<uint16_t>(seed), 0, 6, 1, 0, static_cast<uint16_t>(seed % 6)};
    // The stream gets a pattern, then bytes 712 to 717 get fixed values. That is 0x55 0xAA,
    // followed by two 16-bit roster indices, 160 and the seed, that the damage tests treat as the
    // trailer's players.
    for (size_t i = 0; i < kGameStreamSize; ++i) c.stream[i] = static_cast<uint8_t>(i * 13 + seed);
    c.stream[712] = 0x55;
    c.stream[713] = 0xAA;
    c.stream[714] = 160;
    c.stream[715] = 0;
    c.stream[716] = static_cast<uint8_t>(seed);
    c.stream[717] = 0;
    // Record offset 1383 is the record's last byte. Setting it makes the round trip cover the end
    // of the reserved tail.
    c.reserved872[511] = 0x55;
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// First start and golden bytes.

TEST(SaveFiles, FirstStartCreatesDefaultFiles) {
    // With both folders empty, each reader reports Missing. The bytes written for a first start
    // are compared with what a first start must produce.
    SaveFolders f;
    cqPrefs prefs;
    cqKeyTable keys;
    uint32_t tag = 0;
    // LoadPrefs reports Missing yet still writes cqPref.dat and hands back the tag 0xA7C40000.
    EXPECT_EQ(LoadPrefs(prefs, tag, keys, TestKeys(), f.folders), cqLoadResult::Missing);
    EXPECT_EQ(tag, 0xA7C40000u);

    const Bytes p = ReadFile(f.Doc("cqPref.dat"));
    // 140 bytes: 104 bytes of preferences, the 4-byte tag at 104, and 32 key bytes from 108. Tag
    // bytes 106 and 107 hold 0xC4 0xA7, which is 0xA7C40000 read little-endian.
    ASSERT_EQ(p.size(), 140u);
    // offset -> default byte, for every byte of the preferences
    Bytes expect(140, 0);
    // Key bytes at 108 + n take values from TestKeys: start 0x1B at 6, up 0x26 at 8, then down,
    // left and right, and 0xC1 and 0xC2 at 15 and 16. The value 0xC3 appears nowhere in the table.
    const std::pair<size_t, uint8_t> defaults[] = {
        {0, 0x10}, {1, 0x16}, {2, 128}, {4, 50}, {5, 5},   {6, 2},   {9, 1},  {10, 7},
        {11, 1},   {12, 5},   {15, 1},  {16, 8}, {17, 1},  {19, 1},  {22, 1}, {23, 2},
        {24, 3},   {26, 50},  {28, 1},  {29, 1}, {106, 0xC4}, {107, 0xA7},
        {108 + 5, 13}, {108 + 6, 0x1B}, {108 + 8, 0x26}, {108 + 9, 0x28}, {108 + 10, 0x25},
        {108 + 11, 0x27}, {108 + 15, 0xC1}, {108 + 16, 0xC2}};
    // Each pair is an offset and its byte. Bytes not listed stay zero.
    for (auto [at, v] : defaults) expect[at] = v;
    EXPECT_EQ(p, expect);

    cqCareerList careers;
    // On a first start the careers file is written too. It holds no careers, only the 0x55 0xAA of
    // the first word and zeros.
    EXPECT_EQ(LoadCareers(careers, prefs, f.folders), cqLoadResult::Missing);
    EXPECT_EQ(careers.count, 0u);
    Bytes c = ReadFile(f.Doc("cqCareers.dat"));
    // 22152 bytes is 8 header bytes plus 16 slots of 1384 bytes each.
    ASSERT_EQ(c.size(), 22152u);
    Bytes expectCareers(22152, 0);
    expectCareers[0] = 0x55;
    expectCareers[1] = 0xAA;
    EXPECT_EQ(c, expectCareers);

    // The profiles are written only at the first exit.
    cqProfiles profiles;
    // Unlike the other two readers, LoadPlayers on a missing file writes nothing.
    EXPECT_EQ(LoadPlayers(profiles, f.folders), cqLoadResult::Missing);
    EXPECT_FALSE(fs::exists(f.Doc("cqPlayers.dat")));
    // The profiles were only default-constructed, not passed to SetDefaultProfile. The bytes below
    // show that construction already gives the default records.
    ASSERT_TRUE(SavePlayers(profiles, f.folders));
    const Bytes pl = ReadFile(f.Doc("cqPlayers.dat"));
    // 31 profiles of 80 bytes each make 2480 bytes.
    ASSERT_EQ(pl.size(), 2480u);
    // Every record is zero except 50 at 64 and 66, rosterIndex 255 at 70, and the 16-bit 1200
    // (0xB0 0x04) at 74. The rating field at 72 stays zero.
    for (size_t r = 0; r < 31; ++r) {
        Bytes rec(pl.begin() + r * 80, pl.begin() + r * 80 + 80);
        Bytes want(80, 0);
        want[64] = 50;
        want[66] = 50;
        want[70] = 255;
        want[74] = 0xB0;  // 1200
        want[75] = 0x04;
        EXPECT_EQ(rec, want) << "profile " << r;
    }
    // Nothing was left behind but the three files.
    int entries = 0;
    // The void cast only silences the unused loop variable.
    for (auto& e : fs::directory_iterator(f.folders.documents)) (void)e, ++entries;
    // Only the three files are in the folder, with no temporary file left behind.
    EXPECT_EQ(entries, 3);
}

TEST(SaveFiles, NewCareerValuesAndBytes) {
    // NewCareer fills the next free slot and returns it, raising count.
    cqCareerList list;
    cqCareer* c = list.NewCareer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(list.count, 1u);
    const Bytes b = Encoded(*c);
    // A new career's record: money 75 at offset 0, rating 1100 (0x044C) at 6, game type 3 at 25,
    // and bytes 27 and 30 set to 1, which later tests call the career mark. Everything else is
    // zero, including the nickname.
    Bytes want(kCareerSize, 0);
    want[0] = 75;
    want[6] = 0x4C;  // 1100
    want[7] = 0x04;
    want[25] = 3;
    want[27] = 1;
    want[30] = 1;
    EXPECT_EQ(b, want);
}

// ---------------------------------------------------------------------------
// Round trips.

TEST(SaveFiles, RecordsRoundTripAtTheirOffsets) {
    // Pins fields to byte offsets: stake as U32 at 36, opponent row at 43, nickname at 44, set-up
    // from 76, stream from 96, and the tail's last byte at 1383. It then checks that decoding and
    // re-encoding gives the same bytes.
    const cqCareer c = SampleCareer(7);
    const Bytes b = Encoded(c);
    EXPECT_EQ(U32(b, 36), 15000u);
    EXPECT_EQ(b[43], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[44])), "player 7");
    EXPECT_EQ(U16(b, 76 + 6), 160);
    EXPECT_EQ(b[96], c.stream[0]);
    EXPECT_EQ(b[1383], 0x55);
    cqCareer back;
    // DecodeCareer takes a length, which lets it read short or older records.
    DecodeCareer(b.data(), b.size(), back);
    EXPECT_EQ(Encoded(back), b);

    cqPrefs p;
    // SetDefaultPrefsOnly sets the preferences without a key table.
    SetDefaultPrefsOnly(p);
    p.qpPlayer2 = 57;
    // The high bits and method 2 of renderWord come through unchanged.
    p.renderWord = 0xF0000002;
    p.rotate180 = 1;
    // reserved41[62] is byte 41 + 62 = 103. The reserved area is carried through, not zeroed.
    p.reserved41[62] = 9;
    const Bytes pb = Encoded(p);
    EXPECT_EQ(U32(pb, 36), 0xF0000002u);
    EXPECT_EQ(pb[40], 1);
    EXPECT_EQ(pb[103], 9);
    cqPrefs pback;
    DecodePrefs(pb.data(), pback);
    EXPECT_EQ(Encoded(pback), pb);

    // The profile round trip checks the rating at 72, and lastHigh:lastLow as one 32-bit word at
    // 76 (0xCAFEBEEF).
    cqPlayerProfile pr;
    SetDefaultProfile(pr);
    std::strcpy(pr.name, "Visitor");
    pr.rosterIndex = 131;
    pr.rating = 1444;
    pr.rankIndex = 2;
    pr.lastLow = 0xBEEF;
    pr.lastHigh = 0xCAFE;
    const Bytes prb = Encoded(pr);
    EXPECT_EQ(U16(prb, 72), 1444);
    EXPECT_EQ(U32(prb, 76), 0xCAFEBEEFu);
    cqPlayerProfile prback;
    DecodeProfile(prb.data(), prback);
    EXPECT_EQ(Encoded(prback), prb);
}

// Careers, preferences with keys and tag, and profiles each go through save and load, and are
// compared as encoded bytes.
TEST(SaveFiles, FilesRoundTrip) {
    SaveFolders f;
    cqCareerList careers;
    for (int i = 0; i < 3; ++i) careers.slots[i] = SampleCareer(i + 1);
    careers.count = 3;
    ASSERT_TRUE(SaveCareers(careers, f.folders));
    cqCareerList back;
    cqPrefs prefs;
    SetDefaultPrefsOnly(prefs);
    EXPECT_EQ(LoadCareers(back, prefs, f.folders), cqLoadResult::Loaded);
    ASSERT_EQ(back.count, 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Encoded(back.slots[i]), Encoded(careers.slots[i]));
    // A slot past the count reads back as an all-zero record.
    EXPECT_EQ(Encoded(back.slots[3]), Encoded(cqCareer{}));

    cqKeyTable keys;
    SetDefaultPrefs(prefs, keys, TestKeys());
    prefs.musicVolume = 3;
    prefs.SetRenderMethod(kRenderGAPI);
    keys.keys[20] = 0x41;
    // The tag is passed in on save, and LoadPrefs hands it back through its tag argument.
    ASSERT_TRUE(SavePrefs(prefs, 0xA7C40000, keys, f.folders));
    cqPrefs prefsBack;
    cqKeyTable keysBack;
    uint32_t tag = 0;
    EXPECT_EQ(LoadPrefs(prefsBack, tag, keysBack, TestKeys(), f.folders), cqLoadResult::Loaded);
    EXPECT_EQ(Encoded(prefsBack), Encoded(prefs));
    // The key tables are compared whole, so the changed key 20 must survive as well.
    EXPECT_EQ(keysBack, keys);

    cqProfiles profiles;
    for (auto& p : profiles) SetDefaultProfile(p);
    std::strcpy(profiles[4].name, "Guest");
    profiles[4].rating = 1500;
    ASSERT_TRUE(SavePlayers(profiles, f.folders));
    cqProfiles profilesBack;
    EXPECT_EQ(LoadPlayers(profilesBack, f.folders), cqLoadResult::Loaded);
    for (size_t i = 0; i < kProfileCount; ++i) EXPECT_EQ(Encoded(profilesBack[i]), Encoded(profiles[i]));
}

TEST(SaveFiles, QuickPlaySave) {
    SaveFolders f;
    // The stream holds i mod 256 through the cast. Bytes 712 to 717 are then set as a trailer
    // whose player indices, 128 and 33, match the set-up's fourth and fifth fields.
    uint8_t stream[kGameStreamSize];
    for (size_t i = 0; i < sizeof stream; ++i) stream[i] = static_cast<uint8_t>(i);
    stream[712] = 0x55;
    stream[713] = 0xAA;
    stream[714] = 128;
    stream[715] = 0;
    stream[716] = 33;
    stream[717] = 0;
    // The set-up has player 2 = 33 as the fifth field and room 4 as the tenth.
    const cqMatchSetup setup{1, 2, 3, 128, 33, 50, 7, 2, 0, 4};
    ASSERT_TRUE(SaveQuickPlayFile(stream, setup, f.folders));

    Bytes file = ReadFile(f.Doc("cqQPSave.usr"));
    // The layout is an 8-byte header, the stream from byte 8, and the set-up from 784. Zeros run
    // from 804, which is 784 plus the set-up's 20 bytes, to the end at 2892.
    ASSERT_EQ(file.size(), 2892u);
    // The first word must be 0x00101010 and the second zero.
    EXPECT_EQ(U32(file, 0), 0x00101010u);
    EXPECT_EQ(U32(file, 4), 0u);
    EXPECT_EQ(0, std::memcmp(&file[8], stream, sizeof stream));
    // The set-up's first field is at 784 and its room at 784 + 18.
    EXPECT_EQ(U16(file, 784), 1);
    EXPECT_EQ(U16(file, 784 + 18), 4);
    for (size_t i = 804; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;

    uint8_t back[kGameStreamSize] = {};
    cqMatchSetup setupBack;
    ASSERT_TRUE(LoadQuickPlayFile(back, setupBack, f.folders));
    EXPECT_EQ(0, std::memcmp(back, stream, sizeof stream));
    EXPECT_EQ(setupBack, setup);

    // Damaged copies are refused and leave the outputs alone.
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    } cases[] = {
        {"truncated", [](Bytes& b) { b.resize(2000); }},
        {"wrong magic", [](Bytes& b) { b[0] = 0x11; }},
        {"room 9", [](Bytes& b) { b[784 + 18] = 9; }},
        {"player 2 past the roster", [](Bytes& b) { b[784 + 8] = 200; }},
        {"trailer player past the roster", [](Bytes& b) { b[8 + 716] = 0xFF; }},
        {"empty", [](Bytes& b) { b.clear(); }},
    };
    // Each damaged copy must make the load return false. It must write nothing to the outputs and
    // leave unreadable empty, because the file exists and opens; it is only damaged.
    for (const Case& c : cases) {
        Bytes bad = file;
        c.damage(bad);
        WriteFile(f.Doc("cqQPSave.usr"), bad);
        // The outputs are poisoned with 0xEE and nines so any write by a failing load shows.
        uint8_t out[kGameStreamSize];
        std::memset(out, 0xEE, sizeof out);
        cqMatchSetup s{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        std::string unreadable;
        EXPECT_FALSE(LoadQuickPlayFile(out, s, f.folders, &unreadable)) << c.what;
        EXPECT_EQ(unreadable, "") << c.what << ": damaged, not unreadable";
        EXPECT_EQ(out[0], 0xEE) << c.what;
        EXPECT_EQ(s.opponentKind, 9) << c.what;
    }

    // The documents folder only, when no program folder is given.
    fs::remove(f.Doc("cqQPSave.usr"));
    // The file is removed from the documents folder and a good copy is placed in the program
    // folder only.
    WriteFile(f.Prog("cqQPSave.usr"), file);
    // An empty program path turns the fallback off, so the load fails as missing.
    cqSaveFolders docsOnly{f.folders.documents, ""};
    std::string unreadable;
    EXPECT_FALSE(LoadQuickPlayFile(back, setupBack, docsOnly, &unreadable));
    EXPECT_EQ(unreadable, "") << "missing, not unreadable";
    // With the program folder given, the copy there is found.
    EXPECT_TRUE(LoadQuickPlayFile(back, setupBack, f.folders));
}

// ---------------------------------------------------------------------------
// Program-folder fallback and the older careers form.

TEST(SaveFiles, OldCareersFromProgramFolderConvert) {
    SaveFolders f;
    // The fixture folder stands in as the program folder, and the documents folder is empty. An
    // older-form file is reported Repaired even when undamaged.
    f.folders.program = std::string(CQX_TEST_FIXTURES) + "/saves/old-careers";
    cqCareerList careers;
    cqPrefs prefs;
    SetDefaultPrefsOnly(prefs);
    EXPECT_EQ(LoadCareers(careers, prefs, f.folders), cqLoadResult::Repaired);
    // The older form is a 4-byte count followed by records of kOldCareerSize each. The fixture
    // holds two of them.
    ASSERT_EQ(careers.count, 2u);

    const cqCareer& a = careers.slots[0];
    EXPECT_EQ(a.money, 1234);
    EXPECT_EQ(a.rating, 1350);
    EXPECT_EQ(a.matchesWon, 7);
    EXPECT_EQ(a.matchesPlayed, 12);
    EXPECT_EQ(a.gameTypeIndex, 1);
    EXPECT_EQ(a.difficulty, 2);
    EXPECT_EQ(a.roomReached, 3);
    EXPECT_EQ(a.matchOnHold, 1);
    EXPECT_EQ(a.matchRoom, 2);
    EXPECT_EQ(a.stake, 2500);
    EXPECT_EQ(a.reserved40[0], 0xA1);
    EXPECT_EQ(a.opponentRow, 3);
    EXPECT_STREQ(a.nickname, "old timer");
    EXPECT_EQ(a.setup, (cqMatchSetup{1, 1, 2, 160, 57, 0, 6, 1, 0, 2}));
    EXPECT_EQ(a.stream[0], 3);
    EXPECT_EQ(a.stream[1], 10);
    EXPECT_EQ(a.stream[712], 0x55);
    EXPECT_EQ(a.reserved872[0], 0);

    const cqCareer& b = careers.slots[1];
    // The older stake is 16-bit and is sign-extended to -5. It is saved below as 0xFFFFFFFB.
    EXPECT_EQ(b.stake, -5);  // the old i16 is sign-extended
    EXPECT_EQ(b.matchOnHold, 0);
    EXPECT_EQ(b.gameTypeIndex, 5);
    // A 32-byte name with no terminator keeps 31 characters.
    EXPECT_STREQ(b.nickname, "abcdefghijklmnopqrstuvwxyz01234");
    EXPECT_EQ(b.stream[0], 11);

    // roomsUnlocked is raised to the highest roomReached among the loaded careers, here 3 from the
    // first one.
    EXPECT_EQ(prefs.roomsUnlocked, 3);

    // The next save writes the current form, into the documents folder only.
    const Bytes original = ReadFile(f.folders.program + "/cqCareers.dat");
    // The program folder's file is read before this save so it can be shown to be untouched
    // afterwards.
    ASSERT_TRUE(SaveCareers(careers, f.folders));
    const Bytes saved = ReadFile(f.Doc("cqCareers.dat"));
    ASSERT_EQ(saved.size(), 22152u);
    // The save writes the current form: first word 0xAA55, count 2, then the 1384-byte slots.
    EXPECT_EQ(U32(saved, 0), 0xAA55u);
    EXPECT_EQ(U32(saved, 4), 2u);
    EXPECT_EQ(U32(saved, 8 + 36), 2500u);
    // The second career's stake is at 8 + 1384 + 36.
    EXPECT_EQ(U32(saved, 8 + kCareerSize + 36), 0xFFFFFFFBu);
    EXPECT_EQ(ReadFile(f.folders.program + "/cqCareers.dat"), original);
}

TEST(SaveFiles, ReadersFallBackToProgramFolder) {
    SaveFolders f;
    // Initial files in the program folder.
    cqPrefs prefs;
    cqKeyTable keys;
    SetDefaultPrefs(prefs, keys, TestKeys());
    prefs.soundVolume = 2;
    // Saving with the program folder as the documents folder puts the starting files there.
    cqSaveFolders programAsDocs{f.folders.program, ""};
    ASSERT_TRUE(SavePrefs(prefs, 0xA7C40000, keys, programAsDocs));
    cqProfiles profiles;
    for (auto& p : profiles) SetDefaultProfile(p);
    std::strcpy(profiles[0].name, "Starter");
    ASSERT_TRUE(SavePlayers(profiles, programAsDocs));

    cqPrefs loaded;
    cqKeyTable loadedKeys;
    uint32_t tag = 0;
    // The documents folder has no files, so both loads take the program folder's files and report
    // Loaded.
    EXPECT_EQ(LoadPrefs(loaded, tag, loadedKeys, TestKeys(), f.folders), cqLoadResult::Loaded);
    EXPECT_EQ(loaded.soundVolume, 2);
    cqProfiles loadedProfiles;
    EXPECT_EQ(LoadPlayers(loadedProfiles, f.folders), cqLoadResult::Loaded);
    EXPECT_STREQ(loadedProfiles[0].name, "Starter");
    // Nothing needed repair, so nothing was written.
    EXPECT_FALSE(fs::exists(f.Doc("cqPref.dat")));

    // The documents folder wins when it has the file.
    prefs.soundVolume = 9;
    // Once the documents folder has its own cqPref.dat, that file wins over the program folder's.
    ASSERT_TRUE(SavePrefs(prefs, 0xA7C40000, keys, f.folders));
    EXPECT_EQ(LoadPrefs(loaded, tag, loadedKeys, TestKeys(), f.folders), cqLoadResult::Loaded);
    EXPECT_EQ(loaded.soundVolume, 9);
}

// A file of the documents folder that is there but cannot be read (here a
// folder in its place) is unreadable, not missing: the readers give the
// defaults, write nothing over it, and do not take the program folder's
// file instead; the start-up check names it. A program folder's file that
// cannot be read is passed over as missing.
TEST(SaveFiles, FileThatCannotBeReadIsNotMissingAndNothingIsWrittenOverIt) {
    // Each save-file name is made into a directory in the documents folder. The program folder
    // gets a 64-byte file of sevens under the same name.
    SaveFolders f;
    const char* const names[] = {kPrefFileName, kCareerFileName, kPlayersFileName, kQuickPlayFileName};
    std::string why;
    // With no files anywhere, the start-up check names nothing.
    EXPECT_EQ(FindUnreadableSaveFile(f.folders, why), nullptr);
    for (const char* name : names) {
        fs::create_directories(f.Doc(name));
        WriteFile(f.Prog(name), Bytes(64, 7));
    }
    cqPrefs prefs;
    cqKeyTable keys;
    uint32_t tag = 0;
    cqLoadNotes notes;
    EXPECT_EQ(LoadPrefs(prefs, tag, keys, TestKeys(), f.folders, &notes), cqLoadResult::Unreadable);
    // notes.unreadable carries the system's text for the error.
    EXPECT_EQ(notes.unreadable, "Is a directory");
    cqPrefs defaults;
    cqKeyTable defaultKeys;
    SetDefaultPrefs(defaults, defaultKeys, TestKeys());
    Bytes got(kPrefsSize), want(kPrefsSize);
    EncodePrefs(prefs, got.data());
    EncodePrefs(defaults, want.data());
    // The preferences equal the defaults byte for byte, not anything taken from the program
    // folder's file.
    EXPECT_EQ(got, want);
    cqCareerList careers;
    // A career is added beforehand so the test can show the load clears the list down to zero.
    careers.NewCareer();
    notes = cqLoadNotes{};
    EXPECT_EQ(LoadCareers(careers, prefs, f.folders, &notes), cqLoadResult::Unreadable);
    EXPECT_EQ(careers.count, 0u);
    EXPECT_EQ(notes.unreadable, "Is a directory");
    cqProfiles profiles;
    notes = cqLoadNotes{};
    EXPECT_EQ(LoadPlayers(profiles, f.folders, &notes), cqLoadResult::Unreadable);
    EXPECT_EQ(notes.unreadable, "Is a directory");
    uint8_t stream[kGameStreamSize];
    cqMatchSetup setup;
    std::string unreadable;
    EXPECT_FALSE(LoadQuickPlayFile(stream, setup, f.folders, &unreadable));
    EXPECT_EQ(unreadable, "Is a directory");
    // The documents folder still holds only the four directories. Nothing was written over them or
    // beside them.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(f.folders.documents)) {
        EXPECT_TRUE(e.is_directory()) << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, 4u);

    const char* named = FindUnreadableSaveFile(f.folders, why);
    ASSERT_NE(named, nullptr);
    // Only one file is named, and the preferences file comes first.
    EXPECT_STREQ(named, kPrefFileName);
    EXPECT_EQ(why, "Is a directory");

    // In the program folder only: as if not there.
    for (const char* name : names) {
        // The documents entries are cleared and the directories now stand in the program folder.
        // There they count as missing, not unreadable.
        fs::remove_all(f.Doc(name));
        fs::remove(f.Prog(name));
        fs::create_directories(f.Prog(name));
    }
    EXPECT_EQ(FindUnreadableSaveFile(f.folders, why), nullptr);
    EXPECT_EQ(LoadPlayers(profiles, f.folders), cqLoadResult::Missing);
}

// ---------------------------------------------------------------------------
// Preference repair.

TEST(SaveFiles, PrefsVersionTagAndSizeRepair) {
    SaveFolders f;
    cqPrefs prefs;
    cqKeyTable keys;
    SetDefaultPrefs(prefs, keys, TestKeys());
    prefs.soundVolume = 3;
    // The keys are set to 0x30 through 0x4F so that kept keys can be told from the defaults.
    for (int i = 0; i < 32; ++i) keys.keys[i] = static_cast<uint8_t>(0x30 + i);
    Bytes good(140);
    // EncodePrefFile writes the whole 140-byte file: preferences, tag and keys.
    EncodePrefFile(prefs, 0xA7C40000, keys, good.data());

    cqKeyTable defaultKeys;
    SetDefaultKeys(defaultKeys, TestKeys());

    // Another version is Refused and everything becomes defaults. A tag whose upper half is wrong
    // is Repaired, with the preferences kept, the keys reset and the tag restored. A different low
    // half loads as is. A cut before the tag refuses; a cut after it keeps the preferences but not
    // the keys. Extra bytes are dropped and keys kept.
    struct Case {
        const char* what;
        void (*make)(Bytes&);
        cqLoadResult result;
        uint8_t soundVolume;  // 3 kept, 8 default
        bool keysKept;
        uint32_t tag;
    } cases[] = {
        {"as written", [](Bytes&) {}, cqLoadResult::Loaded, 3, true, 0xA7C40000},
        {"another version", [](Bytes& b) { b[0] = 0x0F; }, cqLoadResult::Refused, 8, false, 0xA7C40000},
        {"wrong tag", [](Bytes& b) { b[107] = 0x12; }, cqLoadResult::Repaired, 3, false, 0xA7C40000},
        {"tag with a low half", [](Bytes& b) { b[104] = 0x34; b[105] = 0x12; }, cqLoadResult::Loaded, 3, true,
         0xA7C41234},
        {"cut in the preferences", [](Bytes& b) { b.resize(50); }, cqLoadResult::Refused, 8, false, 0xA7C40000},
        {"cut in the tag", [](Bytes& b) { b.resize(106); }, cqLoadResult::Repaired, 3, false, 0xA7C40000},
        {"cut in the keys", [](Bytes& b) { b.resize(120); }, cqLoadResult::Repaired, 3, false, 0xA7C40000},
        {"too long", [](Bytes& b) { b.resize(300, 0x77); }, cqLoadResult::Repaired, 3, true, 0xA7C40000},
        {"empty", [](Bytes& b) { b.clear(); }, cqLoadResult::Refused, 8, false, 0xA7C40000},
    };
    // Each case is written, loaded, and checked for result, sound volume, keys and tag.
    for (const Case& c : cases) {
        Bytes file = good;
        c.make(file);
        WriteFile(f.Doc("cqPref.dat"), file);
        cqPrefs p;
        cqKeyTable k;
        uint32_t tag = 0;
        EXPECT_EQ(LoadPrefs(p, tag, k, TestKeys(), f.folders), c.result) << c.what;
        EXPECT_EQ(p.soundVolume, c.soundVolume) << c.what;
        EXPECT_EQ(k, c.keysKept ? keys : defaultKeys) << c.what;
        EXPECT_EQ(tag, c.tag) << c.what;
        // A repaired file is written back whole at once; a sound one is left.
        const Bytes after = ReadFile(f.Doc("cqPref.dat"));
        // A Loaded file is left byte for byte as it was. Any other result rewrites it as the 140
        // bytes of what was loaded.
        if (c.result == cqLoadResult::Loaded) {
            EXPECT_EQ(after, file) << c.what;
        } else {
            Bytes want(140);
            EncodePrefFile(p, tag, k, want.data());
            EXPECT_EQ(after, want) << c.what;
        }
    }

    // The low half of the tag survives the next save.
    Bytes withLow = good;
    // The tag's low half is set to 7. Loading and saving must carry it through to bytes 104 to
    // 107.
    Set32(withLow, 104, 0xA7C40007);
    WriteFile(f.Doc("cqPref.dat"), withLow);
    cqPrefs p;
    cqKeyTable k;
    uint32_t tag = 0;
    LoadPrefs(p, tag, k, TestKeys(), f.folders);
    ASSERT_TRUE(SavePrefs(p, tag, k, f.folders));
    EXPECT_EQ(U32(ReadFile(f.Doc("cqPref.dat")), 104), 0xA7C40007u);
}

// One byte at a time is set out of range. Each load must report Repaired, and the value after
// repair must show both in memory and in the rewritten file.
TEST(SaveFiles, PrefsFieldsOutOfRangeAreRepaired) {
    SaveFolders f;
    cqPrefs prefs;
    cqKeyTable keys;
    SetDefaultPrefs(prefs, keys, TestKeys());
    Bytes good(140);
    // Some fields go back to their default: at offset 2, 200 becomes 128, the default byte there.
    // Others go to their top: at offset 10, 11 becomes 10, though the default is 7.
    EncodePrefFile(prefs, 0xA7C40000, keys, good.data());

    // offset, stored value, value after loading
    const struct {
        size_t at;
        uint8_t bad, repaired;
    } cases[] = {
        {2, 200, 128},  {3, 161, 0},  {4, 0, 50},   {5, 0, 5},    {5, 16, 5},  {6, 6, 2},
        {7, 4, 0},      {8, 6, 0},    {9, 2, 1},    {10, 11, 10}, {12, 99, 10}, {13, 16, 0},
        {14, 9, 0},     {15, 3, 1},   {16, 255, 10}, {17, 7, 1},  {18, 2, 0},  {19, 5, 1},
        {20, 7, 6},     {21, 3, 1},   {36, 5, 0},   {36, 7, 0},   {40, 2, 1},
    };
    // Each case starts from the good file with only its one byte changed.
    for (const auto& c : cases) {
        Bytes file = good;
        file[c.at] = c.bad;
        WriteFile(f.Doc("cqPref.dat"), file);
        cqPrefs p;
        cqKeyTable k;
        uint32_t tag = 0;
        EXPECT_EQ(LoadPrefs(p, tag, k, TestKeys(), f.folders), cqLoadResult::Repaired) << c.at;
        ExpectPrefsInRange(p);
        EXPECT_EQ(Encoded(p)[c.at], c.repaired) << c.at;
        EXPECT_EQ(ReadFile(f.Doc("cqPref.dat"))[c.at], c.repaired) << c.at;
    }
    // The bits above the render method are kept.
    Bytes file = good;
    // Method part 6 is out of range and is reset to 0, while the upper 16 bits survive: 0xABCD0006
    // becomes 0xABCD0000.
    Set32(file, 36, 0xABCD0006);
    WriteFile(f.Doc("cqPref.dat"), file);
    cqPrefs p;
    cqKeyTable k;
    uint32_t tag = 0;
    LoadPrefs(p, tag, k, TestKeys(), f.folders);
    EXPECT_EQ(p.renderWord, 0xABCD0000u);
}

// ---------------------------------------------------------------------------
// Career list operations and career-file repair.

TEST(SaveFiles, NewAndDeleteCareers) {
    // DeleteCareer shifts the later careers down one slot and zeroes the slot that frees up.
    cqCareerList list;
    for (int i = 0; i < 3; ++i) {
        cqCareer* c = list.NewCareer();
        ASSERT_NE(c, nullptr);
        std::snprintf(c->nickname, sizeof c->nickname, "c%d", i);
    }
    EXPECT_TRUE(list.DeleteCareer(0));
    EXPECT_EQ(list.count, 2u);
    EXPECT_STREQ(list.slots[0].nickname, "c1");
    EXPECT_STREQ(list.slots[1].nickname, "c2");
    EXPECT_EQ(Encoded(list.slots[2]), Encoded(cqCareer{}));

    // An index past the careers changes nothing.
    EXPECT_FALSE(list.DeleteCareer(2));
    // Index 2 already equals the count, so it and 99 both return false and leave the list alone.
    EXPECT_FALSE(list.DeleteCareer(99));
    EXPECT_EQ(list.count, 2u);
    EXPECT_STREQ(list.slots[1].nickname, "c2");

    // Sixteen slots and no more.
    while (list.count < 16) ASSERT_NE(list.NewCareer(), nullptr);
    // Once all 16 slots are used, NewCareer returns null. Deleting one makes room again.
    EXPECT_EQ(list.NewCareer(), nullptr);
    EXPECT_EQ(list.count, 16u);
    EXPECT_TRUE(list.DeleteCareer(15));
    EXPECT_NE(list.NewCareer(), nullptr);
}

// roomsUnlocked follows the highest roomReached in the list, here 3 from the pair 3 and 1. It is
// only ever raised: a value of 5 stays 5.
TEST(SaveFiles, RoomsUnlockedFollowsCareersUp) {
    SaveFolders f;
    cqCareerList list;
    for (const uint8_t reached : {3, 1}) {
        cqCareer* c = list.NewCareer();
        c->roomReached = reached;
        std::snprintf(c->nickname, sizeof c->nickname, "room %d", reached);
    }
    ASSERT_TRUE(SaveCareers(list, f.folders));
    cqPrefs prefs;
    SetDefaultPrefsOnly(prefs);
    cqCareerList back;
    LoadCareers(back, prefs, f.folders);
    EXPECT_EQ(prefs.roomsUnlocked, 3);
    prefs.roomsUnlocked = 5;
    LoadCareers(back, prefs, f.folders);
    EXPECT_EQ(prefs.roomsUnlocked, 5);  // never lowered
}

TEST(SaveFiles, DamagedCareerFilesAreRepaired) {
    SaveFolders f;
    cqCareerList list;
    // Sixteen sample careers fill every slot, so each cut point falls inside a career.
    for (int i = 0; i < 16; ++i) list.slots[i] = SampleCareer(i + 1);
    list.count = 16;
    Bytes good(kCareerFileSize);
    EncodeCareerFile(list, good.data());
    // slot1 is where the second career starts: 8 + 1384 = 1392.
    const size_t slot1 = 8 + kCareerSize;

    // A career is kept when its used bytes arrived. A cut 900 bytes into the third slot keeps
    // three careers, because the reserved tail starts at 872; a cut at 500 keeps two. 3000 bytes
    // is 8 + 2*1384 + 224, so two. Under four bytes the file is refused.
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        cqLoadResult result;
        uint32_t count;
    } cases[] = {
        {"count 200", [](Bytes& b) { Set32(b, 4, 200); }, cqLoadResult::Repaired, 16},
        {"bad first word, right size", [](Bytes& b) { Set32(b, 0, 0x1234); }, cqLoadResult::Repaired, 16},
        {"cut in the third slot's reserved tail",
         [](Bytes& b) { b.resize(8 + 2 * kCareerSize + 900); }, cqLoadResult::Repaired, 3},
        {"cut in the third slot's stream", [](Bytes& b) { b.resize(8 + 2 * kCareerSize + 500); },
         cqLoadResult::Repaired, 2},
        {"count only", [](Bytes& b) { b.resize(8); }, cqLoadResult::Repaired, 0},
        {"two bytes", [](Bytes& b) { b.resize(2); }, cqLoadResult::Refused, 0},
        {"too long", [](Bytes& b) { b.resize(30000, 0x5A); }, cqLoadResult::Repaired, 16},
        {"first word huge, cut in the third slot",
         [](Bytes& b) { b.resize(3000); Set32(b, 0, 0x7FFFFFFF); }, cqLoadResult::Repaired, 2},
    };
    // Each case checks result, count and ranges, and that loading did not write the file.
    for (const Case& c : cases) {
        Bytes file = good;
        c.damage(file);
        WriteFile(f.Doc("cqCareers.dat"), file);
        cqCareerList back;
        cqPrefs prefs;
        SetDefaultPrefsOnly(prefs);
        EXPECT_EQ(LoadCareers(back, prefs, f.folders), c.result) << c.what;
        EXPECT_EQ(back.count, c.count) << c.what;
        for (uint32_t i = 0; i < back.count; ++i) ExpectCareerInRange(back.slots[i]);
        // Loading repairs in memory; the file stays as it was until the next save.
        EXPECT_EQ(ReadFile(f.Doc("cqCareers.dat")), file) << c.what;
    }

    // Fields out of range, one slot at a time. offset in the slot, bad value,
    // field after loading (through the record's bytes), hold kept.
    const struct {
        size_t at;
        uint8_t bad, repaired;
        bool holdKept;
    } fields[] = {
        {25, 6, 3, true},    {26, 4, 0, true},   {28, 9, 1, true},  {29, 7, 6, true},
        {31, 5, 1, true},    {32, 9, 0, true},   {43, 6, 1, true},
        {76 + 18, 9, 9, false},   // held set-up's room 9
        {76 + 2, 6, 6, false},    // held set-up's game type 6
        {76 + 8, 161, 161, false},  // held set-up's player 2 past the roster
        {96 + 714, 0xFF, 0xFF, false},  // trailer's player 1 past the roster
    };
    // Each row changes one byte of career 2. Fields out of range are set right and the hold is
    // kept. A bad held set-up or trailer gives up the hold, leaves the stored byte as it was, and
    // gives a reason in the note.
    for (const auto& fc : fields) {
        Bytes file = good;
        file[slot1 + fc.at] = fc.bad;
        WriteFile(f.Doc("cqCareers.dat"), file);
        cqCareerList back;
        cqPrefs prefs;
        SetDefaultPrefsOnly(prefs);
        cqLoadNotes notes;
        EXPECT_EQ(LoadCareers(back, prefs, f.folders, &notes), cqLoadResult::Repaired) << fc.at;
        if (fc.holdKept)
            EXPECT_EQ(notes.damage, "fields out of range in the career of slot 2 are set right") << fc.at;
        else
            EXPECT_TRUE(notes.damage.starts_with("the held match of career 2 cannot be resumed (") &&
                        notes.damage.ends_with("); it is given up"))
                << fc.at << ": " << notes.damage;
        ASSERT_EQ(back.count, 16u);
        ExpectCareerInRange(back.slots[1]);
        // The repaired byte is checked through the re-encoded record at the same offset.
        EXPECT_EQ(Encoded(back.slots[1])[fc.at], fc.repaired) << fc.at;
        // Whether the hold survives must match the row.
        EXPECT_EQ(back.slots[1].matchOnHold != 0, fc.holdKept) << fc.at;
        // The other careers are untouched.
        EXPECT_EQ(Encoded(back.slots[0]), Encoded(list.slots[0]));
    }

    // A nickname without a terminator keeps its first 31 characters.
    Bytes file = good;
    // 32 bytes of 'x' with no terminator, in career 2's nickname.
    std::memset(&file[slot1 + 44], 'x', 32);
    // This write is replaced by the next one, which carries both damages.
    WriteFile(f.Doc("cqCareers.dat"), file);
    // Two careers set right are named together.
    file[slot1 + kCareerSize + 26] = 9;
    WriteFile(f.Doc("cqCareers.dat"), file);
    cqCareerList back;
    cqPrefs prefs;
    SetDefaultPrefsOnly(prefs);
    cqLoadNotes notes;
    EXPECT_EQ(LoadCareers(back, prefs, f.folders, &notes), cqLoadResult::Repaired);
    EXPECT_EQ(std::string(back.slots[1].nickname), std::string(31, 'x'));
    // Careers set right in two slots are named in one sentence, listing slots 2 and 3.
    EXPECT_EQ(notes.damage, "fields out of range in the careers of slots 2, 3 are set right");
}

// A careers file whose count word cannot be right: the list is the careers
// that arrived whole, each as saved and in its order, never more (no blank
// rows from empty slots) and never fewer, and the damage is said.
TEST(SaveFiles, CareerCountThatCannotBeRightListsTheWholeCareers) {
    SaveFolders f;
    cqCareerList list;
    for (int i = 0; i < 3; ++i) list.slots[i] = SampleCareer(i + 1);
    list.count = 3;
    Bytes good(kCareerFileSize);
    EncodeCareerFile(list, good.data());
    const struct {
        const char* what;
        void (*damage)(Bytes&);
        // A kept entry of -1 means the career is listed but its bytes are not compared.
        std::vector<int> kept;  // the saved careers listed, in order
        bool said;
    } cases[] = {
        {"as saved", [](Bytes&) {}, {0, 1, 2}, false},
        {"count of four letters", [](Bytes& b) { Set32(b, 4, 0x41414141); }, {0, 1, 2}, true},
        {"count 16", [](Bytes& b) { Set32(b, 4, 16); }, {0, 1, 2}, true},
        {"count 5", [](Bytes& b) { Set32(b, 4, 5); }, {0, 1, 2}, true},
        {"count 1", [](Bytes& b) { Set32(b, 4, 1); }, {0, 1, 2}, true},
        {"count 0", [](Bytes& b) { Set32(b, 4, 0); }, {0, 1, 2}, true},
        {"count 17, first word gone too",
         [](Bytes& b) { Set32(b, 0, 0); Set32(b, 4, 17); }, {0, 1, 2}, true},
        {"second slot wiped", [](Bytes& b) { std::fill_n(&b[8 + kCareerSize], kCareerSize, 0); }, {0, 2}, true},
        {"cut in the third career",
         [](Bytes& b) { b.resize(8 + 2 * kCareerSize + 500); }, {0, 1}, true},
        {"count 9, cut in the third career",
         [](Bytes& b) { Set32(b, 4, 9); b.resize(8 + 2 * kCareerSize + 500); }, {0, 1}, true},
        {"old form counting more than it holds",
         [](Bytes& b) {
             // The older fixture with its count, the first word in that form, set to 40. Its two
             // records are listed but not compared here.
             b = ReadFile(std::string(CQX_TEST_FIXTURES) + "/saves/old-careers/cqCareers.dat");
             Set32(b, 0, 40);
         },
         {-1, -1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file);
        WriteFile(f.Doc("cqCareers.dat"), file);
        cqCareerList back;
        cqPrefs prefs;
        SetDefaultPrefsOnly(prefs);
        cqLoadNotes notes;
        const cqLoadResult result = LoadCareers(back, prefs, f.folders, &notes);
        // The result is Repaired when damage is reported or the size is wrong, and Loaded
        // otherwise.
        EXPECT_EQ(result, c.said || file.size() != kCareerFileSize ? cqLoadResult::Repaired : cqLoadResult::Loaded);
        ASSERT_EQ(back.count, c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            if (c.kept[i] >= 0) {
                EXPECT_EQ(Encoded(back.slots[i]), Encoded(list.slots[c.kept[i]])) << i;
            }
        }
        // Slots past the list must be all-zero records.
        for (size_t i = c.kept.size(); i < kMaxCareers; ++i)
            EXPECT_EQ(Encoded(back.slots[i]), Encoded(cqCareer{})) << i;
        // The older form's count is its first word, the current form's the word at 4; c.what[0] ==
        // 'o' picks the older row. The count sentence must end the note.
        if (c.said) {
            // The count is said last, after any damage to the first word or the size.
            const std::string count = "it counts " + std::to_string(U32(file, c.what[0] == 'o' ? 0 : 4)) +
                                      " careers where it holds " + std::to_string(c.kept.size()) +
                                      " whole careers; those " + std::to_string(c.kept.size()) + " are kept";
            EXPECT_TRUE(notes.damage.size() >= count.size() &&
                        notes.damage.compare(notes.damage.size() - count.size(), count.size(), count) == 0)
                << notes.damage;
        } else {
            EXPECT_EQ(notes.damage, "");
        }
    }
}

// `file` written as the careers file and read back with the preferences at
// their defaults, with what the reading said of it.
struct CareersRead {
    cqLoadResult result;
    cqCareerList list;
    cqLoadNotes notes;
};
// Writes the bytes as the careers file, loads them with default preferences, and returns result,
// list and notes together.
static CareersRead ReadCareersFile(const SaveFolders& f, const Bytes& file) {
    WriteFile(f.Doc("cqCareers.dat"), file);
    cqPrefs prefs;
    SetDefaultPrefsOnly(prefs);
    // {} starts the result and notes empty, so leftovers from a previous call cannot show.
    CareersRead r{};
    r.result = LoadCareers(r.list, prefs, f.folders, &r.notes);
    return r;
}

// A careers file with two kinds of damage at once: a first word other
// than 0xAA55 and a size other than 22152. Every career that arrived whole
// is kept and listed, as saved and in order, none is made up out of bytes
// read as the other form, the damage is said, and a career made afterwards
// is saved beside them.
TEST(SaveFiles, DoubleDamageKeepsEveryWholeCareer) {
    SaveFolders f;
    cqCareerList list;
    for (int i = 0; i < 3; ++i) list.slots[i] = SampleCareer(i + 1);
    // Career 2 has no hold, so the rows mix careers with and without a held match.
    list.slots[1].matchOnHold = 0;  // two held matches and a career without one
    list.count = 3;
    Bytes good(kCareerFileSize);
    EncodeCareerFile(list, good.data());
    // A career as kept: everything before its reserved tail, which a cut
    // in the tail takes.
    const auto used = [](const cqCareer& c) {
        Bytes b = Encoded(c);
        b.resize(kCareerUsedSize);
        return b;
    };

    const struct {
        const char* what;
        uint32_t first;
    } words[] = {{"first word zeroed", 0}, {"one bit of the first word flipped", 0xAA55 ^ 0x10},
                 {"high bit of the first word flipped", 0xAA55 | 0x80000000u},
                 {"first word set large", 0x7FFFFFFF}, {"first word of all ones", 0xFFFFFFFF},
                 {"first word set to an older count", 3}};
    struct Size {
        std::string what;
        size_t size;
        std::vector<int> kept;
    };
    // The sizes cover each cut point with the careers that survive it. The older size 4 + 3*868 =
    // 2608 is 8 + 1384 + 1216, which is past the second career's 872 used bytes, so two careers
    // are kept.
    std::vector<Size> sizes = {
        {"cut short after the careers", 8 + 3 * kCareerSize + 100, {0, 1, 2}},
        {"cut in the unused slots", 8 + 9 * kCareerSize + 7, {0, 1, 2}},
        {"cut in the third career's reserved tail", 8 + 2 * kCareerSize + 900, {0, 1, 2}},
        {"cut in the third career", 8 + 2 * kCareerSize + 500, {0, 1}},
        {"cut in the first career", 8 + 300, {}},
        {"4 KiB added", kCareerFileSize + 4096, {0, 1, 2}},
        {"one byte added", kCareerFileSize + 1, {0, 1, 2}},
        {"cut to an older file's size", 4 + 3 * kOldCareerSize, {0, 1}},
    };
    // Files of 0 to 7 bytes hold no career at all.
    for (size_t n = 0; n <= 7; ++n) sizes.push_back({"cut to " + std::to_string(n) + " bytes", n, {}});

    for (const auto& w : words) {
        for (const Size& sz : sizes) {
            // A first word of 3 with a size of exactly three older records is
            // an older file as written (OlderFileAsWrittenIsReadWhole).
            if (w.first == 3 && sz.size == 4 + 3 * kOldCareerSize) continue;
            SCOPED_TRACE(std::string(w.what) + ", " + sz.what);
            Bytes file = good;
            Set32(file, 0, w.first);
            // Growing the file pads with 0x5A, so the added bytes are not zeros.
            file.resize(sz.size, 0x5A);
            CareersRead read = ReadCareersFile(f, file);
            cqCareerList& back = read.list;
            const cqLoadNotes& notes = read.notes;
            // Under four bytes there is no first word to read, and the file is refused.
            EXPECT_EQ(read.result, sz.size < 4 ? cqLoadResult::Refused : cqLoadResult::Repaired);
            ASSERT_EQ(back.count, sz.kept.size());
            for (size_t i = 0; i < sz.kept.size(); ++i)
                EXPECT_EQ(used(back.slots[i]), used(list.slots[sz.kept[i]])) << i;
            for (size_t i = sz.kept.size(); i < kMaxCareers; ++i)
                EXPECT_EQ(Encoded(back.slots[i]), Encoded(cqCareer{})) << i;
            // Named: the size always, the first word whenever there is one.
            EXPECT_NE(notes.damage.find(sz.size < kCareerFileSize ? "cut short to " + std::to_string(sz.size)
                                                                  : "bytes longer than 22152"),
                      std::string::npos)
                << notes.damage;
            // The first word is named whenever four bytes exist. %X prints it in upper-case hex
            // without leading zeros.
            if (sz.size >= 4) {
                char word[32];
                std::snprintf(word, sizeof word, "its first word is 0x%X", w.first);
                EXPECT_NE(notes.damage.find(word), std::string::npos) << notes.damage;
            }

            // A career made now is saved beside the ones kept.
            cqCareer* made = back.NewCareer();
            ASSERT_NE(made, nullptr);
            std::snprintf(made->nickname, sizeof made->nickname, "newcomer");
            ASSERT_TRUE(SaveCareers(back, f.folders));
            cqCareerList again;
            cqPrefs prefs;
            SetDefaultPrefsOnly(prefs);
            EXPECT_EQ(LoadCareers(again, prefs, f.folders), cqLoadResult::Loaded);
            ASSERT_EQ(again.count, sz.kept.size() + 1);
            for (size_t i = 0; i < sz.kept.size(); ++i)
                EXPECT_EQ(used(again.slots[i]), used(list.slots[sz.kept[i]])) << i;
            EXPECT_STREQ(again.slots[sz.kept.size()].nickname, "newcomer");
            // Stops after the first failing combination so the output stays short.
            if (HasFailure()) return;  // one failing row tells enough
        }
    }
}

// Older files: as written they are read silently; damaged, each record that
// arrived whole is kept and the damage is said, and nothing of them is
// read as the current form.
TEST(SaveFiles, DamagedOlderCareerFilesKeepTheirWholeRecords) {
    SaveFolders f;
    const Bytes old = ReadFile(std::string(CQX_TEST_FIXTURES) + "/saves/old-careers/cqCareers.dat");
    // 4 + 2*868 = 1740 bytes.
    ASSERT_EQ(old.size(), 4 + 2 * kOldCareerSize);
    cqCareerList reference;
    {
        cqSaveFolders fixture{std::string(CQX_TEST_FIXTURES) + "/saves/old-careers", ""};
        cqPrefs prefs;
        SetDefaultPrefsOnly(prefs);
        cqLoadNotes notes;
        // The older form loads as Repaired even undamaged, but with no damage note.
        ASSERT_EQ(LoadCareers(reference, prefs, fixture, &notes), cqLoadResult::Repaired);
        ASSERT_EQ(reference.count, 2u);
        EXPECT_STREQ(reference.slots[0].nickname, "old timer");
        EXPECT_EQ(notes.damage, "");
    }
    // The first word is the older count. Adding 300 zero bytes makes 2040, and the note compares
    // that with the 1740 the two records take.
    const struct {
        const char* what;
        uint32_t first;
        size_t size;
        size_t kept;
        const char* said;
    } cases[] = {
        {"count 40", 40, old.size(), 2, "it counts 40 careers where it holds 2 whole careers; those 2 are kept"},
        {"count zeroed", 0, old.size(), 2, "it counts 0 careers where it holds 2 whole careers; those 2 are kept"},
        {"count 1", 1, old.size(), 2, "it counts 1 careers where it holds 2 whole careers; those 2 are kept"},
        {"cut in the second record", 2, old.size() - 100, 1,
         "it counts 2 careers where it holds 1 whole careers; those 1 are kept"},
        {"count 40, cut in the second record", 40, old.size() - 100, 1,
         "it counts 40 careers where it holds 1 whole careers; those 1 are kept"},
        {"zero bytes added", 2, old.size() + 300, 2,
         "it is 2040 bytes long where its 2 careers of the older form take 1740; those 2 are kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = old;
        Set32(file, 0, c.first);
        file.resize(c.size, 0);
        const CareersRead read = ReadCareersFile(f, file);
        // Every damaged older file is Repaired, and its kept records equal the undamaged ones.
        EXPECT_EQ(read.result, cqLoadResult::Repaired);
        ASSERT_EQ(read.list.count, c.kept);
        for (size_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(Encoded(read.list.slots[i]), Encoded(reference.slots[i])) << i;
        EXPECT_EQ(read.notes.damage, c.said);
    }
}

// Junk where no career is, alone and with other damage, in files of whole
// careers (fixtures laid out by hand): every whole career is listed as
// saved and in order, none is made up out of the junk, the junk and the
// other damage are named, and a career made afterwards is saved beside the
// kept ones, with the junk gone, and read back.
TEST(SaveFiles, JunkIsNeverReadAsACareer) {
    SaveFolders f;
    const std::string fixtures = std::string(CQX_TEST_FIXTURES) + "/saves/";
    const Bytes current = ReadFile(fixtures + "careers/cqCareers.dat");
    const Bytes older = ReadFile(fixtures + "old-careers/cqCareers.dat");
    ASSERT_EQ(current.size(), kCareerFileSize);
    ASSERT_EQ(older.size(), 4 + 2 * kOldCareerSize);
    // slot(i) is the byte where slot i starts: 8 + i * 1384.
    const auto slot = [](size_t i) { return 8 + i * kCareerSize; };
    // Bytes of no meaning, the same at every run.
    const auto junk = [](Bytes& b, size_t at, size_t n, uint32_t seed) {
        ssRand rng(seed);
        if (b.size() < at + n) b.resize(at + n);
        for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(rng.Next());
    };

    // The careers of each fixture, as they read undamaged.
    const auto whole = [&f](const Bytes& file, cqLoadResult result) {
        const CareersRead read = ReadCareersFile(f, file);
        EXPECT_EQ(read.result, result);
        EXPECT_EQ(read.notes.damage, "");
        return read.list;
    };
    const cqCareerList three = whole(current, cqLoadResult::Loaded);
    ASSERT_EQ(three.count, 3u);
    EXPECT_STREQ(three.slots[0].nickname, "ann");
    EXPECT_EQ(three.slots[0].money, 400);
    EXPECT_EQ(three.slots[0].matchOnHold, 1);
    EXPECT_EQ(three.slots[0].setup, (cqMatchSetup{1, 2, 2, 160, 57, 0, 5, 0, 0, 1}));
    EXPECT_STREQ(three.slots[1].nickname, "bob");
    EXPECT_STREQ(three.slots[2].nickname, "cy");
    EXPECT_EQ(three.slots[2].stake, -1);
    EXPECT_EQ(three.slots[2].difficulty, kDifficultyGoodLuck);
    // The older fixture is Repaired with an empty note, as in
    // DamagedOlderCareerFilesKeepTheirWholeRecords.
    const cqCareerList two = whole(older, cqLoadResult::Repaired);
    ASSERT_EQ(two.count, 2u);
    EXPECT_STREQ(two.slots[0].nickname, "old timer");
    // Fifteen careers: the three, then copies of them under new nicknames.
    Bytes fifteen = current;
    // Slots 3 to 14 get copies of slots i % 3. Each nickname is cleared and rewritten as "copy i"
    // so all fifteen differ.
    Set32(fifteen, 4, 15);
    for (size_t i = 3; i < 15; ++i) {
        std::copy_n(&current[slot(i % 3)], kCareerSize, &fifteen[slot(i)]);
        std::fill_n(&fifteen[slot(i) + 44], kCareerNameSize, 0);
        std::snprintf(reinterpret_cast<char*>(&fifteen[slot(i) + 44]), kCareerNameSize, "copy %zu", i);
    }
    const cqCareerList fifteenRead = whole(fifteen, cqLoadResult::Loaded);
    // The three, the third named as a career that lost its nickname is.
    cqCareerList threeRenamed = three;
    // This is the list expected when cy's nickname is wiped: the lost name is replaced by "career
    // 3".
    std::snprintf(threeRenamed.slots[2].nickname, kCareerNameSize, "career 3");
    ASSERT_EQ(fifteenRead.count, 15u);
    EXPECT_STREQ(fifteenRead.slots[14].nickname, "copy 14");

    struct Row {
        std::string what;
        const Bytes* file;
        std::function<void(Bytes&)> damage;
        const cqCareerList* careers;
        std::vector<int> kept;           // the careers listed, in order
        std::vector<std::string> said;   // each named in the damage note
    };
    // A slot past the count is listed only with a career mark (bytes 27 and 30) and a nickname.
    // Otherwise the note names why it is no career. Slots inside the count are kept and set right.
    // Example: 8412 is slot(6) + 100, and 2608 is 1740 plus one junk 868-byte record.
    std::vector<Row> rows = {
        {"one bit flipped in an unused slot", &current, [&](Bytes& b) { b[slot(5) + 200] ^= 0x08; }, &three,
         {0, 1, 2},
         {"slot 6 (no career mark) is no career and is left out", "the 3 careers it counts are whole and kept"}},
        {"one bit flipped in an unused slot's reserved tail", &current,
         [&](Bytes& b) { b[slot(15) + 1300] ^= 0x01; }, &three, {0, 1, 2}, {"slot 16 (no career mark)"}},
        {"the career mark alone in an unused slot", &current,
         [&](Bytes& b) { b[slot(3) + 27] = b[slot(3) + 30] = 1; }, &three, {0, 1, 2},
         {"slot 4 (a career mark but no nickname) is no career"}},
        {"a nickname alone in an unused slot", &current, [&](Bytes& b) { b[slot(3) + 44] = 'z'; }, &three,
         {0, 1, 2}, {"slot 4 (no career mark)"}},
        {"every unused slot random", &current, [&](Bytes& b) { junk(b, slot(3), 13 * kCareerSize, 7); },
         &three, {0, 1, 2}, {"slots 4 (no career mark), 5 (no career mark)", "16 (no career mark) are no careers"}},
        {"fifteen careers and a sixteenth of junk", &fifteen, [&](Bytes& b) { junk(b, slot(15), kCareerSize, 8); },
         &fifteenRead, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {"slot 16 (no career mark)"}},
        {"first word 1, cut to 879 bytes", &current, [](Bytes& b) { Set32(b, 0, 1); b.resize(879); }, &three,
         {},
         {"its first word is 0x1 where 0xAA55 belongs", "it is cut short to 879 of 22152 bytes",
          "it counts 3 careers where it holds 0 whole careers"}},
        {"count zeroed, junk in the unused slots", &current,
         [&](Bytes& b) { Set32(b, 4, 0); junk(b, slot(3), 2 * kCareerSize, 9); }, &three, {0, 1, 2},
         {"slots 4 (no career mark), 5 (no career mark) are no careers",
          "it counts 0 careers where it holds 3 whole careers"}},
        {"first word zeroed, junk after the careers, cut in the unused slots", &current,
         [&](Bytes& b) { Set32(b, 0, 0); junk(b, slot(3), 3 * kCareerSize, 10); b.resize(slot(6) + 100); },
         &three, {0, 1, 2},
         {"its first word is 0x0", "cut short to 8412 of 22152", "slots 4 (no career mark), 5 (no career mark), "
          "6 (no career mark) are no careers"}},
        // The count and the size vouch for the careers they take in.
        {"a career's mark lost", &current, [&](Bytes& b) { b[slot(1) + 27] = 0; }, &three, {0, 1, 2},
         {"fields out of range in the career of slot 2 are set right"}},
        {"a career's nickname wiped", &current, [&](Bytes& b) { std::fill_n(&b[slot(2) + 44], 32, 0); },
         &threeRenamed, {0, 1, 2}, {"the career of slot 3 has lost its nickname; it is named \"career 3\""}},
        {"an older file with a record of junk added", &older,
         [&](Bytes& b) { junk(b, b.size(), kOldCareerSize, 11); }, &two, {0, 1},
         {"record 3 (no career mark) is no career",
          "it is 2608 bytes long where its 2 careers of the older form take 1740"}},
        {"an older file with junk added", &older, [&](Bytes& b) { junk(b, b.size(), 300, 12); }, &two, {0, 1},
         {"it is 2040 bytes long where its 2 careers of the older form take 1740"}},
        {"an older file with its count 3 and a record and more of junk added", &older,
         [&](Bytes& b) { Set32(b, 0, 3); junk(b, b.size(), kOldCareerSize + 100, 13); }, &two, {0, 1},
         {"record 3 (no career mark) is no career", "it counts 3 careers where it holds 2 whole careers"}},
        {"an older file padded with zeros to the current size", &older,
         [](Bytes& b) { b.resize(kCareerFileSize, 0); }, &two, {0, 1},
         {"it is 22152 bytes long where its 2 careers of the older form take 1740"}},
        {"an older file padded with junk to the current size", &older,
         [&](Bytes& b) { junk(b, b.size(), kCareerFileSize - b.size(), 14); }, &two, {0, 1},
         {"records 3 (no career mark), 4 (no career mark)", "16 (no career mark) are no careers",
          "it is 22152 bytes long"}},
        {"an older file with its count zeroed and zeros added", &older,
         [](Bytes& b) { Set32(b, 0, 0); b.resize(b.size() + 2 * kOldCareerSize + 100, 0); }, &two, {0, 1},
         {"it counts 0 careers where it holds 2 whole careers; those 2 are kept"}},
    };
    // Cutting one to four bytes from the older file leaves the second record short, so only the
    // first is kept.
    for (size_t cut = 1; cut <= 4; ++cut)
        rows.push_back({"an older file cut by " + std::to_string(cut) + " bytes", &older,
                        [cut](Bytes& b) { b.resize(b.size() - cut); }, &two, {0},
                        {"it counts 2 careers where it holds 1 whole careers; those 1 are kept"}});
    // Junk in the unused slots with a damaged first word and size.
    const auto word = [](uint32_t first) {
        char text[32];
        std::snprintf(text, sizeof text, "its first word is 0x%X", first);
        return std::string(text);
    };
    const struct {
        const char* what;
        uint32_t first;
    } words[] = {{"first word kept", kCareerFileMagic}, {"first word zeroed", 0}, {"first word 1", 1},
                 {"first word 3", 3}, {"one bit of the first word flipped", kCareerFileMagic ^ 0x10},
                 {"first word of all ones", 0xFFFFFFFF}};
    const struct {
        const char* what;
        std::function<void(Bytes&)> put;
        std::string said;
    } junks[] = {{"a bit flipped in slot 6", [&](Bytes& b) { b[slot(5) + 200] ^= 0x08; }, "slot 6 (no career mark)"},
                 {"slots 4 on random", [&](Bytes& b) { junk(b, slot(3), 13 * kCareerSize, 15); },
                  "slots 4 (no career mark)"},
                 {"a career mark in slot 8", [&](Bytes& b) { b[slot(7) + 27] = b[slot(7) + 30] = 1; },
                  "slot 8 (a career mark but no nickname)"}};
    const struct {
        const char* what;
        size_t size;
        uint8_t fill;
    } sizes[] = {{"whole", kCareerFileSize, 0}, {"cut in slot 10", slot(9) + 7, 0},
                 {"4 KiB of junk added", kCareerFileSize + 4096, 0x5A}};
    // 6 words × 3 junks × 3 sizes give 54 rows. Each expects the junk to be named, the first word
    // unless it was kept, and the size unless it is whole.
    for (const auto& w : words)
        for (const auto& j : junks)
            for (const auto& s : sizes) {
                std::vector<std::string> said = {j.said};
                if (w.first != kCareerFileMagic) said.push_back(word(w.first));
                if (s.size != kCareerFileSize) said.push_back(s.size < kCareerFileSize ? "cut short to" : "longer than");
                // The pieces are copied into locals so each lambda captures its own values by
                // copy.
                const auto put = j.put;
                const uint32_t first = w.first;
                const size_t size = s.size;
                const uint8_t fill = s.fill;
                // The junk goes in first, then the word and the size, so a cut also removes any
                // junk past it.
                rows.push_back({std::string(w.what) + ", " + j.what + ", " + s.what, &current,
                                [put, first, size, fill](Bytes& b) {
                                    put(b);
                                    Set32(b, 0, first);
                                    b.resize(size, fill);
                                },
                                &three, {0, 1, 2}, said});
            }

    // Each row is read and compared. A career is then added and saved, and the saved file is read
    // back clean.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes file = *row.file;
        row.damage(file);
        const CareersRead read = ReadCareersFile(f, file);
        EXPECT_EQ(read.result, cqLoadResult::Repaired);
        ASSERT_EQ(read.list.count, row.kept.size());
        for (size_t i = 0; i < row.kept.size(); ++i)
            EXPECT_EQ(Encoded(read.list.slots[i]), Encoded(row.careers->slots[row.kept[i]])) << i;
        for (size_t i = row.kept.size(); i < kMaxCareers; ++i)
            EXPECT_EQ(Encoded(read.list.slots[i]), Encoded(cqCareer{})) << i;
        for (const std::string& part : row.said)
            EXPECT_NE(read.notes.damage.find(part), std::string::npos) << part << "\nin: " << read.notes.damage;

        // A career made now is saved beside the ones kept, and the junk is
        // not saved.
        cqCareerList back = read.list;
        cqCareer* made = back.NewCareer();
        ASSERT_NE(made, nullptr);
        std::snprintf(made->nickname, sizeof made->nickname, "newcomer");
        ASSERT_TRUE(SaveCareers(back, f.folders));
        const Bytes saved = ReadFile(f.Doc("cqCareers.dat"));
        ASSERT_EQ(saved.size(), kCareerFileSize);
        // Every byte after the last used slot is zero, so no junk is carried into the save.
        EXPECT_TRUE(std::all_of(saved.begin() + static_cast<long>(slot(back.count)), saved.end(),
                                [](uint8_t b) { return b == 0; }));
        const CareersRead again = ReadCareersFile(f, saved);
        EXPECT_EQ(again.result, cqLoadResult::Loaded);
        EXPECT_EQ(again.notes.damage, "");
        ASSERT_EQ(again.list.count, row.kept.size() + 1);
        for (size_t i = 0; i < row.kept.size(); ++i)
            EXPECT_EQ(Encoded(again.list.slots[i]), Encoded(row.careers->slots[row.kept[i]])) << i;
        EXPECT_STREQ(again.list.slots[row.kept.size()].nickname, "newcomer");
        if (HasFailure()) return;  // one failing row tells enough
    }
}

// Where two byte strings first differ, in words; empty when they are equal.
static std::string Difference(const Bytes& got, const Bytes& want) {
    // Sizes are compared first: std::mismatch with one end iterator needs want to be at least as
    // long as got.
    if (got.size() != want.size())
        return std::to_string(got.size()) + " bytes where " + std::to_string(want.size()) + " belong";
    const auto at = std::mismatch(got.begin(), got.end(), want.begin());
    if (at.first == got.end()) return "";
    return "byte " + std::to_string(at.first - got.begin()) + " is " + std::to_string(*at.first) + " where " +
           std::to_string(*at.second) + " belongs";
}

// The three careers of the hand-made fixture, counted 3 in a file of 22152
// bytes, with one or two bytes of their records changed: a byte of the
// career mark, a nickname's first byte, two at once in one career or in
// two, beside a damaged first word. The count and the size vouch for the
// careers: every one is listed with its money, rooms and held match as
// saved, the mark set right and a lost nickname replaced by a name the
// list shows, each named; a save writes the fixture's bytes back, the new
// name in place of the lost one, and they read back as saved.
TEST(SaveFiles, OneChangedByteLosesNoCareerTheFileCounts) {
    SaveFolders f;
    const Bytes fixture = ReadFile(std::string(CQX_TEST_FIXTURES) + "/saves/careers/cqCareers.dat");
    ASSERT_EQ(fixture.size(), kCareerFileSize);
    ASSERT_EQ(U32(fixture, 4), 3u);
    // slot(i) is the byte where career i of the fixture starts.
    const auto slot = [](size_t i) { return 8 + i * kCareerSize; };
    // ann: 400 dollars, room 1 reached, a match on hold; bob; cy: 12000
    // dollars, room 3 reached.
    ASSERT_EQ(U32(fixture, slot(0)), 400u);
    // Byte 29 is room reached and byte 31 the held match, as the rows below rely on.
    ASSERT_EQ(fixture[slot(0) + 29], 1);
    ASSERT_EQ(fixture[slot(0) + 31], 1);
    ASSERT_EQ(U32(fixture, slot(2)), 12000u);
    ASSERT_EQ(fixture[slot(2) + 29], 3);
    // Clears the 32-byte nickname field, then copies the name without a terminator. The zero fill
    // provides it for names shorter than the field.
    const auto name = [&](Bytes& b, size_t i, const std::string& nickname) {
        std::fill_n(&b[slot(i) + 44], kCareerNameSize, 0);
        std::copy(nickname.begin(), nickname.end(), &b[slot(i) + 44]);
    };

    struct Row {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> listed;  // the nicknames listed, in order
        std::string said;
    };
    const std::vector<std::string> asSaved = {"ann", "bob", "cy"};
    // A lost mark byte (27 or 30) is set right. A lost nickname becomes "career N" after its slot,
    // and " (2)" is added when that name is taken.
    const Row rows[] = {
        {"ann's byte 27 set to 0", [&](Bytes& b) { b[slot(0) + 27] = 0; }, asSaved,
         "fields out of range in the career of slot 1 are set right"},
        {"ann's byte 27 set to 3", [&](Bytes& b) { b[slot(0) + 27] = 3; }, asSaved,
         "fields out of range in the career of slot 1 are set right"},
        {"bob's byte 30 set to 0", [&](Bytes& b) { b[slot(1) + 30] = 0; }, asSaved,
         "fields out of range in the career of slot 2 are set right"},
        {"cy's nickname's first byte set to 0", [&](Bytes& b) { b[slot(2) + 44] = 0; }, {"ann", "bob", "career 3"},
         "the career of slot 3 has lost its nickname; it is named \"career 3\""},
        {"ann's bytes 27 and 30 set to 0", [&](Bytes& b) { b[slot(0) + 27] = b[slot(0) + 30] = 0; }, asSaved,
         "fields out of range in the career of slot 1 are set right"},
        {"ann's byte 27 and bob's byte 30 set to 0", [&](Bytes& b) { b[slot(0) + 27] = b[slot(1) + 30] = 0; },
         asSaved, "fields out of range in the careers of slots 1, 2 are set right"},
        {"ann's byte 27 set to 3 and cy's nickname lost", [&](Bytes& b) { b[slot(0) + 27] = 3; b[slot(2) + 44] = 0; },
         {"ann", "bob", "career 3"},
         "fields out of range in the career of slot 1 are set right; the career of slot 3 has lost its nickname; "
         "it is named \"career 3\""},
        {"bob's byte 30 and nickname lost", [&](Bytes& b) { b[slot(1) + 30] = 0; b[slot(1) + 44] = 0; },
         {"ann", "career 2", "cy"},
         "fields out of range in the career of slot 2 are set right; the career of slot 2 has lost its nickname; "
         "it is named \"career 2\""},
        {"bob's and cy's nicknames lost", [&](Bytes& b) { b[slot(1) + 44] = b[slot(2) + 44] = 0; },
         {"ann", "career 2", "career 3"},
         "the careers of slots 2, 3 have lost their nicknames; they are named \"career 2\", \"career 3\""},
        {"every career's byte 27 set to 0", [&](Bytes& b) { b[slot(0) + 27] = b[slot(1) + 27] = b[slot(2) + 27] = 0; },
         asSaved, "fields out of range in the careers of slots 1, 2, 3 are set right"},
        {"the first word zeroed and ann's byte 27 set to 0", [&](Bytes& b) { Set32(b, 0, 0); b[slot(0) + 27] = 0; },
         asSaved,
         "its first word is 0x0 where 0xAA55 belongs; the 3 careers it counts are whole and kept; fields out of "
         "range in the career of slot 1 are set right"},
        {"cy's nickname lost where bob is named \"career 3\"",
         [&](Bytes& b) { name(b, 1, "career 3"); b[slot(2) + 44] = 0; }, {"ann", "career 3", "career 3 (2)"},
         "the career of slot 3 has lost its nickname; it is named \"career 3 (2)\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes file = fixture;
        row.damage(file);
        // The file as it must be saved: the fixture, the nicknames as listed.
        Bytes want = fixture;
        // The save must give back the fixture's bytes, with only the listed nicknames changed.
        for (size_t i = 0; i < 3; ++i) name(want, i, row.listed[i]);

        // Each row is read, then checked for note, nicknames and bytes per career.
        const CareersRead read = ReadCareersFile(f, file);
        EXPECT_EQ(read.result, cqLoadResult::Repaired);
        EXPECT_EQ(read.notes.damage, row.said);
        ASSERT_EQ(read.list.count, 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.list.slots[i].nickname, row.listed[i]) << i;
            // The slot of want that each loaded career must encode to.
            const Bytes kept(&want[slot(i)], &want[slot(i)] + kCareerSize);
            EXPECT_EQ(Difference(Encoded(read.list.slots[i]), kept), "") << "career " << i + 1;
        }

        // The save then writes exactly want, and reading want back is Loaded with no note.
        ASSERT_TRUE(SaveCareers(read.list, f.folders));
        EXPECT_EQ(Difference(ReadFile(f.Doc("cqCareers.dat")), want), "") << "saved";
        const CareersRead again = ReadCareersFile(f, want);
        EXPECT_EQ(again.result, cqLoadResult::Loaded);
        EXPECT_EQ(again.notes.damage, "");
    }
}

// An older careers file as written, its first word n and exactly n records
// of 868 bytes: the count and the size agree, so it is read in the older
// form, and each record that holds anything is a career, whatever its
// bytes 27 and 30 hold (the older form need not set them) and with its
// nickname lost (named as such). A save writes them in the current form,
// marked, and they read back as saved. A file of such a size is read so
// whatever it holds: records of junk, or a current file cut to the size of
// as many older records as its damaged first word says.
TEST(SaveFiles, OlderFileAsWrittenIsReadWhole) {
    SaveFolders f;
    const Bytes older = ReadFile(std::string(CQX_TEST_FIXTURES) + "/saves/old-careers/cqCareers.dat");
    ASSERT_EQ(older.size(), 4 + 2 * kOldCareerSize);
    // record(i) is where older record i starts: 4 + i * 868. Its nickname sits at offset 40, where
    // the current form has 44.
    const auto record = [](size_t i) { return 4 + i * kOldCareerSize; };
    // The two careers as the undamaged fixture reads (its fields are
    // checked in OldCareersFromProgramFolderConvert).
    const CareersRead reference = ReadCareersFile(f, older);
    // The undamaged older file is the reference for every row below.
    ASSERT_EQ(reference.list.count, 2u);
    ASSERT_EQ(reference.notes.damage, "");
    ASSERT_STREQ(reference.list.slots[0].nickname, "old timer");
    ASSERT_EQ(reference.list.slots[0].money, 1234);
    ASSERT_EQ(reference.list.slots[0].matchOnHold, 1);
    // Clears bytes 27 and 30 of a record. The older form does not need them, so no note follows.
    const auto unmark = [&](Bytes& b, size_t i) { b[record(i) + 27] = b[record(i) + 30] = 0; };

    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> listed;
        std::string said;
    } rows[] = {
        {"bytes 27 and 30 cleared in both records", [&](Bytes& b) { unmark(b, 0); unmark(b, 1); },
         {"old timer", "abcdefghijklmnopqrstuvwxyz01234"}, ""},
        {"bytes 27 and 30 set to 0 and 7", [&](Bytes& b) { b[record(0) + 27] = 0; b[record(1) + 30] = 7; },
         {"old timer", "abcdefghijklmnopqrstuvwxyz01234"}, ""},
        {"the second record's nickname lost", [&](Bytes& b) { b[record(1) + 40] = 0; },
         {"old timer", "career 2"}, "the career of record 2 has lost its nickname; it is named \"career 2\""},
        {"both unmarked and the first record's nickname wiped",
         [&](Bytes& b) { unmark(b, 0); unmark(b, 1); std::fill_n(&b[record(0) + 40], kCareerNameSize, 0); },
         {"career 1", "abcdefghijklmnopqrstuvwxyz01234"},
         "the career of record 1 has lost its nickname; it is named \"career 1\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes file = older;
        row.damage(file);
        // The expected list is the reference with each nickname replaced by the listed one.
        cqCareerList want = reference.list;
        for (size_t i = 0; i < 2; ++i) {
            std::fill_n(want.slots[i].nickname, kCareerNameSize, 0);
            std::snprintf(want.slots[i].nickname, kCareerNameSize, "%s", row.listed[i].c_str());
        }
        const CareersRead read = ReadCareersFile(f, file);
        EXPECT_EQ(read.result, cqLoadResult::Repaired);
        EXPECT_EQ(read.notes.damage, row.said);
        ASSERT_EQ(read.list.count, 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(Difference(Encoded(read.list.slots[i]), Encoded(want.slots[i])), "") << "career " << i + 1;

        ASSERT_TRUE(SaveCareers(read.list, f.folders));
        const Bytes saved = ReadFile(f.Doc("cqCareers.dat"));
        ASSERT_EQ(saved.size(), kCareerFileSize);
        EXPECT_EQ(U32(saved, 0), kCareerFileMagic);
        EXPECT_EQ(U32(saved, 4), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const Bytes slot(&saved[8 + i * kCareerSize], &saved[8 + (i + 1) * kCareerSize]);
            EXPECT_EQ(Difference(slot, Encoded(want.slots[i])), "") << "saved career " << i + 1;
            // The current form written by the save sets bytes 27 and 30 of each saved career to 1.
            EXPECT_EQ(slot[27], 1);
            EXPECT_EQ(slot[30], 1);
        }
        const CareersRead again = ReadCareersFile(f, saved);
        EXPECT_EQ(again.result, cqLoadResult::Loaded);
        EXPECT_EQ(again.notes.damage, "");
        ASSERT_EQ(again.list.count, 2u);
    }

    // Files of exactly the older size their first word gives, read as the
    // older form: each record's money is its first four bytes.
    cqCareerList three;
    // Three current careers are encoded, then the file is cut to older sizes with a matching first
    // word, so it is read as the older form.
    for (int i = 0; i < 3; ++i) three.slots[i] = SampleCareer(i + 1);
    three.count = 3;
    Bytes current(kCareerFileSize);
    EncodeCareerFile(three, current.data());
    ssRand rng(13);
    Bytes junk = older;
    Set32(junk, 0, 3);
    // The older file with its count set to 3 and one junk record appended: 1740 + 868 = 2608
    // bytes.
    for (size_t i = 0; i < kOldCareerSize; ++i) junk.push_back(static_cast<uint8_t>(rng.Next()));
    Bytes cut1 = current, cut3 = current;
    // First word 1 and 4 + 868 = 872 bytes.
    Set32(cut1, 0, 1);
    cut1.resize(4 + kOldCareerSize);
    // First word 3 and 4 + 3*868 = 2608 bytes.
    Set32(cut3, 0, 3);
    cut3.resize(4 + 3 * kOldCareerSize);
    const struct {
        const char* what;
        const Bytes* file;
        uint32_t careers;
    } sized[] = {{"an older file counting 3 with a record of junk added", &junk, 3},
                 {"a current file, its first word 1, cut to 872 bytes", &cut1, 1},
                 {"a current file, its first word 3, cut to 2608 bytes", &cut3, 3}};
    for (const auto& s : sized) {
        SCOPED_TRACE(s.what);
        const CareersRead read = ReadCareersFile(f, *s.file);
        EXPECT_EQ(read.result, cqLoadResult::Repaired);
        // The count and the size agree, so no slot is called no career and no count is named, yet
        // the result is Repaired.
        EXPECT_EQ(read.notes.damage.find("no career"), std::string::npos) << read.notes.damage;
        EXPECT_EQ(read.notes.damage.find("it counts"), std::string::npos) << read.notes.damage;
        ASSERT_EQ(read.list.count, s.careers);
        for (uint32_t i = 0; i < s.careers; ++i) {
            EXPECT_EQ(static_cast<uint32_t>(read.list.slots[i].money), U32(*s.file, record(i))) << i;
            ExpectCareerInRange(read.list.slots[i]);
            // Records read without a nickname are given one.
            EXPECT_NE(read.list.slots[i].nickname[0], 0) << i;
        }
        // In the junk file the first two records are still the fixture's careers.
        if (s.file == &junk) {
            EXPECT_EQ(Encoded(read.list.slots[0]), Encoded(reference.list.slots[0]));
            EXPECT_EQ(Encoded(read.list.slots[1]), Encoded(reference.list.slots[1]));
        }
    }
}

// A career set right, or named for a nickname it lost, is named by the
// record it was read from, which is not its place in the list when a
// record before it was left out.
TEST(SaveFiles, CareersSetRightAreNamedByTheirRecords) {
    SaveFolders f;
    const Bytes current = ReadFile(std::string(CQX_TEST_FIXTURES) + "/saves/careers/cqCareers.dat");
    const Bytes older = ReadFile(std::string(CQX_TEST_FIXTURES) + "/saves/old-careers/cqCareers.dat");
    ASSERT_EQ(current.size(), kCareerFileSize);
    ASSERT_EQ(older.size(), 4 + 2 * kOldCareerSize);
    const auto slot = [](size_t i) { return 8 + i * kCareerSize; };
    // Three older records, the first all zero, the two careers after it.
    Bytes shifted(4 + 3 * kOldCareerSize, 0);
    // An older file of three records: the first all zero, and the fixture's two careers copied
    // into records 2 and 3.
    Set32(shifted, 0, 3);
    std::copy(older.begin() + 4, older.end(), shifted.begin() + 4 + kOldCareerSize);
    const struct {
        const char* what;
        const Bytes* file;
        std::function<void(Bytes&)> damage;
        std::string said;
    } rows[] = {
        {"bob wiped, cy's difficulty 9", &current,
         [&](Bytes& b) { std::fill_n(&b[slot(1)], kCareerSize, 0); b[slot(2) + 26] = 9; },
         "it counts 3 careers where it holds 2 whole careers; those 2 are kept; fields out of range in the career "
         "of slot 3 are set right"},
        {"junk in slot 2 of a file counting 1, cy's difficulty 9", &current,
         [&](Bytes& b) { Set32(b, 4, 1); std::fill_n(&b[slot(1)], kCareerSize, 0x5A); b[slot(2) + 26] = 9; },
         "slot 2 (no career mark) is no career and is left out; it counts 1 careers where it holds 2 whole "
         "careers; those 2 are kept; fields out of range in the career of slot 3 are set right"},
        {"bob wiped, cy's nickname lost", &current,
         [&](Bytes& b) { std::fill_n(&b[slot(1)], kCareerSize, 0); b[slot(2) + 44] = 0; },
         "it counts 3 careers where it holds 2 whole careers; those 2 are kept; the career of slot 3 has lost its "
         "nickname; it is named \"career 3\""},
        {"an older file's first record zero, its third's game type 9", &shifted,
         [](Bytes& b) { b[4 + 2 * kOldCareerSize + 25] = 9; },
         "it counts 3 careers where it holds 2 whole careers; those 2 are kept; fields out of range in the career "
         "of record 3 are set right"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes file = *row.file;
        row.damage(file);
        const CareersRead read = ReadCareersFile(f, file);
        EXPECT_EQ(read.result, cqLoadResult::Repaired);
        // Each row leaves two careers. The note names the damaged career by its record or slot, 3,
        // not its list position, 2.
        EXPECT_EQ(read.list.count, 2u);
        EXPECT_EQ(read.notes.damage, row.said);
    }
}

TEST(SaveFiles, DamagedProfilesAreRepaired) {
    SaveFolders f;
    cqProfiles profiles;
    for (size_t i = 0; i < kProfileCount; ++i) {
        SetDefaultProfile(profiles[i]);
        std::snprintf(profiles[i].name, sizeof profiles[i].name, "p%zu", i);
    }
    Bytes good(kPlayersFileSize);
    EncodePlayersFile(profiles, good.data());

    // 5*80 + 40 = 440 bytes: profiles 0 to 4 whole and profile 5 half there.
    Bytes cut(good.begin(), good.begin() + 5 * 80 + 40);
    WriteFile(f.Doc("cqPlayers.dat"), cut);
    cqProfiles back;
    EXPECT_EQ(LoadPlayers(back, f.folders), cqLoadResult::Repaired);
    EXPECT_STREQ(back[4].name, "p4");
    EXPECT_STREQ(back[5].name, "");  // the half record is not taken
    EXPECT_EQ(back[5].rosterIndex, 255);

    // Profile 1 gets no terminator and keeps 63 characters. Profile 2's index 200 is past the
    // roster and becomes 255. Profile 3's index 140 is a profile slot and is kept.
    Bytes bad = good;
    std::memset(&bad[80], 'n', 64);  // profile 1: no terminator
    bad[2 * 80 + 70] = 200;          // profile 2: roster index past the roster
    bad[3 * 80 + 70] = 140;          // profile 3: a linked slot, kept
    WriteFile(f.Doc("cqPlayers.dat"), bad);
    EXPECT_EQ(LoadPlayers(back, f.folders), cqLoadResult::Repaired);
    EXPECT_EQ(std::strlen(back[1].name), 63u);
    EXPECT_EQ(back[2].rosterIndex, 255);
    EXPECT_EQ(back[3].rosterIndex, 140);
}

TEST(SaveFiles, FailedWriteKeepsTheOldFile) {
    SaveFolders f;
    cqCareerList list;
    list.NewCareer();
    ASSERT_TRUE(SaveCareers(list, f.folders));
    const Bytes before = ReadFile(f.Doc("cqCareers.dat"));
    // A directory where the temporary file would go makes the write fail.
    fs::create_directories(f.Doc("cqCareers.dat.tmp"));
    // The save goes through cqCareers.dat.tmp. With a directory on that path it returns false, and
    // the old file's bytes stay.
    list.NewCareer();
    EXPECT_FALSE(SaveCareers(list, f.folders));
    EXPECT_EQ(ReadFile(f.Doc("cqCareers.dat")), before);

    // No documents folder at all: nothing is written, nothing fails hard.
    cqSaveFolders none{"", f.folders.program};
    // With an empty documents folder, saves return false and write nothing.
    cqPrefs prefs;
    cqKeyTable keys;
    SetDefaultPrefs(prefs, keys, TestKeys());
    EXPECT_FALSE(SavePrefs(prefs, kPrefTag, keys, none));
    uint8_t stream[kGameStreamSize] = {};
    EXPECT_FALSE(SaveQuickPlayFile(stream, cqMatchSetup{}, none));
}

// ---------------------------------------------------------------------------
// Random bytes at every reader.

TEST(SaveFiles, RandomBytesNeverFaultAReader) {
    SaveFolders f;
    // The seed is fixed so every run sees the same blobs and a failing round can be replayed.
    ssRand rng(20261214);
    // Sound images to mutate, so that blobs get past the first checks.
    cqCareerList list;
    // Four careers with held matches make the image that kind-0 rounds mutate.
    for (int i = 0; i < 4; ++i) list.slots[i] = SampleCareer(i);
    list.count = 4;
    Bytes careers(kCareerFileSize);
    EncodeCareerFile(list, careers.data());
    cqPrefs prefs;
    cqKeyTable keys;
    SetDefaultPrefs(prefs, keys, TestKeys());
    Bytes pref(kPrefFileSize);
    EncodePrefFile(prefs, kPrefTag, keys, pref.data());
    // The sizes sit on each format's boundaries: headers at 4 and 8, the preference tag and keys
    // at 104 and 108, 140, the 872 and 1384 record sizes, 1740, and the players, quick-play and
    // careers file sizes with one less.
    const size_t sizes[] = {0, 1, 3, 4, 7, 8, 103, 104, 107, 108, 139, 140, 141, 872, 1384, 1740,
                            2479, 2480, 2891, 2892, 22151, 22152};

    for (int round = 0; round < 2000; ++round) {
        Bytes blob;
        // Kinds 0 and 1 mutate sound images. Kinds 2 and 3 use random bytes, sometimes given the
        // careers first word or the preferences version so they get past the first checks.
        const int kind = rng.Next() % 4;
        if (kind == 0) {
            blob = careers;
        } else if (kind == 1) {
            blob = pref;
        } else {
            blob.resize(sizes[rng.Next() % std::size(sizes)]);
            for (auto& b : blob) b = static_cast<uint8_t>(rng.Next());
            if (blob.size() >= 4 && rng.Next() % 2) Set32(blob, 0, kCareerFileMagic);
            if (blob.size() >= 2 && rng.Next() % 2) Set16(blob, 0, kPrefsVersion);
        }
        if (kind < 2) {
            const size_t flips = 1 + rng.Next() % 40;
            // Both images are non-empty, so the modulo is safe. After the flips the blob is
            // sometimes cut to a random length from 0 to its size.
            for (size_t i = 0; i < flips; ++i) blob[rng.Next() * 7u % blob.size()] = static_cast<uint8_t>(rng.Next());
            if (rng.Next() % 3 == 0) blob.resize(rng.Next() % (blob.size() + 1));
        }
        // The same blob goes into all four files, so each reader also sees bytes meant for another
        // format.
        for (const char* name : {"cqCareers.dat", "cqPref.dat", "cqPlayers.dat", "cqQPSave.usr"})
            WriteFile(f.Doc(name), blob);

        cqCareerList c;
        cqPrefs p;
        cqKeyTable k;
        uint32_t tag = 0;
        LoadPrefs(p, tag, k, TestKeys(), f.folders);
        ExpectPrefsInRange(p);
        // Whatever the file holds, the tag's masked part must come back as kPrefTag.
        EXPECT_EQ(tag & kPrefTagMask, kPrefTag);
        LoadCareers(c, p, f.folders);
        ASSERT_LE(c.count, 16u);
        for (uint32_t i = 0; i < c.count; ++i) ExpectCareerInRange(c.slots[i]);
        cqProfiles profiles;
        LoadPlayers(profiles, f.folders);
        for (const auto& pr : profiles) {
            ASSERT_NE(std::memchr(pr.name, 0, sizeof pr.name), nullptr);
            // Roster indices must end within 0 to 160 or be the unlinked 255.
            ASSERT_TRUE(pr.rosterIndex <= 160 || pr.rosterIndex == 255);
        }
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        if (LoadQuickPlayFile(stream, setup, f.folders)) {
            EXPECT_TRUE(IsValidMatchSetup(setup));
        }
        // Stops at the first failing round and names it, so the run can be reproduced.
        if (HasFatalFailure() || HasFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}
