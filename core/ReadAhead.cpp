#include "ReadAhead.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

int readAheadFolder(const QString& folder, qint64 maxBytes)
{
    int asked = 0;
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const qint64 size = it.fileInfo().size();
        if (bytes + size > maxBytes)
            continue;
        // Never blocks on a FIFO or a device someone left there.
        const int fd = ::open(QFile::encodeName(it.filePath()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        ::close(fd);
        bytes += size;
        ++asked;
    }
    return asked;
}
