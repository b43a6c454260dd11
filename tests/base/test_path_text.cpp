// File paths as wide text: every byte string comes back as it went in.
#include <gtest/gtest.h>

#include <string>

#include "base/ssString.h"

namespace {

TEST(PathText, BytesComeBackAsTheyWentIn) {
    const std::string paths[] = {
        "/home/a/.local/share/cqx",
        "/tmp/caf\xC3\xA9/\xF0\x9F\x8E\xB1",  // well-formed UTF-8, one character past U+FFFF
        "/tmp/caf\xE9",                      // Latin-1
        "\xC0\x80",                          // an overlong NUL
        "\xED\xA0\x80\xED\xB0\x80",          // a surrogate pair written as UTF-8
        "\xF4\x90\x80\x80",                  // past U+10FFFF
        "\xE2\x82",                          // cut short at the end
        "\xE2(\xA1",
        "\xFF\xFE\x80\xBF",
        "\xF0\x9F\x8E\xB1\xB1",              // a character, then a stray continuation byte
    };
    for (const std::string& p : paths)
        EXPECT_EQ(PathFromWide(PathToWide(p).c_str()), p) << p;
}

TEST(PathText, CharactersStayCharactersAndOtherBytesAreKeptApart) {
    EXPECT_EQ(PathToWide("/tmp/caf\xC3\xA9"), u"/tmp/caf\u00E9");
    EXPECT_EQ(PathToWide("\xF0\x9F\x8E\xB1"), u"\U0001F3B1");
    EXPECT_EQ(PathToWide("caf\xE9"), std::u16string(u"caf") + char16_t(0xDCE9));
    EXPECT_EQ(PathToWide("\xC0\x80"), (std::u16string{char16_t(0xDCC0), char16_t(0xDC80)}));
    // Wide text typed in (not from a path) turns into UTF-8 as usual.
    EXPECT_EQ(PathFromWide(u"/tmp/\u00E9\U0001F3B1"), "/tmp/\xC3\xA9\xF0\x9F\x8E\xB1");
}

}  // namespace
