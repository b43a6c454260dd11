// The platform layer: the handheld's operating-system services the game
// expects (window and messages, timer, tick count, held keys, the three ways
// of presenting a frame, files and folders, the single-instance lock, the
// registry and the backlight), under our own names. Two backends stand
// behind it: SDL2 (a real window) and headless (virtual clock, scripted
// input, frames kept in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------------------
// Window messages: the platform's numbers, which the game keeps as its own.
enum : uint32_t {
    kMsgNull = 0,
    kMsgDestroy = 2,
    kMsgActivate = 6,
    kMsgSetFocus = 7,
    kMsgKillFocus = 8,
    kMsgPaint = 15,
    kMsgQuit = 18,
    kMsgEraseBkgnd = 20,
    kMsgSettingChange = 26,
    kMsgSetCursor = 32,
    kMsgKeyDown = 256,
    kMsgKeyUp = 257,
    kMsgCommand = 273,
    kMsgTimer = 275,
    kMsgMouseMove = 512,
    kMsgLButtonDown = 513,
    kMsgLButtonUp = 514,
    kMsgRButtonUp = 517,
};

// Activation states carried in the low half of an activate message's wParam.
enum : uint32_t { kWaInactive = 0, kWaActive = 1, kWaClickActive = 2 };
constexpr uint32_t kMkLButton = 1;  // stylus down, in mouse-move wParam
constexpr uint32_t kHtClient = 1;   // set-cursor hit-test code

// Virtual-key codes the game uses.
enum : uint32_t {
    kVkReturn = 0x0D,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkSlash = 0xBF,
    kVkSuspend = 0x5BDD,  // the device's suspend key, as it arrives in key-up
};

struct Msg {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

inline uint32_t PackPoint(int x, int y) {
    return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16);
}

// The window procedure: returns the message's result.
using WndProcFn = intptr_t (*)(uint32_t message, uint32_t wParam, uint32_t lParam);

// ---------------------------------------------------------------------------
// The emulated handheld. Sizes are as the device reports its screen
// (portrait first on a portrait device); `bpp` is 16 (RGB565) or 12
// (RGB444 kept in 16 bits).
struct DeviceProfile {
    int width = 240;
    int height = 320;
    int bpp = 16;
    bool alnumKeyboard = false;  // keyboard status reports an alphanumeric keyboard
    bool rawFrameBuffer = false; // the raw frame-buffer query succeeds
    int zoom = 0;                // window zoom (SDL); 0: the largest that fits the desktop
};

// Records of the three presentation modes.
struct GXDisplayProperties {
    uint32_t cxWidth = 0;
    uint32_t cyHeight = 0;
    int32_t cbxPitch = 0;  // bytes between horizontally adjacent pixels
    int32_t cbyPitch = 0;  // bytes between vertically adjacent pixels
    int32_t cBPP = 0;
    uint32_t ffFormat = 0;
};
enum : uint32_t { kGxFormat565 = 0x80, kGxFormat444 = 0x100 };
// Raw frame-buffer pixel format: RGB565 on every screen.
enum : uint16_t { kRawFormat565 = 1 };

struct RawFrameBufferInfo {
    uint16_t wFormat = 0;
    uint16_t wBPP = 0;
    void* pFramePointer = nullptr;
    int32_t cxStride = 0;
    int32_t cyStride = 0;
    int32_t cxPixels = 0;
    int32_t cyPixels = 0;
};

// Game API default landscape keys.
struct GXKeyList {
    uint16_t vkUp = 0, vkDown = 0, vkLeft = 0, vkRight = 0;
    uint16_t vkStart = 0, vkA = 0, vkB = 0, vkC = 0;
};

// ---------------------------------------------------------------------------
// Backend. The shared part (message queue, coalesced timer, held keys,
// device profile, the emulated frame) lives here; a backend supplies the
// clock, native event pumping and presentation.
class Backend {
public:
    virtual ~Backend();

    // Window.
    bool CreateMainWindow(const std::string& className, const std::string& title,
                          WndProcFn proc);
    void ShowWindow(bool show);
    bool IsWindowShown() const { return m_Shown; }
    void DestroyWindow();
    bool HasWindow() const { return m_HasWindow; }
    // The window was destroyed from outside, or its display went away. Only
    // notes it (safe from inside a native error handler); the next wait for
    // a message destroys the window as a close does, so the game ends
    // through its normal shut-down.
    void NoteWindowLost() { m_WindowLost = 1; }
    bool WindowLost() const { return m_WindowLost != 0; }

    // Messages.
    void PostMessage(uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0);
    void PostQuitMessage(int code);
    // Waits for the next message; false on the quit message.
    bool GetMessage(Msg& out);
    intptr_t DispatchMessage(const Msg& m);
    // Sends straight to the window procedure (as the platform does for
    // activation and focus changes).
    intptr_t SendMessage(uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0);
    int QuitCode() const { return m_QuitCode; }

    // Timer: at most one pending timer message, as the platform coalesces.
    void SetTimer(uint32_t id, uint32_t periodMs);
    void KillTimer(uint32_t id);
    bool TimerRunning() const { return m_TimerPeriod != 0; }
    // When the timer's next message is due and its period; false with no
    // timer running. A message overdue was due in the past: the answer is
    // that time, on the timer's beat. A timer that fell behind keeps its
    // beat: the tick after a late one is due at the first beat after it.
    bool NextTimerTick(uint32_t& due, uint32_t& periodMs);

    // Time: milliseconds, wrapping at 32 bits.
    virtual uint32_t GetTickCount() = 0;
    virtual void Sleep(uint32_t ms) = 0;

    // The seed of the game's random numbers for this start: the one fixed
    // by FixStartSeed when there is one, else the backend's own. A window
    // draws its own from the system's random source, so that no two starts
    // toss and rack alike; the headless backend has none (false), and the
    // game then seeds from its clock, which the virtual clock makes the same
    // at every run.
    bool StartSeed(uint32_t& seed);

    // Keys. Returns 0x80 when the key is held (bit 7, as the device reports).
    uint32_t GetAsyncKeyState(uint32_t vk) const;
    // A desktop key (device key code, arrows as the player sees them)
    // pressed, repeated by the desktop while held, or let go: the key state
    // follows it and the window is sent the key-down and the key-up. The
    // desktop's repeats are not sent: the game repeats a held key itself on
    // every frame tick, as on the device, and the two together would make a
    // held key act twice a tick.
    void DesktopKey(uint32_t vk, bool down, bool repeat);
    uint32_t GetKeyboardStatus() const { return m_Profile.alnumKeyboard ? 8u : 0u; }
    GXKeyList GetDefaultKeys() const;

    // Screen.
    const DeviceProfile& Profile() const { return m_Profile; }
    int ScreenWidth() const { return m_Profile.width; }
    int ScreenHeight() const { return m_Profile.height; }
    // Quarter turns from the upright picture the player sees to the device
    // frame (the game's own rotation value); the presenter, the stylus and
    // the arrow keys follow it. Defaults to 1 on a portrait device.
    void SetUprightRotation(int r);
    int UprightRotation() const { return m_UprightRotation; }

    // Game API display.
    int GXOpenDisplay();
    int GXCloseDisplay();
    GXDisplayProperties GXGetDisplayProperties() const;
    void* GXBeginDraw();
    int GXEndDraw();
    int GXSuspend();
    int GXResume();
    bool GXSuspended() const { return m_GxSuspended; }
    // Game API key input: while open, the device buttons go to the game.
    int GXOpenInput();
    int GXCloseInput();
    bool GXInputOpen() const { return m_GxInputOpen; }
    // Raw frame buffer: > 0 with the record filled when the device has one.
    int GetRawFrameBuffer(RawFrameBufferInfo& info);
    // GDI: a top-down 16-bit DIB of the given size and a copy of it to the
    // screen.
    uint16_t* CreateDIBSection(int width, int height);
    void DeleteDIBSection(uint16_t* bits);
    void BitBlt(const uint16_t* bits, int width, int height);

    // The emulated device frame (width x height 16-bit pixels, rows of
    // width pixels). Presenting shows it; the headless backend keeps the
    // presented copy. Its pixels are RGB565, except while the Game API of a
    // 12-bit screen draws into it (RGB444 then): the GDI bitmap and the raw
    // frame buffer are 565 on every screen.
    uint16_t* Frame() { return m_Frame.data(); }
    // True when the picture last presented holds RGB444 pixels.
    bool PresentedIs444() const { return m_PresentedIs444; }
    // Called after each dispatched message: presents the frame when it has
    // changed since the last present (raw mode writes without telling).
    // The Game API's end of drawing and the GDI copy present likewise: a
    // picture the same as the one shown is not presented again.
    void PresentIfChanged();
    // The last presented picture turned upright, as 0x00RRGGBB pixels.
    std::vector<uint32_t> UprightPicture(int& width, int& height) const;

    // Shell, registry, power.
    void SetFullScreen(uint32_t flags);
    bool RegQueryDword(const std::string& key, const std::string& value, uint32_t& out) const;
    void RegSetDword(const std::string& key, const std::string& value, uint32_t data);
    void KeepScreenOn(bool on);
    bool ScreenKeptOn() const { return m_ScreenKeptOn; }

protected:
    explicit Backend(const DeviceProfile& profile);

    // Native side, supplied by a backend.
    // Waits for native input until the tick count reaches `deadline` or
    // something was posted; returns false when nothing can ever arrive
    // (the input is exhausted).
    virtual bool Pump(uint32_t deadline, bool haveDeadline) = 0;
    virtual void Present(const uint16_t* frame) = 0;
    // Opens the native window; false when it cannot be had.
    virtual bool OpenWindow(const std::string& /*title*/) { return true; }
    virtual void OnShow(bool /*show*/) {}
    // The backend's own start seed (StartSeed); none by default.
    virtual bool NativeSeed(uint32_t& /*seed*/) { return false; }
    virtual void OnScreenKeptOn(bool /*on*/) {}

    // A pointer move from the native side: a move still waiting in the
    // queue (with the same buttons) is merged into this one.
    void PostPointerMove(uint32_t buttons, uint32_t point);
    // Key state as the native side sees it (device key codes).
    void SetKeyHeld(uint32_t vk, bool held);
    // Maps a point of the upright picture to device stylus coordinates.
    uint32_t StylusPoint(int x, int y) const;
    // Turns a desktop arrow key by the inverse of the upright rotation, so
    // that the game's own turning gives back the arrow the player pressed.
    uint32_t TurnArrow(uint32_t vk) const;
    // Upright picture size.
    int UprightWidth() const;
    int UprightHeight() const;

    DeviceProfile m_Profile;
    std::vector<uint16_t> m_Frame;      // the device frame
    std::vector<uint16_t> m_Presented;  // what the screen shows
    bool m_FrameIs444 = false;          // RGB444 in the frame
    bool m_PresentedIs444 = false;      // and in what the screen shows
    bool m_Shown = false;
    bool m_HasWindow = false;
    volatile int m_WindowLost = 0;

private:
    void CheckTimer();
    // Presents the frame unless it is the picture already shown.
    void PresentFrame();

    WndProcFn m_Proc = nullptr;
    std::vector<Msg> m_Queue;
    size_t m_QueueHead = 0;
    bool m_QuitPosted = false;
    int m_QuitCode = 0;
    uint32_t m_TimerId = 0;
    uint32_t m_TimerPeriod = 0;
    uint32_t m_TimerDue = 0;
    bool m_TimerPending = false;
    // The first look for input before the due tick was made, and when.
    bool m_InputLooked = false;
    uint32_t m_InputLookedAt = 0;
    uint8_t m_Keys[65536 / 8] = {};
    int m_UprightRotation = 0;
    bool m_GxOpen = false;
    bool m_GxSuspended = false;
    bool m_GxInputOpen = false;
    bool m_ScreenKeptOn = false;
    std::vector<std::pair<std::string, uint32_t>> m_Registry;
    std::vector<std::unique_ptr<std::vector<uint16_t>>> m_Dibs;
    // Some picture has been presented (m_Presented holds it).
    bool m_PresentedOnce = false;
};

// The backend chosen at start-up from CQX_PLATFORM ("sdl" or "headless").
// Created on first use unless installed first (the program installs the one
// its settings name; tests may install their own).
Backend& Get();
bool HasBackend();
void Install(std::unique_ptr<Backend> backend);
void Uninstall();
std::unique_ptr<Backend> CreateBackendFromEnvironment();

// The settings are environment variables. An empty one counts as unset:
// the variable's value, or null when it is unset or empty.
const char* Setting(const char* name);
// A whole number written in decimal digits alone (no sign, no spaces; a
// leading 0 allowed), from `least` to `most`.
bool ParseWhole(const char* text, uint64_t least, uint64_t most, uint64_t& out);
// The words a refused setting is said in: "NAME=VALUE cannot be used: WHAT".
std::string RefusedSetting(const char* name, const char* value, const std::string& what);
// A switch (CQX_ALNUM, CQX_RAWFB, CQX_TRACE): 0 off, 1 on; unset leaves
// `on` as it is. False, with `why`, for any other value.
bool ReadSwitch(const char* name, bool& on, std::string& why);

// The backend and the emulated device the environment names: CQX_PLATFORM,
// CQX_SCREEN, CQX_ZOOM, CQX_ALNUM and CQX_RAWFB. False, with `why` naming
// the first setting whose value cannot be used and what it takes.
struct PlatformSettings {
    bool headless = false;
    DeviceProfile profile;
};
bool ReadPlatformSettings(PlatformSettings& settings, std::string& why);
std::unique_ptr<Backend> CreateBackend(const PlatformSettings& settings);

// A seed every start takes instead of the backend's own (CQX_SEED), so that
// runs repeat in a window too; Unfix lets the backends choose again.
void FixStartSeed(uint32_t seed);
void UnfixStartSeed();

// Device profile from CQX_SCREEN (e.g. "240x320", "320x240x12"), CQX_ZOOM,
// CQX_ALNUM and CQX_RAWFB; a value that cannot be used is said on standard
// error and that setting's default kept.
DeviceProfile ProfileFromEnvironment();
bool ParseScreen(const std::string& text, DeviceProfile& profile);
// The largest whole zoom, 1 to kMaxZoom, at which a picture of width x
// height fits an area of usableWidth x usableHeight; 1 when none does.
constexpr int kMaxZoom = 8;
int FitZoom(int width, int height, int usableWidth, int usableHeight);
// Shows a width x height picture at a whole zoom in a destination of
// destWidth x destHeight pixels whose rows lie destPitch pixels apart: each
// pixel becomes a zoom x zoom square from the top-left corner (so a window
// point divided by the zoom is the picture's point), what falls outside the
// destination is cut off, and what the picture leaves uncovered is black.
void ZoomPicture(const uint32_t* picture, int width, int height, int zoom, uint32_t* dest,
                 int destWidth, int destHeight, int destPitch);

// ---------------------------------------------------------------------------
// Files and folders.
std::string DocumentsFolder();  // CQX_HOME, else $XDG_DATA_HOME/cqx, else ~/.local/share/cqx
std::string ProgramFolder();    // CQX_DATA, else data/ beside the executable, else ../share/cqx
// Turns '\' into '/' and finds each component ignoring case; a component
// that does not exist keeps its spelling (so new files can be created).
std::string ResolvePath(const std::string& path);
bool MakeDirectories(const std::string& path);
// Opens `path` (bytes, as given) with the open flags `flags`; the file
// descriptor when it is a regular file, else -1 (nothing left open) with
// errno saying why: the open's own error, EISDIR for a folder, EINVAL for
// any other kind of file. A pipe or a device never makes it wait.
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0644);
// Test hook for a read error that comes and goes (CQX_READ_FAULT): the
// nth open for reading through OpenRegularFile of a file named `name`
// (its last path component, in any case), counted from now, fails with the
// errno value `error`; every other open goes on as usual. An empty name or
// nth 0 or less disarms it.
void FailOpenForReading(const std::string& name, int nth, int error);
// True while an armed read fault has not yet failed its open.
bool ReadFaultArmed();
// Writes `size` bytes as the whole file `path`, durably: to "<path>.tmp"
// (made anew: whatever is at that name, a stray file, a pipe or a link, is
// removed first, never written through), flushed to the disk,
// renamed over the old file, then the folder's entry flushed too. False when
// any step fails; the old file is then untouched and no temporary is left.
bool WriteFileDurably(const std::string& path, const void* data, size_t size);
// Removes the file `path` for good: unlinked (one that is not there counts
// as removed), then the folder's entry flushed, so a power cut cannot bring
// it back. A folder at that name is left alone. False (errno set) when the
// file stays.
bool RemoveFileDurably(const std::string& path);
// Called each time WriteFileDurably has put a whole file in place, and each
// time RemoveFileDurably has removed one; none by
// default. The headless backend's save-step hook (CQX_KILL_AFTER_SAVE) is
// the one user: it ends the program by SIGKILL after a chosen save, so that
// tests can stop a run between any two save steps.
void SetFileSavedHook(void (*hook)());

// Single-instance lock in the documents folder (made when missing), found
// as the save files' paths are (ResolvePath), so that two spellings of one
// folder take one lock. False
// when another running program holds it, which is then asked to come to the
// front (HeldElsewhere), or when the folder cannot be used: not a folder,
// not to be created, locked or written in (Error says which).
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool Acquire(const std::string& folder);
    void Release();
    bool HeldElsewhere() const { return m_HeldElsewhere; }
    const std::string& Error() const { return m_Error; }

private:
    int m_Fd = -1;
    bool m_HeldElsewhere = false;
    std::string m_Error;
};

// True once for each time a second start asked the running program to come
// to the front (the window backend polls it).
bool RaiseRequested();

// Writes 0x00RRGGBB pixels as the PNG file `path`, made beside it and
// renamed over it. Only a regular file is replaced: anything else at that
// name (a device, a pipe, a folder, a symbolic link) is refused and left as
// it is. False when it cannot be written, with the reason in `why`.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* why = nullptr);

// Threads.
class Mutex {
public:
    Mutex();
    ~Mutex();
    void Lock();
    void Unlock();

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// ---------------------------------------------------------------------------
// Wave-out: the sound device as the game's audio code expects it. A device
// is opened with a format and a buffer-done callback; the caller prepares
// headers, writes them (they play in order) and is told on the callback as
// each one has been played. The callback runs on a thread of its own (SDL)
// or, headless, on the thread that calls WaveOutPoll; it may write further
// headers. Volume is an in-process gain of device 0.
enum : uint32_t {
    kWaveOk = 0,
    kWaveErrBadDevice = 2,     // no such device / the device cannot be opened
    kWaveErrInvalHandle = 5,
    kWaveErrNoMem = 7,
    kWaveErrInvalParam = 11,
    kWaveErrBadFormat = 32,    // the device does not play this format
    kWaveErrStillPlaying = 33, // the header is queued
    kWaveErrUnprepared = 34,
};
constexpr uint32_t kWaveMsgDone = 0x3BD;      // a written header has been played
constexpr uint32_t kWaveFormat2M08 = 0x10;    // capability: 22.05 kHz mono 8-bit
enum : uint32_t { kWhdrDone = 1, kWhdrPrepared = 2, kWhdrInQueue = 0x10 };

struct WaveFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 2;
    uint32_t samplesPerSec = 22050;
    uint32_t avgBytesPerSec = 88200;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t cbSize = 0;
};

// One buffer handed to the device. Its flags belong to the device while it
// is prepared (read them only through the device calls' results).
struct WaveHeader {
    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uintptr_t user = 0;
    uint32_t flags = 0;
};

struct WaveOutCaps {
    char name[32] = {};
    uint32_t formats = 0;
    uint16_t channels = 0;
};

class WaveOutDevice;  // an open device
using WaveOutProc = void (*)(WaveOutDevice* device, uint32_t message, uintptr_t instance,
                             WaveHeader* header);

uint32_t WaveOutGetNumDevs();
uint32_t WaveOutGetDevCaps(uint32_t id, WaveOutCaps& caps);
// 16-bit PCM, 1 or 2 channels, at 11025, 22050 or 44100 Hz; other formats
// give kWaveErrBadFormat.
uint32_t WaveOutOpen(WaveOutDevice** device, uint32_t id, const WaveFormat& format,
                     WaveOutProc callback, uintptr_t instance, uint32_t flags);
// Resets the device; no callback runs once it has returned.
uint32_t WaveOutClose(WaveOutDevice* device);
uint32_t WaveOutPrepareHeader(WaveOutDevice* device, WaveHeader* header);
uint32_t WaveOutUnprepareHeader(WaveOutDevice* device, WaveHeader* header);
uint32_t WaveOutWrite(WaveOutDevice* device, WaveHeader* header);
// Returns every queued header as done (their callbacks follow) and sets the
// position back to 0.
uint32_t WaveOutReset(WaveOutDevice* device);
// Frames played since the device was opened or reset.
uint32_t WaveOutGetPosition(WaveOutDevice* device, uint32_t& frames);
// Mixing into what is written and not yet played: `mix` is handed each
// written header from `offset` bytes past the play position on (the header,
// the first byte offered, the bytes) until it returns false.
using WaveMixFn = std::function<bool(WaveHeader* header, uint8_t* data, uint32_t bytes)>;
// Returns the bytes written and not yet played (0 without a device).
uint32_t WaveOutMixQueued(WaveOutDevice* device, uint32_t offset, const WaveMixFn& mix);
// Frames the device has taken from its queue and not yet sounded (its own
// buffer on the way to the speaker).
uint32_t WaveOutGetOutputFrames(WaveOutDevice* device);
// Device 0's volume: left in the low word, right in the high word.
uint32_t WaveOutGetVolume(uint32_t id, uint32_t& volume);
uint32_t WaveOutSetVolume(uint32_t id, uint32_t volume);
// Headless: plays what the virtual clock has reached and delivers the
// buffer-done callbacks on the calling thread. SDL: does nothing.
void WaveOutPoll();
// Tests: the number of devices the headless backend reports (1 by default;
// -1 restores the default).
void SetHeadlessWaveOutDevices(int count);
// Headless: a WAV file that receives everything played from now on (empty:
// none). CQX_AUDIO_OUT sets it at the first open.
void SetWaveOutRecording(const std::string& path);

}  // namespace plat
