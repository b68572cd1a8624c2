// The tools' outputs: checked paths, temporary files beside the targets, renamed over them when the run succeeded.
#include "tools/common/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// ---- Temporary files of this process ----
constexpr int kTempSlots = 16;               // temporary files open at once, at most
constexpr size_t kTempPathBytes = 8192;      // longest temporary path kept for the clean-up, bytes with the NUL
constexpr size_t kLongestFileName = 255;     // bytes of one name in a folder (ext4, NTFS in UTF-16 units)
const char* toolKind = "tool";               // the tool's name in its temporary files
char tempSlots[kTempSlots][kTempPathBytes];  // the paths of the temporary files that exist
volatile std::sig_atomic_t slotUsed[kTempSlots] = {};  // 1 while the slot's file exists

int claimSlot(const std::string& temp)
{
    if (temp.size() >= kTempPathBytes)
        return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        if (slotUsed[i] == 0) {
            std::memcpy(tempSlots[i], temp.c_str(), temp.size() + 1);
            slotUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void releaseSlot(const std::string& temp)
{
    for (int i = 0; i < kTempSlots; ++i)
        if (slotUsed[i] != 0 && temp == tempSlots[i])
            slotUsed[i] = 0;
}

bool slotHolds(const std::string& temp)
{
    for (int i = 0; i < kTempSlots; ++i)
        if (slotUsed[i] != 0 && temp == tempSlots[i])
            return true;
    return false;
}

void removeAtExit() { filesRemoveTemps(); }

// ---- Names ----
// The folder part with its separator ("" for a bare name) and the name.
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    size_t cut = path.size();
    while (cut > 0 && !isPathSeparator(path[cut - 1]))
        --cut;
    folder = path.substr(0, cut);
    name = path.substr(cut);
}

std::string folderForInfo(const std::string& folder) { return folder.empty() ? "." : folder; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// ".NAME.<kind>-PID.tmp" beside the target, its NAME cut (at a character's start) to fit a name's limit.
std::string tempNameFor(const std::string& path)
{
    std::string folder, name;
    splitPath(path, folder, name);
    std::string tail = ".";
    tail.append(toolKind).append("-").append(std::to_string(currentProcess())).append(".tmp");
    const size_t room = kLongestFileName - 1 - tail.size();
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return folder + "." + name + tail;
}

// The process id of a temporary file of this tool's kind, or -1 for any other name.
int tempOwner(const std::string& name)
{
    std::string marker = ".";
    marker.append(toolKind).append("-");
    const std::string suffix = ".tmp";
    if (name.size() < 1 + marker.size() + 1 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const size_t end = name.size() - suffix.size();
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    if (start == end || end - start > 9 || start < marker.size() ||
        name.compare(start - marker.size(), marker.size(), marker) != 0)
        return -1;
    return std::atoi(name.substr(start, end - start).c_str());
}

void removeStaleTemps(const std::string& folder)
{
    for (const std::string& name : folderEntries(folder)) {
        const int owner = tempOwner(name);
        if (owner < 0 || slotHolds(folder + name) || (owner != currentProcess() && processRunning(owner)))
            continue;
        removeFile(folder + name);
    }
}

// Why the folder cannot take new files; "" when it can. A link to a folder serves as the folder.
std::string folderProblem(const std::string& folder)
{
    const PathInfo info = pathInfo(folderForInfo(folder), true);
    if (info.kind == PathKind::missing)
        return "the folder " + quoted(folder) + " does not exist";
    if (info.kind == PathKind::unreadable)
        return "cannot look at the folder " + quoted(folder) + ": " + std::strerror(info.error);
    if (info.kind != PathKind::folder)
        return quoted(folder) + " is not a folder";
    if (!info.writable)
        return "cannot make files in the folder " + quoted(folderForInfo(folder)) + ": Permission denied";
    return "";
}

// Why an existing path cannot be replaced by a file; "" when it can (a writable regular file or nothing).
std::string kindProblem(const PathInfo& info)
{
    switch (info.kind) {
    case PathKind::missing:
        return "";
    case PathKind::regular:
        return info.writable ? "" : "is read-only";
    case PathKind::folder:
        return "is a folder";
    case PathKind::link:
        return "is a symbolic link (give the file itself)";
    case PathKind::device:
        return "is a device, not a regular file";
    case PathKind::fifo:
        return "is a FIFO, not a regular file";
    case PathKind::socket:
        return "is a socket, not a regular file";
    case PathKind::other:
        return "is not a regular file";
    case PathKind::unreadable:
        return std::strerror(info.error);
    }
    return "is not a regular file";
}

// ---- Identities ----
struct Identity {
    uint64_t volume = 0, index = 0;  // the file's, or its folder's while the file is not there
    std::string name;                // "" for an existing file; else its name in that folder
    bool known = false;              // false: neither the file nor its folder could be looked at
};

// An input is read through a link, and an output that is one is refused: both by what it points to.
Identity identityOf(const std::string& path)
{
    Identity id;
    const PathInfo info = path == "-" ? standardInputInfo() : pathInfo(path, true);
    if (info.kind != PathKind::missing && info.kind != PathKind::unreadable) {
        id.volume = info.volume, id.index = info.index, id.known = true;
        return id;
    }
    std::string folder, name;
    splitPath(path, folder, name);
    const PathInfo place = pathInfo(folderForInfo(folder), true);
    if (place.kind == PathKind::folder)
        id.volume = place.volume, id.index = place.index, id.name = name, id.known = true;
    return id;
}

bool sameIdentity(const Identity& a, const Identity& b)
{
    return a.known && b.known && a.volume == b.volume && a.index == b.index && a.name == b.name;
}

}  // namespace

void filesStart(const char* kind)
{
    toolKind = kind;
    std::atexit(removeAtExit);
}

void filesRemoveTemps()
{
    for (int i = 0; i < kTempSlots; ++i) {
        if (slotUsed[i] != 0) {
            removeNow(tempSlots[i]);
            slotUsed[i] = 0;
        }
    }
}

bool outputCheck(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "an empty file name";
        return false;
    }
    if (isDeviceName(path)) {
        error = quoted(path) + " is a device name of Windows, not a file";
        return false;
    }
    std::string folder, name;
    splitPath(path, folder, name);
    if (name.empty() || name == "." || name == "..") {
        error = quoted(path) + " is a folder";
        return false;
    }
    const std::string problem = kindProblem(pathInfo(path));
    if (!problem.empty()) {
        error = quoted(path) + " " + problem;
        return false;
    }
    const std::string place = folderProblem(folder);
    if (!place.empty()) {
        error = "cannot write " + quoted(path) + ": " + place;
        return false;
    }
    removeStaleTemps(folder);
    return true;
}

bool outputFolderCheck(const std::string& folder, std::string& error)
{
    if (folder.empty()) {
        error = "an empty folder name";
        return false;
    }
    if (isDeviceName(folder)) {
        error = quoted(folder) + " is a device name of Windows, not a folder";
        return false;
    }
    int made = 0;
    if (pathInfo(folder).kind == PathKind::missing && !makeFolder(folder, &made)) {
        error = "cannot make the folder " + quoted(folder) + ": " + std::strerror(made);
        return false;
    }
    const std::string inside = isPathSeparator(folder.back()) ? folder : folder + "/";
    const std::string problem = folderProblem(inside);
    if (!problem.empty()) {
        error = problem;
        return false;
    }
    removeStaleTemps(inside);
    return true;
}

bool outputsDistinct(const std::vector<RunPath>& inputs, const std::vector<RunPath>& outputs, std::string& error)
{
    std::vector<Identity> seen;
    for (const RunPath& in : inputs)
        seen.push_back(identityOf(in.path));
    for (size_t o = 0; o < outputs.size(); ++o) {
        const Identity id = identityOf(outputs[o].path);
        for (size_t i = 0; i < seen.size(); ++i) {
            if (!sameIdentity(id, seen[i]))
                continue;
            const RunPath& other = i < inputs.size() ? inputs[i] : outputs[i - inputs.size()];
            error = outputs[o].role + " " + quoted(outputs[o].path) + " is the same file as " + other.role + " " +
                    quoted(other.path);
            return false;
        }
        seen.push_back(id);
    }
    return true;
}

std::string writeFailure(const std::string& path, int code)
{
    return "cannot write " + quoted(path) + ": " + std::strerror(code != 0 ? code : EIO);
}

bool outputOpen(OutputFile& out, std::string& error)
{
    out.error = 0;
    const std::string temp = tempNameFor(out.path);
    if (claimSlot(temp) < 0) {
        error = writeFailure(out.path, ENAMETOOLONG);
        return false;
    }
    out.file = createNewFile(temp);
    if (out.file == nullptr) {
        error = writeFailure(out.path, errno);
        releaseSlot(temp);
        return false;
    }
    out.temp = temp;
    return true;
}

void outputWrite(OutputFile& out, const void* bytes, size_t size)
{
    if (out.file == nullptr || out.error != 0 || size == 0)
        return;
    errno = 0;
    if (std::fwrite(bytes, 1, size, out.file) != size)
        out.error = errno != 0 ? errno : EIO;
}

bool outputCommit(OutputFile& out, std::string& error)
{
    if (out.temp.empty()) {
        error = writeFailure(out.path, EBADF);
        return false;
    }
    if (out.file != nullptr) {
        errno = 0;
        if (out.error == 0 && (std::fflush(out.file) != 0 || std::ferror(out.file) != 0))
            out.error = errno != 0 ? errno : EIO;
        if (out.error == 0 && out.synced && !syncFile(out.file))
            out.error = errno != 0 ? errno : EIO;
        if (std::fclose(out.file) != 0 && out.error == 0)
            out.error = errno != 0 ? errno : EIO;
        out.file = nullptr;
    }
    const std::string problem = kindProblem(pathInfo(out.path));
    if (out.error == 0 && !problem.empty()) {
        error = "cannot write " + quoted(out.path) + ": it " + problem + " now";
        outputDiscard(out);
        return false;
    }
    if (out.error == 0 && !renameOver(out.temp, out.path))
        out.error = errno != 0 ? errno : EIO;
    if (out.error != 0) {
        error = writeFailure(out.path, out.error);
        outputDiscard(out);
        return false;
    }
    releaseSlot(out.temp);
    out.temp.clear();
    return true;
}

void outputDiscard(OutputFile& out)
{
    if (out.file != nullptr) {
        std::fclose(out.file);
        out.file = nullptr;
    }
    if (!out.temp.empty()) {
        removeFile(out.temp);
        releaseSlot(out.temp);
        out.temp.clear();
    }
}
