// Reading and writing the 8-bit PNG files of the art pipeline (grey, paletted and RGB), via libpng.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- Pictures in memory ----
enum class PngKind {
    Grey,     // 8-bit greyscale: one stored value per pixel
    Indexed,  // 8-bit paletted: one palette index per pixel
    Rgb,      // 8-bit RGB: three bytes per pixel (the gallery)
    Other,    // anything else the reader met (named in PngPicture::description)
};

struct PngPicture {
    int width = 0;                                // pixels
    int height = 0;                               // pixels
    PngKind kind = PngKind::Other;                // pixel layout of `pixels`
    std::string description;                      // what the file holds, e.g. "16-bit grey + alpha"
    std::vector<uint8_t> pixels;                  // row-major, 1 byte per pixel (3 for Rgb); empty for Other
    std::vector<std::array<uint8_t, 3>> palette;  // Indexed only: red, green, blue, 0..255
};

// ---- Files ----
constexpr int kPngMaxSide = 8192;  // larger pictures are refused before any pixel is read

// Reads a PNG exactly as stored, without rescaling: an 8-bit grey or paletted file gives its
// bytes; any other layout is reported as Other with its description and no pixels.
// Returns false with a message in `error` if the file cannot be read or is no PNG.
bool readPng(const std::string& path, PngPicture& picture, std::string& error);

// Writes `picture` (Grey, Indexed or Rgb); the same picture always gives the same bytes.
bool writePng(const std::string& path, const PngPicture& picture, std::string& error);

// Writes `bytes` to `path` unless the file already holds exactly these bytes, so that a rerun
// that changes nothing leaves the file's time alone and nothing downstream is rebuilt.
bool writeFileIfChanged(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// Reads a whole file.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
