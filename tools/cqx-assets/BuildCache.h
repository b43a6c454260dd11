// The asset builder's caches of slow work (encoded music, movies and their
// soundtracks): files named by a content hash of what made them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// A 64-bit FNV-1a hash of everything added, in order.
class ContentHash {
public:
    void Add(const void* data, size_t size);
    template <class T>
    void Add(const T& value) {
        Add(&value, sizeof value);
    }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    void Add(const char* text);
    // Sixteen lowercase hex digits.
    std::string Hex() const;
    uint64_t Value() const { return m_H; }

private:
    uint64_t m_H = 0xCBF29CE484222325ull;
};

// The whole file at `path`; false when it is missing, unreadable or empty.
bool ReadCacheFile(const std::string& path, std::vector<uint8_t>& out);
// Writes `data` as folder/name (the folder made when missing) through a
// temporary renamed into place, so a reader never sees half a file. False
// when `folder` is empty or any step fails.
bool WriteCacheFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data);

// As WriteCacheFile, with a seal after the data: a mark and the content hash
// of the data. ReadSealedCacheFile gives the data back only when the seal is
// there and the hash matches, so a file cut short or changed in any byte
// reads as missing and is made again, at the cost of one hash of the file.
bool WriteSealedCacheFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data);
bool ReadSealedCacheFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace assets
