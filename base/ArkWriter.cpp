/*
 * Builds an archive image from members kept in memory and writes it out through a temporary file.
 * Add checks each name, folds it to lower case and adds to a running total of data bytes. Image
 * lays out the header, the directory and the data in the order members were added, using that
 * total. WriteFile calls Image and stops once any failure is recorded; only the first failure's
 * message is kept, so Ok stays false after any refusal.
 */
#include "base/ArkWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/ArkFormat.h"

// Only ASCII capitals change, so "Cue.BMP" becomes "cue.bmp" and Has compares names without regard
// to case.
std::string ArkWriter::FoldedName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return folded;
}

// Returns false so that callers can return its result directly.
bool ArkWriter::Fail(const std::string& message) {
    if (m_Error.empty()) m_Error = message;
    return false;
}

bool ArkWriter::Has(const std::string& name) const {
    const std::string folded = FoldedName(name);
    for (const Member& m : m_Members) {
        if (m.name == folded) return true;
    }
    return false;
}

bool ArkWriter::Add(const std::string& name, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A null pointer gives an empty member, whatever size says.
    return Add(name, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)));
}

bool ArkWriter::Add(const std::string& name, std::vector<uint8_t> data) {
    // At most 31 characters, so the terminator still fits in the 32-byte name field.
    if (name.empty() || name.size() >= kArkNameSize)
        return Fail("member name \"" + name + "\" must be 1 to 31 characters");
    for (unsigned char c : name) {
        if (c < 0x20 || c >= 0x7F) return Fail("member name \"" + name + "\" is not printable ASCII");
    }
    if (Has(name)) return Fail("member \"" + name + "\" added twice");
    m_DataBytes += data.size();
    m_Members.push_back(Member{FoldedName(name), std::move(data)});
    return true;
}

std::vector<uint8_t> ArkWriter::Image() {
    if (!Ok()) return {};
    if (m_Members.size() > 0xFFFFFFFFu) {
        Fail("too many members");
        return {};
    }
    // With two members the directory ends at 12 + 2 * 40 = 92, which is where the first member's
    // data starts.
    const uint64_t directoryEnd = ArkDirectoryEnd(static_cast<uint32_t>(m_Members.size()));
    // Every member's offset and size must fit the 32-bit fields.
    if (directoryEnd + m_DataBytes > 0xFFFFFFFFu) {
        Fail("archive larger than 4 GiB");
        return {};
    }

    // The vector starts zero-filled, so the unused name bytes of each entry act as its terminator.
    std::vector<uint8_t> image(static_cast<size_t>(directoryEnd + m_DataBytes));
    ssArkHeader header;
    header.count = static_cast<uint32_t>(m_Members.size());
    EncodeArkHeader(header, image.data());

    uint64_t at = directoryEnd;
    for (size_t i = 0; i < m_Members.size(); ++i) {
        const Member& m = m_Members[i];
        ssArkEntry entry;
        std::memcpy(entry.name, m.name.data(), m.name.size());  // the rest stays zero
        entry.offset = static_cast<uint32_t>(at);
        entry.size = static_cast<uint32_t>(m.data.size());
        EncodeArkEntry(entry, image.data() + kArkHeaderSize + i * kArkEntrySize);
        if (!m.data.empty()) std::memcpy(image.data() + at, m.data.data(), m.data.size());
        at += m.data.size();
    }
    return image;
}

bool ArkWriter::WriteFile(const std::string& path) {
    const std::vector<uint8_t> image = Image();
    if (!Ok()) return false;

    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("cannot create " + temp + ": " + std::strerror(errno));

    size_t done = 0;
    while (done < image.size()) {
        const ssize_t put = ::write(fd, image.data() + done, image.size() - done);
        // An interrupted write is retried; a zero-byte write or any other error ends the loop with
        // done short.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    const bool written = done == image.size() && ::fsync(fd) == 0;
    // errno is saved before close can overwrite it, so a failed write or fsync reports its own
    // cause.
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return Fail("cannot write " + temp + ": " + std::strerror(written ? errno : savedErrno));
    }
    // The temporary file sits beside path, and rename replaces path in one step, so a reader sees
    // the old file or the whole new archive.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail("cannot rename " + temp + " to " + path + ": " + why);
    }
    return true;
}
