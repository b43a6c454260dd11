// The link interface for a remote player: the game object reports what the
// computer does with the cue and what changes the match outside a shot.
// Without a remote player (always, in this system) nothing happens.
#include "pool/cqPool.h"

void cqPool::SendLinkEvent(int id) {
    if (m_Link) m_Link->Event(id);
}

void cqPool::SendLinkData(int id, const void* data, size_t bytes) {
    if (m_Link) m_Link->Data(id, data, bytes);
}
