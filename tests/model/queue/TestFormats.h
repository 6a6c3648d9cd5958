#pragma once

// What the queue's tests give their tasks: an MP4 format (H.264 and AAC at
// the given size and rates) and the facts of a source with one sound track;
// and what they read back: the paths a history file lists.

#include "clips/SourceProbe.h"
#include "formats/ProfileFile.h"
#include "history/HistoryFile.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

inline TaskFormat mp4Format(const QString& resolution = QStringLiteral("Original"),
                            const QString& videoKbps = QStringLiteral("1000"),
                            const QString& audioKbps = QStringLiteral("128"))
{
    TaskFormat format;
    format.itemName = QStringLiteral("MP4 Video");
    format.profile = QStringLiteral("mp4.xml");
    format.read = true;
    format.values.isVideo = true;
    format.values.V_Encoder = QStringLiteral("H264");
    format.values.V_Resolution = resolution;
    format.values.V_FrameRate = QStringLiteral("25");
    format.values.V_BitRate = videoKbps;
    format.values.A_Encoder = QStringLiteral("AAC");
    format.values.A_Channel = QStringLiteral("Original");
    format.values.A_SampleRate = QStringLiteral("Original");
    format.values.A_BitRate = audioKbps;
    format.values.V_Format = QStringLiteral("MP4");
    format.values.V_Extend = QStringLiteral("mp4");
    return format;
}

inline SourceFacts sourceFacts(const QString& path, uint64_t durationUs, int width, int height)
{
    SourceFacts facts;
    facts.path = path;
    facts.name = QFileInfo(path).fileName();
    facts.suffix = QFileInfo(path).suffix();
    facts.duration = durationUs;
    facts.width = width;
    facts.height = height;
    facts.program = 0;
    facts.audioCount = 1;
    return facts;
}

// The paths the history file lists, in its order.
inline QStringList listed(const QString& history)
{
    HistoryFile::waitForLater();
    HistoryFile file(history);
    file.read();
    QStringList paths;
    for (const HistoryCategory& category : file.categories()) {
        for (const HistoryEntry& entry : category.entries)
            paths << entry.filePath;
    }
    return paths;
}
