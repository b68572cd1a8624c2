// The shared module player: reading module files, loading through libopenmpt, tick-sized rendering, position stamps and their look-up.
#include "platform/common/player.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// One remembered position: from frame `frame` of the stream on, the song is at (order, pattern, row).
struct PlayerStamp {
    uint64_t frame;    // frames since the module started
    uint32_t order;    // order position
    uint32_t pattern;  // pattern number at that position
    uint32_t row;      // row within the pattern
};

struct MusicModule {
    openmpt_module_ext* extended;                          // libopenmpt's loaded module and its extensions
    openmpt_module* module;                                // the module itself, owned by `extended`
    openmpt_module_ext_interface_interactive interactive;  // channel mute control
    bool canMute;                                          // the interactive interface was found
    bool unheard;                                          // every channel is muted because nobody listens
    std::vector<uint8_t> heardMute;                        // each channel's own mute status while heard
};

constexpr double kEndSlackSeconds = 0.0005;  // a tick starting this close to the song's length starts past its end
constexpr size_t kLogCapacity = 4096;        // bytes of libopenmpt's messages kept (the rest is dropped)

static char loadLog[kLogCapacity] = {};     // libopenmpt's messages for the last load, NUL-terminated
static size_t loadLogLength = 0;            // bytes used in loadLog
static char loadDamage[kLogCapacity] = {};  // why the last file that loaded is damaged, one line, NUL-terminated
static size_t loadDamageLength = 0;         // bytes used in loadDamage

static MusicModule* playing = nullptr;     // the module playing, or null
static MusicPlayHandle playingHandle = 0;  // its handle; 0 while nothing plays
static MusicPlayHandle lastHandle = 0;     // the handle given out last (handles are never 0)
static bool playingLoops = false;          // it repeats for ever
static bool finished = false;              // the playing module has ended (loop off)
static int32_t gainMillibel = 0;           // master gain of every module played, 1/100 dB
static bool gainMuted = false;             // heard samples are silenced
static double songSeconds = 0;             // length of one pass of the playing module, s
static uint64_t rendered = 0;              // frames rendered since it started
static uint32_t tickLeft = 0;              // frames left of the tick being rendered; 0: the next frame starts a tick
static PlayerStamp stamps[kPlayerStampCapacity];            // ring of position changes, oldest first from stampFirst
static uint32_t stampFirst = 0;                             // index of the oldest stamp
static uint32_t stampCount = 0;                             // stamps held
static int16_t chunk[kPlayerChunkFrames * kMusicChannels];  // one render step's samples
static float unheardChunk[kPlayerChunkFrames * kMusicChannels];  // one render step's samples nobody hears

// libopenmpt's log goes to loadLog, one message per line, never to the terminal.
static void captureLog(const char* message, void* /*user*/)
{
    if (message == nullptr) {
        return;
    }
    const size_t length = std::strlen(message);
    if (loadLogLength + length + 2 > kLogCapacity) {
        return;
    }
    std::memcpy(loadLog + loadLogLength, message, length);
    loadLogLength += length;
    loadLog[loadLogLength++] = '\n';
    loadLog[loadLogLength] = '\0';
}

static void clearLog()
{
    loadLogLength = 0;
    loadLog[0] = '\0';
    loadDamageLength = 0;
    loadDamage[0] = '\0';
}

const char* playerLoadLog() { return loadLog; }

const char* playerLoadDamage() { return loadDamage; }

// Appends one reason to loadDamage, "; " between reasons, line breaks turned to spaces; a reason
// that does not fit is dropped.
static void noteDamage(const char* text, size_t length)
{
    const size_t separator = loadDamageLength > 0 ? 2 : 0;
    if (loadDamageLength + separator + length + 1 > kLogCapacity) {
        return;
    }
    if (separator > 0) {
        std::memcpy(loadDamage + loadDamageLength, "; ", separator);
        loadDamageLength += separator;
    }
    for (size_t i = 0; i < length; ++i) {
        loadDamage[loadDamageLength++] = text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    loadDamage[loadDamageLength] = '\0';
}

// libopenmpt's loader messages, one a line, each led by its level ("error: ", "warning: ",
// "notify: ", "info: ", "debug: "); the errors and warnings are the damage.
static void noteLoaderDamage(const char* messages)
{
    static const char* const kDamageLevels[] = {"error: ", "warning: "};
    for (const char* line = messages; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        for (const char* level : kDamageLevels) {
            if (std::strncmp(line, level, std::strlen(level)) == 0) {
                noteDamage(line, length);
            }
        }
        line += length + (end != nullptr ? 1 : 0);
    }
}

static uint32_t readLittleEndian(const std::vector<uint8_t>& bytes, uint64_t at, int size)
{
    uint32_t value = 0;
    for (int i = size; i-- > 0;) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

// Bytes an XM 1.04 file's own headers describe: the song header, each pattern's header and packed
// rows, each instrument's header, sample headers and sample data. Where a header itself lies past
// the end, the count stops there, at the end of what that header needs. 0 for a file of another
// kind or version, whose layout is left to libopenmpt alone.
static uint64_t xmDescribedBytes(const std::vector<uint8_t>& bytes)
{
    constexpr uint64_t kSongHeaderAt = 60;     // where the song header (its size field first) begins
    constexpr uint32_t kSampleHeaderMin = 18;  // a sample header's bytes read here: length at 0, packing at 17
    constexpr uint8_t kAdpcm = 0xAD;           // packing byte of a sample stored as 4-bit deltas
    if (bytes.size() < kSongHeaderAt + 16 || std::memcmp(bytes.data(), "Extended Module: ", 17) != 0 ||
        readLittleEndian(bytes, 58, 2) != 0x0104) {
        return 0;
    }
    const uint64_t size = bytes.size();
    const uint32_t patterns = readLittleEndian(bytes, 70, 2);
    const uint32_t instruments = readLittleEndian(bytes, 72, 2);
    uint64_t at = kSongHeaderAt + readLittleEndian(bytes, kSongHeaderAt, 4);
    for (uint32_t p = 0; p < patterns; ++p) {
        if (at + 9 > size) {
            return at + 9;
        }
        at += readLittleEndian(bytes, at, 4) + readLittleEndian(bytes, at + 7, 2);  // header length, packed rows
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        if (at + 4 > size) {
            return at + 4;
        }
        // The sample count (at 27) and sample header size (at 29) are there only in a header that long.
        const uint64_t headerLength = readLittleEndian(bytes, at, 4);
        const uint64_t headerRead = headerLength >= 33 ? 33 : headerLength >= 29 ? 29 : 4;
        if (at + headerRead > size) {
            return at + headerRead;
        }
        const uint32_t samples = headerRead >= 29 ? readLittleEndian(bytes, at + 27, 2) : 0;
        const uint32_t sampleHeader = samples > 0 && headerRead >= 33 ? readLittleEndian(bytes, at + 29, 4) : 40;
        if (samples > 0 && sampleHeader < kSampleHeaderMin) {
            return 0;
        }
        at += headerLength;
        uint64_t sampleData = 0;
        for (uint32_t s = 0; s < samples; ++s) {
            if (at + kSampleHeaderMin > size) {
                return at + kSampleHeaderMin;
            }
            const uint64_t length = readLittleEndian(bytes, at, 4);
            sampleData += bytes[at + 17] == kAdpcm ? (length + 1) / 2 + 16 : length;
            at += sampleHeader;
        }
        at += sampleData;
    }
    return at;
}

// A file cut short loads in libopenmpt as far as it goes, silently; its headers say how long it was.
static void noteTruncation(const std::vector<uint8_t>& bytes)
{
    const uint64_t described = xmDescribedBytes(bytes);
    if (described > bytes.size()) {
        char text[128];
        const int length = std::snprintf(
            text, sizeof text, "cut short: the file ends after %llu of the %llu bytes its headers describe",
            static_cast<unsigned long long>(bytes.size()), static_cast<unsigned long long>(described));
        noteDamage(text, static_cast<size_t>(length));
    }
}

MusicModule* playerLoad(const char* fileName)
{
    clearLog();
    std::vector<uint8_t> bytes;
    if (!playerReadModuleFile(fileName, &bytes)) {
        return nullptr;
    }
    int error = 0;
    const char* errorMessage = nullptr;
    openmpt_module_ext* extended =
        openmpt_module_ext_create_from_memory(bytes.data(), bytes.size(), captureLog, nullptr, openmpt_error_func_store,
                                              nullptr, &error, &errorMessage, nullptr);
    if (errorMessage != nullptr) {
        captureLog(errorMessage, nullptr);
        openmpt_free_string(errorMessage);
    }
    if (extended == nullptr) {
        return nullptr;
    }
    openmpt_module* module = openmpt_module_ext_get_module(extended);
    // Out of memory the module is refused like any other: no exception leaves the player.
    MusicModule* loaded = new (std::nothrow) MusicModule{extended, module, {}, false, false, {}};
    const int32_t channels = openmpt_module_get_num_channels(module);
    try {
        if (loaded != nullptr) {
            loaded->heardMute.assign(channels > 0 ? static_cast<size_t>(channels) : 0, 0);
        }
    } catch (...) {
        delete loaded;
        loaded = nullptr;
    }
    if (loaded == nullptr) {
        openmpt_module_ext_destroy(extended);
        return nullptr;
    }
    loaded->canMute = openmpt_module_ext_get_interface(extended, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                                       &loaded->interactive, sizeof loaded->interactive) != 0;
    // The loader's messages reached the log as they came; the same lines are kept here, with their levels.
    const char* warnings = openmpt_module_get_metadata(module, "warnings");
    if (warnings != nullptr) {
        noteLoaderDamage(warnings);
        openmpt_free_string(warnings);
    }
    noteTruncation(bytes);
    return loaded;
}

MusicModule* playerLoadPreferClean(const char* const* fileNames, int count, std::string* report)
{
    report->clear();
    MusicModule* damaged = nullptr;  // the first damaged file that loaded, kept until a clean one turns up
    for (int i = 0; i < count; ++i) {
        MusicModule* module = playerLoad(fileNames[i]);
        if (module == nullptr) {
            continue;
        }
        if (loadDamage[0] == '\0') {
            if (damaged != nullptr) {
                *report += std::string("; playing '") + fileNames[i] + "' instead";
                playerFree(damaged);
            }
            return module;
        }
        if (damaged == nullptr) {
            damaged = module;
            *report = std::string("the song '") + fileNames[i] + "' is damaged (" + loadDamage + ")";
        } else {
            playerFree(module);
        }
    }
    if (damaged != nullptr) {
        *report += "; playing it all the same";
    }
    return damaged;
}

void playerSetDither(MusicModule* module, bool on)
{
    if (module != nullptr) {
        openmpt_module_ctl_set_integer(module->module, "dither", on ? 1 : 0);
    }
}

void playerFree(MusicModule* module)
{
    if (module == nullptr) {
        return;
    }
    if (module == playing) {
        playerStop(playingHandle);
    }
    openmpt_module_ext_destroy(module->extended);
    delete module;
}

// Appends a stamp when the position differs from the newest one.
static void stampPosition(uint64_t frame)
{
    openmpt_module* module = playing->module;
    const PlayerStamp stamp{frame, static_cast<uint32_t>(openmpt_module_get_current_order(module)),
                            static_cast<uint32_t>(openmpt_module_get_current_pattern(module)),
                            static_cast<uint32_t>(openmpt_module_get_current_row(module))};
    if (stampCount > 0) {
        const PlayerStamp& newest = stamps[(stampFirst + stampCount - 1) % kPlayerStampCapacity];
        if (newest.order == stamp.order && newest.pattern == stamp.pattern && newest.row == stamp.row) {
            return;
        }
    }
    if (stampCount == kPlayerStampCapacity) {
        stampFirst = (stampFirst + 1) % kPlayerStampCapacity;
        --stampCount;
    }
    stamps[(stampFirst + stampCount) % kPlayerStampCapacity] = stamp;
    ++stampCount;
}

void playerSetGain(int32_t millibel, bool muted)
{
    gainMillibel = millibel;
    gainMuted = muted;
    if (playing != nullptr) {
        openmpt_module_set_render_param(playing->module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, gainMillibel);
    }
}

MusicPlayHandle playerStart(MusicModule* module, bool loop)
{
    if (module == nullptr) {
        return 0;
    }
    playing = module;
    playingLoops = loop;
    openmpt_module_set_render_param(module->module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, gainMillibel);
    openmpt_module_set_repeat_count(module->module, loop ? -1 : 0);
    openmpt_module_set_position_order_row(module->module, 0, 0);
    songSeconds = openmpt_module_get_duration_seconds(module->module);
    finished = false;
    rendered = 0;
    tickLeft = 0;
    stampFirst = 0;
    stampCount = 0;
    stampPosition(0);  // the start, until the first tick says otherwise
    lastHandle = lastHandle == UINT32_MAX ? 1 : lastHandle + 1;
    playingHandle = lastHandle;
    return playingHandle;
}

void playerStop(MusicPlayHandle handle)
{
    if (handle == 0 || handle != playingHandle) {
        return;
    }
    playing = nullptr;
    playingHandle = 0;
    finished = false;
    rendered = 0;
    tickLeft = 0;
    stampCount = 0;
}

bool playerIsPlaying(MusicPlayHandle handle) { return handle != 0 && handle == playingHandle; }

bool playerActive() { return playing != nullptr; }

bool playerFinished() { return playing != nullptr && finished; }

uint64_t playerFramesRendered() { return rendered; }

double playerSongSeconds() { return playing != nullptr ? songSeconds : 0.0; }

// Frames one tick lasts at the module's current tempo: 2.5 s / bpm, truncated, as the XM player counts it.
static uint32_t tickFrames()
{
    const int32_t tempo = openmpt_module_get_current_tempo(playing->module);
    if (tempo <= 0) {
        return 1;
    }
    const uint64_t frames = static_cast<uint64_t>(kMusicSampleRate) * 5 / (2 * static_cast<uint64_t>(tempo));
    return frames > 0 ? static_cast<uint32_t>(frames) : 1;
}

// Audio nobody hears is mixed from muted channels: libopenmpt still plays every tick, so rows,
// tempo and the song's end come at the same frames, but it mixes no voice. Each channel's own
// mute status comes back when someone listens again.
static void setUnheard(bool unheard)
{
    MusicModule& m = *playing;
    if (m.unheard == unheard || !m.canMute) {
        return;
    }
    for (size_t channel = 0; channel < m.heardMute.size(); ++channel) {
        const int32_t c = static_cast<int32_t>(channel);
        if (unheard) {
            m.heardMute[channel] = m.interactive.get_channel_mute_status(m.extended, c) == 1 ? 1 : 0;
            m.interactive.set_channel_mute_status(m.extended, c, 1);
        } else {
            m.interactive.set_channel_mute_status(m.extended, c, m.heardMute[channel]);
        }
    }
    m.unheard = unheard;
}

// Renders up to `count` frames into the step's buffer at `offset` frames; the frames rendered.
static size_t renderFrames(bool heard, size_t offset, size_t count)
{
    if (heard) {
        return openmpt_module_read_interleaved_stereo(playing->module, kMusicSampleRate, count,
                                                      chunk + offset * kMusicChannels);
    }
    // Floats skip the conversion to 16 bits and its dither, work nobody would hear.
    return openmpt_module_read_interleaved_float_stereo(playing->module, kMusicSampleRate, count,
                                                        unheardChunk + offset * kMusicChannels);
}

void playerRenderUntil(uint64_t frames, PlayerSink sink)
{
    const bool heard = sink != nullptr;
    if (playing != nullptr) {
        setUnheard(!heard);
    }
    while (playing != nullptr && !finished && rendered < frames) {
        const uint64_t wanted = frames - rendered;
        size_t got = 0;
        uint32_t budget = static_cast<uint32_t>(wanted < kPlayerChunkFrames ? wanted : kPlayerChunkFrames);
        if (tickLeft == 0) {
            // The first frame of a tick makes libopenmpt process the tick, so the position and tempo
            // read right after it belong to the whole tick.
            got = renderFrames(heard, 0, 1);
            if (got == 0) {
                finished = true;
                break;
            }
            // Without loop, libopenmpt lets the last notes ring out after the end, reporting order 0;
            // the position stays at the last row played instead.
            const bool pastEnd =
                !playingLoops && openmpt_module_get_position_seconds(playing->module) >= songSeconds - kEndSlackSeconds;
            if (!pastEnd) {
                stampPosition(rendered);
            }
            tickLeft = tickFrames() - 1;
            --budget;
        }
        const uint32_t rest = tickLeft < budget ? tickLeft : budget;
        if (rest > 0) {
            const size_t more = renderFrames(heard, got, rest);
            got += more;
            tickLeft -= static_cast<uint32_t>(more);
            if (more < rest) {
                finished = true;
            }
        }
        rendered += got;
        if (sink != nullptr && got > 0) {
            if (gainMuted) {
                std::memset(chunk, 0, got * kMusicChannels * sizeof chunk[0]);
            }
            sink(chunk, static_cast<uint32_t>(got));
        }
    }
}

bool playerPositionHeard(MusicPlayHandle handle, uint64_t framesHeard, PlayStatus* status)
{
    if (!playerIsPlaying(handle) || status == nullptr || stampCount == 0) {
        return false;
    }
    // The newest stamp at or before the last heard frame; the oldest when everything heard is older.
    const uint64_t lastHeard = framesHeard > 0 ? framesHeard - 1 : 0;
    uint32_t pick = 0;
    for (uint32_t i = stampCount; i-- > 0;) {
        if (stamps[(stampFirst + i) % kPlayerStampCapacity].frame <= lastHeard) {
            pick = i;
            break;
        }
    }
    const PlayerStamp& stamp = stamps[(stampFirst + pick) % kPlayerStampCapacity];
    status->position = stamp.order;
    status->pattern = stamp.pattern;
    status->row = stamp.row;
    return true;
}
