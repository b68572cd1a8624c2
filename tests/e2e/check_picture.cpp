// Checks a screen grab of the show for its scaling: black bars, whole-multiple blocks or sharp interiors.
//   e2e_check_picture integer|sharp GRAB.rgb SCREEN-W SCREEN-H X Y W H SCALE
// GRAB.rgb: SCREEN-W x SCREEN-H pixels, three bytes each. The picture is expected on the rectangle
// X Y W H, made of 640 x 480 source pixels: integer, each exactly SCALE x SCALE screen pixels of one
// colour; sharp, enlarged SCALE times by nearest and then linearly to W x H, so that every screen
// pixel whose sample falls wholly inside one source pixel has that pixel's one colour, and the
// pixels between blend. Exit 0 when it holds, 1 with the reason otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 480;
constexpr double kMargin = 1.0 / 16;  // of an enlarged pixel: samples this near a tap's edge do not count

struct Grab {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
    uint32_t at(int x, int y) const
    {
        const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 3];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
};

int fail(const char* what, int x, int y)
{
    std::printf("check_picture: %s (at %d, %d)\n", what, x, y);
    return 1;
}

// For each screen column (or row) of the picture, the source pixel whose interior its linear sample
// lies in, or -1 for one that blends two: the sample of output pixel k, in enlarged pixels, is
// (k + 0.5) * enlarged / shown - 0.5, and it lies inside source pixel i when both taps do.
std::vector<int> interiors(int shown, int scale, int sourceSize)
{
    std::vector<int> owner(shown, -1);
    const double enlarged = static_cast<double>(sourceSize) * scale;
    for (int k = 0; k < shown; ++k) {
        double u = (k + 0.5) * enlarged / shown - 0.5;
        if (u < 0)
            u = 0;
        const double first = u - kMargin, last = u + 1 + kMargin;  // the taps' span, with the margin
        const int i = static_cast<int>(first < 0 ? 0 : first) / scale;
        if (static_cast<int>(last) / scale == i && static_cast<int>(first < 0 ? 0 : first) / scale == i)
            owner[k] = i;
    }
    return owner;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: e2e_check_picture integer|sharp GRAB.rgb SCREEN-W SCREEN-H X Y W H SCALE\n");
        return 2;
    }
    const bool integer = std::strcmp(argv[1], "integer") == 0;
    Grab grab;
    grab.width = std::atoi(argv[3]);
    grab.height = std::atoi(argv[4]);
    const int rx = std::atoi(argv[5]), ry = std::atoi(argv[6]), rw = std::atoi(argv[7]), rh = std::atoi(argv[8]);
    const int scale = std::atoi(argv[9]);
    std::ifstream in(argv[2], std::ios::binary);
    grab.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (grab.bytes.size() != static_cast<size_t>(grab.width) * grab.height * 3)
        return fail("the grab has not the screen's size", grab.width, grab.height);

    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            if ((x < rx || x >= rx + rw || y < ry || y >= ry + rh) && grab.at(x, y) != 0)
                return fail("a bar is not black", x, y);

    long differing = 0;  // neighbouring source pixels of different colours: the grab shows a picture
    if (integer) {
        if (rw != kSourceWidth * scale || rh != kSourceHeight * scale)
            return fail("the rectangle is no whole multiple", rw, rh);
        for (int j = 0; j < kSourceHeight; ++j)
            for (int i = 0; i < kSourceWidth; ++i) {
                const uint32_t colour = grab.at(rx + i * scale, ry + j * scale);
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        if (grab.at(rx + i * scale + dx, ry + j * scale + dy) != colour)
                            return fail("a source pixel is not one colour", rx + i * scale + dx, ry + j * scale + dy);
                if (i > 0 && grab.at(rx + (i - 1) * scale, ry + j * scale) != colour)
                    ++differing;
            }
    } else {
        const std::vector<int> columns = interiors(rw, scale, kSourceWidth);
        const std::vector<int> rows = interiors(rh, scale, kSourceHeight);
        // The colour of each source pixel's interior, and whether it has been seen.
        std::vector<uint32_t> colour(static_cast<size_t>(kSourceWidth) * kSourceHeight);
        std::vector<uint8_t> seen(colour.size(), 0);
        long compared = 0;
        for (int y = 0; y < rh; ++y) {
            if (rows[y] < 0)
                continue;
            for (int x = 0; x < rw; ++x) {
                if (columns[x] < 0)
                    continue;
                const size_t source = static_cast<size_t>(rows[y]) * kSourceWidth + columns[x];
                const uint32_t here = grab.at(rx + x, ry + y);
                if (!seen[source]) {
                    seen[source] = 1;
                    colour[source] = here;
                } else if (colour[source] != here) {
                    return fail("a source pixel's interior is not one colour", rx + x, ry + y);
                } else {
                    ++compared;
                }
            }
        }
        // Between the interiors of two different colours the picture blends: some pixel there has
        // neither colour (nearest scaling would give one of them).
        long blended = 0;
        for (int y = 0; y < rh; ++y) {
            if (rows[y] < 0)
                continue;
            for (int x = 1; x + 1 < rw; ++x) {
                if (columns[x] >= 0 || columns[x - 1] < 0 || columns[x + 1] < 0 || columns[x - 1] == columns[x + 1])
                    continue;
                const uint32_t left = grab.at(rx + x - 1, ry + y), right = grab.at(rx + x + 1, ry + y);
                const uint32_t here = grab.at(rx + x, ry + y);
                if (left != right) {
                    ++differing;
                    if (here != left && here != right)
                        ++blended;
                }
            }
        }
        std::printf("check_picture: %ld interior pixels agree, %ld of %ld edges between colours blend\n", compared,
                    blended, differing);
        // At 1920 x 1080 (2.25 screen pixels a source pixel) most interiors are one screen pixel
        // wide, and about one source pixel in nine shows two to compare; a one-step linear
        // scaling would blend those too.
        if (compared < 500)
            return fail("too few interior pixels to compare", 0, 0);
        if (blended * 2 < differing)
            return fail("the edges between source pixels do not blend", 0, 0);
    }
    if (differing < 1000)
        return fail("the grab shows hardly any picture", 0, 0);
    std::printf("check_picture: %s scaling holds\n", argv[1]);
    return 0;
}
