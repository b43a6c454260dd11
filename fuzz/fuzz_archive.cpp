// The resource archive: header, directory and member streams of a .ark file.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "FuzzUtil.h"
#include "base/ssArchive.h"
#include "base/ssString.h"

namespace {

// Reads the whole member and seeks about in it, as the loaders do.
void Drain(ssFileStream* s) {
    if (!s) return;
    std::unique_ptr<ssFileStream> owned(s);
    const uint32_t size = s->GetSize();
    std::vector<uint8_t> buf(4096);
    uint32_t total = 0;
    while (uint32_t got = s->Read(buf.data(), static_cast<uint32_t>(buf.size()))) {
        total += got;
        if (total > size) __builtin_trap();  // a stream never reads past its member
    }
    s->Seek(-7, ssSeekEnd);
    s->Seek(3, ssSeekCur);
    s->Read(buf.data(), 16);
    s->Seek(0, ssSeekSet);
    s->Read(buf.data(), 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteScratch("fuzz.ark", data, size);
    const std::u16string root = FromUtf8(fuzz::ScratchDir());
    // Both modes: the file read on demand, and the image held in memory.
    for (bool inMemory : {false, true}) {
        ssArchive ark(inMemory);
        ark.SetRoot(root.c_str(), 0);
        // Every member the directory names (as far as the input holds
        // it), a name in another case and one that is missing.
        for (size_t at = kArkHeaderSize; at + kArkEntrySize <= size && at < kArkHeaderSize + 64 * kArkEntrySize;
             at += kArkEntrySize) {
            char16_t name[kArkNameSize + 1] = {};
            bool plain = true;  // a member name, never a path the loose-file fallback could follow
            for (size_t i = 0; i < kArkNameSize && data[at + i]; ++i) {
                name[i] = data[at + i];
                plain = plain && name[i] != '/' && name[i] != '\\';
            }
            if (plain && name[0]) Drain(ark.Open(name, u"", u"fuzz.ark"));
        }
        for (const char16_t* name : {u"ALPHA.TXT", u"missing"}) Drain(ark.Open(name, u"", u"fuzz.ark"));
        ark.CloseArchive(u"", u"fuzz.ark");
    }
    return 0;
}
