// quell-capture's progress display: a bar on a terminal, a line a second otherwise.
#include "tools/capture/capture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "timeline/timeline.h"

namespace {

bool quiet = true;                                // nothing is shown
bool terminal = false;                            // standard error is a terminal: the bar is redrawn in place
double expectedFrames = 0.0;                      // frames the run should take; 0: unknown
std::chrono::steady_clock::time_point startTime;  // when the run started
std::chrono::steady_clock::time_point lastShown;  // when progress was last shown

}  // namespace

void progressStart(bool beQuiet)
{
    quiet = beQuiet;
    terminal = isatty(2) != 0;
    startTime = lastShown = std::chrono::steady_clock::now();
}

void progressExpect(double frames) { expectedFrames = frames; }

double progressSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count(); }

void progressShow(int64_t frame, bool last)
{
    if (quiet)
        return;
    const auto now = std::chrono::steady_clock::now();
    const double sinceLast = std::chrono::duration<double>(now - lastShown).count();
    if (!last && sinceLast < (terminal ? 0.1 : 1.0))
        return;
    lastShown = now;
    const double wall = std::chrono::duration<double>(now - startTime).count();
    const double fps = wall > 0 ? (frame + 1) / wall : 0.0;
    const double done = expectedFrames > 0 ? std::min(1.0, (frame + 1) / expectedFrames) : 0.0;
    const double left = fps > 0 && expectedFrames > 0 ? std::max(0.0, (expectedFrames - frame - 1) / fps) : 0.0;
    if (terminal) {
        char bar[31];
        const int filled = static_cast<int>(done * 30);
        for (int i = 0; i < 30; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[30] = '\0';
        std::fprintf(stderr, "\r[%s] frame %lld  song %02u:%02u  %.0f fps  %d:%02d left ", bar,
                     static_cast<long long>(frame + 1), songPosition, songRow, fps, static_cast<int>(left) / 60,
                     static_cast<int>(left) % 60);
        if (last)
            std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "quell-capture: frame %lld, song %02u:%02u, %.0f fps, %.0f s left\n",
                     static_cast<long long>(frame + 1), songPosition, songRow, fps, left);
    }
}
