#include "job/transcode_job.h"

#include "core/log.h"
#include "job/audio_shaper.h"
#include "job/decode_timeline.h"
#include "job/video_stage.h"
#include "media/decode_loop.h"
#include "media/decoder.h"
#include "media/picture_at.h"
#include "media/stream_time.h"
#include "orvalta.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace orv {
namespace {

std::atomic<int> g_runningJobs{0};

} // namespace

bool setItemSpan(JobItem& item, uint64_t durationUs, uint64_t beginUs, uint64_t lengthUs)
{
    constexpr uint64_t kMost = uint64_t(INT64_MAX / 4);
    durationUs = std::min(durationUs, kMost);
    beginUs = std::min(beginUs, kMost);
    lengthUs = std::min(lengthUs, kMost);
    if (durationUs > 0 && beginUs >= durationUs)
        return false;
    const uint64_t rest = durationUs > 0 ? durationUs - beginUs : 0;
    item.beginUs = int64_t(beginUs);
    item.toEnd = lengthUs == 0 || (durationUs > 0 && lengthUs >= rest);
    item.lengthUs = int64_t(item.toEnd ? rest : lengthUs);
    return true;
}

namespace {

// A sound frame of the longest common kind (MP3, MP2), at the output's rate.
constexpr int kSoundFrameSamples = 1152;

} // namespace

namespace {

// How far what was written may differ from a length and still be it: two
// of the output's frames.
int64_t lengthSlackUs(const OutputPlan& plan)
{
    int64_t frameUs = 0;
    if (plan.hasVideo())
        frameUs = slotToUs(1, plan.fps);
    if (plan.hasAudio() && plan.sampleRate > 0)
        frameUs = std::max(frameUs, av_rescale(kSoundFrameSamples, 1000000, plan.sampleRate));
    return 2 * frameUs;
}

} // namespace

ItemOutcome itemOutcome(const OutputPlan& plan, const JobItem& item, const ItemHeld& held)
{
    const int64_t slack = lengthSlackUs(plan);
    const int64_t written = held.writtenUs;
    ItemOutcome o;
    o.wholeUs = item.lengthUs;
    // The stated length counts what the decoders do not yield (an MP3's
    // encoder delay and padding, 0.18 s at 8 kHz; the part of a CAF's last
    // packet it holds no samples for): no part of the length, as far as it
    // explains a shortfall.
    if (item.toEnd && item.lengthUs > 0 && held.decoderDropUs > 0 && written < item.lengthUs)
        o.wholeUs = std::max(written, item.lengthUs - held.decoderDropUs);
    // a header that stated less than the source holds: its length is what
    // was written (within the slack, the stated length stands)
    if (item.toEnd && written - o.wholeUs > slack)
        o.wholeUs = written;
    // What broken time stamps dropped is not in the output: such an item
    // is not whole. Its whole is what decoded.
    const int64_t dropped = std::max<int64_t>(held.droppedUs, 0);
    if (dropped > slack)
        o.wholeUs = std::max(o.wholeUs, written + dropped);
    const int64_t content = std::min(written, o.wholeUs);
    o.convertedUs = o.wholeUs - content <= slack ? o.wholeUs : content;
    // what was written holds nothing of that stream
    if (held.streamMissing)
        o.convertedUs = 0;
    return o;
}

int64_t lengthSoFar(bool toEnd, int64_t lengthUs, int64_t doneUs)
{
    return toEnd && lengthUs > 0 ? std::max(lengthUs, doneUs) : lengthUs;
}

namespace {

// How far an item run to its end may go: far beyond any real source, and
// small enough that slots and samples of it never overflow.
constexpr int64_t kOpenEndUs = int64_t(1) << 45;

// Where the item's streams stop: a trim's end, or the stated length of an
// item run to its end (lifted when the source goes on well past it), or no
// end at all when the source states none.
int64_t firstLimitUs(const JobItem& item)
{
    return item.toEnd && item.lengthUs <= 0 ? kOpenEndUs : item.lengthUs;
}

// The pixels of the item's decoded pictures, 0 without video.
int64_t decodedPixels(const JobItem& item)
{
    if (item.videoStream < 0)
        return 0;
    const AVCodecParameters* par = item.input->fmt()->streams[item.videoStream]->codecpar;
    return int64_t(std::max(par->width, 0)) * std::max(par->height, 0);
}

// The source's picture interval, the output's, and how far each stream runs.
DecodeTimeline::Bounds timelineBounds(const JobItem& item, int vIndex, const OutputPlan& plan)
{
    const AVRational srcRate = vIndex >= 0 ? item.input->frameRate(vIndex) : AVRational{25, 1};
    DecodeTimeline::Bounds b;
    b.pictureUs =
        (srcRate.num > 0 && srcRate.den > 0) ? av_rescale(1000000, srcRate.den, srcRate.num) : 40000;
    b.pictureUs = std::clamp<int64_t>(b.pictureUs, 1000, 1000000);
    b.outFrameUs = av_rescale(1000000, plan.fps.den, plan.fps.num);
    b.lengthUs = firstLimitUs(item);
    // video runs a little past the length, so the last slot has its picture
    b.videoEndUs = b.lengthUs + 2 * std::max(b.pictureUs, b.outFrameUs);
    b.mayOverrun = item.toEnd && item.lengthUs > 0;
    b.clockMayBreak = (item.input->fmt()->iformat->flags & AVFMT_TS_DISCONT) != 0;
    return b;
}

} // namespace

struct TranscodeJob::ItemRun
{
    JobItem& item;
    FrameQueue q1; // decoded pictures and sound
    FrameQueue q2; // processed pictures and sound
    std::atomic<int> error{0};
    // where the item's streams stop, µs; stage 1 lifts it when the source
    // goes on well past its stated length
    std::atomic<int64_t> limitUs{0};
    AVRational fps{25, 1}; // the output's
    int64_t pictureUs = 40000; // the source's picture interval
    // where the item's last picture ends, µs from its start (stage 2's)
    std::atomic<int64_t> picturesEndUs{0};
    // what it wrote (stage 3's) and what it held (stage 1's), read once
    // both have ended
    ItemHeld held;
    bool hasVideo = false; // the output has video
    bool hasAudio = false;
    int decoderThreads = 0; // 0: FFmpeg's own count
    // the job's flight; a merge item's own pictures size its first queue
    explicit ItemRun(JobItem& i, const Flight& flight)
        : item(i)
        , q1(size_t(countForPicture(kDecodedQueue1080p, decodedPixels(i))))
        , q2(size_t(flight.processedQueue))
        , decoderThreads(flight.decoderThreads)
    {}
    void fail(int code)
    {
        int expected = 0;
        error.compare_exchange_strong(expected, code);
    }
    // video slots of the item's length
    int64_t maxSlots() const { return hasVideo ? std::max<int64_t>(usToSlot(limitUs, fps), 0) : 0; }
};

TranscodeJob::TranscodeJob(const OutputPlan& plan)
    : m_sink(plan)
{
    ++g_runningJobs;
}

TranscodeJob::~TranscodeJob()
{
    abort();
    --g_runningJobs;
}

void TranscodeJob::abort()
{
    m_gate.abort();
    m_sink.abort();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    if (m_currentInput)
        m_currentInput->abort();
    if (m_currentLayers)
        m_currentLayers->interrupt();
    if (m_q1)
        m_q1->abort();
    if (m_q2)
        m_q2->abort();
}

void TranscodeJob::stopItem()
{
    m_stopItem = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_currentInput)
        m_currentInput->abort(); // unblocks a slow read; the stage then ends normally
}

int64_t TranscodeJob::itemDoneUs() const
{
    return std::max<int64_t>(0, m_sink.mainEndUs() - m_itemStartUs.load());
}

int TranscodeJob::runItem(JobItem& item)
{
    if (m_gate.aborted())
        return ORV_E_STATE;
    m_stopItem = false;
    m_lastItem = ItemHeld();
    if (!m_sink.isOpen()) {
        FlightInput in;
        in.decodedPixels = decodedPixels(item);
        in.outputPixels = m_sink.plan().hasVideo() ? int64_t(m_sink.plan().width) * m_sink.plan().height : 0;
        in.jobs = std::max(1, g_runningJobs.load());
        in.cores = int(std::max(1u, std::thread::hardware_concurrency()));
        in.availableBytes = availableMemoryBytes();
        m_flight = m_reservation.reserve(in);
        logf(LogDebug, "frames in flight: level %d of %d, about %lld MB (%d jobs, %lld MB available)",
             m_flight.level, kFlightLevels - 1, static_cast<long long>(m_flight.bytes >> 20), in.jobs,
             static_cast<long long>(in.availableBytes >> 20));
        const int err = m_sink.open(m_flight);
        if (err) {
            m_fatal = true;
            return err;
        }
    }
    const OutputPlan& plan = m_sink.plan();
    ItemRun run(item, m_flight);
    run.hasVideo = plan.hasVideo();
    run.hasAudio = plan.hasAudio();
    run.fps = plan.fps;
    run.limitUs = firstLimitUs(item);
    run.pictureUs = timelineBounds(item, run.hasVideo ? item.videoStream : -1, plan).pictureUs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_aborted)
            return ORV_E_STATE;
        m_currentInput = item.input;
        m_currentLayers = item.layers;
        m_q1 = &run.q1;
        m_q2 = &run.q2;
    }
    m_itemStartUs = run.hasVideo ? slotToUs(m_sink.videoFrames(), plan.fps)
                                 : av_rescale(m_sink.audioSamples(), 1000000, plan.sampleRate);

    // an exception in a stage fails the item and takes the others down
    auto guardedStage = [&](void (TranscodeJob::*stage)(ItemRun&)) {
        try {
            (this->*stage)(run);
        } catch (const std::exception& e) {
            logf(LogError, "internal error: %s", e.what());
            run.fail(ORV_E_INTERNAL);
            run.q1.abort();
            run.q2.abort();
            item.input->abort();
        }
    };
    std::thread decoder(guardedStage, &TranscodeJob::decodeStage);
    std::thread video(guardedStage, &TranscodeJob::videoStage);
    const int outErr = outputStage(run);
    if (outErr) {
        run.fail(outErr);
        run.q1.abort();
        run.q2.abort();
        item.input->abort();
    }
    decoder.join();
    video.join();
    m_lastItem = run.held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_currentInput.reset();
        m_currentLayers.reset();
        m_q1 = m_q2 = nullptr;
    }
    if (outErr == ORV_E_WRITE || outErr == ORV_E_ENCODER)
        m_fatal = true;
    if (m_gate.aborted())
        return run.error ? run.error.load() : ORV_E_STATE;
    return run.error;
}

int TranscodeJob::evenEnds()
{
    const OutputPlan& plan = m_sink.plan();
    if (!m_sink.isOpen() || !plan.hasVideo() || !plan.hasAudio() || m_fatal || m_gate.aborted())
        return ORV_OK;
    // pictures to the sound's end, then sound to the last picture's end
    const int64_t soundUs = av_rescale(m_sink.audioSamples(), 1000000, plan.sampleRate);
    int64_t frames = usToSlot(soundUs, plan.fps);
    if (slotToUs(frames, plan.fps) < soundUs)
        ++frames;
    int err = ORV_OK;
    if (m_sink.videoFrames() < frames) {
        const FramePtr black = blackFrame(plan.width, plan.height, plan.pixFmt);
        for (int64_t i = m_sink.videoFrames(); !err && i < frames; ++i) {
            if (!m_gate.pass())
                return ORV_E_STATE;
            FramePtr copy(black ? av_frame_clone(black.get()) : nullptr);
            err = copy ? m_sink.writeVideo(copy.get()) : ORV_E_INTERNAL;
        }
    }
    const int64_t samples = av_rescale(slotToUs(m_sink.videoFrames(), plan.fps), plan.sampleRate, 1000000);
    if (!err && m_sink.audioSamples() < samples)
        err = m_sink.writeSilence(samples - m_sink.audioSamples());
    if (err)
        m_fatal = true;
    m_timelineUs = slotToUs(m_sink.videoFrames(), plan.fps);
    return err;
}

int TranscodeJob::finish()
{
    if (m_gate.aborted())
        return ORV_E_STATE;
    const int err = m_sink.finish();
    if (err)
        m_fatal = true;
    return err;
}

// ---- Stage 1: demux and decode -------------------------------------------

namespace {

// The item's chosen streams, decoded from its begin; false when a decoder
// does not open. A trim's first picture is the one its begin means, as the
// preview shows it (findPicture): *firstPictureUs, µs from the item's
// start, the pictures decoded before it not the item's (kUnknownUs: none
// to drop).
bool openItemLoop(DecodeLoop& loop, const JobItem& item, int vIndex, int aIndex, int threads,
                  int64_t* firstPictureUs)
{
    if ((vIndex >= 0 && !loop.addStream(vIndex, true, threads)) || (aIndex >= 0 && !loop.addStream(aIndex)))
        return false;
    loop.discardOthers();
    if (item.beginUs <= 0)
        return true;
    if (aIndex >= 0 && item.toEnd)
        loop.countStartDrop(aIndex);
    PictureFound found;
    if (vIndex >= 0 && findPicture(*item.input, vIndex, item.beginUs, true, &found)) {
        // half the slack below it, for a time the job's line rounds apart
        *firstPictureUs = found.pictureUs - item.beginUs - kPictureSlackUs / 2;
    } else if (const CaptureIndex* index = item.input->captures().get()) {
        // a begin past a joint lies on the line its captures were closed
        // up to, which the file's own clock does not tell
        found.seekPos = index->seekPosition(vIndex >= 0 ? vIndex : aIndex, item.beginUs);
        found.seekUs = item.beginUs;
    } else {
        found.seekUs = item.beginUs;
    }
    // in the capture that holds the begin, where joined captures have one
    const bool inCapture = found.seekPos >= 0 && loop.seekByte(found.seekPos);
    if (!inCapture && !loop.seek(item.input->startTimeUs() + (found.fromStart ? 0 : found.seekUs))) {
        logf(LogWarning, "seek to %lld us failed, decoding from the start",
             static_cast<long long>(found.seekUs));
    }
    return true;
}

// What the source states of its length but its decoders did not yield, µs:
// what the sound's packets told its decoder to drop or, read to its end
// without an error, how far a stream's packets went past its decoded
// frames, the larger (the two overlap at the sound's end).
int64_t decoderDropUs(const DecodeLoop& loop, const InputFile& input, int vIndex, int aIndex, bool readToEnd)
{
    const AVFormatContext* fmt = input.fmt();
    // a length of decoded samples alone holds nothing the decoder dropped
    if (aIndex >= 0 && input.soundLengthCountsDecodedSamples())
        aIndex = -1;
    int64_t us = 0;
    if (aIndex >= 0 && fmt->streams[aIndex]->codecpar->sample_rate > 0)
        us = av_rescale(loop.droppedSamples(aIndex), 1000000, fmt->streams[aIndex]->codecpar->sample_rate);
    for (const int index : {vIndex, aIndex}) {
        if (!readToEnd || index < 0)
            continue;
        const int64_t tail = streamTimeUs(loop.undecodedTail(index), fmt->streams[index]->time_base);
        us = std::max(us, int64_t(lengthUs(tail)));
    }
    return us;
}

// One chosen stream that yields nothing (an edit list past its media, a
// cut before it starts) leaves the other written, black or silence in its
// place; the item is not whole (*streamMissing). Nothing at all fails it:
// ORV_E_DECODE, else 0.
int unyieldedError(const DecodeTimeline& timeline, int vIndex, int aIndex, const std::string& path,
                   bool* streamMissing)
{
    const bool noPicture = vIndex >= 0 && timeline.delivered(true) == 0;
    const bool noSound = aIndex >= 0 && timeline.delivered(false) == 0;
    if (!noPicture && !noSound)
        return 0;
    if ((noPicture || vIndex < 0) && (noSound || aIndex < 0)) {
        logf(LogError, "\"%s\": no selected stream yields a frame", path.c_str());
        return ORV_E_DECODE;
    }
    logf(LogWarning, "\"%s\": its %s yields no frame; written without it", path.c_str(),
         noSound ? "sound" : "picture");
    *streamMissing = true;
    return 0;
}

// A later chain's pictures or sound where the first chain has none: no
// stream of the item carries them, so the item is not whole.
bool chainLeftOut(const OutputPlan& plan, const JobItem& item, const DecodeLoop& loop)
{
    bool any = false;
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        const bool taken =
            video ? plan.hasVideo() || item.profilePictures : plan.hasAudio() || item.profileSound;
        if (taken && (video ? item.videoStream : item.audioStream) < 0 && loop.chainLeftOut(type)) {
            logf(LogWarning, "\"%s\": a later chain's %s is left out", item.input->path().c_str(),
                 video ? "picture" : "sound");
            any = true;
        }
    }
    return any;
}

// The times of an item's decoded frames, µs from its begin.
class ItemClock
{
public:
    ItemClock(const JobItem& item, int aIndex, int64_t firstPictureUs)
        : m_fmt(item.input->fmt())
        , m_fileStart(item.input->startTimeUs())
        , m_beginUs(item.beginUs)
        , m_aIndex(aIndex)
        , m_firstPictureUs(firstPictureUs)
        , m_sound(m_fmt, aIndex, item.input->soundMayRestartAtChain())
    {}

    int64_t timeUs(int stream, const AVFrame* frame)
    {
        const int64_t t = stream == m_aIndex ? m_sound.timeUs(frame, m_fileStart)
                                             : frameTimeUs(frame, m_fmt->streams[stream], m_fileStart);
        return timeDiffUs(t, m_beginUs);
    }
    // Whether a picture at t (from timeUs) comes before the first the
    // item's begin means: decoded on the way to it from a key picture.
    bool beforeFirstPicture(int64_t t)
    {
        if (m_reached || !knownTime(m_firstPictureUs) || !knownTime(t) || t >= m_firstPictureUs)
            m_reached = true;
        return !m_reached;
    }

private:
    const AVFormatContext* m_fmt;
    int64_t m_fileStart, m_beginUs;
    int m_aIndex;
    int64_t m_firstPictureUs;
    SoundClock m_sound;
    bool m_reached = false;
};

} // namespace

void TranscodeJob::decodeStage(ItemRun& run)
{
    JobItem& item = run.item;
    const int vIndex = run.hasVideo ? item.videoStream : -1;
    const int aIndex = run.hasAudio ? item.audioStream : -1;
    DecodeLoop loop(*item.input);
    int64_t firstPictureUs = kUnknownUs;
    if (!openItemLoop(loop, item, vIndex, aIndex, run.decoderThreads, &firstPictureUs)) {
        run.fail(ORV_E_DECODE);
        run.q1.push(StageMessage{StageMessage::End, nullptr});
        return;
    }
    DecodeTimeline timeline(
        timelineBounds(item, vIndex, m_sink.plan()),
        [&run](bool video, FramePtr f) {
            return run.q1.push(StageMessage{video ? StageMessage::Video : StageMessage::Audio, f.release()});
        },
        [&run] { run.limitUs = kOpenEndUs; });
    ItemClock clock(item, aIndex, firstPictureUs);
    auto onFrame = [&](int stream, AVFrame* frame) {
        const bool video = stream == vIndex;
        const int64_t t = clock.timeUs(stream, frame);
        if (video && clock.beforeFirstPicture(t))
            return true;
        FramePtr f(av_frame_alloc());
        if (!f)
            return false;
        av_frame_move_ref(f.get(), frame);
        if (!timeline.take(video, std::move(f), t))
            return false;
        if (timeline.ended(video))
            loop.finishStream(stream);
        return true;
    };
    const auto going = [&] { return m_gate.pass() && !m_stopItem; };
    const bool readToEnd = loop.run(onFrame, going) == DecodeLoop::End::EndOfFile && !loop.readError();
    if (going())
        timeline.finish();
    run.held.droppedUs = timeline.droppedUs();
    run.held.decoderDropUs = decoderDropUs(loop, *item.input, vIndex, aIndex, readToEnd && going());
    if (const int r = loop.readError(); r && !m_stopItem && !m_gate.aborted())
        logf(LogWarning, "reading \"%s\" stopped: %s", item.input->path().c_str(), avErrorText(r).c_str());
    if (chainLeftOut(m_sink.plan(), item, loop))
        run.held.streamMissing = true;
    if (!m_stopItem && !m_gate.aborted())
        if (const int err =
                unyieldedError(timeline, vIndex, aIndex, item.input->path(), &run.held.streamMissing))
            run.fail(err);
    run.q1.push(StageMessage{StageMessage::End, nullptr});
}

// ---- Stage 2: constant rate, geometry, layers ---------------------------

void TranscodeJob::videoStage(ItemRun& run)
{
    JobItem& item = run.item;
    VideoStage stage(m_sink.plan(), item, run.q2, run.maxSlots());
    StageMessage msg;
    bool ok = true;
    int64_t soundEndUs = 0; // an item without pictures: how far its sound goes
    while (ok && run.q1.pop(msg)) {
        if (!m_gate.pass()) {
            av_frame_free(&msg.frame);
            break;
        }
        if (msg.kind == StageMessage::Audio) {
            const AVFrame* a = msg.frame;
            if (a->pts != AV_NOPTS_VALUE && a->sample_rate > 0)
                soundEndUs =
                    std::max(soundEndUs, a->pts + av_rescale(a->nb_samples, 1000000, a->sample_rate));
            ok = run.q2.push(msg);
            // black keeps pace with the sound, so the muxer interleaves the two
            if (ok && run.hasVideo && item.videoStream < 0)
                ok = stage.fillTo(std::min(run.maxSlots(), usToSlot(soundEndUs, m_sink.plan().fps)));
            continue;
        }
        if (msg.kind == StageMessage::End) {
            const AVRational fps = m_sink.plan().fps;
            if (stage.holding())
                run.picturesEndUs = stage.heldTimeUs() + run.pictureUs;
            int64_t end = stage.holding() ? std::min(run.maxSlots(), stage.heldSlot() + 1) : 0;
            // black for as long as the sound of an item without pictures goes
            if (run.hasVideo && item.videoStream < 0)
                end = std::min(run.maxSlots(), usToSlot(soundEndUs, fps));
            ok = stage.fillTo(end);
            if (ok)
                run.q2.push(StageMessage{StageMessage::End, nullptr});
            break;
        }
        FramePtr f(msg.frame);
        if (run.hasVideo) {
            stage.setMaxSlots(run.maxSlots());
            ok = stage.take(std::move(f));
        }
    }
    if (stage.error())
        run.fail(stage.error());
    if (!ok) {
        // a failed push means the job is going down; make sure stage 1 unblocks
        run.q1.abort();
        run.q2.abort();
    }
}

// ---- Stage 3: audio, encode, mux ---------------------------------------

int TranscodeJob::outputStage(ItemRun& run)
{
    JobItem& item = run.item;
    const OutputPlan& plan = m_sink.plan();
    const int64_t startV = m_sink.videoFrames();
    const int64_t startA = m_sink.audioSamples();
    // audio follows the whole frames of video, so merged items never drift
    auto audioTarget = [&](int64_t videoEnd) {
        return av_rescale(slotToUs(videoEnd, plan.fps), plan.sampleRate, 1000000) - startA;
    };
    // the most sound the item may write: to the end of its last slot
    auto capNow = [&] {
        const int64_t cap = run.hasVideo ? audioTarget(startV + run.maxSlots())
                                         : av_rescale(run.limitUs, plan.sampleRate, 1000000);
        return std::max<int64_t>(cap, 0);
    };
    AudioShaper shaper(m_sink, item.proc.volume, capNow());
    FramePtr lastVideo;
    int err = ORV_OK;

    StageMessage msg;
    bool ended = false;
    while (!err && run.q2.pop(msg)) {
        if (msg.kind == StageMessage::End) {
            ended = true;
            break;
        }
        FramePtr f(msg.frame);
        if (!m_gate.pass())
            break;
        if (msg.kind == StageMessage::Video) {
            if (!lastVideo)
                lastVideo.reset(av_frame_alloc());
            av_frame_unref(lastVideo.get());
            av_frame_ref(lastVideo.get(), f.get());
            err = m_sink.writeVideo(f.get());
        } else if (run.hasAudio) {
            shaper.setCap(capNow());
            err = shaper.feed(f.get());
        }
    }
    if (err || !ended || m_gate.aborted())
        return err;
    if (run.error)
        return run.error;
    if (run.hasAudio && (err = shaper.flush()))
        return err;

    // both streams end together
    const int64_t vItem = m_sink.videoFrames() - startV;
    int64_t targetV = vItem;
    int64_t targetA = shaper.written();
    // An item holds what its source holds, the longer stream to the end of
    // its last picture, up to its length. Only a merge item of which the
    // output takes neither stream has nothing to measure: it is black and
    // silence of its length.
    const bool unmeasured =
        item.exactLength && !m_stopItem && item.audioStream < 0 && (!run.hasVideo || item.videoStream < 0);
    int64_t holdsUs = item.lengthUs;
    if (!unmeasured) {
        const int64_t picturesUs = item.videoStream < 0 ? 0
            : run.picturesEndUs > 0                     ? run.picturesEndUs.load()
                                                        : slotToUs(vItem, plan.fps);
        const int64_t soundUs = run.hasAudio ? av_rescale(shaper.written(), 1000000, plan.sampleRate) : 0;
        holdsUs = std::min(run.limitUs.load(), std::max(run.hasVideo ? picturesUs : 0, soundUs));
    }
    if (run.hasVideo) {
        // the item ends on the frame nearest its exact end on the time line
        targetV = std::max(vItem, usToSlot(m_timelineUs + holdsUs, plan.fps) - startV);
        targetA = run.hasAudio ? audioTarget(startV + targetV) : 0;
    } else if (unmeasured) {
        targetA = av_rescale(item.lengthUs, plan.sampleRate, 1000000);
    }
    if (run.hasVideo && vItem < targetV) {
        if (!lastVideo)
            lastVideo = blackFrame(plan.width, plan.height, plan.pixFmt);
        for (int64_t i = vItem; !err && i < targetV; ++i) {
            if (!m_gate.pass())
                return ORV_E_STATE;
            FramePtr copy(av_frame_clone(lastVideo.get()));
            err = copy ? m_sink.writeVideo(copy.get()) : ORV_E_INTERNAL;
        }
    }
    if (!err && run.hasAudio && shaper.written() < targetA) {
        // the silence goes to the pictures' end, past the cap the stated
        // length set: pictures that went on past it (a clock that
        // restarted) lifted it with no sound frame to tell the shaper
        shaper.setCap(targetA);
        err = shaper.pushSilence(targetA - shaper.written());
    }
    run.held.writtenUs = std::max(slotToUs(m_sink.videoFrames() - startV, plan.fps),
                                  av_rescale(shaper.written(), 1000000, plan.sampleRate));
    if (run.hasVideo) {
        // the carry is at most the rounding: an item that wrote more pictures
        // than its length moves the line on with it
        const int64_t outUs = slotToUs(m_sink.videoFrames(), plan.fps);
        m_timelineUs = std::max(m_timelineUs + holdsUs, outUs - slotToUs(1, plan.fps) / 2);
    }
    return err;
}

} // namespace orv
