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
