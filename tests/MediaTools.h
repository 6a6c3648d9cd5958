// Media for the tests that run the real engine, made and checked with the
// ffmpeg and ffprobe commands (never with the engine under test).
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <cstdint>

namespace mediatools {

// An H.264 picture from a lavfi source with a 440 Hz tone in AAC.
struct ClipSpec
{
    QString video = "testsrc=size=320x240:rate=25";
    int sampleRate = 48000;
    int channels = 2; // 0: as the tone comes (mono)
    QString seconds = "2";
    bool fast = false; // x264's ultrafast preset, for large pictures
};

inline bool makeClip(const QString& path, const ClipSpec& spec = ClipSpec())
{
    QStringList args{"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     spec.video,
                     "-f",
                     "lavfi",
                     "-i",
                     QString("sine=frequency=440:sample_rate=%1").arg(spec.sampleRate),
                     "-t",
                     spec.seconds,
                     "-c:v",
                     "libx264"};
    if (spec.fast)
        args << "-preset"
             << "ultrafast";
    args << "-pix_fmt"
         << "yuv420p"
         << "-c:a"
         << "aac";
    if (spec.channels > 0)
        args << "-ac" << QString::number(spec.channels);
    args << path;
    QProcess make;
    make.start("ffmpeg", args);
    return make.waitForFinished(-1) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

// ffprobe's JSON (format and streams); empty when the file does not probe.
inline QJsonObject ffprobe(const QString& path, const QStringList& extra = {})
{
    QProcess probe;
    probe.start("ffprobe",
                QStringList{"-v", "error"} + extra
                    + QStringList{"-print_format", "json", "-show_format", "-show_streams", path});
    if (!probe.waitForFinished(-1) || probe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

// The whole file decodes without an error.
inline bool decodes(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0 && ffmpeg.readAllStandardError().isEmpty();
}

// A ramp's picture number (its grey, 16+2n) at the centre of a picture
// block as the engine captures it (a BMP whose rows run top down, its
// height stored negative), -1 for none.
inline int blockRampFrame(const unsigned char* block)
{
    if (!block)
        return -1;
    const int w = int(block[18] | block[19] << 8),
              h = -int32_t(block[22] | block[23] << 8 | block[24] << 16 | uint32_t(block[25]) << 24);
    const unsigned char* centre = block + 54 + (size_t(h / 2) * w + w / 2) * 4;
    return int(std::lround((centre[1] - 16) / 2.0));
}

// A ramp's picture number of every picture a file holds, in order, as the
// ffmpeg command decodes them.
inline QVector<int> rampFrames(const QString& path)
{
    QProcess p;
    p.start("ffmpeg",
            {"-v", "error", "-nostdin", "-i", path, "-vf", "crop=2:2:iw/2:ih/2", "-pix_fmt", "rgb24", "-f",
             "rawvideo", "-"});
    p.waitForFinished(-1);
    const QByteArray raw = p.readAllStandardOutput();
    QVector<int> frames;
    for (int i = 0; i + 12 <= raw.size(); i += 12)
        frames << int(std::lround((uchar(raw[i + 1]) - 16) / 2.0));
    return frames;
}

} // namespace mediatools
