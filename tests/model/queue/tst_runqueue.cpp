// The run queue without a window, on the recording engine: five tasks side
// by side and the next waiting one taking a freed slot, a resumed task and
// the holder that yields to it, how one task ends (written, short, failed,
// held paused), cancelling and leaving mid-run, output names handed out
// once, and the merge job's adds, polls and failures.
#include "clips/SourceProbe.h"
#include "formats/ProfileFile.h"
#include "queue/ConvertJob.h"
#include "queue/ConvertTask.h"
#include "queue/RunQueue.h"

#include "TestFormats.h"

#include <orvalta_fake_control.h>

#include "../../Waits.h"
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(orvfake::JobScript)

namespace {

using Stage = RunSchedule::Stage;
using Change = RunTask::Change;

// A queue with one task per source, each task's announcements recorded.
class Run
{
public:
    // `queued`: the tasks are the queue's own, in its order, as a window's
    // rows are; else only the run's.
    explicit Run(const QStringList& sources, const QString& folder, bool merge = false, bool queued = false)
    {
        request.outputFolder = folder;
        request.merge = merge;
        request.mergeFormat = mp4Format().values;
        for (const QString& source : sources) {
            auto task = queued ? queue.create() : std::make_shared<RunTask>();
            task->record().applyFacts(sourceFacts(source, 10000000, 320, 240));
            task->record().applyFormat(mp4Format());
            if (queued)
                queue.append(task);
            else
                queue.adopt(*task);
            const int index = tasks.size();
            changes.append(QList<Change>());
            QObject::connect(task.get(), &RunTask::changed, &queue,
                             [this, index](Change change) { changes[index].append(change); });
            tasks.append(task);
        }
    }

    void convert()
    {
        queue.convert(request, tasks);
        ConvertJob::waitForOpens();
    }

    RunTask& at(int i) { return *tasks.at(i); }
    Stage stage(int i) const { return tasks.at(i)->state().stage; }

    // The indexes of the slot holders, in slot order.
    QList<int> holders() const
    {
        QList<int> indexes;
        for (const RunTask* holder : queue.holders()) {
            for (int i = 0; i < tasks.size(); ++i)
                indexes += tasks.at(i).get() == holder ? QList<int>{i} : QList<int>();
        }
        return indexes;
    }

    QList<int> inStage(Stage wanted) const
    {
        QList<int> indexes;
        for (int i = 0; i < tasks.size(); ++i) {
            if (tasks.at(i)->state().stage == wanted)
                indexes.append(i);
        }
        return indexes;
    }

    // Polls a converting task until its job has ended; the opens that
    // started in turn are let through.
    void finish(int i)
    {
        for (int poll = 0; poll < 400 && stage(i) == Stage::Converting; ++poll)
            queue.poll(at(i));
        ConvertJob::waitForOpens();
    }

    // Drives the merge by hand until it has ended (or 2000 steps passed).
    void mergeToTheEnd(QSignalSpy& ended)
    {
        for (int step = 0; step < 2000 && ended.isEmpty(); ++step) {
            ConvertJob::waitForOpens();
            QCoreApplication::processEvents();
            queue.pollMerge();
        }
    }

    RunQueue queue;
    RunRequest request;
    QList<RunQueue::TaskPointer> tasks;
    QList<QList<Change>> changes;
};

QList<int> range(int from, int to)
{
    QList<int> indexes;
    for (int i = from; i < to; ++i)
        indexes.append(i);
    return indexes;
}

} // namespace

class TestRunQueue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        orvfake::reset();
        QVERIFY(m_dir.isValid());
        QDir(m_dir.filePath("out")).removeRecursively();
    }
    void cleanup()
    {
        ConvertJob::waitForOpens();
        // A stand-in source a test made on disk is gone for the next one.
        const QFileInfoList made = QDir(m_dir.path()).entryInfoList({"t*.mov"}, QDir::Files);
        for (const QFileInfo& file : made)
            QFile::remove(file.filePath());
    }

    // Up to five convert side by side in queue order; each end hands its
    // slot to the next waiting task, and the run ends once all have ended.
    void fiveSlots_data()
    {
        QTest::addColumn<int>("count");
        for (int count : {1, 5, 7, 12})
            QTest::addRow("%d tasks", count) << count;
    }

    void fiveSlots()
    {
        QFETCH(int, count);
        orvfake::setCreateFiles(false);
        Run run(sources(count), m_dir.filePath("out"));
        QSignalSpy ended(&run.queue, &RunQueue::runEnded);
        QSignalSpy usage(&run.queue, &RunQueue::usage);
        run.convert();

        const int running = qMin(count, RunSchedule::kSlots);
        QCOMPARE(run.holders(), range(0, running));
        QCOMPARE(run.inStage(Stage::Converting), range(0, running));
        QCOMPARE(run.inStage(Stage::Waiting), range(running, count));
        const std::vector<std::string> opened = orvfake::calls("Converter_Open(");
        QCOMPARE(int(opened.size()), running);
        for (int i = 0; i < running; ++i)
            QVERIFY(QString::fromStdString(opened.at(size_t(i))).contains(QString("t%1.mov").arg(i)));
        QVERIFY(run.at(0).pollTimer()->isActive());

        run.finish(0);
        QCOMPARE(run.stage(0), Stage::Finished);
        QVERIFY(!run.at(0).job().converter());
        QVERIFY(!run.at(0).pollTimer()->isActive());
        QCOMPARE(run.holders(), range(1, qMin(count, RunSchedule::kSlots + 1)));

        for (int round = 0; round < count && !run.queue.ended(); ++round) {
            for (int i = 0; i < count; ++i)
                run.finish(i);
        }
        // The end comes through the event loop, never inside a poll, once.
        QVERIFY(ended.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, testwait::kHangMs);
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QVERIFY(run.queue.ended());
        QVERIFY(run.queue.holders().isEmpty());
        QCOMPARE(run.inStage(Stage::Finished), range(0, count));
        QCOMPARE(run.queue.outputs().size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(run.at(i).state().percent, 100.0f);
            QCOMPARE(run.changes.at(i).count(Change::Written), 1);
            QCOMPARE(run.changes.at(i).count(Change::Ended), 1);
        }
        // A start and a whole output each tell the usage log.
        int starts = 0, written = 0;
        for (const QList<QVariant>& event : qAsConst(usage)) {
            starts += event.at(0).toInt() == 11621 ? 1 : 0;
            written += event.at(0).toInt() == 11623 ? 1 : 0;
        }
        QCOMPARE(starts, count);
        QCOMPARE(written, count);

        // The next run starts every task afresh.
        run.queue.cancel();
        QCOMPARE(run.inStage(Stage::Idle), range(0, count));
        run.convert();
        QCOMPARE(run.holders(), range(0, running));
        run.queue.cancel();
    }

    // Pauses and resumes: a pause frees the slot for the next waiting task;
    // a resume takes a free slot, or the oldest converting holder yields its
    // own; a refused pause keeps the task where it was.
    void yield_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("steps"); // "pause i", "refuse" (pauses are refused from now on)
        QTest::addColumn<QList<int>>("holders");
        QTest::addColumn<QList<int>>("paused");
        QTest::newRow("pause frees a slot")
            << 7 << QStringList{"pause 1"} << QList<int>{0, 2, 3, 4, 5} << QList<int>{1};
        QTest::newRow("resume takes the oldest converting slot")
            << 7 << QStringList{"pause 1", "pause 1"} << QList<int>{2, 3, 4, 5, 1} << QList<int>{0};
        QTest::newRow("the next converting holder yields")
            << 7 << QStringList{"pause 1", "pause 0", "pause 1"} << QList<int>{3, 4, 5, 6, 1}
            << QList<int>{0, 2};
        QTest::newRow("resume with a free slot")
            << 3 << QStringList{"pause 0", "pause 0"} << QList<int>{1, 2, 0} << QList<int>();
        QTest::newRow("refused pause keeps the slot")
            << 7 << QStringList{"refuse", "pause 1"} << QList<int>{0, 1, 2, 3, 4} << QList<int>();
    }

    void yield()
    {
        QFETCH(int, count);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, holders);
        QFETCH(QList<int>, paused);
        orvfake::setCreateFiles(false);
        Run run(sources(count), m_dir.filePath("out"));
        run.convert();
        for (const QString& step : steps) {
            if (step == "refuse") {
                orvfake::setResult("Converter_Pause", 0);
                continue;
            }
            run.queue.pause(run.at(step.section(' ', 1).toInt()));
            ConvertJob::waitForOpens();
        }
        QCOMPARE(run.holders(), holders);
        QCOMPARE(run.inStage(Stage::Paused), paused);
        for (int i : holders)
            QCOMPARE(run.stage(i), Stage::Converting);
        for (int i : paused)
            QVERIFY(!run.at(i).pollTimer()->isActive());
        QVERIFY(!run.queue.ended());
        run.queue.cancel();
    }

    // One task's end, and where the run goes from there: the slot is free
    // and the waiting task takes it.
    void oneTaskEnds_data()
    {
        QTest::addColumn<orvfake::JobScript>("script");
        QTest::addColumn<QString>("forced"); // engine results while the first jobs open: "function=value,.."
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("endedEarly");
        // What the row shows after the last poll before the end: progress
        // and time left ("" when the job never ran a poll's length).
        QTest::addColumn<QString>("midway");
        orvfake::JobScript whole;
        QTest::newRow("written whole") << whole << "" << int(Stage::Finished) << ""
                                       << ""
                                       << "66.7% Remainning:00:00:00";
        orvfake::JobScript early;
        early.endsEarlyUs = 2900000;
        QTest::newRow("source ends early") << early << "" << int(Stage::Finished) << ""
                                           << "Converted 00:00:02 of 00:00:10"
                                           << "66.7% Remainning:00:00:00";
        // Written without a stream that yielded nothing: none of it whole.
        orvfake::JobScript oneStream;
        oneStream.endsEarlyUs = 0;
        QTest::newRow("a stream yields nothing")
            << oneStream << "" << int(Stage::Finished) << ""
            << "Written without its sound or picture, which could not be read"
            << "66.7% Remainning:00:00:00";
        // Ended before the row saw any progress: the row still ends at 100 %.
        orvfake::JobScript instant;
        instant.polls = 0;
        QTest::newRow("ended before its first poll") << instant << "" << int(Stage::Finished) << ""
                                                     << ""
                                                     << "";
        // The header states 10 s, the source holds 16 s: past 10 s the row
        // shows how far the job has come and no time left, until the end.
        orvfake::JobScript longer;
        longer.polls = 8;
        longer.holdsUs = 16000000;
        QTest::newRow("source runs past its stated length") << longer << "" << int(Stage::Finished) << ""
                                                            << ""
                                                            << "00:00:16 Remainning:--:--:--";
        orvfake::JobScript unreadable;
        unreadable.openError = ORV_E_INPUT;
        // The stand-in sources are not on disk.
        QTest::newRow("open refused, source gone")
            << unreadable << "" << int(Stage::Finished) << "Cannot find this file"
            << ""
            << "";
        orvfake::JobScript denied;
        denied.openError = ORV_E_ACCESS;
        QTest::newRow("open refused, no permission")
            << denied << "" << int(Stage::Finished) << "No permission to read this file"
            << ""
            << "";
        orvfake::JobScript broken;
        broken.error = ORV_E_ENCODER;
        QTest::newRow("job fails") << broken << "" << int(Stage::Finished)
                                   << "This format cannot hold this file"
                                   << ""
                                   << "66.7% Remainning:00:00:00";
        QTest::newRow("start refused: held paused")
            << whole << "Converter_Start=0,Converter_Pause=1" << int(Stage::Paused) << ""
            << ""
            << "";
        QTest::newRow("start and pause refused") << whole << "Converter_Start=0" << int(Stage::Finished)
                                                 << ConvertJob::failureReason(ORV_OK, QString()) << ""
                                                 << "";
    }

    void oneTaskEnds()
    {
        QFETCH(orvfake::JobScript, script);
        QFETCH(QString, forced);
        QFETCH(int, stage);
        QFETCH(QString, failure);
        QFETCH(QString, endedEarly);
        QFETCH(QString, midway);
        orvfake::setCreateFiles(false);
        const QStringList files = sources(6);
        orvfake::setJobScript(files.first().toStdString(), script);
        const QStringList results = forced.split(',', Qt::SkipEmptyParts);
        for (const QString& result : results)
            orvfake::setResult(result.section('=', 0, 0).toStdString(), result.section('=', 1).toLongLong());
        Run run(files, m_dir.filePath("out"));
        // The first five starts are refused alike; the sixth task starts
        // once a slot is free.
        run.convert();
        for (const QString& result : results)
            orvfake::clearResult(result.section('=', 0, 0).toStdString());
        ConvertJob::waitForOpens();
        const RunState& state = run.at(0).state();
        QString beforeTheEnd;
        for (int poll = 0; poll < 400 && state.stage == Stage::Converting; ++poll) {
            run.queue.poll(run.at(0));
            if (state.stage == Stage::Converting)
                beforeTheEnd = state.progressText + " " + state.timeLeftText;
        }
        ConvertJob::waitForOpens();
        QCOMPARE(beforeTheEnd, midway);

        QCOMPARE(int(state.stage), stage);
        QCOMPARE(state.failed, !failure.isEmpty());
        QCOMPARE(state.failure, failure);
        QCOMPARE(state.endedEarly, endedEarly);
        QCOMPARE(run.changes.at(0).contains(Change::Written),
                 failure.isEmpty() && stage != int(Stage::Paused));
        if (stage == int(Stage::Paused)) {
            // Held in its slot, so that the person may resume it.
            QCOMPARE(run.holders(), range(0, 5));
            run.queue.cancel();
            return;
        }
        QCOMPARE(run.changes.at(0).count(Change::Ended), 1);
        // Every output written whole ends its row at 100 %, however its
        // last poll fell.
        if (failure.isEmpty())
            QCOMPARE(state.progressText, QString("100.0%"));
        QVERIFY(!run.at(0).job().converter());
        QVERIFY(!run.holders().contains(0));
        // The freed slot went to the waiting task (whose own start a forced
        // result may have refused as well).
        QVERIFY(run.holders().contains(5) || run.at(5).state().failed);
        ConvertJob::waitForOpener();
        QCOMPARE(orvfake::calls("Converter_Release(V1)").size(), size_t(1));
        run.queue.cancel();
        // A failure stays after the run, until the task joins another one.
        QCOMPARE(run.at(0).state().failed, !failure.isEmpty());
        run.queue.wait(run.at(0));
        QVERIFY(!run.at(0).state().failed);
        QVERIFY(run.at(0).state().endedEarly.isEmpty());
    }

    // Cancelling while jobs open, convert or are paused: every task is idle,
    // nothing opened later calls back, and every converter is released.
    void cancel_data()
    {
        QTest::addColumn<QString>("when");
        for (const char* when : {"opening", "converting", "paused"})
            QTest::newRow(when) << when;
    }

    void cancel()
    {
        QFETCH(QString, when);
        orvfake::setCreateFiles(false);
        Run run(sources(3), m_dir.filePath("out"));
        run.queue.convert(run.request, run.tasks);
        if (when != "opening")
            ConvertJob::waitForOpens();
        if (when == "paused")
            run.queue.pause(run.at(1));
        run.queue.cancel();
        ConvertJob::waitForOpens();
        QVERIFY(!run.queue.isRunning());
        QCOMPARE(run.inStage(Stage::Idle), range(0, 3));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!run.at(i).job().isOpening());
            QVERIFY(!run.at(i).job().converter());
            QVERIFY(!run.at(i).pollTimer()->isActive());
            QCOMPARE(run.changes.at(i).last(), Change::Recovered);
        }
        ConvertJob::waitForOpener();
        QCOMPARE(orvfake::calls("Converter_Release(V").size(), size_t(3));
    }

    // The partial outputs of a cancelled run are deleted on the opener
    // thread before any later open: a run started at once keeps the names.
    void aRunAfterACancelKeepsItsNames()
    {
        Run run(sources(2), m_dir.filePath("out"));
        run.convert();
        const QString first = run.at(0).record().outputPath();
        const QString second = run.at(1).record().outputPath();
        QVERIFY(QFileInfo::exists(first));
        run.queue.cancel();
        run.convert();
        QCOMPARE(run.at(0).record().outputPath(), first);
        QCOMPARE(run.at(1).record().outputPath(), second);
        QCOMPARE(run.inStage(Stage::Converting), range(0, 2));
        QVERIFY(QFileInfo::exists(first));
        run.queue.cancel();
        ConvertJob::waitForOpens();
        QVERIFY(!QFileInfo::exists(first));
    }

    // A task that leaves mid-run: its slot goes to the next waiting task; a
    // pending open is released when it returns and never calls back; a job
    // is released on the opener thread, its partial output deleted there,
    // while one that ended whole before a poll saw it is listed and kept.
    void leave_data()
    {
        QTest::addColumn<QString>("when");
        for (const char* when : {"converting", "opening", "ended unseen"})
            QTest::newRow(when) << when;
    }

    void leave()
    {
        QFETCH(QString, when);
        const bool opening = when == "opening";
        const bool endedUnseen = when == "ended unseen";
        const QStringList files = sources(7);
        if (endedUnseen) {
            orvfake::JobScript quick;
            quick.polls = 1;
            orvfake::setJobScript(files.at(2).toStdString(), quick);
        }
        Run run(files, m_dir.filePath("out"));
        const QString history = m_dir.filePath("history.xml");
        QFile::remove(history);
        run.request.historyPath = history;
        run.queue.convert(run.request, run.tasks);
        if (!opening)
            ConvertJob::waitForOpens();
        RunQueue::TaskPointer leaving = run.tasks.at(2);
        const QString output = leaving->record().outputPath();
        const std::string converter = orvfake::label(leaving->job().converter());
        run.queue.leave(*leaving);
        run.tasks.removeAt(2);
        run.queue.fillSlots();
        ConvertJob::waitForOpens();
        QCOMPARE(run.holders(), (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(run.queue.tasks().size(), 6);
        QVERIFY(!leaving->pollTimer()->isActive());
        QVERIFY(!leaving->job().isOpening());
        QVERIFY(!leaving->job().converter());
        if (!opening)
            QCOMPARE(orvfake::calls("Converter_Release(" + converter + ")").size(), size_t(1));
        QCOMPARE(QFileInfo::exists(output), endedUnseen);
        QCOMPARE(leaving->state().stage, opening ? Stage::Waiting : Stage::Converting);
        QCOMPARE(listed(history), endedUnseen ? QStringList{output} : QStringList());
        run.queue.cancel();
    }

    // A job that finishes whole after the last poll, while its release waits
    // its turn on the opener thread, keeps its output, and a Cancel, a
    // removal or the queue's end (the program closing) lists it all the
    // same; the other task's partial output goes. A run started before the
    // releases have run hands the kept file's name to no one: that task
    // writes a free name of its own, while the deleted file's name is
    // written again.
    void finishedAsItIsLetGo_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"cancel", "removal", "close", "cancel, then convert"})
            QTest::newRow(how) << how;
    }

    void finishedAsItIsLetGo()
    {
        QFETCH(QString, how);
        orvfake::JobScript slow;
        slow.polls = 50;
        orvfake::setJobScript(slow);
        auto run = std::make_unique<Run>(sources(2), m_dir.filePath("out"));
        const QString history = m_dir.filePath("history.xml");
        QFile::remove(history);
        run->request.historyPath = history;
        run->convert();
        const RunQueue::TaskPointer task = run->tasks.at(0);
        const QString output = task->record().outputPath();
        const QString partial = run->tasks.at(1)->record().outputPath();
        const ConverterHandle converter = task->job().converter();
        run->queue.poll(*task);
        QCOMPARE(task->state().stage, Stage::Converting);

        // The engine finishes the job once the queue has let go of it.
        QSemaphore letGo;
        ConvertJob::onOpener([&letGo, converter] {
            letGo.acquire();
            for (int poll = 0; poll < 100 && !Converter_IsCompleted(converter); ++poll) {
            }
        });
        if (how == "cancel") {
            run->queue.cancel();
            letGo.release();
        } else if (how == "cancel, then convert") {
            run->queue.cancel();
            run->queue.convert(run->request, run->tasks);
            letGo.release();
            ConvertJob::waitForOpens();
            QCOMPARE(run->inStage(Stage::Converting), range(0, 2));
            const QString again = task->record().outputPath();
            QVERIFY(!again.isEmpty() && again != output);
            QCOMPARE(run->tasks.at(1)->record().outputPath(), partial);
            QVERIFY(!task->state().failed && !run->tasks.at(1)->state().failed);
            run->queue.cancel();
        } else if (how == "removal") {
            run->queue.leave(*task);
            letGo.release();
            run->queue.cancel();
        } else {
            letGo.release();
            run.reset();
        }
        ConvertJob::waitForOpens();
        QVERIFY(QFileInfo::exists(output));
        QVERIFY(!QFileInfo::exists(partial));
        QCOMPARE(listed(history), QStringList{output});
    }

    // The queue holds every task from its add to its removal: a task being
    // added is found but not in the order until appended; reorder and
    // removal change the order; a task appended mid-run waits in the run,
    // and one removed mid-run leaves it.
    void queueOrder()
    {
        orvfake::setCreateFiles(false);
        const QStringList files = sources(3);
        RunQueue queue;
        QList<RunQueue::TaskPointer> tasks;
        for (const QString& file : files) {
            tasks.append(queue.create());
            SourceFacts facts;
            facts.path = file;
            facts.name = QFileInfo(file).fileName();
            facts.duration = 10000000;
            tasks.last()->record().applyFacts(facts);
            tasks.last()->record().applyFormat(mp4Format());
        }
        QVERIFY(queue.queue().isEmpty());
        QCOMPARE(queue.find(tasks.at(1)->id()), tasks.at(1));
        QVERIFY(tasks.at(0)->id() != tasks.at(1)->id());
        queue.append(tasks.at(0));
        queue.append(tasks.at(1));
        queue.move(1, 0);
        QCOMPARE(queue.queue(), (QList<RunQueue::TaskPointer>{tasks.at(1), tasks.at(0)}));

        RunRequest request;
        request.outputFolder = m_dir.filePath("out");
        queue.convert(request);
        QCOMPARE(queue.tasks(), queue.queue());
        queue.append(tasks.at(2));
        QCOMPARE(queue.tasks().last(), tasks.at(2));
        QCOMPARE(tasks.at(2)->state().stage, Stage::Waiting);
        queue.remove(*tasks.at(1));
        QCOMPARE(queue.queue(), (QList<RunQueue::TaskPointer>{tasks.at(0), tasks.at(2)}));
        QCOMPARE(queue.tasks(), queue.queue());
        QVERIFY(!queue.find(tasks.at(1)->id()));
        queue.cancel();
        ConvertJob::waitForOpens();
    }

    // Two tasks of one file never share an output: a name is handed out at
    // the start, before the engine makes the file; the folder is made.
    void outputsAreHandedOutOnce()
    {
        orvfake::setCreateFiles(false);
        const QString source = m_dir.filePath("clip.mov");
        orvfake::setMedia(source.toStdString(), orvfake::MediaFacts());
        const QString folder = m_dir.filePath("out/deep/");
        Run run({source, source}, folder);
        run.convert();
        const QString a = m_dir.filePath("out/deep/clip.mp4");
        const QString b = m_dir.filePath("out/deep/clip1.mp4");
        QVERIFY(QFileInfo(m_dir.filePath("out/deep")).isDir());
        QCOMPARE(QString::fromStdString(orvfake::converter("V1")->dst), a);
        QCOMPARE(QString::fromStdString(orvfake::converter("V2")->dst), b);
        QCOMPARE(run.at(1).record().outputPath(), b);
        QCOMPARE(run.queue.outputs(), (QSet<QString>{a, b}));
        run.queue.cancel();
    }

    // The name a task's row shows before a run is the file the run writes:
    // after an MP4 run, a task turned to MP3 is numbered past MP3 files
    // only, not past the earlier output nor the source of that name.
    void plannedOutputIsWritten_data()
    {
        QTest::addColumn<QStringList>("inFolder"); // before the first run
        QTest::addColumn<QString>("firstWritten");
        QTest::addColumn<QString>("planned");
        QTest::newRow("free") << QStringList() << "name.mp4"
                              << "name.mp3";
        QTest::newRow("the first run numbered") << QStringList{"name.mp4"} << "name1.mp4"
                                                << "name.mp3";
        QTest::newRow("the new extension taken") << QStringList{"name.mp3", "name2.mp3"} << "name.mp4"
                                                 << "name1.mp3";
    }

    void plannedOutputIsWritten()
    {
        QFETCH(QStringList, inFolder);
        QFETCH(QString, firstWritten);
        QFETCH(QString, planned);
        const QString folder = m_dir.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : inFolder) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString source = m_dir.filePath("name.mp4");
        orvfake::setMedia(source.toStdString(), orvfake::MediaFacts());
        Run run({source}, folder);
        ConvertTask& task = run.at(0).record();
        QCOMPARE(run.queue.plannedOutput(run.at(0), folder), folder + "/" + firstWritten);
        run.convert();
        run.finish(0);
        run.queue.cancel();
        QCOMPARE(QString::fromStdString(orvfake::converter("V1")->dst), folder + "/" + firstWritten);

        TaskFormat mp3 = mp4Format();
        mp3.itemName = QStringLiteral("MP3");
        mp3.profile = QStringLiteral("mp3.xml");
        mp3.values.isVideo = false;
        mp3.values.A_Encoder = QStringLiteral("MP3");
        mp3.values.V_Format = QStringLiteral("MP3");
        mp3.values.V_Extend = QStringLiteral("mp3");
        QVERIFY(task.applyFormat(mp3));
        const QString shown = run.queue.plannedOutput(run.at(0), folder);
        QCOMPARE(shown, folder + "/" + planned);
        run.convert();
        QCOMPARE(QString::fromStdString(orvfake::converter("V2")->dst), shown);
        run.queue.cancel();
    }

    // Each row names the file its run writes: rows of one stem and folder
    // are numbered in queue order as the run numbers them, past the files
    // there; after the run, past what it wrote. A row waiting for a slot
    // names the file it is given then; a merge's rows all name its one file.
    void plannedOutputsAreWritten_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("inFolder"); // before the first run
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("planned"); // the first run writes them
        QTest::addColumn<QStringList>("next"); // and the run after it these
        const QStringList two{"a/joined.mov", "b/joined.mkv"};
        QTest::newRow("one stem from two folders")
            << two << QStringList() << false << QStringList{"joined.mp4", "joined1.mp4"}
            << QStringList{"joined2.mp4", "joined3.mp4"};
        QTest::newRow("one file twice, another between")
            << QStringList{"a/joined.mov", "a/other.mov", "a/joined.mov"} << QStringList{"joined.mp4"}
            << false << QStringList{"joined1.mp4", "other.mp4", "joined2.mp4"}
            << QStringList{"joined3.mp4", "other1.mp4", "joined4.mp4"};
        QTest::newRow("a free number filled first")
            << two << QStringList{"joined1.mp4"} << false << QStringList{"joined.mp4", "joined2.mp4"}
            << QStringList{"joined3.mp4", "joined4.mp4"};
        QTest::newRow("another extension takes no number")
            << two << QStringList{"joined.mp3"} << false << QStringList{"joined.mp4", "joined1.mp4"}
            << QStringList{"joined2.mp4", "joined3.mp4"};
        QStringList seven;
        QStringList sevenPlanned;
        QStringList sevenNext;
        for (int i = 0; i < 7; ++i) {
            seven << QString("%1/joined.mov").arg(i);
            sevenPlanned << (i ? QString("joined%1.mp4").arg(i) : QString("joined.mp4"));
            sevenNext << QString("joined%1.mp4").arg(i + 7);
        }
        QTest::newRow("more rows than slots") << seven << QStringList() << false << sevenPlanned << sevenNext;
        QTest::newRow("merge") << two << QStringList{"joined.mp4"} << true
                               << QStringList{"joined1.mp4", "joined1.mp4"}
                               << QStringList{"joined2.mp4", "joined2.mp4"};
    }

    void plannedOutputsAreWritten()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, inFolder);
        QFETCH(bool, merge);
        QFETCH(QStringList, planned);
        QFETCH(QStringList, next);
        const QString folder = m_dir.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : inFolder)
            QVERIFY(QFile(folder + "/" + name).open(QIODevice::WriteOnly));
        QStringList paths;
        for (const QString& source : sources) {
            paths << m_dir.filePath(source);
            orvfake::setMedia(paths.last().toStdString(), orvfake::MediaFacts());
        }
        Run run(paths, folder, merge, true);
        const QString mergeExtension = merge ? run.request.mergeFormat.V_Extend : QString();
        // What each row names, from the one plan and from its own.
        auto shown = [&] {
            const QHash<const RunTask*, QString> plan = run.queue.plannedOutputs(folder, mergeExtension);
            QStringList names;
            for (const RunQueue::TaskPointer& task : run.tasks) {
                const QString path = run.queue.plannedOutput(*task, folder, mergeExtension);
                names << (path == plan.value(task.get()) ? QFileInfo(path).fileName() : path);
            }
            return names;
        };

        for (const QStringList& expected : {planned, next}) {
            QCOMPARE(shown(), expected);
            QVERIFY(run.queue.convert(run.request));
            ConvertJob::waitForOpens();
            QStringList written;
            if (merge) {
                // Every row of the merge under way names its file.
                QCOMPARE(shown(), expected);
                QSignalSpy ended(&run.queue, &RunQueue::mergeEnded);
                run.mergeToTheEnd(ended);
                QCOMPARE(ended.count(), 1);
                for (int i = 0; i < run.tasks.size(); ++i)
                    written << QFileInfo(run.queue.mergeOutput()).fileName();
            } else {
                // The rows waiting for a slot name the files they will get.
                const QHash<const RunTask*, QString> waiting = run.queue.plannedOutputs(QString());
                QCOMPARE(waiting.size(), qMax(0, run.tasks.size() - RunSchedule::kSlots));
                for (int round = 0; round < run.tasks.size() && !run.queue.ended(); ++round) {
                    for (int i = 0; i < run.tasks.size(); ++i)
                        run.finish(i);
                }
                QVERIFY(run.queue.ended());
                for (int i = 0; i < run.tasks.size(); ++i) {
                    const QString output = run.at(i).record().outputPath();
                    QVERIFY(!waiting.contains(&run.at(i)) || waiting.value(&run.at(i)) == output);
                    written << QFileInfo(output).fileName();
                }
            }
            QCOMPARE(written, expected);
            run.queue.cancel();
            ConvertJob::waitForOpens();
        }
    }

    // The merge: items are added in queue order on the opener thread, each
    // polled to its end; an item that cannot be added or fails is counted
    // and the merge moves on; a merger that cannot open fails every item.
    void merge_data()
    {
        QTest::addColumn<int>("refusedItem"); // -1: none
        QTest::addColumn<int>("failingItem");
        QTest::addColumn<int>("earlyItem"); // its source ends early
        QTest::addColumn<bool>("outputRefused");
        // The refused item's source is deleted once the merge has started.
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("joined");
        QTest::addColumn<QList<int>>("failed");
        QTest::addColumn<QString>("failure"); // what the failed items say
        QTest::newRow("all joined") << -1 << -1 << -1 << false << false << 3 << QList<int>() << "";
        QTest::newRow("an item cannot be added")
            << 1 << -1 << -1 << false << false << 2 << QList<int>{1} << "Not a media file, or damaged";
        QTest::newRow("an item's source deleted before its add")
            << 1 << -1 << -1 << false << true << 2 << QList<int>{1} << "Cannot find this file";
        QTest::newRow("an item fails while merged")
            << -1 << 2 << -1 << false << false << 2 << QList<int>{2} << "Cannot read this file";
        QTest::newRow("an item's source ends early")
            << -1 << -1 << 1 << false << false << 3 << QList<int>() << "";
        QTest::newRow("the merger cannot open")
            << -1 << -1 << -1 << true << false << 0 << QList<int>{0, 1, 2} << "as the output's folder is";
    }

    void merge()
    {
        QFETCH(int, refusedItem);
        QFETCH(int, failingItem);
        QFETCH(int, earlyItem);
        QFETCH(bool, outputRefused);
        QFETCH(bool, deleted);
        QFETCH(int, joined);
        QFETCH(QList<int>, failed);
        QFETCH(QString, failure);
        const QStringList files = sources(3);
        for (const QString& file : files)
            QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        orvfake::JobScript refused;
        refused.openError = ORV_E_INPUT;
        orvfake::JobScript failing;
        failing.error = ORV_E_DECODE;
        if (refusedItem >= 0)
            orvfake::setJobScript(files.at(refusedItem).toStdString(), refused);
        if (failingItem >= 0)
            orvfake::setJobScript(files.at(failingItem).toStdString(), failing);
        orvfake::JobScript early;
        early.endsEarlyUs = 2900000;
        if (earlyItem >= 0)
            orvfake::setJobScript(files.at(earlyItem).toStdString(), early);
        const QString output = m_dir.filePath("out/t0.mp4");
        orvfake::JobScript unwritable;
        unwritable.openError = ORV_E_OUTPUT;
        if (outputRefused)
            orvfake::setJobScript(output.toStdString(), unwritable);

        Run run(files, m_dir.filePath("out"), true);
        QSignalSpy ended(&run.queue, &RunQueue::mergeEnded);
        run.queue.convert(run.request, run.tasks);
        // The add is with the opener thread; nothing ends inside the start.
        QVERIFY(run.queue.isOpening(run.at(0)));
        QVERIFY(ended.isEmpty());
        if (deleted)
            QVERIFY(QFile::remove(files.at(refusedItem)));
        run.mergeToTheEnd(ended);

        QCOMPARE(ended.count(), 1);
        // Ended once the merged file is whole.
        QCOMPARE(orvfake::merger("M1")->closed, !outputRefused);
        QCOMPARE(ended.first().at(0).toInt(), joined);
        QCOMPARE(ended.first().at(1).toInt(), failed.size());
        QVERIFY(orvfake::calls("Converter_").empty());
        if (outputRefused)
            failure = ConvertJob::failureReason(ORV_E_OUTPUT, output);
        QList<int> failedTasks;
        for (int i = 0; i < 3; ++i) {
            if (run.at(i).state().failed) {
                failedTasks.append(i);
                QCOMPARE(run.at(i).state().failure, failure);
            }
            QCOMPARE(run.stage(i), Stage::Waiting);
            // the row says how far its source went, as outside a merge
            QCOMPARE(run.at(i).state().endedEarly,
                     i == earlyItem ? QString("Converted 00:00:02 of 00:00:10") : QString());
        }
        QCOMPARE(failedTasks, failed);
        const auto record = orvfake::merger("M1");
        QVERIFY(record);
        QCOMPARE(QString::fromStdString(record->dst), output);
        QCOMPARE(int(record->items.size()), outputRefused ? 0 : 3 - (refusedItem >= 0 ? 1 : 0));
        QCOMPARE(run.queue.mergeOutput(), outputRefused ? QString() : output);
        QCOMPARE(run.queue.outputs(), outputRefused ? QSet<QString>() : QSet<QString>{output});
        if (!outputRefused)
            QCOMPARE(run.queue.mergeCategory(), QString("MP4 Video"));
        if (!outputRefused && refusedItem != 0)
            QCOMPARE(run.at(0).record().outputPath(), output);

        // Cancelled at its end: the merger is released once, not closed again.
        run.queue.cancel();
        ConvertJob::waitForOpener();
        QCOMPARE(orvfake::calls("Merger_Release(M1)").size(), size_t(1));
        QCOMPARE(orvfake::calls("Merger_Close(M1)").size(), size_t(1));
        QCOMPARE(run.inStage(Stage::Idle), range(0, 3));
    }

    // The merged file is named after the first item it holds: a first item
    // that fails takes its merger and file with it, and the next item opens
    // a merger on its own name.
    void mergedFileIsNamedAfterItsFirstItem_data()
    {
        QTest::addColumn<bool>("refusedAtAdd"); // else it fails while merged
        QTest::newRow("refused at its add") << true;
        QTest::newRow("failing while merged") << false;
    }

    void mergedFileIsNamedAfterItsFirstItem()
    {
        QFETCH(bool, refusedAtAdd);
        const QStringList files = sources(3);
        orvfake::JobScript broken;
        (refusedAtAdd ? broken.openError : broken.error) = ORV_E_INPUT;
        orvfake::setJobScript(files.at(0).toStdString(), broken);
        Run run(files, m_dir.filePath("out"), true);
        const QString history = m_dir.filePath("history.xml");
        QFile::remove(history);
        run.request.historyPath = history;
        QSignalSpy ended(&run.queue, &RunQueue::mergeEnded);
        run.queue.convert(run.request, run.tasks);
        run.mergeToTheEnd(ended);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(0).toInt(), 2);
        QCOMPARE(ended.first().at(1).toInt(), 1);
        ConvertJob::waitForOpener();

        const QString named = m_dir.filePath("out/t1.mp4");
        QCOMPARE(run.queue.mergeOutput(), named);
        QVERIFY(QFileInfo::exists(named));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("out/t0.mp4")));
        QVERIFY(run.at(0).record().outputPath().isEmpty());
        QCOMPARE(run.at(1).record().outputPath(), named);
        QCOMPARE(listed(history), QStringList{named});
        run.queue.cancel();
    }

    // A merge cancelled mid-item leaves no file: its merger is let go of
    // unclosed.
    void mergeCancelled()
    {
        orvfake::JobScript item;
        item.polls = 50;
        orvfake::setJobScript(item);
        QVERIFY(QDir().mkpath(m_dir.filePath("out")));
        Run run(sources(3), m_dir.filePath("out"), true);
        run.queue.convert(run.request, run.tasks);
        ConvertJob::waitForOpens();
        run.queue.pollMerge();
        QCOMPARE(run.queue.mergeIndex(), 0);
        const QString output = m_dir.filePath("out/t0.mp4");
        QVERIFY(QFile::exists(output));
        run.queue.cancel();
        ConvertJob::waitForOpener();
        QVERIFY(!QFile::exists(output));
        QVERIFY(orvfake::calls("Merger_Close(M1)").empty());
        QCOMPARE(orvfake::calls("Merger_Release(M1)").size(), size_t(1));
        QCOMPARE(run.inStage(Stage::Idle), range(0, 3));
    }

    // The merge stays on its item when an earlier one leaves, and goes on
    // past an item that leaves while it is merged.
    void mergeFollowsTheQueue()
    {
        orvfake::JobScript item;
        item.polls = 6;
        orvfake::setJobScript(item);
        const QStringList files = sources(4);
        Run run(files, m_dir.filePath("out"), true);
        QSignalSpy ended(&run.queue, &RunQueue::mergeEnded);
        run.queue.convert(run.request, run.tasks);
        ConvertJob::waitForOpens();
        for (int step = 0; step < 2000 && run.queue.mergeIndex() < 1; ++step) {
            run.queue.pollMerge();
            ConvertJob::waitForOpens();
        }
        QCOMPARE(run.queue.mergeItem(), &run.at(1));
        run.queue.leave(run.at(0));
        QCOMPARE(run.queue.mergeIndex(), 0);
        QCOMPARE(run.queue.mergeItem(), &run.at(1));
        run.queue.leave(run.at(1));
        QVERIFY(!run.queue.mergeItem());
        run.mergeToTheEnd(ended);
        QCOMPARE(ended.count(), 1);
        QStringList merged;
        const auto record = orvfake::merger("M1");
        for (const orvfake::MergeItem& added : record->items)
            merged << QString::fromStdString(added.src);
        QCOMPARE(merged, files);
        QCOMPARE(run.queue.tasks().size(), 2);
        QCOMPARE(run.at(3).state().percent, 100.0f);
        run.queue.cancel();
    }

private:
    QStringList sources(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files << m_dir.filePath(QString("t%1.mov").arg(i));
            orvfake::MediaFacts facts;
            facts.durationUs = 10000000;
            orvfake::setMedia(files.last().toStdString(), facts);
        }
        return files;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestRunQueue)
#include "tst_runqueue.moc"
