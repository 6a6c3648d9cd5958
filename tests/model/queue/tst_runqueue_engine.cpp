// The run queue on the real engine: Cancel, a removal and a new Convert at
// once, at every point of short jobs' lives (opening, converting, just
// finished unseen), with the queue gone at the end. No task fails its open
// on a name another's release kept, and every job's encoders are freed (the
// sanitizer pass finds one that is not).
#include "clips/SourceProbe.h"
#include "formats/ProfileFile.h"
#include "queue/ConvertJob.h"
#include "queue/ConvertTask.h"
#include "queue/RunQueue.h"

#include "TestFormats.h"

#include "../../MediaTools.h"
#include "../../Waits.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A task of `source` at the end of the queue.
RunQueue::TaskPointer taskFor(RunQueue& queue, const QString& source)
{
    RunQueue::TaskPointer task = queue.create();
    task->record().applyFacts(sourceFacts(source, 1000000, 160, 120));
    task->record().applyFormat(
        mp4Format(QStringLiteral("Original"), QStringLiteral("300"), QStringLiteral("64")));
    queue.append(task);
    return task;
}

// Lets the queue run (its polls, opens and releases) for `ms`.
void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
}

} // namespace

class TestRunQueueEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            QSKIP("the ffmpeg command is needed to make the clips");
        QVERIFY(m_dir.isValid());
        mediatools::ClipSpec spec;
        spec.video = "testsrc=size=160x120:rate=25";
        spec.seconds = "1";
        for (const char* name : {"a.mp4", "b.mov"})
            QVERIFY(mediatools::makeClip(m_dir.filePath(name), spec));
    }

    // Rounds of Convert, a wait of a few to a few hundred milliseconds, then
    // Cancel or the removal of a task (and Cancel), and a new Convert at
    // once: every run after it ends with no task failed.
    void cancelAndConvertAgain()
    {
        const QString out = m_dir.filePath("out");
        auto queue = std::make_unique<RunQueue>();
        for (const char* name : {"a.mp4", "b.mov", "a.mp4"})
            taskFor(*queue, m_dir.filePath(name));
        RunRequest request;
        request.outputFolder = out;
        QSignalSpy ended(queue.get(), &RunQueue::runEnded);
        for (int round = 0; round < 9; ++round) {
            queue->convert(request);
            runFor(round * 45);
            // Cancel alone, a removal then Cancel, or Cancel then the removal
            // of a task whose release waits.
            const int how = round % 3;
            if (how == 2)
                queue->cancel();
            if (how > 0) {
                const RunQueue::TaskPointer removed = queue->queue().first();
                queue->remove(*removed);
                taskFor(*queue, removed->record().path());
            }
            if (how < 2)
                queue->cancel();
            ended.clear();
            queue->convert(request);
            QDeadlineTimer hang(testwait::kHangMs);
            while (ended.isEmpty() && !hang.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QVERIFY(!ended.isEmpty());
            for (const RunQueue::TaskPointer& task : queue->queue())
                QVERIFY2(!task->state().failed, qPrintable(task->state().failure));
            queue->cancel();
            if (round % 3 == 2) {
                ConvertJob::waitForOpens();
                QDir(out).removeRecursively();
            }
        }
        // The queue goes mid-run, as when the program closes.
        queue->convert(request);
        runFor(100);
        queue.reset();
        ConvertJob::waitForOpens();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestRunQueueEngine)
#include "tst_runqueue_engine.moc"
