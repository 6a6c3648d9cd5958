/*
 * Prepares one conversion under a mutex and runs it on a worker thread. open builds every piece
 * aside: the output plan, the input item, the encoding parameters, the layers, the span and an
 * exclusively created output file. Members change only when all of these succeed. start creates
 * the TranscodeJob and the thread that executes run. pause and a later start toggle that job, and
 * duration and convertTime poll it. run publishes the outcome through atomics and frees the
 * encoders and the input. release aborts and joins the job, deletes an output that did not succeed
 * and returns to Created, though open stays refused.
 */
#include "converter/converter.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/priority.h"
#include "job/video_stage.h"
#include "media/stream_time.h"
#include "orvalta.h"

namespace orv {

// proc.subtitleIndex counts within the program's subtitle streams and is mapped to an AVStream
// index here. A missing one turns subtitles off rather than failing. durationUs may come back 0
// for a source that states no length.
int prepareItem(const std::string& src, const ConfigStore& config, JobItem& item, uint64_t& durationUs,
                const std::atomic<bool>* stop)
{
    // Shared, because the item keeps it and run drops its reference once the job ends.
    auto input = std::make_shared<InputFile>();
    const int err = input->open(src, stop);
    if (err)
        return err;
    const ProcessingSettings& proc = config.proc;
    const Program& prog = input->program(proc.program);
    item.input = input;
    item.proc = proc;
    item.videoStream = input->bestStream(prog, AVMEDIA_TYPE_VIDEO);
    item.audioStream = input->audioStream(prog, proc.audioIndex);

    LayerSettings& layers = item.proc.layers;
    // Both borders are switched off for a conversion, whatever the config holds.
    layers.textBorder = layers.imageBorder = false;
    if (layers.subSource == SubtitleSource::Stream) {
        if (const int stream = prog.subtitleAt(proc.subtitleIndex); stream >= 0) {
            layers.subSourcePath = src;
            layers.subStreamIndex = stream;
        } else {
            logf(LogWarning, "subtitle stream %d does not exist in \"%s\"; none burnt in", proc.subtitleIndex,
                 src.c_str());
            layers.subSource = SubtitleSource::None;
        }
    }
    durationUs = input->durationUs();
    return ORV_OK;
}

namespace {

// Layers need the output frame size, so they open once the plan is known.
int openLayers(JobItem& item, const OutputPlan& plan)
{
    // Reset first, so a failed or audio-only open leaves no stack from an earlier call.
    item.layers.reset();
    if (!plan.hasVideo())
        return ORV_OK;
    auto stack = std::make_shared<LayerStack>();
    stack->setRenderBudget(kConversionSubtitleBudgetMs, LayerStack::BudgetClock::RenderCpu);
    const int err = stack->open(item.proc.layers, plan.width, plan.height);
    if (err)
        return err;
    item.layers = stack;
    return ORV_OK;
}

} // namespace

// Destroying a running converter therefore aborts and joins its worker and deletes an incomplete
// output.
Converter::~Converter() { release(); }

bool Converter::open(const std::string& src, const std::string& dst, const char* container,
                     const ConfigStore& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_openedOnce is never cleared, not even by release, so each Converter opens at most once.
    if (m_openedOnce) {
        // a second Open changes nothing of the first
        m_error = ORV_E_STATE;
        return false;
    }
    m_openedOnce = true;
    // everything is prepared aside and kept only on success
    ConfigStore cfg = config;
    OutputPlan plan;
    JobItem item;
    uint64_t duration = 0;
    int err = resolveContainer(cfg.enc, container, dst, plan);
    if (!err)
        err = prepareItem(src, cfg, item, duration, &m_cancelled);
    item.profilePictures = plan.hasVideo();
    item.profileSound = plan.hasAudio();
    if (!err)
        err = resolveParameters(cfg.enc, *item.input, item.videoStream, item.audioStream, plan);
    if (!err)
        err = openLayers(item, plan);
    // a source that tells no length still converts, to the end of its streams
    setItemSpan(item, duration, 0, 0);
    if (!err && duration == 0)
        logf(LogInfo, "\"%s\" does not tell its length", src.c_str());
    // Created last, so any earlier failure leaves nothing on disk. From here on, release deletes
    // the file unless run succeeded.
    if (!err)
        err = createExclusive(dst);
    if (err) {
        m_error = err;
        return false;
    }
    m_config = cfg;
    m_plan = plan;
    m_item = std::move(item);
    m_sourceDurationUs = duration;
    m_state = State::Opened;
    m_error = ORV_OK;
    return true;
}

// The span can change only between open and start. Its limits come from the duration the source
// stated.
bool Converter::setSplitTime(uint64_t beginUs, uint64_t lengthUs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Opened)
        return false;
    return setItemSpan(m_item, m_sourceDurationUs, beginUs, lengthUs);
}

// Running and Done answer true without acting, so start is safe to repeat. From Paused it resumes
// the existing job instead of starting another.
bool Converter::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_state) {
    case State::Created:
        return false;
    case State::Running:
    case State::Done:
        return true;
    case State::Paused:
        m_job->setPaused(false);
        m_state = State::Running;
        return true;
    case State::Opened:
        break;
    }
    // The thread captures this, so release must join it before the converter goes away.
    m_job = std::make_unique<TranscodeJob>(m_plan);
    m_state = State::Running;
    m_worker = std::thread([this] { run(); });
    return true;
}

bool Converter::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_state) {
    case State::Created:
    case State::Opened:
        return false;
    case State::Paused:
    case State::Done:
        return true;
    case State::Running:
        break;
    }
    // A job that finished while Running is left as it is instead of being marked Paused.
    if (m_completed)
        return true;
    m_job->setPaused(true);
    m_state = State::Paused;
    return true;
}

uint64_t Converter::duration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::Created)
        return 0;
    // After success the length the run measured replaces any stated or estimated one.
    if (m_succeeded)
        return m_wholeUs;
    // a source that holds more than its header states is as long as it goes;
    // one that states none stays unknown until it has ended
    return lengthUs(lengthSoFar(m_item.toEnd, m_item.lengthUs, m_job ? m_job->itemDoneUs() : 0));
}

// The value returned never decreases, even across concurrent callers. With lengthUs 10 s and
// itemDoneUs 10.2 s it returns 10 s. If 5.0 s was returned before and the job now reports 4.9 s,
// it returns 5.0 s.
uint64_t Converter::convertTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_succeeded)
        return m_wholeUs;
    if (!m_job)
        return 0;
    // monotonic and within the duration
    const int64_t done = m_job->itemDoneUs();
    const uint64_t now = uint64_t(m_item.toEnd ? done : std::min<int64_t>(done, m_item.lengthUs));
    uint64_t prev = m_progress.load();
    // On failure compare_exchange_weak reloads prev. The loop stops once a caller has stored a
    // value at least as large.
    while (now > prev && !m_progress.compare_exchange_weak(prev, now)) {
    }
    return std::max(now, prev);
}

void Converter::run()
{
    lowerThreadPriority();
    // Stays ORV_E_INTERNAL when runItem or finish throws, so an exception counts as a failure.
    int err = ORV_E_INTERNAL;
    try {
        err = m_job->runItem(m_item);
        if (!err)
            err = m_job->finish();
    } catch (const std::exception& e) {
        logf(LogError, "internal error: %s", e.what());
    }
    if (err) {
        // The output is closed before the file is removed.
        m_job->closeOutput();
        removeFile(m_plan.path);
        // a Release is no failure
        if (err != ORV_E_STATE && !m_job->aborted())
            logf(LogError, "conversion to \"%s\" failed: %s", m_plan.path.c_str(), errorText(err));
        m_error = err;
    } else {
        // what the output holds of the source
        const ItemOutcome outcome = itemOutcome(m_plan, m_item, m_job->lastItem());
        if (outcome.convertedUs < outcome.wholeUs)
            logf(LogWarning, "\"%s\" ended after %.1f s of %.1f s", m_item.input->path().c_str(),
                 outcome.convertedUs / 1e6, outcome.wholeUs / 1e6);
        // Outcome fields are stored before m_succeeded, so duration and convertTime never see the
        // flag without m_wholeUs.
        m_convertedUs = uint64_t(outcome.convertedUs);
        m_wholeUs = uint64_t(outcome.wholeUs);
        m_succeeded = true;
    }
    // Freed as the job ends, not when the caller gets round to Release:
    // a queue of jobs would otherwise hold the encoders of finished ones.
    m_job->releaseOutput();
    m_item.layers.reset();
    m_item.input.reset();
    // Set last, so a caller polling isCompleted finds the error or outcome already stored.
    m_completed = true;
}

// The lock is dropped during the join, so pollers calling duration or convertTime are not held up
// while the job winds down.
void Converter::release()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_job)
        m_job->abort();
    std::thread worker = std::move(m_worker);
    lock.unlock();
    if (worker.joinable())
        worker.join();
    lock.lock();
    m_job.reset();
    // This also covers a converter opened but never started, whose empty output createExclusive
    // already made.
    if (m_state != State::Created && !m_succeeded)
        removeFile(m_plan.path);
    m_state = State::Created;
    m_item = JobItem();
}

} // namespace orv
