// Starts as the program does, then writes what it was started with: the
// allocator's settings on the first line, then each argument on a line,
// then the name the system lists it under.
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
    if (FILE* comm = std::fopen("/proc/self/comm", "re")) {
        char name[64] = {};
        if (std::fgets(name, sizeof name, comm))
            std::fputs(name, stdout);
        std::fclose(comm);
    }
    return 0;
}
