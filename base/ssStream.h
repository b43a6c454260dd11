// The stream interface every data file of the game is read through. Three
// kinds share it: ssFileStream (a file), ssSliceStream (one member of an
// open resource archive) and ssMemStream (a member of an archive image held
// in memory). Whoever receives a stream deletes it.
#pragma once

#include <cstdint>

// Seek origins.
enum : int {
    ssSeekSet = 0,  // from the start
    ssSeekCur = 1,  // from the current position
    ssSeekEnd = 2,  // from the end
};

class ssStream {
public:
    virtual ~ssStream() = default;

    // Reads up to n bytes; returns the count actually read (0 at the end,
    // on failure or when closed). Never reports bytes it did not read.
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // Writes n bytes; returns the count written.
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    // Moves to offset from the origin (ssSeekSet, ssSeekCur, ssSeekEnd),
    // clamped to the start and the end; returns the new position.
    virtual uint32_t Seek(int32_t offset, int origin) = 0;
    virtual void Close() = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint32_t Tell() = 0;

protected:
    ssStream() = default;
    ssStream(const ssStream&) = delete;
    ssStream& operator=(const ssStream&) = delete;
};
