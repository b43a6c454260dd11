#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace plat {

Backend::Backend(const DeviceProfile& profile) : m_Profile(profile) {
    m_Frame.assign(static_cast<size_t>(profile.width) * profile.height, 0);
    m_Presented = m_Frame;
    m_UprightRotation = profile.width < profile.height ? 1 : 0;
}

Backend::~Backend() = default;

namespace {
bool g_SeedFixed = false;
uint32_t g_FixedSeed = 0;
}  // namespace

void FixStartSeed(uint32_t seed) {
    g_SeedFixed = true;
    g_FixedSeed = seed;
}

void UnfixStartSeed() { g_SeedFixed = false; }

bool Backend::StartSeed(uint32_t& seed) {
    if (g_SeedFixed) {
        seed = g_FixedSeed;
        return true;
    }
    return NativeSeed(seed);
}

// ---------------------------------------------------------------------------
// Window

bool Backend::CreateMainWindow(const std::string&, const std::string& title, WndProcFn proc) {
    if (m_HasWindow || proc == nullptr || !OpenWindow(title))
        return false;
    m_Proc = proc;
    m_HasWindow = true;
    m_Shown = true;
    OnShow(true);
    return true;
}

void Backend::ShowWindow(bool show) {
    if (m_Shown == show)
        return;
    m_Shown = show;
    OnShow(show);
}

void Backend::DestroyWindow() {
    if (!m_HasWindow)
        return;
    SendMessage(kMsgDestroy);
    m_HasWindow = false;
    m_Shown = false;
    OnShow(false);
}

// ---------------------------------------------------------------------------
// Messages

void Backend::PostMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (m_QueueHead > 0 && m_QueueHead == m_Queue.size()) {
        m_Queue.clear();
        m_QueueHead = 0;
    }
    m_Queue.push_back(Msg{message, wParam, lParam});
}

void Backend::PostPointerMove(uint32_t buttons, uint32_t point) {
    // The moves still waiting in the queue are one, to the latest point, as
    // the device's queue keeps them: a pointer moving faster than the program
    // takes its messages costs one message, not a queue that never drains.
    if (m_QueueHead < m_Queue.size()) {
        Msg& last = m_Queue.back();
        if (last.message == kMsgMouseMove && last.wParam == buttons) {
            last.lParam = point;
            return;
        }
    }
    PostMessage(kMsgMouseMove, buttons, point);
}

void Backend::PostQuitMessage(int code) {
    // The quit message is delivered once the queue has drained, as the
    // platform does.
    m_QuitPosted = true;
    m_QuitCode = code;
}

void Backend::CheckTimer() {
    if (m_TimerPeriod == 0 || m_TimerPending)
        return;
    const uint32_t now = GetTickCount();
    if (static_cast<int32_t>(now - m_TimerDue) < 0)
        return;
    PostMessage(kMsgTimer, m_TimerId, 0);
    m_TimerPending = true;
    m_InputLooked = false;
    // A timer that fell behind does not pile up ticks, and keeps its beat:
    // the next tick is due at the first beat after now.
    m_TimerDue += m_TimerPeriod;
    if (static_cast<int32_t>(now - m_TimerDue) >= 0)
        m_TimerDue += ((now - m_TimerDue) / m_TimerPeriod + 1) * m_TimerPeriod;
}

bool Backend::NextTimerTick(uint32_t& due, uint32_t& periodMs) {
    if (m_TimerPeriod == 0)
        return false;
    // Always a time on the timer's beat, never the time of asking: a handler
    // that runs while a tick is overdue (input goes first) is told when that
    // tick was due, in the past. (A tick is queued only when nothing else
    // waits, and taken at once, so no handler runs while one is queued.)
    due = m_TimerDue;
    periodMs = m_TimerPeriod;
    return true;
}

bool Backend::GetMessage(Msg& out) {
    for (;;) {
        if (m_QueueHead < m_Queue.size()) {
            out = m_Queue[m_QueueHead++];
            if (out.message == kMsgTimer)
                m_TimerPending = false;
            return true;
        }
        if (m_QuitPosted) {
            m_QuitPosted = false;
            out = Msg{kMsgQuit, static_cast<uint32_t>(m_QuitCode), 0};
            return false;
        }
        // A window lost from outside goes the way of a closed one.
        if (m_WindowLost && m_HasWindow) {
            DestroyWindow();
            continue;
        }
        // Input goes before a due timer, as on the device: a handler slower
        // than the timer's period (a movie waiting for its next frame) would
        // otherwise leave a tick due every time and never see a key. Only
        // the input that has come when the tick is first found due goes
        // first (all that comes within that millisecond): once the clock has
        // moved on the tick is next, so that input that keeps coming (a
        // pointer moving, each move handled more slowly than the next one
        // comes) never holds it back.
        if (m_TimerPeriod != 0 && !m_TimerPending) {
            const uint32_t now = GetTickCount();
            if (static_cast<int32_t>(now - m_TimerDue) >= 0) {
                if (!m_InputLooked) {
                    m_InputLooked = true;
                    m_InputLookedAt = now;
                }
                if (now == m_InputLookedAt) {
                    Pump(now, true);
                    if (m_QueueHead < m_Queue.size())
                        continue;
                }
            }
        }
        CheckTimer();
        if (m_QueueHead < m_Queue.size())
            continue;
        const bool haveDeadline = m_TimerPeriod != 0 && !m_TimerPending;
        if (!Pump(m_TimerDue, haveDeadline)) {
            // Nothing can ever arrive: end the loop rather than wait forever.
            if (m_QueueHead >= m_Queue.size() && !m_QuitPosted && !haveDeadline) {
                out = Msg{kMsgQuit, 0, 0};
                return false;
            }
        }
    }
}

intptr_t Backend::DispatchMessage(const Msg& m) {
    const intptr_t result = SendMessage(m.message, m.wParam, m.lParam);
    PresentIfChanged();
    return result;
}

intptr_t Backend::SendMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (m_Proc == nullptr)
        return 0;
    return m_Proc(message, wParam, lParam);
}

void Backend::SetTimer(uint32_t id, uint32_t periodMs) {
    m_TimerId = id;
    m_TimerPeriod = periodMs == 0 ? 1 : periodMs;
    m_TimerDue = GetTickCount() + m_TimerPeriod;
    m_TimerPending = false;
    m_InputLooked = false;
}

void Backend::KillTimer(uint32_t id) {
    if (id != m_TimerId)
        return;
    m_TimerPeriod = 0;
    // A tick already queued is removed with the timer.
    if (m_TimerPending) {
        auto first = m_Queue.begin() + static_cast<std::ptrdiff_t>(m_QueueHead);
        m_Queue.erase(std::remove_if(first, m_Queue.end(),
                                     [](const Msg& m) { return m.message == kMsgTimer; }),
                      m_Queue.end());
        m_TimerPending = false;
    }
}

// ---------------------------------------------------------------------------
// Keys

uint32_t Backend::GetAsyncKeyState(uint32_t vk) const {
    vk &= 0xFFFF;
    return (m_Keys[vk >> 3] >> (vk & 7)) & 1 ? 0x80u : 0u;
}

void Backend::SetKeyHeld(uint32_t vk, bool held) {
    vk &= 0xFFFF;
    const uint8_t bit = static_cast<uint8_t>(1u << (vk & 7));
    if (held)
        m_Keys[vk >> 3] |= bit;
    else
        m_Keys[vk >> 3] &= static_cast<uint8_t>(~bit);
}

void Backend::DesktopKey(uint32_t vk, bool down, bool repeat) {
    vk = TurnArrow(vk);
    SetKeyHeld(vk, down);
    if (down && repeat)
        return;
    PostMessage(down ? kMsgKeyDown : kMsgKeyUp, vk, down ? 1u : 0xC0000001u);
}

int Backend::GXOpenInput() {
    m_GxInputOpen = true;
    return 1;
}

int Backend::GXCloseInput() {
    const bool wasOpen = m_GxInputOpen;
    m_GxInputOpen = false;
    return wasOpen ? 1 : 0;
}

GXKeyList Backend::GetDefaultKeys() const {
    // The device buttons as the desktop key map delivers them: the arrows,
    // Escape as Start, and Space and Backspace as the two action buttons.
    GXKeyList k;
    k.vkUp = kVkUp;
    k.vkDown = kVkDown;
    k.vkLeft = kVkLeft;
    k.vkRight = kVkRight;
    k.vkStart = kVkEscape;
    k.vkA = kVkSpace;
    k.vkB = 0x08;
    k.vkC = 0x09;
    return k;
}

void Backend::SetUprightRotation(int r) {
    m_UprightRotation = ((r % 4) + 4) % 4;
}

int Backend::UprightWidth() const {
    return (m_UprightRotation & 1) ? m_Profile.height : m_Profile.width;
}

int Backend::UprightHeight() const {
    return (m_UprightRotation & 1) ? m_Profile.width : m_Profile.height;
}

uint32_t Backend::StylusPoint(int x, int y) const {
    const int w = UprightWidth();
    const int h = UprightHeight();
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    // The inverse of the game's own stylus turning.
    switch (m_UprightRotation) {
    case 1: return PackPoint(y, w - x);
    case 2: return PackPoint(w - x, h - y);
    case 3: return PackPoint(h - y, x);
    default: return PackPoint(x, y);
    }
}

uint32_t Backend::TurnArrow(uint32_t vk) const {
    if (vk < kVkLeft || vk > kVkDown)
        return vk;
    // The game turns arrows forward (Left, Up, Right, Down) by its rotation;
    // send them turned back by the same amount.
    const uint32_t i = vk - kVkLeft;
    return kVkLeft + (i + 4 - static_cast<uint32_t>(m_UprightRotation)) % 4;
}

// ---------------------------------------------------------------------------
// Display

int Backend::GXOpenDisplay() {
    m_GxOpen = true;
    return 1;
}

int Backend::GXCloseDisplay() {
    m_GxOpen = false;
    return 1;
}

GXDisplayProperties Backend::GXGetDisplayProperties() const {
    GXDisplayProperties p;
    const int w = m_Profile.width;
    const int h = m_Profile.height;
    p.cBPP = m_Profile.bpp;
    p.ffFormat = m_Profile.bpp == 12 ? kGxFormat444 : kGxFormat565;
    if (w > h) {
        // A landscape screen reports its frame turned: portrait sizes with a
        // negative row step. The memory holds rows of the longer side.
        p.cxWidth = static_cast<uint32_t>(h);
        p.cyHeight = static_cast<uint32_t>(w);
        p.cbxPitch = w * 2;
        p.cbyPitch = -2;
    } else {
        p.cxWidth = static_cast<uint32_t>(w);
        p.cyHeight = static_cast<uint32_t>(h);
        p.cbxPitch = 2;
        p.cbyPitch = w * 2;
    }
    return p;
}

void* Backend::GXBeginDraw() {
    if (!m_GxOpen || m_GxSuspended)
        return nullptr;
    // The Game API hands out the frame at the screen's own depth.
    m_FrameIs444 = m_Profile.bpp == 12;
    return m_Frame.data();
}

int Backend::GXEndDraw() {
    if (!m_GxOpen)
        return 0;
    PresentFrame();
    return 1;
}

int Backend::GXSuspend() {
    m_GxSuspended = true;
    return 1;
}

int Backend::GXResume() {
    m_GxSuspended = false;
    return 1;
}

int Backend::GetRawFrameBuffer(RawFrameBufferInfo& info) {
    if (!m_Profile.rawFrameBuffer)
        return 0;
    const int w = m_Profile.width;
    const int h = m_Profile.height;
    // The game writes RGB565 here on every screen, 12-bit ones included.
    info.wFormat = kRawFormat565;
    info.wBPP = 16;
    info.pFramePointer = m_Frame.data();
    m_FrameIs444 = false;
    if (w > h) {
        info.cxPixels = h;
        info.cyPixels = w;
        info.cxStride = w * 2;
        info.cyStride = -2;
    } else {
        info.cxPixels = w;
        info.cyPixels = h;
        info.cxStride = 2;
        info.cyStride = w * 2;
    }
    return 1;
}

uint16_t* Backend::CreateDIBSection(int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return nullptr;
    m_Dibs.push_back(std::make_unique<std::vector<uint16_t>>(
        static_cast<size_t>(width) * static_cast<size_t>(height), 0));
    return m_Dibs.back()->data();
}

void Backend::DeleteDIBSection(uint16_t* bits) {
    m_Dibs.erase(std::remove_if(m_Dibs.begin(), m_Dibs.end(),
                                [bits](const auto& d) { return d->data() == bits; }),
                 m_Dibs.end());
}

void Backend::BitBlt(const uint16_t* bits, int width, int height) {
    if (bits == nullptr || width <= 0 || height <= 0)
        return;
    const int fw = m_Profile.width;
    const int fh = m_Profile.height;
    if (fw != fh && width == fh && height == fw) {
        // A portrait DIB on a landscape screen: the game drew it a quarter
        // turn round, so it is turned back as it is copied.
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                m_Frame[static_cast<size_t>(y) * fw + x] =
                    bits[static_cast<size_t>(height - 1 - x) * width + y];
    } else {
        // Otherwise row by row, as much as fits.
        const int rows = std::min(height, fh);
        const int cols = std::min(width, fw);
        for (int y = 0; y < rows; ++y)
            std::memcpy(&m_Frame[static_cast<size_t>(y) * fw],
                        bits + static_cast<size_t>(y) * width, static_cast<size_t>(cols) * 2);
    }
    // The bitmap is a 565 one (its colour masks say so) on every screen.
    m_FrameIs444 = false;
    PresentFrame();
}

void Backend::PresentIfChanged() {
    // Only the raw frame buffer is written without a present call.
    if (m_Profile.rawFrameBuffer)
        PresentFrame();
}

void Backend::PresentFrame() {
    // The picture already on the screen is not shown again: an idle menu
    // that draws the same picture on every tick costs no present (and no
    // zoom to the window). The frame is compared with the copy of what the
    // screen shows, a block at a time from either end; only the span from
    // the first block that differs to the last is copied, the rest of the
    // copy being the frame already. A changed frame thus costs about one
    // pass over it, an unchanged one a comparison.
    const size_t n = m_Frame.size();
    const uint16_t* frame = m_Frame.data();
    uint16_t* shown = m_Presented.data();
    size_t begin = 0, end = n;
    if (m_PresentedOnce && m_PresentedIs444 == m_FrameIs444 && m_Presented.size() == n) {
        constexpr size_t kBlock = 512;   // pixels
        while (begin < n) {
            const size_t k = std::min(kBlock, n - begin);
            if (std::memcmp(frame + begin, shown + begin, k * 2) != 0)
                break;
            begin += k;
        }
        if (begin == n)
            return;
        while (end > begin) {
            const size_t k = std::min(kBlock, end - begin);
            if (std::memcmp(frame + end - k, shown + end - k, k * 2) != 0)
                break;
            end -= k;
        }
    } else {
        m_Presented.assign(m_Frame.begin(), m_Frame.end());
        shown = m_Presented.data();
        begin = end = 0;
    }
    if (end > begin)
        std::memcpy(shown + begin, frame + begin, (end - begin) * 2);
    m_PresentedOnce = true;
    m_PresentedIs444 = m_FrameIs444;
    Present(m_Presented.data());
}

std::vector<uint32_t> Backend::UprightPicture(int& width, int& height) const {
    const int fw = m_Profile.width;
    const int fh = m_Profile.height;
    width = UprightWidth();
    height = UprightHeight();
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    const bool is444 = m_PresentedIs444;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int fx, fy;
            switch (m_UprightRotation) {
            case 1: fx = y; fy = fh - 1 - x; break;
            case 2: fx = fw - 1 - x; fy = fh - 1 - y; break;
            case 3: fx = fw - 1 - y; fy = x; break;
            default: fx = x; fy = y; break;
            }
            const uint32_t p = m_Presented[static_cast<size_t>(fy) * fw + fx];
            uint32_t r, g, b;
            if (is444) {
                r = (p >> 8 & 0xF) * 17;
                g = (p >> 4 & 0xF) * 17;
                b = (p & 0xF) * 17;
            } else {
                r = (p >> 11 & 0x1F) * 255 / 31;
                g = (p >> 5 & 0x3F) * 255 / 63;
                b = (p & 0x1F) * 255 / 31;
            }
            out[static_cast<size_t>(y) * width + x] = r << 16 | g << 8 | b;
        }
    }
    return out;
}

void ZoomPicture(const uint32_t* picture, int width, int height, int zoom, uint32_t* dest,
                 int destWidth, int destHeight, int destPitch) {
    if (dest == nullptr || destWidth <= 0 || destHeight <= 0)
        return;
    if (picture == nullptr || width <= 0 || height <= 0 || zoom < 1)
        width = height = zoom = 0;
    const int64_t zoomedW = static_cast<int64_t>(width) * zoom;
    const int64_t zoomedH = static_cast<int64_t>(height) * zoom;
    const int coverW = static_cast<int>(std::min<int64_t>(zoomedW, destWidth));
    const int coverH = static_cast<int>(std::min<int64_t>(zoomedH, destHeight));
    const size_t pitch = static_cast<size_t>(destPitch);
    for (int y = 0; y < coverH; y += zoom) {
        // One row of squares: its first line pixel by pixel, the others copies.
        uint32_t* first = dest + static_cast<size_t>(y) * pitch;
        const uint32_t* src = picture + static_cast<size_t>(y / zoom) * width;
        for (int x = 0; x < coverW; x += zoom, ++src) {
            const uint32_t p = *src;
            const int n = std::min(zoom, coverW - x);
            for (int k = 0; k < n; ++k)
                first[x + k] = p;
        }
        if (coverW < destWidth)
            std::fill(first + coverW, first + destWidth, 0u);
        for (int k = 1; k < zoom && y + k < coverH; ++k)
            std::copy(first, first + destWidth, first + static_cast<size_t>(k) * pitch);
    }
    for (int y = coverH; y < destHeight; ++y)
        std::fill(dest + static_cast<size_t>(y) * pitch, dest + static_cast<size_t>(y) * pitch + destWidth, 0u);
}

// ---------------------------------------------------------------------------
// Shell, registry, power

void Backend::SetFullScreen(uint32_t) {}

bool Backend::RegQueryDword(const std::string& key, const std::string& value,
                            uint32_t& out) const {
    const std::string name = key + "\\" + value;
    for (const auto& [k, v] : m_Registry) {
        if (k == name) {
            out = v;
            return true;
        }
    }
    return false;
}

void Backend::RegSetDword(const std::string& key, const std::string& value, uint32_t data) {
    const std::string name = key + "\\" + value;
    for (auto& [k, v] : m_Registry) {
        if (k == name) {
            v = data;
            return;
        }
    }
    m_Registry.emplace_back(name, data);
}

void Backend::KeepScreenOn(bool on) {
    m_ScreenKeptOn = on;
    OnScreenKeptOn(on);
}

}  // namespace plat
