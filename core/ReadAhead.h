#pragma once

#include <QString>

#include <vector>

struct ReadAheadFile
{
    QString path;
    qint64 size = 0;
};

// Asks the system to read `files` into memory without waiting for them, in
// their order, up to `maxBytes` in all; a file that would pass the limit
// is left out. Returns how many files were asked for.
int readAheadFiles(const std::vector<ReadAheadFile>& files, qint64 maxBytes);

// The same for the files under `folder` and its subfolders. Pictures a window reads on the
// GUI thread then come from memory after a cold start rather than from
// the disk one by one. Meant for a worker thread. Returns how many files
// were asked for.
int readAheadFolder(const QString& folder, qint64 maxBytes);
