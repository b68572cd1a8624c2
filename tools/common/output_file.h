// The tools' files: outputs written beside their target and put in its place only when the run succeeded, checked paths.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- The tool ----
// Names the tool's temporary files (".NAME.<kind>-PID.tmp") and removes every one still open when
// the process exits, however exit is reached. Call once, before any other operation here.
void filesStart(const char* kind);
// SIGINT, SIGTERM and SIGHUP (Ctrl+C and a closed console on Windows) remove the temporary files
// and then end the process as the signal would; for a tool that has no stop of its own.
void filesCleanOnSignals();
// Removes every temporary file still open; safe in a signal handler (POSIX) or a console handler.
void filesRemoveTemps();

// ---- Outputs ----
// One output file: written to a temporary file in the same folder, which takes the target's name
// only at outputCommit. Every message names `path`, never the temporary file.
struct OutputFile {
    std::string path;           // the user's path, as given (UTF-8)
    std::string temp;           // the temporary file beside it; empty while there is none
    std::FILE* file = nullptr;  // open on temp while it is written
    int error = 0;              // errno of the first write that failed; 0 while every one went through
    bool synced = true;         // synced to the disk before its rename (false for many small files, such as frames)
};

// A path a file can be written to, checked before the run: empty, a device name (Windows), a
// folder, a symbolic link, a device, a FIFO, a socket, a read-only file, or a folder that is
// missing or not writable is refused with the reason in error ("'x': is a folder"). Removes the
// kind's stale temporary files in that folder (those of processes that no longer run).
bool outputCheck(const std::string& path, std::string& error);
// A folder that files are written into (made when its parent exists), checked the same way;
// its stale temporary files are removed.
bool outputFolderCheck(const std::string& folder, std::string& error);

// A named path of the run and what it is for ("--wav", "IN"), for the same-file check.
struct RunPath {
    std::string path;  // as given (UTF-8); "-" for standard input
    std::string role;  // how the message names it
};
// False, with the message, when an output is the same file as an input or as another output
// (device and inode, or the Windows file identity; for a file not yet there, its folder's
// identity and its name), so that nothing is written over what the run reads.
bool outputsDistinct(const std::vector<RunPath>& inputs, const std::vector<RunPath>& outputs, std::string& error);

bool outputOpen(OutputFile& out, std::string& error);               // creates the temporary file; error names the path
void outputWrite(OutputFile& out, const void* bytes, size_t size);  // notes the first failure in out.error
// Finishes the temporary file (flushed, synced when out.synced, closed) and renames it over the target, which must
// still be a regular file or nothing. False with "cannot write 'x': <reason>"; the temporary file is
// gone either way.
bool outputCommit(OutputFile& out, std::string& error);
void outputDiscard(OutputFile& out);  // closes and removes the temporary file; the target is left as it was
// "cannot write 'x': <strerror(code)>", the message of a failed write.
std::string writeFailure(const std::string& path, int code);

// ---- Paths of the system ----
// files_posix.cpp, or files_windows.cpp in the Windows build. Paths are UTF-8 everywhere; the
// Windows build turns them into wide paths (with the long-path prefix where they are long).
std::vector<std::string> toolArguments(int argc, char** argv);   // the command line, UTF-8
std::FILE* openFile(const std::string& path, const char* mode);  // fopen of a UTF-8 path; null with errno
std::string programFolder();  // the running program's folder with a separator at the end; "" when unknown
bool makeFolder(const std::string& path, int* error);               // one folder; an existing folder is fine
std::vector<std::string> folderEntries(const std::string& folder);  // the names in it, "" is "."

enum class PathKind : uint8_t { missing, regular, folder, link, device, fifo, socket, other, unreadable };
struct PathInfo {
    PathKind kind = PathKind::missing;  // of the name itself, or of what a link leads to when followed
    uint64_t volume = 0;                // device number, or the Windows volume serial number
    uint64_t index = 0;                 // inode, or the Windows file index
    bool writable = false;              // this process may write to it (a folder: make files in it)
    int error = 0;                      // errno when kind is unreadable
};
PathInfo pathInfo(const std::string& path, bool followLinks = false);
bool isPathSeparator(char c);  // '/', and '\\' on Windows
PathInfo standardInputInfo();  // what standard input is, for the same-file check
// A name Windows keeps for a device in every folder ("NUL", "aux.qh", "COM1.txt"); false elsewhere.
bool isDeviceName(const std::string& path);

// Exclusive creation (never an existing file or link); a stream for writing, or null with errno.
std::FILE* createNewFile(const std::string& path);
bool syncFile(std::FILE* file);                                   // to the disk; false with errno
bool renameOver(const std::string& from, const std::string& to);  // false with errno
void removeFile(const std::string& path);                         // a regular file only; anything else stays
void removeNow(const char* path);                                 // unlinks it; async-signal-safe, for filesRemoveTemps
int currentProcess();                                             // this process's id
bool processRunning(int id);                                      // a process with this id runs now
// Windows builds only: the wide form of a UTF-8 path (made absolute, with "\\?\" in front, when it
// is long), and of any UTF-8 text.
std::wstring widePath(const std::string& path);
std::wstring wideText(const std::string& text);
