#include "base/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#include "base/ssString.h"
#include "platform/Platform.h"

namespace {

struct TraceState {
    bool logEnabled = true;  // cleared when the log file cannot be created
    bool traceOn = false;
    std::string path;        // empty until a log has been opened
    uint32_t flags = 0;
    int openError = 0;       // why the log could not be opened
};

TraceState& State() {
    static TraceState s;
    return s;
}

bool WriteUtf16(int fd, const char16_t* text, size_t n) {
    std::string bytes;
    bytes.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        bytes += static_cast<char>(text[i] & 0xFF);
        bytes += static_cast<char>(text[i] >> 8);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0)
            return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// Opens the log's own file: never through a symbolic link (O_NOFOLLOW), and
// only a regular file (a pipe or a device is neither waited on nor written
// to). -1 with errno set otherwise.
int OpenLogFile(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Writes wait for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

UiFeedbackFn g_FeedbackHook = nullptr;
uint32_t g_FeedbackContext = 0;

}  // namespace

void TracePrintf(int level, const char16_t* format, ...) {
    TraceState& s = State();
    if (level == 5 || !s.traceOn || !s.logEnabled)
        return;
    char16_t line[512];
    va_list args;
    va_start(args, format);
    FormatV(line, 512, format, args);
    va_end(args);
    WriteTraceLine(line);
}

void WriteTraceLine(const char16_t* text) {
    TraceState& s = State();
    if (!s.logEnabled || s.path.empty() || text == nullptr)
        return;
    // The file must exist: only an opened log is appended to.
    const int fd = OpenLogFile(s.path, O_RDWR);
    if (fd < 0)
        return;
    ::lseek(fd, 0, SEEK_END);
    WriteUtf16(fd, text, WStrLen(text));
    WriteUtf16(fd, u"\r\n", 2);
    ::close(fd);
}

void OpenTraceLog(const char16_t* folder, const char16_t* title, uint32_t flags) {
    TraceState& s = State();
    s.flags = flags;
    s.path = plat::ResolvePath(PathFromWide(folder) + "/message.log");
    s.openError = 0;
    // Emptied only once it is known to be the log's own regular file.
    const int fd = OpenLogFile(s.path, O_RDWR | O_CREAT);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        s.openError = errno;
        if (fd >= 0)
            ::close(fd);
        s.logEnabled = false;
        return;
    }
    char16_t head[512];
    Format(head, 512, u"%s\r\n\r\n", title != nullptr ? title : u"");
    WriteUtf16(fd, head, WStrLen(head));
    ::close(fd);
}

void TraceOn() {
    State().traceOn = true;
    WriteTraceLine(u"TRACE ON");
}

void TraceAbort(const char16_t* format, ...) {
    static const char16_t kBanner[] =
        u"\r\n**************************\r\nABORT - Program terminating";
    char16_t message[512];
    va_list args;
    va_start(args, format);
    FormatV(message, 512, format, args);
    va_end(args);
    TracePrintf(2, u"%s", kBanner);
    TracePrintf(2, u"%s", message);
    TracePrintf(2, u"\r\n");
    WriteTraceLine(kBanner);
    WriteTraceLine(message);
}

bool TraceEnabled() { return State().traceOn && State().logEnabled; }

int TraceLogError() { return State().openError; }

void TraceReset() { State() = TraceState{}; }

void SetUiFeedbackHook(UiFeedbackFn hook) { g_FeedbackHook = hook; }

uint32_t UiFeedback(uint32_t code) {
    if (g_FeedbackHook == nullptr)
        return code;
    return g_FeedbackHook(code, &g_FeedbackContext, reinterpret_cast<void*>(g_FeedbackHook));
}
