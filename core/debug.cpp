// The fatal-error and assert-failure paths.
#include "core/debug.h"

#include <cstdio>
#include <cstdlib>

void fatalError(const char* message)
{
    std::fprintf(stderr, "quell-ostrin: %s\n", message);
    std::fflush(stderr);
    // Runs exit handlers and static destructors, which the abort in assertFailed skips.
    std::exit(1);
}

#if defined(QUELL_ASSERTS)
void assertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "quell-ostrin: assertion failed: %s (%s:%d)\n", condition, file, line);
    // Flushed by hand because abort need not write out buffered stdio.
    std::fflush(stderr);
    std::abort();
}
#endif
