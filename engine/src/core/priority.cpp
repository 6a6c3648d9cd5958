#include "core/priority.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orv {

void lowerThreadPriority()
{
    // ORVALTA_JOB_NICE (0-19) replaces the step: the test suite sets 0, so
    // that busy loops beside it slow its conversions no more than its own.
    static const int step = [] {
        const char* set = std::getenv("ORVALTA_JOB_NICE");
        if (!set || !*set)
            return 5;
        char* end = nullptr;
        const long v = std::strtol(set, &end, 10);
        return (*end == '\0' && v >= 0 && v <= 19) ? int(v) : 5;
    }();
    if (step == 0)
        return;
    // The step counts from the process's main thread, so a thread that
    // starts from a lowered one (a decoder opened by the reader) is not
    // lowered twice.
    const id_t tid = id_t(syscall(SYS_gettid));
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, id_t(getpid()));
    const int current = getpriority(PRIO_PROCESS, tid);
    const int wanted = std::min(base + step, 19);
    if (errno == 0 && current < wanted)
        setpriority(PRIO_PROCESS, tid, wanted);
}

} // namespace orv
