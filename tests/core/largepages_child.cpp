// Starts as the program does, then writes what it was started with: the
// allocator's settings on the first line, then each argument on a line.
#include "LargePages.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    LargePages::restartWithThem(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", tunables ? tunables : "");
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
