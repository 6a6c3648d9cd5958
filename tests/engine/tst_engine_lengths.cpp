// Sources whose header tells no length, or a wrong one: a stream written as
// it arrived (no duration, no index), VBR sound whose length is guessed
// from its first frames' bit rate, and a header that states less than the
// file holds. Each is probed at its real length, converts and merges to the
// end of its streams, and is reported whole.
#include "engine_test_util.h"

#include <QDataStream>

using namespace etest;

class TestEngineLengths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realLength_data();
    void realLength();
    void trimStaysExact();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

namespace {

// Runs a shell pipeline (the ffmpeg tool writing to a pipe).
bool shell(const QString& command)
{
    QProcess p;
    p.start("sh", {"-c", command});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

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

} // namespace

void TestEngineLengths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString av = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=%1 "
                       "-f lavfi -i sine=f=440:r=48000:d=%1 %2";
    // written to a pipe: no duration, no index, as a browser records
    QVERIFY(
        shell(av.arg(6).arg("-c:v libvpx -b:v 400k -c:a libopus -f webm - | cat > " + path("pipe.webm"))));
    QVERIFY(shell(
        av.arg(7).arg("-c:v libx264 -preset veryfast -c:a aac -f matroska - | cat > " + path("pipe.mkv"))));
    // VBR MP3 without a Xing header, and ADTS AAC
    QVERIFY(shell(vbrSound(true, "-c:a libmp3lame -q:a 2 -write_xing 0 " + path("loud.mp3"))));
    QVERIFY(shell(vbrSound(false, "-c:a libmp3lame -q:a 2 -write_xing 0 " + path("quiet.mp3"))));
    QVERIFY(shell(vbrSound(true, "-c:a aac -q:a 2 " + path("loud.aac"))));
    // 2 s whose header says 0.1 s
    QVERIFY(shell(av.arg(2).arg("-c:v libvpx -b:v 400k -c:a libopus " + path("lie.webm"))));
    QVERIFY(rewriteDuration(path("lie.webm"), 100.0));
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
    QTest::newRow("vbr mp3, loud start") << "loud.mp3" << QByteArray("m4a") << 30.0 << 30.0 << 0.1;
    QTest::newRow("vbr mp3, quiet start") << "quiet.mp3" << QByteArray("m4a") << 30.0 << 30.0 << 0.1;
    QTest::newRow("adts aac, loud start") << "loud.aac" << QByteArray("m4a") << 30.0 << 30.0 << 0.1;
    // a header that states its length is believed at the probe, never
    // at the conversion
    QTest::newRow("webm whose header says 0.1 s") << "lie.webm" << QByteArray("mp4") << 0.1 << 2.0 << 0.05;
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

QTEST_GUILESS_MAIN(TestEngineLengths)
#include "tst_engine_lengths.moc"
