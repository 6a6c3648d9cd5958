// Helpers of the engine tests: fixture paths, waiting for jobs, and checks
// that do not use the engine (ffprobe for streams, ffmpeg for pixels).
#pragma once

#include "../MediaTools.h"
#include "../Waits.h"
#include "orvalta.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>

namespace etest {

inline QString fixture(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("ORV_FIXTURES")) + "/" + name;
}

inline QByteArray u8(const QString& s) { return s.toUtf8(); }

// Runs the ffmpeg CLI quietly (tests make their own small media with it).
inline bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// the ffmpeg tool's pipelines, one or several side by side
using mediatools::shell;
using mediatools::shellAll;
using mediatools::sideBySide;

// Runs the ffmpeg CLI as ffmpeg() does, once for each list of arguments,
// side by side (sideBySide): none needs another's output. Returns the first
// run that failed, or an empty string when all succeeded.
inline QString ffmpegAll(const QList<QStringList>& runs)
{
    std::vector<char> made(size_t(runs.size()));
    std::vector<std::function<void()>> jobs;
    for (int k = 0; k < runs.size(); ++k)
        jobs.push_back([&, k] { made[size_t(k)] = ffmpeg(runs[k]); });
    sideBySide(jobs);
    for (int k = 0; k < runs.size(); ++k)
        if (!made[size_t(k)])
            return "failed: ffmpeg " + runs[k].join(' ');
    return {};
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The folder a test makes its media in: a folder of the test's own, gone
// at its end; or, for a test run in parts side by side (lv_test_parts), the
// folder LV_TEST_MEDIA names, which a step of its own (LV_TEST_MEDIA_MAKE
// set) makes once, empty first, before the parts read it.
class MediaDir
{
public:
    MediaDir()
        : m_shared(qEnvironmentVariable("LV_TEST_MEDIA"))
        , m_making(qEnvironmentVariableIsSet("LV_TEST_MEDIA_MAKE"))
    {
        if (m_making && !m_shared.isEmpty()) {
            QDir(m_shared).removeRecursively();
            QDir().mkpath(m_shared);
        }
    }
    bool isValid() const { return m_shared.isEmpty() ? m_own.isValid() : QDir(m_shared).exists(); }
    QString path() const { return m_shared.isEmpty() ? m_own.path() : m_shared; }
    QString filePath(const QString& name) const { return QDir(path()).filePath(name); }
    // the step that makes the shared media for the parts
    bool making() const { return m_making && !m_shared.isEmpty(); }
    // a part: its media was made before it started
    bool made() const { return !m_making && !m_shared.isEmpty(); }

private:
    QString m_shared;
    bool m_making;
    QTemporaryDir m_own;
};

inline bool waitFor(const std::function<bool()>& done, int timeoutMs = testwait::kHangMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Runs a conversion to the end. Returns the engine error (0 on success), or
// -1 when Open fails, -2 on a timeout.
inline int convert(const QString& src, const QString& dst, const char* container, Config c,
                   uint64_t begin = 0, uint64_t length = 0, int* openError = nullptr)
{
    ConverterHandle h = Converter_Create(-1);
    if (!Converter_Open(h, u8(src).constData(), u8(dst).constData(), container, c)) {
        if (openError)
            *openError = Converter_GetError(h);
        Converter_Release(h);
        return -1;
    }
    if (begin || length)
        Converter_SetSplitTime(h, begin, length);
    Converter_Start(h);
    const bool done = waitFor([&] { return Converter_IsCompleted(h) == 1; });
    const int err = done ? Converter_GetError(h) : -2;
    Converter_Release(h);
    return err;
}

struct Probe
{
    QJsonObject format;
    QJsonArray streams;
    QJsonObject stream(const QString& type) const
    {
        for (const auto& s : streams)
            if (s.toObject().value("codec_type").toString() == type)
                return s.toObject();
        return {};
    }
    int count(const QString& type) const
    {
        int n = 0;
        for (const auto& s : streams)
            n += s.toObject().value("codec_type").toString() == type;
        return n;
    }
    double duration() const { return format.value("duration").toString().toDouble(); }
};

inline Probe probe(const QString& path)
{
    QProcess p;
    p.start("ffprobe",
            {"-v", "error", "-count_packets", "-show_format", "-show_streams", "-of", "json", path});
    p.waitForFinished(-1);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return Probe{o.value("format").toObject(), o.value("streams").toArray()};
}

inline double streamDuration(const QJsonObject& s) { return s.value("duration").toString().toDouble(); }

// What the ffmpeg tool decodes of a file's first picture ("v") or sound
// ("a") stream on one thread, in seconds: its frames' lengths added up.
inline double toolDecodes(const QString& path, const QString& stream)
{
    QProcess p;
    p.start("ffmpeg",
            {"-nostdin", "-v", "quiet", "-threads", "1", "-i", path, "-map", "0:" + stream + ":0", "-vsync",
             "passthrough", "-f", "framecrc", "-"});
    p.waitForFinished(-1);
    double timeBase = 0, ticks = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("#tb ")) {
            const QList<QByteArray> rate = line.mid(line.indexOf(':') + 1).trimmed().split('/');
            timeBase = rate.size() == 2 ? rate[0].toDouble() / rate[1].toDouble() : 0;
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            ticks += line.split(',').value(3).trimmed().toDouble();
        }
    }
    return ticks * timeBase;
}

struct Rgb
{
    int r = 0, g = 0, b = 0;
};

// One frame at time t as RGB24, with its size.
struct Picture
{
    int w = 0, h = 0;
    QByteArray rgb;
    Rgb at(int x, int y) const
    {
        const int i = (y * w + x) * 3;
        return Rgb{uchar(rgb[i]), uchar(rgb[i + 1]), uchar(rgb[i + 2])};
    }
};

inline Picture grab(const QString& path, double t = 0.0)
{
    Picture pic;
    const Probe pr = probe(path);
    const QJsonObject v = pr.stream("video");
    pic.w = v.value("width").toInt();
    pic.h = v.value("height").toInt();
    for (const auto& sd : v.value("side_data_list").toArray())
        if (qAbs(sd.toObject().value("rotation").toInt()) == 90)
            std::swap(pic.w, pic.h); // the CLI turns the picture upright
    QProcess p;
    p.start("ffmpeg",
            {"-v", "error", "-nostdin", "-ss", QString::number(t), "-i", path, "-frames:v", "1", "-f",
             "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(-1);
    pic.rgb = p.readAllStandardOutput();
    if (pic.rgb.size() != pic.w * pic.h * 3)
        pic.w = pic.h = 0;
    return pic;
}

inline bool near(Rgb a, Rgb b, int tol = 40)
{
    return qAbs(a.r - b.r) <= tol && qAbs(a.g - b.g) <= tol && qAbs(a.b - b.b) <= tol;
}

inline QString colourName(Rgb c)
{
    return QString("#%1%2%3")
        .arg(c.r, 2, 16, QChar('0'))
        .arg(c.g, 2, 16, QChar('0'))
        .arg(c.b, 2, 16, QChar('0'));
}

// ---- Fragmented MP4 written by the ffmpeg tool, its fragments restamped --

namespace detail {

inline quint64 readBe(const QByteArray& b, qint64 at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(b.at(int(at + i)));
    return v;
}

inline void writeBe(QByteArray& b, qint64 at, int bytes, quint64 v)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[int(at + i)] = char(v & 0xff);
}

// Each box in [from, to), in file order, and the boxes inside the ones
// that hold the tracks' and fragments' times: its offset, type and header
// size.
inline void eachBox(const QByteArray& b, qint64 from, qint64 to,
                    const std::function<void(qint64, const QByteArray&, int)>& visit)
{
    static const QList<QByteArray> containers{"moov", "trak", "mdia", "moof", "traf"};
    while (from + 8 <= to) {
        qint64 size = qint64(readBe(b, from, 4));
        int header = 8;
        if (size == 1 && from + 16 <= to) {
            size = qint64(readBe(b, from + 8, 8));
            header = 16;
        } else if (size == 0) {
            size = to - from;
        }
        if (size < header || from + size > to)
            return;
        const QByteArray type = b.mid(int(from + 4), 4);
        visit(from, type, header);
        if (containers.contains(type))
            eachBox(b, from + header, from + size, visit);
        from += size;
    }
}

} // namespace detail

// Rewrites the decode times (tfdt) of a fragmented MP4's fragments: `stamp`
// gets a fragment's number (from 0) and its time in seconds, and gives the
// time it is to carry. Every track of the fragment is restamped alike.
inline bool restampFragments(const QString& file, const std::function<double(int, double)>& stamp)
{
    QByteArray b = readAll(file);
    QMap<quint64, quint64> scales; // track id -> time scale
    quint64 track = 0;
    int fragment = -1;
    int stamped = 0;
    // a full box's field past its version and flags and `skipped` bytes
    // (twice as many in version 1, whose times take 8 bytes)
    auto field = [&](qint64 box, int header, int skipped) {
        const int wide = uchar(b.at(int(box + header))) == 1 ? 2 : 1;
        return detail::readBe(b, box + header + 4 + wide * skipped, 4);
    };
    detail::eachBox(b, 0, b.size(), [&](qint64 box, const QByteArray& type, int header) {
        if (type == "tkhd") {
            track = field(box, header, 8); // after its creation and change times
        } else if (type == "mdhd") {
            scales[track] = field(box, header, 8);
        } else if (type == "moof") {
            ++fragment;
        } else if (type == "tfhd") {
            track = field(box, header, 0);
        } else if (type == "tfdt" && scales.value(track)) {
            const int bytes = uchar(b.at(int(box + header))) == 1 ? 8 : 4;
            const double scale = double(scales.value(track));
            const double seconds = double(detail::readBe(b, box + header + 4, bytes)) / scale;
            const double wanted = std::max(0.0, stamp(fragment, seconds));
            detail::writeBe(b, box + header + 4, bytes, quint64(std::llround(wanted * scale)));
            ++stamped;
        }
    });
    return stamped > 0 && writeAll(file, b);
}

// An Ogg page's checksum: CRC-32, polynomial 0x04c11db7, unreflected, from 0.
inline quint32 oggChecksum(const QByteArray& page)
{
    quint32 crc = 0;
    for (const char c : page) {
        crc ^= quint32(uchar(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// An Ogg with the granule of every page a packet ends on (past the
// headers' 0) as `granule` gives it from the page's own and its number
// among them, the checksums made good again so the demuxer reads the
// pages: damaged granules as a bad writer or a flipped bit leaves them.
// Empty when the bytes are no Ogg.
inline QByteArray regranuled(QByteArray bytes, const std::function<qint64(qint64 granule, int n)>& granule)
{
    int n = 0;
    for (int page = 0; page + 27 <= bytes.size();) {
        if (bytes.mid(page, 4) != "OggS")
            return {};
        const int segments = uchar(bytes[page + 26]);
        int body = 0;
        for (int i = 0; i < segments; ++i)
            body += uchar(bytes[page + 27 + i]);
        const int size = 27 + segments + body;
        quint64 old = 0;
        for (int i = 7; i >= 0; --i)
            old = (old << 8) | uchar(bytes[page + 6 + i]);
        if (qint64(old) > 0) {
            const quint64 now = quint64(granule(qint64(old), n++));
            for (int i = 0; i < 8; ++i)
                bytes[page + 6 + i] = char((now >> (8 * i)) & 0xff);
            for (int i = 22; i < 26; ++i)
                bytes[page + i] = 0;
            const quint32 crc = oggChecksum(bytes.mid(page, size));
            for (int i = 0; i < 4; ++i)
                bytes[page + 22 + i] = char((crc >> (8 * i)) & 0xff);
        }
        page += size;
    }
    return n > 0 ? bytes : QByteArray();
}

} // namespace etest
