// Writes the end-to-end test's soundtrack: one order position of 64 rows that loops on itself, so
// the show stays on its opening entry and only a key ends it.
#include <cstdio>

#include "tests/support/test_module.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module file>\n", argv[0]);
        return 2;
    }
    if (!testmodule::writeFile(argv[1], testmodule::buildXm(testmodule::distinctRowsSong(1, 64)))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
