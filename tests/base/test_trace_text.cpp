// The trace log, the wide-text helpers and the random-number generator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Trace.h"
#include "base/ssRand.h"
#include "base/ssString.h"

namespace {

// mkdtemp fills in the six X characters in place and the directory name is returned; on failure
// the result is an empty string.
std::string TempDir() {
    char tmpl[] = "/tmp/cqxtraceXXXXXX";
    return mkdtemp(tmpl) != nullptr ? std::string(tmpl) : std::string();
}

// Reads the file as raw bytes, so the UTF-16 log comes back byte for byte; a missing file yields
// an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Builds the bytes of little-endian UTF-16, low byte first: u'A' (0x41) becomes "\x41\x00". This
// matches how the trace log is written.
std::string Utf16(const std::u16string& s) {
    std::string r;
    for (char16_t c : s) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

// Each case pairs the formatted result with its expected text; %hs takes a narrow string, and a
// null wide string prints as "(null)".
TEST(Format, ConversionsAsTheRuntimePrintsThem) {
    struct Case {
        std::u16string got, want;
    } cases[] = {
        {FormatString(u"%d %d %d %d", 0, 0, 240, 320), u"0 0 240 320"},
        {FormatString(u"%3.2fx%3.2f", 1.0, 0.75), u"1.00x0.75"},
        {FormatString(u"%s=%d", u"UseGDI", -1), u"UseGDI=-1"},
        {FormatString(u"%hs|%-5s|%5s", "ark", u"ab", u"cd"), u"ark|ab   |   cd"},
        {FormatString(u"%05d %x %X %#x %u", -42, 255u, 255u, 16u, 4000000000u),
         u"-0042 ff FF 0x10 4000000000"},
        {FormatString(u"%c%c %% %.2s %*d", u'o', u'k', u"xyz", 4, 7), u"ok % xy    7"},
        {FormatString(u"%lld %i %+d %+d % d", -9000000000ll, 12, 5, -5, 3),
         u"-9000000000 12 +5 -5  3"},
        {FormatString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
    };
    // Narrow turns the wide result into UTF-8, so a failure message shows readable text.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << Narrow(c.got.c_str());
}

// A buffer of 6 holds five digits plus the terminator, so 123456789 becomes "12345" and the count
// 5. A buffer of 1 has room only for the terminator, so the count is 0.
TEST(Format, TruncatesAndAlwaysTerminates) {
    char16_t buf[6];
    EXPECT_EQ(Format(buf, 6, u"%d", 123456789), 5u);
    EXPECT_EQ(std::u16string(buf), u"12345");
    char16_t one[1] = {u'x'};
    EXPECT_EQ(Format(one, 1, u"abc"), 0u);
    EXPECT_EQ(one[0], 0);
}

TEST(WideText, AssignReusesABufferThatIsLongEnough) {
    char16_t* three = WStrDup(u"abc");
    char16_t* same = WStrAssign(three, u"xy");
    EXPECT_EQ(same, three);
    EXPECT_EQ(std::u16string(same), u"xy");
    // The buffer now holds two characters: a three-character text needs a
    // new one.
    char16_t* grown = WStrAssign(same, u"wxyz");
    EXPECT_EQ(std::u16string(grown), u"wxyz");
    WStrFree(grown);
    // A null source gives null rather than an empty string.
    EXPECT_EQ(WStrDup(nullptr), nullptr);
    // Even a zero-length request yields a terminated buffer.
    char16_t* empty = AllocText(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    WStrFree(empty);
    // Case is folded before comparing: raw 'a' (0x61) is above 'B' (0x42), yet the result is
    // negative.
    EXPECT_EQ(WStrICmp(u"Res.ARK", u"res.ark"), 0);
    EXPECT_LT(WStrICmp(u"a", u"B"), 0);
    EXPECT_EQ(Narrow(u"caf\u00e9"), "caf\xc3\xa9");
    EXPECT_EQ(FromUtf8("caf\xc3\xa9"), u"caf\u00e9");
}

TEST(Trace, OffByDefaultWritesNothing) {
    TraceReset();
    const std::string dir = TempDir();
    TracePrintf(2, u"Init Complete");
    WriteTraceLine(u"direct");
    struct stat st;
    // Before OpenTraceLog nothing is written, so no log file exists.
    EXPECT_NE(::stat((dir + "/message.log").c_str(), &st), 0);
    // An opened log with tracing off holds the title only.
    OpenTraceLog(FromUtf8(dir).c_str(), u"cqx", 0);
    TracePrintf(2, u"not traced");
    // The header is the title followed by an empty line, both ending in CRLF.
    EXPECT_EQ(ReadAll(dir + "/message.log"), Utf16(u"cqx\r\n\r\n"));
    std::system(("rm -rf " + dir).c_str());
}

TEST(Trace, WhenOnAppendsUtf16LinesAndSkipsLevelFive) {
    TraceReset();
    const std::string dir = TempDir();
    OpenTraceLog(FromUtf8(dir).c_str(), u"title", 0);
    TraceOn();
    TracePrintf(2, u"Rotate=%d", 1);
    TracePrintf(5, u"never");
    // TraceOn writes its own "TRACE ON" line, and the level-5 message leaves no line.
    EXPECT_EQ(ReadAll(dir + "/message.log"),
              Utf16(u"title\r\n\r\nTRACE ON\r\nRotate=1\r\n"));
    TraceReset();
    std::system(("rm -rf " + dir).c_str());
}

TEST(Trace, ALogThatCannotBeCreatedIsDisabled) {
    TraceReset();
    OpenTraceLog(u"/nonexistent/folder", u"t", 0);
    TraceOn();
    // Failing to create the log keeps tracing off even after TraceOn.
    EXPECT_FALSE(TraceEnabled());
    TracePrintf(2, u"x");  // and nothing breaks
    TraceReset();
}

TEST(Feedback, WithoutAHookTheCodeComesBack) {
    SetUiFeedbackHook(nullptr);
    EXPECT_EQ(UiFeedback(4), 4u);
    SetUiFeedbackHook([](uint32_t code, uint32_t* ctx, void*) { return code + 100 + *ctx; });
    // The hook gets the code and a context pointer: 1 + 100 + *ctx came to 101, so *ctx was 0
    // here.
    EXPECT_EQ(UiFeedback(1), 101u);
    SetUiFeedbackHook(nullptr);
}

TEST(Random, TheClassicSequence) {
    ssRand r(1);
    // The runtime's generator seeded with 1.
    const int want[5] = {41, 18467, 6334, 26500, 19169};
    for (int w : want)
        EXPECT_EQ(r.Next(), w);
    r.Seed(12345);
    for (int i = 0; i < 1000; ++i) {
        const int v = r.Next();
        ASSERT_GE(v, 0);
        // Every value must stay within 0 to 0x7FFF.
        ASSERT_LE(v, 0x7FFF);
    }
}

}  // namespace
