// The editor's widget-free arithmetic and the snapshot writer, with the
// fake engine.
#include "editing/PreviewDrag.h"
#include "editing/SnapshotWriter.h"
#include "editing/TrimRange.h"
#include "orvalta_fake_control.h"

#include "../../Waits.h"
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace PreviewDrag;

// Runs data-driven QtTest cases on the editor's widget-free arithmetic (grip hit test, watermark
// and crop drags, trim range, time ticks) and on SnapshotWriter, whose engine calls go to the fake
// control library.
class TestEditorLogic : public QObject
{
    Q_OBJECT
private slots:
    // Resets the fake engine before every test function, so media, forced results, recorded calls
    // and capture counts set by one case (such as the zero output width in snapshotNotTaken) do
    // not carry into the next.
    void init() { orvfake::reset(); }
    void hitTest_data();
    void hitTest();
    void watermarkDrag_data();
    void watermarkDrag();
    void cropDrag_data();
    void cropDrag();
    void trimApply_data();
    void trimApply();
    void timeTick_data();
    void timeTick();
    void snapshotNaming();
    void snapshotSaved_data();
    void snapshotSaved();
    void snapshotNotTaken();
};

void TestEditorLogic::hitTest_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("mx");
    QTest::addColumn<int>("my");
    // The expected grip code: 1 top-left, 2 bottom-left, 3 left edge, 4 top-right, 5 bottom-right,
    // 6 right edge, 7 top edge, 8 bottom edge, 9 inside, 0 no hit.
    QTest::addColumn<int>("mode");
    // A box from (100, 50) to (200, 100) on a 400 px wide picture.
    QTest::newRow("top-left corner") << 100 << 200 << 100 << 50 << 1;
    // Grips are expected to catch the pointer up to 2 px outside the box: (102, 52) still takes
    // the top-left corner, (103, 50) is three pixels along the top and falls back to the top edge,
    // and 3 px out, as at (97, 75) or (150, 103), misses.
    QTest::newRow("corner tolerance 2") << 100 << 200 << 102 << 52 << 1;
    QTest::newRow("past corner: top edge") << 100 << 200 << 103 << 50 << 7;
    QTest::newRow("bottom-left") << 100 << 200 << 98 << 100 << 2;
    QTest::newRow("left edge") << 100 << 200 << 100 << 75 << 3;
    QTest::newRow("top-right") << 100 << 200 << 200 << 50 << 4;
    QTest::newRow("bottom-right") << 100 << 200 << 201 << 101 << 5;
    QTest::newRow("right edge") << 100 << 200 << 199 << 75 << 6;
    QTest::newRow("top edge") << 100 << 200 << 150 << 48 << 7;
    QTest::newRow("bottom edge") << 100 << 200 << 150 << 102 << 8;
    QTest::newRow("inside") << 100 << 200 << 150 << 75 << 9;
    QTest::newRow("below") << 100 << 200 << 150 << 103 << 0;
    QTest::newRow("left of it") << 100 << 200 << 97 << 75 << 0;
    QTest::newRow("above the left grip") << 100 << 200 << 100 << 47 << 0;
    // Touching the surface's left edge or the picture's right edge: 4 px.
    QTest::newRow("left at 0, 4 px") << 0 << 100 << 4 << 75 << 3;
    QTest::newRow("left at 0, 5 px") << 0 << 100 << 5 << 75 << 9;
    QTest::newRow("right at width, 4 px") << 300 << 400 << 396 << 75 << 6;
    QTest::newRow("right at width, 5 px") << 300 << 400 << 395 << 75 << 9;
}

void TestEditorLogic::hitTest()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, mx);
    QFETCH(int, my);
    QFETCH(int, mode);
    // Top and bottom are fixed at 50 and 100 for every row; only left and right come from the
    // data, and 400 is the picture width the border rows rely on.
    ScreenBox box;
    box.left = left;
    box.right = right;
    box.top = 50;
    box.bottom = 100;
    box.valid = true;
    QCOMPARE(PreviewDrag::hitTest(box, 400, mx, my), mode);

    // the box from the records lands on the same pixels
    Picture pic{0, 0, 399, 199};
    // The box built from stored watermark values must land on the same pixels as the rows' box on
    // this 400 x 200 picture: left 100, bottom 100.
    const ScreenBox fromRecord = watermarkBox(pic, 250, 250, 0.25, 0.25);
    QCOMPARE(fromRecord.left, 100);
    QCOMPARE(fromRecord.bottom, 100);
    // Sizes far under a pixel, 0.0001 of the 400 px width (0.04 px) or a crop height of 0.00005 of
    // 200 px (0.01 px), are expected to give an invalid box.
    QVERIFY(!watermarkBox(pic, 0, 0, 0.0001, 0.5).valid);
    QVERIFY(!cropBox(pic, EditRect{0, 0, 0.5, 0.00005}).valid);
}

void TestEditorLogic::watermarkDrag_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<QList<int>>("expected"); // pos_x, pos_y, scale_x, scale_y, position, scale
    // Box at (0.25, 0.25), 0.25 x 0.1, scales 100 % at the press.
    QTest::newRow("bottom-right to twice") << 5 << 0.25 << 0.1 << QList<int>{250, 250, 200, 200, 0, 1};
    // Positions are in thousandths and scales in percent of the 0.25 x 0.1 box at the press:
    // moving the top-left grip by (0.05, 0.02) puts the corner at (300, 270) and leaves 0.2 x
    // 0.08, i.e. 80 % on both axes, with both flags set.
    QTest::newRow("top-left in") << 1 << 0.05 << 0.02 << QList<int>{300, 270, 80, 80, 1, 1};
    // A left grip dragged 0.65 right would cross the right side at 0.5; the box stops at a 0.02
    // width anchored there, so x 0.48 gives 480 and scaleX 0.02 / 0.25 gives 8 %; the
    // top-past-bottom row likewise gives y 0.33 and a 20 % height.
    QTest::newRow("left past the right: 0.02") << 3 << 0.65 << 0.0 << QList<int>{480, 250, 8, 100, 1, 1};
    // Sides are clamped to the picture: the left stops at 0 (width 0.5, 200 %), the right at 1.0
    // (width 0.75, 300 %), the bottom at 1.0 (height 0.75, 750 %); the position flag is set only
    // when the corner moved.
    QTest::newRow("left past the border") << 3 << -0.5 << 0.0 << QList<int>{0, 250, 200, 100, 1, 1};
    QTest::newRow("right past the border") << 6 << 0.65 << 0.0 << QList<int>{250, 250, 300, 100, 0, 1};
    QTest::newRow("top past the bottom: 0.02") << 7 << 0.0 << 0.5 << QList<int>{250, 330, 100, 20, 1, 1};
    QTest::newRow("bottom past the border") << 8 << 0.0 << 0.9 << QList<int>{250, 250, 100, 750, 0, 1};
    QTest::newRow("bottom-left") << 2 << -0.05 << 0.05 << QList<int>{200, 250, 120, 150, 1, 1};
    QTest::newRow("top-right") << 4 << 0.05 << -0.05 << QList<int>{250, 200, 120, 150, 1, 1};
    // A move keeps both scales and is held inside: x 0.25 + 0.9 stops at 1 - 0.25 = 0.75 (750), y
    // at 0, and only the position flag is set.
    QTest::newRow("move against the corner") << 9 << 0.9 << -0.9 << QList<int>{750, 0, 100, 100, 1, 0};
}

void TestEditorLogic::watermarkDrag()
{
    QFETCH(int, mode);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(QList<int>, expected);
    const EditRect start{0.25, 0.25, 0.25, 0.1};
    WatermarkState current;
    current.posX = 250;
    current.posY = 250;
    // 100, 100 are the scales at the press; the pointer is passed as the start corner plus the
    // row's delta.
    const WatermarkResult r = dragWatermark(mode, start, 100, 100, current, start.x + dx, start.y + dy);
    // The two flags are turned into ints so all six values compare as one list and a mismatch
    // prints them together.
    const QList<int> got{r.state.posX,   r.state.posY,    r.state.scaleX,
                         r.state.scaleY, int(r.position), int(r.scale)};
    QCOMPARE(got, expected);
}

void TestEditorLogic::cropDrag_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<QList<double>>("expected");
    // Crop box (0.2, 0.2) 0.5 x 0.5.
    QTest::newRow("top-left in") << 1 << 0.1 << 0.1 << QList<double>{0.3, 0.3, 0.4, 0.4};
    QTest::newRow("bottom-right out") << 5 << 0.1 << 0.1 << QList<double>{0.2, 0.2, 0.6, 0.6};
    QTest::newRow("bottom-right past border") << 5 << 0.9 << 0.9 << QList<double>{0.2, 0.2, 0.8, 0.8};
    // As with the watermark, a side dragged past its opposite stops 0.02 beside it: the left
    // passes the right at 0.7, leaving x 0.68 and w 0.02; a top dragged above the picture stops at
    // 0 and the height grows to 0.7.
    QTest::newRow("left past right") << 3 << 0.9 << 0.0 << QList<double>{0.68, 0.2, 0.02, 0.5};
    QTest::newRow("top past picture") << 7 << 0.0 << -0.5 << QList<double>{0.2, 0.0, 0.5, 0.7};
    QTest::newRow("right shrinks to 0.02") << 6 << -0.9 << 0.0 << QList<double>{0.2, 0.2, 0.02, 0.5};
    // A move keeps 0.5 x 0.5 and is held inside: x -0.3 becomes 0, y 0.8 becomes 1 - 0.5 = 0.5.
    QTest::newRow("move keeps size") << 9 << -0.5 << 0.6 << QList<double>{0.0, 0.5, 0.5, 0.5};
}

void TestEditorLogic::cropDrag()
{
    QFETCH(int, mode);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(QList<double>, expected);
    const EditRect start{0.2, 0.2, 0.5, 0.5};
    const EditRect b = dragCrop(mode, start, start.x + dx, start.y + dy);
    const QList<double> got{b.x, b.y, b.w, b.h};
    // Values such as 0.68 = 0.7 - 0.02 are not exact in binary floating point, so each coordinate
    // is compared within 1e-9 rather than by exact list equality, and the message names the index
    // and both values.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(got[i] - expected[i]) < 1e-9,
                 qPrintable(QString("%1: %2 != %3").arg(i).arg(got[i]).arg(expected[i])));
}

// Times are microseconds; s and e are the handle fractions, and ok says whether a range results.
void TestEditorLogic::trimApply_data()
{
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("end");
    QTest::addColumn<quint64>("duration");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("e");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("newStart");
    QTest::addColumn<quint64>("newEnd");
    QTest::newRow("25-75 % of 20 s") << 0ull << 0ull << 20000000ull << 0.25 << 0.75 << true << 5000000ull
                                     << 15000000ull;
    // The fractions are of the current range, not of the clip: 5 to 15 s spans 10 s, so 0.5 to 1.0
    // gives 10 to 15 s.
    QTest::newRow("then 50-100 %") << 5000000ull << 15000000ull << 20000000ull << 0.5 << 1.0 << true
                                   << 10000000ull << 15000000ull;
    // 2000 µs is the smallest span accepted: 0.2 of 10000 µs passes, 0.1999 gives 1999 µs and is
    // refused, as are equal handles and a zero duration.
    QTest::newRow("2000 us") << 0ull << 0ull << 10000ull << 0.0 << 0.2 << true << 0ull << 2000ull;
    QTest::newRow("1999 us") << 0ull << 0ull << 10000ull << 0.0 << 0.1999 << false << 0ull << 0ull;
    QTest::newRow("equal handles") << 0ull << 0ull << 20000000ull << 0.4 << 0.4 << false << 0ull << 0ull;
    QTest::newRow("no duration") << 0ull << 0ull << 0ull << 0.0 << 1.0 << false << 0ull << 0ull;
    // The marks are where the preview was sought for the handles, to the
    // µs, in clips of hours too: single precision put these begins 1.7 and
    // 1.8 ms later, past the picture a handle showed.
    QTest::newRow("pixel 340 of 356, 5 h")
        << 0ull << 0ull << 18000022995ull << 340.0 / 356 << 1.0 << true << 17191033197ull << 18000022995ull;
    // 340/356 of 18000022995 µs is about 17191033197.47, expected as 17191033197; here a quarter
    // of the 2 s range, 500000 µs, is added to a start of 36000000001 µs, exact to the
    // microsecond.
    QTest::newRow("a quarter of 2 s, 10 h in") << 36000000001ull << 36002000001ull << 36010000000ull << 0.25
                                               << 0.75 << true << 36000500001ull << 36001500001ull;
    // with no end yet the range is from the start to the clip's end, as
    // the sliders show it
    QTest::newRow("no end, from 5 s")
        << 5000000ull << 0ull << 20000000ull << 0.5 << 1.0 << true << 12500000ull << 20000000ull;
}

// apply returns an empty optional when it refuses; QTEST compares with the named column of the
// current row.
void TestEditorLogic::trimApply()
{
    QFETCH(quint64, start);
    QFETCH(quint64, end);
    QFETCH(quint64, duration);
    QFETCH(double, s);
    QFETCH(double, e);
    QFETCH(bool, ok);
    const auto r = TrimRange::apply(start, end, duration, s, e);
    QCOMPARE(r.has_value(), ok);
    if (ok) {
        QTEST(quint64(r->start), "newStart");
        QTEST(quint64(r->end), "newEnd");
    }
}

// tick gives the elapsed time in whole milliseconds from the trim start and, when the duration
// allows, the slider percentage.
void TestEditorLogic::timeTick_data()
{
    QTest::addColumn<quint64>("t");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("end");
    QTest::addColumn<quint64>("duration");
    QTest::addColumn<int>("state"); // 0 nothing, 1 time only, 2 time and slider
    QTest::addColumn<quint64>("relMs");
    QTest::addColumn<double>("percent");
    // 999 µs is short of the first millisecond and is expected to give no tick at all.
    QTest::newRow("first millisecond") << 999ull << 0ull << 0ull << 20000000ull << 0 << 0ull << 0.0;
    QTest::newRow("no trim") << 5000000ull << 0ull << 0ull << 20000000ull << 2 << 5000ull << 25.0;
    // Inside a 5 to 15 s trim, 7.5 s is 2500 ms past the start and 25 % of the 10 s range; a time
    // before the start is held at 0 ms and 0 %.
    QTest::newRow("in trim") << 7500000ull << 5000000ull << 15000000ull << 20000000ull << 2 << 2500ull
                             << 25.0;
    QTest::newRow("before trim start")
        << 1000000ull << 5000000ull << 15000000ull << 20000000ull << 2 << 0ull << 0.0;
    // With no duration, or one of 800 µs that is under a millisecond, only the time is given: 5000
    // µs is 5 ms, 1500 µs is 1 ms with the fraction dropped.
    QTest::newRow("unknown duration") << 5000ull << 0ull << 0ull << 0ull << 1 << 5ull << 0.0;
    QTest::newRow("sub-ms duration") << 1500ull << 0ull << 0ull << 800ull << 1 << 1ull << 0.0;
}

void TestEditorLogic::timeTick()
{
    QFETCH(quint64, t);
    QFETCH(quint64, start);
    QFETCH(quint64, end);
    QFETCH(quint64, duration);
    QFETCH(int, state);
    const auto tick = TrimRange::tick(t, start, end, duration);
    // A tick is expected exactly when state is above 0; the remaining checks need one.
    QCOMPARE(tick.has_value(), state > 0);
    if (!tick)
        return;
    QTEST(quint64(tick->relMs), "relMs");
    QCOMPARE(tick->hasPercent, state == 2);
    // The percent is checked only when present; QTEST compares doubles fuzzily.
    if (tick->hasPercent)
        QTEST(tick->percent, "percent");
}

// The name is day-month-year and hour-minute-second with milliseconds, then "_kestrova" and the
// format in lower case, so "JPEG" gives ".jpeg", not ".jpg".
void TestEditorLogic::snapshotNaming()
{
    const QDateTime when(QDate(2021, 3, 5), QTime(14, 5, 9, 123));
    QCOMPARE(SnapshotWriter::fileName(when, "JPEG"), QString("05-03-2021 14-05-09.123_kestrova.jpeg"));
    QCOMPARE(SnapshotWriter::fileName(when, "BMP"), QString("05-03-2021 14-05-09.123_kestrova.bmp"));
    // filePath joins folder and name with exactly one slash, whether the folder ends in one or has
    // a doubled one inside.
    QCOMPARE(SnapshotWriter::filePath("/tmp/shots/", "a.png"), QString("/tmp/shots/a.png"));
    QCOMPARE(SnapshotWriter::filePath("/tmp//shots", "a.png"), QString("/tmp/shots/a.png"));
}

void TestEditorLogic::snapshotSaved_data()
{
    // tolerance is the allowed difference per channel: 12 for lossy JPEG and its "JPG" alias, 0
    // for BMP and PNG.
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("JPEG") << "JPEG" << 12;
    QTest::newRow("JPG") << "JPG" << 12;
    QTest::newRow("BMP") << "BMP" << 0;
    QTest::newRow("PNG") << "PNG" << 0;
}

void TestEditorLogic::snapshotSaved()
{
    QFETCH(QString, format);
    QFETCH(int, tolerance);
    QTemporaryDir dir;
    orvfake::MediaFacts facts;
    facts.width = 96;
    facts.height = 64;
    // The fake fills its picture with this ARGB colour; the checks below read it as red 0x33,
    // green 0x66, blue 0xCC.
    facts.pictureArgb = 0xFF3366CC;
    orvfake::setMedia("/clips/a.mov", facts);
    PlayerHandle player = Player_Create(-1);
    QVERIFY(Player_Open(player, "/clips/a.mov"));

    SnapshotWriter writer;
    // finished carries a success flag and the written path; the spy keeps every emission.
    QSignalSpy done(&writer, &SnapshotWriter::finished);
    const QDateTime when(QDate(2022, 1, 2), QTime(3, 4, 5, 6));
    // take returns Saving at once and writes the file later, hence the wait below.
    QCOMPARE(writer.take(player, dir.path() + "/", format, when), SnapshotWriter::Saving);
    // the engine's buffer is back before the save even runs
    QCOMPARE(orvfake::player("P1")->captures, 0);
    // kHangMs only catches a hang.
    QVERIFY(done.wait(testwait::kHangMs));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    const QString path = done.at(0).at(1).toString();
    // The folder's trailing slash is not doubled, and the name is fileName's for the same time.
    QCOMPARE(path, dir.path() + "/02-01-2022 03-04-05.006_kestrova." + format.toLower());
    // Exactly one capture, at the 96 x 64 size of the opened media, on the fake's player "P1".
    QCOMPARE(orvfake::calls("Player_CaptureVideoImage("),
             std::vector<std::string>{"Player_CaptureVideoImage(P1, 96, 64)"});

    QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(96, 64));
    // The centre pixel of the file read back.
    const QColor c = image.pixelColor(48, 32);
    QVERIFY2(qAbs(c.red() - 0x33) <= tolerance && qAbs(c.green() - 0x66) <= tolerance
                 && qAbs(c.blue() - 0xCC) <= tolerance,
             qPrintable(c.name()));
    Player_Release(player);
}

void TestEditorLogic::snapshotNotTaken()
{
    QTemporaryDir dir;
    // Default media facts, just enough for the open to succeed.
    orvfake::setMedia("/clips/a.mov", orvfake::MediaFacts{});
    PlayerHandle player = Player_Create(-1);
    QVERIFY(Player_Open(player, "/clips/a.mov"));
    SnapshotWriter writer;
    QSignalSpy done(&writer, &SnapshotWriter::finished);

    // a missing folder: nothing asked of the engine
    QCOMPARE(writer.take(player, dir.path() + "/gone", "PNG"), SnapshotWriter::FolderMissing);
    QVERIFY(orvfake::calls("Player_CaptureVideoImage(").empty());
    // A null player is refused with NoPicture even though the folder exists.
    QCOMPARE(writer.take(nullptr, dir.path(), "PNG"), SnapshotWriter::NoPicture);

    // a save that fails still gives the buffer back and reports the failure
    const QDateTime when(QDate(2022, 1, 2), QTime(3, 4, 5, 6));
    // A directory with the exact name of the snapshot for this time occupies the target path, so
    // writing the file there must fail.
    QVERIFY(QDir(dir.path()).mkdir(SnapshotWriter::fileName(when, "PNG")));
    QCOMPARE(writer.take(player, dir.path(), "PNG", when), SnapshotWriter::Saving);
    QVERIFY(done.wait(testwait::kHangMs));
    // finished reports false, and the capture count back at 0 shows the buffer was given back on
    // the failure path too.
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QCOMPARE(orvfake::player("P1")->captures, 0);

    // a player that reports no picture size: a failed snapshot, no capture
    orvfake::clearCalls();
    // The fake now reports an output width of 0, and take answers EmptyPicture before any capture.
    orvfake::setResult("Player_GetOutputWidth", 0);
    QCOMPARE(writer.take(player, dir.path(), "PNG"), SnapshotWriter::EmptyPicture);
    QVERIFY(orvfake::calls("Player_CaptureVideoImage(").empty());
    Player_Release(player);
}

QTEST_GUILESS_MAIN(TestEditorLogic)
#include "tst_editorlogic.moc"
