#include "queue/FreeMemory.h"

// Any C library header defines __GLIBC__ when the library is glibc.
#include <cstdlib>

// Under AddressSanitizer the sanitizer's allocator serves every allocation
// and glibc's arenas are never set up: tuning or trimming them would crash.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define LV_GLIBC_ARENAS 1
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>

#if defined(LV_GLIBC_ARENAS)
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it
#endif
#endif

namespace {
// Enough for five jobs to allocate side by side without waiting on one
// another (measured: no slower than one arena per thread), few enough that
// one trim after the run reaches what they freed.
constexpr int kArenas = 4;
// glibc's own starting value. Set explicitly, it stays: by default each
// freed mapping raises the threshold to its size (up to 32 MB), after which
// every picture buffer comes from an arena and stays there when freed, and
// a run of hundreds of jobs grew by hundreds of MB. Decoders, filters and
// encoders pool their pictures, so a run is no slower (measured); opening a
// decoder faults its buffers in anew, a few tens of ms a probed file.
constexpr int kOwnMappingBytes = 128 * 1024;
#if defined(LV_GLIBC_ARENAS)
// glibc's defaults for the free top it keeps and the padding it adds when
// the heap grows.
constexpr int kTrimBytes = 128 * 1024;
constexpr int kTopPadBytes = 128 * 1024;
// The largest threshold glibc takes: blocks under it come from the heap.
constexpr int kHeapBlockLimit = 32 * 1024 * 1024;
// Long enough for a window's open, whose file may answer a second after a
// cold start, and its first draws at the video's size.
constexpr int kHoldMs = 3000;
// Faulted in a step at a time: the kernel holds the process's map of its
// memory while it faults, and the GUI thread's own mappings wait for it.
constexpr uintptr_t kFaultStep = 2 * 1024 * 1024;
// Opens whose hold has not ended; GUI thread only.
int g_holds = 0;

void faultIn(uintptr_t from, uintptr_t to)
{
    for (uintptr_t at = from; at < to; at += kFaultStep) {
        if (madvise(reinterpret_cast<void*>(at), std::min(kFaultStep, to - at), MADV_POPULATE_WRITE) != 0)
            return;
    }
}
#endif
} // namespace

namespace FreeMemory {

void setUpAllocator()
{
#if defined(LV_GLIBC_ARENAS)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_ARENA_MAX, kArenas);
        mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    });
#endif
}

void giveBack()
{
#if defined(LV_GLIBC_ARENAS)
    malloc_trim(0);
#endif
}

void faultInAhead(size_t bytes)
{
#if defined(LV_GLIBC_ARENAS)
    setUpAllocator();
    if (g_holds++ == 0) {
        mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
        // Nothing of the heap's top is handed back while the window opens.
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    // A block that makes the heap grow makes it grow by the padding as well:
    // address space only, taken and freed at once, so all of it is the
    // heap's free top. Only the main heap grows by moving the break.
    mallopt(M_TOP_PAD, static_cast<int>(std::min<size_t>(bytes, INT_MAX / 2)));
    // Volatile: a block freed unused may otherwise never be asked for.
    void* volatile block = malloc(kHeapBlockLimit / 2);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    free(block);
    mallopt(M_TOP_PAD, kTopPadBytes);
    const uintptr_t pageMask = uintptr_t(sysconf(_SC_PAGESIZE)) - 1;
    const uintptr_t from = (start + pageMask) & ~pageMask;
    if (start && from < end && end - from <= bytes + kHeapBlockLimit)
        QThreadPool::globalInstance()->start([from, end] { faultIn(from, end); });
    QTimer::singleShot(kHoldMs, QCoreApplication::instance(), [] {
        if (--g_holds > 0)
            return;
        mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
        mallopt(M_TRIM_THRESHOLD, kTrimBytes);
        QThreadPool::globalInstance()->start([] { giveBack(); });
    });
#else
    (void)bytes;
#endif
}

} // namespace FreeMemory
