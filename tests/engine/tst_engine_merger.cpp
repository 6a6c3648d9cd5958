// Merging: items in order into one output, fitted to the first item's
// parameters, with the streams the output settings name whatever the items
// hold, missing ones filled; damaged items (cut short, failing) leave the
// items after them in step; Close and Release endings.
#include "../Figures.h"
#include "engine_test_util.h"

#include <cmath>

using namespace etest;

class TestEngineMerger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mergesAndNormalises();
    void outputKeepsItsStreams_data();
    void outputKeepsItsStreams();
    void damagedItems_data();
    void damagedItems();
    void cutsAndJoints_data();
    void cutsAndJoints();
    void ratesAddUp();
    void restartingClocksStayInStep();
    void closeMidItemGivesShorterFile();
    void releaseWithoutCloseDeletes();
    void refusals();

private:
    QTemporaryDir m_dir;
    // captures joined byte for byte: how long the ffmpeg tool decodes their
    // parts together, s
    QHash<QString, double> m_joined;
};

namespace {

// The output's sound, mono at 8 kHz.
QVector<qint16> soundOf(const QString& path)
{
    QProcess p;
    p.start("ffmpeg",
            {"-v", "error", "-nostdin", "-i", path, "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    p.waitForFinished(-1);
    const QByteArray raw = p.readAllStandardOutput();
    QVector<qint16> samples(raw.size() / 2);
    memcpy(samples.data(), raw.constData(), size_t(samples.size()) * 2);
    return samples;
}

// When a tone of `hz` first sounds at half its level or more, in seconds;
// -1 when it never does. 10 ms windows (Goertzel), 1 ms apart.
double toneStart(const QVector<qint16>& samples, double hz, double level)
{
    const int n = 80;
    const double k = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / 8000.0);
    for (int at = 0; at + n <= samples.size(); at += 8) {
        double s1 = 0, s2 = 0;
        for (int i = 0; i < n; ++i) {
            const double s0 = samples[at + i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double amplitude = 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / n;
        // the window half in the tone: the tone started at its middle
        if (amplitude >= level / 2)
            return (at + n / 2) / 8000.0;
    }
    return -1;
}

// When the first picture mostly of `colour` shows, in seconds (25 fps);
// -1 when none does.
double pictureStart(const QString& path, Rgb colour)
{
    QProcess p;
    p.start("ffmpeg",
            {"-v", "error", "-nostdin", "-i", path, "-an", "-vf", "scale=8:6", "-fps_mode", "passthrough",
             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(-1);
    const QByteArray raw = p.readAllStandardOutput();
    const int size = 8 * 6 * 3;
    for (int frame = 0; (frame + 1) * size <= raw.size(); ++frame) {
        Picture pic{8, 6, raw.mid(frame * size, size)};
        if (near(pic.at(4, 3), colour, 60) && near(pic.at(1, 1), colour, 60))
            return frame / 25.0;
    }
    return -1;
}

// Rewrites the Timecode of a Matroska file's k-th cluster (from 0) to 0,
// as a capture whose clock restarts writes it.
bool clusterAtZero(const QString& file, int k)
{
    QByteArray bytes = readAll(file);
    int at = -1;
    for (int i = 0; i <= k; ++i)
        if ((at = bytes.indexOf(QByteArray("\x1F\x43\xB6\x75", 4), at + 1)) < 0)
            return false;
    // the cluster's size, then its Timecode first: an ID of 0xE7 and a size
    // of one byte
    int size = 1;
    while (size <= 8 && !(uchar(bytes.at(at + 4)) & (0x80 >> (size - 1))))
        ++size;
    const int timecode = at + 4 + size;
    if (uchar(bytes.at(timecode)) != 0xE7 || !(uchar(bytes.at(timecode + 1)) & 0x80))
        return false;
    const int length = uchar(bytes.at(timecode + 1)) & 0x7f;
    bytes.replace(timecode + 2, length, QByteArray(length, '\0'));
    return writeAll(file, bytes);
}

} // namespace

void TestEngineMerger::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // the ffmpeg tool makes every file side by side; the edits and joins
    // follow
    QList<QStringList> runs;
    // 2 s items of one colour and one tone each, at the merge's size
    auto item = [&](const QString& name, const char* colour, int hz, const char* size, int seconds,
                    const QStringList& codecs) {
        runs << QStringList{"-f", "lavfi",
                            "-i", QString("color=%1:s=%2:r=25:d=%3").arg(colour, size).arg(seconds),
                            "-f", "lavfi",
                            "-i", QString("sine=f=%1:r=44100:d=%2").arg(hz).arg(seconds)}
                + codecs + QStringList{m_dir.filePath(name)};
    };
    const QStringList plain{"-c:v", "mpeg4", "-c:a", "pcm_s16le"};
    item("before.mkv", "blue", 440, "320x240", 2, plain);
    item("after.mkv", "red", 1500, "320x240", 2, plain);
    // 4 s declared in a header before the data, about half of it present
    item("whole.mp4", "green", 700, "320x240", 4,
         {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"});
    // its sound never decodes: its pictures are written, with silence
    item("mute.mkv", "yellow", 300, "160x120", 2, {"-c:v", "mpeg4", "-c:a", "mp2", "-bsf:a", "noise=drop=1"});
    // a damaged Vorbis set-up header: its sound decoder does not open
    item("vorbis.mkv", "yellow", 300, "160x120", 2, {"-c:v", "mpeg4", "-c:a", "libvorbis"});
    // pictures without sound whose clock restarts for the last 2 of their
    // 6 fragments of 1 s, and sound without pictures whose sixth cluster of
    // 9 is stamped 0
    runs << QStringList{"-f",
                        "lavfi",
                        "-i",
                        "testsrc=s=320x240:r=25:d=6",
                        "-c:v",
                        "libx264",
                        "-preset",
                        "veryfast",
                        "-g",
                        "25",
                        "-movflags",
                        "frag_keyframe+empty_moov+default_base_moof",
                        m_dir.filePath("restart.mp4")};
    runs << QStringList{
        "-f",  "lavfi",        "-i", "sine=f=440:r=48000:d=6",     "-c:a", "libopus", "-cluster_time_limit",
        "700", "-write_crc32", "0",  m_dir.filePath("restart.mka")};
    // Two captures of picture and sound (a little noise, so that no picture
    // repeats), each stream with a random serial number, joined byte for
    // byte below; and three of other sizes, picture rates and sound rates.
    const QStringList theora{"-c:v", "libtheora", "-c:a", "libvorbis"};
    auto capture = [&](const QString& name, const char* colour, int hz, double seconds,
                       const QString& size = "320x240", int rate = 25, int soundRate = 44100) {
        runs
            << QStringList{"-f",
                           "lavfi",
                           "-i",
                           QString("color=%1:s=%2:r=%3:d=%4,noise=alls=6:allf=t").arg(colour, size).arg(rate).arg(seconds),
                           "-f",
                           "lavfi",
                           "-i",
                           QString("sine=f=%1:r=%2:d=%3").arg(hz).arg(soundRate).arg(seconds)}
                + theora + QStringList{m_dir.filePath(name)};
    };
    capture("green.ogv", "green", 700, 1.2);
    capture("yellow.ogv", "yellow", 300, 1.6);
    capture("small.ogv", "cyan", 500, 2.0, "176x144", 15, 22050);
    capture("fast.ogv", "blue", 900, 1.8, "320x240", 30, 48000);
    const QString failed = ffmpegAll(runs);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const QByteArray whole = readAll(m_dir.filePath("whole.mp4"));
    QVERIFY(writeAll(m_dir.filePath("cut.mp4"), whole.left(whole.size() / 2)));
    QVERIFY(restampFragments(m_dir.filePath("restart.mp4"),
                             [](int k, double s) { return k >= 4 ? s - 4.0 : s; }));
    QVERIFY(clusterAtZero(m_dir.filePath("restart.mka"), 5));
    QByteArray vorbis = readAll(m_dir.filePath("vorbis.mkv"));
    const int setup = vorbis.indexOf(QByteArray("\x05vorbis", 7));
    QVERIFY(setup > 0);
    for (int i = setup + 20; i < setup + 60; ++i)
        vorbis[i] = char(vorbis[i] ^ 0x5a);
    QVERIFY(writeAll(m_dir.filePath("vorbis.mkv"), vorbis));
    // the captures joined, and the joined file cut halfway into the second
    const QByteArray green = readAll(m_dir.filePath("green.ogv"));
    const QByteArray yellow = readAll(m_dir.filePath("yellow.ogv"));
    QVERIFY(writeAll(m_dir.filePath("joined.ogv"), green + yellow));
    QVERIFY(writeAll(m_dir.filePath("joinedcut.ogv"), green + yellow.left(yellow.size() / 2)));
    QVERIFY(writeAll(m_dir.filePath("yellowcut.ogv"), yellow.left(yellow.size() / 2)));
    QVERIFY(writeAll(m_dir.filePath("three.ogv"),
                     green + readAll(m_dir.filePath("small.ogv")) + readAll(m_dir.filePath("fast.ogv"))));

    // what was written, as the tool decodes each part (its longer stream),
    // the decodes side by side
    const QStringList parts{"green.ogv", "yellow.ogv", "yellowcut.ogv", "small.ogv", "fast.ogv"};
    std::vector<double> pictures(size_t(parts.size())), sound(size_t(parts.size()));
    std::vector<std::function<void()>> decodes;
    for (int k = 0; k < parts.size(); ++k) {
        decodes.push_back([&, k] { pictures[size_t(k)] = toolDecodes(m_dir.filePath(parts[k]), "v"); });
        decodes.push_back([&, k] { sound[size_t(k)] = toolDecodes(m_dir.filePath(parts[k]), "a"); });
    }
    sideBySide(decodes);
    auto decoded = [&](const QString& name) {
        const auto k = size_t(parts.indexOf(name));
        return std::max(pictures[k], sound[k]);
    };
    QVERIFY2(qAbs(decoded("green.ogv") - 1.2) <= 0.04, qPrintable(QString::number(decoded("green.ogv"))));
    QVERIFY2(qAbs(decoded("yellow.ogv") - 1.6) <= 0.04, qPrintable(QString::number(decoded("yellow.ogv"))));
    QVERIFY2(decoded("yellowcut.ogv") > 0.2 && decoded("yellowcut.ogv") < 1.4,
             qPrintable(QString::number(decoded("yellowcut.ogv"))));
    m_joined["joined.ogv"] = decoded("green.ogv") + decoded("yellow.ogv");
    m_joined["joinedcut.ogv"] = decoded("green.ogv") + decoded("yellowcut.ogv");
    m_joined["three.ogv"] = decoded("green.ogv") + decoded("small.ogv") + decoded("fast.ogv");
}

void TestEngineMerger::mergesAndNormalises()
{
    const QString dst = m_dir.filePath("merged.mp4");
    Config c = Config_Create();
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QVERIFY(QFile::exists(dst));
    QCOMPARE(Merger_Start(m), 1);
    QCOMPARE(Merger_IsCompleted(m), 0);

    const QStringList items{"clip.mov", "noaudio.mp4", "clip.mov"};
    const QVector<quint64> lengths{2000000, 1000000, 500000};
    for (int i = 0; i < items.size(); ++i) {
        const quint64 begin = i == 2 ? 1000000 : 0;
        const quint64 length = i == 2 ? 500000 : 0;
        QCOMPARE(Merger_AddTask(m, u8(fixture(items[i])).constData(), begin, length, c), 1);
        // reset synchronously: the poll never sees the previous item's end
        QCOMPARE(Merger_IsCompleted(m), 0);
        QCOMPARE(Merger_GetDuration(m), uint64_t(lengths[i]));
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        QCOMPARE(Merger_GetConvertTime(m), uint64_t(lengths[i]));
    }
    QCOMPARE(Merger_Close(m), 1);
    QCOMPARE(Merger_IsCompleted(m), 1);
    QCOMPARE(Merger_Release(m), 1);
    Config_Release(c);

    const Probe p = probe(dst);
    const QJsonObject v = p.stream("video");
    QCOMPARE(v.value("width").toInt(), 320);
    QCOMPARE(v.value("height").toInt(), 240);
    QCOMPARE(v.value("r_frame_rate").toString(), QString("25/1"));
    QCOMPARE(v.value("nb_read_packets").toString().toInt(), 25 * 2 + 25 + 25 / 2 + 1); // 3.5 s, 88 frames
    QVERIFY2(qAbs(streamDuration(p.stream("audio")) - 3.52) < 0.1,
             qPrintable(QString::number(streamDuration(p.stream("audio")))));
    // the second item is fitted into 320x240 with bars (16:9 in 4:3)
    const Picture mid = grab(dst, 2.5);
    QCOMPARE(mid.w, 320);
    QVERIFY(near(mid.at(160, 10), Rgb{0, 0, 0}, 24));
    // silence fills the item without sound: the level there is far below the tone
    QProcess vd;
    vd.start(
        "ffmpeg",
        {"-nostdin", "-ss", "2.2", "-t", "0.6", "-i", dst, "-vn", "-af", "volumedetect", "-f", "null", "-"});
    vd.waitForFinished(-1);
    const QString log = QString::fromUtf8(vd.readAllStandardError());
    QVERIFY2(log.contains("max_volume: -91") || log.contains("max_volume: -inf"), qPrintable(log.right(300)));
}

void TestEngineMerger::outputKeepsItsStreams_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("audioTarget");
    QTest::addColumn<QSize>("size"); // the output picture; empty: none
    QTest::addColumn<double>("seconds"); // every stream's length
    QTest::addColumn<double>("blackAt"); // a time of black picture, or -1

    // noaudio.mp4: 640x360 @30, 1 s, no sound; clip.mov: 320x240 @25, 2 s,
    // with sound; a.mp3: 2 s of sound
    QTest::newRow("first without sound")
        << QStringList{"noaudio.mp4", "clip.mov"} << false << QSize(640, 360) << 3.0 << -1.0;
    // no picture to take the size from: the default frame
    QTest::newRow("first without picture")
        << QStringList{"a.mp3", "clip.mov"} << false << QSize(1280, 720) << 4.0 << 1.0;
    QTest::newRow("first with both") << QStringList{"clip.mov", "a.mp3", "noaudio.mp4"} << false
                                     << QSize(320, 240) << 5.0 << 3.0;
    QTest::newRow("audio target") << QStringList{"noaudio.mp4", "clip.mov", "a.mp3"} << true << QSize() << 5.0
                                  << -1.0;
}

// The streams of the written file and each one's length: nothing dropped
// or shortened, whichever item comes first.
void TestEngineMerger::outputKeepsItsStreams()
{
    QFETCH(QStringList, items);
    QFETCH(bool, audioTarget);
    QFETCH(QSize, size);
    QFETCH(double, seconds);
    QFETCH(double, blackAt);
    const QString dst = m_dir.filePath(QString("kept_%1.%2")
                                           .arg(QString(QTest::currentDataTag()).replace(' ', '_'))
                                           .arg(audioTarget ? "m4a" : "mp4"));
    Config c = Config_Create();
    if (audioTarget)
        Config_SetVideoFormat(c, -1);
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), audioTarget ? "m4a" : "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    for (const QString& item : items) {
        QCOMPARE(Merger_AddTask(m, u8(fixture(item)).constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);

    const Probe p = probe(dst);
    QCOMPARE(p.count("video"), size.isEmpty() ? 0 : 1);
    QCOMPARE(p.count("audio"), 1);
    for (const QString& kind : {QString("video"), QString("audio")}) {
        if (p.count(kind) == 0)
            continue;
        const double length = streamDuration(p.stream(kind));
        QVERIFY2(qAbs(length - seconds) < 0.1, qPrintable(QString("%1 lasts %2 s").arg(kind).arg(length)));
    }
    if (!size.isEmpty()) {
        QCOMPARE(p.stream("video").value("width").toInt(), size.width());
        QCOMPARE(p.stream("video").value("height").toInt(), size.height());
    }
    if (blackAt >= 0) {
        // an item without pictures shows black over the whole frame
        const Picture pic = grab(dst, blackAt);
        QCOMPARE(pic.w, size.width());
        for (const QPoint& at : {QPoint(0, 0), QPoint(pic.w / 2, pic.h / 2), QPoint(pic.w - 1, pic.h - 1)})
            QVERIFY2(near(pic.at(at.x(), at.y()), Rgb{0, 0, 0}, 24),
                     qPrintable(colourName(pic.at(at.x(), at.y()))));
    }
}

void TestEngineMerger::damagedItems_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("errors"); // each item's
    QTest::addColumn<double>("seconds"); // every stream's length; -1: the items' converted lengths
    QTest::newRow("cut short") << QStringList{"before.mkv", "cut.mp4", "after.mkv"} << QList<int>{0, 0, 0}
                               << -1.0;
    // an item whose sound yields nothing keeps its pictures, both streams
    // to the same end, and none of it is whole
    QTest::newRow("sound yields nothing")
        << QStringList{"before.mkv", "mute.mkv", "after.mkv"} << QList<int>{0, 0, 0} << 6.0;
    QTest::newRow("failed at its start")
        << QStringList{"before.mkv", "vorbis.mkv", "after.mkv"} << QList<int>{0, ORV_E_DECODE, 0} << 4.0;
    // nothing of it stays: the next item starts the file and sets its size
    QTest::newRow("failed first") << QStringList{"vorbis.mkv", "after.mkv"} << QList<int>{ORV_E_DECODE, 0}
                                  << 2.0;
    // every chain of captures joined byte for byte, and of such a file cut
    // within its second chain what is there: each as long as it holds
    QTest::newRow("joined captures") << QStringList{"before.mkv", "joined.ogv", "after.mkv"}
                                     << QList<int>{0, 0, 0} << -1.0;
    QTest::newRow("joined captures, cut")
        << QStringList{"before.mkv", "joinedcut.ogv", "after.mkv"} << QList<int>{0, 0, 0} << -1.0;
    QTest::newRow("joined captures of other sizes and rates")
        << QStringList{"before.mkv", "three.ogv", "after.mkv"} << QList<int>{0, 0, 0} << -1.0;
}

// A cut item holds what it has and the next follows straight on; a failed
// one never puts the items after it out of step. The last item's tone and
// its pictures start together, where the items before it end.
void TestEngineMerger::damagedItems()
{
    QFETCH(QStringList, items);
    QFETCH(QList<int>, errors);
    QFETCH(double, seconds);
    const QString dst =
        m_dir.filePath(QString("damaged_%1.mp4").arg(QString(QTest::currentDataTag()).replace(' ', '_')));
    Config c = Config_Create();
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    double converted = 0;
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(Merger_AddTask(m, u8(m_dir.filePath(items[i])).constData(), 0, 0, c), 1);
        QCOMPARE(Merger_GetConvertedDuration(m), uint64_t(0)); // not yet
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), errors[i]);
        const uint64_t length = Merger_GetDuration(m);
        const uint64_t held = Merger_GetConvertedDuration(m);
        if (errors[i] != 0 || items[i] == "mute.mkv")
            QCOMPARE(held, uint64_t(0));
        else if (items[i] == "cut.mp4")
            QVERIFY2(length == 4000000 && held > 1000000 && held < 3000000,
                     qPrintable(QString("%1 of %2").arg(held).arg(length)));
        else
            QCOMPARE(held, length);
        if (m_joined.contains(items[i]))
            QVERIFY2(qAbs(length / 1e6 - m_joined[items[i]]) <= 0.08,
                     qPrintable(QString("%1 s of %2 s").arg(length / 1e6).arg(m_joined[items[i]])));
        converted += held / 1e6;
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);
    if (seconds < 0)
        seconds = converted;

    const Probe p = probe(dst);
    QCOMPARE(p.stream("video").value("width").toInt(), 320);
    QCOMPARE(p.stream("video").value("height").toInt(), 240);
    for (const QString& kind : {QString("video"), QString("audio")}) {
        const double length = streamDuration(p.stream(kind));
        QVERIFY2(qAbs(length - seconds) < 0.07,
                 qPrintable(QString("%1 lasts %2 s of %3 s").arg(kind).arg(length).arg(seconds)));
    }
    // the last item, 2 s long, starts its sound and its pictures together
    const double pictures = pictureStart(dst, Rgb{255, 0, 0});
    const double tone = toneStart(soundOf(dst), 1500, 4096);
    qInfo() << "pictures from" << pictures << "s, tone from" << tone << "s";
    QVERIFY2(qAbs(pictures - (seconds - 2.0)) < 0.041, qPrintable(QString::number(pictures)));
    QVERIFY2(qAbs(tone - pictures) <= 0.041, qPrintable(QString::number(tone)));
}

// A cut PCM CAF, and a WMA cut near its end, are as long as their headers
// declare and hold what is left; two transport stream captures joined byte
// for byte, the second's clock 22 s on, hold both and nothing between. The
// items after each start their pictures and sound together where it ends.
void TestEngineMerger::cutsAndJoints_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("declared"); // its duration, s
    QTest::addColumn<double>("held"); // the sound the ffmpeg tool decodes of it, s
    // where a picture of `colour` and a tone of `hz` of its own start in the
    // merge (-1: none)
    QTest::addColumn<double>("own");
    QTest::newRow("pcm caf cut to 90 %") << "cut.caf" << 8.0 << 7.2 << -1.0;
    QTest::newRow("wma at 32 kbit cut to 90 %") << "cut.wma" << 8.022 << 7.851 << -1.0;
    // each capture's sound decodes to 3.285 s
    QTest::newRow("ts, captures joined 22 s apart") << "joined.ts" << 6.57 << 6.57 << 2.0 + 3.285;
}

void TestEngineMerger::cutsAndJoints()
{
    QFETCH(QString, item);
    QFETCH(double, declared);
    QFETCH(double, held);
    QFETCH(double, own);
    const QString dir = m_dir.path();
    const QString sound = "ffmpeg -nostdin -v error -y -f lavfi -i sine=f=700:r=48000:d=8 ";
    if (item == "cut.caf")
        QVERIFY(shell(sound + "-c:a pcm_s16le " + dir + "/whole.caf && head -c $(( $(stat -c %s " + dir
                      + "/whole.caf) * 9 / 10 )) " + dir + "/whole.caf > " + dir + "/cut.caf"));
    if (item == "cut.wma")
        QVERIFY(shell(sound + "-ac 1 -b:a 32k -c:a wmav2 " + dir + "/whole.wma && head -c $(( $(stat -c %s "
                      + dir + "/whole.wma) * 9 / 10 )) " + dir + "/whole.wma > " + dir + "/cut.wma"));
    if (item == "joined.ts") {
        // 3.26 s of green at 700 Hz, then 3.26 s of magenta at 1100 Hz
        const QString capture =
            "ffmpeg -nostdin -v error -y -f lavfi -i color=%1:s=320x240:r=25:d=3.26 -f lavfi "
            "-i sine=f=%2:r=48000:d=3.26 -c:v libx264 -preset veryfast -g 25 -c:a aac %3";
        const QString failed = shellAll(
            {capture.arg("green").arg(700).arg(dir + "/capture1.ts"),
             capture.arg("magenta").arg(1100).arg("-output_ts_offset 25.26 " + dir + "/capture2.ts")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(shell(QString("cat %1/capture1.ts %1/capture2.ts > %1/joined.ts").arg(dir)));
    }
    const QString src = m_dir.filePath(item);
    // to the end of its last sound on its time line (a WMA decoder's first
    // sound comes 86 ms in)
    QProcess tool;
    tool.start("ffmpeg",
               {"-v", "quiet", "-nostdin", "-i", src, "-map", "0:a:0", "-af", "aresample=async=1:first_pts=0",
                "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    QVERIFY(tool.waitForFinished(-1));
    const double decoded = tool.readAllStandardOutput().size() / 2 / 8000.0;
    QVERIFY2(qAbs(decoded - held) <= 0.02, qPrintable(QString("the ffmpeg tool decodes %1 s").arg(decoded)));
    const QString dst = m_dir.filePath(item + ".merged.mp4");
    Config c = Config_Create();
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    double sum = 0;
    for (const QString& name : {QString("before.mkv"), item, QString("after.mkv")}) {
        QCOMPARE(Merger_AddTask(m, u8(m_dir.filePath(name)).constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        const double length = Merger_GetDuration(m) / 1e6;
        const double converted = Merger_GetConvertedDuration(m) / 1e6;
        sum += converted;
        if (name != item) {
            QCOMPARE(converted, length);
            continue;
        }
        QVERIFY2(qAbs(length - declared) <= 0.04, qPrintable(QString("duration %1 s").arg(length)));
        QVERIFY2(qAbs(converted - held) <= 0.08, qPrintable(QString("converted %1 s").arg(converted)));
        QCOMPARE(converted == length, declared == held);
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);

    const Probe p = probe(dst);
    for (const QString& kind : {QString("video"), QString("audio")}) {
        const double length = streamDuration(p.stream(kind));
        QVERIFY2(qAbs(length - sum) < 0.07,
                 qPrintable(QString("%1 lasts %2 s of %3 s").arg(kind).arg(length).arg(sum)));
    }
    const QVector<qint16> samples = soundOf(dst);
    if (own > 0) {
        // the second capture straight after the first, pictures and sound together
        const double magenta = pictureStart(dst, Rgb{255, 0, 255});
        const double tone = toneStart(samples, 1100, 4096);
        qInfo() << "second capture: pictures from" << magenta << "s, tone from" << tone << "s";
        QVERIFY2(qAbs(magenta - own) < 0.041, qPrintable(QString::number(magenta)));
        QVERIFY2(qAbs(tone - magenta) <= 0.041, qPrintable(QString::number(tone)));
    }
    // the last item where the item before it ends
    const double red = pictureStart(dst, Rgb{255, 0, 0});
    const double high = toneStart(samples, 1500, 4096);
    qInfo() << "last item: pictures from" << red << "s, tone from" << high << "s";
    QVERIFY2(qAbs(red - (sum - 2.0)) < 0.041, qPrintable(QString::number(red)));
    QVERIFY2(qAbs(high - red) <= 0.05, qPrintable(QString::number(high)));
}

// Items at rates other than the output's end on its nearest frame, the
// part of a frame one rounds away carried to the next: 1.5 s at 12 fps is
// 37.5 frames at 25, and three such items end within a frame of 4.5 s.
void TestEngineMerger::ratesAddUp()
{
    QStringList items;
    for (int rate : {12, 24, 30}) {
        const QString name = m_dir.filePath(QString("rate%1.mkv").arg(rate));
        QVERIFY(ffmpeg(
            {"-f", "lavfi", "-i", QString("testsrc=s=320x240:r=%1:d=1.5").arg(rate), "-c:v", "mpeg4", name}));
        items << name;
    }
    const QString dst = m_dir.filePath("rates.mp4");
    Config c = Config_Create();
    Config_SetVideoFrameRate(c, 25, 1);
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    for (const QString& item : items) {
        QCOMPARE(Merger_AddTask(m, u8(item).constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);
    const Probe p = probe(dst);
    const int frames = p.stream("video").value("nb_read_packets").toString().toInt();
    QVERIFY2(qAbs(frames - 112.5) <= 1.0, qPrintable(QString("%1 frames at 25 fps").arg(frames)));
    QVERIFY2(qAbs(streamDuration(p.stream("audio")) - 4.5) <= 0.05,
             qPrintable(QString::number(streamDuration(p.stream("audio")))));
}

// Items whose clocks restart: pictures without sound that go on past
// their stated 4 s, then sound without pictures. Each is whole, the silence
// under the first and the black under the second last as long as the item,
// and each item's sound and pictures start together where the items before
// it end: the output is as long as the items' reported lengths added up.
void TestEngineMerger::restartingClocksStayInStep()
{
    const QString dst = m_dir.filePath("restarting.mp4");
    Config c = Config_Create();
    QCOMPARE(Config_SetAudioSampleRate(c, 44100), 1);
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    // what the ffmpeg tool decodes of each: 150 pictures, 6 s of sound, 2 s
    const QStringList items{"restart.mp4", "restart.mka", "after.mkv"};
    const QVector<double> decoded{6.0, 6.0, 2.0};
    QVector<double> starts{0.0};
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(Merger_AddTask(m, u8(m_dir.filePath(items[i])).constData(), 0, 0, c), 1);
        QVERIFY(waitFor([&] { return Merger_IsCompleted(m) == 1; }));
        QCOMPARE(Merger_GetError(m), 0);
        QCOMPARE(Merger_GetConvertedDuration(m), Merger_GetDuration(m));
        const double reported = Merger_GetConvertedDuration(m) / 1e6;
        QVERIFY2(qAbs(reported - decoded[i]) <= 0.04,
                 qPrintable(QString("%1: %2 s").arg(items[i]).arg(reported)));
        starts << starts.last() + reported;
    }
    QCOMPARE(Merger_Close(m), 1);
    Merger_Release(m);
    Config_Release(c);

    const Probe p = probe(dst);
    for (const QString& kind : {QString("video"), QString("audio")}) {
        const double length = streamDuration(p.stream(kind));
        QVERIFY2(qAbs(length - starts.last()) < 0.07,
                 qPrintable(QString("%1 lasts %2 s of %3 s").arg(kind).arg(length).arg(starts.last())));
    }
    const QVector<qint16> sound = soundOf(dst);
    // the second item: its tone and its black from the first item's end
    const double black = pictureStart(dst, Rgb{0, 0, 0});
    const double tone = toneStart(sound, 440, 4096);
    qInfo() << "second item: black from" << black << "s, tone from" << tone << "s";
    QVERIFY2(qAbs(black - starts[1]) < 0.041, qPrintable(QString::number(black)));
    QVERIFY2(qAbs(tone - starts[1]) < 0.041, qPrintable(QString::number(tone)));
    // the third item, after the second's restarting clock
    const double red = pictureStart(dst, Rgb{255, 0, 0});
    const double high = toneStart(sound, 1500, 4096);
    qInfo() << "third item: pictures from" << red << "s, tone from" << high << "s";
    QVERIFY2(qAbs(red - starts[2]) < 0.041, qPrintable(QString::number(red)));
    QVERIFY2(qAbs(high - starts[2]) < 0.041, qPrintable(QString::number(high)));
}

void TestEngineMerger::closeMidItemGivesShorterFile()
{
    const QString dst = m_dir.filePath("cancelled.mkv");
    Config c = Config_Create();
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mkv", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    QCOMPARE(Merger_AddTask(m, u8(fixture("long.mp4")).constData(), 0, 0, c), 1);
    QVERIFY(waitFor([&] { return Merger_GetConvertTime(m) > 500000; }));
    QElapsedTimer t;
    t.start();
    QCOMPARE(Merger_Close(m), 1);
    figures::report("merger.close_mid_item", double(t.elapsed()), "ms", 3000);
    Merger_Release(m);
    Config_Release(c);
    const Probe p = probe(dst);
    QVERIFY(p.duration() > 0.3 && p.duration() < 11.5);
    QCOMPARE(p.count("video"), 1);
    QCOMPARE(p.count("audio"), 1);
}

void TestEngineMerger::releaseWithoutCloseDeletes()
{
    const QString dst = m_dir.filePath("released.mp4");
    Config c = Config_Create();
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    QCOMPARE(Merger_AddTask(m, u8(fixture("long.mp4")).constData(), 0, 0, c), 1);
    QVERIFY(waitFor([&] { return Merger_GetConvertTime(m) > 0; }));
    QElapsedTimer t;
    t.start();
    QCOMPARE(Merger_Release(m), 1);
    figures::report("merger.release_running", double(t.elapsed()), "ms", 1000);
    QVERIFY(!QFile::exists(dst));
    Config_Release(c);
}

void TestEngineMerger::refusals()
{
    Config c = Config_Create();
    MergerHandle m = Merger_Create(-1);
    QCOMPARE(Merger_AddTask(m, u8(fixture("clip.mov")).constData(), 0, 0, c), 0); // not opened
    const QString dst = m_dir.filePath("refused.mp4");
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 1);
    QCOMPARE(Merger_Start(m), 1);
    QCOMPARE(Merger_AddTask(m, u8(fixture("nope.mov")).constData(), 0, 0, c), 0);
    QCOMPARE(Merger_GetError(m), int(ORV_E_INPUT));
    QCOMPARE(Merger_AddTask(m, u8(fixture("bad/random.mp4")).constData(), 0, 0, c), 0);
    // nothing written: Close removes the file and says so
    QCOMPARE(Merger_Close(m), 0);
    QVERIFY(!QFile::exists(dst));
    Merger_Release(m);
    // the destination is taken already
    QFile f(dst);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    m = Merger_Create(-1);
    QCOMPARE(Merger_Open(m, u8(dst).constData(), "mp4", c), 0);
    QCOMPARE(Merger_GetError(m), int(ORV_E_OUTPUT));
    Merger_Release(m);
    QVERIFY(QFile::exists(dst)); // not ours to delete
    Config_Release(c);
}

QTEST_GUILESS_MAIN(TestEngineMerger)
#include "tst_engine_merger.moc"
