// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk for tests that cannot mount a small file system, loaded with LD_PRELOAD. Writes to
// regular files under $PELLORI_ENOSPC_DIR share $PELLORI_ENOSPC_FREE bytes of space (unset or
// negative: no limit); past it a write is cut short, then fails with ENOSPC, as a full disk does.
// With $PELLORI_ENOSPC_FSYNC set, fsync there fails with ENOSPC, as it may on a delayed write.
// A test in the same process steers it through the functions below, found with dlsym().
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long long> g_free{-1};
std::atomic<bool> g_failFsync{false};
std::mutex g_writtenLock;
std::string g_written; // "MODE PATH\n" for each file written under the folder, once
char g_dir[PATH_MAX];
size_t g_dirLength = 0;

__attribute__((constructor)) void readEnvironment()
{
    if (const char *dir = std::getenv("PELLORI_ENOSPC_DIR"); dir && std::strlen(dir) < sizeof g_dir) {
        std::strcpy(g_dir, dir);
        g_dirLength = std::strlen(dir);
    }
    if (const char *free = std::getenv("PELLORI_ENOSPC_FREE"))
        g_free = std::atoll(free);
    g_failFsync = std::getenv("PELLORI_ENOSPC_FSYNC") != nullptr;
}

void noteWritten(const char *path, int mode)
{
    char line[PATH_MAX + 16];
    std::snprintf(line, sizeof line, "%o %s\n", mode, path);
    const std::lock_guard lock(g_writtenLock);
    if (g_written.find(line) == std::string::npos)
        g_written += line;
}

// A regular file under the folder; its mode is noted as it is written.
bool isWatched(int fd)
{
    if (g_dirLength == 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    if (std::strncmp(path, g_dir, g_dirLength) != 0 || path[g_dirLength] != '/')
        return false;
    noteWritten(path, int(st.st_mode & 07777));
    return true;
}

template<typename F> F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool failsSync(int fd)
{
    if (!g_failFsync || !isWatched(fd))
        return false;
    errno = ENOSPC;
    return true;
}

} // namespace

extern "C" {

// Where the disk is, how many bytes are free on it (negative: no limit), and whether fsync fails.
__attribute__((visibility("default"))) void pellori_enospc_set(const char *dir, long long freeBytes, int failFsync)
{
    g_dirLength = 0;
    if (dir && std::strlen(dir) < sizeof g_dir) {
        std::strcpy(g_dir, dir);
        g_dirLength = std::strlen(dir);
    }
    g_free = freeBytes;
    g_failFsync = failFsync != 0;
}

// Every file written under the folder since the last call, with its mode as it was written to:
// "MODE PATH" lines, the mode in octal. The text is the caller's to free().
__attribute__((visibility("default"))) char *pellori_enospc_take_written()
{
    const std::lock_guard lock(g_writtenLock);
    char *text = strdup(g_written.c_str());
    g_written.clear();
    return text;
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (!isWatched(fd))
        return next(fd, buffer, size);
    long long free = g_free;
    if (free < 0)
        return next(fd, buffer, size);
    if (free == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = next(fd, buffer, size < static_cast<unsigned long long>(free) ? size : size_t(free));
    if (written > 0)
        g_free -= written;
    return written;
}

__attribute__((visibility("default"))) int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    return failsSync(fd) ? -1 : next(fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    return failsSync(fd) ? -1 : next(fd);
}

} // extern "C"
