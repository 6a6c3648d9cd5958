/*
 * Opens each file just long enough to ask the kernel to prefetch it.
 */
#include "ReadAhead.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

int readAheadFiles(const std::vector<ReadAheadFile>& files, qint64 maxBytes)
{
    int asked = 0;
    qint64 bytes = 0;
    for (const ReadAheadFile& file : files) {
        // Skipped, not a stop: maxBytes 100 with sizes 80, 30, 20 asks for the first and third.
        if (bytes + file.size > maxBytes)
            continue;
        // Never blocks on a FIFO or a device someone left there.
        const int fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        ::close(fd);
        bytes += file.size;
        ++asked;
    }
    return asked;
}
