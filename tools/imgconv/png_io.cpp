// PNG reading and writing with libpng's classic interface, and byte-exact file helpers.
#include "png_io.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// Turns PNG files into PngPicture values and back, and moves whole files between disk and byte
// vectors. The public functions own every C++ object and open file, and hand pointers to the inner
// libpng functions, because a libpng error leaves those by longjmp with its text in a shared
// ErrorSink. Reading goes from a signature check through the header to the pixels, and stops after
// the header for layouts other than 8-bit grey or paletted. Writing encodes into memory first,
// then replaces the target only if its bytes differ.
struct ErrorSink {
    char message[256];  // libpng's last error text
};

// libpng requires an error handler not to return, so this one jumps to the setjmp of the read or
// write function that is running. The text is copied first and cut to 255 characters if longer.
void pngError(png_structp png, png_const_charp text)
{
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", text);
    png_longjmp(png, 1);
}

// Warnings are dropped: a file that only draws warnings still counts as readable.
void pngWarning(png_structp, png_const_charp) {}

const char* colourTypeName(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "grey + alpha";
    case PNG_COLOR_TYPE_PALETTE:
        return "paletted";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGBA";
    default:
        return "unknown colour type";
    }
}

// The libpng part of readPng. No C++ object with a destructor lives in this frame, since an
// error leaves it by longjmp; the row pointers belong to the caller.
bool readPngFile(std::FILE* file, PngPicture* picture, std::vector<png_bytep>* rows, ErrorSink* sink)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, pngError, pngWarning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Every later libpng error resumes here with a nonzero setjmp result, so this branch is the
    // one cleanup for all the calls below. The destroy call also accepts a null info.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Must precede png_read_info, which checks the header's size against these limits. A side of
    // 8192 passes and 8193 is an error, so the pixel buffer below never exceeds 8192 x 8192 bytes.
    png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
    png_init_io(png, file);
    png_read_info(png, info);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    int depth = png_get_bit_depth(png, info);
    int colourType = png_get_color_type(png, info);
    char text[64];
    std::snprintf(text, sizeof text, "%d-bit %s", depth, colourTypeName(colourType));
    picture->description = text;
    if (depth == 8 && colourType == PNG_COLOR_TYPE_GRAY)
        picture->kind = PngKind::Grey;
    else if (depth == 8 && colourType == PNG_COLOR_TYPE_PALETTE)
        picture->kind = PngKind::Indexed;
    else
        picture->kind = PngKind::Other;
    // Still a success: the caller gets size and description but no pixels, and has to look at the
    // kind. An 8-bit RGB file ends here too, so what writePng stores as Rgb does not come back as
    // Rgb.
    if (picture->kind == PngKind::Other) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    if (picture->kind == PngKind::Indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        // The entries belong to libpng and go away with the read struct, hence the copy. The
        // palette takes the file's own count, which may be below 256.
        if (png_get_PLTE(png, info, &entries, &count) & PNG_INFO_PLTE) {
            picture->palette.resize(count);
            for (int i = 0; i < count; ++i)
                picture->palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
        }
    }
    // Has to be set before png_read_update_info, which fixes the row layout for the reading that
    // follows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture->pixels.assign(static_cast<size_t>(picture->width) * picture->height, 0);
    // One call for the whole image, so that interlaced files are read too.
    rows->resize(picture->height);
    // At 8 bits and one channel a row is exactly width bytes: with width 640, row 2 starts at byte
    // 1280. The pointers go straight into pixels, which must not be resized until the image is
    // read.
    for (int y = 0; y < picture->height; ++y)
        (*rows)[y] = picture->pixels.data() + static_cast<size_t>(y) * picture->width;
    png_read_image(png, rows->data());
    // Reads the chunks after the image data, so a file cut off behind its last pixel is still
    // reported as damaged.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Memory needs no flush, but a null function would make libpng install its default, which treats
// the io pointer as a FILE.
void flushNothing(png_structp) {}

// The libpng part of writePng, into memory; same rule about destructors as readPngFile.
bool writePngBytes(std::vector<uint8_t>* bytes, const PngPicture* picture, ErrorSink* sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, pngError, pngWarning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, appendBytes, flushNothing);
    int colourType = picture->kind == PngKind::Grey      ? PNG_COLOR_TYPE_GRAY
                     : picture->kind == PngKind::Indexed ? PNG_COLOR_TYPE_PALETTE
                                                         : PNG_COLOR_TYPE_RGB;
    int bytesPerPixel = picture->kind == PngKind::Rgb ? 3 : 1;
    png_set_IHDR(png, info, picture->width, picture->height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A plain array, as no destructor may be pending when an error jumps out. Palette entries past
    // the 256th are not written.
    png_color entries[256];
    if (picture->kind == PngKind::Indexed) {
        int count = std::min(static_cast<int>(picture->palette.size()), 256);
        for (int i = 0; i < count; ++i)
            entries[i] = {picture->palette[i][0], picture->palette[i][1], picture->palette[i][2]};
        png_set_PLTE(png, info, entries, count);
    }
    png_write_info(png, info);
    // The row stride follows the kind: for an Rgb picture 1304 wide, row 2 starts at byte 2 x 1304
    // x 3 = 7824.
    for (int y = 0; y < picture->height; ++y)
        png_write_row(png, picture->pixels.data() + static_cast<size_t>(y) * picture->width * bytesPerPixel);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// If the file cannot be opened, bytes keeps its old content; after a read error it holds the part
// read so far.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart, and
    // it must be asked before the close.
    bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

bool readPng(const std::string& path, PngPicture& picture, std::string& error)
{
    picture = PngPicture{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    uint8_t signature[8] = {};
    bool isPng = std::fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0;
    if (!isPng) {
        std::fclose(file);
        error = path + ": not a PNG file";
        return false;
    }
    // libpng is not told that the signature was consumed, so it expects to read those 8 bytes
    // itself.
    std::rewind(file);
    ErrorSink sink{};
    std::vector<png_bytep> rows;
    bool ok = readPngFile(file, &picture, &rows, &sink);
    std::fclose(file);
    if (!ok) {
        // Drops a half-filled picture, so a failed read leaves only default values.
        picture = PngPicture{};
        error = path + ": damaged PNG: " + sink.message;
    }
    return ok;
}

bool writePng(const std::string& path, const PngPicture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    ErrorSink sink{};
    if (!writePngBytes(&bytes, &picture, &sink)) {
        error = path + ": cannot encode PNG: " + sink.message;
        return false;
    }
    return writeFileIfChanged(path, bytes, error);
}

bool writeFileIfChanged(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<uint8_t> old;
    std::string ignored;
    // A missing or unreadable target is no error here; it just counts as different and gets
    // written.
    if (readFile(path, old, ignored) && old == bytes)
        return true;
    // The bytes go to a neighbouring file that is then renamed over the target, so a failed write
    // does not leave a truncated target.
    std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = temporary + ": cannot create: " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; it also reports errors that
    // appear only when buffered data is flushed.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        error = path + ": cannot write: " + std::strerror(errno);
    }
    return ok;
}
