// The movies of Movies/movies.ark: for each, its pictures are made
// (MovieArt.cpp), encoded as VP3 frames, muxed into an AVI and checked twice:
// every frame decoded again against its picture (PSNR above 30 dB, the right
// way up), and the file read back by the game's own demuxer. Its soundtrack
// goes beside it as an Ogg Vorbis file of the same name.
//
// Encoding is the slow part, so each encoded movie and soundtrack is kept
// in a cache folder, named by a hash of its pictures or samples and the
// encoder settings: an unchanged movie is only drawn again and hashed. The
// cache is CQX_ASSETS_CACHE, else "movie-cache" beside the builder. A cached
// file is sealed with a hash of its bytes (BuildCache.h), so one that is cut
// short or changed is made again; a cached movie passed the full checks when
// it was made, and is only read back as far as its headers.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ssFileStream.h"
#include "media/ssAviDemuxer.h"
#include "platform/Platform.h"
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/BuildCache.h"
#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/MovieArt.h"
#include "tools/cqx-assets/VorbisEncoder.h"

namespace {

// Raised whenever the encoding (not the pictures) changes.
constexpr uint64_t kEncoderVersion = 3;
constexpr int kQuality = 50;
constexpr double kMinPsnr = 30.0;

std::string CacheFolder() {
    if (const char* env = std::getenv("CQX_ASSETS_CACHE"); env != nullptr && *env != 0)
        return env;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    std::string path(exe, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash) + "/movie-cache";
}

// Reads the file back with the game's demuxer: the size and frame count
// given and, when `frames` is given, every listed frame but the last (which
// the game never reads) equal to what was written.
bool CheckWithDemuxer(const std::vector<uint8_t>& avi, uint32_t frameCount,
                      const std::vector<AviVideoFrame>* frames, std::string& error) {
    auto image = std::make_shared<const std::vector<uint8_t>>(avi);
    ssMemStream stream(0, image, 0, static_cast<uint32_t>(avi.size()));
    ssAviDemuxer demux;
    if (demux.Open(&stream) != 0 || !demux.HasTable()) {
        error = "the demuxer cannot read it";
        return false;
    }
    if (demux.GetWidth() != kMovieWidth || demux.GetHeight() != kMovieHeight ||
        demux.GetFrameCount() != frameCount || std::strcmp(demux.GetVideoCodec(), "vp31") != 0) {
        error = "the demuxer reads other headers";
        return false;
    }
    if (frames == nullptr)
        return true;
    std::vector<uint8_t> buffer(1 << 20);
    for (uint32_t i = 0; i + 1 < frameCount; ++i) {
        const uint32_t size = demux.GetFrameSize();
        uint8_t* p = buffer.data();
        if (demux.ReadFrame(&p, static_cast<uint32_t>(buffer.size())) != 0) {
            error = "frame " + std::to_string(i) + " cannot be read";
            return false;
        }
        if ((*frames)[i].data.size() != size ||
            (size != 0 && std::memcmp(buffer.data(), (*frames)[i].data.data(), size) != 0)) {
            error = "frame " + std::to_string(i) + " reads back changed";
            return false;
        }
    }
    uint8_t* p = buffer.data();
    if (demux.ReadFrame(&p, static_cast<uint32_t>(buffer.size())) != -1) {
        error = "the last frame is readable";
        return false;
    }
    return true;
}

bool MakeMovie(int movie, ArkWriter& ark, const std::string& cache) {
    MovieArt art = MakeMovieArt(movie);
    // One extra frame at the end: the game never reads the last listed one.
    art.pictures.push_back(art.pictures.back());
    const uint32_t count = static_cast<uint32_t>(art.pictures.size());
    for (size_t i = 0; i < art.pictures.size(); i += 15)
        if (i % 30 == 0) {
            // A look at the pictures when CQX_ASSETS_PREVIEW names a folder.
            assets::Canvas c(kMovieWidth, kMovieHeight);
            for (int y = 0; y < kMovieHeight; ++y)
                for (int x = 0; x < kMovieWidth; ++x) {
                    const uint32_t v = art.pictures[i][static_cast<size_t>(y) * kMovieWidth + x];
                    c.At(x, y) = assets::Hex(v);
                }
            assets::Preview(c, art.name + "-" + std::to_string(i));
        }

    assets::ContentHash h;
    h.Add(kEncoderVersion);
    h.Add(kQuality);
    h.Add(kMovieWidth);
    h.Add(kMovieHeight);
    h.Add(kMovieFps);
    for (const MoviePicture& p : art.pictures)
        h.Add(p.data(), p.size() * sizeof(uint32_t));
    const std::string aviName = art.name + "-" + h.Hex() + ".avi";
    std::vector<uint8_t> avi;
    std::string error;
    if (!cache.empty() && assets::ReadSealedCacheFile(cache + "/" + aviName, avi) &&
        CheckWithDemuxer(avi, count, nullptr, error)) {
        // Made and fully checked before; the seal vouches for every byte.
    } else {
        std::vector<AviVideoFrame> frames;
        double worst = 0;
        if (!EncodeVp3(kMovieWidth, kMovieHeight, kMovieFps, kQuality, art.pictures, frames, error) ||
            !CheckVp3(kMovieWidth, kMovieHeight, art.pictures, frames, kMinPsnr, worst, error)) {
            std::fprintf(stderr, "cqx-assets: %s.avi: %s\n", art.name.c_str(), error.c_str());
            return false;
        }
        avi = WriteAvi(kMovieWidth, kMovieHeight, kMovieFps, frames);
        if (!CheckWithDemuxer(avi, count, &frames, error)) {
            std::fprintf(stderr, "cqx-assets: %s.avi: %s\n", art.name.c_str(), error.c_str());
            return false;
        }
        std::fprintf(stderr, "cqx-assets: %s.avi: %u frames, %zu bytes, worst frame %.1f dB\n",
                     art.name.c_str(), count, avi.size(), worst);
        assets::WriteSealedCacheFile(cache, aviName, avi);
    }

    const std::vector<float> sound = MakeSoundtrack(movie, art);
    assets::ContentHash hs;
    hs.Add(kEncoderVersion);
    hs.Add(kVorbisEncoderVersion);
    hs.Add(sound.data(), sound.size() * sizeof(float));
    const std::string oggName = art.name + "-" + hs.Hex() + ".ogg";
    std::vector<uint8_t> ogg;
    if (cache.empty() || !assets::ReadSealedCacheFile(cache + "/" + oggName, ogg)) {
        ogg = EncodeVorbis(sound, 1, kSoundRate, 0.3f, 0x6D6F7600 + movie, art.name);
        if (ogg.empty()) {
            std::fprintf(stderr, "cqx-assets: %s.ogg: the Vorbis encoder failed\n", art.name.c_str());
            return false;
        }
        assets::WriteSealedCacheFile(cache, oggName, ogg);
    }
    return assets::AddMember(ark, art.name + ".avi", std::move(avi)) &&
           assets::AddMember(ark, art.name + ".ogg", std::move(ogg));
}

}  // namespace

bool AddMovies(ArkWriter& ark) {
    const std::string cache = CacheFolder();
    for (int movie = 0; movie < kMovieCount; ++movie)
        if (!MakeMovie(movie, ark, cache))
            return false;
    return ark.Ok();
}
