// quell-capture's PNG and WAV writers.
#include "tools/capture/capture.h"

#include <png.h>

#include <cerrno>
#include <cstring>

namespace {

// Encodes pictures as PNG and 16-bit stereo samples as WAV, sending the bytes to an OutputFile
// through outputWrite, which keeps a failure in the file's error field. Both PNG writers begin
// with pngStart and then set the point to which libpng jumps back on an error; PngFile frees
// libpng's structures on the way out. A WAV goes through wavOpen, any number of wavWrite calls and
// wavFinish, which replaces the header written at the start, as the length is known only then.
struct PngFile {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile()
    {
        // The info struct can be missing while the write struct exists, when pngStart fails
        // halfway.
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

// libpng's writes go to the output, which keeps the reason of the first that fails.
void pngWrite(png_structp png, png_bytep bytes, png_size_t size)
{
    OutputFile& out = *static_cast<OutputFile*>(png_get_io_ptr(png));
    outputWrite(out, bytes, size);
    // png_error does not return: it jumps to the setjmp of the PNG writer, which ends the encoding
    // at the first failed write.
    if (out.error != 0)
        png_error(png, "write failed");
}

// Given a null flush function, libpng may fall back on its own, which treats the io pointer as a
// FILE; here that pointer is an OutputFile.
void pngFlush(png_structp) {}

bool pngStart(PngFile& p, OutputFile& out, std::string& error)
{
    // With no handlers of ours, libpng reports an error on standard error and jumps to png_jmpbuf,
    // so the caller must call setjmp before it encodes.
    p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    p.info = p.png != nullptr ? png_create_info_struct(p.png) : nullptr;
    if (p.info == nullptr) {
        error = "cannot start a PNG for '" + out.path + "'";
        return false;
    }
    png_set_write_fn(p.png, &out, pngWrite, pngFlush);
    // Frames are many and large: speed over size.
    png_set_compression_level(p.png, 1);
    // Allowing only this filter spares libpng from weighing several for each row.
    png_set_filter(p.png, 0, PNG_FILTER_NONE);
    return true;
}

// A failed write also arrives as a libpng error, so the file's own error is looked at first for
// the real reason.
std::string pngFailure(const OutputFile& out)
{
    return out.error != 0 ? writeFailure(out.path, out.error) : "cannot encode '" + out.path + "'";
}

}  // namespace

// `rgb` holds height rows of width * 3 bytes with no padding between them.
bool writePng(OutputFile& out, const uint8_t* rgb, int width, int height, std::string& error)
{
    PngFile p;
    if (!pngStart(p, out, error))
        return false;
    // Comes back non-zero when libpng fails. Objects with destructors belong above this line, as p
    // does: the jump would skip the destructor of one created below it.
    if (setjmp(png_jmpbuf(p.png))) {
        error = pngFailure(out);
        return false;
    }
    png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p.png, p.info);
    for (int y = 0; y < height; ++y)
        png_write_row(p.png, rgb + static_cast<size_t>(y) * width * 3);
    png_write_end(p.png, nullptr);
    return true;
}

// `pixels` holds one palette index per byte, with rows `pitch` bytes apart, and `palette` must
// have 256 entries. The indices are written as they are, so scaling mixes no colours.
bool writeIndexedPng(OutputFile& out, const uint8_t* pixels, int32_t pitch, const HardwareColour* palette, int scale,
                     std::string& error)
{
    PngFile p;
    if (!pngStart(p, out, error))
        return false;
    // Allocated before setjmp so that it is still freed normally after a libpng error.
    std::vector<uint8_t> row(static_cast<size_t>(kDisplayWidth) * scale);
    if (setjmp(png_jmpbuf(p.png))) {
        error = pngFailure(out);
        return false;
    }
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
    png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(kDisplayWidth * scale),
                 static_cast<png_uint_32>(kDisplayHeight * scale), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(p.png, p.info, colours, 256);
    png_write_info(p.png, p.info);
    for (int y = 0; y < kDisplayHeight; ++y) {
        const uint8_t* src = pixels + static_cast<ptrdiff_t>(y) * pitch;
        // At scale 2 the pixel at x = 3 fills bytes 6 and 7, and the finished row is then written
        // twice.
        for (int x = 0; x < kDisplayWidth; ++x)
            std::memset(row.data() + static_cast<size_t>(x) * scale, src[x], static_cast<size_t>(scale));
        for (int s = 0; s < scale; ++s)
            png_write_row(p.png, row.data());
    }
    png_write_end(p.png, nullptr);
    return true;
}

// `value` as `bytes` little-endian bytes at `at`.
static uint8_t* putLe(uint8_t* at, uint32_t value, int bytes)
{
    // Lowest byte first: 48000 is 0xBB80 and becomes 80 BB 00 00 in four bytes.
    for (int i = 0; i < bytes; ++i)
        *at++ = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    return at;
}

static void wavHeader(OutputFile& out, uint64_t frames)
{
    const uint64_t data = frames * 4;
    const uint32_t dataBytes = data > 0xFFFFFFF0ull ? 0xFFFFFFF0u : static_cast<uint32_t>(data);
    // 12 bytes of RIFF and WAVE, 24 of the fmt chunk and 8 that open the data chunk.
    uint8_t header[44];
    uint8_t* at = header;
    std::memcpy(at, "RIFF", 4);
    at = putLe(at + 4, 36 + dataBytes, 4);
    std::memcpy(at, "WAVEfmt ", 8);
    at = putLe(at + 8, 16, 4);                // fmt chunk size
    at = putLe(at, 1, 2);                     // PCM
    at = putLe(at, 2, 2);                     // channels
    at = putLe(at, kMusicSampleRate, 4);      // frames per second
    at = putLe(at, kMusicSampleRate * 4, 4);  // bytes per second
    at = putLe(at, 4, 2);                     // bytes per frame
    at = putLe(at, 16, 2);                    // bits per sample
    std::memcpy(at, "data", 4);
    putLe(at + 4, dataBytes, 4);
    outputWrite(out, header, sizeof header);
}

bool wavOpen(WavWriter& wav, std::string& error)
{
    if (!outputOpen(wav.out, error))
        return false;
    wav.frames = 0;
    // Holds the place of the final header, so that the samples start at byte 44. A failed write is
    // not reported here but by wavFinish.
    wavHeader(wav.out, 0);
    return true;
}

void wavWrite(WavWriter& wav, const int16_t* samples, uint32_t frames)
{
    if (wav.out.file == nullptr)
        return;
    // The format is little-endian; so is every machine this tool runs on, but don't rely on it.
    uint8_t buffer[4096];
    uint32_t done = 0;
    while (done < frames) {
        // 1024 frames of 4 bytes fill the buffer exactly; 2500 frames go out as 1024, 1024 and
        // 452.
        const uint32_t n = frames - done < 1024 ? frames - done : 1024;
        for (uint32_t i = 0; i < n * 2; ++i) {
            // Unsigned, so that the shift yields the plain high byte: -2 is 0xFFFE and is stored
            // as FE FF.
            const uint16_t v = static_cast<uint16_t>(samples[done * 2 + i]);
            buffer[i * 2] = static_cast<uint8_t>(v & 0xFF);
            buffer[i * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
        outputWrite(wav.out, buffer, n * 4);
        done += n;
    }
    wav.frames += frames;
}

// Succeeds with nothing to do when no file is open; otherwise the file is left open for the
// caller.
bool wavFinish(WavWriter& wav, std::string& error)
{
    if (wav.out.file == nullptr)
        return true;
    // Skipped after an earlier failure, whose reason would otherwise be replaced.
    if (wav.out.error == 0 && std::fseek(wav.out.file, 0, SEEK_SET) != 0)
        wav.out.error = errno;
    wavHeader(wav.out, wav.frames);
    if (wav.out.error != 0) {
        error = writeFailure(wav.out.path, wav.out.error);
        return false;
    }
    return true;
}
