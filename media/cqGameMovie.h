// The movie player as the game flow sees it: one movie at a time, opened
// from Movies/movies.ark, fed every event while the movie state lasts, and
// closed and deleted when it ends.
#pragma once

#include <memory>

#include "app/cqFlow.h"
#include "media/ssMoviePlayer.h"

class ssArchive;
class ssAudio;
class ssDisplay;
class ssInput;

class cqGameMovie : public cqMoviePlayback {
public:
    cqGameMovie(ssDisplay* display, ssAudio* audio, ssInput* input, ssArchive* archive);
    ~cqGameMovie() override;

    // Creates the player and opens the movie; false (the player deleted)
    // when it cannot be opened.
    bool Open(const char16_t* name) override;
    void Start() override;
    int Update(ssEvent& ev) override;
    void Close() override;

    ssMoviePlayer* Player() const { return m_Player.get(); }

private:
    ssDisplay* m_Display;
    ssAudio* m_Audio;
    ssInput* m_Input;
    ssArchive* m_Archive;
    std::unique_ptr<ssMoviePlayer> m_Player;
};
