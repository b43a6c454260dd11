#include "view/cqViewUtil.h"

#include "base/ssStream.h"
#include "gfx/ssDisplayS16.h"

bool cqReadWholeStream(ssStream* stream, uint32_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    if (!stream)
        return false;
    const uint32_t size = stream->GetSize();
    bool ok = size != 0 && size <= limit;
    if (ok) {
        out.resize(size);
        ok = stream->Read(out.data(), size) == size;
    }
    stream->Close();
    if (!ok)
        out.clear();
    return ok;
}

void cqSetSpanMode(ssDisplay* display, int mode)
{
    if (auto* d = dynamic_cast<ssDisplayS16*>(display))
        d->m_SpanMode = mode;
}
