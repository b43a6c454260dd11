// The AVI demuxer on hand-made files (built here byte by byte, not by the
// asset builder's writer), on damaged and mutated files, and on the real
// movies of the program folder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ssArchive.h"
#include "base/ssFileStream.h"
#include "media/ssAviDemuxer.h"
#include "tests/media/AviFixture.h"

namespace {

using namespace avifixture;

// Reads every frame it lets us; returns the bytes read, frame by frame.
std::vector<std::vector<uint8_t>> ReadAll(ssAviDemuxer& d) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> buf(4096);
    // The guard bounds the loop at 100000 reads, so a demuxer that never returns a nonzero result
    // still lets the test end.
    for (int guard = 0; guard < 100000; ++guard) {
        // The size is taken before the read, because ReadFrame moves on to the next frame; the
        // copy below is cut to the 4096-byte buffer.
        const uint32_t size = d.GetFrameSize();
        uint8_t* p = buf.data();
        const int r = d.ReadFrame(&p, static_cast<uint32_t>(buf.size()));
        if (r != 0)
            break;
        out.emplace_back(buf.begin(), buf.begin() + std::min<uint32_t>(size, 4096));
    }
    return out;
}

// Each case builds the same five frames with a relative, absolute or missing index, optionally
// nested and with audio, and all must open to the same table.
TEST(AviDemuxer, AbsoluteRelativeAndScannedIndexesGiveTheSameTables) {
    struct Case {
        Index index;
        bool nested, audio;
    } cases[] = {{Index::Relative, false, false}, {Index::Absolute, false, false},
                 {Index::None, false, false},     {Index::Relative, true, true},
                 {Index::Absolute, false, true},  {Index::None, true, true}};
    // The first plain case's (offset, size) pairs, against which each later plain case is
    // compared.
    std::vector<std::pair<uint32_t, uint32_t>> first;
    for (const Case& c : cases) {
        Fixture f;
        f.index = c.index;
        f.nested = c.nested;
        f.audio = c.audio;
        MemFile file(Build(f));
        ssAviDemuxer d;
        ASSERT_EQ(d.Open(file.stream.get()), 0);
        ASSERT_TRUE(d.HasTable());
        EXPECT_EQ(d.GetFrameCount(), 5u);
        EXPECT_EQ(d.GetWidth(), 64);
        EXPECT_EQ(d.GetHeight(), 48);
        EXPECT_STREQ(d.GetVideoCodec(), "VP31");
        EXPECT_STREQ(d.GetName(), "AVI Demuxer");
        // The scan finds no key-frame flags; an index gives them.
        for (size_t i = 0; i < d.Frames().size(); ++i)
            EXPECT_EQ(d.Frames()[i].flags, c.index == Index::None ? 0u : (i % 3 == 0 ? 0x10u : 0u));
        // Every frame but the last reads back as written.
        const auto got = ReadAll(d);
        // Five frames are written but ReadAll collects four, so the current frame stops at 4.
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], f.data[i]) << "frame " << i;
        EXPECT_EQ(d.GetCurrentFrame(), 4u);
        if (c.audio) {
            EXPECT_EQ(d.GetAudioStream(), 1);
            EXPECT_EQ(d.GetAudioChannels(), 2u);
            EXPECT_EQ(d.GetAudioRate(), 22050u);
            EXPECT_EQ(d.GetAudioBits(), 16u);
            ASSERT_EQ(d.AudioChunks().size(), 5u);
            // The fourth audio chunk has 24 bytes before it, and the audio totals 40 bytes.
            EXPECT_EQ(d.AudioChunks()[3].before, 24u);
            EXPECT_EQ(d.AudioLength(), 40u);
        } else {
            EXPECT_EQ(d.GetAudioStream(), 0);
            EXPECT_EQ(d.AudioStreamNumber(), ssAviDemuxer::kNoAudio);
        }
        // Only the flat, video-only cases share a layout, so only they are compared on offsets.
        if (!c.audio && !c.nested) {
            // The same data offsets whichever way the index was had.
            std::vector<std::pair<uint32_t, uint32_t>> t;
            for (const auto& e : d.Frames())
                t.emplace_back(e.offset, e.size);
            if (first.empty())
                first = t;
            EXPECT_EQ(t, first);
        }
    }
}

TEST(AviDemuxer, FrameRateDurationAndKeyFrames) {
    struct Case {
        uint32_t rate, scale;
        double want;
    } cases[] = {{15, 1, 15.0}, {23, 1, 25.0}, {0, 1, 25.0}, {30000, 1001, 30000.0 / 1001}, {46, 2, 25.0}};
    for (const Case& c : cases) {
        Fixture f;
        f.rate = c.rate;
        f.scale = c.scale;
        MemFile file(Build(f));
        ssAviDemuxer d;
        ASSERT_EQ(d.Open(file.stream.get()), 0);
        EXPECT_DOUBLE_EQ(d.GetFrameRate(), c.want) << c.rate << "/" << c.scale;
    }
    Fixture f;
    f.frames = 11;
    MemFile file(Build(f));
    ssAviDemuxer d;
    ASSERT_EQ(d.Open(file.stream.get()), 0);
    // 733 is 11 x 1000 / 15 with the fraction dropped.
    EXPECT_EQ(d.GetDuration(), 733u);
    // Key frames are 0, 3, 6, 9.
    EXPECT_EQ(d.NextKeyFrame(), 3u);
    EXPECT_EQ(d.NextKeyFrame(), 6u);
    EXPECT_EQ(d.PrevKeyFrame(), 3u);
    EXPECT_EQ(d.PrevKeyFrame(), 0u);
    // 50% of 11 frames is about frame 5, and the seek lands on the key frame 6 after it.
    EXPECT_EQ(d.SeekPercent(50), 0);
    EXPECT_EQ(d.GetCurrentFrame(), 6u);
    EXPECT_EQ(d.SeekPercent(95), 0);  // no key frame left: back to 0
    EXPECT_EQ(d.GetCurrentFrame(), 0u);
    // A negative frame clamps to 0; frame 40, past the end, gives size 0 and a failed read.
    EXPECT_EQ(d.SetFrame(-4), 0);
    EXPECT_EQ(d.GetCurrentFrame(), 0u);
    d.SetFrame(40);
    EXPECT_EQ(d.GetFrameSize(), 0u);
    std::vector<uint8_t> buf(64);
    uint8_t* p = buf.data();
    EXPECT_EQ(d.ReadFrame(&p, 64), -1);
    d.Reset();
    EXPECT_EQ(d.GetCurrentFrame(), 0u);
}

// The index lists no video entries, so Open keeps only the headers: there is no frame table, and
// reads copy nothing while seeks fail.
TEST(AviDemuxer, AnIndexWithoutVideoOpensHeadersOnly) {
    Fixture f;
    f.index = Index::NoVideoEntries;
    f.audio = true;
    MemFile file(Build(f));
    ssAviDemuxer d;
    ASSERT_EQ(d.Open(file.stream.get()), 0);
    EXPECT_FALSE(d.HasTable());
    EXPECT_EQ(d.GetFrameSize(), 0u);
    EXPECT_EQ(d.GetWidth(), 64);
    std::vector<uint8_t> buf(64, 0xEE);
    uint8_t* p = buf.data();
    EXPECT_EQ(d.ReadFrame(&p, 64), 0);
    EXPECT_EQ(buf[0], 0xEE);  // nothing read
    EXPECT_EQ(d.SetFrame(2), -1);
}

// Damage of every kind ends in a clean refusal or a file whose frames read
// within bounds.
TEST(AviDemuxer, DamagedFilesAreRefusedOrReadSafely) {
    Fixture base;
    const std::vector<uint8_t> good = Build(base);
    // Finds the first fourcc at or after `from`; when there is none it returns good.size(), the
    // end of the buffer.
    auto at = [&](const char* fourcc, size_t from = 0) {
        for (size_t i = from; i + 4 <= good.size(); ++i)
            if (std::memcmp(&good[i], fourcc, 4) == 0)
                return i;
        return good.size();
    };
    // Writes `v` as four little-endian bytes at `i`.
    auto put = [](std::vector<uint8_t>& b, size_t i, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[i + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // For Open results marked 2, only the bounds checks below apply.
        int open;  // expected Open result, or 2 for "either"
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, -1});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), -1});
    {
        auto b = good;
        b[8] = 'W';
        cases.push_back({"not AVI", b, -1});
    }
    {
        auto b = good;
        put(b, at("idx1") + 4, 0xFFFFFFF0u);
        cases.push_back({"huge idx1", b, 0});
    }
    {
        auto b = good;
        put(b, at("00dc") + 4, 0xFFFFFFF8u);
        cases.push_back({"chunk size wrapping 32 bits", b, 2});
    }
    {
        auto b = good;
        put(b, at("strh") + 4, 20);
        cases.push_back({"strh shorter than its fields", b, -1});
    }
    {
        auto b = good;
        put(b, at("strf") + 16, 0);  // height 0
        cases.push_back({"zero height", b, -1});
    }
    {
        auto b = good;
        put(b, at("strf") + 12, 100000);  // width
        cases.push_back({"huge width", b, -1});
    }
    {
        auto b = good;
        // Each idx1 entry is 16 bytes (id, flags, offset, size); this is the entries' start, past
        // the tag and length.
        const size_t idx = at("idx1") + 8;
        put(b, idx + 8, 0x7FFFFFF0u);  // first frame's offset far past the end
        put(b, idx + 16 + 12, 0x7FFFFFF0u);  // second frame's size past the end
        cases.push_back({"index entries outside the file", b, 2});
    }
    {
        auto b = good;
        // The search starts 8 bytes before "movi" so that it finds the LIST header that holds it.
        put(b, at("LIST", at("movi") - 8) + 4, 2);  // movi list shorter than its type
        cases.push_back({"LIST smaller than its type", b, 2});
    }
    // The cuts fall at the last byte, within the index, inside the idx1 tag, just inside movi and
    // at the stream format.
    for (size_t cut : {good.size() - 1, good.size() - 20, at("idx1") + 3, at("movi") + 20, at("strf")})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), 2});
    for (const Case& c : cases) {
        MemFile file(c.bytes);
        ssAviDemuxer d;
        const int r = d.Open(file.stream.get());
        if (c.open != 2) {
            EXPECT_EQ(r, c.open) << c.what;
        }
        // Files that open must have every table entry inside the file, and reading must stay in
        // bounds both before and after the index is rebuilt.
        if (r == 0) {
            for (const auto& e : d.Frames())
                EXPECT_LE(static_cast<uint64_t>(e.offset) + e.size, c.bytes.size()) << c.what;
            ReadAll(d);
            d.BuildIndex();
            ReadAll(d);
        }
    }
}

TEST(AviDemuxer, MutatedFilesNeverReadOutOfBounds) {
    Fixture f;
    f.audio = true;
    f.nested = true;
    const std::vector<uint8_t> good = Build(f);
    // The fixed seed makes all 3000 mutations the same on every run.
    Mutator m(12345);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto b = m.Mutate(good, 6);
        MemFile file(b);
        ssAviDemuxer d;
        if (d.Open(file.stream.get()) != 0)
            continue;
        ++opened;
        for (const auto& e : d.Frames())
            ASSERT_LE(static_cast<uint64_t>(e.offset) + e.size, b.size());
        ReadAll(d);
        // Percents up to 119 let some seeks aim past the end.
        d.SeekPercent(m.Next() % 120);
        d.PrevKeyFrame();
        d.NextKeyFrame();
    }
    // At least 100 mutated files must open, so the bounds checks above actually run.
    EXPECT_GT(opened, 100);
}

// The program folder's movies: each opens with a table, VP3, 304 x 224.
TEST(AviDemuxer, TheGamesMoviesOpen) {
    ssArchive ark;
    // CQX_TEST_DATA is joined to the u"" literal, so the root is a UTF-16 string.
    ark.SetRoot(u"" CQX_TEST_DATA, 0);
    for (const char16_t* name : {u"CQIntroM.avi", u"DrosswayM.avi", u"MirrowgateM.avi", u"SallowmereM.avi",
                                 u"TarrowickM.avi", u"QuillshoreM.avi", u"WinM.avi", u"LoseM.avi"}) {
        std::unique_ptr<ssFileStream> s(ark.Open(name, u"Movies", u"movies.ark"));
        ASSERT_NE(s, nullptr);
        ssAviDemuxer d;
        ASSERT_EQ(d.Open(s.get()), 0);
        EXPECT_TRUE(d.HasTable());
        // These movies report the codec as lower-case "vp31", while the hand-made fixture reports
        // "VP31".
        EXPECT_STREQ(d.GetVideoCodec(), "vp31");
        EXPECT_EQ(d.GetWidth(), 304);
        EXPECT_EQ(d.GetHeight(), 224);
        EXPECT_GT(d.GetFrameCount(), 60u);
        EXPECT_DOUBLE_EQ(d.GetFrameRate(), 15.0);
        // The first frame of every movie must carry the key-frame flag.
        EXPECT_EQ(d.Frames()[0].flags & 0x10, 0x10u);
    }
}

}  // namespace
