// Folders, case-blind path lookup, the single-instance lock, PNG output and
// the mutex.
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Platform.h"

namespace plat {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string p(buf);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

std::string DocumentsFolder() {
    std::string home = Env("CQX_HOME");
    if (!home.empty())
        return home;
    const std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty())
        return xdg + "/cqx";
    // Built up a piece at a time: assigning "." and then concatenating makes
    // an optimised build warn about an overlapping copy that cannot happen.
    home = Env("HOME");
    if (home.empty())
        home += '.';
    home += "/.local/share/cqx";
    return home;
}

std::string ProgramFolder() {
    const std::string data = Env("CQX_DATA");
    if (!data.empty())
        return data;
    const std::string exe = ExecutableFolder();
    if (IsDirectory(exe + "/data"))
        return exe + "/data";
    return exe + "/../share/cqx";
}

std::string ResolvePath(const std::string& input) {
    std::string path = input;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty())
        return path;

    std::string out;
    size_t pos = 0;
    if (path[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool exists = true;  // the prefix built so far exists
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        std::string candidate = out.empty() ? part
                                : (out.back() == '/' ? out + part : out + "/" + part);
        if (exists && part != "." && part != "..") {
            struct stat st;
            if (::stat(candidate.c_str(), &st) != 0) {
                // Look for the same name in another case.
                const std::string dir = out.empty() ? std::string(".") : out;
                bool found = false;
                if (DIR* d = ::opendir(dir.c_str())) {
                    while (dirent* e = ::readdir(d)) {
                        if (::strcasecmp(e->d_name, part.c_str()) == 0) {
                            candidate = out.empty() ? std::string(e->d_name)
                                        : (out.back() == '/' ? out + e->d_name
                                                             : out + "/" + e->d_name);
                            found = true;
                            break;
                        }
                    }
                    ::closedir(d);
                }
                exists = found;
            }
        }
        out = candidate;
    }
    return out;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty())
        return false;
    std::string p;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        p = path.substr(0, pos);
        if (p.empty())
            continue;
        if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(path);
}

namespace {
// The armed open fault: the nth open for reading of a file of this name.
struct OpenFault {
    std::string name;
    int left = 0;
    int error = 0;
};
OpenFault g_OpenFault;

bool OpenFaultHits(const std::string& path, int flags) {
    if (g_OpenFault.left <= 0 || (flags & O_ACCMODE) != O_RDONLY)
        return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::strcasecmp(name.c_str(), g_OpenFault.name.c_str()) != 0)
        return false;
    return --g_OpenFault.left == 0;
}
}  // namespace

void FailOpenForReading(const std::string& name, int nth, int error) {
    g_OpenFault = OpenFault{name, name.empty() ? 0 : nth, error};
}

bool ReadFaultArmed() { return g_OpenFault.left > 0; }

int OpenRegularFile(const std::string& path, int flags, unsigned mode) {
    if (OpenFaultHits(path, flags)) {
        errno = g_OpenFault.error;
        return -1;
    }
    int fd;
    // Non-blocking, so that opening a pipe does not wait for a writer; on a
    // regular file the flag changes nothing.
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    int why = 0;
    if (::fstat(fd, &st) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode))
        why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (why != 0) {
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

namespace {
bool WriteAll(int fd, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Flushes the entry of a renamed file: its folder's own data.
bool SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

namespace {
void (*g_FileSavedHook)() = nullptr;
}  // namespace

void SetFileSavedHook(void (*hook)()) { g_FileSavedHook = hook; }

namespace {
// Writes the bytes as the whole file `path` through "<path>.tmp", renamed
// over it; flushed to the disk first when `durable`. False (errno set) when
// a step fails: the old file is then untouched and no temporary is left.
bool ReplaceThroughTemp(const std::string& path, const void* data, size_t size, bool durable) {
    const std::string temp = path + ".tmp";
    // The temporary file is made anew each time: whatever is at its name (a
    // stray one from a killed run, a pipe, a link) is removed, never opened
    // or followed, and the new file is created by this open alone. Anything
    // that comes back in between makes the write fail as a full disk does.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return false;  // a folder in the way is left alone
    int fd;
    do {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, data, size) && (!durable || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int why = errno;
        ::unlink(temp.c_str());
        errno = why;
        return false;
    }
    return true;
}
}  // namespace

bool WriteFileDurably(const std::string& path, const void* data, size_t size) {
    if (path.empty() || (data == nullptr && size > 0))
        return false;
    if (!ReplaceThroughTemp(path, data, size, true))
        return false;
    // The new file is in place; a folder that cannot be flushed (some file
    // systems refuse) does not undo that.
    SyncFolderOf(path);
    if (g_FileSavedHook != nullptr)
        g_FileSavedHook();
    return true;
}

bool RemoveFileDurably(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        if (errno != ENOENT)
            return false;
        return true;  // nothing was there: nothing to flush
    }
    SyncFolderOf(path);
    if (g_FileSavedHook != nullptr)
        g_FileSavedHook();
    return true;
}

// ---------------------------------------------------------------------------

namespace {
// The running program listens on an abstract local socket named after its
// documents folder; a second start sends it one datagram.
int g_RaiseFd = -1;

sockaddr_un RaiseAddress(const std::string& folder, socklen_t& length) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : folder)
        h = (h ^ c) * 1099511628211ull;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    char name[40];
    const int n = std::snprintf(name, sizeof name, "cqx-%016llx", static_cast<unsigned long long>(h));
    addr.sun_path[0] = 0;  // abstract: nothing on disk
    std::memcpy(addr.sun_path + 1, name, static_cast<size_t>(n));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

void ListenForRaise(const std::string& folder) {
    socklen_t len = 0;
    const sockaddr_un addr = RaiseAddress(folder, len);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return;
    }
    g_RaiseFd = fd;
}

void AskToRaise(const std::string& folder) {
    socklen_t len = 0;
    const sockaddr_un addr = RaiseAddress(folder, len);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::sendto(fd, "raise", 5, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr), len);
    ::close(fd);
}
}  // namespace

bool RaiseRequested() {
    if (g_RaiseFd < 0)
        return false;
    char buf[16];
    bool any = false;
    while (::recv(g_RaiseFd, buf, sizeof buf, MSG_DONTWAIT) > 0)
        any = true;
    return any;
}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(const std::string& written) {
    // The folder the save files go to: their paths are looked up the same
    // way, so every spelling of one folder ('\\' for '/', another case)
    // takes the one lock.
    const std::string folder = ResolvePath(written);
    Release();
    m_HeldElsewhere = false;
    m_Error.clear();
    auto fail = [this](const char* what) {
        m_Error = std::string(what) + ": " + std::strerror(errno);
        if (m_Fd >= 0) {
            ::close(m_Fd);
            m_Fd = -1;
        }
        return false;
    };
    if (folder.empty()) {
        m_Error = "no folder named";
        return false;
    }
    if (!MakeDirectories(folder)) {
        const int made = errno;
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            m_Error = "it is not a folder";
            return false;
        }
        errno = made;
        return fail("it cannot be made");
    }
    // Only a regular file of that name is the lock, as for the trace log: a
    // symbolic link is not followed (the lock would be made wherever it
    // points), nor is a pipe or a device opened.
    const std::string path = folder + "/cqx.lock";
    m_Fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (m_Fd < 0) {
        if (errno == ELOOP) {
            m_Error = "the lock file cqx.lock is a symbolic link, which is not followed";
            return false;
        }
        if (errno == EINVAL || errno == EISDIR) {
            m_Error = "the lock file cqx.lock is not a regular file";
            return false;
        }
        return fail("the lock file cannot be written");
    }
    if (::flock(m_Fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return fail("the lock file cannot be locked");
        ::close(m_Fd);
        m_Fd = -1;
        m_HeldElsewhere = true;
        AskToRaise(folder);
        return false;
    }
    // The saves are written beside the lock: a folder they cannot be
    // written in is refused now rather than losing them at the end.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fail("it cannot be written in");
    if (g_RaiseFd < 0)
        ListenForRaise(folder);
    return true;
}

void InstanceLock::Release() {
    if (m_Fd >= 0) {
        ::flock(m_Fd, LOCK_UN);
        ::close(m_Fd);
        m_Fd = -1;
        if (g_RaiseFd >= 0) {
            ::close(g_RaiseFd);
            g_RaiseFd = -1;
        }
    }
}

// ---------------------------------------------------------------------------

namespace {
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void FlushPngBytes(png_structp) {}

// The PNG file of the picture, in memory; false when libpng fails.
bool EncodePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPngBytes, FlushPngBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            row[x * 3 + 0] = static_cast<uint8_t>(p >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* why) {
    auto fail = [why](const std::string& reason) {
        if (why != nullptr)
            *why = reason;
        return false;
    };
    if (pixels == nullptr || width <= 0 || height <= 0)
        return fail("there is no picture");
    if (path.empty())
        return fail("no file is named");
    // The picture replaces a regular file only. A device, a pipe, a socket,
    // a folder or a symbolic link at that name is left as it is: renaming
    // over it would put the picture where the thing was (a device node
    // swapped for a PNG file).
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return fail(S_ISDIR(st.st_mode)   ? "it is a folder"
                    : S_ISLNK(st.st_mode) ? "it is a symbolic link"
                                          : "it is not a regular file");
    }
    std::vector<uint8_t> bytes;
    if (!EncodePng(pixels, width, height, bytes))
        return fail("the picture cannot be encoded");
    if (!ReplaceThroughTemp(path, bytes.data(), bytes.size(), false))
        return fail(std::strerror(errno));
    return true;
}

// ---------------------------------------------------------------------------

struct Mutex::Impl {
    std::mutex m;
};

Mutex::Mutex() : m_Impl(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
void Mutex::Lock() { m_Impl->m.lock(); }
void Mutex::Unlock() { m_Impl->m.unlock(); }

}  // namespace plat
