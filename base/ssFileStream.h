// File streams: a platform file (ssFileStream), one member of an open
// resource archive read over the archive's file (ssSliceStream), and one
// member of an archive image held in memory (ssMemStream).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ssStream.h"

// Access bits of ssFileStream::Open.
enum : uint32_t {
    ssAccessRead = 0x80000000u,   // bit 31: read
    ssAccessWrite = 0x40000000u,  // bit 30: write
    ssCreateAlwaysBits = 0x4064u, // any of these: create or truncate
    ssOpenAlwaysBit = 0x8000u,    // open, creating when missing
    // What the game's readers and writers pass.
    ssOpenForReading = 0x80000000u,  // read an existing file
    ssOpenForWriting = 0x40004064u,  // write, create always
};
// Share mode the loaders pass (read and write sharing).
constexpr uint32_t ssShareReadWrite = 3;

class ssFileStream : public ssStream {
public:
    explicit ssFileStream(uint32_t flags = 0);
    ~ssFileStream() override;

    // Opens `path` ('\' or '/' separators, components matched ignoring
    // case). Access: ssAccessRead and/or ssAccessWrite; the file is created
    // or truncated when any of ssCreateAlwaysBits is set, opened or created
    // when ssOpenAlwaysBit is set, otherwise it must exist. Only regular
    // files open. The share mode is kept for the record; files here are
    // always shared. Returns true when the file is open.
    bool Open(const char16_t* path, uint32_t access, uint32_t share);

    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Seek(int32_t offset, int origin) override;
    void Close() override;
    uint32_t GetSize() override;
    // The platform's current file position (0 when closed).
    uint32_t Tell() override;

    bool IsOpen() const { return m_Handle >= 0; }
    int Handle() const { return m_Handle; }
    const char16_t* Path() const { return m_Path.c_str(); }
    uint32_t Flags() const { return m_Flags; }
    uint32_t Share() const { return m_Share; }
    // Bytes read or written since opening, or the result of the last seek.
    uint32_t Position() const { return m_Position; }

protected:
    // Reads at the absolute file position `at` without moving the file's
    // own position; returns the count read.
    uint32_t ReadAt(uint64_t at, void* buffer, uint32_t n);
    uint64_t FileSize() const;

    int m_Handle = -1;
    uint32_t m_Position = 0;
    std::u16string m_Path;
    uint32_t m_Flags = 0;
    uint32_t m_Share = 0;
};

// One member of a resource archive, read over the archive's file. Its
// handle is a duplicate of the archive's, so it stays valid when the
// archive is closed before the member stream is deleted; reads are
// positioned, so several member streams of one archive may be read
// alternately. Writing does nothing; the position stays within the member.
class ssSliceStream : public ssFileStream {
public:
    // `archiveHandle` is the archive's open file; the stream is open when
    // the handle could be shared (check IsOpen).
    ssSliceStream(uint32_t flags, int archiveHandle, uint32_t offset, uint32_t size);
    ~ssSliceStream() override;

    // Reads at most the bytes left in the member; returns the count read.
    uint32_t Read(void* buffer, uint32_t n) override;
    // Returns 0: the archive is open for reading only.
    uint32_t Write(const void* buffer, uint32_t n) override;
    // Moves within the member, clamped to 0..size; returns the position.
    uint32_t Seek(int32_t offset, int origin) override;
    // Does nothing: the member stays readable until deleted.
    void Close() override;
    // The member's size.
    uint32_t GetSize() override;
    // The position within the member.
    uint32_t Tell() override;

    uint32_t MemberOffset() const { return m_Offset; }

private:
    uint32_t m_Offset;
    uint32_t m_Size;
    uint32_t m_MemberPos = 0;
};

// One member of an archive image held in memory. The image is shared, so
// the stream stays valid after the archive is closed.
class ssMemStream : public ssFileStream {
public:
    ssMemStream(uint32_t flags, std::shared_ptr<const std::vector<uint8_t>> image,
                uint32_t offset, uint32_t size);

    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;  // 0
    uint32_t Seek(int32_t offset, int origin) override;
    void Close() override;  // does nothing
    uint32_t GetSize() override;
    uint32_t Tell() override;

private:
    std::shared_ptr<const std::vector<uint8_t>> m_Image;
    uint32_t m_Offset;
    uint32_t m_Size;
    uint32_t m_MemberPos = 0;
};
