// A trim made in the editor, converted through the queue with the real
// engine: the output has the trimmed length, and it begins with the picture
// the preview showed at the begin handle.
#include "QueueTestUtil.h"
#include "SettleEngineWorker.h"

#include "../MediaTools.h"

#include "FinishConvertDialog.h"
#include "GobelConfigure.h"
#include "QDualSlider.h"
#include "QSliderCtrlBtn.h"
#include "QVideoEditDlg.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "VideoInfo.h"
#include "editing/TrimRange.h"

#include <orvalta.h>

#include "../Waits.h"
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace queuetest;

namespace {

using mediatools::blockRampFrame;
using mediatools::rampFrames;

double probedDuration(const QString& path)
{
    const QJsonObject root = mediatools::ffprobe(path);
    if (root.isEmpty())
        return -1.0;
    return root.value("format").toObject().value("duration").toString().toDouble();
}

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestTrimEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void trimmedTaskConvertsToTrimmedLength();
    void trimBeginsWithThePictureAtTheHandle_data();
    void trimBeginsWithThePictureAtTheHandle();

private:
    QTemporaryDir m_dir;
};

void TestTrimEngine::initTestCase()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()
        || QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("the ffmpeg and ffprobe commands are needed to make and check the clips");
    QVERIFY(m_dir.isValid());
    // 100 pictures at 30 a second, each showing its number as its grey
    // (16+2n), nearly lossless so the grey stays within 1.
    const QString ramp = "nullsrc=s=64x64:r=%1:d=4,format=gray,geq=lum=16+2*N,format=yuv420p";
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", ramp.arg(30), "-frames:v", "100", "-c:v", "libx264", "-qp", "2",
                    "-g", "30", "-bf", "0", m_dir.filePath("ramp30.mkv")}));
    // Ten hours long: pictures 0-49 at 25 a second from the start, 50-99
    // from 10 h on, the still between stored as no picture at all.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", ramp.arg(25) + ",setpts=N/25/TB+gte(N\\,50)*35998/TB", "-frames:v",
                    "100", "-fps_mode", "passthrough", "-c:v", "libx264", "-qp", "2", "-g", "25", "-bf", "0",
                    m_dir.filePath("tenhours.mkv")}));
}

void TestTrimEngine::trimmedTaskConvertsToTrimmedLength()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()
        || QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("the ffmpeg and ffprobe commands are needed to make and check the clip");
    QTemporaryDir dir;
    const QString clip = dir.filePath("twenty.mov");
    mediatools::ClipSpec twenty;
    twenty.video = "testsrc=size=160x120:rate=25";
    twenty.seconds = "20";
    QVERIFY(mediatools::makeClip(clip, twenty));
    g_Configure.m_strOutputFolder = dir.filePath("out");
    g_Configure.m_bMerge = false;

    QueueUnderTest queue(nullptr);
    queue.resize(900, 400);
    queue.show();
    drop(&queue, {QUrl::fromLocalFile(clip)});
    QTRY_COMPARE_WITH_TIMEOUT(queue.barList().size(), 1, testwait::kHangMs);
    VideoConvertBar* bar = queue.barList().first();

    // The editor: 25 % to 75 % on the trim track, Trim, Ok.
    bool edited = false;
    QString refused;
    ModalWatcher editorWatcher([&](QWidget* modal) {
        auto* editor = qobject_cast<QVideoEditDlg*>(modal);
        // Shown at once, the editor is used once its clip is open.
        if (!editor || editor->isOpening())
            return false;
        editor->m_btnTrim->click();
        editor->m_TrimDSlider->setEndValue(75);
        editor->m_TrimDSlider->setStartValue(25);
        editor->OnTrimVideo();
        edited = editor->GetStartTime() == 5000000 && editor->GetEndTime() == 15000000;
        if (!edited)
            refused = QString("%1..%2").arg(editor->GetStartTime()).arg(editor->GetEndTime());
        editor->m_btnOk->click();
        return true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(bar->getTotalTime() > 0, testwait::kHangMs);
    bar->OnEditVideo();
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isEditing(), testwait::kHangMs);
    QVERIFY2(edited, qPrintable(refused));
    QCOMPARE(bar->getBeginTime(), 5000000ull);
    QCOMPARE(bar->getEndTime(), 15000000ull);
    QCOMPARE(bar->m_laterInfoWidget->m_time->text(), QString("00:00:10"));

    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    ModalWatcher doneWatcher([&](QWidget* modal) {
        auto* done = qobject_cast<FinishConvertDialog*>(modal);
        if (!done)
            return false;
        done->m_okButton->click();
        return true;
    });
    queue.StartConvert();
    queue.SetConvertState(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QVERIFY(!bar->HasFailed());
    const double seconds = probedDuration(dir.filePath("out/twenty.mp4"));
    qInfo("trimmed output lasts %.3f s", seconds);
    QVERIFY2(qAbs(seconds - 10.0) <= 0.05, qPrintable(QString::number(seconds)));
}

// The begin handle set as a person sets it, a click on the trim track
// (and a frame step on from there), the range taken with Trim and Ok, and
// converted as the queue converts it: the output's first picture is the one
// the preview showed at the handle, its last the one before the range's
// end, and it lasts the range to a picture.
void TestTrimEngine::trimBeginsWithThePictureAtTheHandle_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<quint64>("trimStart"); // the task's trim as the editor opens
    QTest::addColumn<quint64>("trimEnd"); // 0: none
    QTest::addColumn<int>("steps"); // frame steps after the click
    // The click goes where the handle's time falls 0.5 to 1 ms after a
    // picture of this grid (a first time and an interval); 0: at 40 %.
    QTest::addColumn<quint64>("gridFirst");
    QTest::addColumn<quint64>("gridInterval");
    // The last picture written: the range in whole pictures, each once.
    QTest::addColumn<int>("last");
    // A frame step leaves the handle at the picture's time, where the trim
    // begins.
    QTest::newRow("on a stepped picture") << "ramp30.mkv" << 0ull << 0ull << 1 << 0ull << 0ull << 99;
    // Ten hours in, single precision is off by up to 2 ms: a begin less
    // than 1 ms past a picture came past the picture after it too. The
    // trim from the task starts 1 µs past picture 50 and ends 1 µs past
    // picture 97, so 96 is the last written.
    QTest::newRow("ten hours in, a second trim")
        << "tenhours.mkv" << 36000000001ull << 36001880001ull << 0 << 36000000000ull << 40000ull << 96;
    QTest::newRow("ten hours in, on a stepped picture")
        << "tenhours.mkv" << 36000000001ull << 36001880001ull << 1 << 0ull << 0ull << 96;
}

void TestTrimEngine::trimBeginsWithThePictureAtTheHandle()
{
    QFETCH(QString, clip);
    QFETCH(quint64, trimStart);
    QFETCH(quint64, trimEnd);
    QFETCH(int, steps);
    QFETCH(quint64, gridFirst);
    QFETCH(quint64, gridInterval);
    QFETCH(int, last);
    const QString src = m_dir.filePath(clip);

    auto editor = std::make_unique<QVideoEditDlg>(nullptr);
    editor->show();
    QSignalSpy opened(editor.get(), &QVideoEditDlg::openFinished);
    QVERIFY(editor->OpenVideoFile(src, 0, 0, [&](QVideoEditDlg& e) {
        if (trimEnd != 0)
            e.SetTrimTime(trimStart, trimEnd, true);
    }));
    QVERIFY(opened.wait(testwait::kHangMs));
    QVERIFY(opened.at(0).at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(editor->m_btnPause->isVisible(), testwait::kHangMs);
    editor->m_btnPause->click();
    settle();
    const uint64_t duration = Player_GetDuration(editor->player());
    QVERIFY(duration > 0);

    // Where a click puts the start handle: the pointer is its right edge.
    QDualSlider* track = editor->m_TrimDSlider;
    QVERIFY(track->isVisible() && track->GetFocusInStartBtn());
    const int handle = track->startHandle()->width();
    const int usable = track->width() - 2 * handle;
    const uint64_t span = TrimRange::span(editor->GetStartTime(), editor->GetEndTime(), duration);
    const auto handleTime = [&](int px) {
        return TrimRange::seekTarget(editor->GetStartTime(), span, double(px) / usable);
    };
    int px = usable * 2 / 5;
    if (gridInterval != 0) {
        const auto pastPicture = [&](int at) { return (handleTime(at) - gridFirst) % gridInterval; };
        while (px < usable && !(pastPicture(px) > 500 && pastPicture(px) <= 1000))
            ++px;
        QVERIFY2(px < usable, "no place on the track within a millisecond after a picture");
    }
    QTest::mouseClick(track, Qt::LeftButton, Qt::NoModifier, QPoint(px + handle, track->height() / 2));
    settle();
    QCOMPARE(track->startFraction(), double(px) / usable);
    for (int i = 0; i < steps; ++i) {
        editor->OnNextStep();
        settle();
    }
    const uint64_t at = Player_GetPlayTime(editor->player());
    auto* block = static_cast<unsigned char*>(Player_CaptureVideoImage(editor->player(), 64, 64));
    const int shown = blockRampFrame(block);
    Player_FreeVideoImage(editor->player(), block);
    QVERIFY(shown >= 0);

    editor->m_btnTrim->click();
    editor->OnTrimVideo();
    const TrimRange::Range marks =
        TrimRange::taskMarks(editor->GetStartTime(), editor->GetEndTime(), duration);
    qInfo("the preview at %llu µs shows picture %d; the trim begins at %llu µs", qulonglong(at), shown,
          qulonglong(marks.start));
    QCOMPARE(marks.end, trimEnd != 0 ? trimEnd : duration);
    editor.reset();

    const QString dst =
        m_dir.filePath(QString("handle-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
    Config config = Config_Create();
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, src.toUtf8().constData(), dst.toUtf8().constData(), "mp4", config), 1);
    Config_Release(config);
    QCOMPARE(Converter_SetSplitTime(h, marks.start, marks.end - marks.start), 1);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(QTest::qWaitFor([&] { return Converter_IsCompleted(h) == 1; }, testwait::kHangMs));
    QCOMPARE(Converter_GetError(h), 0);
    Converter_Release(h);

    const QVector<int> written = rampFrames(dst);
    QVERIFY(!written.isEmpty());
    QCOMPARE(written.first(), shown);
    QCOMPARE(written.last(), last);
    QCOMPARE(written.size(), last - shown + 1);
    const double lasts = probedDuration(dst);
    const double range = (marks.end - marks.start) / 1e6;
    QVERIFY2(std::abs(lasts - range) <= 0.041, qPrintable(QString("%1 s for %2 s").arg(lasts).arg(range)));
}

QTEST_MAIN(TestTrimEngine)
#include "tst_trim_engine.moc"
