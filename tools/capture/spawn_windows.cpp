// quell-capture on Windows: finding, starting and waiting for other programs (ffmpeg).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "tools/capture/capture.h"

namespace {

// Looks up a program on PATH, starts it with its standard input optionally fed from a pipe, and
// waits for its exit code. The full path from findProgram goes in as args[0] of spawnProgram,
// which joins the arguments into one command line and hands back a process handle as the id.
// waitProgram takes that id once and closes the handle. A caller that asked for the pipe must
// close its stream before waiting, or a program that reads to the end of its input never ends.
std::string lastErrorText()
{
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string message(text, n);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", which fits inside a longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

// One argument as the C runtime of the started program splits its command line again: quoted
// when it holds a space, a tab or a quote, with the backslashes before a quote doubled.
void appendArgument(std::string& line, const std::string& arg)
{
    if (!line.empty())
        line += ' ';
    // An empty argument must still be written as "", or it would vanish and shift the ones after
    // it. Backslashes need no care here, since they are literal unless a quote follows.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3: two stand for the backslash, the
        // third escapes the quote. Before another character the run is copied unchanged.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start < dirs.size()) {
        size_t end = dirs.find(';', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        // An empty part, as between two semicolons, would otherwise give "\name.exe", a file in
        // the root of the current drive.
        if (dir.empty())
            continue;
        const char last = dir.back();
        const std::string candidate = dir + (last == '\\' || last == '/' ? "" : "\\") + name + ".exe";
        const DWORD attributes = GetFileAttributesA(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return candidate;
    }
    return {};
}

std::string programMissing(const char* name)
{
    return std::string("which is not on the PATH (add the folder that holds ") + name + ".exe to PATH)";
}

bool spawnProgram(const std::vector<std::string>& args, ProgramId* id, std::FILE** input, std::string& error)
{
    std::string line;
    for (const std::string& a : args)
        appendArgument(line, a);
    // CreateProcessA takes the command line as a non-const pointer, hence a zero-terminated copy
    // of its own.
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');

    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (input != nullptr) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
            error = "cannot make a pipe for " + args[0] + ": " + lastErrorText();
            return false;
        }
        // Only the reading end goes to the program: our end must close for it to see the end of input.
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // With this flag the three handles below replace the defaults, so output and error are filled
    // in too, although they stay the same as ours.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input != nullptr ? readEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The TRUE lets the program inherit handles; without it the pipe's reading end would mean
    // nothing there.
    const BOOL started = CreateProcessA(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // Read before the CloseHandle calls below, which may change the last error.
    const std::string failure = started ? "" : lastErrorText();
    // The program has its own copy by now. If ours stayed open, writing after the program had
    // ended would block on a full pipe instead of failing.
    if (readEnd != nullptr)
        CloseHandle(readEnd);
    if (!started) {
        error = "cannot start " + args[0] + ": " + failure;
        if (writeEnd != nullptr)
            CloseHandle(writeEnd);
        return false;
    }
    CloseHandle(process.hThread);
    *id = reinterpret_cast<ProgramId>(process.hProcess);
    if (input != nullptr) {
        // The descriptor takes over the handle and the stream takes over the descriptor, so
        // closing the stream closes the pipe. The "b" keeps bytes of value 10 from being expanded
        // to 13, 10.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), 0);
        *input = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (*input == nullptr) {
            if (fd >= 0)
                _close(fd);
            else
                CloseHandle(writeEnd);
            error = "cannot write to " + args[0];
            return false;
        }
    }
    return true;
}

bool waitProgram(ProgramId id, const std::string& what, std::string& error)
{
    const HANDLE process = reinterpret_cast<HANDLE>(id);
    DWORD code = 1;
    // The exit code is asked for after the wait has succeeded; a program still running would
    // report a placeholder code.
    const bool waited = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (!waited || code != 0) {
        error = what + " failed (ffmpeg's messages are above)";
        return false;
    }
    return true;
}
