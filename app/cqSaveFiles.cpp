// The four save files: reading with the program-folder fallback, checking
// and repairing what was read, and writing whole files atomically into the
// documents folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/cqSave.h"
#include "base/Trace.h"
#include "base/ssString.h"
#include "platform/Platform.h"

namespace {

std::string JoinPath(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    if (folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

// What a reader got from a file: at most `limit` bytes of it, and its size;
// for a file that is there but cannot be read, why (an errno value).
struct FileBytes {
    std::vector<uint8_t> data;
    uint64_t size = 0;
    int error = 0;
};

// How a look for a save file ended. Only a file that is not there is
// missing: one that is there but cannot be opened or read (refused, a folder
// in its place, a failing disk) is unreadable, and is never taken for a
// missing one, which would be written over with a fresh file.
enum class Found { Read, Missing, Unreadable };

// Paths are bytes as the environment gave them, looked up by
// plat::ResolvePath as the single-instance lock's folder is, so the saves
// go to the very folder the lock was taken in.
Found ReadFromPath(const std::string& path, size_t limit, FileBytes& out) {
    const int fd = plat::OpenRegularFile(plat::ResolvePath(path), O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Found::Missing;
        out.error = errno;
        return Found::Unreadable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        ::close(fd);
        return Found::Unreadable;
    }
    out.size = static_cast<uint64_t>(st.st_size);
    out.data.assign(static_cast<size_t>(std::min<uint64_t>(out.size, limit)), 0);
    size_t got = 0;
    while (got < out.data.size()) {
        const ssize_t n = ::read(fd, out.data.data() + got, out.data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.error = errno;
            ::close(fd);
            return Found::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.data.resize(got);  // only what really arrived counts
    ::close(fd);
    return Found::Read;
}

// Opens `name` in the documents folder, else in the program folder. A file
// of the documents folder that cannot be read is not passed over for the
// program folder's; one of the program folder is never written over, and
// counts as missing. `lastPath` receives the last path tried.
Found ReadSaveFile(const cqSaveFolders& folders, const char* name, size_t limit, FileBytes& out,
                   std::string* lastPath = nullptr) {
    std::string path = JoinPath(folders.documents, name);
    if (!folders.documents.empty()) {
        const Found found = ReadFromPath(path, limit, out);
        if (found != Found::Missing) return found;
    }
    if (!folders.program.empty()) {
        path = JoinPath(folders.program, name);
        FileBytes program;
        if (ReadFromPath(path, limit, program) == Found::Read) {
            out = std::move(program);
            return Found::Read;
        }
    }
    if (lastPath) *lastPath = path;
    return Found::Missing;
}

// Writes the whole file under a temporary name in the documents folder,
// flushed to the disk, then renames it over the old one, so neither a
// failure nor a crash ever leaves half a file.
bool WriteSaveFile(const cqSaveFolders& folders, const char* name, const uint8_t* data, size_t size,
                   std::string& path) {
    path = JoinPath(folders.documents, name);
    if (folders.documents.empty()) return false;
    plat::MakeDirectories(plat::ResolvePath(folders.documents));
    return plat::WriteFileDurably(plat::ResolvePath(path), data, size);
}

uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// ---------------------------------------------------------------------------
// Careers.

namespace {

// A slot holds a career when anything before its reserved tail is set: an
// unused slot is written as zero, and a career never is (its rating alone
// is not).
bool SlotHoldsCareer(const uint8_t* slot) {
    return std::any_of(slot, slot + kCareerUsedSize, [](uint8_t b) { return b != 0; });
}

std::string CountDamage(uint32_t counted, uint32_t kept) {
    return "it counts " + std::to_string(counted) + " careers where it holds " + std::to_string(kept) +
           " whole; those " + std::to_string(kept) + " are kept";
}

}  // namespace

cqLoadResult LoadCareers(cqCareerList& careers, cqPrefs& prefs, const cqSaveFolders& folders,
                         cqLoadNotes* notes) {
    FileBytes file;
    const Found found = ReadSaveFile(folders, kCareerFileName, kCareerFileSize + 1, file);
    if (found == Found::Unreadable) {
        careers.Clear();
        if (notes != nullptr) notes->unreadable = std::strerror(file.error);
        return cqLoadResult::Unreadable;
    }
    if (found == Found::Missing) {
        careers.Clear();
        const bool written = SaveCareers(careers, folders);
        if (notes != nullptr) notes->unwritten = !written;
        return cqLoadResult::Missing;
    }

    careers.Clear();
    const uint8_t* d = file.data.data();
    const size_t n = file.data.size();
    bool repaired = false;
    cqLoadResult result = cqLoadResult::Loaded;
    std::string damage;

    if (n < 4) {
        // Not even a first word: nothing in it can be a career.
        result = cqLoadResult::Refused;
    } else if (Get32(d) == kCareerFileMagic || file.size == kCareerFileSize) {
        // The current form. A file of exactly the current size can never be
        // the older form (22148 is no multiple of 868): a damaged first
        // word is repaired, not taken as a count.
        repaired |= Get32(d) != kCareerFileMagic;
        const uint32_t counted = n >= 8 ? Get32(d + 4) : 0;
        // The slots that arrived whole: a record cut short is whole when
        // everything before its reserved tail arrived.
        uint32_t whole = 0;
        while (whole < kMaxCareers && 8 + static_cast<size_t>(whole) * kCareerSize + kCareerUsedSize <= n)
            ++whole;
        // The count is right when the slots that hold careers are exactly
        // the first `counted` ones, all of them in the file.
        bool countWrong = counted > whole;
        for (uint32_t i = 0; i < whole && !countWrong; ++i)
            countWrong = SlotHoldsCareer(d + 8 + static_cast<size_t>(i) * kCareerSize) != (i < counted);
        for (uint32_t i = 0; i < (countWrong ? whole : counted); ++i) {
            const size_t at = 8 + static_cast<size_t>(i) * kCareerSize;
            // With a count that cannot be right, the careers are the slots
            // that hold one; no career that arrived whole is dropped.
            if (countWrong && !SlotHoldsCareer(d + at)) continue;
            DecodeCareer(d + at, n - at, careers.slots[careers.count++]);
        }
        if (countWrong) {
            repaired = true;
            damage = CountDamage(counted, careers.count);
        }
        repaired |= file.size != kCareerFileSize;
    } else {
        // The older form: the count, then that many 868-byte records.
        const uint32_t counted = Get32(d);
        repaired = true;  // the next save writes the current form
        const uint32_t whole = static_cast<uint32_t>(std::min<size_t>((n - 4) / kOldCareerSize, kMaxCareers));
        const uint32_t count = std::min(counted, whole);
        for (uint32_t i = 0; i < count; ++i) {
            ConvertOldCareer(d + 4 + static_cast<size_t>(i) * kOldCareerSize, careers.slots[i]);
            careers.count = i + 1;
        }
        if (counted > whole) damage = CountDamage(counted, careers.count);
    }

    for (uint32_t i = 0; i < careers.count; ++i) repaired |= RepairCareer(careers.slots[i]);
    if (result == cqLoadResult::Loaded && repaired) result = cqLoadResult::Repaired;
    if (notes != nullptr) notes->damage = damage;

    // The rooms-unlocked preference follows the careers up, never down.
    prefs.roomsUnlocked = std::max(prefs.roomsUnlocked, careers.HighestRoomReached());
    return result;
}

bool SaveCareers(const cqCareerList& careers, const cqSaveFolders& folders) {
    std::vector<uint8_t> bytes(kCareerFileSize);
    EncodeCareerFile(careers, bytes.data());
    std::string path;
    if (!WriteSaveFile(folders, kCareerFileName, bytes.data(), bytes.size(), path)) {
        TracePrintf(2, u"Career save fail %s", FromUtf8(path).c_str());
        return false;
    }
    TracePrintf(2, u"SaveCareers Done");
    return true;
}

// ---------------------------------------------------------------------------
// Preferences.

cqLoadResult LoadPrefs(cqPrefs& prefs, uint32_t& tag, cqKeyTable& keys, const plat::GXKeyList& gx,
                       const cqSaveFolders& folders, cqLoadNotes* notes) {
    SetDefaultKeys(keys, gx);

    FileBytes file;
    std::string lastPath;
    const Found found = ReadSaveFile(folders, kPrefFileName, kPrefFileSize + 1, file, &lastPath);
    if (found == Found::Unreadable) {
        SetDefaultPrefs(prefs, keys, gx);
        tag = kPrefTag;
        if (notes != nullptr) notes->unreadable = std::strerror(file.error);
        return cqLoadResult::Unreadable;
    }
    if (found == Found::Missing) {
        TracePrintf(2, u"Load prefes fail %s", FromUtf8(lastPath).c_str());
        SetDefaultPrefs(prefs, keys, gx);
        tag = kPrefTag;
        SavePrefs(prefs, tag, keys, folders);
        return cqLoadResult::Missing;
    }

    const uint8_t* d = file.data.data();
    const size_t n = file.data.size();

    // Preferences cut short are as foreign as another version: their
    // missing part would be whatever was in memory.
    if (n < kPrefsSize || Get16(d) != kPrefsVersion) {
        SetDefaultPrefs(prefs, keys, gx);
        tag = kPrefTag;
        SavePrefs(prefs, tag, keys, folders);
        return cqLoadResult::Refused;
    }

    cqPrefs read;
    DecodePrefs(d, read);
    const bool fieldsRepaired = RepairPrefs(read);
    prefs = read;

    if (n < kPrefsSize + 4 || (Get32(d + kPrefsSize) & kPrefTagMask) != kPrefTag) {
        // A wrong tag keeps the preferences but not the keys.
        tag = kPrefTag;
        SavePrefs(prefs, tag, keys, folders);
        return cqLoadResult::Repaired;
    }

    tag = Get32(d + kPrefsSize);
    if (n >= kPrefFileSize) DecodeKeyTable(d + kPrefsSize + 4, keys);  // else the default keys stay
    // Anything set right, or a file of the wrong size, is written back whole.
    if (!fieldsRepaired && n == kPrefFileSize && file.size == kPrefFileSize) return cqLoadResult::Loaded;
    SavePrefs(prefs, tag, keys, folders);
    return cqLoadResult::Repaired;
}

bool SavePrefs(const cqPrefs& prefs, uint32_t tag, const cqKeyTable& keys, const cqSaveFolders& folders) {
    uint8_t bytes[kPrefFileSize];
    EncodePrefFile(prefs, tag, keys, bytes);
    std::string path;
    if (!WriteSaveFile(folders, kPrefFileName, bytes, sizeof bytes, path)) {
        TracePrintf(2, u"Prefs save fail %s", FromUtf8(path).c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Player profiles.

cqLoadResult LoadPlayers(cqProfiles& profiles, const cqSaveFolders& folders, cqLoadNotes* notes) {
    for (auto& p : profiles) SetDefaultProfile(p);
    FileBytes file;
    const Found found = ReadSaveFile(folders, kPlayersFileName, kPlayersFileSize + 1, file);
    if (found == Found::Unreadable) {
        if (notes != nullptr) notes->unreadable = std::strerror(file.error);
        return cqLoadResult::Unreadable;
    }
    if (found == Found::Missing) return cqLoadResult::Missing;

    // Whole records only; a short file leaves the rest at their defaults.
    const size_t whole = std::min<size_t>(file.data.size() / kProfileSize, kProfileCount);
    bool repaired = file.size != kPlayersFileSize;
    for (size_t i = 0; i < whole; ++i) {
        DecodeProfile(file.data.data() + i * kProfileSize, profiles[i]);
        repaired |= RepairProfile(profiles[i]);
    }
    return repaired ? cqLoadResult::Repaired : cqLoadResult::Loaded;
}

bool SavePlayers(const cqProfiles& profiles, const cqSaveFolders& folders) {
    uint8_t bytes[kPlayersFileSize];
    EncodePlayersFile(profiles, bytes);
    std::string path;
    return WriteSaveFile(folders, kPlayersFileName, bytes, sizeof bytes, path);
}

// ---------------------------------------------------------------------------
// Quick-play save.

bool SaveQuickPlayFile(const uint8_t* stream, const cqMatchSetup& setup, const cqSaveFolders& folders) {
    std::vector<uint8_t> bytes(kQuickPlayFileSize, 0);  // reserved bytes are zero
    const uint32_t magic = kQuickPlayMagic;
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(magic >> (8 * i));
    uint8_t* body = bytes.data() + 4;
    std::memcpy(body + kQuickPlayStreamOffset, stream, kGameStreamSize);
    EncodeMatchSetup(setup, body + kQuickPlaySetupOffset);
    std::string path;
    return WriteSaveFile(folders, kQuickPlayFileName, bytes.data(), bytes.size(), path);
}

bool LoadQuickPlayFile(uint8_t* stream, cqMatchSetup& setup, const cqSaveFolders& folders,
                       std::string* unreadable) {
    FileBytes file;
    const Found found = ReadSaveFile(folders, kQuickPlayFileName, kQuickPlayFileSize, file);
    if (found == Found::Unreadable && unreadable != nullptr) *unreadable = std::strerror(file.error);
    if (found != Found::Read) return false;
    if (file.data.size() < kQuickPlayFileSize || Get32(file.data.data()) != kQuickPlayMagic) return false;
    const uint8_t* body = file.data.data() + 4;
    cqMatchSetup read;
    DecodeMatchSetup(body + kQuickPlaySetupOffset, read);
    if (!IsValidMatchSetup(read)) return false;
    // The stream's trailer names the players again; they must be in the
    // roster too.
    const uint8_t* trailer = body + kQuickPlayStreamOffset + 712;
    if (Get16(trailer) == 0xAA55 &&
        (Get16(trailer + 2) > kRosterLastIndex || Get16(trailer + 4) > kRosterLastIndex))
        return false;
    std::memcpy(stream, body + kQuickPlayStreamOffset, kGameStreamSize);
    setup = read;
    return true;
}

// ---------------------------------------------------------------------------
// Save files that cannot be read.

const char* FindUnreadableSaveFile(const cqSaveFolders& folders, std::string& why) {
    for (const char* name : {kPrefFileName, kCareerFileName, kPlayersFileName, kQuickPlayFileName}) {
        FileBytes file;
        if (ReadSaveFile(folders, name, kCareerFileSize + 1, file) == Found::Unreadable) {
            why = std::strerror(file.error);
            return name;
        }
    }
    return nullptr;
}
