/*
 * Runs the program with no screen and no real time. A text script is parsed into a list of
 * commands, and Pump, given the next timer deadline, runs one command per call and moves the
 * virtual clock m_Now through waits and drags instead of sleeping. Waits and drags are split at
 * each deadline so timer ticks still come in order. Input goes out through the same key and stylus
 * calls a test can make directly. Present counts pictures and stamps them with virtual time,
 * keeping copies and the first-picture time on request, and KillAfterSaves ends the process after
 * a set number of saves.
 */
#include "platform/headless/Headless.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cstring>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat {

HeadlessBackend::HeadlessBackend(const DeviceProfile& profile) : Backend(profile) {}

std::unique_ptr<Backend> CreateHeadlessBackend(const DeviceProfile& profile) {
    return std::make_unique<HeadlessBackend>(profile);
}

// The name is lowercased first, so "ESC" and "esc" match. A single letter gives its uppercase
// character code and a single digit gives its own character code, so "7" yields 55, not 7; only
// longer numbers reach strtoul.
uint32_t KeyCodeFromName(const std::string& name) {
    std::string n;
    for (char c : name)
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "enter" || n == "return")
        return kVkReturn;
    if (n == "escape" || n == "esc")
        return kVkEscape;
    if (n == "space")
        return kVkSpace;
    if (n == "backspace")
        return 0x08;
    if (n == "tab")
        return 0x09;
    if (n == "left")
        return kVkLeft;
    if (n == "up")
        return kVkUp;
    if (n == "right")
        return kVkRight;
    if (n == "down")
        return kVkDown;
    if (n == "slash")
        return kVkSlash;
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z')
        return static_cast<uint32_t>(n[0] - 'a' + 'A');
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9')
        return static_cast<uint32_t>(n[0]);
    // A number is the key code itself (decimal or 0x hex).
    if (!n.empty() && std::isdigit(static_cast<unsigned char>(n[0]))) {
        char* end = nullptr;
        // strtoul with base 0 reads "0x" as hex and a leading 0 as octal. The whole word must be a
        // number from 1 to 0xFFFF, so "0x41" gives 65, while anything else falls through to 0.
        const unsigned long v = std::strtoul(n.c_str(), &end, 0);
        if (end != nullptr && *end == 0 && v > 0 && v <= 0xFFFF)
            return static_cast<uint32_t>(v);
    }
    return 0;
}

bool HeadlessBackend::LoadScriptFile(const std::string& path, std::string& error) {
    struct stat st;
    // stat runs before the file is opened, so a missing file, a folder and a non-regular file each
    // get their own message.
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read script " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "script " + path + " is " + (S_ISDIR(st.st_mode) ? "a folder" : "not a file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // Streaming an empty rdbuf inserts no characters and sets the failbit, so a zero-size file
    // lands here too and goes on as an empty script.
    if (!in || !(ss << in.rdbuf()) || in.bad()) {
        // An empty file is an empty script; a failed read is not.
        if (st.st_size != 0) {
            error = "cannot read script " + path;
            return false;
        }
    }
    return LoadScript(ss.str(), error);
}

bool HeadlessBackend::LoadScript(const std::string& text, std::string& error) {
    // Commands build up in this local list, which replaces m_Script only when every line parses; a
    // bad script leaves the previous script, its position and m_Scripted untouched.
    std::vector<Command> script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "script line " + std::to_string(number) + ": " + why;
        return false;
    };
    auto readInt = [](std::istringstream& s, int& v) {
        long n;
        // Coordinates and drag times outside -100000..100000 make the line an error.
        if (!(s >> n) || n < -100000 || n > 100000)
            return false;
        v = static_cast<int>(n);
        return true;
    };
    while (std::getline(lines, line)) {
        // Every line counts, blank and comment lines included, so an error names the line as it
        // stands in the file.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream s(line);
        std::string word;
        if (!(s >> word))
            continue;
        // Value-initialised on each line, so fields that a command leaves unset are 0 or empty.
        Command c{};
        if (word == "wait") {
            long ms;
            if (!(s >> ms) || ms < 0 || ms > 24L * 3600 * 1000)
                return fail("wait needs a number of milliseconds");
            c.kind = Command::Wait;
            c.ms = static_cast<uint32_t>(ms);
            script.push_back(c);
        } else if (word == "down" || word == "up" || word == "press") {
            std::string key;
            if (!(s >> key) || (c.key = KeyCodeFromName(key)) == 0)
                return fail("unknown key");
            c.kind = word == "up" ? Command::Up : Command::Down;
            script.push_back(c);
            // press is stored as two commands, a down and then an up of the same key. They run on
            // successive Pump calls with no clock time between them.
            if (word == "press") {
                c.kind = Command::Up;
                script.push_back(c);
            }
        } else if (word == "tap") {
            if (!readInt(s, c.x1) || !readInt(s, c.y1))
                return fail("tap needs X Y");
            c.kind = Command::Tap;
            script.push_back(c);
        } else if (word == "drag") {
            int ms;
            if (!readInt(s, c.x1) || !readInt(s, c.y1) || !readInt(s, c.x2) || !readInt(s, c.y2) ||
                !readInt(s, ms) || ms < 0)
                return fail("drag needs X1 Y1 X2 Y2 MS");
            c.kind = Command::Drag;
            c.ms = static_cast<uint32_t>(ms);
            script.push_back(c);
        } else if (word == "pendown" || word == "penup") {
            if (!readInt(s, c.x1) || !readInt(s, c.y1))
                return fail(word + " needs X Y");
            c.kind = word == "pendown" ? Command::PenDown : Command::PenUp;
            script.push_back(c);
        } else if (word == "penmove") {
            int ms;
            if (!readInt(s, c.x1) || !readInt(s, c.y1) || !readInt(s, c.x2) || !readInt(s, c.y2) ||
                !readInt(s, ms) || ms < 0)
                return fail("penmove needs X1 Y1 X2 Y2 MS");
            c.kind = Command::PenMove;
            c.ms = static_cast<uint32_t>(ms);
            script.push_back(c);
        } else if (word == "shot") {
            if (!(s >> c.file))
                return fail("shot needs a file name");
            c.kind = Command::Shot;
            script.push_back(c);
        } else if (word == "quit") {
            c.kind = Command::Quit;
            script.push_back(c);
        } else if (word == "destroy") {
            c.kind = Command::Destroy;
            script.push_back(c);
        } else if (word == "kill") {
            c.kind = Command::Kill;
            script.push_back(c);
        } else {
            return fail("unknown command '" + word + "'");
        }
        std::string rest;
        // A leftover word is an error, so "wait 10 20" fails rather than ignoring the 20.
        if (s >> rest)
            return fail("unexpected '" + rest + "'");
    }
    m_Script = std::move(script);
    // The new script runs from its first command.
    m_Next = 0;
    m_Scripted = true;
    return true;
}

void HeadlessBackend::KeyDown(uint32_t vk) { DesktopKey(vk, true, false); }

void HeadlessBackend::KeyUp(uint32_t vk) { DesktopKey(vk, false, false); }

void HeadlessBackend::StylusDown(int x, int y) {
    PostMessage(kMsgLButtonDown, kMkLButton, StylusPoint(x, y));
}

void HeadlessBackend::StylusMove(int x, int y) {
    PostPointerMove(kMkLButton, StylusPoint(x, y));
}

void HeadlessBackend::StylusUp(int x, int y) {
    PostMessage(kMsgLButtonUp, 0, StylusPoint(x, y));
}

void HeadlessBackend::Present(const uint16_t*) {
    ++m_PresentCount;
    // Only the first present is timed. A file that cannot be opened, written or closed sets
    // m_FirstPictureFailed and does not stop the run.
    if (m_PresentCount == 1 && !m_FirstPictureFile.empty()) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::FILE* f = std::fopen(m_FirstPictureFile.c_str(), "w");
        const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
        const bool written = f != nullptr && std::fprintf(f, "%lld\n", ns) > 0;
        if (f == nullptr || std::fclose(f) != 0 || !written)
            m_FirstPictureFailed = true;
    }
    // The stamps come from the virtual clock, so they are the same on every run of a script.
    m_PresentTimes.push_back(m_Now);
    if (m_KeepPresents) {
        int w = 0, h = 0;
        m_Presents.push_back(UprightPicture(w, h));
    }
}

bool HeadlessBackend::RunCommand() {
    // Runs exactly one command and returns false only when none are left; Pump decides what the
    // end of the script does.
    if (m_Next >= m_Script.size())
        return false;
    const Command& c = m_Script[m_Next++];
    switch (c.kind) {
    case Command::Wait:
        m_Waiting = true;
        m_WaitUntil = m_Now + c.ms;
        break;
    case Command::Down:
        KeyDown(c.key);
        break;
    case Command::Up:
        KeyUp(c.key);
        break;
    case Command::Tap:
        // Down and up at one point, with no clock time between them.
        StylusDown(c.x1, c.y1);
        StylusUp(c.x1, c.y1);
        break;
    case Command::PenDown:
        StylusDown(c.x1, c.y1);
        break;
    case Command::PenUp:
        StylusUp(c.x1, c.y1);
        break;
    case Command::PenMove:
    case Command::Drag:
        // A drag presses at its start point, while a pen move leaves the button as it is. Both
        // then become a wait that Pump splits into stylus moves.
        if (c.kind == Command::Drag)
            StylusDown(c.x1, c.y1);
        m_Dragging = true;
        m_Drag = c;
        m_DragStart = m_Now;
        m_Waiting = true;
        m_WaitUntil = m_Now + c.ms;
        break;
    case Command::Shot: {
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = UprightPicture(w, h);
        std::string why;
        if (WritePng(c.file, pic.data(), w, h, &why)) {
            m_Shots.push_back(c.file);
        } else {
            std::fprintf(stderr, "cqx: shot %s: the picture cannot be written there: %s\n",
                         c.file.c_str(), why.c_str());
            // A failed shot is reported and flagged, and the script goes on.
            m_ShotFailed = true;
        }
        break;
    }
    case Command::Quit:
        // Once this is set, the next Pump step that is not inside a wait returns false. The
        // window, if one exists, is destroyed now.
        m_QuitSent = true;
        if (HasWindow())
            DestroyWindow();
        break;
    case Command::Destroy:
        // As another program destroying the window, or the display going
        // away, would: noted now, acted on at the next wait for a message.
        NoteWindowLost();
        break;
    case Command::Kill:
        // As a crash or a power cut: no shut-down, nothing saved.
        ::raise(SIGKILL);
        break;
    }
    return true;
}

namespace {
int g_SavesBeforeKill = 0;
}  // namespace

void HeadlessBackend::KillAfterSaves(int saves) {
    g_SavesBeforeKill = saves;
    // The unary + turns the capture-free lambda into a plain function pointer, so both arms of the
    // conditional have the same type; saves of 0 or less removes the hook. Each call of the hook
    // counts one down, and the process is killed when the count reaches 0.
    SetFileSavedHook(saves > 0 ? +[] {
        if (--g_SavesBeforeKill == 0)
            ::raise(SIGKILL);
    } : nullptr);
}

bool HeadlessBackend::Pump(uint32_t deadline, bool haveDeadline) {
    // A look for input before a tick that is already due.
    const bool poll = haveDeadline && static_cast<int32_t>(deadline - m_Now) <= 0;
    for (;;) {
        // A poll during a wait that has not ended finds nothing.
        if (poll && m_Waiting && static_cast<int32_t>(m_WaitUntil - m_Now) > 0)
            return true;
        if (m_Waiting) {
            // The deadline wins when it falls at or before the end of the wait. The clock jumps to
            // whichever of the two comes first and never moves back.
            const bool tickFirst =
                haveDeadline && static_cast<int32_t>(m_WaitUntil - deadline) >= 0;
            const uint32_t target = tickFirst ? deadline : m_WaitUntil;
            if (static_cast<int32_t>(target - m_Now) > 0)
                m_Now = target;
            if (m_Dragging) {
                // One stylus move at each step of the drag.
                const uint32_t span = m_Drag.ms == 0 ? 1 : m_Drag.ms;
                // Example: a drag from x 0 to 100 over 400 ms started at tick 1000; at 1100 done
                // is 100 and x is 0 + 100*100/400 = 25. A 0 ms span is taken as 1, and the int64
                // cast keeps the product from overflowing int.
                const uint32_t done = std::min<uint32_t>(m_Now - m_DragStart, span);
                const int x = m_Drag.x1 + static_cast<int>((int64_t)(m_Drag.x2 - m_Drag.x1) * done / span);
                const int y = m_Drag.y1 + static_cast<int>((int64_t)(m_Drag.y2 - m_Drag.y1) * done / span);
                if (done > 0)
                    StylusMove(x, y);
            }
            // The deadline came before the wait ends, so this returns and lets the due tick run,
            // leaving the wait in place for the next call.
            if (tickFirst && m_Now != m_WaitUntil)
                return true;
            m_Waiting = false;
            if (m_Dragging) {
                m_Dragging = false;
                // A pen move keeps the button down; a drag lifts it.
                if (m_Drag.kind == Command::Drag) {
                    StylusUp(m_Drag.x2, m_Drag.y2);
                    // Returning right after the lift gives the button-up its own step before the
                    // next command runs.
                    return true;
                }
            }
            // The deadline and the end of the wait fell on the same tick: the wait is over, but
            // the tick is due first.
            if (tickFirst)
                return true;
            // A wait that ended with no tick due goes straight on to the next command within the
            // same call.
            continue;
        }
        // After quit, no further commands run, and false ends the pumping.
        if (m_QuitSent)
            return false;
        if (!RunCommand()) {
            // The end of the script closes the window, as `quit` does (after
            // the tick that is due).
            if (poll)
                return true;
            m_QuitSent = true;
            // Destroying the window returns true so its messages are handled. With no window left,
            // the pump ends at once.
            if (HasWindow()) {
                DestroyWindow();
                return true;
            }
            return false;
        }
        // One command per call, so the messages a command posted are handled before the next
        // command runs.
        return true;
    }
}

}  // namespace plat
