// The headless backend: a virtual clock, scripted input and presented
// frames kept in memory. Every test and CI run uses it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace plat {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(const DeviceProfile& profile);

    uint32_t GetTickCount() override { return m_Now; }
    void Sleep(uint32_t ms) override { m_Now += ms; }

    // Sets the virtual clock (tests).
    void SetTickCount(uint32_t now) { m_Now = now; }
    void AdvanceClock(uint32_t ms) { m_Now += ms; }

    // Script: one command a line (wait, down, up, press, tap, drag, shot,
    // quit, destroy, kill; '#' starts a comment). Returns false with a message
    // on a bad line.
    bool LoadScript(const std::string& text, std::string& error);
    bool LoadScriptFile(const std::string& path, std::string& error);

    // Input straight from a test.
    void KeyDown(uint32_t vk);
    void KeyUp(uint32_t vk);
    void StylusDown(int x, int y);  // upright picture pixels
    void StylusMove(int x, int y);
    void StylusUp(int x, int y);

    int PresentCount() const { return m_PresentCount; }
    // Keeps every presented picture, upright (tests).
    void KeepPresents(bool keep) { m_KeepPresents = keep; }
    const std::vector<std::vector<uint32_t>>& Presents() const { return m_Presents; }
    // The clock's time at each presented picture.
    const std::vector<uint32_t>& PresentTimes() const { return m_PresentTimes; }
    // Files written by `shot` commands.
    const std::vector<std::string>& ShotsWritten() const { return m_Shots; }
    bool ShotFailed() const { return m_ShotFailed; }
    // At the first presented picture, writes the monotonic clock's time
    // (CLOCK_MONOTONIC, nanoseconds, one line) into this file: how long the
    // start took, for the start-up benchmark.
    void RecordFirstPictureTime(const std::string& file) { m_FirstPictureFile = file; }
    bool FirstPictureFailed() const { return m_FirstPictureFailed; }
    // Test hook for saves cut off by a crash or a power cut
    // (CQX_KILL_AFTER_SAVE): the program ends by SIGKILL as soon as the
    // saves-th file has been saved whole (every file WriteFileDurably puts in
    // place, and every one RemoveFileDurably removes, counts, from the start). 0 or less: never. The script's `kill`
    // ends it the same way at a chosen moment.
    static void KillAfterSaves(int saves);

protected:
    bool Pump(uint32_t deadline, bool haveDeadline) override;
    void Present(const uint16_t* frame) override;

private:
    struct Command {
        enum Kind { Wait, Down, Up, Tap, Drag, Shot, Quit, Destroy, Kill, PenDown, PenMove, PenUp } kind;
        uint32_t key = 0;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        uint32_t ms = 0;
        std::string file;
    };
    bool RunCommand();

    uint32_t m_Now = 0;
    std::vector<Command> m_Script;
    size_t m_Next = 0;
    bool m_Scripted = false;
    // A wait in progress: the clock runs to this tick, delivering timer
    // ticks on the way.
    bool m_Waiting = false;
    uint32_t m_WaitUntil = 0;
    // A drag in progress.
    bool m_Dragging = false;
    Command m_Drag{};
    uint32_t m_DragStart = 0;
    bool m_QuitSent = false;
    int m_PresentCount = 0;
    bool m_KeepPresents = false;
    std::vector<std::vector<uint32_t>> m_Presents;
    std::vector<uint32_t> m_PresentTimes;
    std::vector<std::string> m_Shots;
    bool m_ShotFailed = false;
    std::string m_FirstPictureFile;
    bool m_FirstPictureFailed = false;
};

std::unique_ptr<Backend> CreateHeadlessBackend(const DeviceProfile& profile);

// Desktop key names of the key map ("enter", "escape", "left", "a", "7"...)
// or a number; 0 when unknown.
uint32_t KeyCodeFromName(const std::string& name);

}  // namespace plat
