/*
 * Hashes bytes, writes cache files and reads them back, with an optional trailing seal.
 * WriteSealedCacheFile appends the seal and passes the bytes to WriteCacheFile.
 * ReadSealedCacheFile reads through ReadCacheFile, checks the last sixteen bytes and trims them
 * off.
 */
#include "tools/cqx-assets/BuildCache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Platform.h"

namespace assets {

void ContentHash::Add(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        // XOR comes before the multiply for each byte, which is the FNV-1a order.
        m_H ^= b[i];
        m_H *= 0x100000001B3ull;
    }
}

void ContentHash::Add(const char* text) { Add(text, std::strlen(text)); }

std::string ContentHash::Hex() const {
    char s[17];
    // The zero padding keeps the text at sixteen digits; the seventeenth char holds the
    // terminator.
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(m_H));
    return s;
}

bool ReadCacheFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file fails just as a missing one does.
    return !out.empty();
}

bool WriteCacheFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data) {
    if (folder.empty() || !plat::MakeDirectories(folder))
        return false;
    const std::string tmp = folder + "/" + name + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Checking the stream after close also catches a failed flush, before the rename can
        // publish a bad file.
        out.close();
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), (folder + "/" + name).c_str()) == 0;
}

namespace {

constexpr char kSealMark[8] = {'c', 'q', 'x', 's', 'e', 'a', 'l', '1'};
// Sixteen bytes in all: the eight-byte mark, then the eight-byte hash.
constexpr size_t kSealSize = sizeof kSealMark + 8;

uint64_t DataHash(const uint8_t* data, size_t size) {
    ContentHash h;
    h.Add(data, size);
    return h.Value();
}

}  // namespace

bool WriteSealedCacheFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> sealed(data);
    sealed.insert(sealed.end(), kSealMark, kSealMark + sizeof kSealMark);
    const uint64_t hash = DataHash(data.data(), data.size());
    for (int i = 0; i < 8; ++i)
        sealed.push_back(static_cast<uint8_t>(hash >> (8 * i)));
    return WriteCacheFile(folder, name, sealed);
}

bool ReadSealedCacheFile(const std::string& path, std::vector<uint8_t>& out) {
    // With `<=`, a sealed file of empty data is rejected, so it never reads back.
    if (!ReadCacheFile(path, out) || out.size() <= kSealSize)
        return false;
    const size_t size = out.size() - kSealSize;
    uint64_t hash = 0;
    for (int i = 0; i < 8; ++i)
        hash |= static_cast<uint64_t>(out[size + sizeof kSealMark + i]) << (8 * i);
    if (std::memcmp(out.data() + size, kSealMark, sizeof kSealMark) != 0 || hash != DataHash(out.data(), size)) {
        // On a bad seal the caller gets no bytes.
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

}  // namespace assets
