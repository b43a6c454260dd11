// The asset builder's sealed cache files: a file read back is the data that
// was written, and a file cut short, changed in one byte, or written without
// a seal reads as missing, so the builder makes it again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cqx-assets/BuildCache.h"

namespace {

// Each test writes into a folder under the test temp directory named with the process id, removed
// whole in TearDown; data is 5000 bytes of a fixed pattern, e.g. i = 251 gives 1757 + 1 = 1758,
// kept as 222.
class SealedCache : public ::testing::Test {
protected:
    void SetUp() override {
        folder = ::testing::TempDir() + "cqx-build-cache-" + std::to_string(getpid());
        for (size_t i = 0; i < 5000; ++i)
            data.push_back(static_cast<uint8_t>(i * 7 + i / 251));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<uint8_t> File() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Truncates before writing, so a shorter case really leaves a shorter file rather than the
    // tail of the old one.
    void Replace(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string path() const { return folder + "/movie.avi"; }

    std::string folder;
    std::vector<uint8_t> data;
};

// A write followed by a read gives the same bytes, and no .tmp file is left beside the cache file.
TEST_F(SealedCache, ReadsBackWhatWasWritten) {
    ASSERT_TRUE(assets::WriteSealedCacheFile(folder, "movie.avi", data));
    std::vector<uint8_t> back;
    ASSERT_TRUE(assets::ReadSealedCacheFile(path(), back));
    EXPECT_EQ(back, data);
    EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

TEST_F(SealedCache, ADamagedOrUnsealedFileReadsAsMissing) {
    ASSERT_TRUE(assets::WriteSealedCacheFile(folder, "movie.avi", data));
    const std::vector<uint8_t> sealed = File();
    // The sealed file must be longer than the data written; the unsealed and cut-short cases below
    // rely on it.
    ASSERT_GT(sealed.size(), data.size());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short by one byte", {sealed.begin(), sealed.end() - 1}});
    cases.push_back({"cut to half", {sealed.begin(), sealed.begin() + static_cast<long>(sealed.size() / 2)}});
    cases.push_back({"the data alone, unsealed", data});
    cases.push_back({"empty", {}});
    // Bit 0x10 flipped at four offsets of the sealed file: its start, half and end of the data
    // length, and its very last byte.
    for (size_t at : {size_t{0}, data.size() / 2, data.size() - 1, sealed.size() - 1}) {
        std::vector<uint8_t> b = sealed;
        b[at] ^= 0x10;
        cases.push_back({"one byte changed", b});
    }
    std::vector<uint8_t> longer = sealed;
    longer.push_back(0);
    cases.push_back({"a byte added", longer});
    for (const Case& c : cases) {
        Replace(c.bytes);
        std::vector<uint8_t> back;
        EXPECT_FALSE(assets::ReadSealedCacheFile(path(), back)) << c.what;
    }
    std::vector<uint8_t> back;
    // A file that was never written reads as missing too.
    EXPECT_FALSE(assets::ReadSealedCacheFile(folder + "/absent.avi", back));
}

}  // namespace
