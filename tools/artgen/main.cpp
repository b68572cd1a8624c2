// quell-artgen: draws every picture of the show and palShared, deterministically, as source files.
//
//   quell-artgen OUTDIR
//
// Writes OUTDIR/<name>.png for each catalogue entry and OUTDIR/palShared.txt.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "../imgconv/convert.h"
#include "art.h"
#include "text.h"

// Runs in a fixed order: art setup, the palette text, then one PNG per catalogue entry. The first
// failure ends the run with status 1, leaving the files already written in place; status 2 is kept
// for wrong usage.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quell-artgen OUTDIR\n");
        return 2;
    }
    std::string outDir = argv[1];
    std::string error;
    std::error_code made;
    // This overload reports a failure through `made` instead of throwing.
    std::filesystem::create_directories(outDir, made);
    if (!initArt(error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    SharedPalette shared = makeSharedPalette();
    std::string text = sharedPaletteText(shared);
    if (!writeFileIfChanged(outDir + "/palShared.txt", std::vector<uint8_t>(text.begin(), text.end()), error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    // Every entry gets the same `shared` that palShared.txt was written from, so sprite pixel
    // indices and that file agree.
    for (const AssetEntry& entry : kCatalogue) {
        PngPicture picture = drawAsset(entry, shared);
        if (!writePng(outDir + "/" + entry.name + ".png", picture, error)) {
            std::fprintf(stderr, "artgen: %s\n", error.c_str());
            return 1;
        }
    }
    closeFonts();
    return 0;
}
