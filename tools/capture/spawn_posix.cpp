// quell-capture on POSIX systems: finding, starting and waiting for other programs (ffmpeg).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/capture/capture.h"

// Looks a program up on PATH, starts it without a shell, optionally with a pipe to its standard
// input, and waits for its end. spawnProgram hands back the process id for waitProgram and the
// pipe as a stream. The caller must close that stream before waiting, or a program that reads to
// the end of its input never finishes.
extern char** environ;

std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry count: "/bin:" also tries the current directory, as empty
    // entries do elsewhere in PATH.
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

std::string programMissing(const char* name)
{
    return std::string("which is not installed (Debian: apt-get install ") + name + ")";
}

bool spawnProgram(const std::vector<std::string>& args, ProgramId* id, std::FILE** input, std::string& error)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (input != nullptr) {
        if (pipe(fds) != 0) {
            error = "cannot make a pipe for " + args[0];
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        // If the child kept the writing end, it would never see the end of its input.
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    pid_t pid = -1;
    // Returns the error number itself, hence strerror(rc) below.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
        *input = fdopen(fds[1], "wb");
    return true;
}

bool waitProgram(ProgramId id, const std::string& what, std::string& error)
{
    int status = 0;
    // A signal can cut the wait short, so it is taken up again.
    while (waitpid(static_cast<pid_t>(id), &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = what + " failed (ffmpeg's messages are above)";
        return false;
    }
    return true;
}
