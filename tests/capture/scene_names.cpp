// Prints the timeline, one line per entry: its index and its scene's name, which the video's chapters carry.
#include <cstdio>

#include "timeline/timeline.h"

int main()
{
    for (int i = 0; i < kTimelineLength; ++i)
        std::printf("%d %s\n", i, kTimeline[i].name);
    return 0;
}
