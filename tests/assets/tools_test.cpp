// The two art tools as the build runs them: the generator's determinism, the converter's verdicts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "convert.h"

namespace fs = std::filesystem;

namespace {

// Runs the two art tools as child processes and judges them by exit status, error text and the
// files they leave. Each test takes emptied folders from scratch(), all under one root named after
// the process id, so test programs running side by side keep apart. The root goes when the static
// cleanup object is destroyed at exit. The converter tests take a full argument string from
// sourcesFrom() and, to provoke a refusal, change one source in it.
fs::path scratchRoot() { return fs::temp_directory_path() / ("quell-tools-test-" + std::to_string(getpid())); }

// Removes this process's scratch folders when the tests are done.
struct ScratchCleanup {
    ~ScratchCleanup()
    {
        // With an error_code remove_all reports trouble instead of throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(scratchRoot(), ignored);
    }
} scratchCleanup;

fs::path scratch(const std::string& name)
{
    fs::path dir = scratchRoot() / name;
    // Leftovers would upset the tests that count files or expect an empty folder. A folder that is
    // not there yet is no error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs a command; returns its exit status and what it wrote to standard error.
int run(const std::string& command, std::string& errors)
{
    // One log name serves the whole process, so calls must follow one another. It lies beside the
    // scratch root, which need not exist yet.
    fs::path log = fs::temp_directory_path() / ("quell-tools-test-" + std::to_string(getpid()) + ".log");
    int status = std::system((command + " 2>" + log.string()).c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    errors = text.str();
    fs::remove(log);
    // A child ended by a signal has no exit status; -1 matches neither the 0 nor the 1 the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> contents(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // A fatal ASSERT needs a function returning void, so a failed read is recorded here and the
    // test goes on.
    EXPECT_TRUE(readFile(path.string(), bytes, error)) << error;
    return bytes;
}

// The converter's arguments for every asset from one folder of sources.
std::string sourcesFrom(const fs::path& dir)
{
    std::string args = std::string(" palShared=") + (dir / "palShared.txt").string();
    for (const AssetEntry& entry : kCatalogue)
        args += std::string(" ") + entry.name + "=" + (dir / (std::string(entry.name) + ".png")).string();
    return args;
}

// The generator's pictures as the build drew them; the tests only read them.
fs::path generated() { return QUELL_ASSET_GEN_DIR; }

TEST(ArtGenerator, TwoRunsGiveTheSameBytes)
{
    fs::path first = scratch("first"), second = scratch("second");
    std::string errors;
    ASSERT_EQ(run(std::string(QUELL_ARTGEN) + " " + first.string(), errors), 0) << errors;
    ASSERT_EQ(run(std::string(QUELL_ARTGEN) + " " + second.string(), errors), 0) << errors;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(first)) {
        fs::path other = second / entry.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        EXPECT_TRUE(contents(entry.path()) == contents(other)) << entry.path().filename();
        ++files;
    }
    // Every picture of the catalogue and palShared.
    EXPECT_EQ(files, static_cast<size_t>(kCatalogueSize) + 1);
}

TEST(ArtConverter, ConvertsTheGeneratedArt)
{
    fs::path out = scratch("out");
    std::string errors;
    ASSERT_EQ(run(std::string(QUELL_IMGCONV) + " --out " + out.string() + " --stamp " + (out / "stamp").string() +
                      sourcesFrom(generated()),
                  errors),
              0)
        << errors;
    EXPECT_TRUE(fs::exists(out / "stamp"));
    EXPECT_EQ(fs::file_size(out / "imgTextPanel2.bin"), 34422u);
    EXPECT_EQ(fs::file_size(out / "palShared.bin"), 768u);
    EXPECT_EQ(fs::file_size(out / "rawCornerLogo.bin"), 6360u);
}

TEST(ArtConverter, ABadSourceFailsWithItsNameAndWritesNothing)
{
    fs::path art = scratch("art");
    PngPicture logo = {};
    std::string error;
    ASSERT_TRUE(readPng((generated() / "imgLogo.png").string(), logo, error)) << error;
    // Row 3 times the width, plus column 12; 40 lies above the limit of 31 the message quotes.
    logo.pixels[3 * logo.width + 12] = 40;  // pixel (12, 3)
    fs::path bad = art / "imgLogo.png";
    ASSERT_TRUE(writePng(bad.string(), logo, error)) << error;

    fs::path out = scratch("refused");
    std::string args = sourcesFrom(generated());
    std::string from = "imgLogo=" + (generated() / "imgLogo.png").string();
    // The text must occur exactly as sourcesFrom() wrote it: otherwise find gives npos and replace
    // throws. Only this source is bad.
    args.replace(args.find(from), from.size(), "imgLogo=" + bad.string());
    std::string errors;
    EXPECT_EQ(run(std::string(QUELL_IMGCONV) + " --out " + out.string() + " --stamp " + (out / "stamp").string() + args,
                  errors),
              1);
    EXPECT_NE(errors.find(bad.string() + ": pixel (12, 3) is 40; imgLogo holds intensities 0..31"), std::string::npos)
        << errors;
    EXPECT_TRUE(fs::is_empty(out)) << "the converter wrote files although a source was refused";
}

TEST(ArtConverter, EveryAssetNeedsExactlyOneSource)
{
    fs::path out = scratch("incomplete");
    std::string args = sourcesFrom(generated());
    std::string texBlocks = " texBlocks=" + (generated() / "texBlocks.png").string();
    std::string withoutBlocks = args;
    // The leading space goes too, so the arguments on either side stay parted by one space.
    withoutBlocks.erase(withoutBlocks.find(texBlocks), texBlocks.size());
    struct Case {
        std::string args;
        const char* mention;
    };
    const Case cases[] = {
        {withoutBlocks, "no source for texBlocks"},
        {args + texBlocks, "texBlocks is given twice"},
        {args + " imgNothing=x.png", "imgNothing is no asset of the catalogue"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(run(std::string(QUELL_IMGCONV) + " --out " + out.string() + c.args, errors), 1) << c.mention;
        EXPECT_NE(errors.find(c.mention), std::string::npos) << errors;
    }
    EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
