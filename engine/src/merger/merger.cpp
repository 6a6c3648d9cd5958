/*
 * Joins queued sources into one output on a single worker thread that runs each item through one
 * shared TranscodeJob. open resolves the container and creates the file, start launches the
 * worker, and each addTask probes its source outside the lock, fixes the output plan from the
 * first item that resolves, then queues the item. run takes items in order, runs them unlocked,
 * and hands each result to itemEnded, which updates the fields the application polls. close lets
 * the worker finish the output and keeps it only on success; release aborts and removes it. Every
 * shared field is guarded by m_mutex.
 */
#include "merger/merger.h"

#include "converter/converter.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/priority.h"
#include "media/stream_time.h"
#include "orvalta.h"

#include <algorithm>

namespace orv {

Merger::~Merger() { release(); }

// A second open fails with ORV_E_STATE; m_openPlan keeps the plan from before any item so a failed
// first item can restore it.
bool Merger::open(const std::string& dst, const char* container, const ConfigStore& output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened) {
        m_fatalError = ORV_E_STATE;
        return false;
    }
    m_output = output;
    int err = resolveContainer(m_output.enc, container, dst, m_plan);
    if (!err)
        err = createExclusive(dst);
    if (err) {
        m_fatalError = err;
        return false;
    }
    m_openPlan = m_plan;
    m_opened = true;
    m_fatalError = ORV_OK;
    return true;
}

bool Merger::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened || m_closing || m_closed)
        return false;
    // The worker is created once; later calls only report success.
    if (!m_started) {
        m_started = true;
        m_worker = std::thread([this] { run(); });
    }
    return true;
}

bool Merger::addTask(const std::string& src, uint64_t beginUs, uint64_t lengthUs,
                     const ConfigStore& itemConfig)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_opened || m_closing || m_closed || m_fatalError)
        return false;
    lock.unlock();

    // probing runs unlocked: the worker may be busy with the previous item
    JobItem item;
    uint64_t duration = 0;
    int err = prepareItem(src, itemConfig, item, duration);
    if (!err && !setItemSpan(item, duration, beginUs, lengthUs))
        err = ORV_E_INPUT;
    if (!err && item.videoStream < 0 && item.audioStream < 0) {
        logf(LogError, "\"%s\" has neither picture nor sound", src.c_str());
        err = ORV_E_NOSTREAM;
    }
    // an item's stream left out by its own settings is filled like a missing one
    if (itemConfig.enc.videoCodec == -1)
        item.videoStream = -1;
    if (itemConfig.enc.audioCodec == -1)
        item.audioStream = -1;

    lock.lock();
    // The plan is resolved into a copy, so a failing resolve leaves m_plan as it was and the next
    // item tries again.
    if (!err && !m_planResolved) {
        // the output keeps every kind its settings name; zeros are taken
        // from the first item where it has the stream, else from defaults
        OutputPlan plan = m_plan;
        err = resolveParameters(m_output.enc, *item.input, item.videoStream, item.audioStream, plan,
                                MissingKinds::Keep);
        if (!err) {
            m_plan = plan;
            m_planResolved = true;
            m_job = std::make_unique<TranscodeJob>(m_plan);
        }
    }
    // Each item gets its own layer stack at the output's frame size.
    if (!err && m_plan.hasVideo()) {
        auto stack = std::make_shared<LayerStack>();
        stack->setRenderBudget(kConversionSubtitleBudgetMs, LayerStack::BudgetClock::RenderCpu);
        err = stack->open(item.proc.layers, m_plan.width, m_plan.height);
        if (!err)
            item.layers = stack;
    }
    // A failed item sets only m_itemError, not m_fatalError, so later addTask calls are still
    // accepted.
    if (err) {
        m_itemError = err;
        return false;
    }
    // Streams the output lacks are dropped from the item, so it never feeds a kind the job did not
    // set up.
    if (!m_plan.hasVideo())
        item.videoStream = -1;
    if (!m_plan.hasAudio())
        item.audioStream = -1;
    item.exactLength = true;
    // reset before returning, so the next poll never sees the last item's end
    m_itemLength = uint64_t(item.lengthUs);
    m_itemToEnd = item.toEnd;
    m_itemCompleted = false;
    m_itemError = 0;
    m_itemProgress = 0;
    m_itemConverted = 0;
    m_pending.push_back(std::move(item));
    m_cv.notify_all();
    return true;
}

void Merger::run()
{
    lowerThreadPriority();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        // Closing wins over pending items: the loop breaks and the queue is cleared below without
        // running them.
        m_cv.wait(lock, [&] { return m_closing || !m_pending.empty(); });
        if (m_closing)
            break;
        JobItem item = std::move(m_pending.front());
        m_pending.pop_front();
        m_itemRunning = true;
        // The raw pointer is taken under the lock because itemEnded may replace m_job, and runItem
        // runs unlocked so polls and close are not held up.
        TranscodeJob* job = m_job.get();
        lock.unlock();
        // An exception from runItem leaves the item failed with ORV_E_INTERNAL.
        int err = ORV_E_INTERNAL;
        try {
            err = job->runItem(item);
        } catch (const std::exception& e) {
            logf(LogError, "internal error: %s", e.what());
        }
        // whatever a failed item wrote after others stays, its streams
        // brought level (m_joined is the worker's own)
        const bool failed = err && err != ORV_E_STATE && !job->aborted() && !job->fatal();
        // evenEnds is called only when at least one earlier item was written; otherwise itemEnded
        // starts the output again.
        const int evened = failed && m_joined > 0 ? job->evenEnds() : ORV_OK;
        item.layers.reset();
        lock.lock();
        if (evened && !m_fatalError)
            m_fatalError = evened;
        m_itemRunning = false;
        // A fatal job with no item error still counts as a write failure.
        if (job->fatal() && !m_fatalError)
            m_fatalError = err ? err : ORV_E_WRITE;
        itemEnded(item, err);
        item.input.reset();
        m_cv.notify_all();
    }
    m_pending.clear();
    // The output is finished only if the job took input and nothing fatal happened; otherwise
    // ORV_E_NOSTREAM makes close remove the file.
    if (m_job && m_job->hasInput() && !m_fatalError) {
        TranscodeJob* job = m_job.get();
        lock.unlock();
        int err = ORV_E_INTERNAL;
        try {
            err = job->finish();
        } catch (const std::exception& e) {
            logf(LogError, "internal error: %s", e.what());
        }
        lock.lock();
        m_finishError = err;
    } else {
        m_finishError = ORV_E_NOSTREAM;
    }
    m_finished = true;
    m_cv.notify_all();
}

void Merger::itemEnded(JobItem& item, int err)
{
    ItemOutcome outcome;
    if (!err) {
        ++m_joined;
        outcome = itemOutcome(m_plan, item, m_job->lastItem());
        if (outcome.convertedUs < outcome.wholeUs && !m_closing)
            logf(LogWarning, "\"%s\" ended after %.1f s of %.1f s", item.input->path().c_str(),
                 double(outcome.convertedUs) / 1e6, double(outcome.wholeUs) / 1e6);
    } else if (err != ORV_E_STATE && !m_job->aborted()) {
        logf(LogError, "merge item failed: %s", errorText(err));
        // The output is started again only while no item has been written.
        if (m_joined == 0 && !m_fatalError) {
            // Nothing but this item's remains written: the output starts
            // again, its size and rates from the next item, not this one.
            m_job->closeOutput();
            m_job.reset();
            // With nothing queued, the plan goes back to what open resolved, so the next addTask
            // resolves it afresh; with items queued, a new job reuses m_plan as it stands.
            if (m_pending.empty()) {
                m_plan = m_openPlan;
                m_planResolved = false;
            } else {
                m_job = std::make_unique<TranscodeJob>(m_plan);
            }
        }
    }
    // The poll fields are set only when no item is queued behind, because addTask already reset
    // them for that item; writing this item's end would show it as the next one's.
    if (m_pending.empty()) {
        m_itemError = err;
        m_itemCompleted = true;
        if (!err)
            m_itemLength = uint64_t(outcome.wholeUs);
        m_itemProgress = m_itemLength;
        m_itemConverted = uint64_t(outcome.convertedUs);
    }
}

bool Merger::isCompleted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed || m_itemCompleted;
}

uint64_t Merger::duration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // an item that holds more than its header states is as long as it goes;
    // one that states none stays unknown until it has ended
    if (m_itemCompleted)
        return m_itemLength;
    return lengthUs(lengthSoFar(m_itemToEnd, int64_t(m_itemLength), int64_t(m_itemProgress)));
}

uint64_t Merger::convertTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_itemCompleted)
        return m_itemLength;
    // Before an item runs, or without a job, the last stored progress is given.
    if (!m_itemRunning || !m_job)
        return m_itemProgress;
    Merger* self = const_cast<Merger*>(this);
    const uint64_t done = uint64_t(m_job->itemDoneUs());
    // Progress is capped at the item's length unless it runs to its end, and the max keeps it from
    // going back; const_cast updates that cache under the lock.
    const uint64_t now = m_itemToEnd ? done : std::min(done, m_itemLength);
    self->m_itemProgress = std::max(m_itemProgress, now);
    return m_itemProgress;
}

uint64_t Merger::convertedDuration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_itemCompleted && !m_itemError ? m_itemConverted : 0;
}

bool Merger::close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_opened || m_closed)
        return false;
    m_closing = true;
    // stopItem ends the current item early; the worker then leaves its loop and finishes the
    // output.
    if (m_job)
        m_job->stopItem();
    m_cv.notify_all();
    std::thread worker = std::move(m_worker);
    const bool started = m_started;
    lock.unlock();
    if (worker.joinable())
        worker.join();
    lock.lock();
    // A merger never started has no output, so the file is removed.
    if (!started)
        m_finishError = ORV_E_NOSTREAM;
    if (m_job && !m_finished && started)
        m_finishError = ORV_E_WRITE;
    const bool ok = m_finishError == ORV_OK;
    // On any failure the output is closed and its file removed, and the failure becomes the fatal
    // error if none was set.
    if (!ok) {
        if (m_job)
            m_job->closeOutput();
        removeFile(m_plan.path);
        if (!m_fatalError)
            m_fatalError = m_finishError;
    }
    m_job.reset();
    m_closed = true;
    return ok;
}

// Unlike close, the job is aborted, and the file is removed unless close already decided its fate.
void Merger::release()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    const bool wasClosed = m_closed;
    m_closing = true;
    if (m_job)
        m_job->abort();
    m_cv.notify_all();
    std::thread worker = std::move(m_worker);
    lock.unlock();
    if (worker.joinable())
        worker.join();
    lock.lock();
    m_job.reset();
    if (!wasClosed)
        removeFile(m_plan.path);
    m_pending.clear();
    m_opened = false;
    m_closed = true;
}

void Merger::setInternalError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fatalError = ORV_E_INTERNAL;
}

int Merger::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An item's error is reported before a fatal one.
    return m_itemError ? m_itemError : m_fatalError;
}

} // namespace orv
