#pragma once

// The MP4 format the queue's tests give their tasks: H.264 and AAC at the
// given size and rates.

#include "formats/ProfileFile.h"

#include <QString>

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
