// File facts, stream lists and the thumbnail block.
#include "engine_test_util.h"

#include <QSet>

#include <cstring>

using namespace etest;

namespace {

// Assembles a little-endian 32-bit value from four bytes; the top byte is widened to uint32_t
// before the 24-bit shift so it cannot land in an int's sign bit (bytes 36 00 00 00 give 54).
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

} // namespace

// Each private slot is a QtTest case; a slot ending in _data supplies the table rows that its
// same-named slot fetches with QFETCH.
class TestEngineInfo : public QObject
{
    Q_OBJECT

private slots:
    void facts_data();
    void facts();
    void thumbnailBlock();
    void thumbnailAutoRotated();
    void thumbnailScaledAndAccurate();
    void thumbnailOfEachKind_data();
    void thumbnailOfEachKind();
    void programs();
    void selection();
    void unreadableFilesGiveZeros_data();
    void unreadableFilesGiveZeros();
};

// A duration of 0 in a row does not mean zero length: facts then accepts anything within 100000 of
// 2000000. A zero width means no video, so no thumbnail is expected.
void TestEngineInfo::facts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qulonglong>("duration");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<uint>("rate");
    QTest::addColumn<uint>("sampleRate");
    QTest::addColumn<uint>("channels");
    QTest::addColumn<QString>("format");
    QTest::newRow("clip") << "clip.mov" << 2000000ull << QSize(320, 240) << 2500000u << 48000u << 2u << "mov";
    QTest::newRow("square pixels") << "anamorphic.mkv" << 1000000ull << QSize(1024, 576) << 2500000u << 0u
                                   << 0u << "matroska";
    QTest::newRow("auto-rotated") << "quad_rot.mp4" << 1000000ull << QSize(240, 320) << 2500000u << 0u << 0u
                                  << "mov";
    QTest::newRow("audio only") << "a.mp3" << 0ull << QSize(0, 0) << 0u << 44100u << 1u << "mp3";
    QTest::newRow("cover art is no video")
        << "cover.mp3" << 0ull << QSize(0, 0) << 0u << 44100u << 1u << "mp3";
}

void TestEngineInfo::facts()
{
    QFETCH(QString, file);
    QFETCH(qulonglong, duration);
    QFETCH(QSize, size);
    QFETCH(uint, rate);
    QFETCH(uint, sampleRate);
    QFETCH(uint, channels);
    QFETCH(QString, format);
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture(file)).constData()), 1);
    // Rows with an exact duration compare exactly, for example 1000000 for the anamorphic file;
    // the others pass if the value is between 1900001 and 2099999.
    if (duration)
        QCOMPARE(Info_GetDuration(h), uint64_t(duration));
    else
        QVERIFY(qAbs(qint64(Info_GetDuration(h)) - 2000000) < 100000);
    QCOMPARE(Info_GetVideoWidth(h), uint32_t(size.width()));
    QCOMPARE(Info_GetVideoHeight(h), uint32_t(size.height()));
    QCOMPARE(Info_GetVideoFrameRate(h), rate);
    QCOMPARE(Info_GetAudioSampleRate(h), sampleRate);
    QCOMPARE(Info_GetAudioChannels(h), channels);
    QCOMPARE(QString(Info_GetFormatName(h)), format);
    QCOMPARE(Info_CanSeek(h), 1);
    // Only files with a video width must report a positive video bit rate; the others, including
    // the mp3 with cover art, must refuse to produce an image.
    if (size.width())
        QVERIFY(Info_GetVideoBitRate(h) > 0);
    else
        QVERIFY(!Info_GetVideoImage(h, 0, 1, 0, 0));
    if (channels)
        QVERIFY(Info_GetAudioBitRate(h) > 0);
    QCOMPARE(Info_Release(h), 1);
}

void TestEngineInfo::thumbnailBlock()
{
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture("quad.mp4")).constData()), 1);
    // A width and height of 0 leave the picture at the stream's own size, 320x240, which the
    // header checks below rely on.
    unsigned char* b = Info_GetVideoImage(h, Info_GetDuration(h) / 3, 1, 0, 0);
    QVERIFY(b);
    // The pixel data that follows the 54-byte header must start on a 64-byte boundary.
    QCOMPARE(reinterpret_cast<uintptr_t>(b + 54) % 64, uintptr_t(0));
    QCOMPARE(b[0], uchar('B'));
    QCOMPARE(b[1], uchar('M'));
    // The file-size field is the header plus 4 bytes per pixel: 54 + 4*320*240 = 307254.
    QCOMPARE(le32(b + 2), 54u + 4u * 320 * 240);
    QCOMPARE(le32(b + 10), 54u);
    QCOMPARE(le32(b + 14), 40u);
    QCOMPARE(int32_t(le32(b + 18)), 320);
    // A negative height marks a top-down bitmap, so row y starts at b + 54 + y*width*4 with no
    // flipping.
    QCOMPARE(int32_t(le32(b + 22)), -240); // top-down
    // One plane, 32 bits per pixel, no compression (0), and an image-size field equal to the pixel
    // bytes.
    QCOMPARE(b[26] | b[27] << 8, 1);
    QCOMPARE(b[28] | b[29] << 8, 32);
    QCOMPARE(le32(b + 30), 0u);
    QCOMPARE(le32(b + 34), 4u * 320 * 240);
    // top-left red, bottom-right white, in B,G,R,255 order
    const unsigned char* px = b + 54 + (10 * 320 + 10) * 4;
    QVERIFY(px[0] < 40 && px[1] < 40 && px[2] > 215 && px[3] == 255);
    // Samples pixel (310, 230), near the bottom-right corner of the 320x240 picture.
    px = b + 54 + (230 * 320 + 310) * 4;
    QVERIFY(px[0] > 215 && px[1] > 215 && px[2] > 215 && px[3] == 255);
    Info_Release(h);
}

void TestEngineInfo::thumbnailAutoRotated()
{
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture("quad_rot.mp4")).constData()), 1);
    unsigned char* b = Info_GetVideoImage(h, 0, 1, 0, 0);
    QVERIFY(b);
    QCOMPARE(int32_t(le32(b + 18)), 240);
    // The reference frame comes from the command-line tool, which applies the rotation itself, so
    // matching colours show that the engine rotated its own output to 240 wide.
    const Picture ref = grab(fixture("quad_rot.mp4")); // the CLI rotates on its own
    QCOMPARE(ref.w, 240);
    for (QPoint p : {QPoint(60, 80), QPoint(180, 80), QPoint(60, 240), QPoint(180, 240)}) {
        // The row stride is the rotated width of 240 pixels, so (60, 240) lies at byte 54 +
        // (240*240 + 60)*4.
        const unsigned char* px = b + 54 + (p.y() * 240 + p.x()) * 4;
        // Bytes are stored B,G,R,A, so they are reordered into R,G,B before comparing.
        const Rgb got{px[2], px[1], px[0]};
        QVERIFY2(near(got, ref.at(p.x(), p.y())),
                 qPrintable(colourName(got) + " vs " + colourName(ref.at(p.x(), p.y()))));
    }
    Info_Release(h);
}

void TestEngineInfo::thumbnailScaledAndAccurate()
{
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture("clip.mov")).constData()), 1);
    // An explicit 64x48 request is honoured, as the header width and the top-down height of -48
    // confirm.
    unsigned char* b = Info_GetVideoImage(h, 0, 1, 64, 48);
    QVERIFY(b);
    QCOMPARE(int32_t(le32(b + 18)), 64);
    QCOMPARE(int32_t(le32(b + 22)), -48);
    // past the end gives the last frame rather than nothing
    QVERIFY(Info_GetVideoImage(h, 60000000, 1, 0, 0));
    // A call with 0 in the third argument must also return a picture.
    QVERIFY(Info_GetVideoImage(h, 1000000, 0, 0, 0));
    Info_Release(h);
}

// A real picture at a third of the length, as a row asks for its
// thumbnail, from every kind of source that converts.
void TestEngineInfo::thumbnailOfEachKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("H.264 in MOV") << "clip.mov";
    QTest::newRow("MPEG-2 in TS") << "two_prog.ts";
    QTest::newRow("interlaced H.264 camcorder TS") << "camcorder.mts";
    QTest::newRow("H.264 TS, one key picture after the sound's start") << "defaults.ts";
}

void TestEngineInfo::thumbnailOfEachKind()
{
    QFETCH(QString, file);
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture(file)).constData()), 1);
    QCOMPARE(Info_CanSeek(h), 1);
    // The first call in these tests passes 1 in the third argument and a 64x48 size, requested at
    // a third of the duration.
    const int w = 64, ht = 48;
    const unsigned char* b = Info_GetVideoImage(h, Info_GetDuration(h) / 3, 1, w, ht);
    QVERIFY(b);
    QCOMPARE(int32_t(le32(b + 18)), w);
    QCOMPARE(int32_t(le32(b + 22)), -ht);
    // the test pictures are many colours: a decoded picture, not a blank one
    QSet<uint32_t> colours;
    for (int x = 0; x < w; x += 4)
        colours.insert(le32(b + 54 + (ht / 3 * w + x) * 4) & 0xe0e0e0u);
    QVERIFY2(colours.size() >= 4, qPrintable(QString::number(colours.size())));
    Info_Release(h);
}

void TestEngineInfo::programs()
{
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture("two_prog.ts")).constData()), 1);
    // two_prog.ts holds two programs, each with one video and one audio stream of its own size and
    // language.
    QCOMPARE(Info_GetProgrCount(h), 2);
    QCOMPARE(Info_SetProgrIndex(h, 0), 1);
    QCOMPARE(QString(Info_GetProgrName(h)), QString("One"));
    QCOMPARE(Info_GetVideoCount(h), 1);
    QCOMPARE(Info_GetAudioCount(h), 1);
    QCOMPARE(Info_GetVideoWidth(h), 160u);
    QCOMPARE(QString(Info_GetAudioLanguage(h)), QString("eng"));
    QCOMPARE(Info_SetProgrIndex(h, 1), 1);
    QCOMPARE(QString(Info_GetProgrName(h)), QString("Two"));
    QCOMPARE(Info_GetVideoWidth(h), 176u);
    QCOMPARE(QString(Info_GetAudioLanguage(h)), QString("fra"));
    // Index 2 is past the end and is refused. Index -1 is accepted and selects every program at
    // once, so both streams of each kind are counted and no program name is reported.
    QCOMPARE(Info_SetProgrIndex(h, 2), 0);
    QCOMPARE(Info_SetProgrIndex(h, -1), 1);
    QCOMPARE(Info_GetVideoCount(h), 2);
    QCOMPARE(Info_GetAudioCount(h), 2);
    QVERIFY(!Info_GetProgrName(h));

    // a file without programs gets one synthetic program
    QCOMPARE(Info_Open(h, u8(fixture("clip.mov")).constData()), 1);
    // Reopening the same handle replaces the previous file's program list.
    QCOMPARE(Info_GetProgrCount(h), 1);
    QCOMPARE(Info_SetProgrIndex(h, 0), 1);
    QCOMPARE(Info_GetVideoCount(h), 1);
    QCOMPARE(Info_GetAudioCount(h), 1);
    Info_Release(h);
}

void TestEngineInfo::selection()
{
    InfoHandle h = Info_Create(-1);
    QCOMPARE(Info_Open(h, u8(fixture("sub2.mkv")).constData()), 1);
    QCOMPARE(Info_GetSubtlCount(h), 2);
    // For subtitles -1 is a valid choice, but for audio -1 is refused (see below). Any index at or
    // past the count is refused.
    QCOMPARE(Info_SetSubtlIndex(h, -1), 1); // "[Disable]" relies on it
    QCOMPARE(Info_SetSubtlIndex(h, 1), 1);
    QCOMPARE(Info_SetSubtlIndex(h, 2), 0);
    QCOMPARE(Info_SetAudioIndex(h, -1), 0);
    QCOMPARE(Info_SetAudioIndex(h, 0), 1);
    QCOMPARE(Info_SetAudioIndex(h, 1), 0);
    // Turning captions on fails when the file has none; turning them off always succeeds here.
    QCOMPARE(Info_EnableClosedCaption(h, 1), 0); // no captions in this file
    QCOMPARE(Info_EnableClosedCaption(h, 0), 1);
    Info_Release(h);
}

void TestEngineInfo::unreadableFilesGiveZeros_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "nope.mov";
    QTest::newRow("truncated") << "bad/truncated.mov";
    QTest::newRow("random bytes") << "bad/random.mp4";
    QTest::newRow("empty") << "bad/empty.mkv";
    QTest::newRow("text named .avi") << "bad/text.avi";
    QTest::newRow("a URL is not a path") << "http://127.0.0.1:9/x.mp4";
}

void TestEngineInfo::unreadableFilesGiveZeros()
{
    QFETCH(QString, file);
    InfoHandle h = Info_Create(-1);
    // A URL is passed through unchanged rather than resolved as a fixture path, so the failure
    // comes from its being a URL and not from a missing fixture.
    const QString path = file.startsWith("http") ? file : fixture(file);
    QCOMPARE(Info_Open(h, u8(path).constData()), 0);
    QCOMPARE(Info_GetDuration(h), uint64_t(0));
    QCOMPARE(Info_GetVideoWidth(h), 0u);
    QCOMPARE(Info_GetAudioChannels(h), 0u);
    QCOMPARE(Info_GetProgrCount(h), 0);
    QVERIFY(!Info_GetVideoImage(h, 0, 1, 0, 0));
    // Close still reports success after a failed open, and every getter above has already returned
    // zero or null.
    QCOMPARE(Info_Close(h), 1);
    QCOMPARE(Info_Release(h), 1);
}

// Builds a main() that runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestEngineInfo)
#include "tst_engine_info.moc"
