// Writes the songs of the capture test into a folder, one line each on standard output: the file
// name, whether the song comes back to its start (or has a length libopenmpt cannot tell), and the
// length of one pass in seconds (for the last, the capture's cap).
#include <cstdio>
#include <string>

#include "tests/support/test_module.h"

namespace {

struct SongCase {
    const char* file;  // written into the folder
    int orders;        // order positions, 16 rows each
    int speed;         // ticks per row
    int bpm;           // tempo
    int restart;       // order position the song loops to
    int jumpTo;        // -1, or a position jump on the last row of the last order
    const char* kind;  // "returns" to order 0, "goes-on" elsewhere, "unknown" length
};

// One pass plays every order once whichever way the song loops afterwards.
constexpr SongCase kSongs[] = {
    {"returns.xm", 4, 6, 137, 0, -1, "returns"},      // back to order 0: the show's own end; ticks of 875.9 frames
    {"restart.xm", 4, 6, 125, 1, -1, "goes-on"},      // restart position 1
    {"jump.xm", 4, 6, 125, 0, 2, "goes-on"},          // the last row jumps back to order 2
    {"single.xm", 1, 6, 125, 0, -1, "goes-on"},       // one order, looping on itself: the first entry forever
    {"endless.xm", 4, 65535, 125, 0, -1, "unknown"},  // a header speed that libopenmpt gives a length of 0 s
};
constexpr double kUnknownLengthCap = 300;  // seconds the capture plays of a song of unknown length

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const SongCase& c : kSongs) {
        constexpr int kRows = 16;
        testmodule::Song song = testmodule::distinctRowsSong(c.orders, kRows, c.speed, c.bpm);
        song.restart = c.restart;
        if (c.jumpTo >= 0) {
            testmodule::Cell& cell = song.patterns[c.orders - 1].cells[(kRows - 1) * song.channels + 1];
            cell.effect = testmodule::kEffectJump;
            cell.param = static_cast<uint8_t>(c.jumpTo);
        }
        const std::string path = std::string(argv[1]) + "/" + c.file;
        if (!testmodule::writeFile(path, testmodule::buildXm(song))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
        const bool unknown = std::string(c.kind) == "unknown";
        std::printf("%s %s %.6f\n", c.file, c.kind,
                    unknown ? kUnknownLengthCap : c.orders * kRows * c.speed * 2.5 / c.bpm);
    }
    return 0;
}
