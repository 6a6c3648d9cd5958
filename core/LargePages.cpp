#include "LargePages.h"

#include <QList>

#include <cstdio>
#include <cstdlib>

// Any C library header defines __GLIBC__ when the library is glibc. Under
// AddressSanitizer the sanitizer's allocator serves every block and glibc's
// setting would do nothing.
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define LV_GLIBC_ALLOCATOR 1
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace {
constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";
} // namespace

namespace LargePages {

QByteArray tunablesAskingForThem(const QByteArray& current)
{
    for (const QByteArray& entry : current.split(':')) {
        if (entry.split('=').value(0).trimmed() == kHugePages)
            return QByteArray();
    }
    QByteArray wanted = current;
    if (!wanted.isEmpty() && !wanted.endsWith(':'))
        wanted += ':';
    return wanted + kHugePages + "=1";
}

bool kernelGivesThemWhenAsked(const QByteArray& setting) { return setting.contains("[madvise]"); }

void restartWithThem(char** argv)
{
#if defined(LV_GLIBC_ALLOCATOR)
    if (!argv || !argv[0])
        return;
    // A program started with raised rights has GLIBC_TUNABLES taken out of
    // its environment: it would start again for ever.
    if (getauxval(AT_SECURE) != 0)
        return;
    const char* current = std::getenv(kTunables);
    const QByteArray wanted = tunablesAskingForThem(QByteArray(current));
    if (wanted.isEmpty())
        return;
    char setting[128] = {};
    if (FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re")) {
        const size_t n = std::fread(setting, 1, sizeof setting - 1, file);
        setting[n] = '\0';
        std::fclose(file);
    }
    if (!kernelGivesThemWhenAsked(QByteArray(setting)))
        return;
    const QByteArray before(current);
    if (setenv(kTunables, wanted.constData(), 1) != 0)
        return;
    // Started again from its own file rather than from /proc/self/exe, whose
    // name would become the process's name ("exe") in every process list.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    execv("/proc/self/exe", argv);
    // Not started again: the program goes on as it is, and what it starts
    // sees the environment it was given.
    if (current)
        setenv(kTunables, before.constData(), 1);
    else
        unsetenv(kTunables);
#else
    (void)argv;
#endif
}

} // namespace LargePages
