// The four save files: reading with the program-folder fallback, checking
// and repairing what was read, and writing whole files atomically into the
// documents folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// Where the records of one form of the careers file lie. The current form:
// 0xAA55, the count, then sixteen 1384-byte slots; the older form: the
// count, then that many 868-byte records.
struct CareerForm {
    bool older;
    size_t start;        // where the first record begins
    size_t stride;       // bytes from one record to the next
    size_t whole;        // bytes of a record that must arrive for it to be
                         // whole: all but the current slot's reserved tail
    size_t nickname;     // where the nickname begins in a record
    const char* record;  // what a note calls a record
};
constexpr CareerForm kCurrentForm{false, 8, kCareerSize, kCareerUsedSize, 44, "slot"};
constexpr CareerForm kOlderForm{true, 4, kOldCareerSize, kOldCareerSize, 40, "record"};

// The whole records of `form` in `n` bytes, at most sixteen.
uint32_t WholeRecords(const CareerForm& form, size_t n) {
    uint32_t whole = 0;
    while (whole < kMaxCareers && form.start + static_cast<size_t>(whole) * form.stride + form.whole <= n) ++whole;
    return whole;
}

// What a whole record holds. Every career this game makes has its reserved
// bytes 27 and 30 set to 1, which nothing changes, and is given a nickname
// before it is made: where nothing else vouches for a record, one without
// both is no career, whatever else is in it. A record not in use is written
// as zero.
enum class Holds { Nothing, Career, NoMark, NoNickname };

bool AllZero(const CareerForm& form, const uint8_t* record, size_t arrived) {
    return std::all_of(record, record + std::min(arrived, form.stride), [](uint8_t b) { return b == 0; });
}

Holds WhatRecordHolds(const CareerForm& form, const uint8_t* record, size_t arrived) {
    if (record[27] == 1 && record[30] == 1) return record[form.nickname] != 0 ? Holds::Career : Holds::NoNickname;
    return AllZero(form, record, arrived) ? Holds::Nothing : Holds::NoMark;
}

// What a whole record holds that a count and a size that agree take in:
// the file itself says it is a career, and one changed byte must not
// overrule that. A slot of the current form is a career when it bears
// either byte of the mark or a nickname (a stray bit in a slot counted by
// mistake is neither); a record of the older form, which has no unused
// records and need not bear the mark, when anything in it is set.
Holds WhatCountedRecordHolds(const CareerForm& form, const uint8_t* record, size_t arrived) {
    if (AllZero(form, record, arrived)) return Holds::Nothing;
    if (form.older || record[27] == 1 || record[30] == 1 || record[form.nickname] != 0) return Holds::Career;
    return Holds::NoMark;
}

// The careers in the whole records of `form`.
uint32_t CareersIn(const CareerForm& form, const uint8_t* d, size_t n) {
    uint32_t careers = 0;
    for (uint32_t i = 0, whole = WholeRecords(form, n); i < whole; ++i) {
        const size_t at = form.start + static_cast<size_t>(i) * form.stride;
        careers += WhatRecordHolds(form, d + at, n - at) == Holds::Career;
    }
    return careers;
}

std::string CountDamage(uint32_t counted, uint32_t kept) {
    return "it counts " + std::to_string(counted) + " careers where it holds " + std::to_string(kept) +
           " whole careers; those " + std::to_string(kept) + " are kept";
}

void AddDamage(std::string& damage, const std::string& part) {
    if (!damage.empty()) damage += "; ";
    damage += part;
}

// A first word other than the `expected` one, in words.
std::string FirstWordDamage(uint32_t word, uint32_t expected) {
    char text[64];
    std::snprintf(text, sizeof text, "its first word is 0x%X where 0x%X belongs", word, expected);
    return text;
}

// A file's size other than the `expected`, in words.
std::string SizeDamage(uint64_t size, size_t expected) {
    return size < expected ? "it is cut short to " + std::to_string(size) + " of " + std::to_string(expected) + " bytes"
                           : "it is " + std::to_string(size - expected) + " bytes longer than " +
                                 std::to_string(expected);
}

// Record numbers as a note gives them: "slot 3" or "slots 3, 7", counting
// from 1.
std::string RecordNames(const CareerForm& form, const std::vector<std::string>& numbers) {
    std::string names = std::string(form.record) + (numbers.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < numbers.size(); ++i) names += (i > 0 ? ", " : "") + numbers[i];
    return names;
}

// A file of the older form as it was written: a count of at least one
// career and exactly that many records. (The current form is never of
// such a size: 22152 is no multiple of 868 past the count.)
bool IsWholeOldFile(uint32_t first, uint64_t size) {
    return first >= 1 && first <= kMaxCareers && size == 4 + static_cast<uint64_t>(first) * kOldCareerSize;
}

// The form a file is read in. A first word of 0xAA55 says the current form.
// Any other is the older form's count or a damaged 0xAA55. A file of
// exactly that count's older records is an older file as written: its count
// and its size agree, and what its records hold does not overrule them (an
// older record need not bear the career mark). Otherwise the size does not
// settle the form (an older file may have bytes added, a current one be
// cut): the file is read in the form whose whole records hold more careers
// by the mark, so that none is lost to a reading in the other form; when
// both hold as many, in the current form, the form this game writes.
const CareerForm& FormOf(const uint8_t* d, size_t n, uint64_t size) {
    if (n < 4 || Get32(d) == kCareerFileMagic) return kCurrentForm;
    if (IsWholeOldFile(Get32(d), size)) return kOlderForm;
    return CareersIn(kOlderForm, d, n) > CareersIn(kCurrentForm, d, n) ? kOlderForm : kCurrentForm;
}

// Lists every career in the whole records of `form`, in order, and names
// each record that holds something else, which is left out. `from`
// receives the record of each career listed. The count `counted` is right
// when the careers are exactly its first records; when it is not, that is
// said, and every career that arrived whole is listed all the same. When
// the file's size `vouches` for the count, the records it counts are read
// as the file says (WhatCountedRecordHolds). Returns whether the count is
// right.
bool ListCareers(const CareerForm& form, const uint8_t* d, size_t n, uint32_t counted, bool vouches,
                 cqCareerList& careers, uint32_t* from, std::string& damage) {
    const uint32_t whole = WholeRecords(form, n);
    bool countRight = counted <= whole;
    std::vector<std::string> others;
    for (uint32_t i = 0; i < whole; ++i) {
        const size_t at = form.start + static_cast<size_t>(i) * form.stride;
        const Holds holds = vouches && i < counted ? WhatCountedRecordHolds(form, d + at, n - at)
                                                   : WhatRecordHolds(form, d + at, n - at);
        countRight = countRight && (holds == Holds::Career) == (i < counted);
        if (holds == Holds::Career) {
            from[careers.count] = i;
            cqCareer& career = careers.slots[careers.count++];
            if (form.older)
                ConvertOldCareer(d + at, n - at, career);
            else
                DecodeCareer(d + at, n - at, career);
        } else if (holds != Holds::Nothing) {
            others.push_back(std::to_string(i + 1) +
                             (holds == Holds::NoMark ? " (no career mark)" : " (a career mark but no nickname)"));
        }
    }
    if (!others.empty())
        AddDamage(damage, RecordNames(form, others) + (others.size() == 1 ? " is no career and is left out"
                                                                          : " are no careers and are left out"));
    if (!countRight) AddDamage(damage, CountDamage(counted, careers.count));
    return countRight;
}

// Names the career `i`, which lost its nickname, after its record `record`
// (from 1), so that the list shows it and the player knows it by what the
// load said: "career 3", or "career 3 (2)" and on when another career has
// that name. It is lower case, as every nickname is stored; a new career
// cannot take it, its nickname must be new.
std::string NameLostCareer(cqCareerList& careers, uint32_t i, uint32_t record) {
    cqCareer& career = careers.slots[i];
    const std::string base = "career " + std::to_string(record);
    std::string name = base;
    // Its own nickname is empty the while, so it never finds itself.
    for (int k = 2; careers.Find(name.c_str()) >= 0; ++k) name = base + " (" + std::to_string(k) + ")";
    std::memset(career.nickname, 0, sizeof career.nickname);  // what was left of the old one goes
    std::memcpy(career.nickname, name.data(), std::min(name.size(), sizeof career.nickname - 1));
    return name;
}

// Brings the fields of the careers listed into range, and names the
// careers set right by their records, `from`. A career of the older form
// is given the career mark as it is converted, which is no damage.
void SetCareersRight(const CareerForm& form, cqCareerList& careers, const uint32_t* from, std::string& damage) {
    std::vector<std::string> set, lost, named;
    for (uint32_t i = 0; i < careers.count; ++i) {
        cqCareer& career = careers.slots[i];
        // A held match that cannot be resumed is named on its own and given
        // up here, so that only other fields count as set right.
        if (const char* why = HeldCareerMatchDamage(career)) {
            AddDamage(damage, "the held match of career " + std::to_string(i + 1) + " cannot be resumed (" + why +
                                  "); it is given up");
            career.matchOnHold = 0;
        }
        if (form.older) career.reserved27 = career.reserved30 = 1;
        if (RepairCareer(career)) set.push_back(std::to_string(from[i] + 1));
    }
    // Named once every other nickname is set right, so that no two careers
    // end up with one name.
    for (uint32_t i = 0; i < careers.count; ++i) {
        if (careers.slots[i].nickname[0] != 0) continue;
        lost.push_back(std::to_string(from[i] + 1));
        named.push_back("\"" + NameLostCareer(careers, i, from[i] + 1) + "\"");
    }
    if (!set.empty())
        AddDamage(damage, "fields out of range in the career" + std::string(set.size() == 1 ? "" : "s") + " of " +
                              RecordNames(form, set) + " are set right");
    if (!lost.empty()) {
        std::string names;
        for (size_t i = 0; i < named.size(); ++i) names += (i > 0 ? ", " : "") + named[i];
        AddDamage(damage, lost.size() == 1
                              ? "the career of " + RecordNames(form, lost) + " has lost its nickname; it is named " +
                                    names
                              : "the careers of " + RecordNames(form, lost) +
                                    " have lost their nicknames; they are named " + names);
    }
}

// Reads the careers in a file's bytes, saying in `damage` what was damaged
// and how it was met. Returns the form read.
const CareerForm& ReadCareers(const FileBytes& file, cqCareerList& careers, std::string& damage) {
    const uint8_t* d = file.data.data();
    const size_t n = file.data.size();
    const CareerForm& form = FormOf(d, n, file.size);
    uint32_t from[kMaxCareers] = {};
    if (form.older) {
        const uint32_t counted = Get32(d);
        const bool vouches = IsWholeOldFile(counted, file.size);
        if (ListCareers(form, d, n, counted, vouches, careers, from, damage) && !vouches)
            AddDamage(damage, "it is " + std::to_string(file.size) + " bytes long where its " +
                                  std::to_string(counted) + " careers of the older form take " +
                                  std::to_string(4 + static_cast<uint64_t>(counted) * kOldCareerSize) +
                                  "; those " + std::to_string(counted) + " are kept");
    } else {
        if (n >= 4 && Get32(d) != kCareerFileMagic) AddDamage(damage, FirstWordDamage(Get32(d), kCareerFileMagic));
        if (file.size != kCareerFileSize) AddDamage(damage, SizeDamage(file.size, kCareerFileSize));
        const uint32_t counted = n >= 8 ? Get32(d + 4) : 0;
        // The whole file's size vouches for any count of the sixteen slots;
        // a damaged first word says nothing of the count beside it.
        const bool vouches = file.size == kCareerFileSize && counted <= kMaxCareers;
        if (ListCareers(form, d, n, counted, vouches, careers, from, damage) && !damage.empty())
            AddDamage(damage, careers.count == 0 ? std::string("no career in it is whole")
                                                 : "the " + std::to_string(careers.count) +
                                                       " careers it counts are whole and kept");
    }
    SetCareersRight(form, careers, from, damage);
    return form;
}

}  // namespace

cqLoadResult LoadCareers(cqCareerList& careers, cqPrefs& prefs, const cqSaveFolders& folders,
                         cqLoadNotes* notes) {
    FileBytes file;
    const Found found = ReadSaveFile(folders, kCareerFileName, kCareerFileSize + 1, file);
    careers.Clear();
    if (found == Found::Unreadable) {
        if (notes != nullptr) notes->unreadable = std::strerror(file.error);
        return cqLoadResult::Unreadable;
    }
    if (found == Found::Missing) {
        const bool written = SaveCareers(careers, folders);
        if (notes != nullptr) notes->unwritten = !written;
        return cqLoadResult::Missing;
    }

    std::string damage;
    const bool older = ReadCareers(file, careers, damage).older;
    if (notes != nullptr) notes->damage = damage;

    // The rooms-unlocked preference follows the careers up, never down.
    prefs.roomsUnlocked = std::max(prefs.roomsUnlocked, careers.HighestRoomReached());
    if (file.data.size() < 4) return cqLoadResult::Refused;  // not even a first word
    // An older file is converted at the next save.
    return older || !damage.empty() ? cqLoadResult::Repaired : cqLoadResult::Loaded;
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
    std::string damage;
    if (file.size != kPrefFileSize) AddDamage(damage, SizeDamage(file.size, kPrefFileSize));
    if (n < kPrefsSize || Get16(d) != kPrefsVersion) {
        if (n >= 2 && Get16(d) != kPrefsVersion) {
            char version[64];
            std::snprintf(version, sizeof version, "its version is 0x%04X where 0x%04X belongs", Get16(d),
                          kPrefsVersion);
            AddDamage(damage, version);
        }
        AddDamage(damage, "the default preferences and keys are used");
        if (notes != nullptr) notes->damage = damage;
        SetDefaultPrefs(prefs, keys, gx);
        tag = kPrefTag;
        SavePrefs(prefs, tag, keys, folders);
        return cqLoadResult::Refused;
    }

    cqPrefs read;
    DecodePrefs(d, read);
    const bool fieldsRepaired = RepairPrefs(read);
    prefs = read;
    if (fieldsRepaired) AddDamage(damage, "preferences out of range are set right");

    if (n < kPrefsSize + 4 || (Get32(d + kPrefsSize) & kPrefTagMask) != kPrefTag) {
        // A wrong tag keeps the preferences but not the keys.
        if (n >= kPrefsSize + 4) AddDamage(damage, "the tag of its keys is wrong");
        AddDamage(damage, "the default keys are used");
        if (notes != nullptr) notes->damage = damage;
        tag = kPrefTag;
        SavePrefs(prefs, tag, keys, folders);
        return cqLoadResult::Repaired;
    }

    tag = Get32(d + kPrefsSize);
    if (n >= kPrefFileSize) DecodeKeyTable(d + kPrefsSize + 4, keys);  // else the default keys stay
    else AddDamage(damage, "the default keys are used");
    if (notes != nullptr) notes->damage = damage;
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
    std::string damage;
    if (file.size != kPlayersFileSize) {
        AddDamage(damage, SizeDamage(file.size, kPlayersFileSize));
        if (whole < kProfileCount)
            AddDamage(damage, "the profiles from number " + std::to_string(whole + 1) + " on are the defaults");
    }
    std::string set;
    for (size_t i = 0; i < whole; ++i) {
        DecodeProfile(file.data.data() + i * kProfileSize, profiles[i]);
        if (RepairProfile(profiles[i])) set += (set.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (!set.empty()) AddDamage(damage, "profiles " + set + " are set right");
    if (notes != nullptr) notes->damage = damage;
    return damage.empty() ? cqLoadResult::Loaded : cqLoadResult::Repaired;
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
                       std::string* unreadable, std::string* damage) {
    FileBytes file;
    const Found found = ReadSaveFile(folders, kQuickPlayFileName, kQuickPlayFileSize, file);
    if (found == Found::Unreadable && unreadable != nullptr) *unreadable = std::strerror(file.error);
    if (found != Found::Read) return false;
    const auto refuse = [damage](const std::string& why) {
        if (damage != nullptr) *damage = why;
        return false;
    };
    if (file.data.size() < kQuickPlayFileSize) return refuse(SizeDamage(file.size, kQuickPlayFileSize));
    if (Get32(file.data.data()) != kQuickPlayMagic)
        return refuse(FirstWordDamage(Get32(file.data.data()), kQuickPlayMagic));
    const uint8_t* body = file.data.data() + 4;
    cqMatchSetup read;
    DecodeMatchSetup(body + kQuickPlaySetupOffset, read);
    if (!IsValidMatchSetup(read)) return refuse("its set-up is out of range");
    // The stream's trailer names the players again; they must be in the
    // roster too.
    const uint8_t* trailer = body + kQuickPlayStreamOffset + 712;
    if (Get16(trailer) == 0xAA55 &&
        (Get16(trailer + 2) > kRosterLastIndex || Get16(trailer + 4) > kRosterLastIndex))
        return refuse("its players are not in the roster");
    std::memcpy(stream, body + kQuickPlayStreamOffset, kGameStreamSize);
    setup = read;
    return true;
}

bool RemoveQuickPlayFile(const cqSaveFolders& folders, std::string* why) {
    if (folders.documents.empty()) return true;
    if (plat::RemoveFileDurably(plat::ResolvePath(JoinPath(folders.documents, kQuickPlayFileName)))) return true;
    if (why != nullptr) *why = std::strerror(errno);
    return false;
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
