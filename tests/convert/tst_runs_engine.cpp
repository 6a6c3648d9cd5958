// Whole runs through the real engine: three generated clips converted five
// at a time, then merged into one file; the outputs are checked with
// ffprobe, and the history, the rows and the all-done dialog with the queue;
// five 1080p files added, run with a pause and a removal, and the GUI
// thread's longest stalls reported as figures; a source replaced on disk
// after it was added, shown as the file it is now, its picture too.

#include "QIAppUtil.h"
#include "QueueTestUtil.h"
#include "history/HistoryFile.h"

#include "../Figures.h"
#include "../MediaTools.h"
#include "../StallProbe.h"

#include "CommonDialog.h"
#include "FinishConvertDialog.h"
#include "GobelConfigure.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "formats/GobelItemChunk.h"

#include "../Waits.h"
#include <QDataStream>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace queuetest;

namespace {

struct Probe
{
    bool ok = false;
    QString videoCodec;
    QString audioCodec;
    double duration = 0.0;
};

Probe probe(const QString& path)
{
    Probe result;
    const QJsonObject root = mediatools::ffprobe(path);
    if (root.isEmpty())
        return result;
    for (const QJsonValue& stream : root.value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value("codec_type").toString() == "video")
            result.videoCodec = s.value("codec_name").toString();
        else if (s.value("codec_type").toString() == "audio")
            result.audioCodec = s.value("codec_name").toString();
    }
    result.duration = root.value("format").toObject().value("duration").toString().toDouble();
    result.ok = true;
    return result;
}

// Reads the history XML two levels deep. Every child element of every top-level child adds its
// filepath attribute, in document order, and an element without that attribute adds an empty
// string. A file that cannot be opened or parsed gives an empty list.
QStringList historyPaths()
{
    QStringList paths;
    HistoryFile::waitForLater();
    QFile file(ScrollAreaforBar::historyPath());
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return paths;
    for (QDomElement c = doc.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            paths << e.attribute("filepath");
    }
    return paths;
}

} // namespace

class TestRunsEngine : public QObject
{
    Q_OBJECT

private slots:
    void convertThenMerge();
    void sourcesWithoutATrueLength();
    void fiveJobRunWithPauseAndRemoval();
    void replacedSourceShowsItsNewFacts_data();
    void replacedSourceShowsItsNewFacts();
};

// Converts three 2 s clips in one run, then merges the same three rows in a second run. After each
// run it checks the rows, the finish dialog and the history file, and it checks the outputs with
// ffprobe.
void TestRunsEngine::convertThenMerge()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()
        || QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("the ffmpeg and ffprobe commands are needed to make and check the clips");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList clips;
    for (const char* name : {"a", "b", "c"}) {
        const QString clip = dir.filePath(QString(name) + ".mov");
        QVERIFY(mediatools::makeClip(clip));
        clips << clip;
    }
    const QString out = dir.filePath("out");
    // g_Configure is global and shared by every test function, so each test sets the output folder
    // and the merge flag itself.
    g_Configure.m_strOutputFolder = out;
    g_Configure.m_bMerge = false;
    // With the history file removed, the counts checked later (3, then 4) cover only this test's
    // runs.
    QFile::remove(ScrollAreaforBar::historyPath());

    QueueUnderTest queue(nullptr);
    queue.resize(900, 400);
    queue.show();
    drop(&queue,
         {QUrl::fromLocalFile(clips[0]), QUrl::fromLocalFile(clips[1]), QUrl::fromLocalFile(clips[2])});
    QCOMPARE(queue.barList().size(), 3);

    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    int dialogs = 0;
    QString dialogText;
    // The handler returns true only for the finish dialog. It counts the dialog, records its text,
    // and then clicks OK so the modal loop ends and the queue can emit its finished signal.
    ModalWatcher watcher([&](QWidget* modal) {
        auto* done = qobject_cast<FinishConvertDialog*>(modal);
        if (!done)
            return false;
        ++dialogs;
        dialogText = done->m_infoLabel->text();
        done->m_okButton->click();
        return true;
    });

    // Five at a time: all three run together.
    queue.StartConvert();
    queue.SetConvertState(true);
    QCOMPARE(queue.convertingList().size(), 3);
    // Waits at most testwait::kHangMs; the spy counts emitFinishConvert once per completed run.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QCOMPARE(dialogs, 1);
    QCOMPARE(dialogText, QString("All tasks completed"));
    for (VideoConvertBar* bar : queue.barList()) {
        QCOMPARE(bar->GetCurrentState(), State_Ready);
        QVERIFY(!bar->HasFailed());
    }
    QStringList expected;
    for (const char* name : {"a", "b", "c"}) {
        // Each output takes the source's base name with .mp4 in the output folder, e.g. a.mov
        // becomes out/a.mp4.
        const QString output = out + "/" + name + ".mp4";
        expected << output;
        const Probe facts = probe(output);
        QVERIFY2(facts.ok, qPrintable(output));
        QCOMPARE(facts.videoCodec, QString("h264"));
        QCOMPARE(facts.audioCodec, QString("aac"));
        // Accepts any length within 0.15 s of 2 s: 2.04 passes and 2.2 fails. The message prints
        // the measured value.
        QVERIFY2(qAbs(facts.duration - 2.0) < 0.15, qPrintable(QString::number(facts.duration)));
        QVERIFY(mediatools::decodes(output));
    }
    // Sorted because the three jobs run in parallel and may finish in any order. The expected list
    // is already in a, b, c order.
    QStringList recorded = historyPaths();
    recorded.sort();
    QCOMPARE(recorded, expected);

    // Once merged: a.mp4 is taken, so the merge writes a1.mp4.
    g_Configure.m_bMerge = true;
    g_itemChunk.getConvertXMLInfo();
    queue.StartConvert();
    queue.SetConvertState(true);
    // The test waits on the dialog count here, and the signal count must then also be 2.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs, 2, testwait::kHangMs);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(dialogText, QString("All tasks completed"));
    // Reset before the checks below, because a failing QCOMPARE returns at once and would
    // otherwise leave merging on.
    g_Configure.m_bMerge = false;
    const QString merged = out + "/a1.mp4";
    const Probe facts = probe(merged);
    QVERIFY2(facts.ok, qPrintable(merged));
    QCOMPARE(facts.videoCodec, QString("h264"));
    // Three 2 s clips make 6 s; the tolerance is 0.25 s here, against 0.15 s for one clip.
    QVERIFY2(qAbs(facts.duration - 6.0) < 0.25, qPrintable(QString::number(facts.duration)));
    QVERIFY(mediatools::decodes(merged));
    // Three conversions plus one merged file make four entries, and the merged file is the last in
    // the document. Each call reads the file again.
    QCOMPARE(historyPaths().size(), 4);
    QCOMPARE(historyPaths().last(), merged);
    for (VideoConvertBar* bar : queue.barList())
        QCOMPARE(bar->GetCurrentState(), State_Ready);
}

// A recording written to a pipe tells no length and one whose header was
// damaged tells 0.1 s of its 2 s: the first shows its real length from the
// add on, the second once converted, and both are written whole.
void TestRunsEngine::sourcesWithoutATrueLength()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString recorded = dir.filePath("recorded.webm");
    const QString damaged = dir.filePath("damaged.webm");
    // Runs the command through sh -c so that the pipe and the redirection work. It returns true
    // only when the process finished with exit code 0, and waitForFinished(-1) waits without a
    // time limit.
    auto make = [](const QString& command) {
        QProcess p;
        p.start("sh", {"-c", command});
        return p.waitForFinished(-1) && p.exitCode() == 0;
    };
    // %1 sets both the picture length and the sound length; the output target is appended after
    // this string.
    const QString source = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=%1 "
                           "-f lavfi -i sine=f=440:r=48000:d=%1 -c:v libvpx -b:v 400k -c:a libopus ";
    // The 6 s recording goes to standard output and through cat into the file. The 2 s one is
    // written straight to a file and damaged below.
    QVERIFY(make(source.arg(6) + "-f webm - | cat > " + recorded));
    QVERIFY(make(source.arg(2) + damaged));
    // its Duration element (8-byte float, ms) rewritten to 100 ms
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Finds the first place the three bytes occur. at > 0 is required, because position 0 would be
    // the start of the file.
    const int at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
    QVERIFY(at > 0);
    QByteArray value;
    // QDataStream writes a double as 8 big-endian bytes by default, the same width as the bytes
    // replaced, so the file keeps its size.
    QDataStream(&value, QIODevice::WriteOnly) << 100.0;
    bytes.replace(at + 3, 8, value);
    // The whole buffer is written back from offset 0. Its size has not changed, so nothing needs
    // truncating.
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();

    const QString out = dir.filePath("out");
    g_Configure.m_strOutputFolder = out;
    g_Configure.m_bMerge = false;
    QueueUnderTest queue(nullptr);
    queue.resize(900, 400);
    queue.show();
    drop(&queue, {QUrl::fromLocalFile(recorded), QUrl::fromLocalFile(damaged)});
    QCOMPARE(queue.barList().size(), 2);
    const VideoConvertBar* first = queue.barList().at(0);
    const VideoConvertBar* second = queue.barList().at(1);
    // The piped 6 s recording already shows 6 s when added. The damaged file's 0.1 s shows as
    // 00:00:00.
    QCOMPARE(first->task().sourceInfo().F_Duration, QString("00:00:06"));
    QCOMPARE(second->task().sourceInfo().F_Duration, QString("00:00:00"));

    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    QString dialogText;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* done = qobject_cast<FinishConvertDialog*>(modal);
        if (!done)
            return false;
        dialogText = done->m_infoLabel->text();
        done->m_okButton->click();
        return true;
    });
    queue.StartConvert();
    queue.SetConvertState(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QCOMPARE(dialogText, QString("All tasks completed"));
    for (const VideoConvertBar* bar : {first, second}) {
        QVERIFY(!bar->HasFailed());
        QVERIFY(!bar->EndedEarly());
    }
    // After the run, the damaged source's row shows its true 2 s.
    QCOMPARE(second->task().sourceInfo().F_Duration, QString("00:00:02"));
    QVERIFY2(qAbs(probe(out + "/recorded.mp4").duration - 6.0) < 0.1,
             qPrintable(QString::number(probe(out + "/recorded.mp4").duration)));
    QVERIFY2(qAbs(probe(out + "/damaged.mp4").duration - 2.0) < 0.1,
             qPrintable(QString::number(probe(out + "/damaged.mp4").duration)));
}

// Adds five 1080p sources and starts them. It pauses and resumes one row, removes another mid-run,
// and measures the GUI thread's longest event-loop stalls in three phases.
void TestRunsEngine::fiveJobRunWithPauseAndRemoval()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("the ffmpeg command is needed to make the clips");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("hd0.mp4");
    // Only one 1080p clip is generated; the other four are file copies of it, so all five sources
    // are identical.
    mediatools::ClipSpec hd;
    hd.video = "testsrc=size=1920x1080:rate=25";
    hd.fast = true;
    QVERIFY(mediatools::makeClip(first, hd));
    QList<QUrl> urls{QUrl::fromLocalFile(first)};
    for (int i = 1; i < 5; ++i) {
        const QString copy = dir.filePath(QString("hd%1.mp4").arg(i));
        QVERIFY(QFile::copy(first, copy));
        urls << QUrl::fromLocalFile(copy);
    }
    g_Configure.m_strOutputFolder = dir.filePath("out");
    g_Configure.m_bMerge = false;

    QueueUnderTest queue(nullptr);
    queue.resize(900, 400);
    queue.show();
    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    // Any CommonDialog is accepted with its OK button, so a question raised during the run cannot
    // block it.
    ModalWatcher watcher([](QWidget* modal) {
        if (auto* done = qobject_cast<FinishConvertDialog*>(modal)) {
            done->m_okButton->click();
            return true;
        }
        if (auto* question = qobject_cast<CommonDialog*>(modal)) {
            question->m_btnOK->click();
            return true;
        }
        return false;
    });

    // The probe starts before the drop. phaseMs gives the longest stall since its previous call,
    // and longestMs gives the longest over the whole test.
    StallProbe probe;
    drop(&queue, urls);
    // QTRY is used because the five rows are not checked to exist at the moment drop returns.
    QTRY_COMPARE_WITH_TIMEOUT(queue.barList().size(), 5, testwait::kHangMs);
    const qint64 adding = probe.phaseMs();

    queue.StartConvert();
    queue.SetConvertState(true);
    const QList<VideoConvertBar*> rows = queue.barList();
    QTRY_COMPARE_WITH_TIMEOUT(rows.at(1)->GetCurrentState(), State_Converting, testwait::kHangMs);
    const qint64 starting = probe.phaseMs();
    // PauseConvert is called twice: the first call pauses the row, and the second, 200 ms later,
    // resumes it.
    rows.at(1)->PauseConvert();
    QCOMPARE(rows.at(1)->GetCurrentState(), State_Paused);
    QTest::qWait(200);
    rows.at(1)->PauseConvert();
    // A row removed mid-run, possibly while its job still opens.
    emit rows.at(4)->signalDeleteItem();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    const qint64 running = probe.phaseMs();
    // Only hd0 to hd3 are checked. Row 4 was removed, so whether its output exists is left open.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(QFileInfo::exists(dir.filePath(QString("out/hd%1.mp4").arg(i))),
                 qPrintable(QString::number(i)));

    qInfo("longest event-loop stall: %lld ms adding, %lld ms starting, %lld ms running to the end; %lld ms "
          "in all",
          adding, starting, running, probe.longestMs());
    // Stalls are figures: on a busy machine the GUI thread waits for a core
    // as long as anything else.
    figures::report("gui.longest_stall_adding", double(adding), "ms", 250);
    // Starting and running are reported as one figure, their larger value.
    figures::report("gui.longest_stall_converting", double(qMax(starting, running)), "ms", 250);
}

// A 3 s clip overwritten after it was added by a 1 s one with another
// picture, or by 1 s of sound alone: once the run starts, the row shows the
// new length, size and picture (none for sound alone, as an added sound file
// shows), and the run ends clean (not "ended early").
void TestRunsEngine::replacedSourceShowsItsNewFacts_data()
{
    // false replaces the clip with a 1 s clip showing a different picture; true replaces it with 1
    // s of AAC sound and no picture.
    QTest::addColumn<bool>("soundOnly");
    QTest::newRow("another picture") << false;
    QTest::newRow("sound only") << true;
}

// Adds a 3 s clip and records its thumbnail. It then overwrites the file on disk and runs the
// queue, and compares the row's labels and picture with a fresh probe of the new file.
void TestRunsEngine::replacedSourceShowsItsNewFacts()
{
    QFETCH(bool, soundOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath("clip.mov");
    mediatools::ClipSpec spec;
    spec.seconds = "3";
    QVERIFY(mediatools::makeClip(clip, spec));
    g_Configure.m_strOutputFolder = dir.filePath("out");
    g_Configure.m_bMerge = false;
    QueueUnderTest queue(nullptr);
    queue.resize(900, 400);
    queue.show();
    drop(&queue, {QUrl::fromLocalFile(clip)});
    QCOMPARE(queue.barList().size(), 1);
    VideoConvertBar* row = queue.barList().at(0);
    QCOMPARE(row->m_beforeInfoWidget->m_time->text(), QString("00:00:03"));
    QVERIFY(row->Thumbnail());
    // A copy is kept, because the row's thumbnail is compared with it after the file changes.
    const QImage before = *row->Thumbnail();

    if (soundOnly) {
        QProcess make;
        make.start("ffmpeg",
                   {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                    "1", "-c:a", "aac", clip});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
    } else {
        // spec is reused with smptebars instead of the default picture and 1 s instead of 3 s, so
        // the new thumbnail must differ from the old one.
        spec.video = "smptebars=size=320x240:rate=25";
        spec.seconds = "1";
        QVERIFY(mediatools::makeClip(clip, spec));
    }
    // Measured after the overwrite and formatted with the helper used for size labels, so it
    // matches the new file's size as the row would show it.
    const QString size = QIAppUtil::size2String(static_cast<unsigned long long>(QFileInfo(clip).size()));
    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    ModalWatcher watcher([](QWidget* modal) {
        auto* done = qobject_cast<FinishConvertDialog*>(modal);
        if (done)
            done->m_okButton->click();
        return done != nullptr;
    });
    queue.StartConvert();
    queue.SetConvertState(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QCOMPARE(row->m_beforeInfoWidget->m_time->text(), QString("00:00:01"));
    QCOMPARE(row->m_beforeInfoWidget->m_length->text(), size);
    // The output side also shows 1 s, which matches the probe of out/clip.mp4 below.
    QCOMPARE(row->m_laterInfoWidget->m_time->text(), QString("00:00:01"));
    QVERIFY(!row->HasFailed());
    QVERIFY(!row->EndedEarly());
    QVERIFY(qAbs(probe(dir.filePath("out/clip.mp4")).duration - 1.0) < 0.1);

    // The picture an add of the new file makes.
    const QSize pixels = VideoConvertBar::thumbnailPixels(row->devicePixelRatioF());
    const SourceFacts now = SourceProbe::probe(clip, uint32_t(pixels.width()), uint32_t(pixels.height()));
    const std::unique_ptr<QImage> expected(
        VideoConvertBar::thumbnailImage(now.thumbnail, now.thumbnailWidth, now.thumbnailHeight));
    if (soundOnly) {
        QVERIFY(!expected);
        QVERIFY(!row->Thumbnail());
    } else {
        QVERIFY(expected);
        QVERIFY(row->Thumbnail());
        // The new picture must differ from the one taken at add and equal the one a fresh probe of
        // the file makes.
        QVERIFY(*row->Thumbnail() != before);
        QVERIFY(*row->Thumbnail() == *expected);
    }
}

// QTEST_MAIN creates an application object, which the widgets and dialogs in these tests need.
QTEST_MAIN(TestRunsEngine)
#include "tst_runs_engine.moc"
