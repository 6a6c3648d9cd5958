#include "queue/RunQueue.h"

#include "LogCategories.h"
#include "QIAppUtil.h"
#include "history/HistoryFile.h"
#include "queue/FreeMemory.h"
#include "queue/MergeJob.h"
#include "queue/Opener.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <atomic>

namespace {

using Stage = RunSchedule::Stage;

// The texts keep the contexts of the rows and the queue that show them.
QString rowText(const char* source) { return QCoreApplication::translate("VideoConvertBar", source); }

// What a row says of a job written short of its length. The engine writes a
// source whose sound or picture yields nothing without that stream, and
// tells nothing of it converted: "Converted 00:00:00 of ..." would read as
// no output at all.
QString endedEarlyText(const ConvertJob::Poll& poll)
{
    if (poll.convertedUs == 0)
        return rowText("Written without its sound or picture, which could not be read");
    return rowText("Converted %1 of %2").arg(getTime(poll.convertedUs), getTime(poll.wholeUs));
}

} // namespace

// ---- One task ------------------------------------------------------------------

namespace {
RunTask::Id nextTaskId()
{
    static std::atomic<RunTask::Id> last{0};
    return ++last;
}
} // namespace

RunTask::RunTask()
    : m_id(nextTaskId())
    , m_job(std::make_unique<ConvertJob>())
{}

RunTask::~RunTask() = default;

// ---- The run queue -------------------------------------------------------------

RunQueue::RunQueue(QObject* parent)
    : QObject(parent)
    , m_readCancel(std::make_shared<SourceProbe::Cancel>())
{
    m_mergePoll.setInterval(kPollMs);
    connect(&m_mergePoll, &QTimer::timeout, this, &RunQueue::pollMerge);
}

RunQueue::~RunQueue()
{
    // Nothing calls back into a queue that is gone: pending opens are
    // released as they return, and the merger (not closed) after them.
    for (const QList<TaskPointer>* tasks : {&m_tasks, &m_queue, &m_adding}) {
        for (const TaskPointer& task : *tasks) {
            task->m_poll.stop();
            task->job().abandonOpen();
        }
    }
    // A queue that goes mid-run lets its jobs go as a Cancel does.
    if (m_running && !m_request.merge) {
        for (const TaskPointer& task : qAsConst(m_tasks)) {
            if (task->job().converter() && task->m_state.stage != Stage::Finished)
                releaseUnseen(*task);
        }
    }
    m_merge.reset();
    m_readCancel->cancel();
    // The program ends soon after the queue: the releases, and the listing
    // of what they kept, are done before it does.
    Opener::waitForDone();
}

// ---- The queue's tasks -------------------------------------------------------------

RunQueue::TaskPointer RunQueue::create()
{
    auto task = std::make_shared<RunTask>();
    adopt(*task);
    m_adding.append(task);
    return task;
}

void RunQueue::append(const TaskPointer& task)
{
    if (!task || m_queue.contains(task))
        return;
    m_adding.removeAll(task);
    m_queue.append(task);
    if (m_running) {
        wait(*task);
        join(task);
    }
}

void RunQueue::remove(RunTask& task)
{
    // Held here while it leaves: the caller may hold only a reference.
    const TaskPointer held = find(task.id());
    leave(task);
    for (QList<TaskPointer>* tasks : {&m_queue, &m_adding}) {
        for (int i = tasks->size() - 1; i >= 0; --i) {
            if (tasks->at(i).get() == &task)
                tasks->removeAt(i);
        }
    }
}

void RunQueue::move(int from, int to)
{
    if (from < 0 || from >= m_queue.size() || to < 0 || to >= m_queue.size())
        return;
    m_queue.move(from, to);
}

RunQueue::TaskPointer RunQueue::find(RunTask::Id id) const
{
    for (const QList<TaskPointer>* tasks : {&m_queue, &m_adding}) {
        for (const TaskPointer& task : *tasks) {
            if (task->id() == id)
                return task;
        }
    }
    return nullptr;
}

void RunQueue::adopt(RunTask& task)
{
    RunTask* polled = &task;
    connect(&task.m_poll, &QTimer::timeout, this, [this, polled] { poll(*polled); });
}

void RunQueue::announce(RunTask& task, RunTask::Change change)
{
    emit task.changed(change);
    emit taskChanged(&task, change);
}

// ---- The run ---------------------------------------------------------------------

QHash<const RunTask*, QString> RunQueue::plannedOutputs(const QString& folder,
                                                        const QString& mergeExtension) const
{
    return plan(folder, mergeExtension, nullptr);
}

QString RunQueue::plannedOutput(const RunTask& task, const QString& folder,
                                const QString& mergeExtension) const
{
    return plan(folder, mergeExtension, &task).value(&task);
}

QHash<const RunTask*, QString> RunQueue::plan(const QString& nextFolder, const QString& nextMergeExtension,
                                              const RunTask* last) const
{
    // A run under way names its outputs as its request says; the next run
    // starts with no name handed out.
    const QString folder = m_running ? m_request.outputFolder : nextFolder;
    const bool merge = m_running ? m_merging : !nextMergeExtension.isEmpty();
    const QString mergeExtension = m_running ? m_request.mergeFormat.V_Extend : nextMergeExtension;
    QString merged = m_running ? m_mergeOutput : QString();
    QSet<QString> ahead;
    auto name = [&](const RunTask& task) {
        const ConvertTask& record = task.m_record;
        if (merge) {
            if (merged.isEmpty())
                merged = m_outputs.preview(folder, record.name(), mergeExtension, m_running);
            return merged;
        }
        const QString path =
            m_outputs.preview(folder, record.name(), record.target().V_Extend, m_running, ahead);
        ahead.insert(path);
        return path;
    };

    QHash<const RunTask*, QString> planned;
    const QList<TaskPointer>& order = m_running ? m_tasks : m_queue;
    // A merge under way is named after the item it is at, or took a name.
    for (int i = m_running && m_merging ? qMax(0, m_mergeIndex) : 0; i < order.size(); ++i) {
        const RunTask& task = *order.at(i);
        // A task past its turn has its name, or will be given one when a
        // release or a new reading of its source tells (no plan says which).
        if (m_running && !m_merging && (task.m_state.stage != Stage::Waiting || isOpening(task)))
            continue;
        planned.insert(&task, name(task));
        if (&task == last)
            return planned;
    }
    if (last)
        planned.insert(last, name(*last));
    return planned;
}

bool RunQueue::convert(const RunRequest& request, const QList<TaskPointer>& tasks)
{
    // A run holds its tasks' jobs, names and merge job until it ends or is
    // cancelled: a second start would let go of them while in use.
    if (m_running)
        return false;
    m_request = request;
    ++m_generation;
    m_endPending = false;
    m_outputs.clear();
    m_holders.clear();
    m_tasks = tasks;
    m_running = true;
    m_merging = request.merge;
    m_mergeIndex = 0;
    m_mergeItem = nullptr;
    m_mergeJoined = 0;
    m_mergeFailed = 0;
    m_mergeOutput.clear();
    m_mergeCategory.clear();
    for (const TaskPointer& task : tasks)
        wait(*task);
    if (m_merging)
        mergeCurrent();
    else
        fillSlots();
    return true;
}

void RunQueue::join(const TaskPointer& task)
{
    if (!m_running || !task || m_tasks.contains(task))
        return;
    m_tasks.append(task);
}

void RunQueue::leave(RunTask& task)
{
    int index = -1;
    for (int i = 0; i < m_tasks.size() && index < 0; ++i) {
        if (m_tasks.at(i).get() == &task)
            index = i;
    }
    if (index < 0)
        return;
    if (m_merging) {
        // The merge walks the list by index: keep it on the item it works on.
        const RunSchedule::MergePosition merge = RunSchedule::afterRemoval(m_mergeIndex, index);
        m_mergeIndex = merge.index;
        if (merge.removedCurrent)
            m_mergeItem = nullptr;
    }
    task.m_poll.stop();
    task.job().abandonOpen();
    m_naming.removeAll(&task);
    if (!m_request.merge)
        letGo(task);
    m_holders.removeAll(&task);
    m_tasks.removeAt(index);
}

void RunQueue::letGo(RunTask& task)
{
    if (!task.job().converter() || task.m_state.stage == Stage::Finished)
        return;
    // The engine may have finished since the last poll: that output is
    // whole, listed and kept.
    const ConvertJob::Poll poll = task.job().poll();
    if (poll.ended && poll.error == 0) {
        written(task, poll);
        task.job().releaseLater();
        return;
    }
    releaseUnseen(task);
}

void RunQueue::releaseUnseen(RunTask& task)
{
    // Not seen whole, yet the job may still finish before its release comes
    // round: the engine writes the trailer before it says the job completed,
    // and the release waits behind the opener thread's other work. The
    // release keeps a whole output and deletes any other, so a file left
    // after it is whole, and is listed from there (a closing program waits
    // for the opener thread, not for its event loop).
    // Until the release tells, its output's name is handed to no one: a
    // task that would get it waits for that word (namesDecided).
    const QString output = task.m_record.outputPath();
    const QString history = m_request.historyPath;
    const QString category = task.m_record.itemName();
    auto kept = std::make_shared<bool>(false);
    m_outputs.undecided(output);
    const QPointer<RunQueue> self(this);
    task.job().releaseLater(
        [output, history, category, kept] {
            *kept = !output.isEmpty() && QFileInfo::exists(output);
            if (*kept && !history.isEmpty())
                HistoryFile::appendLater(history, category, output);
        },
        [self, output, kept] {
            if (!self)
                return;
            self->m_outputs.decided(output);
            if (*kept)
                emit self->usage(11623, QString());
            self->namesDecided();
        });
}

void RunQueue::namesDecided()
{
    // Each asks for its name again: a kept file now numbers it past itself,
    // a deleted one leaves it free.
    const QList<QPointer<RunTask>> naming = std::move(m_naming);
    m_naming.clear();
    for (const QPointer<RunTask>& task : naming) {
        if (task && waitsForStart(*task))
            start(*task);
    }
    if (m_mergeNaming) {
        m_mergeNaming = false;
        if (m_running && m_merging)
            mergeCurrent();
    }
}

bool RunQueue::waitsForStart(const RunTask& task) const
{
    return m_running && !m_merging && m_holders.contains(const_cast<RunTask*>(&task))
        && task.m_state.stage == Stage::Waiting && !task.job().isOpening() && !task.job().converter();
}

void RunQueue::readAgain(RunTask& task)
{
    m_reading.append(&task);
    const QString path = task.m_record.path();
    // The row's picture of the source is made with its facts, from the
    // same reading.
    const uint32_t width = uint32_t(qMax(0, m_request.picture.width()));
    const uint32_t height = uint32_t(qMax(0, m_request.picture.height()));
    auto facts = std::make_shared<SourceFacts>();
    const std::shared_ptr<SourceProbe::Cancel> cancel = m_readCancel;
    const QPointer<RunQueue> self(this);
    const QPointer<RunTask> reading(&task);
    // On the opener thread, ahead of every open handed over after it.
    Opener::runThenHandBack([path, width, height, facts,
                             cancel] { *facts = SourceProbe::probe(path, width, height, cancel.get()); },
                            [self, reading, facts] {
                                if (self)
                                    self->sourceRead(reading, *facts);
                            });
}

void RunQueue::sourceRead(const QPointer<RunTask>& task, const SourceFacts& facts)
{
    m_reading.removeAll(task);
    if (!task)
        return;
    task->m_record.takeChangedFacts(facts);
    task->m_picture.pixels = facts.thumbnail;
    task->m_picture.width = facts.thumbnailWidth;
    task->m_picture.height = facts.thumbnailHeight;
    announce(*task, RunTask::Change::SourceRead);
    // The job opens on the facts just read, even should the file have
    // changed again since (a recording still being written would be read
    // for ever): it writes, and is judged by, what was read.
    if (waitsForStart(*task))
        openJob(*task, false);
    if (m_mergeReading) {
        m_mergeReading = false;
        if (m_running && m_merging) {
            const bool current = m_mergeIndex >= 0 && m_mergeIndex < m_tasks.size()
                && m_tasks.at(m_mergeIndex).get() == task.data();
            if (current)
                mergeAdd(*task, false);
            else
                mergeCurrent();
        }
    }
}

void RunQueue::fillSlots()
{
    if (!m_running || m_merging)
        return;
    while (m_holders.size() < RunSchedule::kSlots) {
        QVector<RunSchedule::Task> tasks;
        tasks.reserve(m_tasks.size());
        for (const TaskPointer& task : qAsConst(m_tasks))
            tasks.append({task->m_state.stage == Stage::Waiting, m_holders.contains(task.get())});
        const int index = RunSchedule::nextTask(tasks);
        if (index < 0)
            break;
        RunTask* next = m_tasks.at(index).get();
        start(*next);
        m_holders.append(next);
    }
}

bool RunQueue::ended() const
{
    QVector<Stage> stages;
    stages.reserve(m_tasks.size());
    for (const TaskPointer& task : m_tasks)
        stages.append(task->m_state.stage);
    return RunSchedule::runEnded(stages);
}

void RunQueue::check()
{
    if (!m_running)
        return;
    if (!ended()) {
        fillSlots();
        return;
    }
    if (m_endPending)
        return;
    // Delivered through the event loop: whatever shows the end (a modal
    // dialog) never runs inside the poll or removal that ended the run.
    m_endPending = true;
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_endPending = false;
        if (m_running && ended())
            emit runEnded();
    });
}

void RunQueue::cancel()
{
    m_running = false;
    m_endPending = false;
    ++m_generation;
    for (const TaskPointer& task : qAsConst(m_tasks)) {
        if (task->m_state.stage != Stage::Idle)
            recover(*task);
    }
    m_tasks.clear();
    m_holders.clear();
    m_naming.clear();
    m_mergeNaming = false;
    m_mergeReading = false;
    m_mergePoll.stop();
    if (m_merge) {
        // A merge cancelled (or its window closed) before its file was
        // whole leaves no file: the merger is let go of unclosed, which
        // deletes what it wrote.
        m_merge->release();
        m_merge.reset();
    }
    m_mergeIndex = 0;
    m_mergeItem = nullptr;
    m_merging = false;
    m_mergeOutput.clear();
    m_mergeCategory.clear();
    // The run's threads have freed their buffers into the allocator's arenas:
    // hand that memory back once the jobs are released.
    Opener::run([] { FreeMemory::giveBack(); });
}

bool RunQueue::isOpening(const RunTask& task) const
{
    return task.job().isOpening() || m_naming.contains(const_cast<RunTask*>(&task))
        || m_reading.contains(const_cast<RunTask*>(&task))
        || (m_mergeItem == &task && m_merge && m_merge->isBusy());
}

// ---- One task ----------------------------------------------------------------------

void RunQueue::wait(RunTask& task)
{
    RunState& state = task.m_state;
    state.stage = Stage::Waiting;
    state.percent = 0.0f;
    state.doneUs = 0;
    state.lengthKnown = true;
    describeProgress(state);
    state.failed = false;
    state.failure.clear();
    state.endedEarly.clear();
    task.m_startTold = false;
    announce(task, RunTask::Change::Waiting);
}

void RunQueue::start(RunTask& task)
{
    // A source changed on disk since it was last read (replaced, or still
    // being written) is read again as its job is about to open, however
    // long it waited for its slot: what was read at the add or at Convert
    // no longer holds.
    if (!m_reading.contains(&task) && task.m_record.changedOnDisk())
        readAgain(task);
    // Started once its source has been read again.
    if (m_reading.contains(&task))
        return;
    openJob(task, true);
}

void RunQueue::tellStart(RunTask& task, const QString& container)
{
    if (task.m_startTold)
        return;
    task.m_startTold = true;
    emit usage(11621, RunOutputs::startEventText(task.m_record.path(), container));
}

void RunQueue::openJob(RunTask& task, bool checkSource)
{
    ConvertTask& record = task.m_record;
    const QString output = m_outputs.take(m_request.outputFolder, record.name(), record.target().V_Extend);
    if (output.isEmpty()) {
        // Its name waits for a release to tell whether the file there stays.
        if (!m_naming.contains(&task))
            m_naming.append(&task);
        return;
    }
    record.setOutputPath(output);
    tellStart(task, record.target().V_Format);

    // A merge run adds the task to its merge job instead.
    if (m_request.merge)
        return;
    const QPointer<RunQueue> self(this);
    RunTask* opening = &task;
    task.job().open(
        record, output,
        [self, opening] {
            if (self)
                self->opened(*opening);
        },
        checkSource);
}

void RunQueue::opened(RunTask& task)
{
    ConvertJob& job = task.job();
    if (job.sourceChanged()) {
        // It changed while its open waited behind other work: read again,
        // then opened under the same name on what was read.
        job.releaseLater();
        m_outputs.giveBack(task.m_record.outputPath());
        readAgain(task);
        return;
    }
    if (!job.created()) {
        fail(task, rowText("The converter could not be created."));
        return;
    }
    if (!job.isOpen()) {
        fail(task, ConvertJob::failureReason(job.openError(), task.m_record));
        return;
    }
    // A taken name gave the output a number: the row names the real file.
    announce(task, RunTask::Change::Opened);
    if (job.start()) {
        showConverting(task);
        task.m_poll.start(kPollMs);
        return;
    }
    // Not started: held paused so that the person may try again; a job
    // that takes neither can only fail.
    park(task);
    if (task.m_state.stage != Stage::Paused)
        fail(task, ConvertJob::failureReason(job.error(), task.m_record));
}

void RunQueue::pause(RunTask& task)
{
    RunState& state = task.m_state;
    if (state.stage == Stage::Paused) {
        resume(task);
    } else if (state.stage == Stage::Converting) {
        park(task);
    }
    if (!m_running || m_merging)
        return;
    if (state.stage == Stage::Paused) {
        if (m_holders.removeOne(&task))
            fillSlots();
        return;
    }
    // A refused pause or resume leaves the stage as it was: a task keeps its
    // one slot.
    if (state.stage != Stage::Converting || m_holders.contains(&task))
        return;
    QVector<Stage> holders;
    holders.reserve(m_holders.size());
    for (const RunTask* holder : qAsConst(m_holders))
        holders.append(holder->m_state.stage);
    const int yielding = RunSchedule::yieldingHolder(holders);
    if (yielding >= 0)
        park(*m_holders.takeAt(yielding));
    m_holders.append(&task);
}

void RunQueue::park(RunTask& task)
{
    if (!task.job().pause())
        return;
    task.m_state.stage = Stage::Paused;
    task.m_poll.stop();
    announce(task, RunTask::Change::Paused);
}

void RunQueue::resume(RunTask& task)
{
    if (!task.job().start())
        return;
    task.m_state.stage = Stage::Converting;
    task.m_poll.start(kPollMs);
    announce(task, RunTask::Change::Resumed);
}

void RunQueue::finish(RunTask& task)
{
    if (!task.job().converter())
        return;
    // The job has ended: freeing its encoders can take tens of milliseconds,
    // which the window does not wait for.
    task.job().releaseLater();
    task.m_state.stage = Stage::Finished;
    task.m_poll.stop();
    announce(task, RunTask::Change::Finished);
}

void RunQueue::poll(RunTask& task)
{
    const ConvertJob::Poll poll = task.job().poll();
    RunState& state = task.m_state;
    ++state.ticks;
    if (poll.ended) {
        jobEnded(task, poll);
        return;
    }
    takeProgress(task, poll);
    announce(task, RunTask::Change::Progress);
    progressShown(task);
}

void RunQueue::takeProgress(RunTask& task, const ConvertJob::Poll& poll)
{
    RunState& state = task.m_state;
    // A source past the length its header stated is measured by nothing
    // until its job ends: it shows how far it has come, as one that states
    // no length does.
    state.lengthKnown = poll.lengthUs > 0 && !task.m_record.pastStatedLength(poll.doneUs);
    state.percent = state.lengthKnown ? poll.percent : 0.0f;
    state.doneUs = poll.doneUs;
    describeProgress(state);
}

void RunQueue::describeProgress(RunState& state)
{
    {
        // The estimate of the time left, as the row's diagnostics have it.
        const float p = state.percent;
        const double elapsed = state.ticks * 0.5;
        const float left = p > 0.0f ? float((100.0 / double(p)) * elapsed - elapsed) : 0.0f;
        qCDebug(lcConvert) << "retiantime = " << left << "   " << state.ticks;
    }
    if (!state.lengthKnown) {
        state.progressText = getTime(state.doneUs);
        state.timeLeftText = rowText("Remainning:--:--:--");
        return;
    }
    const float p = state.percent;
    const double elapsed = state.ticks * 0.5;
    const double remaining = p > 0.0f ? (100.0 / double(p)) * elapsed - elapsed : -1.0;
    if (remaining >= 0.0 && remaining < 86400.0)
        state.timeLeftText =
            rowText("Remainning:%1").arg(getTime(static_cast<unsigned long long>(remaining * 1000000.0)));
    else
        state.timeLeftText = rowText("Remainning:--:--:--");
    state.progressText = QString::number(double(p), 'f', 1) + "%";
}

void RunQueue::learnLength(RunTask& task, const ConvertJob::Poll& poll)
{
    if (task.m_record.learnLength(poll.wholeUs))
        announce(task, RunTask::Change::LengthFound);
}

void RunQueue::watch(RunTask& task)
{
    if (task.m_state.stage == Stage::Converting && task.job().converter())
        task.m_poll.start(kPollMs);
}

void RunQueue::jobEnded(RunTask& task, const ConvertJob::Poll& poll)
{
    if (poll.error != 0) {
        fail(task, ConvertJob::failureReason(poll.error, task.m_record));
        return;
    }
    written(task, poll);
    finish(task);
    ended(task);
}

void RunQueue::written(RunTask& task, const ConvertJob::Poll& poll)
{
    RunState& state = task.m_state;
    // A source that ends before its probed length is written as far as it
    // goes; the task says how far, and the run does not count it as clean.
    if (poll.endedEarly())
        state.endedEarly = endedEarlyText(poll);
    learnLength(task, poll);
    emit usage(11623, QString());
    // The job gave its written length: the row ends at 100 % whatever its
    // last poll showed.
    state.percent = 100.0f;
    state.lengthKnown = true;
    describeProgress(state);
    // Listed once written whole, straight from here: a failed task, or a
    // cancelled or removed one whose output was partial, leaves no entry.
    appendHistory(task.m_record.itemName(), task.m_record.outputPath());
    announce(task, RunTask::Change::Written);
    progressShown(task);
}

void RunQueue::appendHistory(const QString& category, const QString& path)
{
    // Saved in the background: another copy of the program may hold the file.
    if (!m_request.historyPath.isEmpty())
        HistoryFile::appendLater(m_request.historyPath, category, path);
}

void RunQueue::fail(RunTask& task, const QString& detail)
{
    task.job().releaseLater();
    task.m_poll.stop();
    RunState& state = task.m_state;
    state.stage = Stage::Finished;
    state.failed = true;
    state.failure = detail;
    state.showsProgress = false;
    state.ticks = 0;
    announce(task, RunTask::Change::Failed);
    ended(task);
}

void RunQueue::ended(RunTask& task)
{
    m_holders.removeOne(&task);
    announce(task, RunTask::Change::Ended);
    check();
}

void RunQueue::setFailed(RunTask& task, const QString& detail)
{
    RunState& state = task.m_state;
    state.failed = true;
    state.failure = detail;
    // A percentage would be drawn over the failure text.
    state.showsProgress = false;
    state.ticks = 0;
    announce(task, RunTask::Change::FailureShown);
}

void RunQueue::clearFailure(RunTask& task)
{
    RunState& state = task.m_state;
    if (!state.failed)
        return;
    state.failed = false;
    state.failure.clear();
    announce(task, RunTask::Change::FailureCleared);
}

void RunQueue::setProgress(RunTask& task, float percent)
{
    ++task.m_state.ticks;
    task.m_state.percent = percent;
    if (percent >= 100.0f)
        task.m_state.lengthKnown = true;
    describeProgress(task.m_state);
    announce(task, RunTask::Change::Progress);
    progressShown(task);
}

void RunQueue::showConverting(RunTask& task)
{
    task.m_state.stage = Stage::Converting;
    task.m_state.showsProgress = true;
    announce(task, RunTask::Change::Started);
}

void RunQueue::showProgress(RunTask& task, bool shown) { task.m_state.showsProgress = shown; }

void RunQueue::progressShown(RunTask& task)
{
    RunState& state = task.m_state;
    if (state.showsProgress && state.percent >= 100.0f) {
        state.showsProgress = false;
        state.ticks = 0;
    }
}

void RunQueue::recover(RunTask& task)
{
    task.job().abandonOpen();
    RunState& state = task.m_state;
    // Freeing a job's encoders takes tens of milliseconds: a cancel of five
    // jobs does not wait for them.
    if (!m_request.merge)
        letGo(task);
    task.m_poll.stop();
    state.stage = Stage::Idle;
    state.showsProgress = false;
    state.beingMerged = false;
    state.percent = 0.0f;
    state.ticks = 0;
    announce(task, RunTask::Change::Recovered);
}

// ---- The merge -----------------------------------------------------------------------

void RunQueue::deferMergeNext()
{
    // A skipped item hands over through the event loop: a queue of failing
    // items never recurses, and a run never ends inside its own start.
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation && m_running && m_merging)
            mergeNext();
    });
}

void RunQueue::mergeCurrent()
{
    if (m_mergeIndex < 0 || m_mergeIndex >= m_tasks.size()) {
        deferMergeNext();
        return;
    }
    RunTask& item = *m_tasks.at(m_mergeIndex);
    // Each item's source is judged as the merge reads it, as a task's is
    // as its job opens.
    if (!m_reading.contains(&item) && item.m_record.changedOnDisk())
        readAgain(item);
    if (m_reading.contains(&item)) {
        // Added once its source has been read again.
        m_mergeReading = true;
        return;
    }
    mergeAdd(item, true);
}

void RunQueue::mergeAdd(RunTask& item, bool checkSource)
{
    const ConvertTask& record = item.m_record;
    const Convertinfo& format = m_request.mergeFormat;
    const QString output = m_outputs.choose(m_request.outputFolder, record.name(), format.V_Extend);
    if (output.isEmpty()) {
        // Its name waits for a release to tell whether the file there stays.
        m_mergeNaming = true;
        return;
    }
    m_mergeItem = &item;
    item.m_state.beingMerged = true;
    item.m_state.showsProgress = true;
    announce(item, RunTask::Change::MergeItem);

    tellStart(item, format.V_Format);
    if (!m_merge)
        m_merge = std::make_unique<MergeJob>();
    const QString category = record.itemName();
    // The merge job is this queue's: its answer never outlives the queue.
    m_merge->add(
        record, format, output, [this, output, category] { mergeAdded(output, category); }, checkSource);
}

void RunQueue::mergeAdded(const QString& output, const QString& category)
{
    // Null when the item left the queue while it was being added.
    RunTask* item = m_mergeItem;
    if (m_merge->sourceChanged()) {
        // It changed while its add waited behind other work: read again,
        // then added on what was read.
        if (!item) {
            deferMergeNext();
            return;
        }
        readAgain(*item);
        m_mergeReading = true;
        return;
    }
    if (m_merge->openedNow()) {
        m_outputs.handOut(output);
        if (item)
            item->m_record.setOutputPath(output);
        m_mergeOutput = output;
        m_mergeCategory = category;
    }
    if (m_merge->added()) {
        if (!m_mergePoll.isActive())
            m_mergePoll.start();
        return;
    }
    ++m_mergeFailed;
    if (item)
        setFailed(*item,
                  m_merge->created()
                      ? ConvertJob::failureReason(m_merge->error(), item->m_record.path(), output)
                      : QCoreApplication::translate("ScrollAreaforBar", "The merger could not be created."));
    if (m_mergeJoined == 0)
        mergeStartOver();
    deferMergeNext();
}

void RunQueue::mergeStartOver()
{
    // Only an opened merger: one that could not open fails every item.
    if (!m_merge || m_mergeOutput.isEmpty())
        return;
    // The file holds nothing yet (the engine drops what a failed item wrote
    // before any other joined), but bears the failed item's name: it goes,
    // and the next item opens a merger on its own name. Its name is free
    // again once the release has deleted the file, before any later open.
    m_merge->release();
    m_merge.reset();
    const QString output = m_mergeOutput;
    m_outputs.withdraw(output);
    const QPointer<RunQueue> self(this);
    Opener::runThenHandBack([] {},
                            [self, output] {
                                if (self)
                                    self->m_outputs.gone(output);
                            });
    for (const TaskPointer& task : qAsConst(m_tasks)) {
        if (task->m_record.outputPath() == output)
            task->m_record.setOutputPath(QString());
    }
    m_mergeOutput.clear();
    m_mergeCategory.clear();
}

void RunQueue::mergeNext()
{
    ++m_mergeIndex;
    if (m_mergeIndex < m_tasks.size()) {
        mergeCurrent();
        return;
    }
    m_mergePoll.stop();
    // The merge ends once its file is whole.
    const int joined = m_mergeJoined;
    const int failed = m_mergeFailed;
    if (!m_merge) {
        emit mergeEnded(joined, failed);
        return;
    }
    m_merge->close([this, joined, failed] { mergeClosed(joined, failed); });
}

void RunQueue::mergeClosed(int joined, int failed)
{
    // The merged file is listed once it is whole, never while it is written.
    if (joined > 0 && QFileInfo::exists(m_mergeOutput))
        appendHistory(m_mergeCategory, m_mergeOutput);
    emit mergeEnded(joined, failed);
}

void RunQueue::pollMerge()
{
    if (!m_merging || !m_merge || !m_merge->created() || m_merge->isBusy() || m_merge->isClosed())
        return;
    // Only the item being merged shows the progress; one that left the
    // queue leaves it unshown.
    RunTask* item = m_mergeItem;
    const ConvertJob::Poll poll = m_merge->poll();
    if (!poll.ended) {
        if (item) {
            ++item->m_state.ticks;
            takeProgress(*item, poll);
            announce(*item, RunTask::Change::Progress);
            progressShown(*item);
        }
        return;
    }
    m_mergePoll.stop();
    if (poll.error != 0) {
        ++m_mergeFailed;
        if (item) {
            const QString& output = item->m_record.outputPath();
            setFailed(*item,
                      ConvertJob::failureReason(poll.error, item->m_record.path(),
                                                output.isEmpty() ? m_request.outputFolder + "/" : output));
        }
        if (m_mergeJoined == 0)
            mergeStartOver();
    } else {
        ++m_mergeJoined;
        emit usage(11623, QString());
        if (item) {
            // A source that ends early is written as far as it goes and the
            // next item follows on; its row says how far, as outside a merge.
            if (poll.endedEarly())
                item->m_state.endedEarly = endedEarlyText(poll);
            learnLength(*item, poll);
            setProgress(*item, 100.0f);
        }
    }
    mergeNext();
}

#include "moc_RunQueue.cpp"
