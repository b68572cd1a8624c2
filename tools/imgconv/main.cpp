// quell-imgconv: checks the source pictures of every asset and writes their stored forms.
//
//   quell-imgconv --out DIR [--stamp FILE] palShared=PATH NAME=PATH ...
//
// Every catalogue name and palShared must be given once. Nothing is written unless every
// source passes; then DIR/<name>.bin holds each asset's data (an AssetBlob's payload), files
// whose bytes did not change keep their time, and the stamp file is touched.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quell-imgconv --out DIR [--stamp FILE] palShared=PATH NAME=PATH ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string outDir, stamp;
    std::map<std::string, std::string> sources;  // asset name -> source file
    std::vector<std::string> errors;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--out" || arg == "--stamp") && i + 1 < argc) {
            (arg == "--out" ? outDir : stamp) = argv[++i];
            continue;
        }
        size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0)
            return usage();
        std::string name = arg.substr(0, eq);
        if (name != kSharedPaletteName && !findAsset(name))
            errors.push_back("imgconv: " + name + " is no asset of the catalogue");
        else if (!sources.emplace(name, arg.substr(eq + 1)).second)
            errors.push_back("imgconv: " + name + " is given twice");
    }
    if (outDir.empty())
        return usage();
    if (!sources.count(kSharedPaletteName))
        errors.push_back(std::string("imgconv: no source for ") + kSharedPaletteName);
    for (const AssetEntry& entry : kCatalogue)
        if (!sources.count(entry.name))
            errors.push_back(std::string("imgconv: no source for ") + entry.name);

    SharedPalette shared{};
    std::map<std::string, std::vector<uint8_t>> stored;  // asset name -> data
    if (errors.empty()) {
        const std::string& path = sources[kSharedPaletteName];
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readFile(path, bytes, error))
            errors.push_back(error);
        else if (parseSharedPalette(path, std::string(bytes.begin(), bytes.end()), shared, errors))
            checkSharedPalette(path, shared, errors);
        stored[kSharedPaletteName] = storedPalette(shared);
    }
    if (errors.empty()) {
        for (const AssetEntry& entry : kCatalogue) {
            const std::string& path = sources[entry.name];
            PngPicture picture;
            std::string error;
            if (!readPng(path, picture, error)) {
                errors.push_back(error);
                continue;
            }
            size_t before = errors.size();
            checkPicture(entry, path, picture, shared, errors);
            if (errors.size() == before)
                stored[entry.name] = storedForm(entry, picture);
        }
    }
    if (!errors.empty()) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "imgconv: %zu problem%s, nothing written\n", errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    for (const auto& [name, bytes] : stored) {
        std::string error;
        if (!writeFileIfChanged(outDir + "/" + name + ".bin", bytes, error)) {
            std::fprintf(stderr, "imgconv: %s\n", error.c_str());
            return 1;
        }
    }
    if (!stamp.empty()) {
        std::FILE* file = std::fopen(stamp.c_str(), "wb");
        if (!file || std::fclose(file) != 0) {
            std::fprintf(stderr, "imgconv: cannot write %s\n", stamp.c_str());
            return 1;
        }
    }
    return 0;
}
