// Ogg Vorbis files as the music and the soundtracks are read: opened as a
// loose file through the archive manager, then decoded for a while into
// device buffers (looping, so past the end and back again).
#include <cstdint>
#include <vector>

#include "FuzzUtil.h"
#include "base/ssArchive.h"
#include "base/ssString.h"
#include "media/ssSoundStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteScratch("music.ogg", data, size);
    static ssArchive* ark = [] {
        auto* a = new ssArchive;
        a->SetRoot(FromUtf8(fuzz::ScratchDir()).c_str(), 0);
        return a;
    }();
    ssOggStream s;
    s.m_Archive = ark;
    if (s.Open(u"music.ogg", nullptr, u"none.ark") != 0) return 0;
    std::vector<uint8_t> buffer(5 * 1024);
    for (int i = 0; i < 48; ++i)
        s.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), 22050, 16);
    s.Rewind();
    s.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), 22050, 16);
    return 0;
}
