// Sources whose header tells no length, or a wrong one: a stream written as
// it arrived (no duration, no index), VBR sound whose length is guessed
// from its first frames' bit rate, a header that states less than the file
// holds, time stamps that restart, step back or leap to the ends of their
// range, and captures joined byte for byte (a chained Ogg). Each converts and merges to the end of its
// streams, and is reported whole. The read for a length stops when asked to, and reads the file that was
// probed.
#include "engine_test_util.h"

#include <QDataStream>
#include <QMutex>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace etest;

class TestEngineLengths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realLength_data();
    void realLength();
    void reportedIsWritten_data();
    void reportedIsWritten();
    void decodedLength_data();
    void decodedLength();
    void sourceEnd_data();
    void sourceEnd();
    void chainedSound_data();
    void chainedSound();
    void trimStaysExact();
    void scanStops_data();
    void scanStops();
    void scanReadsTheProbedFile();
    void replacedFileIsReadAgain();
    void joinedCaptures_data();
    void joinedCaptures();
    void chainedTrim_data();
    void chainedTrim();
    void capturesTrim_data();
    void capturesTrim();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // what the ffmpeg tool decodes of the media made, s: measured once with
    // the media, so that the tables, which Qt Test builds again for each
    // row it is given, stay cheap
    void measure();
    double length(const char* what) const { return m_lengths.value(what); }
    MediaDir m_dir; // shared by the parts ctest runs this test in
    QMap<QString, double> m_lengths;
};

namespace {

// Rewrites the first Matroska Duration element (an 8-byte float, in the
// segment's time scale of 1 ms) to `ms`.
bool rewriteDuration(const QString& file, double ms)
{
    QByteArray bytes = readAll(file);
    const int at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
    if (at < 0)
        return false;
    QByteArray value;
    QDataStream out(&value, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << ms;
    bytes.replace(at + 3, 8, value);
    return writeAll(file, bytes);
}

// A 30 s sound whose first 4 s are loud (noise, many bits a frame) or
// quiet (a faint tone, few): a length guessed from them is far off.
QString vbrSound(bool loudStart, const QString& codec)
{
    const QString loud = "anoisesrc=a=0.9:r=44100:d=%1,aformat=channel_layouts=stereo";
    const QString quiet = "sine=f=220:r=44100:d=%1,volume=0.02,aformat=channel_layouts=stereo";
    return QString("ffmpeg -nostdin -v error -y -f lavfi -i '%1' -f lavfi -i '%2' "
                   "-filter_complex '[0][1]concat=n=2:v=0:a=1' %3")
        .arg((loudStart ? loud : quiet).arg(4), (loudStart ? quiet : loud).arg(26), codec);
}

// ---- Matroska written by hand, its cluster times chosen freely ----------

// EBML: an element with an 8-byte size, unsigned and float values.
QByteArray element(const QByteArray& id, const QByteArray& payload)
{
    QByteArray size(8, 0);
    quint64 n = quint64(payload.size());
    for (int i = 7; i >= 1; --i, n >>= 8)
        size[i] = char(n & 0xff);
    size[0] = 0x01;
    return id + size + payload;
}

QByteArray uintValue(quint64 v)
{
    QByteArray b(8, 0);
    for (int i = 7; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xff);
    return b;
}

QByteArray floatValue(double v)
{
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << v;
    return b;
}

QByteArray id(const char* bytes, int n) { return QByteArray(bytes, n); }

struct Packet
{
    int track = 0; // 1 picture, 2 sound
    qint64 ms = 0;
    bool key = false;
    QByteArray data;
};

// The packets of a VP8/Opus WebM (or an H.264/AAC Matroska), times from 0
// in ms, and what its track headers need.
struct Packets
{
    int width = 0, height = 0, channels = 0, rate = 0;
    QByteArray opusHead; // the sound track's codec header
    QByteArray pictureHead; // the picture track's, if any
    bool h264 = false;
    QVector<Packet> packets;
};

bool readPackets(const QString& file, Packets& out)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(fmt, nullptr) >= 0;
    qint64 first = std::numeric_limits<qint64>::max();
    AVPacket* pkt = av_packet_alloc();
    while (ok && pkt && av_read_frame(fmt, pkt) >= 0) {
        const AVStream* st = fmt->streams[pkt->stream_index];
        const bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        if (video) {
            out.width = st->codecpar->width;
            out.height = st->codecpar->height;
            out.h264 = st->codecpar->codec_id == AV_CODEC_ID_H264;
            out.pictureHead = QByteArray(reinterpret_cast<const char*>(st->codecpar->extradata),
                                         st->codecpar->extradata_size);
        } else {
            out.channels = st->codecpar->ch_layout.nb_channels;
            out.rate = st->codecpar->sample_rate;
            out.opusHead = QByteArray(reinterpret_cast<const char*>(st->codecpar->extradata),
                                      st->codecpar->extradata_size);
        }
        const qint64 ms = av_rescale_q(pkt->pts, st->time_base, AVRational{1, 1000});
        first = std::min(first, ms);
        out.packets.append(Packet{video ? 1 : 2, ms, (pkt->flags & AV_PKT_FLAG_KEY) != 0,
                                  QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size)});
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    for (Packet& p : out.packets)
        p.ms -= first;
    return ok && !out.packets.isEmpty() && !out.opusHead.isEmpty();
}

// How a cluster's time is stamped: cluster k of n, which begins at ms.
using ClusterTime = std::function<quint64(int k, int n, qint64 ms)>;

// A live WebM or Matroska (no duration, no index) of `src`, a cluster at
// each key picture, each cluster's time given by `stamp`.
QByteArray liveWebm(const Packets& src, const ClusterTime& stamp)
{
    QByteArray ebml = element(id("\x42\x86", 2), uintValue(1)) + element(id("\x42\xF7", 2), uintValue(1))
        + element(id("\x42\xF2", 2), uintValue(4)) + element(id("\x42\xF3", 2), uintValue(8))
        + element(id("\x42\x82", 2), src.h264 ? "matroska" : "webm")
        + element(id("\x42\x87", 2), uintValue(2)) + element(id("\x42\x85", 2), uintValue(2));
    const QByteArray info =
        element(id("\x15\x49\xA9\x66", 4),
                element(id("\x2A\xD7\xB1", 3), uintValue(1000000)) + element(id("\x4D\x80", 2), "test")
                    + element(id("\x57\x41", 2), "test"));
    const QByteArray video =
        element(id("\xAE", 1),
                element(id("\xD7", 1), uintValue(1)) + element(id("\x73\xC5", 2), uintValue(1))
                    + element(id("\x83", 1), uintValue(1))
                    + element(id("\x86", 1), src.h264 ? "V_MPEG4/ISO/AVC" : "V_VP8")
                    + (src.pictureHead.isEmpty() ? QByteArray() : element(id("\x63\xA2", 2), src.pictureHead))
                    + element(id("\xE0", 1),
                              element(id("\xB0", 1), uintValue(quint64(src.width)))
                                  + element(id("\xBA", 1), uintValue(quint64(src.height)))));
    const QByteArray sound = src.h264 ? "A_AAC" : "A_OPUS";
    const QByteArray audio =
        element(id("\xAE", 1),
                element(id("\xD7", 1), uintValue(2)) + element(id("\x73\xC5", 2), uintValue(2))
                    + element(id("\x83", 1), uintValue(2)) + element(id("\x86", 1), sound)
                    + element(id("\x63\xA2", 2), src.opusHead)
                    + element(id("\xE1", 1),
                              element(id("\xB5", 1), floatValue(src.rate))
                                  + element(id("\x9F", 1), uintValue(quint64(src.channels)))));
    QByteArray segment = info + element(id("\x16\x54\xAE\x6B", 4), video + audio);

    QVector<QVector<Packet>> clusters;
    for (const Packet& p : src.packets) {
        if (clusters.isEmpty() || (p.track == 1 && p.key && !clusters.last().isEmpty()))
            clusters.append(QVector<Packet>());
        clusters.last().append(p);
    }
    for (int k = 0; k < clusters.size(); ++k) {
        qint64 begin = clusters[k].first().ms;
        for (const Packet& p : clusters[k])
            begin = std::min(begin, p.ms);
        QByteArray body = element(id("\xE7", 1), uintValue(stamp(k, clusters.size(), begin)));
        for (const Packet& p : clusters[k]) {
            const qint64 rel = p.ms - begin;
            QByteArray block;
            block.append(char(0x80 | p.track));
            block.append(char((rel >> 8) & 0xff));
            block.append(char(rel & 0xff));
            block.append(char(p.key ? 0x80 : 0x00));
            body += element(id("\xA3", 1), block + p.data);
        }
        segment += element(id("\x1F\x43\xB6\x75", 4), body);
    }
    return element(id("\x1A\x45\xDF\xA3", 4), ebml) + id("\x18\x53\x80\x67", 4)
        + QByteArray("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + segment;
}

// Rewrites a VBR MP3's Xing frame count to `share` of itself.
bool shortenXing(const QString& file, double share)
{
    QByteArray bytes = readAll(file);
    int at = bytes.indexOf("Xing");
    if (at < 0 || at > 4096)
        return false;
    auto be32 = [&](int i) {
        return (quint32(uchar(bytes[i])) << 24) | (quint32(uchar(bytes[i + 1])) << 16)
            | (quint32(uchar(bytes[i + 2])) << 8) | quint32(uchar(bytes[i + 3]));
    };
    if (!(be32(at + 4) & 1))
        return false;
    const quint32 frames = quint32(be32(at + 8) * share);
    for (int i = 0; i < 4; ++i)
        bytes[at + 8 + i] = char((frames >> (24 - 8 * i)) & 0xff);
    return writeAll(file, bytes);
}

// Points the edit list of the file's second track (its sound) past the
// end of its media: that track then yields no sample at all.
bool soundPastItsMedia(const QString& file)
{
    QByteArray bytes = readAll(file);
    const int first = bytes.indexOf("elst");
    const int at = first < 0 ? -1 : bytes.indexOf("elst", first + 4);
    // version 0: entry count, then the first entry's duration and media time
    if (at < 0 || bytes.at(at + 4) != char(0))
        return false;
    const quint32 past = 48000 * 60;
    for (int i = 0; i < 4; ++i)
        bytes[at + 16 + i] = char((past >> (24 - 8 * i)) & 0xff);
    return writeAll(file, bytes);
}

// ---- chained Ogg --------------------------------------------------------

// Damages the headers that begin the file's second chain (the pages that
// begin a stream after another's data), their checksums made good again so
// the demuxer reads on and only the decoders meet the damage: a picture 0
// macroblocks wide, a sound of no channels.
bool damageSecondChain(const QString& file)
{
    QByteArray bytes = readAll(file);
    bool data = false;
    int damaged = 0;
    for (int page = 0; page + 27 <= bytes.size();) {
        if (bytes.mid(page, 4) != "OggS")
            return false;
        const int segments = uchar(bytes[page + 26]);
        int body = 0;
        for (int i = 0; i < segments; ++i)
            body += uchar(bytes[page + 27 + i]);
        const int size = 27 + segments + body;
        const int packet = page + 27 + segments;
        const bool begins = (bytes[page + 5] & 0x02) != 0;
        if (begins && data) {
            // Theora's picture width in macroblocks, Vorbis's channel count
            bytes[packet + 11] = 0;
            for (int i = 22; i < 26; ++i)
                bytes[page + i] = 0;
            const quint32 crc = oggChecksum(bytes.mid(page, size));
            for (int i = 0; i < 4; ++i)
                bytes[page + 22 + i] = char((crc >> (8 * i)) & 0xff);
            ++damaged;
        }
        data = data || !begins;
        page += size;
    }
    return damaged > 0 && writeAll(file, bytes);
}

// Cuts a chained Ogg in the middle of the body of a page halfway through
// its last chain, as a copy broken off leaves it: the page's header, its
// granule with it, is whole. Gives that granule, or -1.
qint64 cutWithinLastChain(const QString& from, const QString& to)
{
    const QByteArray bytes = readAll(from);
    struct Page
    {
        int at, header, body;
        qint64 granule;
    };
    QVector<Page> chain;
    bool data = false;
    for (int page = 0; page + 27 <= bytes.size();) {
        if (bytes.mid(page, 4) != "OggS")
            return -1;
        const int segments = uchar(bytes[page + 26]);
        int body = 0;
        for (int i = 0; i < segments; ++i)
            body += uchar(bytes[page + 27 + i]);
        const bool begins = (bytes[page + 5] & 0x02) != 0;
        if (begins && data)
            chain.clear();
        data = data || !begins;
        qint64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | uchar(bytes[page + 6 + i]);
        chain.append(Page{page, 27 + segments, body, granule});
        page += 27 + segments + body;
    }
    if (chain.size() < 6)
        return -1;
    const Page& cut = chain[chain.size() / 2];
    return writeAll(to, bytes.left(cut.at + cut.header + cut.body / 2)) ? cut.granule : -1;
}

// Keeps `share` of a file's bytes: a recording cut short.
bool cutFile(const QString& from, const QString& to, double share)
{
    const QByteArray bytes = readAll(from);
    return !bytes.isEmpty() && writeAll(to, bytes.left(int(bytes.size() * share)));
}

// Moves a CAF's packet table (which the ffmpeg tool writes last) before
// its data, so that a copy cut short still opens.
bool cafTableFirst(const QString& file)
{
    const QByteArray bytes = readAll(file);
    QByteArray head = bytes.left(8), table, data;
    for (int at = 8; at + 12 <= bytes.size();) {
        qint64 size = 0;
        for (int i = 0; i < 8; ++i)
            size = (size << 8) | uchar(bytes[at + 4 + i]);
        const QByteArray chunk = bytes.mid(at, int(12 + size));
        const QByteArray type = chunk.left(4);
        (type == "pakt" ? table : type == "data" ? data : head) += chunk;
        at += int(12 + size);
    }
    return !table.isEmpty() && !data.isEmpty() && writeAll(file, head + table + data);
}

// Rewrites a WAV's data size, as a recorder that never wrote it leaves it.
bool setWavDataSize(const QString& from, const QString& to, quint32 size)
{
    QByteArray bytes = readAll(from);
    const int at = bytes.indexOf("data");
    if (at < 0)
        return false;
    for (int i = 0; i < 4; ++i)
        bytes[at + 4 + i] = char((size >> (8 * i)) & 0xff);
    return writeAll(to, bytes);
}

// Rewrites a CAF's data size (-1: "to the end of the file").
bool setCafDataSize(const QString& from, const QString& to, qint64 size)
{
    QByteArray bytes = readAll(from);
    const int at = bytes.indexOf("data");
    if (at < 0)
        return false;
    detail::writeBe(bytes, at + 4, 8, quint64(size));
    return writeAll(to, bytes);
}

// How long the sound of a file lasts as the ffmpeg tool decodes it, s: to
// the end of its last sound on its time line (a WMA decoder's first sound
// comes 92 ms in).
double decodedSeconds(const QString& file)
{
    QProcess p;
    p.start("ffmpeg",
            {"-nostdin", "-v", "quiet", "-i", file, "-map", "0:a:0", "-af", "aresample=async=1:first_pts=0",
             "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
    if (!p.waitForFinished(-1))
        return -1;
    return p.readAllStandardOutput().size() / 2 / 48000.0;
}

// The engine's log lines, to a test's hook.
std::function<void(const char*)> g_logHook;
QMutex g_logMutex;

void onLog(void*, int, const char* line)
{
    QMutexLocker lock(&g_logMutex);
    if (g_logHook)
        g_logHook(line);
}

void setLogHook(std::function<void(const char*)> hook)
{
    QMutexLocker lock(&g_logMutex);
    g_logHook = std::move(hook);
}

// An open on a thread of its own: its result, once it returns.
struct OpenOnThread
{
    explicit OpenOnThread(std::function<int()> open)
        : thread([this, open] {
            result = open();
            done = true;
        })
    {}
    OpenOnThread(InfoHandle info, const QByteArray& path)
        : OpenOnThread([info, path] { return Info_Open(info, path.constData()); })
    {}
    ~OpenOnThread() { thread.join(); }
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
    std::thread thread;
};

constexpr quint64 k2p62 = quint64(1) << 62;
constexpr quint64 k24h = 24 * 3600 * 1000;

// The spans of a file longer than half a second whose picture stands still
// or whose sound is silent, as ffmpeg's detectors find them; a merge item
// without sound is silence, one without pictures black, so either may be
// left out.
QStringList stillSpans(const QString& file, bool pictures = true, bool sound = true)
{
    QStringList args{"-nostdin", "-v", "info", "-i", file};
    if (pictures)
        args << "-vf"
             << "freezedetect=n=0.001:d=0.5";
    if (sound)
        args << "-af"
             << "silencedetect=n=-50dB:d=0.5";
    QProcess p;
    p.start("ffmpeg", args + QStringList{"-f", "null", "-"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {"ffmpeg failed"};
    QStringList spans;
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
        if (line.contains("freeze_start") || line.contains("silence_start"))
            spans << line.trimmed();
    return spans;
}

// The seconds of sound the ffmpeg tool decodes of a file.
double soundSeconds(const QString& file)
{
    QProcess p;
    p.start("ffmpeg",
            {"-nostdin", "-v", "error", "-i", file, "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().size() / 2 / 8000.0;
}

// The pitch of a file's sound over [from, from + span), Hz: its sign
// changes counted, as the ffmpeg tool decodes it.
double toneHz(const QString& file, double from, double span)
{
    QProcess p;
    p.start("ffmpeg",
            {"-nostdin", "-v", "error", "-ss", QString::number(from), "-t", QString::number(span), "-i", file,
             "-vn", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"});
    p.waitForFinished(-1);
    const QByteArray raw = p.readAllStandardOutput();
    const auto* f = reinterpret_cast<const float*>(raw.constData());
    const int n = int(raw.size() / sizeof(float));
    int changes = 0;
    for (int i = 1; i < n; ++i)
        changes += (f[i - 1] < 0) != (f[i] < 0);
    return n > 1 ? changes / 2.0 / ((n - 1) / 48000.0) : 0.0;
}

// Where the first stretch of black pictures ("black") or of silence
// ("silence") at least 0.3 s long ends in a file, s; -1 for none.
double stillEnd(const QString& file, const QString& kind)
{
    const bool black = kind == "black";
    QProcess p;
    p.start("ffmpeg",
            {"-nostdin", "-v", "info", "-i", file, black ? "-vf" : "-af",
             black ? "blackdetect=d=0.3" : "silencedetect=n=-50dB:d=0.3", black ? "-an" : "-vn", "-f", "null",
             "-"});
    p.waitForFinished(-1);
    const QString key = black ? "black_end:" : "silence_end:";
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split('\n')) {
        const int at = line.indexOf(key);
        if (at >= 0)
            return line.mid(at + key.size()).trimmed().section(' ', 0, 0).toDouble();
    }
    return -1;
}

// Where the ffmpeg tool's decode of a file's pictures ends, s: its last
// picture's time and length (an encoder leaves out a picture that repeats
// the one before, which then lasts on).
double pictureEnd(const QString& file)
{
    QProcess p;
    p.start("ffmpeg",
            {"-nostdin", "-v", "quiet", "-threads", "1", "-i", file, "-map", "0:v:0", "-vsync", "passthrough",
             "-f", "framecrc", "-"});
    p.waitForFinished(-1);
    double timeBase = 0, end = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("#tb ")) {
            const QList<QByteArray> rate = line.mid(line.indexOf(':') + 1).trimmed().split('/');
            timeBase = rate.size() == 2 ? rate[0].toDouble() / rate[1].toDouble() : 0;
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            const QList<QByteArray> fields = line.split(',');
            end = (fields.value(1).trimmed().toDouble() + fields.value(3).trimmed().toDouble()) * timeBase;
        }
    }
    return end;
}

// The media's commands in two steps, each run side by side: what the
// ffmpeg tool makes from its own sources, then what is joined, looped or
// copied from that.
struct Commands
{
    QStringList make, join;
};

// Captures of picture and sound as the ffmpeg tool writes them, each
// stream with its own random serial number, and joined byte for byte: the
// second begins with 0.4 s of black and silence, which marks the joint in
// both streams.
void makeJoinedCaptures(const QString& dir, Commands& c)
{
    const QString capture = "ffmpeg -nostdin -v error -y -f lavfi -i '%1' -f lavfi -i '%2' "
                            "-c:v libtheora -q:v 5 -c:a libvorbis %3";
    c.make << capture.arg("testsrc=s=320x240:r=25:d=3.4", "sine=f=440:r=44100:d=3.4", dir + "/a.ogv");
    c.make << capture.arg("color=c=black:s=320x240:r=25:d=0.4[b];testsrc2=s=320x240:r=25:d=6.5[t];"
                          "[b][t]concat=n=2:v=1:a=0",
                          "anullsrc=r=44100:cl=mono:d=0.4[q];sine=f=660:r=44100:d=6.5[n];"
                          "[q][n]concat=n=2:v=0:a=1",
                          dir + "/b.ogv");
    // joined once and twice; the join cut halfway into the second capture,
    // and that capture's part of the cut
    c.join << QString("cd %1 && cat a.ogv b.ogv > ab.ogv && cat a.ogv b.ogv a.ogv > aba.ogv"
                      " && head -c $(( $(stat -c %s a.ogv) + $(stat -c %s b.ogv) / 2 )) ab.ogv > abcut.ogv"
                      " && tail -c +$(( $(stat -c %s a.ogv) + 1 )) abcut.ogv > bcut.ogv")
                  .arg(dir);
    // a short capture that begins as the second does, joined to itself ten
    // times: its chains keep their serial numbers
    c.make << capture.arg("color=c=black:s=320x240:r=25:d=0.4[b];testsrc2=s=320x240:r=25:d=0.6[t];"
                          "[b][t]concat=n=2:v=1:a=0",
                          "anullsrc=r=44100:cl=mono:d=0.4[q];sine=f=660:r=44100:d=0.63[n];"
                          "[q][n]concat=n=2:v=0:a=1",
                          dir + "/c.ogv");
    c.join << QString("cd %1 && for i in 1 2 3 4 5 6 7 8 9 10; do cat c.ogv; done > c10.ogv").arg(dir);
}

// Blue captures, then red ones, 3.5 s each, joined byte for byte: the
// second's clock leaps on, starts lower, or restarts (capturesTrim).
void makeColourCaptures(const QString& dir, Commands& c)
{
    const QString capture =
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=%1:s=160x120:r=25:d=3.5,noise=alls=6:allf=t "
        "-f lavfi -i sine=f=%2:r=48000:d=3.5 %3 -output_ts_offset %4 %5";
    const QString ts = "-c:v libx264 -preset veryfast -g 25 -c:a aac";
    const QString ps = "-c:v mpeg2video -g 12 -c:a mp2 -f vob";
    struct Joined
    {
        const char* name;
        QString codecs;
        double firstAt, secondAt; // where each capture's clock starts
    };
    for (const Joined& j : {Joined{"leap.ts", ts, 0, 15}, Joined{"lower.ts", ts, 30, 0},
                            Joined{"leap.mpg", ps, 0, 15}, Joined{"again.flv", ts, 0, 0}}) {
        const QString first = dir + "/blue." + j.name, second = dir + "/red." + j.name;
        c.make << capture.arg("blue", "440", j.codecs).arg(j.firstAt).arg(first);
        c.make << capture.arg("red", "660", j.codecs).arg(j.secondAt).arg(second);
        c.join << QString("cat %1 %2 > %3").arg(first, second, dir + "/" + j.name);
    }
}

// Converts `length` s of `source` from `begin` s into `out` (0: to the end),
// or merges it as the one item: it completes whole; `reported` is the length
// it tells, `stated` the converter's length of the source at its open.
void trimInto(const QByteArray& source, const QString& out, const char* container, double begin,
              double length, bool merge, double* reported, double* stated)
{
    const auto beginUs = quint64(begin * 1e6);
    const auto lengthUs = quint64(length * 1e6);
    Config c = Config_Create();
    if (merge) {
        MergerHandle m = Merger_Create(-1);
        QCOMPARE(Merger_Open(m, u8(out).constData(), container, c), 1);
        QCOMPARE(Merger_Start(m), 1);
        QCOMPARE(Merger_AddTask(m, source.constData(), beginUs, lengthUs, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        QCOMPARE(Merger_GetConvertedDuration(m), Merger_GetDuration(m));
        *reported = Merger_GetConvertedDuration(m) / 1e6;
        QCOMPARE(Merger_Close(m), 1);
        Merger_Release(m);
    } else {
        ConverterHandle h = Converter_Create(-1);
        QCOMPARE(Converter_Open(h, source.constData(), u8(out).constData(), container, c), 1);
        *stated = Converter_GetDuration(h) / 1e6;
        Converter_SetSplitTime(h, beginUs, lengthUs);
        QCOMPARE(Converter_Start(h), 1);
        QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
        QCOMPARE(Converter_GetError(h), 0);
        QCOMPARE(Converter_GetConvertedDuration(h), Converter_GetDuration(h));
        *reported = Converter_GetConvertedDuration(h) / 1e6;
        Converter_Release(h);
    }
    Config_Release(c);
}

} // namespace

void TestEngineLengths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (m_dir.made()) {
        // "what seconds", a line each
        for (const QByteArray& line : readAll(path("made")).split('\n')) {
            const int space = line.lastIndexOf(' ');
            if (space > 0)
                m_lengths.insert(QString::fromUtf8(line.left(space)), line.mid(space + 1).toDouble());
        }
        QVERIFY2(length("cut chain") > 0, "the media step did not end");
        return;
    }
    Commands c;
    const QString av = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=%1 "
                       "-f lavfi -i sine=f=440:r=48000:d=%1 %2";
    // written to a pipe: no duration, no index, as a browser records
    c.make << av.arg(6).arg("-c:v libvpx -b:v 400k -c:a libopus -f webm - | cat > " + path("pipe.webm"));
    c.make << av.arg(7).arg("-c:v libx264 -preset veryfast -c:a aac -f matroska - | cat > "
                            + path("pipe.mkv"));
    // a 1.5 s clip looped four times into a pipe: the header states the
    // first loop's length, and there are no Cues
    c.make << av.arg(1.5).arg("-c:v libx264 -preset veryfast -c:a aac " + path("loopclip.mkv"));
    c.join << "ffmpeg -nostdin -v error -y -stream_loop 3 -i " + path("loopclip.mkv")
            + " -c copy -f matroska - > " + path("looped.mkv");
    // VBR MP3 without a Xing header, and ADTS AAC
    c.make << vbrSound(true, "-c:a libmp3lame -q:a 2 -write_xing 0 " + path("loud.mp3"));
    c.make << vbrSound(false, "-c:a libmp3lame -q:a 2 -write_xing 0 " + path("quiet.mp3"));
    c.make << vbrSound(true, "-c:a aac -q:a 2 " + path("loud.aac"));
    // 2 s whose header says 0.1 s (rewritten below)
    c.make << av.arg(2).arg("-c:v libvpx -b:v 400k -c:a libopus " + path("lie.webm"));

    // 4 s whose headers state a little less (rewritten below): a Duration
    // 0.25 s short, a Xing frame count 6 % short
    c.make << av.arg(4).arg("-c:v libvpx -b:v 400k -c:a libopus " + path("short.webm"));
    c.make << "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=44100:d=4 -ac 2 -c:a libmp3lame "
              "-q:a 2 "
            + path("short.mp3");

    // the packets of live WebMs and Matroskas, rewritten below
    c.make << av.arg(4).arg("-c:v libvpx -g 10 -b:v 400k -c:a libopus " + path("base.webm"));
    c.make << av.arg(4).arg("-c:v libx264 -preset veryfast -g 10 -c:a aac " + path("base.mkv"));

    // fragmented MP4s (a fragment at each key picture, or each 0.5 s of
    // sound), whose fragments are stamped back below
    const QString fragmented = " -movflags frag_keyframe+empty_moov+default_base_moof ";
    c.make << QString("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=6 -c:v libx264 "
                      "-preset veryfast -g 25")
            + fragmented + path("frag_pictures.mp4");
    c.make << "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=48000:d=6 -c:a aac -frag_duration 500000"
            + fragmented + path("frag_sound.mp4");
    c.make << av.arg(6).arg("-c:v libx264 -preset veryfast -g 25 -c:a aac" + fragmented
                            + path("frag_both.mp4"));

    // 14 s MP3s with the encoder's usual header (its delay and padding)
    // at rates an output of 44.1 kHz resamples, and one cut 0.5 s short
    // (below)
    for (int rate : {8000, 11025, 22050, 32000, 48000})
        c.make << QString("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=700:d=14:sample_rate=%1 "
                          "-c:a libmp3lame -b:a 64k %2")
                      .arg(rate)
                      .arg(path(QString("lame%1.mp3").arg(rate)));
    // an M4A copied with a leading empty edit of 2 s, which its movie
    // header counts and its content does not
    c.make << "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=44100:d=6.5 -c:a aac "
            + path("early.m4a");
    c.join << "ffmpeg -nostdin -v error -y -i " + path("early.m4a") + " -c copy -output_ts_offset 2 "
            + path("late.m4a");
    // two 6 s captures joined byte for byte, as recordings are joined (a
    // recorder's fixed serial numbers: the demuxer reads on into the second
    // chain, whose length alone its last pages tell); and one whose second
    // chain's headers no decoder takes (damaged below)
    const QString capture = "ffmpeg -nostdin -v error -y -f lavfi -i %1=s=320x240:r=25:d=6 "
                            "-f lavfi -i sine=f=%2:r=44100:d=6 %3 -c:v libtheora -q:v 5 -c:a libvorbis "
                            "-fflags +bitexact %4";
    for (const char* sound : {"", "sound"}) {
        const QString kind = sound[0] ? "-map 0:v -map 1:a" : "-map 0:v";
        c.make << capture.arg("testsrc", "440", kind, path(QString("first%1.ogv").arg(sound)));
        c.make << capture.arg("testsrc2", "660", kind, path(QString("second%1.ogv").arg(sound)));
        c.join << QString("cat %1 %2 > %3")
                      .arg(path(QString("first%1.ogv").arg(sound)), path(QString("second%1.ogv").arg(sound)),
                           path(QString("chain%1.ogv").arg(sound)));
    }
    // a chain of sound alone, then one of picture and sound
    c.make << "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=44100:d=3 -c:a libvorbis "
            + path("soundfirst.ogg");
    c.make << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=3 -f lavfi -i "
              "sine=f=660:r=44100:d=3 -c:v libtheora -q:v 5 -c:a libvorbis "
            + path("picturesnext.ogv");
    c.join << QString("cat %1 %2 > %3")
                  .arg(path("soundfirst.ogg"), path("picturesnext.ogv"), path("soundthenpictures.ogv"));
    // a picture whose sound track yields nothing (its edit list moved below)
    c.make << av.arg(4).arg("-c:v libx264 -bf 0 -preset veryfast -c:a aac " + path("nosound.mp4"));

    // two 6.5 s transport stream captures joined byte for byte, the
    // second's clock 22 s on from the first's end; and one capture whose
    // sound alone leaps 12 s while its pictures go on
    const QString ts =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=%1 "
        "-f lavfi -i \"sine=f=440:r=48000:d=%2\" -c:v libx264 -preset veryfast -g 25 -c:a aac %3";
    c.make << ts.arg(6.5).arg(6.5).arg(path("capture1.ts"));
    c.make << ts.arg(6.5).arg(6.5).arg("-output_ts_offset 28.5 " + path("capture2.ts"));
    c.join << QString("cat %1 %2 > %3").arg(path("capture1.ts"), path("capture2.ts"), path("joined.ts"));
    c.make << ts.arg(20).arg("8,asetpts='if(lt(T,4),PTS,PTS+12/TB)'").arg(path("soundgap.ts"));
    // FLV recordings of 3 s and 2 s joined byte for byte, the second's
    // clock restarting at 0 or leaping 17 s on
    const QString flv = "ffmpeg -nostdin -v error -y -f lavfi -i %1=s=320x240:r=25:d=%2 -f lavfi -i "
                        "sine=f=%3:r=44100:d=%2 -c:v libx264 -preset veryfast -g 25 -c:a aac %4";
    c.make << flv.arg("testsrc").arg(3).arg(440).arg(path("rec1.flv"));
    c.make << flv.arg("testsrc2").arg(2).arg(660).arg(path("rec2.flv"));
    c.make << flv.arg("testsrc2").arg(2).arg(660).arg("-output_ts_offset 20 " + path("rec2late.flv"));
    c.join << QString("cat %1 %2 > %3").arg(path("rec1.flv"), path("rec2.flv"), path("restart.flv"));
    c.join << QString("cat %1 %2 > %3").arg(path("rec1.flv"), path("rec2late.flv"), path("leap.flv"));
    // and two of 3 s, whose last tag's time is the header's length
    c.make << flv.arg("testsrc2").arg(3).arg(660).arg(path("rec3.flv"));
    c.join << QString("cat %1 %2 > %3").arg(path("rec1.flv"), path("rec3.flv"), path("like.flv"));
    // four 1 s captures joined byte for byte, each clock 12 s on from the
    // end of the one before: fewer sound frames than a leap waits for; with
    // pictures and of sound alone
    QStringList shorts, soundShorts;
    for (int k = 0; k < 4; ++k) {
        const QString offset = QString("-bf 0 -output_ts_offset %1 ").arg(13 * k);
        c.make << ts.arg(1).arg(1).arg(offset + path(QString("short%1.ts").arg(k)));
        c.make << QString("ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:r=48000:d=1 -c:a aac "
                          "-output_ts_offset %1 %2")
                      .arg(13 * k)
                      .arg(path(QString("soundshort%1.ts").arg(k)));
        shorts << path(QString("short%1.ts").arg(k));
        soundShorts << path(QString("soundshort%1.ts").arg(k));
    }
    c.join << QString("cat %1 > %2").arg(shorts.join(' '), path("shorts.ts"));
    c.join << QString("cat %1 > %2").arg(soundShorts.join(' '), path("soundshorts.ts"));

    // sound whose container states more than the decoder yields of its
    // last packet (ALAC in CAF), and sound containers cut to 60 % of their
    // bytes (below), whose headers still declare the whole
    const QString tone = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=%1:sample_rate=44100:d=%2 -ac 2 %3";
    c.make << tone.arg(1100).arg(20).arg("-c:a alac " + path("alac.caf"));
    const char* const toneKinds[] = {"wav", "w64", "aiff", "wma"};
    for (const char* kind : toneKinds) {
        const QString file = path(QString("tone.%1").arg(kind));
        c.make << tone.arg(440).arg(10).arg(QString(kind) == "wma" ? "-c:a wmav2 " + file : file);
    }
    // a 20 s PCM CAF and a low-rate WMA, whose demuxer guesses more than its
    // header declares from the bit rate of what is left near its end, cut
    // (below) to 30, 60 and 90 %
    const QString pcm = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=440:sample_rate=48000:d=20 %1";
    c.make << pcm.arg("-c:a pcm_s16le " + path("tone.caf"));
    c.make << pcm.arg("-ac 1 -b:a 32k -c:a wmav2 " + path("mono.wma"));

    // sound files joined byte for byte, each with a serial number of its
    // own as encoders write them: chains at other rates and layouts than the
    // first one's, and at the same; a copy cut within a page of its last
    // chain; and one whose second chain's headers no decoder takes (both
    // below)
    const QString part = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=%1:r=%2:d=%3 -ac %4 -c:a %5 %6";
    const struct
    {
        const char* name;
        int rate, channels;
        double seconds;
        const char* codec;
    } parts[] = {
        {"v22m.ogg", 22050, 1, 5.3, "libvorbis"},
        {"v44s.ogg", 44100, 2, 4.6, "libvorbis"},
        {"v48s.ogg", 48000, 2, 3.1, "libvorbis"},
        {"v44m.ogg", 44100, 1, 3.2, "libvorbis"},
        {"v44t.ogg", 44100, 2, 2.9, "libvorbis"},
        {"f44s.oga", 44100, 2, 3.9, "flac"},
        {"f32m.oga", 32000, 1, 4.4, "flac"},
        {"o24m.opus", 24000, 1, 3.3, "libopus"},
        {"o48s.opus", 48000, 2, 2.7, "libopus"},
        // three pre-skips: libopus's own, its low delay one, the native encoder's
        {"p1.opus", 48000, 1, 3.0, "libopus"},
        {"p2.opus", 48000, 1, 4.0, "libopus -application lowdelay"},
        {"p3.opus", 48000, 1, 2.5, "opus -strict -2"},
        {"once.opus", 48000, 1, 1.0, "libopus"},
    };
    int freq = 440;
    for (const auto& p : parts)
        c.make << part.arg(freq += 110).arg(p.rate).arg(p.seconds).arg(p.channels).arg(p.codec, path(p.name));
    const QMap<QString, QStringList> joins = {
        {"rates.ogg", {"v22m.ogg", "v44s.ogg", "v48s.ogg"}},
        {"ratedown.ogg", {"v44s.ogg", "v22m.ogg"}},
        {"layouts.ogg", {"v44m.ogg", "v44s.ogg"}},
        {"samerate.ogg", {"v44s.ogg", "v44t.ogg"}},
        {"rates.oga", {"f44s.oga", "f32m.oga"}},
        {"chains.opus", {"o24m.opus", "o48s.opus"}},
        {"preskips.opus", {"p1.opus", "p2.opus", "p3.opus"}},
        {"twenty.opus", QVector<QString>(20, "once.opus").toList()},
    };
    for (auto it = joins.begin(); it != joins.end(); ++it) {
        QStringList files;
        for (const QString& name : it.value())
            files << path(name);
        c.join << QString("cat %1 > %2").arg(files.join(' '), path(it.key()));
    }
    makeJoinedCaptures(m_dir.path(), c);
    makeColourCaptures(m_dir.path(), c);

    // no command needs another's output but a join its parts'
    QString failed = shellAll(c.make);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    failed = shellAll(c.join);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // 2 s whose header says 0.1 s; a Duration 0.25 s short, a Xing frame
    // count 6 % short
    QVERIFY(rewriteDuration(path("lie.webm"), 100.0));
    QVERIFY(rewriteDuration(path("short.webm"), 3750.0));
    QVERIFY(shortenXing(path("short.mp3"), 0.94));

    // live WebMs whose clusters (one each 0.4 s) are stamped wrongly
    Packets src;
    QVERIFY(readPackets(path("base.webm"), src));
    const QVector<QPair<QString, ClusterTime>> kinds = {
        {"restart.webm", [](int k, int, qint64 ms) { return k == 0 ? quint64(ms) : 0; }},
        {"back.webm",
         [](int k, int n, qint64 ms) { return quint64(k < n / 2 ? ms : std::max<qint64>(0, ms - 2000)); }},
        {"leap.webm", [](int k, int n, qint64 ms) { return quint64(ms) + (k < n / 2 ? 0 : k2p62); }},
        {"near63.webm",
         [](int k, int n, qint64 ms) {
             return k < n / 2 ? quint64(ms) : quint64(INT64_MAX) - 100000 + quint64(ms);
         }},
        {"start5leap.webm", [](int k, int n, qint64 ms) { return quint64(ms) + (k < n / 2 ? 5000 : k2p62); }},
        {"backonce.webm", [](int k, int n, qint64 ms) { return k == n / 2 ? 0 : quint64(ms); }},
    };
    for (const auto& kind : kinds)
        QVERIFY(writeAll(path(kind.first), liveWebm(src, kind.second)));
    // one sound packet in the middle stamped 12 s ahead (a damaged header)
    Packets stamped = src;
    for (int k = stamped.packets.size() / 2; k < stamped.packets.size(); ++k)
        if (stamped.packets[k].track == 2) {
            stamped.packets[k].ms += 12000;
            break;
        }
    QVERIFY(writeAll(path("stamp.webm"), liveWebm(stamped, [](int, int, qint64 ms) { return quint64(ms); })));
    // live H.264/AAC Matroskas: one cluster stamped 0; clusters that leap
    // by 24 h, one of them 0.2 s early
    Packets avc;
    QVERIFY(readPackets(path("base.mkv"), avc));
    QVERIFY(writeAll(path("backonce.mkv"), liveWebm(avc, [](int k, int n, qint64 ms) {
                         return k == n / 2 + 2 ? 0 : quint64(ms);
                     })));
    QVERIFY(writeAll(path("leap24h.mkv"), liveWebm(avc, [](int k, int n, qint64 ms) {
                         return k < n / 2 ? quint64(ms) : quint64(ms) + k24h - (k == n / 2 + 2 ? 200 : 0);
                     })));

    // fragmented MP4s with fragments stamped back: the demuxer marks what
    // steps back to be thrown away after decoding
    QVERIFY(QFile::copy(path("frag_pictures.mp4"), path("frag_restart.mp4")));
    QVERIFY(QFile::copy(path("frag_both.mp4"), path("frag_back.mp4")));
    // one fragment stamped 0
    QVERIFY(restampFragments(path("frag_pictures.mp4"), [](int k, double s) { return k == 1 ? 0.0 : s; }));
    QVERIFY(restampFragments(path("frag_sound.mp4"), [](int k, double s) { return k == 4 ? 0.0 : s; }));
    QVERIFY(restampFragments(path("frag_both.mp4"), [](int k, double s) { return k == 3 ? 0.0 : s; }));
    // a clock that restarts for the last two fragments
    QVERIFY(restampFragments(path("frag_restart.mp4"), [](int k, double s) { return k >= 4 ? s - 4.0 : s; }));
    // 0.2 s back: over what came before, no restart
    QVERIFY(restampFragments(path("frag_back.mp4"), [](int k, double s) { return k == 3 ? s - 0.2 : s; }));

    QByteArray lame = readAll(path("lame22050.mp3"));
    lame.chop(64000 / 8 / 2);
    QVERIFY(writeAll(path("lamecut.mp3"), lame));
    QVERIFY(QFile::copy(path("chainsound.ogv"), path("chainbad.ogv")));
    QVERIFY(damageSecondChain(path("chainbad.ogv")));
    QVERIFY(soundPastItsMedia(path("nosound.mp4")));

    QVERIFY(cafTableFirst(path("alac.caf")));
    QVERIFY(cutFile(path("alac.caf"), path("alaccut.caf"), 0.6));
    for (const char* kind : toneKinds)
        QVERIFY(cutFile(path(QString("tone.%1").arg(kind)), path(QString("tonecut.%1").arg(kind)), 0.6));
    for (int share : {30, 60, 90})
        for (const char* kind : {"tone.caf", "mono.wma"})
            QVERIFY(cutFile(path(kind), path(QString("%1.%2").arg(share).arg(kind)), share / 100.0));
    QVERIFY(setCafDataSize(path("60.tone.caf"), path("sizeones.caf"), -1));
    QVERIFY(setWavDataSize(path("tone.wav"), path("size0.wav"), 0));
    QVERIFY(setWavDataSize(path("tone.wav"), path("sizeones.wav"), 0xFFFFFFFFu));

    const qint64 granule = cutWithinLastChain(path("rates.ogg"), path("ratescut.ogg"));
    QVERIFY(granule > 0);
    m_lengths.insert("cut chain", granule / 48000.0);
    QVERIFY(QFile::copy(path("ratedown.ogg"), path("ratedownbad.ogg")));
    QVERIFY(damageSecondChain(path("ratedownbad.ogg")));
    measure();
    if (m_dir.making()) {
        QByteArray made;
        for (auto it = m_lengths.cbegin(); it != m_lengths.cend(); ++it)
            made += it.key().toUtf8() + ' ' + QByteArray::number(it.value(), 'g', 17) + '\n';
        QVERIFY(writeAll(path("made"), made));
        QSKIP("the media is made; the parts of this test read it");
    }
}

void TestEngineLengths::measure()
{
    // every decode the lengths below add up, side by side
    const QStringList pictureFiles{"looped.mkv", "short0.ts", "short1.ts", "short2.ts",       "short3.ts",
                                   "rec1.flv",   "rec2.flv",  "rec3.flv",  "picturesnext.ogv"};
    const QStringList soundFiles{"soundshort0.ts",   "soundshort1.ts", "soundshort2.ts", "soundshort3.ts",
                                 "rec1.flv",         "rec2.flv",       "rec3.flv",       "soundfirst.ogg",
                                 "picturesnext.ogv", "early.m4a"};
    std::vector<double> pictureEnds(size_t(pictureFiles.size())), soundLengths(size_t(soundFiles.size()));
    std::vector<std::function<void()>> decodes;
    for (int k = 0; k < pictureFiles.size(); ++k)
        decodes.push_back([&, k] { pictureEnds[size_t(k)] = pictureEnd(path(pictureFiles[k])); });
    for (int k = 0; k < soundFiles.size(); ++k)
        decodes.push_back([&, k] { soundLengths[size_t(k)] = soundSeconds(path(soundFiles[k])); });
    sideBySide(decodes);
    auto picturesOf = [&](const QString& file) { return pictureEnds[size_t(pictureFiles.indexOf(file))]; };
    auto soundOf = [&](const QString& file) { return soundLengths[size_t(soundFiles.indexOf(file))]; };

    // a recording's length: its longer stream
    auto recording = [&](const QString& file) { return std::max(picturesOf(file), soundOf(file)); };
    m_lengths.insert("looped", picturesOf("looped.mkv"));
    double pictures = 0, sound = 0;
    for (int k = 0; k < 4; ++k) {
        pictures += picturesOf(QString("short%1.ts").arg(k));
        sound += soundOf(QString("soundshort%1.ts").arg(k));
    }
    m_lengths.insert("shorts pictures", pictures);
    m_lengths.insert("shorts sound", sound);
    m_lengths.insert("recordings", recording("rec1.flv") + recording("rec2.flv"));
    m_lengths.insert("like", recording("rec1.flv") + recording("rec3.flv"));
    m_lengths.insert("sound then pictures", soundOf("soundfirst.ogg") + recording("picturesnext.ogv"));
    m_lengths.insert("early", soundOf("early.m4a"));
}

void TestEngineLengths::realLength_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<double>("probed"); // what the probe tells, s
    QTest::addColumn<double>("real"); // what the file holds, s
    QTest::addColumn<double>("tolerance"); // a frame of the output, s

    QTest::newRow("webm from a pipe") << "pipe.webm" << QByteArray("mp4") << 6.0 << 6.0 << 0.05;
    QTest::newRow("mkv from a pipe") << "pipe.mkv" << QByteArray("mp4") << 7.0 << 7.0 << 0.05;
    // a header that states a first loop's length, without Cues, is not believed
    const double looped = length("looped");
    QTest::newRow("mkv looped into a pipe") << "looped.mkv" << QByteArray("mp4") << looped << looped << 0.05;
    QTest::newRow("vbr mp3, loud start") << "loud.mp3" << QByteArray("m4a") << 30.0 << 30.0 << 0.1;
    QTest::newRow("vbr mp3, quiet start") << "quiet.mp3" << QByteArray("m4a") << 30.0 << 30.0 << 0.1;
    QTest::newRow("adts aac, loud start") << "loud.aac" << QByteArray("m4a") << 30.0 << 30.0 << 0.1;
    // a header that states its length is believed at the probe, never
    // at the conversion
    QTest::newRow("webm whose header says 0.1 s") << "lie.webm" << QByteArray("mp4") << 0.1 << 2.0 << 0.05;
    // a header a little short loses nothing past it
    QTest::newRow("webm 0.25 s short") << "short.webm" << QByteArray("mp4") << 3.75 << 4.0 << 0.12;
    QTest::newRow("vbr mp3, xing 6 % short") << "short.mp3" << QByteArray("m4a") << 3.76 << 4.0 << 0.12;
    // broken time stamps are placed: the length read is what decodes
    QTest::newRow("clusters restart at 0") << "restart.webm" << QByteArray("mp4") << 4.0 << 4.0 << 0.12;
    QTest::newRow("a sound packet stamped 12 s ahead")
        << "stamp.webm" << QByteArray("mp4") << 4.0 << 4.0 << 0.12;
    QTest::newRow("clusters step back 2 s") << "back.webm" << QByteArray("mp4") << 4.0 << 4.0 << 0.12;
    QTest::newRow("clusters leap by 2^62 ms") << "leap.webm" << QByteArray("mp4") << 4.0 << 4.0 << 0.12;
    QTest::newRow("clusters near 2^63 ms") << "near63.webm" << QByteArray("mp4") << 4.0 << 4.0 << 0.12;
    QTest::newRow("starts at 5 s, leaps by 2^62 ms")
        << "start5leap.webm" << QByteArray("mp4") << 4.0 << 4.0 << 0.12;
    // every chain of a chained Ogg counts, its last pages telling 6 s
    QTest::newRow("chained ogg, picture") << "chain.ogv" << QByteArray("mp4") << 12.0 << 12.0 << 0.05;
    QTest::newRow("chained ogg, picture and sound")
        << "chainsound.ogv" << QByteArray("mp4") << 12.0 << 12.0 << 0.05;
    // captures joined with a leap of every stream's clock are closed up; a
    // leap of one stream alone is a gap, kept
    QTest::newRow("ts, captures joined 22 s apart")
        << "joined.ts" << QByteArray("mp4") << 13.04 << 13.04 << 0.06;
    QTest::newRow("ts, sound alone leaps 12 s") << "soundgap.ts" << QByteArray("mp4") << 20.0 << 20.0 << 0.06;
    // captures shorter than a leap's wait close up too, in every profile:
    // their pictures and sound as the ffmpeg tool decodes each
    const double pictures = length("shorts pictures"), sound = length("shorts sound");
    // FLV recordings joined: the second's header ends the demuxer, not the
    // source
    const double recordings = length("recordings");
    QTest::newRow("flv recordings joined")
        << "restart.flv" << QByteArray("mp4") << recordings << recordings << 0.06;
    QTest::newRow("ts, 1 s captures joined 12 s apart")
        << "shorts.ts" << QByteArray("mp4") << pictures << pictures << 0.06;
    QTest::newRow("ts, 1 s captures joined 12 s apart, to mp3")
        << "shorts.ts" << QByteArray("mp3") << pictures << sound << 0.06;
    QTest::newRow("ts of sound alone, 1 s captures joined 12 s apart")
        << "soundshorts.ts" << QByteArray("mp3") << sound << sound << 0.06;
    const double like = length("like");
    QTest::newRow("flv recordings of like length joined")
        << "like.flv" << QByteArray("mp4") << like << like << 0.06;
}

void TestEngineLengths::realLength()
{
    QFETCH(QString, src);
    QFETCH(QByteArray, container);
    QFETCH(double, probed);
    QFETCH(double, real);
    QFETCH(double, tolerance);
    const QByteArray source = u8(path(src));
    auto near = [&](double seconds, double expected) { return qAbs(seconds - expected) <= tolerance; };
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };

    InfoHandle info = Info_Create(-1);
    QCOMPARE(Info_Open(info, source.constData()), 1);
    const double told = Info_GetDuration(info) / 1e6;
    Info_Release(info);
    QVERIFY2(near(told, probed), text("probed", told));
    PlayerHandle player = Player_Create(-1);
    QCOMPARE(Player_Open(player, source.constData()), 1);
    const double playerTold = Player_GetDuration(player) / 1e6;
    Player_Release(player);
    QVERIFY2(near(playerTold, probed), text("the player's duration", playerTold));

    // a conversion goes to the end of the streams and is whole
    Config c = Config_Create();
    const QString converted = path(src + ".converted." + container);
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, source.constData(), u8(converted).constData(), container.constData(), c), 1);
    QVERIFY2(near(Converter_GetDuration(h) / 1e6, probed), text("duration", Converter_GetDuration(h) / 1e6));
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    QVERIFY2(near(Converter_GetDuration(h) / 1e6, real),
             text("duration after", Converter_GetDuration(h) / 1e6));
    QCOMPARE(Converter_GetConvertedDuration(h), Converter_GetDuration(h));
    QCOMPARE(Converter_GetConvertTime(h), Converter_GetDuration(h));
    Converter_Release(h);
    QVERIFY2(near(probe(converted).duration(), real), text("converted file", probe(converted).duration()));

    // and as the item of a merge between two others
    const QString merged = path(src + ".merged." + container);
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(merged).constData(), container.constData(), c), 1);
    QCOMPARE(Merger_Start(m), 1);
    const QByteArray clip = u8(fixture("clip.mov"));
    for (const QByteArray& item : {clip, source, clip}) {
        QCOMPARE(Merger_AddTask(m, item.constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        QCOMPARE(Merger_GetConvertedDuration(m), Merger_GetDuration(m));
        if (item == source)
            QVERIFY2(near(Merger_GetDuration(m) / 1e6, real),
                     text("merge item", Merger_GetDuration(m) / 1e6));
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);
    // the two clips' sound carries its encoder's priming, up to 0.1 s
    const double mergedLength = probe(merged).duration();
    QVERIFY2(qAbs(mergedLength - (real + 4.0)) <= tolerance + 0.1, text("merged file", mergedLength));
}

void TestEngineLengths::reportedIsWritten_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<double>("real"); // what decodes, s
    QTest::addColumn<bool>("whole");
    // whether the ffmpeg tool decodes `real` of the pictures too: its MP4
    // reader throws away a fragment stamped back, so there `real` is what
    // the fragments held before they were restamped
    QTest::addColumn<bool>("toolReads");
    // a stretch stamped 0, then the clock before it again: no gap
    QTest::newRow("webm, one cluster set back to 0") << "backonce.webm" << 4.0 << true << true;
    QTest::newRow("mkv, one cluster set back to 0") << "backonce.mkv" << 4.0 << true << true;
    // 0.2 s placed over what came before: reported short, as what it wrote
    QTest::newRow("mkv, clusters leap by 24 h") << "leap24h.mkv" << 4.0 << false << true;
    // an MP4 fragment stamped 0 goes where the fragments around it say
    QTest::newRow("mp4 pictures, one fragment stamped 0") << "frag_pictures.mp4" << 6.0 << true << false;
    QTest::newRow("mp4 sound, one fragment stamped 0") << "frag_sound.mp4" << 6.0 << true << false;
    QTest::newRow("mp4 pictures and sound, one fragment stamped 0")
        << "frag_both.mp4" << 6.0 << true << false;
    QTest::newRow("mp4, clock restarts for two fragments") << "frag_restart.mp4" << 6.0 << true << false;
    // 0.2 s back lands over what came before: reported short
    QTest::newRow("mp4, one fragment 0.2 s back") << "frag_back.mp4" << 6.0 << false << false;
    // the second chain's pictures follow the first's, none of them frozen;
    // one that no decoder takes leaves the job short
    QTest::newRow("chained ogg, picture and sound") << "chainsound.ogv" << 12.0 << true << true;
    QTest::newRow("chained ogg, second chain undecodable") << "chainbad.ogv" << 6.0 << false << true;
    // the second capture follows the first, no gap between them
    QTest::newRow("ts, captures joined 22 s apart") << "joined.ts" << 13.04 << true << true;
    // the ffmpeg tool stops at the second recording's file header: each
    // recording as it decodes it alone
    const double recordings = length("recordings");
    QTest::newRow("flv recordings joined, the clock restarts")
        << "restart.flv" << recordings << true << false;
    QTest::newRow("flv recordings joined, the clock leaps") << "leap.flv" << recordings << true << false;
}

// Broken time stamps and chained captures: the length reported converted is
// the output's, in a conversion and as the middle item of a merge, the
// output holds what the ffmpeg tool decodes, and no frozen picture or
// silence is added.
void TestEngineLengths::reportedIsWritten()
{
    QFETCH(QString, src);
    QFETCH(double, real);
    QFETCH(bool, whole);
    QFETCH(bool, toolReads);
    const QByteArray source = u8(path(src));
    const double frame = 0.04;
    // the pictures written (the sources are 25 a second), s
    auto pictures = [&](const QString& file) {
        return probe(file).stream("video").value("nb_read_packets").toString().toDouble() * frame;
    };
    // what was written: the longer stream
    auto written = [&](const QString& file) { return std::max(pictures(file), soundSeconds(file)); };
    const Probe kinds = probe(path(src));
    const bool hasPictures = kinds.count("video") > 0;
    const bool hasSound = kinds.count("audio") > 0;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };

    // what the ffmpeg tool decodes of the source's pictures
    if (toolReads)
        QVERIFY2(qAbs(toolDecodes(path(src), "v") - real) <= frame,
                 text("the tool decodes", toolDecodes(path(src), "v")));

    Config c = Config_Create();
    const QString converted = path(src + ".written.mp4");
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, source.constData(), u8(converted).constData(), "mp4", c), 1);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    const double reported = Converter_GetConvertedDuration(h) / 1e6;
    QCOMPARE(Converter_GetConvertedDuration(h) == Converter_GetDuration(h), whole);
    Converter_Release(h);
    QVERIFY2(qAbs(written(converted) - real) <= 0.12, text("written", written(converted)));
    QVERIFY2(qAbs(reported - written(converted)) <= frame, text("reported", reported));
    QCOMPARE(stillSpans(converted), QStringList());

    // each merge item follows the one before by its reported length
    const QString merged = path(src + ".written-merge.mp4");
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(merged).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    const QByteArray clip = u8(fixture("clip.mov"));
    double sum = 0;
    for (const QByteArray& item : {clip, source, clip}) {
        QCOMPARE(Merger_AddTask(m, item.constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        sum += Merger_GetConvertedDuration(m) / 1e6;
        if (item == source) {
            QCOMPARE(Merger_GetConvertedDuration(m) == Merger_GetDuration(m), whole);
            QVERIFY2(qAbs(Merger_GetConvertedDuration(m) / 1e6 - reported) <= frame,
                     text("merge item", Merger_GetConvertedDuration(m) / 1e6));
        }
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);
    QVERIFY2(qAbs(pictures(merged) - (real + 4.0)) <= 0.12, text("merged pictures", pictures(merged)));
    QVERIFY2(qAbs(soundSeconds(merged) - pictures(merged)) <= frame,
             text("merged sound", soundSeconds(merged)));
    QVERIFY2(qAbs(sum - pictures(merged)) <= frame, text("reported lengths add up to", sum));
    // the item's black or silence is still by nature
    QCOMPARE(stillSpans(merged, hasPictures, hasSound), QStringList());
}

// What the source's decoder drops of what its header counts (an MP3's
// encoder delay and padding) is no part of its length: each converts and
// merges whole, resampled or not, and a cut one is still short. A sound
// track that yields nothing leaves the picture written, and the job short.
void TestEngineLengths::decodedLength_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<int>("rate"); // the output's sound, 0 the source's
    QTest::addColumn<double>("begin"); // where the job starts, to the end, s
    QTest::addColumn<double>("written"); // what the output holds, s
    QTest::addColumn<bool>("whole");

    for (int rate : {8000, 11025, 22050, 32000, 48000})
        for (const char* container : {"m4a", "mp3"})
            QTest::addRow("mp3 at %d Hz to %s at 44100", rate, container)
                << QString("lame%1.mp3").arg(rate) << QByteArray(container) << 44100 << 0.0 << 14.0 << true;
    QTest::newRow("mp3 at 22050 Hz, not resampled")
        << "lame22050.mp3" << QByteArray("mp3") << 0 << 0.0 << 14.0 << true;
    // a job from 4 s on reads no packet at the start, but its delay
    QTest::newRow("mp3 at 8000 Hz from 4 s to its end")
        << "lame8000.mp3" << QByteArray("m4a") << 44100 << 4.0 << 10.0 << true;
    QTest::newRow("mp3 cut 0.5 s short")
        << "lamecut.mp3" << QByteArray("m4a") << 44100 << 0.0 << 13.5 << false;
    QTest::newRow("sound yields nothing") << "nosound.mp4" << QByteArray("mp4") << 0 << 0.0 << 4.0 << false;
    // a leading empty edit is no content: whole as the part copied decodes
    // a later chain's pictures, where the first chain has none, are left
    // out of a profile with pictures: not whole; a profile of sound is
    const double chains = length("sound then pictures");
    QTest::newRow("chained ogg, sound then pictures")
        << "soundthenpictures.ogv" << QByteArray("mp4") << 0 << 0.0 << chains << false;
    QTest::newRow("chained ogg, sound then pictures, to mp3")
        << "soundthenpictures.ogv" << QByteArray("mp3") << 0 << 0.0 << chains << true;
    QTest::newRow("m4a with a 2 s empty edit first")
        << "late.m4a" << QByteArray("m4a") << 0 << 0.0 << length("early") << true;
}

void TestEngineLengths::decodedLength()
{
    QFETCH(QString, src);
    QFETCH(QByteArray, container);
    QFETCH(int, rate);
    QFETCH(double, begin);
    QFETCH(double, written);
    QFETCH(bool, whole);
    const QByteArray source = u8(path(src));
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
    const double tolerance = 0.1;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };
    Config c = Config_Create();
    if (rate)
        QCOMPARE(Config_SetAudioSampleRate(c, rate), 1);

    const QString converted = path(tag + ".converted." + QString::fromLatin1(container));
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, source.constData(), u8(converted).constData(), container.constData(), c), 1);
    const uint64_t beginUs = uint64_t(begin * 1e6);
    if (beginUs)
        QCOMPARE(Converter_SetSplitTime(h, beginUs, 0), 1);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    const double duration = Converter_GetDuration(h) / 1e6;
    const double convertedDuration = Converter_GetConvertedDuration(h) / 1e6;
    Converter_Release(h);
    if (whole) {
        // the length a person expects, not the header's count
        QVERIFY2(qAbs(duration - written) <= 0.03, text("duration", duration));
        QCOMPARE(convertedDuration, duration);
    } else {
        QVERIFY2(convertedDuration < duration - 0.2, text("converted", convertedDuration));
    }
    const Probe out = probe(converted);
    QVERIFY2(qAbs(out.duration() - written) <= tolerance, text("converted file", out.duration()));
    if (container == "mp4" && probe(path(src)).count("video") > 0)
        QCOMPARE(out.count("video"), 1);

    // and as the item of a merge between two others
    const QString merged = path(tag + ".merged." + QString::fromLatin1(container));
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(merged).constData(), container.constData(), c), 1);
    QCOMPARE(Merger_Start(m), 1);
    const QByteArray clip = u8(fixture("clip.mov"));
    for (const QByteArray& item : {clip, source, clip}) {
        QCOMPARE(Merger_AddTask(m, item.constData(), item == source ? beginUs : 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        const double itemLength = Merger_GetDuration(m) / 1e6;
        const double itemConverted = Merger_GetConvertedDuration(m) / 1e6;
        if (item != source || whole) {
            QCOMPARE(itemConverted, itemLength);
        } else {
            QVERIFY2(itemConverted < itemLength - 0.2, text("item converted", itemConverted));
        }
        if (item == source && whole)
            QVERIFY2(qAbs(itemLength - written) <= 0.03, text("merge item", itemLength));
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);
    // the two clips' sound carries its encoder's priming, up to 0.1 s
    const double mergedLength = probe(merged).duration();
    QVERIFY2(qAbs(mergedLength - (written + 4.0)) <= tolerance + 0.1, text("merged file", mergedLength));
}

namespace {

// `source` merged between two copies of the 2 s clip into `merged`: each
// item completes, the clips whole, the source's reported lengths as
// `judge` says; `sum` adds up what each item reported converted.
void mergeBetweenClips(const QByteArray& source, const QString& merged, const QByteArray& container, Config c,
                       const std::function<void(double, double)>& judge, double* sum)
{
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(merged).constData(), container.constData(), c), 1);
    QCOMPARE(Merger_Start(m), 1);
    const QByteArray clip = u8(fixture("clip.mov"));
    for (const QByteArray& item : {clip, source, clip}) {
        QCOMPARE(Merger_AddTask(m, item.constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        *sum += Merger_GetConvertedDuration(m) / 1e6;
        if (item == source)
            judge(Merger_GetDuration(m) / 1e6, Merger_GetConvertedDuration(m) / 1e6);
        else
            QCOMPARE(Merger_GetConvertedDuration(m), Merger_GetDuration(m));
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
}

} // namespace

// A source read to its end is whole whatever its decoder yields of its last
// packet; one cut short is short, also where the demuxer states only what
// is left of it: its length is what its header declares, from the probe
// on. What is written is what the ffmpeg tool decodes of the source, and
// what is reported converted is what was written, in a conversion and as
// the middle item of a merge.
void TestEngineLengths::sourceEnd_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<double>("declared"); // what the probe tells, s
    QTest::addColumn<bool>("whole");

    for (const char* container : {"mp3", "m4a", "mp4"})
        QTest::addRow("alac in caf to %s", container)
            << "alac.caf" << QByteArray(container) << 20.062 << true;
    QTest::newRow("alac in caf, cut") << "alaccut.caf" << QByteArray("m4a") << 20.062 << false;
    QTest::newRow("wav") << "tone.wav" << QByteArray("mp3") << 10.0 << true;
    QTest::newRow("wav, cut") << "tonecut.wav" << QByteArray("mp3") << 10.0 << false;
    QTest::newRow("wav cut, to mp4") << "tonecut.wav" << QByteArray("mp4") << 10.0 << false;
    // a size never written: the data goes to the end of the file
    QTest::newRow("wav, data size 0") << "size0.wav" << QByteArray("m4a") << 10.0 << true;
    QTest::newRow("wav, data size all ones") << "sizeones.wav" << QByteArray("m4a") << 10.0 << true;
    QTest::newRow("w64") << "tone.w64" << QByteArray("m4a") << 10.0 << true;
    QTest::newRow("w64, cut") << "tonecut.w64" << QByteArray("m4a") << 10.0 << false;
    QTest::newRow("aiff") << "tone.aiff" << QByteArray("m4a") << 10.0 << true;
    QTest::newRow("aiff, cut") << "tonecut.aiff" << QByteArray("m4a") << 10.0 << false;
    QTest::newRow("wma") << "tone.wma" << QByteArray("mp3") << 10.03 << true;
    QTest::newRow("wma, cut") << "tonecut.wma" << QByteArray("mp3") << 10.03 << false;
    QTest::newRow("wma cut, to mp4") << "tonecut.wma" << QByteArray("mp4") << 10.03 << false;
    // cut near its end, the bit rate of what is left guesses more than the
    // header declares: the declared length stands
    for (int share : {30, 60, 90})
        QTest::addRow("wma at 32 kbit, cut to %d %%", share)
            << QString("%1.mono.wma").arg(share) << QByteArray("mp3") << 20.015 << false;
    QTest::newRow("pcm caf") << "tone.caf" << QByteArray("m4a") << 20.0 << true;
    for (int share : {30, 60, 90})
        QTest::addRow("pcm caf, cut to %d %%", share)
            << QString("%1.tone.caf").arg(share) << QByteArray("m4a") << 20.0 << false;
    QTest::newRow("pcm caf, data size -1") << "sizeones.caf" << QByteArray("m4a") << 12.0 << true;
}

void TestEngineLengths::sourceEnd()
{
    QFETCH(QString, src);
    QFETCH(QByteArray, container);
    QFETCH(double, declared);
    QFETCH(bool, whole);
    const QByteArray source = u8(path(src));
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '_').replace(',', "");
    // two of the output's frames
    const double slack = 0.08;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };
    const double held = decodedSeconds(path(src));
    QVERIFY2(held > 5.0, text("the ffmpeg tool decodes", held));
    // whole: as long as it decoded; cut: as its header declares
    auto reportsRightly = [&](double length, double converted) {
        if (whole) {
            QVERIFY2(qAbs(length - held) <= slack, text("duration", length));
            QCOMPARE(converted, length);
        } else {
            QVERIFY2(qAbs(length - declared) <= 0.01, text("duration", length));
            QVERIFY2(qAbs(converted - held) <= slack, text("converted", converted));
        }
    };

    InfoHandle info = Info_Create(-1);
    QCOMPARE(Info_Open(info, source.constData()), 1);
    const double probed = Info_GetDuration(info) / 1e6;
    Info_Release(info);
    QVERIFY2(qAbs(probed - declared) <= 0.01, text("probed", probed));

    Config c = Config_Create();
    const QString converted = path(tag + ".converted." + QString::fromLatin1(container));
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, source.constData(), u8(converted).constData(), container.constData(), c), 1);
    QVERIFY2(qAbs(Converter_GetDuration(h) / 1e6 - declared) <= 0.01,
             text("duration at open", Converter_GetDuration(h) / 1e6));
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    const double duration = Converter_GetDuration(h) / 1e6;
    const double reported = Converter_GetConvertedDuration(h) / 1e6;
    Converter_Release(h);
    reportsRightly(duration, reported);
    const double written = decodedSeconds(converted);
    QVERIFY2(qAbs(written - held) <= slack, text("written", written));
    QVERIFY2(qAbs(reported - written) <= slack, text("reported", reported));

    const QString merged = path(tag + ".merged." + QString::fromLatin1(container));
    double sum = 0;
    mergeBetweenClips(source, merged, container, c, reportsRightly, &sum);
    Config_Release(c);
    if (QTest::currentTestFailed())
        return;
    // the two clips' sound carries its encoder's priming, up to 0.1 s
    const double mergedLength = decodedSeconds(merged);
    QVERIFY2(qAbs(mergedLength - (held + 4.0)) <= slack + 0.1, text("merged", mergedLength));
    QVERIFY2(qAbs(sum - mergedLength) <= slack + 0.1, text("reported lengths add up to", sum));
}

// Sound files joined byte for byte (a chained Ogg) hold each part whole,
// whatever rate and layout each chain has: each is decoded at its own rate
// and resampled to the output's, end to end, in a conversion and as the
// middle item of a merge, and the probe's length is the sum of the parts.
// A copy cut within a page of its last chain, or whose second chain no
// decoder takes, is short: its length tells what its pages do.
void TestEngineLengths::chainedSound_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QByteArray>("container");
    QTest::addColumn<QStringList>("parts"); // joined, each as long as the ffmpeg tool decodes it
    QTest::addColumn<QStringList>("holds"); // what the file holds, as the ffmpeg tool decodes it
    QTest::addColumn<double>("lastPart"); // the last part's length its pages tell, s; -1: whole

    const QStringList rates{"v22m.ogg", "v44s.ogg", "v48s.ogg"};
    for (const char* container : {"m4a", "mp3"})
        QTest::addRow("vorbis at 22.05, 44.1 and 48 kHz, to %s", container)
            << "rates.ogg" << QByteArray(container) << rates << rates << -1.0;
    const QStringList down{"v44s.ogg", "v22m.ogg"};
    QTest::newRow("vorbis at 44.1 then 22.05 kHz, mono")
        << "ratedown.ogg" << QByteArray("m4a") << down << down << -1.0;
    QTest::newRow("vorbis mono then stereo at one rate")
        << "layouts.ogg" << QByteArray("m4a") << QStringList{"v44m.ogg", "v44s.ogg"}
        << QStringList{"v44m.ogg", "v44s.ogg"} << -1.0;
    QTest::newRow("vorbis chains at one rate")
        << "samerate.ogg" << QByteArray("m4a") << QStringList{"v44s.ogg", "v44t.ogg"}
        << QStringList{"v44s.ogg", "v44t.ogg"} << -1.0;
    const QStringList flac{"f44s.oga", "f32m.oga"};
    for (const char* container : {"m4a", "mp3"})
        QTest::addRow("flac at 44.1 then 32 kHz, mono, to %s", container)
            << "rates.oga" << QByteArray(container) << flac << flac << -1.0;
    const QStringList opus{"o24m.opus", "o48s.opus"};
    QTest::newRow("opus chains") << "chains.opus" << QByteArray("m4a") << opus << opus << -1.0;
    const QStringList twenty = QVector<QString>(20, "once.opus").toList();
    QTest::newRow("one opus file twenty times")
        << "twenty.opus" << QByteArray("m4a") << twenty << twenty << -1.0;
    QTest::newRow("cut within its last chain")
        << "ratescut.ogg" << QByteArray("m4a") << rates << QStringList{"ratescut.ogg"} << length("cut chain");
    QTest::newRow("second chain undecodable")
        << "ratedownbad.ogg" << QByteArray("m4a") << down << QStringList{"v44s.ogg"} << -1.0;
}

void TestEngineLengths::chainedSound()
{
    QFETCH(QString, src);
    QFETCH(QByteArray, container);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, holds);
    QFETCH(double, lastPart);
    const QByteArray source = u8(path(src));
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "_");
    const bool whole = holds == parts;
    // two of the output's frames
    const double slack = 0.08;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };
    double declared = 0;
    for (int i = 0; i < parts.size(); ++i)
        declared += i + 1 == parts.size() && lastPart >= 0 ? lastPart : soundSeconds(path(parts[i]));
    double held = 0;
    for (const QString& part : holds)
        held += soundSeconds(path(part));
    QVERIFY2(held > 4.0, text("the ffmpeg tool decodes", held));
    // whole: as long as it holds; short: as its pages tell
    auto reportsRightly = [&](double length, double converted) {
        if (whole) {
            QVERIFY2(qAbs(length - held) <= slack, text("duration", length));
            QCOMPARE(converted, length);
        } else {
            QVERIFY2(qAbs(length - declared) <= slack, text("duration", length));
            QVERIFY2(qAbs(converted - held) <= slack, text("converted", converted));
            QVERIFY2(converted < length - 0.2, text("converted", converted));
        }
    };

    InfoHandle info = Info_Create(-1);
    QCOMPARE(Info_Open(info, source.constData()), 1);
    const double probed = Info_GetDuration(info) / 1e6;
    Info_Release(info);
    QVERIFY2(qAbs(probed - declared) <= slack, text("probed", probed));

    Config c = Config_Create();
    const QString converted = path(tag + ".converted." + QString::fromLatin1(container));
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, source.constData(), u8(converted).constData(), container.constData(), c), 1);
    QCOMPARE(Converter_GetDuration(h), quint64(probed * 1e6 + 0.5));
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    const double duration = Converter_GetDuration(h) / 1e6;
    const double reported = Converter_GetConvertedDuration(h) / 1e6;
    Converter_Release(h);
    reportsRightly(duration, reported);
    const double written = soundSeconds(converted);
    QVERIFY2(qAbs(written - held) <= slack, text("written", written));
    QVERIFY2(qAbs(reported - written) <= slack, text("reported", reported));
    // no chain broken up: no silence where chains meet
    QCOMPARE(stillSpans(converted, false, true), QStringList());

    const QString merged = path(tag + ".merged." + QString::fromLatin1(container));
    double sum = 0;
    mergeBetweenClips(source, merged, container, c, reportsRightly, &sum);
    Config_Release(c);
    if (QTest::currentTestFailed())
        return;
    // the two clips' sound carries its encoder's priming, up to 0.1 s
    const double mergedLength = soundSeconds(merged);
    QVERIFY2(qAbs(mergedLength - (held + 4.0)) <= slack + 0.1, text("merged", mergedLength));
    QVERIFY2(qAbs(sum - mergedLength) <= slack + 0.1, text("reported lengths add up to", sum));
    QCOMPARE(stillSpans(merged, false, true), QStringList());
}

// A split time on a source that told no length keeps its begin and length.
void TestEngineLengths::trimStaysExact()
{
    const QString dst = path("trim.mp4");
    Config c = Config_Create();
    QCOMPARE(convert(path("pipe.webm"), dst, "mp4", c, 1000000, 2000000), 0);
    Config_Release(c);
    const Probe p = probe(dst);
    QVERIFY2(qAbs(p.duration() - 2.0) <= 0.05, qPrintable(QString::number(p.duration())));
}

// A read for the length, of a file far too long to read at once (4 GB,
// sparse), ends on a cancel and is not remembered as the file's length:
// the reader's open and the player's alike.
void TestEngineLengths::scanStops_data()
{
    QTest::addColumn<bool>("player");
    QTest::newRow("reader") << false;
    QTest::newRow("player") << true;
}

void TestEngineLengths::scanStops()
{
    QFETCH(bool, player);
    const QString big = path("big.webm");
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(readAll(path("restart.webm"))) > 0);
        // clusters of one 1 MB sound block each, their bytes a hole
        for (quint64 k = 0; k < 4096; ++k) {
            const QByteArray block = QByteArray("\x82\x00\x00\x80", 4);
            QByteArray head = element(id("\xE7", 1), uintValue(10000 + 20 * k)) + id("\xA3", 1);
            const quint64 blockSize = quint64(block.size()) + (1u << 20);
            QByteArray size = uintValue(blockSize);
            size[0] = 0x01;
            head += size + block;
            QByteArray clusterSize = uintValue(quint64(head.size()) + (1u << 20));
            clusterSize[0] = 0x01;
            QVERIFY(f.write(id("\x1F\x43\xB6\x75", 4) + clusterSize + head) > 0);
            QVERIFY(f.seek(f.pos() + (1 << 20)));
        }
        QVERIFY(f.resize(f.pos()));
    }
    const QByteArray source = u8(big);
    std::atomic<bool> reading{false};
    InfoHandle info = player ? nullptr : Info_Create(-1);
    PlayerHandle playing = player ? Player_Create(-1) : nullptr;
    setLogHook([&](const char* line) {
        if (QByteArray(line).contains("to its end for its length"))
            reading = true;
    });
    Engine_SetLogHandler(&onLog, nullptr);
    {
        OpenOnThread open([&] {
            return player ? Player_OpenEx(playing, source.constData(), 0, 0, 0, 0)
                          : Info_Open(info, source.constData());
        });
        QVERIFY(waitFor([&] { return reading.load() || open.done; }, 600000));
        QVERIFY2(!open.done, "the read for the length never began");
        QCOMPARE(player ? Player_CancelOpen(playing) : Info_CancelOpen(info), 1);
        QVERIFY(waitFor([&] { return open.done.load(); }, 600000));
        QCOMPARE(open.result.load(), 0);
    }
    setLogHook({});
    Engine_SetLogHandler(nullptr, nullptr);
    if (player) {
        // until the close a later open fails at once; after it the player
        // plays again
        QCOMPARE(Player_Open(playing, u8(path("base.webm")).constData()), 0);
        QCOMPARE(Player_Close(playing), 1);
        QCOMPARE(Player_Open(playing, u8(path("base.webm")).constData()), 1);
        Player_Release(playing);
    } else {
        // a later open on the cancelled handle fails at once
        QCOMPARE(Info_Open(info, source.constData()), 0);
        Info_Release(info);
    }
}

// The path becomes a FIFO just as the length is read: the read goes on in
// the file that was probed, and finds its length.
void TestEngineLengths::scanReadsTheProbedFile()
{
    const QString file = path("swapped.webm");
    const QString fifo = path("swapped.fifo");
    QVERIFY(QFile::copy(path("restart.webm"), file));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> swapped{false};
    setLogHook([&](const char* line) {
        if (QByteArray(line).contains("to its end for its length") && !swapped.exchange(true))
            ::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(file).constData());
    });
    Engine_SetLogHandler(&onLog, nullptr);
    InfoHandle info = Info_Create(-1);
    {
        OpenOnThread open(info, u8(file));
        const bool returned = waitFor([&] { return open.done.load(); }, 600000);
        if (!returned) {
            // a reader blocked on the FIFO: a writer lets it go
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        QVERIFY(returned);
        QCOMPARE(open.result.load(), 1);
    }
    setLogHook({});
    Engine_SetLogHandler(nullptr, nullptr);
    QVERIFY(swapped);
    QVERIFY2(qAbs(Info_GetDuration(info) / 1e6 - 4.0) <= 0.12,
             qPrintable(QString::number(Info_GetDuration(info))));
    Info_Release(info);
}

// A file replaced by another of the same size and modification time is
// read again: what `touch` sets back does not tell it from the first.
void TestEngineLengths::replacedFileIsReadAgain()
{
    Packets src;
    QVERIFY(readPackets(path("base.webm"), src));
    const ClusterTime asMade = [](int, int, qint64 ms) { return quint64(ms); };
    const QByteArray whole = liveWebm(src, asMade);
    src.packets.resize(src.packets.size() / 2);
    QByteArray half = liveWebm(src, asMade);
    // an EBML Void element makes up the size
    const int pad = whole.size() - half.size() - 9;
    QVERIFY(pad >= 0);
    half += element(id("\xEC", 1), QByteArray(pad, 0));
    QCOMPARE(half.size(), whole.size());

    const QString file = path("replaced.webm");
    const QString other = path("replaced.next");
    QVERIFY(writeAll(file, whole));
    QVERIFY(writeAll(other, half));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);

    auto length = [&] {
        InfoHandle info = Info_Create(-1);
        const bool opened = Info_Open(info, u8(file).constData()) == 1;
        const double seconds = opened ? Info_GetDuration(info) / 1e6 : -1.0;
        Info_Release(info);
        return seconds;
    };
    const double before = length();
    QVERIFY2(qAbs(before - 4.0) <= 0.12, qPrintable(QString::number(before)));
    QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
    const double after = length();
    QVERIFY2(after > 0 && after < 3.0, qPrintable(QString::number(after)));
}

// Captures joined byte for byte whose chains each hold picture and sound,
// with serial numbers of their own: every chain converts, its pictures and
// sound in step across the joint, and the file is reported as long as its
// chains together, in the probe, the conversion and a merge. One cut
// within its second chain converts what is there and is reported as long
// as that.
void TestEngineLengths::joinedCaptures_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QStringList>("parts"); // the captures joined, as the tool reads each
    QTest::addColumn<double>("joint"); // where the first capture that opens in black begins, s

    QTest::newRow("two chains") << "ab.ogv" << QStringList{"a.ogv", "b.ogv"} << 3.4;
    QTest::newRow("three chains") << "aba.ogv" << QStringList{"a.ogv", "b.ogv", "a.ogv"} << 3.4;
    QTest::newRow("cut within its second chain") << "abcut.ogv" << QStringList{"a.ogv", "bcut.ogv"} << 3.4;
    QTest::newRow("one capture ten times")
        << "c10.ogv" << QStringList(QVector<QString>(10, "c.ogv").toList()) << 0.0;
}

void TestEngineLengths::joinedCaptures()
{
    QFETCH(QString, src);
    QFETCH(QStringList, parts);
    QFETCH(double, joint);
    const double frame = 0.04;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };

    // what was written: each capture's pictures and sound as the ffmpeg
    // tool decodes them, the whole captures as long as asked
    double real = 0;
    for (const QString& part : parts) {
        const double pictures = pictureEnd(path(part));
        const double sound = soundSeconds(path(part));
        if (part != "bcut.ogv")
            QVERIFY2(qAbs(pictures - sound) <= frame,
                     text(qPrintable(part + "'s sound against its pictures"), sound));
        if (part == "a.ogv")
            QVERIFY2(qAbs(pictures - 3.4) <= frame, text("the first capture", pictures));
        else if (part == "b.ogv")
            QVERIFY2(qAbs(pictures - 6.9) <= frame, text("the second capture", pictures));
        else if (part == "c.ogv")
            QVERIFY2(qAbs(pictures - 1.0) <= frame, text("the short capture", pictures));
        else
            QVERIFY2(pictures > 1.0 && pictures < 6.0, text("the cut capture", pictures));
        real += std::max(pictures, sound);
    }
    // the ffmpeg tool itself stops at a second chain of serial numbers of
    // its own
    if (parts[1] != parts[0])
        QVERIFY2(pictureEnd(path(src)) < pictureEnd(path(parts[0])) + frame,
                 text("the tool decodes", pictureEnd(path(src))));

    const QByteArray source = u8(path(src));
    InfoHandle info = Info_Create(-1);
    QCOMPARE(Info_Open(info, source.constData()), 1);
    const double probed = Info_GetDuration(info) / 1e6;
    Info_Release(info);
    QVERIFY2(qAbs(probed - real) <= 2 * frame, text("probed", probed));

    Config c = Config_Create();
    const QString converted = path(src + ".joined.mp4");
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, source.constData(), u8(converted).constData(), "mp4", c), 1);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    const double reported = Converter_GetDuration(h) / 1e6;
    QCOMPARE(Converter_GetConvertedDuration(h), Converter_GetDuration(h));
    Converter_Release(h);
    QVERIFY2(qAbs(reported - real) <= 2 * frame, text("reported", reported));
    const double pictures =
        probe(converted).stream("video").value("nb_read_packets").toString().toDouble() * frame;
    QVERIFY2(qAbs(pictures - real) <= 2 * frame, text("pictures written", pictures));
    QVERIFY2(qAbs(soundSeconds(converted) - real) <= 2 * frame,
             text("sound written", soundSeconds(converted)));
    // the second chain's black and silence end together, where they did in it
    const double blackEnd = stillEnd(converted, "black");
    const double silenceEnd = stillEnd(converted, "silence");
    QVERIFY2(qAbs(blackEnd - (joint + 0.4)) <= 2 * frame, text("black ends at", blackEnd));
    QVERIFY2(qAbs(silenceEnd - blackEnd) <= frame, text("silence ends at", silenceEnd));

    // as the item of a merge between two others
    const QString merged = path(src + ".joined-merge.mp4");
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(merged).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    const QByteArray clip = u8(fixture("clip.mov"));
    double sum = 0;
    for (const QByteArray& item : {clip, source, clip}) {
        QCOMPARE(Merger_AddTask(m, item.constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        QCOMPARE(Merger_GetConvertedDuration(m), Merger_GetDuration(m));
        sum += Merger_GetConvertedDuration(m) / 1e6;
        if (item == source)
            QVERIFY2(qAbs(Merger_GetDuration(m) / 1e6 - real) <= 2 * frame,
                     text("merge item", Merger_GetDuration(m) / 1e6));
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);
    const double mergedPictures =
        probe(merged).stream("video").value("nb_read_packets").toString().toDouble() * frame;
    QVERIFY2(qAbs(sum - mergedPictures) <= frame, text("merged pictures", mergedPictures));
    QVERIFY2(qAbs(soundSeconds(merged) - mergedPictures) <= frame,
             text("merged sound", soundSeconds(merged)));
}

// A split of a chained Ogg that begins past its start, inside its first
// chain or a later one: what is written is the range asked, every chain
// after the begin in it, pictures and sound in step; converted and merged.
void TestEngineLengths::chainedTrim_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<QStringList>("parts"); // the chains, as the tool reads each
    QTest::addColumn<double>("begin"); // s
    QTest::addColumn<double>("length"); // s, 0: to the end
    QTest::addColumn<bool>("merge"); // as a merge item rather than a conversion

    const QStringList rates{"v22m.ogg", "v44s.ogg", "v48s.ogg"};
    const QStringList ab{"a.ogv", "b.ogv"};
    QTest::newRow("sound, in the first chain, to the end") << "rates.ogg" << rates << 2.0 << 0.0 << false;
    QTest::newRow("sound, in the first chain, 5 s") << "rates.ogg" << rates << 2.0 << 5.0 << false;
    QTest::newRow("sound, in the second chain, to the end") << "rates.ogg" << rates << 6.0 << 0.0 << false;
    QTest::newRow("sound, in the second chain, 2.5 s") << "rates.ogg" << rates << 6.0 << 2.5 << false;
    QTest::newRow("sound, in the third chain, to the end") << "rates.ogg" << rates << 10.5 << 0.0 << false;
    QTest::newRow("captures, in the first, to the end") << "ab.ogv" << ab << 1.0 << 0.0 << false;
    QTest::newRow("captures, in the second, to the end") << "ab.ogv" << ab << 5.0 << 0.0 << false;
    QTest::newRow("captures, in the second, 3 s") << "ab.ogv" << ab << 5.0 << 3.0 << false;
    QTest::newRow("sound, merged, in the second chain") << "rates.ogg" << rates << 6.0 << 0.0 << true;
    QTest::newRow("captures, merged, in the second") << "ab.ogv" << ab << 5.0 << 0.0 << true;
    const QStringList preskips{"p1.opus", "p2.opus", "p3.opus"};
    QTest::newRow("opus of three pre-skips, in the third, 1.5 s")
        << "preskips.opus" << preskips << 8.0 << 1.5 << false;
    QTest::newRow("opus of three pre-skips, 4 s from the second")
        << "preskips.opus" << preskips << 4.0 << 4.0 << false;
    QTest::newRow("opus of three pre-skips, merged, in the third")
        << "preskips.opus" << preskips << 8.0 << 1.5 << true;
}

void TestEngineLengths::chainedTrim()
{
    QFETCH(QString, src);
    QFETCH(QStringList, parts);
    QFETCH(double, begin);
    QFETCH(double, length);
    QFETCH(bool, merge);
    const bool pictures = src.endsWith(".ogv");
    // two of the output's frames
    const double slack = 0.08;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };
    double whole = 0;
    for (const QString& part : parts)
        whole +=
            pictures ? std::max(pictureEnd(path(part)), soundSeconds(path(part))) : soundSeconds(path(part));
    const double asked = length > 0 ? length : whole - begin;
    QVERIFY2(asked > 1.0, text("asked", asked));

    const QByteArray source = u8(path(src));
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "_");
    const QString out = path(tag + (pictures ? ".trim.mp4" : ".trim.m4a"));
    const char* container = pictures ? "mp4" : "m4a";
    double reported = 0, stated = 0;
    trimInto(source, out, container, begin, length, merge, &reported, &stated);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(qAbs(reported - asked) <= slack, text("reported", reported));
    const double sound = soundSeconds(out);
    QVERIFY2(qAbs(sound - asked) <= slack, text("sound written", sound));
    if (pictures) {
        const double frame = 0.04;
        const double written =
            probe(out).stream("video").value("nb_read_packets").toString().toDouble() * frame;
        QVERIFY2(qAbs(written - asked) <= slack, text("pictures written", written));
        // the second capture's black and silence, where the range holds
        // their end, end together where they did in it
        const double joint = pictureEnd(path(parts[0]));
        if (begin < joint + 0.4) {
            const double blackEnd = stillEnd(out, "black");
            QVERIFY2(qAbs(blackEnd - (joint + 0.4 - begin)) <= 2 * frame, text("black ends at", blackEnd));
            QVERIFY2(qAbs(stillEnd(out, "silence") - blackEnd) <= frame,
                     text("silence ends at", stillEnd(out, "silence")));
        }
    }
    // no chain broken up: no silence where the sound chains meet
    if (!pictures)
        QCOMPARE(stillSpans(out, false, true), QStringList());
    // each part's tone where the range holds it
    double partBegin = 0;
    for (const QString& part : parts) {
        const double partEnd = partBegin + soundSeconds(path(part));
        const double from = std::max(partBegin, begin) - begin, to = std::min(partEnd, begin + asked) - begin;
        if (!pictures && to - from > 0.5) {
            const double tone = toneHz(path(part), 0.2, 0.5);
            const double heard = toneHz(out, from + 0.15, to - from - 0.3);
            QVERIFY2(
                qAbs(heard - tone) <= 15,
                qPrintable(QString("%1 Hz from %2 s, %3's %4 Hz").arg(heard).arg(from).arg(part).arg(tone)));
        }
        partBegin = partEnd;
    }
}

// A split of captures joined end to end in a container whose clock may
// break (the second's clock leaps on, or is lower: a camera restarted),
// its begin and length on the line the joint is closed up to: what is
// written is that stretch, each capture's part of it where it lies,
// reported whole; converted and merged.
void TestEngineLengths::capturesTrim_data()
{
    QTest::addColumn<QString>("src");
    QTest::addColumn<double>("begin"); // s
    QTest::addColumn<double>("length"); // s, 0: to the end
    QTest::addColumn<bool>("merge"); // as a merge item rather than a conversion

    QTest::newRow("ts, clock leaps, after the joint, 1 s") << "leap.ts" << 4.5 << 1.0 << false;
    QTest::newRow("ts, clock leaps, across the joint, 3 s") << "leap.ts" << 3.0 << 3.0 << false;
    QTest::newRow("ts, clock leaps, after the joint, to the end") << "leap.ts" << 4.0 << 0.0 << false;
    QTest::newRow("ts, second clock lower, after the joint, 1 s") << "lower.ts" << 4.5 << 1.0 << false;
    QTest::newRow("ts, second clock lower, across the joint, 3 s") << "lower.ts" << 3.0 << 3.0 << false;
    QTest::newRow("ps, clock leaps, after the joint, 1 s") << "leap.mpg" << 4.5 << 1.0 << false;
    QTest::newRow("ts, clock leaps, merged, across the joint") << "leap.ts" << 3.0 << 3.0 << true;
    QTest::newRow("ts, second clock lower, merged, after the joint") << "lower.ts" << 4.5 << 1.0 << true;
    QTest::newRow("flv, clock restarts, across the joint, 3 s") << "again.flv" << 3.0 << 3.0 << false;
    QTest::newRow("flv, clock restarts, after the joint, to the end") << "again.flv" << 4.5 << 0.0 << false;
}

void TestEngineLengths::capturesTrim()
{
    QFETCH(QString, src);
    QFETCH(double, begin);
    QFETCH(double, length);
    QFETCH(bool, merge);
    // two of the output's frames
    const double slack = 0.08;
    auto text = [](const char* what, double seconds) {
        return qPrintable(QString("%1 %2 s").arg(what).arg(seconds));
    };
    // each capture as the ffmpeg tool decodes it
    double joint = 0, whole = 0;
    for (const QString& part : {"blue." + src, "red." + src}) {
        whole += std::max(toolDecodes(path(part), "v"), toolDecodes(path(part), "a"));
        joint = joint > 0 ? joint : whole;
    }
    const double asked = length > 0 ? length : whole - begin;
    QVERIFY2(asked > 0.5, text("asked", asked));

    const QByteArray source = u8(path(src));
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "_");
    const QString out = path(tag + ".trim.mp4");
    double reported = 0, stated = 0;
    trimInto(source, out, "mp4", begin, length, merge, &reported, &stated);
    if (QTest::currentTestFailed())
        return;
    if (!merge)
        QVERIFY2(qAbs(stated - whole) <= slack, text("the source's length", stated));
    QVERIFY2(qAbs(reported - asked) <= slack, text("reported", reported));
    const double sound = soundSeconds(out);
    QVERIFY2(qAbs(sound - asked) <= slack, text("sound written", sound));
    const double pictures = probe(out).stream("video").value("nb_read_packets").toString().toDouble() * 0.04;
    QVERIFY2(qAbs(pictures - asked) <= slack, text("pictures written", pictures));
    // each capture's pictures where the range holds them
    const Rgb blue{0, 0, 255}, red{255, 0, 0};
    QList<double> at{0.1, asked - 0.1};
    if (begin < joint && begin + asked > joint)
        at << joint - begin - 0.3 << joint - begin + 0.3;
    for (const double t : at) {
        const Picture p = grab(out, t);
        QVERIFY2(p.w > 0, text("no picture at", t));
        QVERIFY2(near(p.at(p.w / 2, p.h / 2), begin + t < joint ? blue : red),
                 qPrintable(QString("%1 at %2 s").arg(colourName(p.at(p.w / 2, p.h / 2))).arg(t)));
    }
}

QTEST_GUILESS_MAIN(TestEngineLengths)
#include "tst_engine_lengths.moc"
