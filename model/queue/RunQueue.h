#pragma once

// The queue's tasks and their run, apart from the rows that show them. Each
// task is one RunTask: its record, its job against the engine and where it
// stands in the run (the one copy of that state). The run queue holds every
// task of the queue in order from its add to its removal, and those of the
// run under way; it fills the five slots, has a task yield its slot to a
// resumed one, polls the jobs, runs the merge job, names every output, lists
// every output written whole in the history, and announces each change of a
// task with a signal; a row shows what it announces. A run takes what it needs at Convert (a RunRequest) and
// reads nothing else while it runs. Nothing here touches a widget.

#include "clips/SourceProbe.h"
#include "formats/Convertinfo.h"
#include "queue/ConvertJob.h"
#include "queue/ConvertTask.h"
#include "queue/RunOutputs.h"
#include "queue/RunSchedule.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class MergeJob;

// What a run is asked for when it starts.
struct RunRequest
{
    QString outputFolder;
    bool merge = false;
    // The merge's output settings (every item is written with them).
    Convertinfo mergeFormat;
    // The history file every output written whole is listed in; empty:
    // none is listed.
    QString historyPath;
    // The size in device pixels of the picture made of a source read again
    // (a row's thumbnail); empty: the source's own size.
    QSize picture;
};

// Where one task stands.
struct RunState
{
    RunSchedule::Stage stage = RunSchedule::Stage::Idle;
    // The row draws the percentage and the time left.
    bool showsProgress = false;
    // The merge works on this task: its row takes no input.
    bool beingMerged = false;
    float percent = 0.0f;
    // How far the job has come, for a source that tells no length: the
    // row shows that instead of a percentage and a time left.
    uint64_t doneUs = 0;
    bool lengthKnown = true;
    // Polls since the task started, 500 ms apart: the time-left estimate.
    int ticks = 0;
    // What the row shows of the progress ("37.5%", or how far the job has
    // come while no length measures it) and the time left, kept from the
    // last change: a row not drawn while its job ran shows its end.
    QString progressText;
    QString timeLeftText;
    // The last conversion ended in an error; stays until the task joins
    // another run or changes.
    bool failed = false;
    QString failure;
    // Written as far as a source went that ended before its stated length
    // ("Converted 00:00:02 of 00:00:10"); empty otherwise.
    QString endedEarly;
};

class RunTask : public QObject
{
    Q_OBJECT
public:
    // What changed, for whoever shows the task.
    enum class Change {
        Waiting, // joined a run: waits for its turn
        Opened, // the job opened: the output's name is final
        Started, // converting: the percentage is drawn
        Paused,
        Resumed,
        Progress, // a poll moved the percentage
        Written, // the output was written whole (100 %)
        Finished, // ended and its job released
        Failed, // the job ended in an error (or never opened) and was released
        FailureShown, // shown as failed, the job left as it is
        Ended, // left its slot, cleanly or not
        Recovered, // the run is over: back to idle
        FailureCleared, // changed since it failed
        MergeItem, // the merge took it
        LengthFound, // written further than its source's header told
        SourceRead, // its source changed on disk and was read again: new facts
    };
    Q_ENUM(Change)

    // Names the task for as long as the program runs; never 0.
    using Id = quintptr;

    RunTask();
    ~RunTask() override;

    Id id() const { return m_id; }

    ConvertTask& record() { return m_record; }
    const ConvertTask& record() const { return m_record; }
    ConvertJob& job() { return *m_job; }
    const ConvertJob& job() const { return *m_job; }
    const RunState& state() const { return m_state; }
    // Runs every 500 ms while the task converts; the run queue polls the
    // job on it.
    QTimer* pollTimer() { return &m_poll; }

    // The picture made of the source when it was last read again
    // (SourceRead), at the run request's size, as SourceFacts holds a
    // thumbnail: no pixels for a source that has none (sound only).
    struct Picture
    {
        QByteArray pixels;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    const Picture& picture() const { return m_picture; }

signals:
    void changed(RunTask::Change change);

private:
    friend class RunQueue;

    const Id m_id;
    ConvertTask m_record;
    RunState m_state;
    Picture m_picture;
    // Whether this run told its start (usage 11621): an open given up for
    // a source that changed meanwhile is not a second start.
    bool m_startTold = false;
    QTimer m_poll;
    // Last: a pending open is waited for before anything else goes.
    std::unique_ptr<ConvertJob> m_job;
};

class RunQueue : public QObject
{
    Q_OBJECT
public:
    using TaskPointer = std::shared_ptr<RunTask>;
    // A converting task's job is polled this often.
    static constexpr int kPollMs = 500;

    explicit RunQueue(QObject* parent = nullptr);
    // A run under way is let go of as a Cancel lets go of it (unannounced),
    // and the opener thread's work is waited for.
    ~RunQueue() override;

    // Polls the task's job on its timer from now on; once per task.
    void adopt(RunTask& task);

    // ---- The queue's tasks ---------------------------------------------------

    // A new task for a file being added: the queue holds it from now on, and
    // it takes its place in the queue's order once its facts are in
    // (append).
    TaskPointer create();
    // The task takes the last place in the queue's order; during a run it
    // joins the run and waits for its turn.
    void append(const TaskPointer& task);
    // The task leaves the queue (and the run under way: see leave).
    void remove(RunTask& task);
    // Moves the task at `from` of the queue's order to `to`.
    void move(int from, int to);
    // The queue's tasks in order (those whose file is still being added
    // not among them).
    const QList<TaskPointer>& queue() const { return m_queue; }
    // The task of the queue (or being added) with this id; null for none.
    TaskPointer find(RunTask::Id id) const;

    // ---- The run -----------------------------------------------------------

    // Starts a run of `tasks` in queue order: every task waits, then five
    // start side by side, or the merge takes the first. While a run is under
    // way (until cancel) it does nothing and gives false.
    bool convert(const RunRequest& request, const QList<TaskPointer>& tasks);
    // A run of every task of the queue.
    bool convert(const RunRequest& request) { return convert(request, m_queue); }
    // A task added while the run is under way (it waits already): it takes a
    // free slot once fillSlots runs; a merge takes it in its turn.
    void join(const TaskPointer& task);
    // A task that leaves the queue while the run is under way: its poll
    // stops, a pending open is released when it returns, its slot is free,
    // and the merge stays on the item it works on. A job that ended whole
    // before a poll saw it is listed; the job is released on the opener
    // thread after the work already handed to it (an unfinished one's
    // partial output is deleted there, and one that finished by then is
    // listed there).
    void leave(RunTask& task);
    // Whatever freed a slot, the first waiting task not yet started takes it,
    // and every free slot is filled.
    void fillSlots();
    // Ends the run once no task waits, is paused or converts (runEnded,
    // delivered through the event loop, once); else fills the free slots.
    void check();
    // Ends the run: every task still in it back to idle, the merge job
    // closed and released, and the memory the jobs freed given back.
    void cancel();

    bool isRunning() const { return m_running; }
    bool isMerging() const { return m_merging; }
    const RunRequest& request() const { return m_request; }
    const QList<TaskPointer>& tasks() const { return m_tasks; }
    // The slot holders, in the order they took their slots.
    const QList<RunTask*>& holders() const { return m_holders; }
    // True once no task of the run waits, is paused or converts.
    bool ended() const;
    // The outputs handed out in this run.
    const QSet<QString>& outputs() const { return m_outputs.taken(); }
    // The file each task would write, by the rule the run names its outputs
    // with (RunOutputs::preview): in queue order, each numbered past the
    // files there (an output of another extension takes no name of this
    // one) and past the names the tasks before it take. What a row names
    // before its job opens.
    // Outside a run, that of the next run, into `folder`, merged into one
    // file of `mergeExtension` when that is not empty. During a run, that
    // of this run's tasks still waiting for their turn, as its request says,
    // past the names handed out; a task named already is not in it.
    // A merge's tasks all name its one file, named after its first task. A
    // task not in the queue yet (still being added) comes after the others.
    QHash<const RunTask*, QString> plannedOutputs(const QString& folder,
                                                  const QString& mergeExtension = QString()) const;
    // One task's of plannedOutputs.
    QString plannedOutput(const RunTask& task, const QString& folder,
                          const QString& mergeExtension = QString()) const;
    // True while the task's job, or the merge's add of it, is with the
    // opener thread, its source is read again there, or its name waits for
    // a release there.
    bool isOpening(const RunTask& task) const;

    // ---- One task ----------------------------------------------------------

    // Joins a run: waits for its turn, and forgets how an earlier run ended.
    void wait(RunTask& task);
    // Names the task's output and hands its open to the opener thread; once
    // open it starts (or, refused, is held paused). A name that waits for a
    // release's word is given (and the open handed over) once it has told.
    // A source that changed on disk since it was last read is read again on
    // the opener thread first (SourceRead): the job opens, and is judged, on
    // the new facts.
    void start(RunTask& task);
    // The pause button: pauses a converting task (its slot goes to the next
    // waiting one) or resumes a paused one (the oldest converting holder
    // yields when every slot is taken).
    void pause(RunTask& task);
    // Pauses or resumes the job without touching the slots.
    void park(RunTask& task);
    void resume(RunTask& task);
    // Ends a task whose job has ended: its converter is released.
    void finish(RunTask& task);
    // One poll of the task's job.
    void poll(RunTask& task);
    // Polls a converting task's job every kPollMs from now on.
    void watch(RunTask& task);
    // Shows the task as failed with `detail`; the job is left as it is.
    void setFailed(RunTask& task, const QString& detail);
    // The task changed since it failed: the failure goes.
    void clearFailure(RunTask& task);
    // The task draws `percent` (the merge's progress of its item).
    void setProgress(RunTask& task, float percent);
    // Shows the task as converting (the percentage is drawn).
    void showConverting(RunTask& task);
    // Whether the task's percentage is drawn, the stage left as it is.
    void showProgress(RunTask& task, bool shown);
    // Back to idle; a job not ended is released on the opener thread (a
    // merge item holds none), one that ended whole unseen is listed first.
    void recover(RunTask& task);

    // ---- The merge ---------------------------------------------------------

    // The merge walks the run's tasks by index.
    int mergeIndex() const { return m_mergeIndex; }
    // The item the merge works on (null once it left the queue).
    RunTask* mergeItem() const { return m_mergeItem; }
    // Adds the task at the merge index to the merge job (once its source
    // is read again, if it changed on disk, as start does).
    void mergeCurrent();
    // Moves on to the next task, or closes the merged file after the last
    // (mergeEnded once it is whole).
    void mergeNext();
    // One poll of the merge job (every 500 ms while an item merges).
    void pollMerge();
    // The merged file and the history category of its first item, once the
    // merger opened.
    const QString& mergeOutput() const { return m_mergeOutput; }
    const QString& mergeCategory() const { return m_mergeCategory; }

signals:
    // Every change of a task of this queue (the task also signals it).
    void taskChanged(RunTask* task, RunTask::Change change);
    // A run that does not merge ended: every task ended or left. Never
    // emitted inside a call into the queue.
    void runEnded();
    // The merge went past its last item and its file is whole: how many
    // items were joined and how many failed.
    void mergeEnded(int joined, int failed);
    // A usage event: 11621 as a conversion starts (with its text), 11623 as
    // one is written whole (no text).
    void usage(int event, const QString& text);

private:
    void announce(RunTask& task, RunTask::Change change);
    // The job's end, seen once: listed when written whole, else failed.
    void jobEnded(RunTask& task, const ConvertJob::Poll& poll);
    // The output was written whole: the task says so and it is listed.
    void written(RunTask& task, const ConvertJob::Poll& poll);
    // A poll's progress into the task's state.
    static void takeProgress(RunTask& task, const ConvertJob::Poll& poll);
    // The row's texts from the state's progress.
    static void describeProgress(RunState& state);
    // A job that wrote more than its source's header told gives the task
    // its real length.
    void learnLength(RunTask& task, const ConvertJob::Poll& poll);
    // A task leaving the run with its job held: a job that ended whole
    // unseen is listed, and the job is released on the opener thread.
    void letGo(RunTask& task);
    // Releases a job not seen to end on the opener thread; an output the
    // release keeps (the job finished meanwhile) is listed there. Its name
    // is handed to no one until the release has told whether it kept it.
    void releaseUnseen(RunTask& task);
    // A release told: the tasks (and the merge) whose name waited for it
    // ask for it again.
    void namesDecided();
    // plannedOutputs, up to `last` when it is given.
    QHash<const RunTask*, QString> plan(const QString& folder, const QString& mergeExtension,
                                        const RunTask* last) const;
    // A slot holder of the run under way that waits to be started again (its
    // name, or its source's facts, were not there when its turn came).
    bool waitsForStart(const RunTask& task) const;
    // Reads the source of a task that changed on disk again, with its
    // picture, on the opener thread; the task starts once its facts are in.
    void readAgain(RunTask& task);
    // usage 11621, once a task a run
    void tellStart(RunTask& task, const QString& container);
    // start and mergeCurrent, on the source's facts as they are; a job
    // whose source is checked is not opened should it have changed by the
    // time its open comes round on the opener thread (it is read again).
    void openJob(RunTask& task, bool checkSource);
    void mergeAdd(RunTask& item, bool checkSource);
    void sourceRead(const QPointer<RunTask>& task, const SourceFacts& facts);
    void appendHistory(const QString& category, const QString& path);
    // The open handed back: start the job, or fail the task.
    void opened(RunTask& task);
    // The job failed: released, the task ends as failed.
    void fail(RunTask& task, const QString& detail);
    // The task left its slot; the run moves on.
    void ended(RunTask& task);
    void mergeAdded(const QString& output, const QString& category);
    // An item failed before any joined the merged file: its merger and file
    // go, so that the file is named after the first item it holds.
    void mergeStartOver();
    // The merged file is whole: listed, and the merge ends.
    void mergeClosed(int joined, int failed);
    void deferMergeNext();
    // Once the percentage reached 100 after it was shown, it is drawn no
    // more and the time-left estimate starts over.
    void progressShown(RunTask& task);

    // Every task from its add until its removal: in the queue's order, and
    // those whose file is still being added.
    QList<TaskPointer> m_queue;
    QList<TaskPointer> m_adding;

    RunRequest m_request;
    RunOutputs m_outputs;
    // The run's tasks (the queue's at its start and those added since).
    QList<TaskPointer> m_tasks;
    QList<RunTask*> m_holders;
    bool m_running = false;
    bool m_merging = false;
    // Bumped at every start and end of a run, so that a step deferred to
    // the event loop never acts on a later run.
    int m_generation = 0;
    // runEnded is on its way through the event loop.
    bool m_endPending = false;
    // Slot holders (and the merge) whose output's name waits for a release
    // to tell whether the file of that name stays.
    QList<QPointer<RunTask>> m_naming;
    bool m_mergeNaming = false;
    // Tasks whose source is being read again, whatever run asked for it;
    // the merge waits for its item's.
    QList<QPointer<RunTask>> m_reading;
    bool m_mergeReading = false;
    // Ends those reads when the queue goes.
    std::shared_ptr<SourceProbe::Cancel> m_readCancel;

    std::unique_ptr<MergeJob> m_merge;
    QTimer m_mergePoll;
    int m_mergeIndex = 0;
    RunTask* m_mergeItem = nullptr;
    int m_mergeJoined = 0;
    int m_mergeFailed = 0;
    QString m_mergeOutput;
    QString m_mergeCategory;
};
