#include "queue/FreeMemory.h"

#include <QThreadPool>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define LV_GLIBC_ARENAS 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

// Fresh memory faulted in ahead of a window's open: blocks taken meanwhile
// need no first touch, and the hold ends by itself with nothing kept.
class TestFreeMemory : public QObject
{
    Q_OBJECT
private slots:
    void faultedInAheadAndHandedBack();
};

#if defined(LV_GLIBC_ARENAS)
namespace {
// The share of the pages inside [at, at + bytes) that are in memory now, 0
// when part of the range is no longer mapped.
double residentShare(uintptr_t at, size_t bytes)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (at + page - 1) & ~(page - 1);
    const uintptr_t to = (at + bytes) & ~(page - 1);
    std::vector<unsigned char> pages((to - from) / page);
    if (pages.empty() || mincore(reinterpret_cast<void*>(from), to - from, pages.data()) != 0)
        return 0;
    int in = 0;
    for (unsigned char bits : pages)
        in += bits & 1;
    return double(in) / double(pages.size());
}

bool ownMapping(size_t bytes)
{
    const size_t before = mallinfo2().hblks;
    void* volatile block = malloc(bytes);
    const bool own = mallinfo2().hblks > before;
    free(block);
    return own;
}
} // namespace
#endif

void TestFreeMemory::faultedInAheadAndHandedBack()
{
#if !defined(LV_GLIBC_ARENAS)
    QSKIP("the allocator is not glibc's own");
#else
    void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool populates = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
    munmap(probe, 4096);
    if (!populates)
        QSKIP("this kernel cannot fault pages in ahead");

    constexpr size_t kBlock = 8u << 20;
    FreeMemory::setUpAllocator();
    QVERIFY(ownMapping(kBlock));
    void* fresh = malloc(kBlock);
    QCOMPARE(residentShare(uintptr_t(fresh), kBlock), 0.0);
    free(fresh);

    FreeMemory::faultInAhead(64u << 20);
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!ownMapping(kBlock));
    void* ready = malloc(kBlock);
    const uintptr_t readyAt = reinterpret_cast<uintptr_t>(ready);
    QCOMPARE(residentShare(readyAt, kBlock), 1.0);
    free(ready);

    // The hold ends on its own: large blocks are mappings of their own
    // again, and the memory faulted in and left free is handed back.
    QTRY_VERIFY_WITH_TIMEOUT(ownMapping(1u << 20), 20000);
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(residentShare(readyAt, kBlock), 0.0);
#endif
}

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "tst_freememory.moc"
