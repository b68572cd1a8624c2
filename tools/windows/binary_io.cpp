// Windows builds of the tools: files and the standard streams carry bytes as they are, as on
// POSIX systems (the C library would otherwise turn "\n" into "\r\n" and stop reading at ^Z).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Set before main runs: fopen without "b" or "t" opens binary, and so do the three streams.
const bool binaryStreams = [] {
    _fmode = _O_BINARY;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace
