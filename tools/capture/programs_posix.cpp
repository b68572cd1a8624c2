// quell-capture's helper programs and signals on POSIX systems: found on PATH, started without a shell,
// waited for, interrupted.
#include "tools/capture/capture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

volatile std::sig_atomic_t stopSignal = 0;  // SIGINT or SIGTERM once one has arrived, else 0

void noteStop(int signal) { stopSignal = signal; }

}  // namespace

void interruptInstall()
{
    // A helper that stops reading is a failure of the write, reported as such, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG, which is reported, instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a write or wait that blocks comes back to look at the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruptSignal() { return stopSignal; }

const char* interruptName() { return stopSignal == SIGINT ? "SIGINT" : stopSignal == SIGTERM ? "SIGTERM" : "nothing"; }

std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool spawnProgram(const std::vector<std::string>& args, ProgramId* id, int* input, std::string& error)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    // Close-on-exec, so that no later helper holds this pipe open.
    if (input != nullptr && pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for " + args[0] + ": " + std::strerror(errno);
        return false;
    }
#ifdef F_SETPIPE_SZ
    // Room for a whole frame or more, so that the show draws the next one while the helper reads
    // this one (Linux; where the system keeps pipes smaller, the default stays).
    if (input != nullptr)
        fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
#endif
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input != nullptr)
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The helper gets the usual signal handling back: SIGPIPE is ignored only here.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (input != nullptr)
        close(fds[0]);
    if (rc != 0) {
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        if (input != nullptr)
            close(fds[1]);
        return false;
    }
    *id = pid;
    if (input != nullptr)
        *input = fds[1];
    return true;
}

int waitProgram(ProgramId id)
{
    const pid_t pid = static_cast<pid_t>(id);
    int status = 0;
    bool stopped = false;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
        // Asked to stop while the helper works: it stops too, and is still waited for.
        if (interruptSignal() != 0 && !stopped) {
            kill(pid, SIGTERM);
            stopped = true;
        }
    }
    return status;
}

void stopProgram(ProgramId id) { kill(static_cast<pid_t>(id), SIGTERM); }

bool programExited(int status) { return WIFEXITED(status); }

std::string programMissing(const char* name)
{
    return std::string(", which is not installed (Debian: apt-get install ") + name + ")";
}

std::string describeStatus(int status)
{
    if (status == -1)
        return "its status is lost";
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}

bool writeAll(int fd, const uint8_t* bytes, size_t size, int* error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR && interruptSignal() == 0)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void closeInput(int fd) { close(fd); }
