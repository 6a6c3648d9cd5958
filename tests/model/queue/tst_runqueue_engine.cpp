// The run queue on the real engine: Cancel, a removal and a new Convert at
// once, at every point of short jobs' lives (opening, converting, just
// finished unseen), with the queue gone at the end. No task fails its open
// on a name another's release kept, and every job's encoders are freed (the
// sanitizer pass finds one that is not). A Convert during a run is refused
// at every point of it, and a source replaced on disk after it was added is
// converted, shown and judged as the file it is now; one deleted, or no
// longer media, is shown failed in the same words where its picture was.
#include "QIAppUtil.h"
#include "clips/SourceProbe.h"
#include "formats/ProfileFile.h"
#include "queue/ConvertJob.h"
#include "queue/ConvertTask.h"
#include "queue/Opener.h"
#include "queue/RunQueue.h"

#include "TestFormats.h"

#include "../../MediaTools.h"
#include "../../Waits.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small MP4 output.
TaskFormat taskFormat()
{
    return mp4Format(QStringLiteral("Original"), QStringLiteral("300"), QStringLiteral("64"));
}

// A task of `source` at the end of the queue.
RunQueue::TaskPointer taskFor(RunQueue& queue, const QString& source)
{
    RunQueue::TaskPointer task = queue.create();
    task->record().applyFacts(sourceFacts(source, 1000000, 160, 120));
    task->record().applyFormat(taskFormat());
    queue.append(task);
    return task;
}

// Runs the event loop until `done` (or a hang).
template <typename Done>
bool runUntil(Done done)
{
    QDeadlineTimer hang(testwait::kHangMs);
    while (!done() && !hang.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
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
            QVERIFY(queue->convert(request));
            QVERIFY(runUntil([&] { return !ended.isEmpty(); }));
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

    // Convert while a run is under way, at every change of a task and
    // between them, from the run's start to its end: refused every time, and
    // the run goes on as if it had not been asked: every output is written
    // whole, once, and listed.
    void convertDuringARun_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("outputs");
        QTest::newRow("five slots") << false << QStringList{"a.mp4", "a1.mp4", "b.mp4"};
        QTest::newRow("merge") << true << QStringList{"a.mp4"};
    }

    void convertDuringARun()
    {
        QFETCH(bool, merge);
        QFETCH(QStringList, outputs);
        QTemporaryDir dir;
        RunQueue queue;
        for (const char* name : {"a.mp4", "b.mov", "a.mp4"})
            taskFor(queue, m_dir.filePath(name));
        RunRequest request;
        request.outputFolder = dir.filePath("out");
        request.merge = merge;
        request.mergeFormat = taskFormat().values;
        request.historyPath = dir.filePath("history.xml");
        int started = 0;
        int refused = 0;
        QTimer between;
        between.setInterval(2);
        QMetaObject::Connection atChange;
        auto again = [&] {
            if (queue.convert(request)) {
                // Once is enough to fail; a run restarted for ever would end
                // only by the hang bound.
                ++started;
                between.stop();
                QObject::disconnect(atChange);
            } else {
                ++refused;
            }
        };
        QObject::connect(&between, &QTimer::timeout, &queue, again);
        atChange = QObject::connect(&queue, &RunQueue::taskChanged, &queue, again);
        bool ended = false;
        QObject::connect(&queue, &RunQueue::runEnded, &queue, [&] { ended = true; });
        QObject::connect(&queue, &RunQueue::mergeEnded, &queue, [&] { ended = true; });

        QVERIFY(queue.convert(request));
        between.start();
        QVERIFY(runUntil([&] { return ended; }));
        between.stop();
        QObject::disconnect(atChange);
        QCOMPARE(started, 0);
        QVERIFY(refused > 0);
        for (const RunQueue::TaskPointer& task : queue.queue())
            QVERIFY2(!task->state().failed, qPrintable(task->state().failure));
        queue.cancel();
        ConvertJob::waitForOpens();

        QDir out(request.outputFolder);
        QCOMPARE(out.entryList(QDir::Files, QDir::Name), outputs);
        QStringList paths;
        for (const QString& name : outputs)
            paths << out.filePath(name);
        QStringList history = listed(request.historyPath);
        history.sort();
        QCOMPARE(history, paths);
        // The queue runs again once the run is over.
        ended = false;
        QVERIFY(queue.convert(request));
        QVERIFY(runUntil([&] { return ended; }));
        queue.cancel();
        ConvertJob::waitForOpens();
    }

    // A source replaced on disk by a shorter or a longer clip after it was
    // added: before Convert, or after it while its task waits for its turn
    // (five tasks ahead of it hold the slots, or the merge works on the item
    // before it), or while its open waits behind other work on the opener
    // thread. Its job reads it again as it opens: the task shows the new
    // length and size, the output holds the new clip whole, its end is judged
    // against the new length (not "ended early", nor cut at the old length)
    // and the output is listed.
    void replacedSource_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("merge");
        // The 1 s tasks queued before it; with none, it is replaced before
        // Convert, else once the first of them has started.
        QTest::addColumn<int>("ahead");
        // Replaced after Convert, while the opener thread is held.
        QTest::addColumn<bool>("whileOpening");
        QTest::newRow("3 s replaced by 1 s") << "3"
                                             << "1" << false << 0 << false;
        QTest::newRow("1 s replaced by 3 s") << "1"
                                             << "3" << false << 0 << false;
        QTest::newRow("merge: 3 s replaced by 1 s") << "3"
                                                    << "1" << true << 0 << false;
        QTest::newRow("waiting for a slot: 1 s replaced by 3 s") << "1"
                                                                 << "3" << false << 5 << false;
        QTest::newRow("waiting for a slot: 3 s replaced by 1 s") << "3"
                                                                 << "1" << false << 5 << false;
        QTest::newRow("merge, waiting for its turn: 1 s replaced by 3 s") << "1"
                                                                          << "3" << true << 1 << false;
        QTest::newRow("while its open waits: 1 s replaced by 3 s") << "1"
                                                                   << "3" << false << 0 << true;
        QTest::newRow("merge, while its add waits: 1 s replaced by 3 s") << "1"
                                                                         << "3" << true << 0 << true;
    }

    void replacedSource()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, merge);
        QFETCH(int, ahead);
        QFETCH(bool, whileOpening);
        QTemporaryDir dir;
        const QString source = dir.filePath("clip.mp4");
        mediatools::ClipSpec spec;
        spec.video = "testsrc=size=160x120:rate=25";
        spec.seconds = before;
        QVERIFY(mediatools::makeClip(source, spec));
        RunQueue queue;
        for (int i = 0; i < ahead; ++i)
            taskFor(queue, m_dir.filePath("a.mp4"));
        RunQueue::TaskPointer task = queue.create();
        task->record().applyFacts(SourceProbe::probeFacts(source));
        task->record().applyFormat(taskFormat());
        queue.append(task);
        const ConvertTask& record = task->record();
        QCOMPARE(qRound(record.totalUs() / 1e6), before.toInt());

        spec.seconds = after;
        bool replaced = false;
        bool waited = false;
        // Holds the opener thread until released (also should the test fail
        // first).
        struct Release
        {
            std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
            bool held = false;
            ~Release()
            {
                if (held)
                    gate->release();
            }
        } release;
        if (whileOpening) {
            release.held = true;
            Opener::run([gate = release.gate] { gate->acquire(); });
        } else if (ahead == 0) {
            QVERIFY(mediatools::makeClip(source, spec));
            replaced = true;
        } else {
            // Replaced from the run's own word that the first task took its
            // turn: the task's has not come, and nothing it holds has read
            // the file yet.
            const RunTask* first = queue.queue().first().get();
            const RunTask::Change turn = merge ? RunTask::Change::MergeItem : RunTask::Change::Started;
            QObject::connect(&queue, &RunQueue::taskChanged, &queue,
                             [&, first, turn](RunTask* changed, RunTask::Change change) {
                                 if (replaced || changed != first || change != turn)
                                     return;
                                 waited = task->state().stage == RunSchedule::Stage::Waiting
                                     && !queue.isOpening(*task) && !task->job().converter()
                                     && !task->state().beingMerged;
                                 replaced = mediatools::makeClip(source, spec);
                             });
        }
        int read = 0;
        QObject::connect(task.get(), &RunTask::changed, &queue, [&](RunTask::Change change) {
            read += change == RunTask::Change::SourceRead ? 1 : 0;
        });
        int starts = 0;
        QObject::connect(&queue, &RunQueue::usage, &queue,
                         [&](int event, const QString&) { starts += event == 11621 ? 1 : 0; });
        RunRequest request;
        request.outputFolder = dir.filePath("out");
        request.merge = merge;
        request.mergeFormat = taskFormat().values;
        request.historyPath = dir.filePath("history.xml");
        bool ended = false;
        QObject::connect(&queue, &RunQueue::runEnded, &queue, [&] { ended = true; });
        QObject::connect(&queue, &RunQueue::mergeEnded, &queue, [&] { ended = true; });
        QVERIFY(queue.convert(request));
        if (whileOpening) {
            // Its open (or its add to the merge) is handed over on the facts
            // of the file before.
            waited = queue.isOpening(*task)
                && (merge ? task->state().beingMerged : !record.outputPath().isEmpty());
            replaced = mediatools::makeClip(source, spec);
            release.held = false;
            release.gate->release();
        }
        QVERIFY(runUntil([&] { return ended; }));
        QVERIFY(replaced);
        QCOMPARE(waited, ahead > 0 || whileOpening);

        const qint64 bytes = QFileInfo(source).size();
        QCOMPARE(qRound(record.totalUs() / 1e6), after.toInt());
        QCOMPARE(record.lengthText(), getTime(record.totalUs()));
        QCOMPARE(record.sizeText(), QIAppUtil::size2String(static_cast<unsigned long long>(bytes)));
        QVERIFY(!record.changedOnDisk());
        QCOMPARE(read, 1);
        // An open given up for the change is no second start.
        QCOMPARE(starts, ahead + 1);
        QVERIFY2(!task->state().failed, qPrintable(task->state().failure));
        QVERIFY2(task->state().endedEarly.isEmpty(), qPrintable(task->state().endedEarly));
        // A merge writes every item into the file named after its first.
        const QString output = merge ? queue.mergeOutput() : record.outputPath();
        QCOMPARE(QFileInfo(output).fileName(), QString(merge && ahead > 0 ? "a.mp4" : "clip.mp4"));
        queue.cancel();
        ConvertJob::waitForOpens();
        const SourceFacts written = SourceProbe::probeFacts(output);
        QVERIFY(!written.failed);
        QCOMPARE(qRound(written.duration / 1e6), after.toInt() + (merge ? ahead : 0));
        const QStringList history = listed(request.historyPath);
        QCOMPARE(history.size(), merge ? 1 : ahead + 1);
        QVERIFY(history.contains(output));
    }

    // A source deleted, or overwritten with what is not media, after it was
    // added: read again as its run comes to it, the row's picture place and
    // its failure say one and the same thing, in a merge too.
    void unreadableSource_data()
    {
        QTest::addColumn<bool>("deleted"); // else overwritten with text
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("reason");
        QTest::newRow("deleted") << true << false << "Cannot find this file";
        QTest::newRow("merge: deleted") << true << true << "Cannot find this file";
        QTest::newRow("not media") << false << false << "Not a media file, or damaged";
        QTest::newRow("merge: not media") << false << true << "Not a media file, or damaged";
    }

    void unreadableSource()
    {
        QFETCH(bool, deleted);
        QFETCH(bool, merge);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString source = dir.filePath("clip.mp4");
        mediatools::ClipSpec spec;
        spec.video = "testsrc=size=160x120:rate=25";
        spec.seconds = "1";
        QVERIFY(mediatools::makeClip(source, spec));
        RunQueue queue;
        RunQueue::TaskPointer task = queue.create();
        task->record().applyFacts(SourceProbe::probeFacts(source));
        task->record().applyFormat(taskFormat());
        queue.append(task);
        QVERIFY(!task->record().probeFailed());
        if (deleted) {
            QVERIFY(QFile::remove(source));
        } else {
            QFile text(source);
            QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
            text.write("not a picture nor a sound\n");
        }

        RunRequest request;
        request.outputFolder = dir.filePath("out");
        request.merge = merge;
        request.mergeFormat = taskFormat().values;
        bool ended = false;
        QObject::connect(&queue, &RunQueue::runEnded, &queue, [&] { ended = true; });
        QObject::connect(&queue, &RunQueue::mergeEnded, &queue, [&] { ended = true; });
        QVERIFY(queue.convert(request));
        QVERIFY(runUntil([&] { return ended; }));
        const ConvertTask& record = task->record();
        QVERIFY(record.probeFailed());
        QCOMPARE(record.probeMissing(), deleted);
        QVERIFY(task->state().failed);
        QCOMPARE(task->state().failure, reason);
        QCOMPARE(ConvertJob::probeFailureReason(record), reason);
        queue.cancel();
        ConvertJob::waitForOpens();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestRunQueueEngine)
#include "tst_runqueue_engine.moc"
