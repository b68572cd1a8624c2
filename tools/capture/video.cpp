// quell-capture's video writer: the frames (I420 or RGB) and the song (PCM) as one Matroska stream
// on the standard input of one ffmpeg, which encodes them beside the video; a second ffmpeg adds
// the metadata and the chapters.
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "timeline/keys.h"
#include "tools/capture/capture.h"

namespace {

// ---- The encoder ----
// The default: an MP4 of H.264 in I420 and AAC.
const char* const kPreset = "ultrafast";  // x264's preset
const char* const kQuality = "16";        // x264's constant rate factor (lower: better and larger)
const char* const kAudioRate = "256k";    // AAC bit rate, bit/s
const char* const kAudioCoder = "fast";   // ffmpeg's AAC coder: "fast" takes half the time of its default
// The archive: a Matroska file of H.264 in RGB at quantiser 0, which is lossless, and FLAC. FFV1
// keeps the same frames 1.4 times larger and twice as slow; x264's ultrafast 1.5 times larger.
const char* const kArchivePreset = "superfast";  // x264's preset: the size against the time

bool encoding = false;      // a video is being made: videoStart succeeded and videoFinish has not run
VideoJob job;               // the video being made
ProgramId encoderPid = -1;  // the encoding ffmpeg; -1 once waited for

// ---- Chapters ----
struct Chapter {
    int64_t frame;     // its first frame
    const char* name;  // the timeline entry's scene name
};
std::vector<Chapter> chapters;  // in the order of their frames; room for kTimelineLength from the start

// ---- The Matroska stream ----
// Every element is its ID, its size as an 8-byte number (0x01, then 7 bytes big-endian) and its
// content; the segment's size is left unknown, as in a live stream. Each frame and each piece of
// the song is a cluster of its own holding one simple block at the cluster's timestamp.
constexpr uint64_t kTimestampNs = 1000;  // timestamp unit: 1 us
constexpr int kVideoTrack = 1;           // track number of the frames
constexpr int kAudioTrack = 2;           // track number of the song
// Cluster ID and size, Timestamp ID, size and value, SimpleBlock ID and size, then the block's
// track number (1 byte), relative timestamp (2) and flags (1).
constexpr size_t kBlockHeader = 4 + 8 + 1 + 8 + 8 + 1 + 8 + 4;
constexpr uint32_t kAudioBlockFrames = 4096;  // most stereo frames in one block of the song

int framePipe = -1;              // write end of ffmpeg's standard input; -1 once closed
uint64_t songFrames = 0;         // stereo frames of the song handed over
std::vector<uint8_t> songBlock;  // kBlockHeader bytes, then up to kAudioBlockFrames frames, little-endian

// ---- The sender ----
// The show's thread hands each frame (its indices and palette) and each block of the song to a
// second thread, which converts the frames and writes the stream to ffmpeg: drawing the next frame
// overlaps converting and sending this one.
constexpr int kFrameSlots = 4;               // frames handed over and not yet sent, at most
constexpr size_t kSongRingBytes = 1u << 20;  // song blocks handed over and not yet sent, at most, bytes

struct FrameSlot {
    std::vector<uint8_t> pixels;  // kDisplayWidth x kDisplayHeight palette indices
    HardwareColour palette[256];  // the palette in force
    uint64_t songBefore = 0;      // song bytes handed over before this frame
};

FrameSlot frameSlots[kFrameSlots];     // frame n in slot n % kFrameSlots
std::vector<uint8_t> songRing;         // the song blocks, byte n at n % kSongRingBytes
std::vector<uint8_t> frameBlock;       // the sender's frame: kBlockHeader bytes, then the I420 or RGB frame
std::mutex handOver;                   // guards the counts below
std::condition_variable handedOrSent;  // a count below moved
int64_t framesHanded = 0;              // frames put into their slots
int64_t framesSent = 0;                // frames written (or dropped after a failure)
uint64_t songHanded = 0;               // song bytes put into the ring
uint64_t songSent = 0;                 // song bytes written (or dropped after a failure)
bool handingDone = false;              // nothing more comes: the sender ends once it has sent all
bool abandoned = false;                // the sender ends at once
std::atomic<int> sendError{0};         // errno of the first write ffmpeg did not take; 0 while it took all
std::thread sender;                    // runs sendLoop while a video is being made

void putId(std::vector<uint8_t>& out, uint32_t id)
{
    for (int shift = id > 0xFFFFFF ? 24 : id > 0xFFFF ? 16 : id > 0xFF ? 8 : 0; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(id >> shift));
}

// `value` in `bytes` bytes, most significant first; gives the place after them.
uint8_t* putBig(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        *at++ = static_cast<uint8_t>(value >> (8 * i));
    return at;
}

// An element's size as an 8-byte number: the length marker 0x01, then 7 bytes.
uint8_t* putSize(uint8_t* at, uint64_t size)
{
    *at++ = 0x01;
    return putBig(at, size, 7);
}

void putElement(std::vector<uint8_t>& out, uint32_t id, const std::vector<uint8_t>& content)
{
    putId(out, id);
    uint8_t size[8];
    putSize(size, content.size());
    out.insert(out.end(), size, size + 8);
    out.insert(out.end(), content.begin(), content.end());
}

void putUnsigned(std::vector<uint8_t>& out, uint32_t id, uint64_t value)
{
    std::vector<uint8_t> bytes(8);
    putBig(bytes.data(), value, 8);
    putElement(out, id, bytes);
}

void putText(std::vector<uint8_t>& out, uint32_t id, const char* text)
{
    putElement(out, id, std::vector<uint8_t>(text, text + std::strlen(text)));
}

void putDouble(std::vector<uint8_t>& out, uint32_t id, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putUnsigned(out, id, bits);
}

// The EBML header, the start of the segment and its Info and Tracks: everything before the first cluster.
std::vector<uint8_t> streamHeader(int width, int height, int fps, bool rgb)
{
    std::vector<uint8_t> ebml, info, video, picture, audio, sound, tracks, out;
    const std::vector<uint8_t> fourCC =
        rgb ? std::vector<uint8_t>{'R', 'G', 'B', 24} : std::vector<uint8_t>{'I', '4', '2', '0'};
    putUnsigned(ebml, 0x4286, 1);       // EBMLVersion
    putUnsigned(ebml, 0x42F7, 1);       // EBMLReadVersion
    putUnsigned(ebml, 0x42F2, 4);       // EBMLMaxIDLength
    putUnsigned(ebml, 0x42F3, 8);       // EBMLMaxSizeLength
    putText(ebml, 0x4282, "matroska");  // DocType
    putUnsigned(ebml, 0x4287, 4);       // DocTypeVersion
    putUnsigned(ebml, 0x4285, 2);       // DocTypeReadVersion
    putElement(out, 0x1A45DFA3, ebml);  // EBML
    putId(out, 0x18538067);             // Segment, of unknown size
    out.insert(out.end(), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    putUnsigned(info, 0x2AD7B1, kTimestampNs);  // TimestampScale
    putText(info, 0x4D80, "quell-capture");     // MuxingApp
    putText(info, 0x5741, "quell-capture");     // WritingApp
    putElement(out, 0x1549A966, info);          // Info

    putUnsigned(video, 0xD7, kVideoTrack);                      // TrackNumber
    putUnsigned(video, 0x73C5, kVideoTrack);                    // TrackUID
    putUnsigned(video, 0x83, 1);                                // TrackType: video
    putUnsigned(video, 0x9C, 0);                                // FlagLacing: none
    putText(video, 0x86, "V_UNCOMPRESSED");                     // CodecID
    putUnsigned(video, 0x23E383, 1000000000ull / fps);          // DefaultDuration, ns
    putUnsigned(picture, 0xB0, static_cast<uint64_t>(width));   // PixelWidth
    putUnsigned(picture, 0xBA, static_cast<uint64_t>(height));  // PixelHeight
    putElement(picture, 0x2EB524, fourCC);                      // ColourSpace: the pixel format's FourCC
    putElement(video, 0xE0, picture);                           // Video
    putUnsigned(audio, 0xD7, kAudioTrack);                      // TrackNumber
    putUnsigned(audio, 0x73C5, kAudioTrack);                    // TrackUID
    putUnsigned(audio, 0x83, 2);                                // TrackType: audio
    putUnsigned(audio, 0x9C, 0);                                // FlagLacing: none
    putText(audio, 0x86, "A_PCM/INT/LIT");                      // CodecID: little-endian integers
    putDouble(sound, 0xB5, kMusicSampleRate);                   // SamplingFrequency
    putUnsigned(sound, 0x9F, 2);                                // Channels
    putUnsigned(sound, 0x6264, 16);                             // BitDepth
    putElement(audio, 0xE1, sound);                             // Audio
    putElement(tracks, 0xAE, video);                            // TrackEntry
    putElement(tracks, 0xAE, audio);                            // TrackEntry
    putElement(out, 0x1654AE6B, tracks);                        // Tracks
    return out;
}

// Fills the kBlockHeader bytes in front of `payload` bytes: a cluster at `timestamp` (us) holding
// one key-frame block of the track.
void putBlockHeader(uint8_t* at, int track, uint64_t timestamp, size_t payload)
{
    const uint64_t blockSize = 4 + payload;
    at = putBig(at, 0x1F43B675, 4);  // Cluster
    at = putSize(at, 1 + 8 + 8 + 1 + 8 + blockSize);
    *at++ = 0xE7;  // Timestamp
    at = putSize(at, 8);
    at = putBig(at, timestamp, 8);
    *at++ = 0xA3;  // SimpleBlock
    at = putSize(at, blockSize);
    *at++ = static_cast<uint8_t>(0x80 | track);  // the track number as a 1-byte number
    *at++ = 0;                                   // timestamp relative to the cluster's, 2 bytes
    *at++ = 0;
    *at = 0x80;  // flags: a key frame
}

// Sends bytes to ffmpeg; after the first failure nothing more, and sendError says why.
void send(const uint8_t* bytes, size_t size)
{
    int error = 0;
    if (sendError == 0 && size > 0 && !writeAll(framePipe, bytes, size, &error))
        sendError = error != 0 ? error : EIO;
}

// The sender: the song up to each frame, then the frame, in the order they were handed over.
void sendLoop()
{
    std::unique_lock<std::mutex> guard(handOver);
    for (;;) {
        handedOrSent.wait(guard, [] { return framesSent < framesHanded || songSent < songHanded || handingDone; });
        if (abandoned)
            return;
        const bool frame = framesSent < framesHanded;
        if (!frame && songSent == songHanded)
            return;  // all is sent, and nothing more comes
        const int64_t n = framesSent;
        const FrameSlot& slot = frameSlots[n % kFrameSlots];
        const uint64_t from = songSent, to = frame ? slot.songBefore : songHanded;
        guard.unlock();
        // The ring's bytes [from, to), in two pieces where they wrap.
        const size_t start = from % kSongRingBytes, size = to - from;
        const size_t first = size < kSongRingBytes - start ? size : kSongRingBytes - start;
        send(songRing.data() + start, first);
        send(songRing.data(), size - first);
        if (frame && sendError == 0) {
            uint8_t* picture = frameBlock.data() + kBlockHeader;
            if (job.quality == VideoQuality::archive)
                convertFrameRgb(slot.pixels.data(), kDisplayWidth, slot.palette, job.scale, picture);
            else
                convertFrameI420(slot.pixels.data(), kDisplayWidth, slot.palette, job.scale, picture);
            // Frame n at n x 10^6 / fps us, rounded down.
            putBlockHeader(frameBlock.data(), kVideoTrack, static_cast<uint64_t>(n) * 1000000 / job.fps,
                           frameBlock.size() - kBlockHeader);
            send(frameBlock.data(), frameBlock.size());
        }
        guard.lock();
        songSent = to;
        framesSent += frame ? 1 : 0;
        handedOrSent.notify_all();
    }
}

// Ends the sender: once it has sent everything handed over, or at once when `abandon`.
void stopSender(bool abandon)
{
    if (!sender.joinable())
        return;
    {
        const std::lock_guard<std::mutex> guard(handOver);
        handingDone = true;
        abandoned = abandon;
    }
    handedOrSent.notify_all();
    sender.join();
}

// Stops the encoder (at once when `abandon`, else once it has encoded what it was given).
int stopEncoder(bool abandon)
{
    // A sender blocked on a full pipe goes on once the encoder has ended and the write fails.
    if (abandon && encoderPid >= 0)
        stopProgram(encoderPid);
    stopSender(abandon);
    if (framePipe >= 0) {
        closeInput(framePipe);
        framePipe = -1;
    }
    if (encoderPid < 0)
        return 0;
    const int status = waitProgram(encoderPid);
    encoderPid = -1;
    return status;
}

std::string ffmpegFailure(const std::string& what, int status)
{
    return what + ": " + describeStatus(status) +
           (status != -1 && programExited(status) ? " (ffmpeg's messages are above)" : "");
}

// The write failed with `failure` (an errno), and the encoder ended with `status`.
std::string stoppedTaking(int failure, int status)
{
    return failure == EPIPE
               ? ffmpegFailure("ffmpeg stopped taking frames", status)
               : std::string("ffmpeg stopped taking frames: ") + std::strerror(failure) + ", " + describeStatus(status);
}

// ---- The metadata ----
// Text with FFMETADATA's special characters behind a backslash.
std::string metadataText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n')
            out += '\\';
        out += c;
    }
    return out;
}

// The metadata file of the second pass: the show's title, group, year and a comment naming this
// program's version, then a chapter per timeline entry, each until the next one's start (the last
// until the end of the frames), in frames.
bool writeMetadata(int64_t frames, std::string& error)
{
    std::FILE* file = openFile(job.metadataPath, "wb");
    if (file == nullptr) {
        error = std::string("cannot write its chapters beside it: ") + std::strerror(errno);
        return false;
    }
    const int width = kDisplayWidth * job.scale, height = kDisplayHeight * job.scale;
    const std::string comment = std::string("captured by quell-capture ") + kProgramVersion + " at " +
                                std::to_string(job.fps) + " fps, " + std::to_string(width) + " x " +
                                std::to_string(height) + (job.quality == VideoQuality::archive ? ", lossless" : "");
    std::string text = ";FFMETADATA1\ntitle=" + metadataText(kShowTitle) + "\nartist=" + metadataText(kShowArtist) +
                       "\ndate=" + std::to_string(kShowYear) + "\ncomment=" + metadataText(comment) + "\n";
    for (size_t i = 0; i < chapters.size(); ++i) {
        const int64_t end = i + 1 < chapters.size() ? chapters[i + 1].frame : frames;
        text += "[CHAPTER]\nTIMEBASE=1/" + std::to_string(job.fps) + "\nSTART=" + std::to_string(chapters[i].frame) +
                "\nEND=" + std::to_string(end) + "\ntitle=" + metadataText(chapters[i].name) + "\n";
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int failure = errno;
    if (std::fclose(file) != 0 || !written) {
        error = std::string("cannot write its chapters beside it: ") + std::strerror(written ? errno : failure);
        return false;
    }
    return true;
}

// The second pass: the encode's streams copied as they are, with the metadata and chapters, into
// the video's temporary file; an MP4 gets its index at the front for playing as it loads.
bool addMetadata(std::string& error)
{
    const std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        error = "ffmpeg" + programMissing("ffmpeg");
        return false;
    }
    std::vector<std::string> args{ffmpeg, "-nostdin", "-v", "error", "-y"};
    args.insert(args.end(), {"-i", job.encodedPath});                       // the encode
    args.insert(args.end(), {"-f", "ffmetadata", "-i", job.metadataPath});  // its tags and chapters
    args.insert(args.end(), {"-map", "0", "-map_metadata", "1", "-map_chapters", "1", "-c", "copy"});
    if (job.quality == VideoQuality::archive)
        args.insert(args.end(), {"-f", "matroska", job.videoPath});
    else
        args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", job.videoPath});
    ProgramId id = -1;
    if (interruptSignal() == 0 && !spawnProgram(args, &id, nullptr, error))
        return false;
    if (interruptSignal() != 0) {
        // A stop that came before the wait: the copy is not waited for to its end.
        if (id >= 0) {
            stopProgram(id);
            waitProgram(id);
        }
        error = "interrupted";
        return false;
    }
    const int status = waitProgram(id);
    if (status == 0)
        return true;
    error = interruptSignal() != 0 ? "interrupted" : ffmpegFailure("adding the chapters and metadata failed", status);
    return false;
}

}  // namespace

bool videoStart(const VideoJob& video, std::string& error)
{
    const std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) {
        error = "--video needs ffmpeg" + programMissing("ffmpeg");
        return false;
    }
    job = video;
    chapters.clear();
    chapters.reserve(kTimelineLength);
    songFrames = 0;
    framesHanded = framesSent = 0;
    songHanded = songSent = 0;
    handingDone = abandoned = false;
    sendError = 0;
    for (FrameSlot& slot : frameSlots)
        slot.pixels.assign(static_cast<size_t>(kDisplayWidth) * kDisplayHeight, 0);
    songRing.assign(kSongRingBytes, 0);
    songBlock.assign(kBlockHeader + kAudioBlockFrames * 4, 0);
    const bool archive = job.quality == VideoQuality::archive;
    frameBlock.assign(kBlockHeader + (archive ? rgbBytes(job.scale) : i420Bytes(job.scale)), 0);
    // The input's timestamps are exact to 1 us; -r makes the output's frame rate exact. The
    // default's frames are BT.601 in limited range, and the video says so.
    const std::string rate = std::to_string(job.fps);
    std::vector<std::string> args{ffmpeg, "-v", "error", "-y", "-f", "matroska", "-i", "-"};
    if (archive) {
        args.insert(args.end(), {"-c:v", "libx264rgb", "-preset", kArchivePreset, "-qp", "0", "-r", rate});
        args.insert(args.end(), {"-c:a", "flac", "-shortest", "-f", "matroska", job.encodedPath});
    } else {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", kPreset, "-crf", kQuality, "-r", rate});
        args.insert(args.end(), {"-colorspace", "smpte170m", "-color_range", "tv"});
        args.insert(args.end(), {"-c:a", "aac", "-aac_coder", kAudioCoder, "-b:a", kAudioRate});
        args.insert(args.end(), {"-shortest", "-f", "mp4", job.encodedPath});
    }
    if (!spawnProgram(args, &encoderPid, &framePipe, error))
        return false;
    encoding = true;
    const std::vector<uint8_t> header =
        streamHeader(kDisplayWidth * job.scale, kDisplayHeight * job.scale, job.fps, archive);
    send(header.data(), header.size());
    sender = std::thread(sendLoop);
    return true;
}

bool videoFrame(const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, std::string& error)
{
    if (framePipe < 0)
        return true;
    std::unique_lock<std::mutex> guard(handOver);
    handedOrSent.wait(guard, [] { return framesHanded - framesSent < kFrameSlots; });
    FrameSlot& slot = frameSlots[framesHanded % kFrameSlots];
    guard.unlock();
    for (int y = 0; y < kDisplayHeight; ++y)
        std::memcpy(slot.pixels.data() + static_cast<size_t>(y) * kDisplayWidth,
                    pixels + static_cast<ptrdiff_t>(y) * pitch, kDisplayWidth);
    std::memcpy(slot.palette, palette, sizeof slot.palette);
    slot.songBefore = songHanded;
    guard.lock();
    ++framesHanded;
    guard.unlock();
    handedOrSent.notify_all();
    const int failure = sendError;
    if (failure == 0)
        return true;
    if (interruptSignal() != 0)
        return true;  // the run stops at this frame anyway
    error = stoppedTaking(failure, stopEncoder(false));
    return false;
}

void videoAudio(const int16_t* samples, uint32_t frames)
{
    if (framePipe < 0)
        return;
    // The format is little-endian; so is every machine this tool runs on, but don't rely on it.
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t n = frames - done < kAudioBlockFrames ? frames - done : kAudioBlockFrames;
        uint8_t* out = songBlock.data() + kBlockHeader;
        for (uint32_t i = 0; i < n * 2; ++i) {
            const uint16_t v = static_cast<uint16_t>(samples[done * 2 + i]);
            *out++ = static_cast<uint8_t>(v & 0xFF);
            *out++ = static_cast<uint8_t>(v >> 8);
        }
        putBlockHeader(songBlock.data(), kAudioTrack, songFrames * 1000000 / kMusicSampleRate, n * 4);
        const size_t size = kBlockHeader + n * 4;
        std::unique_lock<std::mutex> guard(handOver);
        handedOrSent.wait(guard, [size] { return songHanded + size - songSent <= kSongRingBytes; });
        guard.unlock();
        const size_t start = songHanded % kSongRingBytes;
        const size_t first = size < kSongRingBytes - start ? size : kSongRingBytes - start;
        std::memcpy(songRing.data() + start, songBlock.data(), first);
        std::memcpy(songRing.data(), songBlock.data() + first, size - first);
        guard.lock();
        songHanded += size;
        guard.unlock();
        handedOrSent.notify_all();
        songFrames += n;
        done += n;
    }
}

void videoChapter(int64_t frame, const char* name)
{
    if (encoding)
        chapters.push_back({frame, name});
}

bool videoFinish(bool keep, std::string& error)
{
    if (!encoding)
        return true;
    encoding = false;
    const int64_t frames = framesHanded;
    const int encoded = stopEncoder(!keep);
    if (!keep)
        return true;
    if (sendError != 0 && interruptSignal() == 0) {
        error = stoppedTaking(sendError, encoded);  // in the last frames, after the last look at it
        return false;
    }
    if (encoded != 0) {
        error = interruptSignal() != 0 ? "interrupted" : ffmpegFailure("encoding the video failed", encoded);
        return false;
    }
    return writeMetadata(frames, error) && addMetadata(error);
}
