// The resource-archive manager. Given a member name, a folder and an archive
// file name, it opens the archive "root\folder\archive" on first use, keeps
// its directory, and hands out a new stream for the member; when the archive
// or the member is missing, a stream on the loose file "root\folder\member".
// The display creates the one manager, rooted at the program folder.
// Whoever receives a stream deletes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ArkFormat.h"
#include "base/ssFileStream.h"

class ssArchive {
public:
    // Last-error values of Open.
    enum : uint32_t {
        kErrNone = 0,                    // the member was found
        kErrNoMemberInOpen = 0x80000001u,  // archive open already, no such member
        kErrCannotOpen = 0x80000002u,      // the archive file cannot be opened
        kErrNoMemberInNew = 0x80000003u,   // archive opened now, no such member
        kErrBadArchive = 0x80000004u,      // bad header, or a directory that does not fit the file
    };

    explicit ssArchive(bool inMemory = false);
    virtual ~ssArchive();
    ssArchive(const ssArchive&) = delete;
    ssArchive& operator=(const ssArchive&) = delete;

    // The program folder the archives and loose files are found under, and
    // the flags given to every new stream.
    void SetRoot(const char16_t* root, uint32_t streamFlags);
    const char16_t* Root() const { return m_Root.c_str(); }

    // A new stream on the member `name` of the archive `archive` in `folder`
    // (empty folder: the root itself), or on the loose file of that name
    // there when the archive or the member is missing; null when neither
    // exists, or when the archive file is damaged (bad header, a directory
    // or member outside the file): such a file gives null with
    // kErrBadArchive on every request and never falls back.
    ssFileStream* Open(const char16_t* name, const char16_t* folder, const char16_t* archive,
                       uint32_t access = ssOpenForReading, uint32_t share = ssShareReadWrite);

    // Closes the archive file and drops its directory. Member streams handed
    // out earlier stay readable. Returns false when it was not open.
    bool CloseArchive(const char16_t* folder, const char16_t* archive);

    uint32_t LastError() const { return m_LastError; }
    // Set when the last opening of an archive file failed or lacked the
    // member, cleared when a newly opened archive had it.
    bool FallbackFlag() const { return m_Fallback; }
    int ArchiveCount() const { return static_cast<int>(m_Archives.size()); }

    // Each character's low byte, "A".."Z" turned to "a".."z", terminated.
    // Writes at most capacity-1 characters; returns the full length of
    // `name`, so a result >= capacity means the name did not fit.
    static size_t FoldName(const char16_t* name, char* out, size_t capacity);
    // One 16-bit character per byte, terminated, at most capacity-1 characters.
    static void Widen(char16_t* out, size_t capacity, const char* text);

private:
    struct OpenArchive {
        std::unique_ptr<ssFileStream> file;  // path as opened
        std::vector<ssArkEntry> entries;
        bool damaged = false;  // kept so the file is not read again
        std::shared_ptr<const std::vector<uint8_t>> image;  // in-memory mode
    };

    std::u16string BuildPath(const char16_t* folder, const char16_t* leaf) const;
    int FindArchive(const std::u16string& path) const;
    // Reads and checks the header and directory; false when damaged.
    bool ReadDirectory(OpenArchive& ark);
    int FindEntry(const char16_t* name, int archive) const;
    ssFileStream* MakeMemberStream(int archive, int entry);
    ssFileStream* OpenLooseFile(const char16_t* name, const char16_t* folder, uint32_t access,
                                uint32_t share);

    std::vector<OpenArchive> m_Archives;
    std::u16string m_Root;
    bool m_InMemory;
    bool m_Fallback = false;
    uint32_t m_StreamFlags = 0;
    uint32_t m_LastError = kErrNone;
};
