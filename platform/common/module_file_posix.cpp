// A module file read whole on POSIX systems (and the page's file system): regular files only, never waiting on the open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/common/player.h"

// Never waiting on the open (a FIFO waits for a writer), and not handed on to programs started later.
constexpr int kModuleOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

bool playerReadModuleFile(const char* fileName, std::vector<uint8_t>* bytes) noexcept
{
    if (fileName == nullptr || bytes == nullptr) {
        return false;
    }
    // A directory, FIFO, device or socket is refused before it is opened: opening a FIFO waits for
    // a writer, and a device may never end. The open does not wait either, and the file's kind is
    // checked again on what was opened, in case the name changed hands in between.
    struct stat named {};
    if (stat(fileName, &named) != 0 || !S_ISREG(named.st_mode)) {
        return false;
    }
    const int fd = open(fileName, kModuleOpenFlags);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    bool good = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size > 0 &&
                static_cast<uint64_t>(opened.st_size) <= kPlayerMaxFileBytes;
    try {
        if (good) {
            bytes->resize(static_cast<size_t>(opened.st_size));
        }
    } catch (...) {
        good = false;
    }
    size_t done = 0;
    while (good && done < bytes->size()) {
        const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        good = got > 0;  // a file cut short since fstat counts as unreadable
        done += got > 0 ? static_cast<size_t>(got) : 0;
    }
    close(fd);
    return good;
}
