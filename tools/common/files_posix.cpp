// The tools' files on POSIX systems: kinds and identities of paths, exclusive creation, renames, processes, signals.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

#include "tools/common/output_file.h"

namespace {

// Wraps POSIX calls for paths, files and processes, and clears temporary files when a signal stops
// the tool. filesCleanOnSignals installs removeAndRaise, which cleans up, restores the default
// action and raises the signal again, so the parent still sees a death by that signal. That runs
// inside a signal handler, so whatever it reaches must be async-signal-safe. pathInfo and
// standardInputInfo share infoOf to turn a stat result into a PathInfo.
void removeAndRaise(int signal)
{
    filesRemoveTemps();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

PathInfo infoOf(int result, const struct stat& st, const std::string& path)
{
    PathInfo info;
    if (result != 0) {
        // errno must still be the one set by the stat call. ENOTDIR means that a parent in the
        // path is a file, so nothing can exist below it.
        info.kind = errno == ENOENT || errno == ENOTDIR ? PathKind::missing : PathKind::unreadable;
        info.error = errno;
        return info;
    }
    info.kind = S_ISREG(st.st_mode)    ? PathKind::regular
                : S_ISDIR(st.st_mode)  ? PathKind::folder
                : S_ISLNK(st.st_mode)  ? PathKind::link
                : S_ISCHR(st.st_mode)  ? PathKind::device
                : S_ISBLK(st.st_mode)  ? PathKind::device
                : S_ISFIFO(st.st_mode) ? PathKind::fifo
                : S_ISSOCK(st.st_mode) ? PathKind::socket
                                       : PathKind::other;
    info.volume = static_cast<uint64_t>(st.st_dev);
    info.index = static_cast<uint64_t>(st.st_ino);
    // Creating entries in a folder takes search permission as well as write permission.
    if (!path.empty())
        info.writable = access(path.c_str(), info.kind == PathKind::folder ? W_OK | X_OK : W_OK) == 0;
    return info;
}

}  // namespace

void filesCleanOnSignals()
{
    struct sigaction action {};
    action.sa_handler = removeAndRaise;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Past a file-size limit a write fails with EFBIG, which is reported, instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> toolArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::string programFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the length it returns marks the end of the path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "";
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool makeFolder(const std::string& path, int* error)
{
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    *error = errno;
    return false;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    // An unreadable folder gives the same empty list as a failed lookup; a readable one also lists
    // "." and "..".
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

PathInfo pathInfo(const std::string& path, bool followLinks)
{
    struct stat st {};
    // For a dangling link, stat reports missing while lstat reports the link itself.
    const int result = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return infoOf(result, st, path);
}

PathInfo standardInputInfo()
{
    struct stat st {};
    return infoOf(fstat(0, &st), st, "");
}

bool isPathSeparator(char c) { return c == '/'; }

bool isDeviceName(const std::string&) { return false; }

std::FILE* createNewFile(const std::string& path)
{
    // O_EXCL makes an existing name fail, even a dangling link, so no other file is overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // close and unlink may change errno, and the caller needs the reason fdopen failed.
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
    }
    return file;
}

// EINVAL and EROFS mean the file does not support syncing, which counts as success. Bytes still in
// the stream's buffer are not covered, so flush it first.
bool syncFile(std::FILE* file) { return fsync(fileno(file)) == 0 || errno == EINVAL || errno == EROFS; }

bool renameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void removeFile(const std::string& path)
{
    struct stat st {};
    // lstat looks at the name itself, so links, folders and devices stay.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(path.c_str());
}

void removeNow(const char* path) { unlink(path); }

int currentProcess() { return static_cast<int>(getpid()); }

// Signal 0 only tests for existence, and EPERM means the process belongs to someone else. Zero and
// negative ids would address process groups.
bool processRunning(int id) { return id > 0 && (kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM); }
