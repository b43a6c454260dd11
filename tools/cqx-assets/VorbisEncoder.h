// Ogg Vorbis encoding for the asset builder's soundtracks (libvorbisenc;
// never linked into a program with the game's integer decoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes mono samples (-1..1) at `rate` Hz with VBR `quality` (-0.1..1) into
// a whole Ogg file. The fixed `serial` keeps the bytes the same from build
// to build. `title` goes into the comments. Empty on failure.
std::vector<uint8_t> EncodeVorbisMono(const std::vector<float>& samples, int rate, float quality,
                                      int serial, const std::string& title);
