// quell-capture's command line: the options, their values and the help text.
#include "tools/capture/capture.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

// Turns the command line into one Options value or ends the process: help and version go to
// standard output with exit status 0, a bad argument goes through usageError with status 2.
// parseOptions walks the arguments once, left to right, settling the switches on the spot and
// passing numbers and song keys through parseNumber and parseKey. Rules that join several options
// wait until the loop is over, so --video may stand before or after --scale and --video-quality.
// No file is opened here, so a refused command line leaves no output behind.
const char* const kProgramVersion = QUELL_VERSION;

namespace {

// The ranges and defaults are typed by hand: a change to kMaxScale, kVideoScale or a limit passed
// to parseNumber has to be repeated in this text.
const char* const kUsage = "usage: quell-capture [options]\n"
                           "Runs Quell Ostrin on the offline backend at a fixed frame rate, with the song rendered in\n"
                           "lockstep, and writes what it shows and plays.\n"
                           "\n"
                           "  --module FILE      the song (default: question.xm in the current directory, beside the\n"
                           "                     program, or in the installed data folder, as the demo finds it)\n"
                           "  --fps N            frames per second of the virtual clock (default 60)\n"
                           "  --scale 1-6        nearest-neighbour scale of PNG and video frames (default 2 with\n"
                           "                     --video, else 1)\n"
                           "  --png DIR          one PNG per frame, as shown through the palette in force\n"
                           "  --force            let --png replace the frames of an earlier run in DIR\n"
                           "  --wav FILE         the rendered song, 48 kHz stereo 16-bit\n"
                           "  --video FILE       an MP4 (H.264 and AAC) through ffmpeg, with a chapter per timeline\n"
                           "                     entry and the show's title, group, year and this version\n"
                           "  --video-quality default|archive\n"
                           "                     archive: a lossless Matroska video (H.264 in RGB, FLAC) instead\n"
                           "  --sheet FILE       a contact sheet PNG, one labelled thumbnail per timeline entry\n"
                           "  --hashes FILE      per frame: frame, song key, timeline entry, palette state, hash\n"
                           "  --hash-every N     only every N-th frame's line in --hashes (default 1)\n"
                           "  --from POS:ROW     start at this order position and row: the frames before it are\n"
                           "                     made unwritten, so the frames written are a whole run's\n"
                           "  --until POS:ROW    stop once the song reaches this order position and row\n"
                           "  --frames N         stop after N frames written\n"
                           "  --quiet            no progress output\n"
                           "  --version          the program's version\n"
                           "  --help             this text\n"
                           "\n"
                           "Every file takes its place only when the run succeeds; a stopped run leaves the\n"
                           "PNG frames it finished and nothing else.\n"
                           "Exit codes: 0 done, 1 runtime failure or stopped, 2 bad usage.\n";

// The options that take a value.
const std::string kValued[] = {"--module", "--fps",           "--scale", "--png",    "--wav",
                               "--video",  "--video-quality", "--sheet", "--hashes", "--hash-every",
                               "--until",  "--from",          "--frames"};

// Callers carry on as if the checked condition held, so this must not return: parseKey, for one,
// would go on to cut the string at a colon that isn't there.
[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "quell-capture: %s\n(see quell-capture --help)\n", message.c_str());
    std::exit(2);
}

// Reads all of `text` as a decimal number within low and high, both included, or ends the run with
// a usage error that names the option.
long parseNumber(const std::string& option, const char* text, long low, long high)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // An end still at the start means no digits, as in the empty row of "12:"; a character left
    // over refuses "60x".
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        usageError(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                   text + "'");
    return v;
}

// The name ends in `tail`, whatever the case of its letters.
bool endsWith(const std::string& name, const std::string& tail)
{
    // Without this the iterator below would start before the beginning of a name shorter than the
    // tail.
    if (name.size() < tail.size())
        return false;
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the casts.
    return std::equal(tail.begin(), tail.end(), name.end() - static_cast<ptrdiff_t>(tail.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// POS:ROW, each from 0 to 255, as the song key POS << 8 | ROW.
uint16_t parseKey(const std::string& option, const std::string& value)
{
    // The first colon splits the value, so "1:2:3" leaves "2:3" as the row, which parseNumber
    // refuses.
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        usageError(option + " wants POS:ROW, not '" + value + "'");
    const long pos = parseNumber(option + " position", value.substr(0, colon).c_str(), 0, 255);
    const long row = parseNumber(option + " row", value.substr(colon + 1).c_str(), 0, 255);
    // With both parts at most 255 the key fits 16 bits and keys compare in song order: "3:16"
    // gives 3 * 256 + 16 = 784, below 1024 for "4:0".
    return static_cast<uint16_t>(pos << 8 | row);
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    // Set even when the value given is "default", so that the check after the loop can ask for
    // --video in that case too.
    bool qualityGiven = false;
    const size_t argc = args.size();
    // args[0] is the program's own name, so the options start at 1.
    for (size_t i = 1; i < argc; ++i) {
        const std::string& arg = args[i];
        // The only option with a single dash; it has to be met before the test below, which
        // refuses whatever doesn't begin with two.
        if (arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg.rfind("--", 0) != 0)
            usageError("unexpected argument '" + arg + "'");
        // --name=value or --name value; the switches take none.
        const size_t eq = arg.find('=');
        // Without an '=' eq is npos and the name is the whole argument. Only the first '=' splits,
        // so "--wav=a=b.wav" names the file "a=b.wav".
        const std::string name = arg.substr(0, eq);
        const bool joined = eq != std::string::npos;
        // The switches are not in kValued, so they must be dealt with before the lookup there.
        // --help and --version end the run at once: arguments after them are not looked at, while
        // an error before them has already been reported.
        if (name == "--help" || name == "--version" || name == "--quiet" || name == "--force") {
            if (joined)
                usageError(name + " takes no value");
            if (name == "--help") {
                std::fputs(kUsage, stdout);
                std::exit(0);
            }
            if (name == "--version") {
                std::printf("quell-capture %s\n", kProgramVersion);
                std::exit(0);
            }
            (name == "--quiet" ? o.quiet : o.force) = true;
            continue;
        }
        // Checked before a value is fetched, so an unknown option at the end of the line is
        // reported as unknown and not as lacking a value. A new valued option needs an entry in
        // kValued and a branch in the chain below.
        if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued))
            usageError("unknown option '" + name + "'");
        std::string value;
        if (joined)
            value = arg.substr(eq + 1);
        else if (i + 1 < argc)
            value = args[++i];
        else
            usageError(name + " wants a value");
        // Catches both "--video=" and a separate empty argument. An empty videoPath means further
        // down that no video was asked for, so it can't pass as a file name.
        if (value.empty())
            usageError(name + " wants a value, not ''");
        // Each branch overwrites its field, so the last of a repeated option wins: "--fps 30 --fps
        // 50" gives 50.
        if (name == "--module")
            o.module = value, o.moduleGiven = true;
        else if (name == "--fps")
            o.fps = static_cast<int>(parseNumber(name, value.c_str(), 1, 1000));
        else if (name == "--scale")
            o.scale = static_cast<int>(parseNumber(name, value.c_str(), 1, kMaxScale));
        else if (name == "--png")
            o.pngDir = value;
        else if (name == "--wav")
            o.wavPath = value;
        else if (name == "--video")
            o.videoPath = value;
        else if (name == "--video-quality") {
            if (value != "default" && value != "archive")
                usageError("--video-quality wants default or archive, not '" + value + "'");
            o.videoQuality = value == "archive" ? VideoQuality::archive : VideoQuality::standard;
            qualityGiven = true;
        } else if (name == "--sheet")
            o.sheetPath = value;
        else if (name == "--hashes")
            o.hashesPath = value;
        else if (name == "--hash-every")
            o.hashEvery = static_cast<int>(parseNumber(name, value.c_str(), 1, 1000000));
        else if (name == "--frames")
            o.frames = parseNumber(name, value.c_str(), 1, 100000000);
        else if (name == "--until")
            o.untilKey = parseKey(name, value);
        else if (name == "--from")
            o.fromKey = parseKey(name, value);
        else {
            // Reached only by a name that kValued lists but no branch above handles.
            usageError("unknown option '" + name + "'");
        }
    }
    // parseNumber lets no --scale below 1 through, so 0 here means that none was given. The
    // default depends on --video, which may come after --scale, so it can't be chosen inside the
    // loop.
    if (o.scale == 0)
        o.scale = o.videoPath.empty() ? 1 : kVideoScale;
    if (qualityGiven && o.videoPath.empty())
        usageError("--video-quality wants --video FILE");
    // The container follows the quality; a name that says the other one is refused, not written.
    if (o.videoQuality == VideoQuality::archive && endsWith(o.videoPath, ".mp4"))
        usageError("--video-quality archive writes Matroska: name the video .mkv, not '" + o.videoPath + "'");
    // An empty path is shorter than the ending and passes, so a run without --video isn't refused.
    // Names with another ending, or none, pass both checks.
    if (o.videoQuality == VideoQuality::standard && endsWith(o.videoPath, ".mkv"))
        usageError("--video '" + o.videoPath + "' names Matroska, but the default video is an MP4: name it .mp4, " +
                   "or give --video-quality archive");
    return o;
}
