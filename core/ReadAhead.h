#pragma once

#include <QString>

// Asks the system to read the files under `folder` (and its subfolders)
// into memory without waiting for them, up to `maxBytes` in all; a file
// that would pass the limit is left out. Pictures a window reads on the
// GUI thread then come from memory after a cold start rather than from
// the disk one by one. Meant for a worker thread. Returns how many files
// were asked for.
int readAheadFolder(const QString& folder, qint64 maxBytes);
