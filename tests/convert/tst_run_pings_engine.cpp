// The window through a whole run of jobs to WEBM and MP3, as a person sees
// it with a window manager: the longest a window manager's ping
// (tools/wmping, from outside) waits for an answer from the start to the
// all-done dialog. Each job's end (its release, the history entry, the next
// job's open) comes within it. Measured by the benchmark only.
#include "QueueTestUtil.h"

#include "../Figures.h"
#include "../MediaTools.h"
#include "../Waits.h"
#include "../WmPing.h"

#include "FinishConvertDialog.h"
#include "GobelConfigure.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "formats/GobelItemChunk.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace queuetest;

class TestRunPings : public QObject
{
    Q_OBJECT
private slots:
    void webmAndMp3Run();
};

void TestRunPings::webmAndMp3Run()
{
    if (!WindowManager::wanted())
        QSKIP("measured by the benchmark (LV_FIGURES) only");
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("the ffmpeg command is needed to make the sources");
    WindowManager manager(QStringLiteral(LV_WMPING));
    QString error;
    QVERIFY2(manager.start(&error), qPrintable(error));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("hd.mp4");
    mediatools::ClipSpec spec;
    spec.video = "testsrc2=size=1280x720:rate=25";
    spec.seconds = "6";
    spec.fast = true;
    QVERIFY(mediatools::makeClip(source, spec));
    g_Configure.m_strOutputFolder = dir.filePath("out");
    g_Configure.m_bMerge = false;

    QueueUnderTest queue(nullptr);
    queue.resize(900, 600);
    queue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&queue));
    // Six to WEBM, five to MP3: each batch takes the format chosen as it
    // is added.
    const struct
    {
        const char* image;
        const char* item;
        const char* file;
        int count;
    } batches[] = {{"WEBM.png", "WEBM", "WEBM Video.xml", 6}, {"MP3.png", "MP3", "MP3 Audio.xml", 5}};
    int rows = 0;
    for (const auto& batch : batches) {
        g_itemChunk.setNames(batch.image, batch.item, batch.file);
        QList<QUrl> urls;
        for (int i = 0; i < batch.count; ++i) {
            const QString copy = dir.filePath(QStringLiteral("%1-%2.mp4").arg(batch.item).arg(i));
            QVERIFY(QFile::copy(source, copy));
            urls << QUrl::fromLocalFile(copy);
        }
        drop(&queue, urls);
        rows += batch.count;
        QTRY_COMPARE_WITH_TIMEOUT(queue.barList().size(), rows, testwait::kHangMs);
    }
    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    ModalWatcher watcher([](QWidget* modal) {
        if (auto* done = qobject_cast<FinishConvertDialog*>(modal)) {
            done->m_okButton->click();
            return true;
        }
        return false;
    });
    QTest::qWait(1000);

    WmPing ping(QStringLiteral(LV_WMPING));
    QVERIFY(ping.start());
    queue.StartConvert();
    queue.SetConvertState(true);
    // In the event loop throughout, as the program waits (a hang bound only).
    QVERIFY(finished.wait(testwait::kHangMs));
    const double answer = ping.stop();
    for (const VideoConvertBar* bar : queue.barList())
        QVERIFY(!bar->HasFailed());
    QCOMPARE(QDir(dir.filePath("out")).entryList({"*.webm"}).size(), 6);
    QCOMPARE(QDir(dir.filePath("out")).entryList({"*.mp3"}).size(), 5);
    QVERIFY(answer >= 0);
    QVERIFY(ping.answered() > 0);
    qInfo("a run of six 720p jobs to WEBM and five to MP3: longest ping answer %.1f ms (%d pings)", answer,
          ping.pings());
    figures::report("gui.longest_ping_run_webm_mp3", answer, "ms", 150);
}

QTEST_MAIN(TestRunPings)
#include "tst_run_pings_engine.moc"
