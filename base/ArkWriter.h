// Builds one .ark resource archive in memory and writes it out atomically.
// Members keep the order they were added in, names are stored in lower case
// and the data is packed after the directory, so the same members always
// give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ArkWriter {
public:
    // Adds a member. Names are ASCII without control characters, 1 to 31
    // characters long, unique without regard to case. A refused member
    // makes the writer fail (see Error); it never writes a partial archive.
    bool Add(const std::string& name, std::vector<uint8_t> data);
    bool Add(const std::string& name, const void* data, size_t size);
    bool Has(const std::string& name) const;
    size_t Count() const { return m_Members.size(); }

    // The archive's bytes; empty when the writer has failed (Ok() false).
    std::vector<uint8_t> Image();
    // Writes the archive to `path` through "<path>.tmp" and a rename, so a
    // reader never sees half an archive. The folder must exist.
    bool WriteFile(const std::string& path);

    bool Ok() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

    static std::string FoldedName(const std::string& name);

private:
    bool Fail(const std::string& message);

    struct Member {
        std::string name;  // folded
        std::vector<uint8_t> data;
    };
    std::vector<Member> m_Members;
    uint64_t m_DataBytes = 0;
    std::string m_Error;
};
