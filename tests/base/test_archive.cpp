// File streams and .ark resource archives: the hand-made fixture, damaged
// archives, the loose-file fallback, stream edges, the writer round trip and
// a seeded stream of random and mutated archives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ArkFormat.h"
#include "base/ssArchive.h"
#include "base/ssFileStream.h"
#include "base/ssRand.h"
#include "base/ArkWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Widens byte by byte with no UTF-8 decoding, so each byte 0x80-0xFF becomes the code point of the
// same value.
std::u16string U16(const std::string& s) {
    std::u16string out;
    for (unsigned char c : s) out += static_cast<char16_t>(c);
    return out;
}

// Copies the characters only, with no terminator, so B("xyz") has size 3 and compares equal to the
// bytes a stream reads back.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each instance makes its own fresh folder under /tmp and deletes it, with everything inside, when
// it goes out of scope. That gives each damaged-archive case and each refused writer name a folder
// with nothing left over from the case before.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
        // array rather than a string literal.
        char pattern[] = "/tmp/cqx-ark-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_Path = made ? made : "/tmp";
    }
    ~TempDir() { std::filesystem::remove_all(m_Path); }
    const std::string& path() const { return m_Path; }
    std::u16string wide() const { return U16(m_Path); }
    // Joins with a single slash and returns a narrow path, the form the writer, WriteBytes and
    // std::filesystem take; wide() gives the char16_t form that SetRoot takes.
    std::string operator/(const std::string& leaf) const { return m_Path + "/" + leaf; }

private:
    std::string m_Path;
};

// Creates missing parent folders first, so a path like Rooms/Bad.ark works inside a fresh folder.
// An empty vector skips fwrite but still leaves a zero-length file, which the "empty file" case
// needs.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT in a void helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

// Returns an empty vector when the file cannot be opened, so callers that need the bytes check for
// emptiness, as the fuzz test does.
Bytes ReadFileBytes(const std::string& path) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// Reads a stream to its end in chunks, checking no read reports more than
// was asked for.
Bytes ReadAll(ssStream& s, uint32_t chunk = 7) {
    Bytes out;
    std::vector<uint8_t> buf(chunk);
    // Only a read of 0 ends the loop. With the default chunk of 7, a 15-byte member comes back as
    // reads of 7, 7, 1 and then 0.
    for (;;) {
        const uint32_t got = s.Read(buf.data(), chunk);
        EXPECT_LE(got, chunk);
        if (got == 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    return out;
}

// Little-endian builders for hand-written archives.
void Put32(Bytes& b, uint32_t v) {
    // Least significant byte first: 258 is written as 02 01 00 00, the bytes the "six bytes"
    // damaged case spells out by hand after its zero word.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Always writes exactly 32 bytes. Shorter names are padded with zeros, and a name of 32 or more
// characters is cut to 32 with no zero left, which is how unterminated entry names are built.
void PutName(Bytes& b, const std::string& name) {
    Bytes field(32, 0);
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 32), field.begin());
    b.insert(b.end(), field.begin(), field.end());
}
// Three little-endian words, 12 bytes. The valid archives in these tests use 0 and 258 for the
// first two and the entry count for the third; the damaged cases change one at a time.
Bytes Header(uint32_t a, uint32_t b, uint32_t n) {
    Bytes out;
    Put32(out, a);
    Put32(out, b);
    Put32(out, n);
    return out;
}

// The fixture folder, widened once for SetRoot and shared by every test that opens basic.ark.
const std::u16string kFixtures = U16(CQX_TEST_FIXTURES);

}  // namespace

// ---------------------------------------------------------------------------
// The hand-made fixture (tests/fixtures/ark/make-basic.sh).

TEST(ArkFixture, SharedRecordsDecodeTheHandMadeBytes) {
    // 237 bytes is the 12-byte header, five 40-byte entries ending at 212, and the member data
    // after them; alpha.txt at 227 with size 10 ends exactly at 237.
    const Bytes file = ReadFileBytes(std::string(CQX_TEST_FIXTURES) + "/ark/basic.ark");
    ASSERT_EQ(file.size(), 237u);
    const ssArkHeader h = DecodeArkHeader(file.data());
    EXPECT_TRUE(ArkHeaderValid(h));
    EXPECT_EQ(h.count, 5u);
    EXPECT_EQ(ArkDirectoryEnd(h.count), 212u);

    // Each entry is 40 bytes, a 32-byte name then offset and size, so entry k starts at 12 + 40k
    // and entry 3 at 132.
    const ssArkEntry e0 = DecodeArkEntry(file.data() + 12);
    EXPECT_STREQ(e0.name, "alpha.txt");
    EXPECT_EQ(e0.offset, 227u);
    EXPECT_EQ(e0.size, 10u);
    const ssArkEntry e3 = DecodeArkEntry(file.data() + 12 + 3 * 40);
    EXPECT_FALSE(ArkEntryNameTerminated(e3));

    // Encoding gives back the same bytes.
    uint8_t again[40];
    // Comparing against the file rather than against the decoded struct checks that encoding
    // writes every byte of the record, name padding included.
    EncodeArkEntry(e0, again);
    EXPECT_TRUE(std::equal(again, again + 40, file.begin() + 12));
    uint8_t head[12];
    EncodeArkHeader(h, head);
    EXPECT_TRUE(std::equal(head, head + 12, file.begin()));
}

TEST(ArkFixture, MembersFoundIgnoringCaseFirstEntryWins) {
    ssArchive ark;
    ark.SetRoot(kFixtures.c_str(), 0);

    struct Case {
        std::u16string name;
        std::string want;  // "" with null: not found
        bool found;
    };
    // All cases go through the same manager, so after the first request every lookup is served by
    // the archive already open.
    const Case cases[] = {
        {u"ALPHA.TXT", "0123456789", true},  // capitals find lower case; entry 2 is a later duplicate
        {u"alpha.txt", "0123456789", true},
        {u"beta.bin", "Hello, archive!", true},  // lower case finds mixed case
        {u"BeTa.BiN", "Hello, archive!", true},
        {u"empty", "", true},
        {U16(std::string(32, 'x')), "", false},  // unterminated entry name never matches
        {U16(std::string(31, 'x')), "", false},
        {u"empty\u0100", "", false},  // low byte 0 must not cut the name to "empty"
        {u"missing.txt", "", false},
    };
    // first is true only for the first case, which is found, so each not-found case below expects
    // kErrNoMemberInOpen.
    bool first = true;
    for (const Case& c : cases) {
        // The name is narrowed by dropping the high byte of each char16_t, enough for the ASCII
        // names traced here.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        ssFileStream* s = ark.Open(c.name.c_str(), u"ark", u"basic.ark");
        if (c.found) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(ark.LastError(), ssArchive::kErrNone);
            EXPECT_EQ(s->GetSize(), c.want.size());
            EXPECT_EQ(ReadAll(*s), B(c.want));
        } else {
            EXPECT_EQ(s, nullptr);  // no loose file of that name either
            EXPECT_EQ(ark.LastError(), first ? ssArchive::kErrNoMemberInNew : ssArchive::kErrNoMemberInOpen);
        }
        delete s;
        first = false;
    }
    // Folder and archive names in another case are the same archive.
    ssFileStream* s = ark.Open(u"alpha.txt", u"ARK", u"Basic.ARK");
    ASSERT_NE(s, nullptr);
    delete s;
    EXPECT_EQ(ark.ArchiveCount(), 1);
}

// On a fresh manager the first request opens and reads the archive, so the miss reports
// kErrNoMemberInNew and sets FallbackFlag; the repeat finds it already open and reports
// kErrNoMemberInOpen.
TEST(ArkFixture, FirstRequestForMissingMemberSetsFallback) {
    ssArchive ark;
    ark.SetRoot(kFixtures.c_str(), 0);
    EXPECT_EQ(ark.Open(u"nothing", u"ark", u"basic.ark"), nullptr);
    EXPECT_EQ(ark.LastError(), ssArchive::kErrNoMemberInNew);
    EXPECT_TRUE(ark.FallbackFlag());
    EXPECT_EQ(ark.Open(u"nothing", u"ark", u"basic.ark"), nullptr);
    EXPECT_EQ(ark.LastError(), ssArchive::kErrNoMemberInOpen);
}

// ---------------------------------------------------------------------------
// Damaged archives give null and the bad-archive error on every request,
// never the loose file, and never a read outside the file.

TEST(ArkDamaged, FailCleanlyWithoutFallback) {
    // Builds a header and one entry, 52 bytes, then pads with 0xAB up to fileSize or cuts down to
    // it. So fileSize 51 drops the last byte of the size field, and 62 leaves 10 bytes of member
    // area at 52-61.
    auto oneEntry = [](uint32_t offset, uint32_t size, size_t fileSize) {
        Bytes b = Header(0, 258, 1);
        PutName(b, "table.tga");
        Put32(b, offset);
        Put32(b, size);
        b.resize(std::max(b.size(), fileSize), 0xAB);
        b.resize(fileSize);
        return b;
    };
    // 0x06666667 x 40 = 0x100000018, so a 32-bit product is 24 and the directory would seem to end
    // at 36, inside the 100-byte file.
    Bytes wrapsCount = Header(0, 258, 0x06666667u);  // 40 x n wraps to 24 in 32 bits
    wrapsCount.resize(100, 0);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The member cases all use a 62-byte file: 52 + 11 = 63 and a start of 63 both overrun it,
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, and a size of 0xFFFFFFFF overruns on its own.
    const Case cases[] = {
        {"empty file", {}},
        {"six bytes", {0, 0, 0, 0, 2, 1}},
        {"no count", {0, 0, 0, 0, 2, 1, 0, 0}},
        {"count cut short", {0, 0, 0, 0, 2, 1, 0, 0, 1, 0}},
        {"first word not 0", Header(1, 258, 0)},
        {"version 259", Header(0, 259, 0)},
        {"directory missing", Header(0, 258, 1)},
        {"directory cut short", oneEntry(52, 0, 51)},
        {"huge count", Header(0, 258, 0xFFFFFFFFu)},
        {"count wrapping in 32 bits", wrapsCount},
        {"member past the end", oneEntry(52, 11, 62)},
        {"member starting past the end", oneEntry(63, 0, 62)},
        {"offset plus size wrapping", oneEntry(0xFFFFFFF0u, 0x20, 62)},
        {"size alone past the end", oneEntry(0, 0xFFFFFFFFu, 62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir / "Rooms/Bad.ark", c.bytes);
        // A loose file of the requested name sits beside every bad archive, so a null result
        // proves the reader did not fall back to it.
        WriteBytes(dir / "Rooms/table.tga", B("loose"));
        ssArchive ark;
        ark.SetRoot(dir.wide().c_str(), 0);
        // The second attempt sees the failure the manager remembered and must give the same null
        // and error; ArchiveCount then shows the archive was cached once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(ark.Open(u"table.tga", u"Rooms", u"Bad.ark"), nullptr);
            EXPECT_EQ(ark.LastError(), ssArchive::kErrBadArchive);
        }
        EXPECT_EQ(ark.ArchiveCount(), 1);  // remembered, not read again
    }
}

// Member a starts at 92 = 12 + 2 x 40 and its 3 bytes end at 95, the file size; member b has size
// 0 at 95, so both bounds checks are met with equality.
TEST(ArkDamaged, ExactFitAndEmptyMemberAtEndAreSound) {
    TempDir dir;
    Bytes b = Header(0, 258, 2);
    PutName(b, "a");
    Put32(b, 92);
    Put32(b, 3);
    PutName(b, "b");
    Put32(b, 95);
    Put32(b, 0);  // empty member exactly at the end
    b.push_back('x');
    b.push_back('y');
    b.push_back('z');
    WriteBytes(dir / "UI/res.ark", b);
    ssArchive ark;
    ark.SetRoot(dir.wide().c_str(), 0);
    // Name and folder differ in case from the entry and from the UI folder on disk.
    ssFileStream* a = ark.Open(u"A", u"ui", u"res.ark");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ReadAll(*a), B("xyz"));
    delete a;
    ssFileStream* e = ark.Open(u"b", u"ui", u"res.ark");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetSize(), 0u);
    delete e;
}

// ---------------------------------------------------------------------------
// Loose files.

TEST(ArkLoose, FallsBackToCaseMismatchedLooseFileAndRetriesTheArchive) {
    TempDir dir;
    // The loose files are written in cases that differ from every later request: folder rooms
    // against Rooms, TABLE.Tga against Table.tga, FLOOR.TGA against floor.tga.
    WriteBytes(dir / "rooms/TABLE.Tga", B("loose table"));
    WriteBytes(dir / "rooms/FLOOR.TGA", B("loose floor"));
    WriteBytes(dir / "top.dat", B("at the root"));
    ssArchive ark;
    ark.SetRoot(dir.wide().c_str(), 0);

    // No archive file: the loose file, found ignoring case.
    ssFileStream* s = ark.Open(u"Table.tga", u"Rooms", u"Kelvane.ark");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), B("loose table"));
    delete s;
    EXPECT_EQ(ark.LastError(), ssArchive::kErrCannotOpen);
    EXPECT_TRUE(ark.FallbackFlag());
    // A count of 0 shows the failed open is not cached, unlike a damaged archive, which is why the
    // archive added below is picked up.
    EXPECT_EQ(ark.ArchiveCount(), 0);
    EXPECT_EQ(ark.Open(u"Stick.tga", u"Rooms", u"Kelvane.ark"), nullptr);  // no loose file either
    EXPECT_EQ(ark.LastError(), ssArchive::kErrCannotOpen);

    // The failed open is not remembered: once the archive exists it is used.
    ArkWriter w;
    w.Add("Table.tga", B("member table"));
    // The file name differs in case from the request, so the archive itself is also found ignoring
    // case.
    ASSERT_TRUE(w.WriteFile(dir / "rooms/kelvane.ARK"));
    s = ark.Open(u"Table.tga", u"Rooms", u"Kelvane.ark");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), B("member table"));
    delete s;
    EXPECT_EQ(ark.LastError(), ssArchive::kErrNone);
    EXPECT_FALSE(ark.FallbackFlag());

    // A member missing from the open archive: the loose file.
    s = ark.Open(u"floor.tga", u"Rooms", u"Kelvane.ark");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), B("loose floor"));
    delete s;
    // floor.tga is not in the new archive, so the loose FLOOR.TGA was read although the archive is
    // open, and the error records the miss while a stream is still returned.
    EXPECT_EQ(ark.LastError(), ssArchive::kErrNoMemberInOpen);

    // An empty folder means the root itself.
    s = ark.Open(u"TOP.DAT", u"", u"none.ark");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s), B("at the root"));
    delete s;

    // A folder never opens as a file.
    EXPECT_EQ(ark.Open(u"rooms", u"", u"none.ark"), nullptr);
}

// ---------------------------------------------------------------------------
// Member streams, read from the file or from an image in memory.

class MemberStream : public ::testing::TestWithParam<bool> {};

// The parameter goes to the ssArchive constructor; the suite runs once with false and once with
// true, the file and in-memory modes the heading names.
TEST_P(MemberStream, SeekReadTellEdges) {
    ssArchive ark(GetParam());
    ark.SetRoot(kFixtures.c_str(), 0);
    ssFileStream* s = ark.Open(u"Beta.bin", u"ark", u"basic.ark");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSize(), 15u);

    char buf[128] = {};
    // 100 bytes asked for 10 bytes before the end: 10 come back.
    EXPECT_EQ(s->Seek(-10, ssSeekEnd), 5u);
    // From the end of the 15-byte beta.bin, -10 lands at 5, and this read of 100 is cut to the 10
    // bytes left.
    EXPECT_EQ(s->Read(buf, 100), 10u);
    EXPECT_EQ(std::string(buf, 10), ", archive!");
    EXPECT_EQ(s->Tell(), 15u);
    EXPECT_EQ(s->Read(buf, 100), 0u);

    struct Step {
        int32_t offset;
        int origin;
        uint32_t want;
    };
    // Seek clamps to 0..15 rather than failing: 1000 from the start gives 15, -100 from 5 gives 0,
    // and 0x7FFFFFFF or INT32_MIN from the current position clamp without the sum overflowing. An
    // origin of 9 is none of the three and leaves 7 in place.
    const Step steps[] = {
        {3, ssSeekSet, 3},     {2, ssSeekCur, 5},     {-100, ssSeekCur, 0}, {1000, ssSeekSet, 15},
        {-1, ssSeekSet, 0},    {0, ssSeekEnd, 15},    {1, ssSeekEnd, 15},   {-15, ssSeekEnd, 0},
        {-16, ssSeekEnd, 0},   {7, ssSeekSet, 7},     {4, 9, 7},  // unknown origin: unchanged
        {0x7FFFFFFF, ssSeekCur, 15}, {INT32_MIN, ssSeekCur, 0},
    };
    for (const Step& st : steps) {
        EXPECT_EQ(s->Seek(st.offset, st.origin), st.want) << st.offset << " from " << st.origin;
        EXPECT_EQ(s->Tell(), st.want);
    }
    // "Hello, " is 7 bytes, so offset 7 is the a of archive.
    s->Seek(7, ssSeekSet);
    EXPECT_EQ(s->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "arch");

    // Writing does nothing; closing leaves the member readable.
    EXPECT_EQ(s->Write("zz", 2), 0u);
    // Close on a member stream keeps the position at 11, so the next read continues with "ive".
    s->Close();
    EXPECT_EQ(s->Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "ive");
    EXPECT_EQ(s->GetSize(), 15u);
    delete s;
}

TEST_P(MemberStream, AlternateReadsAndStreamsOutlivingTheArchive) {
    // The manager is on the heap so it can be deleted while the member streams it handed out are
    // still in use.
    auto* ark = new ssArchive(GetParam());
    ark->SetRoot(kFixtures.c_str(), 0);
    ssFileStream* a = ark->Open(u"alpha.txt", u"ark", u"basic.ark");
    ssFileStream* b = ark->Open(u"beta.bin", u"ark", u"basic.ark");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Bytes ga, gb;
    uint8_t buf[3];
    // Three rounds of 3-byte reads alternate between the streams, so each must keep its own
    // position: alpha gives its first 9 bytes and beta its first 9.
    for (int i = 0; i < 3; ++i) {
        uint32_t n = a->Read(buf, 3);
        ga.insert(ga.end(), buf, buf + n);
        n = b->Read(buf, 3);
        gb.insert(gb.end(), buf, buf + n);
    }
    EXPECT_EQ(ga, B("012345678"));
    EXPECT_EQ(gb, B("Hello, ar"));

    // Closing the archive (or deleting the manager) leaves handed-out
    // streams readable, and a later request opens the archive again.
    EXPECT_TRUE(ark->CloseArchive(u"ark", u"basic.ark"));
    // The second close returns false because the archive is no longer open.
    EXPECT_FALSE(ark->CloseArchive(u"ark", u"basic.ark"));
    EXPECT_EQ(ark->ArchiveCount(), 0);
    // EMPTY exists as a member, so a non-null stream shows the closed archive was opened again on
    // demand.
    ssFileStream* again = ark->Open(u"EMPTY", u"ark", u"basic.ark");
    ASSERT_NE(again, nullptr);
    delete again;
    delete ark;
    // alpha.txt has 10 bytes and 9 were read, so one remains; beta.bin had 15 and 9 were read,
    // leaving 6.
    EXPECT_EQ(ReadAll(*a), B("9"));
    EXPECT_EQ(ReadAll(*b), B("chive!"));
    delete a;
    delete b;
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, MemberStream, ::testing::Values(false, true));

// The file is cut to 30 bytes past the member's start after the stream is open, so the stream's
// size of 100 no longer matches what is on disk.
TEST(SliceStream, ArchiveCutShortUnderneathReportsOnlyBytesRead) {
    TempDir dir;
    ArkWriter w;
    w.Add("m", Bytes(100, 0x5A));
    ASSERT_TRUE(w.WriteFile(dir / "a.ark"));
    ssArchive ark;
    ark.SetRoot(dir.wide().c_str(), 0);
    ssFileStream* s = ark.Open(u"m", u"", u"a.ark");
    ASSERT_NE(s, nullptr);
    // One 40-byte entry follows the 12-byte header, so the single member starts at 52.
    const uint32_t memberStart = 12 + 40;
    ASSERT_EQ(::truncate((dir / "a.ark").c_str(), memberStart + 30), 0);
    std::vector<uint8_t> buf(200, 0);
    // The read reports the 30 bytes that exist, not 100 or 200, and Tell follows the bytes
    // actually read.
    EXPECT_EQ(s->Read(buf.data(), 200), 30u);
    EXPECT_EQ(s->Tell(), 30u);
    EXPECT_EQ(s->Read(buf.data(), 200), 0u);
    delete s;
}

// ---------------------------------------------------------------------------
// Plain file streams.

TEST(FileStream, OpenModesCountsAndClampedSeeks) {
    TempDir dir;
    const std::u16string path = U16(dir / "f.bin");
    {
        // A stream whose Open failed returns 0 from every call and keeps the flags given to its
        // constructor.
        ssFileStream f(7);
        EXPECT_FALSE(f.Open(path.c_str(), ssOpenForReading, 3));  // must exist
        EXPECT_FALSE(f.IsOpen());
        char buf[4];
        EXPECT_EQ(f.Read(buf, 4), 0u);
        EXPECT_EQ(f.Write("ab", 2), 0u);
        EXPECT_EQ(f.Seek(2, ssSeekSet), 0u);
        EXPECT_EQ(f.GetSize(), 0u);
        EXPECT_EQ(f.Tell(), 0u);
        EXPECT_EQ(f.Flags(), 7u);
    }
    {
        ssFileStream f;
        // Opening for writing creates the missing file; after 10 bytes both Position and Tell are
        // 10.
        ASSERT_TRUE(f.Open(path.c_str(), ssOpenForWriting, 0));
        EXPECT_EQ(f.Write("0123456789", 10), 10u);
        EXPECT_EQ(f.Position(), 10u);
        EXPECT_EQ(f.GetSize(), 10u);
        EXPECT_EQ(f.Tell(), 10u);  // GetSize keeps the position
    }
    {
        ssFileStream f;
        ASSERT_TRUE(f.Open(path.c_str(), ssOpenForReading, 3));
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, 4), 4u);
        EXPECT_EQ(f.Position(), 4u);
        // After 4 bytes, +3 from the current position gives 7, and a read of 16 stops at the end
        // of the 10-byte file with "789".
        EXPECT_EQ(f.Seek(3, ssSeekCur), 7u);
        EXPECT_EQ(f.Read(buf, 16), 3u);
        EXPECT_EQ(std::string(buf, 3), "789");
        // Seeks clamp as member seeks do: -100 gives 0, and 5 past the end gives 10.
        EXPECT_EQ(f.Seek(-100, ssSeekCur), 0u);
        EXPECT_EQ(f.Seek(5, ssSeekEnd), 10u);
        EXPECT_EQ(f.Seek(-4, ssSeekEnd), 6u);
        EXPECT_EQ(f.Tell(), 6u);
        EXPECT_EQ(f.Write("x", 1), 0u);  // opened for reading only
        f.Close();
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(f.Read(buf, 1), 0u);
    }
    {
        // Open-always keeps what is there; create-always truncates.
        ssFileStream f;
        // The later Open calls reuse the same object while a file is open; new.bin does not exist
        // yet, so open-always must create it as well.
        ASSERT_TRUE(f.Open(path.c_str(), ssAccessRead | ssAccessWrite | ssOpenAlwaysBit, 0));
        EXPECT_EQ(f.GetSize(), 10u);
        ASSERT_TRUE(f.Open(path.c_str(), ssAccessWrite | 0x4, 0));
        EXPECT_EQ(f.GetSize(), 0u);
        const std::u16string fresh = U16(dir / "new.bin");
        ASSERT_TRUE(f.Open(fresh.c_str(), ssAccessWrite | ssOpenAlwaysBit, 0));
    }
    ssFileStream d;
    EXPECT_FALSE(d.Open(dir.wide().c_str(), ssOpenForReading, 3));  // a folder is not a file
}

TEST(ArchiveNames, FoldNameAndWiden) {
    struct Fold {
        std::u16string in;
        std::string out;
    };
    // FoldName keeps only the low byte of each char16_t, lowercases only A-Z and returns the input
    // length. U+0141 has low byte 0x41, A, and folds to a; U+00C9 keeps 0xC9; @ [ ` { sit just
    // outside A-Z and a-z and stay as they are.
    const Fold folds[] = {
        {u"Small Fonts6.FNT", "small fonts6.fnt"},
        {u"ABCXYZ@[`{", "abcxyz@[`{"},
        {u"\u0141\u00C9", std::string("a\xC9")},  // low byte only; only A-Z fold
        {u"", ""},
    };
    for (const Fold& f : folds) {
        char out[64];
        EXPECT_EQ(ssArchive::FoldName(f.in.c_str(), out, sizeof out), f.in.size());
        EXPECT_EQ(std::string(out), f.out);
    }
    // With a 4-byte buffer only 3 characters and the terminator fit, yet the return is still the
    // full length 7, not the 3 written.
    char small[4];
    EXPECT_EQ(ssArchive::FoldName(u"ABCDEFG", small, sizeof small), 7u);
    EXPECT_EQ(std::string(small), "abc");

    // Widen maps each byte as unsigned, so 0xE9 becomes U+00E9, keeps at most size - 1 characters
    // plus a terminator, and writes an empty string for a null source.
    char16_t wide[8];
    ssArchive::Widen(wide, 8, "Ab\xE9");
    EXPECT_EQ(std::u16string(wide), u"Ab\u00E9");
    ssArchive::Widen(wide, 3, "abcdef");
    EXPECT_EQ(std::u16string(wide), u"ab");
    ssArchive::Widen(wide, 8, nullptr);
    EXPECT_EQ(wide[0], 0);
}

// ---------------------------------------------------------------------------
// The writer.

TEST(ArkWriterTest, ImageMatchesHandLayout) {
    ArkWriter w;
    ASSERT_TRUE(w.Add("Pocket.TGA", B("abc")));
    ASSERT_TRUE(w.Add("z", Bytes{}));
    // The writer lowercases names and stores members in the order added, right after the
    // directory: 12 + 2 x 40 = 92 for the first, 92 + 3 = 95 for the empty one.
    Bytes want = Header(0, 258, 2);
    PutName(want, "pocket.tga");
    Put32(want, 92);
    Put32(want, 3);
    PutName(want, "z");
    Put32(want, 95);
    Put32(want, 0);
    want.push_back('a');
    want.push_back('b');
    want.push_back('c');
    EXPECT_EQ(w.Image(), want);
}

TEST(ArkWriterTest, RefusesBadNamesAndWritesNothing) {
    // Each refused name follows two good adds: empty, 32 characters where 31 was accepted, a tab,
    // non-ASCII bytes, and a name equal to dup.TGA ignoring case. One refusal marks the writer
    // failed, so Image is empty and WriteFile leaves neither the file nor its .tmp.
    const std::string refused[] = {"", std::string(32, 'n'), "TAB\tNAME", "caf\xC3\xA9", "Dup.tga"};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        TempDir dir;
        ArkWriter w;
        ASSERT_TRUE(w.Add("dup.TGA", B("1")));
        ASSERT_TRUE(w.Add(std::string(31, 'n'), B("2")));
        EXPECT_FALSE(w.Add(name, B("3")));
        EXPECT_FALSE(w.Ok());
        EXPECT_FALSE(w.Error().empty());
        EXPECT_TRUE(w.Image().empty());
        EXPECT_FALSE(w.WriteFile(dir / "x.ark"));
        EXPECT_FALSE(std::filesystem::exists(dir / "x.ark"));
        EXPECT_FALSE(std::filesystem::exists(dir / "x.ark.tmp"));
    }
}

TEST(ArkWriterTest, RoundTripThroughTheReaderIsDeterministic) {
    // A fixed seed makes the member data the same on every run. The sizes sit at 0 and 1, around
    // the 40-byte entry size, and well past 4096, the chunk used to read them back.
    ssRand rng(1234);
    struct Member {
        std::string name;
        Bytes data;
    };
    std::vector<Member> members;
    const size_t sizes[] = {0, 1, 39, 40, 41, 1000, 70000};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        Member m{"Member" + std::to_string(i) + ".Bin", Bytes(sizes[i])};
        for (uint8_t& b : m.data) b = static_cast<uint8_t>(rng.Next());
        members.push_back(std::move(m));
    }
    // ASSERT inside the lambda returns only from the lambda; a failed add still reaches the checks
    // below, which then fail.
    auto build = [&](ArkWriter& w) {
        for (const Member& m : members) ASSERT_TRUE(w.Add(m.name, m.data));
    };

    TempDir dir;
    std::filesystem::create_directories(dir / "Movies");
    ArkWriter w1, w2;
    build(w1);
    build(w2);
    // WriteFile leaves no .tmp beside the result, and the written file equals the image of a
    // second writer given the same adds, so the output is deterministic.
    ASSERT_TRUE(w1.WriteFile(dir / "Movies/movies.ark")) << w1.Error();
    EXPECT_FALSE(std::filesystem::exists(dir / "Movies/movies.ark.tmp"));
    const Bytes written = ReadFileBytes(dir / "Movies/movies.ark");
    EXPECT_EQ(written, w2.Image());
    // Writing over an existing archive leaves exactly the new bytes.
    ASSERT_TRUE(w2.WriteFile(dir / "Movies/movies.ark"));  // replaces the old file whole
    EXPECT_EQ(ReadFileBytes(dir / "Movies/movies.ark"), written);

    for (bool inMemory : {false, true}) {
        ssArchive ark(inMemory);
        ark.SetRoot(dir.wide().c_str(), 0);
        for (const Member& m : members) {
            std::string upper = m.name;
            // Names, folder and archive are all requested in a different case from how they were
            // written.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ssFileStream* s = ark.Open(U16(upper).c_str(), u"movies", u"MOVIES.ark");
            ASSERT_NE(s, nullptr) << m.name;
            EXPECT_EQ(s->GetSize(), m.data.size());
            EXPECT_EQ(ReadAll(*s, 4096), m.data) << m.name;
            delete s;
        }
        // Seven lookups, one cached archive.
        EXPECT_EQ(ark.ArchiveCount(), 1);
    }
}

// ---------------------------------------------------------------------------
// Thousands of seeded random blobs and mutations of valid archives: the
// reader either refuses cleanly or hands out streams that deliver exactly
// their size, never more than asked.

TEST(ArkFuzz, RandomAndMutatedArchivesNeverMisbehave) {
    const Bytes handMade = ReadFileBytes(std::string(CQX_TEST_FIXTURES) + "/ark/basic.ark");
    ASSERT_FALSE(handMade.empty());
    ArkWriter w;
    w.Add("alpha.txt", Bytes(300, 1));
    w.Add("m0", B("short"));
    w.Add("beta.bin", Bytes(5, 2));
    const Bytes written = w.Image();

    TempDir dir;
    const std::string path = dir / "z.ark";
    ssRand rng(42);
    // Values are reduced modulo below, so below must be above 0; the calls pass size + 1 or a
    // positive constant.
    auto next = [&](uint32_t below) { return static_cast<uint32_t>(((rng.Next() << 15) | rng.Next()) % below); };
    const char16_t* names[] = {u"alpha.txt", u"m0", u"BETA.BIN", u"empty"};
    int opened = 0, refused = 0;

    for (int iter = 0; iter < 3000; ++iter) {
        Bytes blob;
        // iter % 4 picks the source: 0 is random bytes, 1 mutates the hand-made fixture, and 2 and
        // 3 mutate the writer's image.
        switch (iter % 4) {
        case 0:  // random bytes, sometimes with a valid header
            blob.resize(next(400));
            for (uint8_t& b : blob) b = static_cast<uint8_t>(rng.Next());
            // Bit 3 of iter is set for every other random case, which then gets a valid header
            // with a count of 0-11 so the directory checks are reached.
            if (blob.size() >= 12 && (iter & 8)) {
                const Bytes h = Header(0, 258, next(12));
                std::copy(h.begin(), h.end(), blob.begin());
            }
            break;
        default: {  // a mutated valid archive
            blob = (iter % 4 == 1) ? handMade : written;
            const uint32_t edits = 1 + next(4);
            // The first edit has bytes to work on because both source archives are non-empty; once
            // an edit empties the blob the loop stops, since next(0) would divide by zero.
            for (uint32_t e = 0; e < edits; ++e) {
                switch (next(4)) {
                case 0: blob[next(static_cast<uint32_t>(blob.size()))] = static_cast<uint8_t>(rng.Next()); break;
                case 1: blob.resize(next(static_cast<uint32_t>(blob.size()) + 1)); break;
                case 2: {  // a field of the header or an entry set to a random value
                    // at covers word-aligned offsets 8 to 164, the count field and the directory
                    // words of the first entries, and the edit is skipped when the word would lie
                    // past the end.
                    const uint32_t at = 8 + 4 * next(40);
                    if (at + 4 <= blob.size()) ArkPutU32(blob.data() + at, (uint32_t(rng.Next()) << 17) ^ rng.Next());
                    break;
                }
                default: blob.resize(blob.size() + next(64), 0xEE); break;
                }
                if (blob.empty()) break;
            }
        }
        }
        WriteBytes(path, blob);

        // Odd iterations, the mutated cases with iter % 4 of 1 or 3, use the in-memory mode; even
        // ones read from the file.
        ssArchive ark((iter & 1) != 0);
        ark.SetRoot(dir.wide().c_str(), 0);
        for (const char16_t* name : names) {
            ssFileStream* s = ark.Open(name, u"", u"z.ark");
            if (!s) {
                EXPECT_NE(ark.LastError(), ssArchive::kErrNone);
                ++refused;
                continue;
            }
            ++opened;
            EXPECT_EQ(ark.LastError(), ssArchive::kErrNone);
            const uint32_t size = s->GetSize();
            // A member handed out must fit inside the blob it came from.
            ASSERT_LE(size, blob.size());
            // A random start in 0..size and a random chunk of 1-64 bytes; the bytes read must be
            // exactly those from the start to the end.
            const uint32_t from = next(size + 1);
            EXPECT_EQ(s->Seek(static_cast<int32_t>(from), ssSeekSet), from);
            EXPECT_EQ(ReadAll(*s, 1 + next(64)).size(), size - from);
            delete s;
        }
    }
    // The mix exercises both outcomes.
    EXPECT_GT(opened, 100);
    EXPECT_GT(refused, 100);
}

// ---------------------------------------------------------------------------
// The program folder the asset builder wrote for this build, when it exists.

TEST(ProgramFolder, EveryArchiveIsPresentAndSound) {
    // Skips rather than fails when the asset folder was not built.
    if (!std::filesystem::exists(CQX_TEST_DATA)) GTEST_SKIP() << "no program folder built";
    struct Where {
        const char16_t* folder;
        const char16_t* archive;
    };
    const Where archives[] = {
        {u"ui", u"res.ark"},             {u"Rooms", u"Kelvane.ark"},    {u"Rooms", u"Drossway.ark"},
        {u"Rooms", u"Mirrowgate.ark"},   {u"Rooms", u"Sallowmere.ark"}, {u"Rooms", u"Tarrowick.ark"},
        {u"Rooms", u"Quillshore.ark"},   {u"Movies", u"movies.ark"},
    };
    ssArchive ark;
    const std::u16string root = U16(CQX_TEST_DATA);
    ark.SetRoot(root.c_str(), 0);
    for (const Where& w : archives) {
        SCOPED_TRACE(std::string(w.archive, w.archive + std::char_traits<char16_t>::length(w.archive)));
        // Deleting a null pointer does nothing, so each miss is deleted unchecked.
        // kErrNoMemberInNew for every entry shows each archive was opened and accepted fresh on
        // that request, and 8 are cached at the end.
        delete ark.Open(u"no such member.none", w.folder, w.archive);
        EXPECT_EQ(ark.LastError(), ssArchive::kErrNoMemberInNew);
    }
    EXPECT_EQ(ark.ArchiveCount(), 8);
}
