// The VP3 video codec as the decoder wrapper uses it: four operations over
// libavcodec's VP3 decoder (codec "vp31"), one decoder instance per movie.
// The library is loaded when the first decoder starts; without it no
// decoder starts (the player then plays the movie black) and standard error
// says once why.
#pragma once

#include <cstdint>

#include "media/ssColorConvert.h"

struct ssVp3Instance;

// Creates a decoder for frames of width x height; true on success.
bool Vp3StartDecoder(ssVp3Instance** instance, int width, int height);
// Decodes one compressed frame of `size` bytes; false when the frame could
// not be decoded (the last good frame stays).
bool Vp3DecodeFrame(ssVp3Instance* instance, const uint8_t* data, uint32_t size, int width);
// The planes of the last decoded frame, rows from the bottom of the picture
// up; false before a frame has been decoded.
bool Vp3GetPlanes(ssVp3Instance* instance, YuvPlanes* planes);
void Vp3StopDecoder(ssVp3Instance* instance);

// Loads the decoder library if that has not been tried yet; whether it is
// there.
bool Vp3CodecAvailable();
// The decoder library's file name as the dynamic loader looks it up.
const char* Vp3CodecLibrary();
// Loads these files in place of the installed library at the next decoder
// start (tests); null keeps the default.
void Vp3UseLibraries(const char* avcodec, const char* avutil);
