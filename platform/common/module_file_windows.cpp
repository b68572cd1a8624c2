// A module file read whole on Windows: the UTF-8 name as a wide path (any script, past 260 characters), disk files only.
#include <windows.h>

#include <string>

#include "platform/common/player.h"

// Paths this long or longer are handed over with the \\?\ prefix, which lifts the 260-character limit.
constexpr size_t kLongPathFrom = 240;

// The UTF-8 name in Windows' own spelling: wide characters, backslashes, and the long-path prefix
// on a full path where the name is long. Empty when the name is no valid UTF-8.
static std::wstring widePath(const char* fileName)
{
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, nullptr, 0);
    if (n <= 1) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    if (wide.size() < kLongPathFrom || wide.rfind(L"\\\\?\\", 0) == 0) {
        return wide;
    }
    // The prefix takes the path as it stands, so it must be full and hold no "." or "..".
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (got == 0 || got >= size) {
        return wide;
    }
    full.resize(got);
    return full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
}

bool playerReadModuleFile(const char* fileName, std::vector<uint8_t>* bytes) noexcept
{
    if (fileName == nullptr || bytes == nullptr) {
        return false;
    }
    std::wstring wide;
    try {
        wide = widePath(fileName);
    } catch (...) {
        return false;
    }
    if (wide.empty()) {
        return false;
    }
    // A folder is refused by its attributes; a device (NUL, CON, COM1, a pipe) opens but is no disk file.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool good = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0 &&
                static_cast<uint64_t>(size.QuadPart) <= kPlayerMaxFileBytes;
    try {
        if (good) {
            bytes->resize(static_cast<size_t>(size.QuadPart));
        }
    } catch (...) {
        good = false;
    }
    size_t done = 0;
    while (good && done < bytes->size()) {
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(bytes->size() - done);
        good = ReadFile(file, bytes->data() + done, ask, &got, nullptr) != 0 && got > 0;  // cut short: unreadable
        done += got;
    }
    CloseHandle(file);
    return good;
}
