/*
 * Resolves a member name to a stream. Open builds the archive path from the root, folder and
 * archive name, then either reuses an archive already in m_Archives or opens a new one and checks
 * it through ReadDirectory, and looks the member up with FindEntry. A found member becomes a slice
 * stream over a duplicate of the archive's handle, or, in in-memory mode, a memory stream over the
 * shared image; otherwise OpenLooseFile tries the plain file. Damaged archives stay in the list
 * flagged, so later requests fail at once without rereading. Every Open with a name sets
 * m_LastError, and opening a new archive file also updates m_Fallback.
 */
#include "base/ssArchive.h"

#include <cstring>

#include "base/ssString.h"

namespace {

// Compares two terminated byte strings with only A-Z folded to lower case; every other byte must
// match exactly. Equality needs a zero in both at the same place, so "Ab" equals "aB" but "ab" and
// "abc" differ at the third byte.
bool AsciiEqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

}  // namespace

ssArchive::ssArchive(bool inMemory) : m_InMemory(inMemory) {}

ssArchive::~ssArchive() = default;

void ssArchive::SetRoot(const char16_t* root, uint32_t streamFlags) {
    // A null root is stored as empty; BuildPath then starts the path with the folder itself, with
    // no leading separator.
    m_Root = root ? root : u"";
    m_StreamFlags = streamFlags;
}

size_t ssArchive::FoldName(const char16_t* name, char* out, size_t capacity) {
    size_t length = 0;
    if (name) {
        // Counting goes on past the capacity so the caller can tell the name was too long: "ABCD"
        // with capacity 3 writes "ab", terminates it and returns 4.
        for (; name[length]; ++length) {
            if (length + 1 < capacity) {
                // Only the low byte is kept, so a character such as U+0141 becomes byte 0x41 and
                // then 'a'.
                char c = static_cast<char>(name[length] & 0xFF);
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                out[length] = c;
            }
        }
    }
    // With capacity 0 nothing is written at all; otherwise the terminator goes right after the
    // last character written.
    if (capacity > 0) out[length < capacity ? length : capacity - 1] = 0;
    return length;
}

// Each byte is zero-extended, so bytes above 0x7F become U+0080..U+00FF; text longer than
// capacity-1 is cut there.
void ssArchive::Widen(char16_t* out, size_t capacity, const char* text) {
    if (capacity == 0) return;
    size_t i = 0;
    if (text) {
        for (; text[i] && i + 1 < capacity; ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    out[i] = 0;
}

std::u16string ssArchive::BuildPath(const char16_t* folder, const char16_t* leaf) const {
    std::u16string path = m_Root;
    // Null or empty parts are skipped, so an empty folder with leaf "x.ark" gives root\x.ark,
    // never a doubled separator.
    auto append = [&path](const char16_t* part) {
        if (!part || !*part) return;
        if (!path.empty()) path += u'\\';
        path += part;
    };
    append(folder);
    append(leaf);
    return path;
}

int ssArchive::FindArchive(const std::u16string& path) const {
    for (size_t i = 0; i < m_Archives.size(); ++i) {
        // Matches against the path each archive file was opened with; the stream keeps that path
        // after Close, so in-memory archives, whose file is closed, are still found.
        if (WStrICmp(m_Archives[i].file->Path(), path.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool ssArchive::ReadDirectory(OpenArchive& ark) {
    ssFileStream& file = *ark.file;
    const uint64_t fileSize = file.GetSize();

    uint8_t head[kArkHeaderSize];
    const uint32_t got = file.Read(head, kArkHeaderSize);
    // Fewer than 8 bytes is refused outright; a longer short read is zero-filled so the decoder
    // and ArkHeaderValid see defined bytes, and a header still short of kArkHeaderSize is refused
    // below.
    if (got < 8) return false;
    std::memset(head + got, 0, kArkHeaderSize - got);
    const ssArkHeader header = DecodeArkHeader(head);
    if (!ArkHeaderValid(header)) return false;
    // A count that cannot be read, or a directory longer than the file,
    // marks a damaged file; this also bounds the allocation below.
    if (got < kArkHeaderSize || ArkDirectoryEnd(header.count) > fileSize) return false;

    // The directory is read from where the header read left the file, so it is taken to follow the
    // header directly.
    std::vector<uint8_t> raw(static_cast<size_t>(header.count) * kArkEntrySize);
    if (!raw.empty() && file.Read(raw.data(), static_cast<uint32_t>(raw.size())) != raw.size())
        return false;

    std::vector<ssArkEntry> entries(header.count);
    // Every entry must lie inside the file before any member is handed out; one bad entry marks
    // the whole archive damaged.
    for (uint32_t i = 0; i < header.count; ++i) {
        entries[i] = DecodeArkEntry(raw.data() + static_cast<size_t>(i) * kArkEntrySize);
        if (!ArkEntryInside(entries[i], fileSize)) return false;
    }

    if (m_InMemory) {
        // The whole file is read, header included, so entry offsets index the image directly; a
        // short read marks the archive damaged.
        auto image = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(fileSize));
        file.Seek(0, ssSeekSet);
        if (!image->empty() && file.Read(image->data(), static_cast<uint32_t>(image->size())) != image->size())
            return false;
        ark.image = std::move(image);
    }
    ark.entries = std::move(entries);
    return true;
}

int ssArchive::FindEntry(const char16_t* name, int archive) const {
    // Out-of-range indices and damaged archives find nothing.
    if (archive < 0 || archive >= static_cast<int>(m_Archives.size())) return -1;
    const OpenArchive& ark = m_Archives[archive];
    if (ark.damaged) return -1;

    char folded[kArkNameSize];
    const size_t length = FoldName(name, folded, sizeof folded);
    // Names of 32 characters or more never match, nor do names with a
    // character whose low byte is 0 (it would cut the name short).
    if (length == 0 || length >= kArkNameSize || std::strlen(folded) != length) return -1;

    // Linear scan; with duplicate names the first entry wins. Entries whose name is not terminated
    // are skipped, so the comparison never reads past them.
    for (size_t i = 0; i < ark.entries.size(); ++i) {
        const ssArkEntry& e = ark.entries[i];
        if (ArkEntryNameTerminated(e) && AsciiEqualNoCase(e.name, folded)) return static_cast<int>(i);
    }
    return -1;
}

ssFileStream* ssArchive::MakeMemberStream(int archive, int entry) {
    const OpenArchive& ark = m_Archives[archive];
    const ssArkEntry& e = ark.entries[entry];
    // A memory stream shares ownership of the image, so it outlives CloseArchive; a slice stream
    // is null when the handle could not be duplicated.
    if (ark.image) return new ssMemStream(m_StreamFlags, ark.image, e.offset, e.size);
    auto* stream = new ssSliceStream(m_StreamFlags, ark.file->Handle(), e.offset, e.size);
    if (!stream->IsOpen()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

ssFileStream* ssArchive::OpenLooseFile(const char16_t* name, const char16_t* folder,
                                       uint32_t access, uint32_t share) {
    // The loose file gets the caller's access and share, unlike archive files, which open for
    // reading only; on failure the stream is deleted and null returned.
    auto* stream = new ssFileStream(m_StreamFlags);
    if (!stream->Open(BuildPath(folder, name).c_str(), access, share)) {
        delete stream;
        return nullptr;
    }
    return stream;
}

ssFileStream* ssArchive::Open(const char16_t* name, const char16_t* folder, const char16_t* archive,
                              uint32_t access, uint32_t share) {
    // A null or empty name fails before m_LastError or m_Fallback is touched.
    if (!name || !*name) return nullptr;
    const std::u16string path = BuildPath(folder, archive);

    const int open = FindArchive(path);
    if (open >= 0) {
        if (m_Archives[open].damaged) {
            m_LastError = kErrBadArchive;
            return nullptr;
        }
        const int entry = FindEntry(name, open);
        if (entry >= 0) {
            m_LastError = kErrNone;
            return MakeMemberStream(open, entry);
        }
        m_LastError = kErrNoMemberInOpen;
        // An open archive without the member still tries the loose file, and kErrNoMemberInOpen
        // stays even when that file opens.
        return OpenLooseFile(name, folder, access, share);
    }

    OpenArchive ark;
    ark.file = std::make_unique<ssFileStream>(m_StreamFlags);
    if (!ark.file->Open(path.c_str(), ssOpenForReading, ssShareReadWrite)) {
        // Not remembered: the next request tries the archive file again.
        m_Fallback = true;
        m_LastError = kErrCannotOpen;
        return OpenLooseFile(name, folder, access, share);
    }

    if (!ReadDirectory(ark)) {
        // Kept in the list without a directory, so it is not read again.
        ark.damaged = true;
        ark.entries.clear();
        ark.image.reset();
        ark.file->Close();
        m_Archives.push_back(std::move(ark));
        m_LastError = kErrBadArchive;
        return nullptr;
    }
    // The handle is closed only after ReadDirectory has filled the image.
    if (m_InMemory) ark.file->Close();  // the image holds every byte
    m_Archives.push_back(std::move(ark));
    const int index = static_cast<int>(m_Archives.size()) - 1;

    const int entry = FindEntry(name, index);
    if (entry >= 0) {
        m_Fallback = false;
        m_LastError = kErrNone;
        return MakeMemberStream(index, entry);
    }
    // m_LastError keeps its archive code whether or not the loose file opens; callers see success
    // through a non-null result.
    m_LastError = kErrNoMemberInNew;
    m_Fallback = true;
    return OpenLooseFile(name, folder, access, share);
}

bool ssArchive::CloseArchive(const char16_t* folder, const char16_t* archive) {
    const int index = FindArchive(BuildPath(folder, archive));
    if (index < 0) return false;
    // Erasing destroys the archive's stream and closes its handle; member streams keep their own
    // duplicate handle or their share of the image.
    m_Archives.erase(m_Archives.begin() + index);
    return true;
}
