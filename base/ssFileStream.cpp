/*
 * Implements the three stream kinds over POSIX descriptors. ssFileStream opens a resolved path as
 * a regular file and reads and writes in loops that retry interrupted calls; its seeks are clamped
 * to the file's current size. ssSliceStream and ssMemStream reuse its handle field but read only a
 * member window: the slice through positioned reads on a duplicate of the archive's descriptor,
 * the memory stream by copying from a shared image. Both keep their own member position, moved by
 * MemberSeek, and never write.
 */
#include "base/ssFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/ssString.h"
#include "platform/Platform.h"

namespace {

// The position reached by moving `offset` from `base`, kept within 0..end.
uint64_t ClampedTarget(int64_t base, int32_t offset, uint64_t end) {
    // Example: base 10, offset -25 gives 0; base 100, offset 50, end 120 gives 120. Positions past
    // the end are never reached, so a seek cannot grow a file.
    const int64_t target = base + offset;
    if (target <= 0) return 0;
    return std::min<uint64_t>(static_cast<uint64_t>(target), end);
}

// A seek within a member of `size` bytes: the new position, kept inside it.
uint32_t MemberSeek(uint32_t pos, int32_t offset, int origin, uint32_t size) {
    int64_t base;
    switch (origin) {
    case ssSeekSet: base = 0; break;
    case ssSeekCur: base = pos; break;
    case ssSeekEnd: base = size; break;
    // An unknown origin leaves the position where it was.
    default: return pos;
    }
    return static_cast<uint32_t>(ClampedTarget(base, offset, size));
}

// Saturates rather than wrapping: a 5 GiB size reads as 0xFFFFFFFF.
uint32_t ToU32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

}  // namespace

// ---------------------------------------------------------------------------
// ssFileStream

ssFileStream::ssFileStream(uint32_t flags) : m_Flags(flags) {}

// The qualified call closes this object's own handle; the derived Close overrides do nothing, so
// the handle is closed through this function.
ssFileStream::~ssFileStream() { ssFileStream::Close(); }

bool ssFileStream::Open(const char16_t* path, uint32_t access, uint32_t share) {
    // Reopening closes any earlier handle first. The path is stored even when the open fails, so
    // Path reports the name asked for.
    Close();
    m_Position = 0;
    m_Share = share;
    m_Path = path ? path : u"";
    if (m_Path.empty()) return false;

    const bool read = (access & ssAccessRead) != 0;
    const bool write = (access & ssAccessWrite) != 0;
    // Worked cases: ssOpenForReading gives O_RDONLY, and so does a request with neither access
    // bit; ssOpenForWriting has the write bit and create bits, giving O_WRONLY, O_CREAT and
    // O_TRUNC. O_CLOEXEC keeps the descriptor out of child processes.
    int flags = O_CLOEXEC;
    if (read && write) flags |= O_RDWR;
    else if (write) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    if (access & ssCreateAlwaysBits) {
        // Truncating needs write access; a create-always open without it
        // still gets a usable (empty) file.
        if (!write) flags = (flags & ~O_ACCMODE) | O_RDWR;
        flags |= O_CREAT | O_TRUNC;
    } else if (access & ssOpenAlwaysBit) {
        flags |= O_CREAT;
    }

    // The wide path is converted and resolved by the platform layer; a negative result leaves
    // m_Handle at -1, so IsOpen stays false.
    const std::string resolved = plat::ResolvePath(PathFromWide(m_Path.c_str()));
    const int fd = plat::OpenRegularFile(resolved, flags);
    if (fd < 0) return false;
    m_Handle = fd;
    return true;
}

uint32_t ssFileStream::Read(void* buffer, uint32_t n) {
    if (m_Handle < 0 || !buffer) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        // Short reads are continued until n bytes or end of file; EINTR retries, any other error
        // stops with the count so far. m_Position counts bytes transferred, not the file offset.
        const ssize_t got = ::read(m_Handle, out + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    m_Position += done;
    return done;
}

uint32_t ssFileStream::Write(const void* buffer, uint32_t n) {
    if (m_Handle < 0 || !buffer) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        // Same loop as Read: a partial count is returned when the file takes no more.
        const ssize_t put = ::write(m_Handle, in + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<uint32_t>(put);
    }
    m_Position += done;
    return done;
}

uint32_t ssFileStream::Seek(int32_t offset, int origin) {
    if (m_Handle < 0) return 0;
    const uint64_t end = FileSize();
    int64_t base;
    switch (origin) {
    case ssSeekSet: base = 0; break;
    // The current offset comes from the descriptor, not from m_Position, which only counts
    // transfers; a failed lseek leaves everything unchanged.
    case ssSeekCur: base = ::lseek(m_Handle, 0, SEEK_CUR); break;
    case ssSeekEnd: base = static_cast<int64_t>(end); break;
    default: return m_Position;
    }
    if (base < 0) return m_Position;
    const off_t got = ::lseek(m_Handle, static_cast<off_t>(ClampedTarget(base, offset, end)), SEEK_SET);
    // m_Position takes the offset actually reached, saturated to 32 bits.
    if (got >= 0) m_Position = ToU32(static_cast<uint64_t>(got));
    return m_Position;
}

void ssFileStream::Close() {
    if (m_Handle >= 0) {
        ::close(m_Handle);
        // Resetting to -1 makes a second Close, as from the destructor after an explicit one, do
        // nothing.
        m_Handle = -1;
    }
}

uint32_t ssFileStream::GetSize() {
    if (m_Handle < 0) return 0;
    return ToU32(FileSize());
}

uint32_t ssFileStream::Tell() {
    if (m_Handle < 0) return 0;
    const off_t at = ::lseek(m_Handle, 0, SEEK_CUR);
    // A failed lseek reports 0, the same as a closed stream.
    return at < 0 ? 0 : ToU32(static_cast<uint64_t>(at));
}

uint32_t ssFileStream::ReadAt(uint64_t at, void* buffer, uint32_t n) {
    if (m_Handle < 0 || !buffer) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        // pread neither uses nor moves the descriptor's offset, which a duplicated descriptor
        // shares with the archive's own; this lets member streams read alternately. m_Position is
        // not updated.
        const ssize_t got = ::pread(m_Handle, out + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint64_t ssFileStream::FileSize() const {
    struct stat st;
    // A closed stream, a failed fstat or a negative size all report 0.
    if (m_Handle < 0 || ::fstat(m_Handle, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

// ---------------------------------------------------------------------------
// ssSliceStream

ssSliceStream::ssSliceStream(uint32_t flags, int archiveHandle, uint32_t offset, uint32_t size)
    : ssFileStream(flags), m_Offset(offset), m_Size(size) {
    // With a negative handle, or when duplication fails and fcntl returns -1, m_Handle is -1 and
    // IsOpen is false.
    if (archiveHandle >= 0) m_Handle = ::fcntl(archiveHandle, F_DUPFD_CLOEXEC, 0);
}

ssSliceStream::~ssSliceStream() {
    // Only the duplicate is closed; the archive's own file stays open.
    ssFileStream::Close();
}

uint32_t ssSliceStream::Read(void* buffer, uint32_t n) {
    // Example: size 100, position 90, n 50 reads at most 10 bytes at archive offset m_Offset+90; a
    // short pread advances the position only by what was read.
    if (m_Handle < 0 || !buffer || m_MemberPos >= m_Size) return 0;
    const uint32_t want = std::min(n, m_Size - m_MemberPos);
    const uint32_t got = ReadAt(static_cast<uint64_t>(m_Offset) + m_MemberPos, buffer, want);
    m_MemberPos += got;
    return got;
}

uint32_t ssSliceStream::Write(const void*, uint32_t) { return 0; }

uint32_t ssSliceStream::Seek(int32_t offset, int origin) {
    m_MemberPos = MemberSeek(m_MemberPos, offset, origin, m_Size);
    return m_MemberPos;
}

// Empty so a caller's Close cannot drop the descriptor while the stream may still be read; the
// destructor closes it.
void ssSliceStream::Close() {}

uint32_t ssSliceStream::GetSize() { return m_Size; }

uint32_t ssSliceStream::Tell() { return m_MemberPos; }

// ---------------------------------------------------------------------------
// ssMemStream

ssMemStream::ssMemStream(uint32_t flags, std::shared_ptr<const std::vector<uint8_t>> image,
                         uint32_t offset, uint32_t size)
    : ssFileStream(flags), m_Image(std::move(image)), m_Offset(offset), m_Size(size) {
    // Keep the member inside the image whatever the caller passed.
    const uint64_t have = m_Image ? m_Image->size() : 0;
    // Example with a 100-byte image: offset 120 becomes 100 with size 0; offset 90 with size 20
    // keeps the offset and gets size 10. A null image clamps both to 0.
    if (m_Offset > have) m_Offset = static_cast<uint32_t>(std::min<uint64_t>(have, 0xFFFFFFFFu));
    if (static_cast<uint64_t>(m_Offset) + m_Size > have) m_Size = static_cast<uint32_t>(have - m_Offset);
}

uint32_t ssMemStream::Read(void* buffer, uint32_t n) {
    if (!m_Image || !buffer || m_MemberPos >= m_Size) return 0;
    const uint32_t count = std::min(n, m_Size - m_MemberPos);
    // The constructor's clamping and the count limit keep offset plus position plus count within
    // the image.
    std::memcpy(buffer, m_Image->data() + m_Offset + m_MemberPos, count);
    m_MemberPos += count;
    return count;
}

uint32_t ssMemStream::Write(const void*, uint32_t) { return 0; }

uint32_t ssMemStream::Seek(int32_t offset, int origin) {
    m_MemberPos = MemberSeek(m_MemberPos, offset, origin, m_Size);
    return m_MemberPos;
}

void ssMemStream::Close() {}

uint32_t ssMemStream::GetSize() { return m_Size; }

uint32_t ssMemStream::Tell() { return m_MemberPos; }
