// quell-capture's helper programs and stops on Windows: found on PATH, started by CreateProcess with a
// pipe, waited for, interrupted by Ctrl+C or a closed console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "tools/capture/capture.h"

namespace {

std::string lastErrorText()
{
    const DWORD code = GetLastError();
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string message(text, n);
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
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

volatile LONG stopEvent = 0;  // 0 until a stop; then CTRL_C_EVENT + 1 or the event number of a close + 1

BOOL WINAPI noteStop(DWORD event)
{
    InterlockedExchange(&stopEvent, static_cast<LONG>(event) + 1);
    return TRUE;  // handled: the run stops at the next frame and cleans up
}

}  // namespace

void interruptInstall() { SetConsoleCtrlHandler(noteStop, TRUE); }

int interruptSignal() { return static_cast<int>(stopEvent); }

const char* interruptName() { return stopEvent == CTRL_C_EVENT + 1 ? "SIGINT" : "SIGTERM"; }

std::string findProgram(const char* name)
{
    const wchar_t* path = _wgetenv(L"PATH");
    std::string dirs;
    if (path != nullptr) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
        dirs.resize(n > 0 ? static_cast<size_t>(n) : 0);
        WideCharToMultiByte(CP_UTF8, 0, path, -1, dirs.data(), n, nullptr, nullptr);
        while (!dirs.empty() && dirs.back() == '\0')
            dirs.pop_back();
    }
    size_t start = 0;
    while (start < dirs.size()) {
        size_t end = dirs.find(';', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        if (dir.empty())
            continue;
        const char last = dir.back();
        const std::string candidate = dir + (last == '\\' || last == '/' ? "" : "\\") + name + ".exe";
        const DWORD attributes = GetFileAttributesW(widePath(candidate).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return candidate;
    }
    return {};
}

std::string programMissing(const char* name)
{
    return std::string(", which is not on the PATH (add the folder that holds ") + name + ".exe to PATH)";
}

bool spawnProgram(const std::vector<std::string>& args, ProgramId* id, int* input, std::string& error)
{
    std::string line;
    for (const std::string& a : args)
        appendArgument(line, a);
    std::wstring commandLine = wideText(line);

    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (input != nullptr) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // Room for a whole frame or more, so that the show draws the next one while the helper reads this one.
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBytes)) {
            error = "cannot make a pipe for " + args[0] + ": " + lastErrorText();
            return false;
        }
        // Only the reading end goes to the program: our end must close for it to see the end of input.
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input != nullptr ? readEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(widePath(args[0]).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    const std::string failure = started ? "" : lastErrorText();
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
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_BINARY);
        if (fd < 0) {
            CloseHandle(writeEnd);
            error = "cannot write to " + args[0];
            return false;
        }
        *input = fd;
    }
    return true;
}

// The exit code, as a POSIX wait status of a program that ended by itself (code << 8).
int waitProgram(ProgramId id)
{
    const HANDLE process = reinterpret_cast<HANDLE>(id);
    bool stopped = false;
    DWORD code = 0;
    for (;;) {
        const DWORD waited = WaitForSingleObject(process, 200);
        if (waited == WAIT_OBJECT_0)
            break;
        if (waited != WAIT_TIMEOUT) {
            CloseHandle(process);
            return -1;
        }
        // Asked to stop while the helper works: it stops too, and is still waited for.
        if (interruptSignal() != 0 && !stopped) {
            TerminateProcess(process, 1);
            stopped = true;
        }
    }
    const bool known = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return known ? static_cast<int>((code & 0xFF) << 8) : -1;
}

void stopProgram(ProgramId id) { TerminateProcess(reinterpret_cast<HANDLE>(id), 1); }

bool programExited(int status) { return status != -1; }

std::string describeStatus(int status)
{
    if (status == -1)
        return "its status is lost";
    return "exit status " + std::to_string(status >> 8);
}

bool writeAll(int fd, const uint8_t* bytes, size_t size, int* error)
{
    size_t done = 0;
    while (done < size) {
        if (interruptSignal() != 0) {
            *error = EINTR;
            return false;
        }
        const unsigned chunk = static_cast<unsigned>(size - done > (1u << 30) ? (1u << 30) : size - done);
        const int n = _write(fd, bytes + done, chunk);
        if (n <= 0) {
            // A pipe whose reader has gone fails as EINVAL or EPIPE; both are the helper's end.
            *error = n < 0 && errno != EINVAL ? errno : EPIPE;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void closeInput(int fd) { _close(fd); }
