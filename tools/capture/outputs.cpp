// quell-capture's PNG and WAV writers.
#include "tools/capture/capture.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace {

// Writes RGB and palette images as PNG files, and streams 16-bit stereo samples into a WAV file.
// Both PNG writers share one path: pngStart opens the file and libpng's state into a PngFile, the
// writer sends header and rows, pngFinish checks the output, and the PngFile destructor releases
// everything on each return. The WAV side runs wavOpen, any number of wavWrite calls, then
// wavClose, which must come last because only then is the length in the header right.
struct PngFile {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile()
    {
        // pngStart can fail halfway, so each handle is tested; libpng takes a null info pointer
        // when only the write struct exists.
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (file != nullptr)
            std::fclose(file);
    }
};

bool pngStart(PngFile& p, const std::string& path, std::string& error)
{
    p.file = std::fopen(path.c_str(), "wb");
    if (p.file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // info stays null when png is null, so the one test below covers both failures.
    p.info = p.png != nullptr ? png_create_info_struct(p.png) : nullptr;
    if (p.info == nullptr) {
        error = "cannot start a PNG for " + path;
        return false;
    }
    png_init_io(p.png, p.file);
    // Frames are many and large: speed over size.
    png_set_compression_level(p.png, 1);
    png_set_filter(p.png, 0, PNG_FILTER_NONE);
    return true;
}

bool pngFinish(PngFile& p, const std::string& path, std::string& error)
{
    // The destructor drops the result of fclose, so buffered bytes are forced out here, while a
    // full disk can still be reported.
    if (std::fflush(p.file) != 0 || std::ferror(p.file)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error)
{
    PngFile p;
    if (!pngStart(p, path, error))
        return false;
    // pngStart installs no error handler, so libpng reports a failure by jumping back to this
    // point, where setjmp then returns nonzero. It must be set before the header and row calls
    // below.
    if (setjmp(png_jmpbuf(p.png))) {
        error = "cannot encode " + path;
        return false;
    }
    png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p.png, p.info);
    // Rows are packed with no padding, width * 3 bytes each. The size_t cast keeps the offset from
    // overflowing int on a large image.
    for (int y = 0; y < height; ++y)
        png_write_row(p.png, rgb + static_cast<size_t>(y) * width * 3);
    png_write_end(p.png, nullptr);
    return pngFinish(p, path, error);
}

bool writeIndexedPng(const std::string& path, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette,
                     int scale, std::string& error)
{
    PngFile p;
    if (!pngStart(p, path, error))
        return false;
    // Built before setjmp, so a jump back from libpng finds it alive and the return frees it as
    // usual.
    std::vector<uint8_t> row(static_cast<size_t>(kDisplayWidth) * scale);
    if (setjmp(png_jmpbuf(p.png))) {
        error = "cannot encode " + path;
        return false;
    }
    // The caller's palette must hold 256 entries, as all are copied whether or not the frame uses
    // them.
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
    png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(kDisplayWidth * scale),
                 static_cast<png_uint_32>(kDisplayHeight * scale), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(p.png, p.info, colours, 256);
    png_write_info(p.png, p.info);
    // Each source pixel becomes a scale by scale block. At scale 2, pixel 5 fills bytes 10 and 11
    // of the row, and the row is written twice. Source rows are pitch bytes apart, which need not
    // equal the width.
    for (int y = 0; y < kDisplayHeight; ++y) {
        const uint8_t* src = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < kDisplayWidth; ++x)
            std::memset(row.data() + static_cast<size_t>(x) * scale, src[x], static_cast<size_t>(scale));
        for (int s = 0; s < scale; ++s)
            png_write_row(p.png, row.data());
    }
    png_write_end(p.png, nullptr);
    return pngFinish(p, path, error);
}

// Writes the lowest byte first whatever the machine's own order: 48000 (0xBB80) in 4 bytes gives
// 80 BB 00 00.
static void putLe(std::FILE* f, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
}

// Comes to 44 bytes whatever the frame count, which is what lets wavClose write it again over the
// first one without touching the samples.
static void wavHeader(std::FILE* f, uint64_t frames)
{
    const uint64_t data = frames * 4;
    const uint32_t dataBytes = data > 0xFFFFFFF0ull ? 0xFFFFFFF0u : static_cast<uint32_t>(data);
    std::fwrite("RIFF", 1, 4, f);
    // This size leaves out the 8 bytes up to and including itself: 44 - 8 = 36, plus the samples.
    putLe(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putLe(f, 16, 4);                    // fmt chunk size
    putLe(f, 1, 2);                     // PCM
    putLe(f, 2, 2);                     // channels
    putLe(f, kMusicSampleRate, 4);      // frames per second
    putLe(f, kMusicSampleRate * 4, 4);  // bytes per second
    putLe(f, 4, 2);                     // bytes per frame
    putLe(f, 16, 2);                    // bits per sample
    std::fwrite("data", 1, 4, f);
    putLe(f, dataBytes, 4);
}

bool wavOpen(WavWriter& wav, const std::string& path, std::string& error)
{
    wav.file = std::fopen(path.c_str(), "wb");
    if (wav.file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    wav.frames = 0;
    // Holds the place with a length of zero until wavClose knows the real one.
    wavHeader(wav.file, 0);
    return true;
}

void wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames)
{
    if (wav.file == nullptr)
        return;
    // The format is little-endian; so is every machine this tool runs on, but don't rely on it.
    uint8_t buffer[4096];
    uint32_t done = 0;
    while (done < frames) {
        // 1024 frames of two 2-byte samples fill the 4096-byte buffer exactly.
        const uint32_t n = frames - done < 1024 ? frames - done : 1024;
        for (uint32_t i = 0; i < n * 2; ++i) {
            // Going through unsigned keeps the bit pattern and makes the shift plain: -2 becomes
            // 0xFFFE, stored as FE FF.
            const uint16_t v = static_cast<uint16_t>(samples[done * 2 + i]);
            buffer[i * 2] = static_cast<uint8_t>(v & 0xFF);
            buffer[i * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
        // A failed write is not reported here; it leaves the stream's error flag set, which
        // wavClose reads.
        std::fwrite(buffer, 1, n * 4, wav.file);
        done += n;
    }
    wav.frames += frames;
}

bool wavClose(WavWriter& wav, std::string& error)
{
    if (wav.file == nullptr)
        return true;
    // fseek leaves the error flag alone, where rewind would clear it and hide an earlier failed
    // write.
    std::fseek(wav.file, 0, SEEK_SET);
    wavHeader(wav.file, wav.frames);
    const bool ok = std::ferror(wav.file) == 0;
    // fclose stands first in the test so that the file is closed even when ok is already false.
    if (std::fclose(wav.file) != 0 || !ok) {
        error = "cannot finish the WAV file";
        wav.file = nullptr;
        return false;
    }
    wav.file = nullptr;
    return true;
}
