// Small helpers shared by the table-scene code: reading a whole stream with
// a size limit, and the display's span mode.
#pragma once

#include <cstdint>
#include <vector>

class ssDisplay;
class ssStream;

// Reads the whole stream (closing it) into `out`; false when the stream is
// null, empty, larger than `limit` or short.
bool cqReadWholeStream(ssStream* stream, uint32_t limit, std::vector<uint8_t>& out);

// Sets the span mode of textured primitives on a 16-bit display (0 opaque,
// 2 alpha darkening); does nothing on other displays.
void cqSetSpanMode(ssDisplay* display, int mode);
