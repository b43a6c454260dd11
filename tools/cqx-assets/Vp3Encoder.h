// VP3 movie frames for the asset builder: pictures are converted to BT.601
// studio-swing YCbCr 4:2:0, encoded by libtheora in its VP3-compatible mode,
// and each packet's frame header is rewritten from its Theora form to the
// VP3.1 form the game's decoder reads. Every frame is then decoded again
// with the game's own VP3 decoder and compared with its source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cqx-assets/AviWriter.h"

// One picture: width x height 0x00RRGGBB words, rows top-down.
using MoviePicture = std::vector<uint32_t>;

// Rewrites one Theora data packet to VP3.1 form; false (with the reason)
// when it is not a data packet this can rewrite.
bool TheoraPacketToVp3(const std::vector<uint8_t>& theora, std::vector<uint8_t>& vp3,
                       std::string& error);

// Encodes the pictures (width and height multiples of 16) at `quality`
// (0-63). False with the reason in `error`.
bool EncodeVp3(int width, int height, int fps, int quality, const std::vector<MoviePicture>& pictures,
               std::vector<AviVideoFrame>& frames, std::string& error);

// Decodes every frame and checks it against its picture: the PSNR of each
// plane above `minPsnr` dB and the picture the right way up. Reports the
// worst PSNR seen.
bool CheckVp3(int width, int height, const std::vector<MoviePicture>& pictures,
              const std::vector<AviVideoFrame>& frames, double minPsnr, double& worst,
              std::string& error);
