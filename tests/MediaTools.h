// Media for the tests that run the real engine, made and checked with the
// ffmpeg and ffprobe commands (never with the engine under test).
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRunnable>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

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

// Runs a shell pipeline (the ffmpeg tool writing to a pipe, `cat`, `head -c`).
inline bool shell(const QString& command)
{
    QProcess p;
    p.start("sh", {"-c", command});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs jobs side by side, at most as many at once as the machine has
// cores, and returns when all have ended. A job does not use QTest's
// checks: they belong to the test's own thread.
inline void sideBySide(const std::vector<std::function<void()>>& jobs)
{
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (const auto& job : jobs)
        pool.start(QRunnable::create(job));
    pool.waitForDone();
}

// Runs shell pipelines side by side (sideBySide), none needing another's
// output. Returns the first that failed and what it wrote to stderr, or an
// empty string when all succeeded.
inline QString shellAll(const QStringList& commands)
{
    std::vector<QString> failed(size_t(commands.size()));
    std::vector<std::function<void()>> jobs;
    for (int k = 0; k < commands.size(); ++k)
        jobs.push_back([&, k] {
            QProcess p;
            p.start("sh", {"-c", commands[k]});
            if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                failed[size_t(k)] =
                    "failed: " + commands[k] + "\n" + QString::fromLocal8Bit(p.readAllStandardError());
        });
    sideBySide(jobs);
    for (const QString& f : failed)
        if (!f.isEmpty())
            return f;
    return {};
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
