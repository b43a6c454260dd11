// The movie player as the game flow sees it: one movie at a time, opened
// from Movies/movies.ark, fed every event while the movie state lasts, and
// closed and deleted when it ends.
#pragma once

#include <memory>

#include "base/cqFlow.h"
#include "media/ssMoviePlayer.h"

class ssArchive;
class ssAudio;
class ssDisplay;
class ssInput;

class cqGameMovie : public cqMoviePlayback {
public:
    // `music` (may be null) is stopped before a movie opens.
    cqGameMovie(ssDisplay* display, ssAudio* audio, ssInput* input, ssArchive* archive,
                cqAudioHost* music = nullptr);
    ~cqGameMovie() override;

    // The file of movie n (0-7), null for other numbers.
    static const char16_t* MovieName(int movie);

    // Stops the music, creates the player and opens movie n; false (the
    // player deleted) when it cannot be opened.
    bool Open(int movie) override;
    bool OpenFile(const char16_t* name);
    void Start() override;
    int Update(ssEvent& ev) override;
    void Close() override;

    ssMoviePlayer* Player() const { return m_Player.get(); }

private:
    ssDisplay* m_Display;
    ssAudio* m_Audio;
    ssInput* m_Input;
    ssArchive* m_Archive;
    cqAudioHost* m_Music;
    std::unique_ptr<ssMoviePlayer> m_Player;
};
