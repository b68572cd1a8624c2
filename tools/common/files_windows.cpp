// The tools' files on Windows: wide and long paths, device names, file identities, exclusive creation, renames, processes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cwchar>

#include "tools/common/output_file.h"

namespace {

// Offers the tools' file and process calls on Windows, with UTF-8 text outside and UTF-16 at the
// system calls. Paths go in through widePath, which turns the slashes and prefixes long paths;
// names come back through utf8Text. errnoOfLastError translates the system's last error, so it has
// to run before another call replaces that value. pathInfo asks isDeviceName first, because a
// reserved name refers to a device whatever folder is written before it.
constexpr size_t kShortPathLimit = 240;  // characters of a path taken as it is; longer ones get the long-path prefix

// errno for the system's last error, so that every message reads as on POSIX systems.
int errnoOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    // A file that another process holds open or locked is reported like one without permission.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

}  // namespace

std::wstring wideText(const std::string& text)
{
    // The conversion call treats a length of 0 as an error, so empty text returns early.
    if (text.empty())
        return L"";
    // The first call only measures and the second fills the string. The explicit length keeps a
    // terminator out of the count.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

namespace {

std::string utf8Text(const wchar_t* wide, size_t length)
{
    if (length == 0)
        return "";
    // Measures and then converts, as wideText does in the other direction.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), n, nullptr, nullptr);
    return text;
}

// Windows runs this on a thread of its own, so the rest of the tool may still be working
// meanwhile.
BOOL WINAPI removeOnStop(DWORD)
{
    filesRemoveTemps();
    return FALSE;  // and the process ends as it would have
}

// Only `a` is folded to upper case, so `b` must already be upper case. Bytes outside a-z have to
// match exactly.
bool sameText(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        if (x != b[i])
            return false;
    }
    // Both must end together: "COM" does not match "COM1".
    return i == a.size() && b[i] == '\0';
}

}  // namespace

void filesCleanOnSignals() { SetConsoleCtrlHandler(removeOnStop, TRUE); }

std::vector<std::string> toolArguments(int argc, char** argv)
{
    int count = 0;
    // argv comes in the system's code page, which can lose characters, so the arguments are parsed
    // again from the UTF-16 command line. argv serves only if that parse fails.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(utf8Text(wide[i], std::wcslen(wide[i])));
    // The array and its strings are one block, released by one call after the copies are made.
    LocalFree(wide);
    return args;
}

std::wstring widePath(const std::string& path)
{
    std::wstring wide = wideText(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    // The limit leaves room below the classic 260 characters, and below the 248 that apply to
    // creating a folder. A path that already has the prefix must not get it twice.
    if (wide.size() < kShortPathLimit || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // The prefix takes the path as it is: it must be absolute and hold no "." or "..".
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    // The measured length counts the terminator and the second result does not: a path of 250
    // characters gives n = 251 and got = 250. A result of n or more means it did not fit, and the
    // path goes on without the prefix.
    if (got == 0 || got >= n)
        return wide;
    full.resize(got);
    // A network path swaps its two leading backslashes for the UNC form: \\host\share becomes
    // \\?\UNC\host\share.
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::FILE* openFile(const std::string& path, const char* mode)
{
    return _wfopen(widePath(path).c_str(), wideText(mode).c_str());
}

std::string programFolder()
{
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A full buffer means the path was cut short, so it counts as a failure.
    if (n == 0 || n >= buffer.size())
        return "";
    std::string path = utf8Text(buffer.c_str(), n);
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

bool makeFolder(const std::string& path, int* error)
{
    if (CreateDirectoryW(widePath(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    *error = errnoOfLastError();
    return false;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // The folder must end in a separator, since the star is appended directly: "a\b" would list
    // the names in "a" that begin with "b".
    const std::string pattern = (folder.empty() ? std::string(".\\") : folder) + "*";
    HANDLE search = FindFirstFileW(widePath(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(utf8Text(found.cFileName, std::wcslen(found.cFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

PathInfo pathInfo(const std::string& path, bool followLinks)
{
    PathInfo info;
    if (isDeviceName(path)) {
        info.kind = PathKind::device;
        return info;
    }
    const std::wstring wide = widePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        info.error = errnoOfLastError();
        // Denied access and other errors are kept apart from missing, so a caller does not take an
        // unreadable path for a free one.
        info.kind = info.error == ENOENT ? PathKind::missing : PathKind::unreadable;
        return info;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !followLinks)
        info.kind = PathKind::link;
    else
        info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::regular;
    // On a folder the read-only attribute does not stop files being created inside, so it is
    // ignored there.
    info.writable = info.kind == PathKind::folder || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // Backup semantics are needed to open a folder at all; the reparse flag opens the link itself
    // instead of its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Asking for no access rights is enough to read the identity, and works even while another
    // program holds the file open. If the open fails, the kind found from the attributes stands.
    HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
    BY_HANDLE_FILE_INFORMATION identity;
    if (file != INVALID_HANDLE_VALUE) {
        if (GetFileType(file) == FILE_TYPE_CHAR)
            info.kind = PathKind::device;
        else if (GetFileType(file) == FILE_TYPE_PIPE)
            info.kind = PathKind::fifo;
        if (GetFileInformationByHandle(file, &identity)) {
            info.volume = identity.dwVolumeSerialNumber;
            // The two halves form one 64-bit number: high 1 and low 5 give 4294967301.
            info.index = static_cast<uint64_t>(identity.nFileIndexHigh) << 32 | identity.nFileIndexLow;
        }
        CloseHandle(file);
    }
    return info;
}

PathInfo standardInputInfo()
{
    PathInfo info;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION identity;
    // Only input redirected from a disk file has an identity to compare; a console, a pipe or no
    // input at all is reported as other.
    if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(input, &identity)) {
        info.kind = PathKind::other;
        return info;
    }
    info.kind = PathKind::regular;
    info.volume = identity.dwVolumeSerialNumber;
    info.index = static_cast<uint64_t>(identity.nFileIndexHigh) << 32 | identity.nFileIndexLow;
    return info;
}

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

bool isDeviceName(const std::string& path)
{
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0)
        return true;
    // The colon also separates, so "C:nul" is checked as "nul".
    const size_t start = path.find_last_of("\\/:");
    std::string base = path.substr(start == std::string::npos ? 0 : start + 1);
    // An extension does not free a reserved name: "nul.txt" becomes "nul", and "con .txt" becomes
    // "con " and then "con" once the space is dropped.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
        base.pop_back();
    static const char* const kDevices[] = {
        "CON",         "PRN",         "AUX",         "NUL",         "COM1",        "COM2",       "COM3",   "COM4",
        "COM5",        "COM6",        "COM7",        "COM8",        "COM9",        "LPT1",       "LPT2",   "LPT3",
        "LPT4",        "LPT5",        "LPT6",        "LPT7",        "LPT8",        "LPT9",       "CONIN$", "CONOUT$",
        "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};
    for (const char* device : kDevices)
        if (sameText(base, device))
            return true;
    return false;
}

std::FILE* createNewFile(const std::string& path)
{
    // CREATE_NEW fails if the name exists. While the file is open, others may read, rename or
    // delete it but not open it for writing.
    HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoOfLastError();
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        // The descriptor takes over the handle, so closing it closes both; the handle is closed
        // directly only when no descriptor was made. The file has to be closed before it can be
        // deleted here.
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(file);
        DeleteFileW(widePath(path).c_str());
        errno = EIO;
    }
    return stream;
}

bool syncFile(std::FILE* file)
{
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))))
        return true;
    errno = errnoOfLastError();
    return false;
}

bool renameOver(const std::string& from, const std::string& to)
{
    // Without the flag that allows copying, a move to another volume fails instead of turning into
    // a slow copy that could stop halfway.
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = errnoOfLastError();
    return false;
}

void removeFile(const std::string& path)
{
    if (pathInfo(path).kind == PathKind::regular)
        DeleteFileW(widePath(path).c_str());
}

void removeNow(const char* path) { DeleteFileW(widePath(path).c_str()); }

int currentProcess() { return static_cast<int>(GetCurrentProcessId()); }

bool processRunning(int id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;  // it runs, as someone else
    DWORD code = 0;
    // A process object can outlast its process while someone holds a handle, so opening it is not
    // proof enough and the exit code is checked.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
