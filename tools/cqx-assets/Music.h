// The room music (Music.cpp): composed, then encoded to Ogg Vorbis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ArkWriter.h"

// Where encoded music is kept between builds (empty: nowhere).
void SetMusicCacheFolder(const std::string& folder);
// The room's piece, one loop of interleaved 16-bit stereo at 22050 Hz.
std::vector<int16_t> ComposeRoomMusic(int room);
// Adds "<name>.ogg" to the room's archive.
bool AddRoomMusic(int room, const char* name, ArkWriter& ark);
