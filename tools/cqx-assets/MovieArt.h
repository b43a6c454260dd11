// The pictures and soundtracks of the movies in Movies/movies.ark, at 15
// frames a second:
//   0 CQIntroM   the intro: a rack broken on a table under a lamp, then the
//                game's title
//   1-5          one per room, each in its own style: the camera flies in
//                over the room's table, then the room's name
//   6 WinM       the championship won: a trophy, rays, confetti, fireworks
//   7 LoseM      the eight ball rolls into a pocket too early
// Pictures are drawn at 320 x 240 and scaled to the movies' 304 x 224, a
// size of whole 16-pixel blocks that fits a 320 x 240 screen with a border
// and is shown doubled on a 640 x 480 one.
// Soundtracks are mono 22050 Hz, a little longer than their movie.
#pragma once

#include <string>
#include <vector>

#include "tools/cqx-assets/Vp3Encoder.h"

constexpr int kArtWidth = 320;
constexpr int kArtHeight = 240;
constexpr int kMovieWidth = 304;
constexpr int kMovieHeight = 224;
constexpr int kMovieFps = 15;
constexpr int kMovieCount = 8;
constexpr int kSoundRate = 22050;

// A sound the soundtrack places at a moment of the movie: a ball contact,
// a cushion, a pocket drop or the cue strike, with a strength 0-1.
struct MovieHit {
    enum Kind { Ball, Cushion, Pocket, Cue } kind = Ball;
    double time = 0;
    double strength = 0;
};

struct MovieArt {
    std::string name;  // "CQIntroM" (the members are name + ".avi"/".ogg")
    std::vector<MoviePicture> pictures;
    std::vector<MovieHit> hits;
};

MovieArt MakeMovieArt(int movie);
std::vector<float> MakeSoundtrack(int movie, const MovieArt& art);
