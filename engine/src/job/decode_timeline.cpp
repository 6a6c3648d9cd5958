/*
 * Decides whether sound frames are silent, and carries one item's decoded frames to the job. take
 * gives each frame a time and hands it to the LeapTeller, which calls place for every frame it
 * lets through. place fits the frame onto its stream's TimeLine, counts what overlaps earlier
 * frames and either delivers it or passes it to pastLength. pastLength either holds frames past
 * the stated length as padding or, once they prove to be more, lifts the bounds and delivers what
 * it held. finish drops whatever padding is still held.
 */
#include "job/decode_timeline.h"

#include "core/log.h"
#include "job/audio_shaper.h"
#include "job/transcode_job.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv {
namespace {

// However silent, a tail that reaches this far past a stated length is more
// than padding (two AAC frames at 8 kHz, an encoder's last, are 256 ms).
constexpr int64_t kOverrunUs = 300000;

// -60 dBFS
constexpr double kSilence = 0.001;

// For u8, the centre is 128 and the limit 0.128, so any sample other than 128 counts as sound. For
// s16 the limit is 32.768, so values from -32 to 32 count as quiet.
template <class T>
bool quietSamples(const uint8_t* data, size_t count, double limit, double centre = 0.0)
{
    const T* s = reinterpret_cast<const T*>(data);
    for (size_t i = 0; i < count; ++i)
        if (std::fabs(double(s[i]) - centre) > limit)
            return false;
    return true;
}

} // namespace

bool soundIsSilent(const AVFrame* f)
{
    if (!f || !f->data[0] || f->nb_samples <= 0)
        return true;
    const AVSampleFormat fmt = AVSampleFormat(f->format);
    const int channels = std::max(f->ch_layout.nb_channels, 1);
    const bool planar = av_sample_fmt_is_planar(fmt) != 0;
    const int planes = planar ? channels : 1;
    // A planar frame holds nb_samples values in each plane. A packed one holds all channels in
    // plane 0, so stereo with 1024 samples means 2048 values.
    const size_t count = size_t(f->nb_samples) * size_t(planar ? 1 : channels);
    for (int p = 0; p < planes; ++p) {
        const uint8_t* d = f->extended_data[p];
        if (!d)
            continue;
        bool quiet = true;
        // Planar formats map to their packed counterparts, so one check serves both layouts.
        switch (av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_U8:
            quiet = quietSamples<uint8_t>(d, count, 128.0 * kSilence, 128.0);
            break;
        case AV_SAMPLE_FMT_S16:
            quiet = quietSamples<int16_t>(d, count, 32768.0 * kSilence);
            break;
        case AV_SAMPLE_FMT_S32:
            quiet = quietSamples<int32_t>(d, count, 2147483648.0 * kSilence);
            break;
        case AV_SAMPLE_FMT_FLT:
            quiet = quietSamples<float>(d, count, kSilence);
            break;
        case AV_SAMPLE_FMT_DBL:
            quiet = quietSamples<double>(d, count, kSilence);
            break;
        default:
            quiet = false; // unknown: taken as sound
            break;
        }
        if (!quiet)
            return false;
    }
    return true;
}

// With lengthUs at 10 s, a first picture at 10.1 s is padding and a second one is not. A sound
// frame at 10.35 s is never padding, being past 10.3 s. Silent sound frames never use up the
// allowance of one sound frame.
bool DecodeTimeline::padding(const Bounds& bounds, const TailCount& held, bool video, bool silent, int64_t t)
{
    if (knownTime(t) && t > timeSumUs(bounds.lengthUs, kOverrunUs))
        return false;
    if (video)
        return held.pictures == 0;
    return silent || held.soundFrames == 0;
}

DecodeTimeline::DecodeTimeline(const Bounds& bounds, Deliver deliver, std::function<void()> overrun)
    : m_bounds(bounds)
    , m_deliver(std::move(deliver))
    , m_overrun(std::move(overrun))
    , m_teller({{kLeapPictures}, {kLeapSoundFrames}}, bounds.clockMayBreak,
               [this](unsigned s, FramePtr f, int64_t t, bool followOn) {
                   // The teller numbers pictures 0 and sound 1. A follow-on frame carries a time
                   // the teller derived, not its own stamp.
                   return place(s == stream(true), std::move(f), t, !followOn);
               })
{}

bool DecodeTimeline::take(bool video, FramePtr f, int64_t t)
{
    if (video) {
        // a picture without a time follows the one before it
        if (!knownTime(t))
            t = m_lastPictureUs == INT64_MIN ? 0 : timeSumUs(m_lastPictureUs, m_bounds.pictureUs);
        if (!knownTime(t))
            t = 0;
        m_lastPictureUs = t;
    } else if (f->sample_rate <= 0) {
        t = kUnknownUs;
    }
    return m_teller.take(stream(video), std::move(f), t);
}

bool DecodeTimeline::finish()
{
    const bool ok = m_teller.finish();
    // what waited past the stated length and nothing followed: padding
    m_tail.clear();
    return ok;
}

bool DecodeTimeline::place(bool video, FramePtr f, int64_t t, bool ownTime)
{
    Line& l = line(video);
    TimeLine& clock = m_teller.line(stream(video));
    bool past = false;
    const int64_t lineEndUs = clock.endUs();
    int64_t lastsUs = 0;
    if (video) {
        lastsUs = m_bounds.outFrameUs;
        t = clock.place(t, lastsUs, ownTime);
        past = t > m_bounds.videoEndUs;
    } else if (knownTime(t)) {
        // For example, 1024 samples at 48000 Hz last 21,333 µs.
        lastsUs = av_rescale(f->nb_samples, 1000000, f->sample_rate);
        t = clock.place(t, lastsUs, ownTime);
        past = t >= m_bounds.lengthUs;
    } else {
        t = AV_NOPTS_VALUE;
    }
    // a frame placed over what came before is dropped on its way (sound
    // overlapping by more than its jitter, a picture behind the last)
    if (knownTime(t) && lineEndUs - t > (video ? m_bounds.outFrameUs : kAudioJitterUs))
        l.droppedUs += std::max<int64_t>(0, std::min(lineEndUs, t + lastsUs) - std::max<int64_t>(t, 0));
    // Once frames are held, untimed sound is held behind them so the arrival order is kept.
    if (past || (!m_tail.empty() && t == AV_NOPTS_VALUE))
        return pastLength(video, std::move(f), t);
    ++l.delivered;
    f->pts = t;
    return m_deliver(video, std::move(f));
}

bool DecodeTimeline::pastLength(bool video, FramePtr f, int64_t t)
{
    // Without mayOverrun the stream simply ends at the teller. The frame is dropped and true lets
    // the other stream go on.
    if (!m_bounds.mayOverrun) {
        m_teller.end(stream(video));
        return true;
    }
    const bool silent = !video && soundIsSilent(f.get());
    if (padding(m_bounds, m_tailCount, video, silent, t)) {
        m_tailCount.pictures += video ? 1 : 0;
        m_tailCount.soundFrames += video || silent ? 0 : 1;
        m_tail.push_back(Tail{video, std::move(f), t});
        return true;
    }
    // the header stated too little: nothing past it is padding
    logf(LogInfo, "the source goes on past the %.3f s its header states", m_bounds.lengthUs / 1e6);
    // Lifted bounds put no later frame past the length, so nothing more is held.
    m_bounds.mayOverrun = false;
    m_bounds.lengthUs = m_bounds.videoEndUs = INT64_MAX / 4;
    m_overran = true;
    if (m_overrun)
        m_overrun();
    // Held frames go out in arrival order before the current one. A false from the receiver stops
    // the item at once.
    std::vector<Tail> tail = std::move(m_tail);
    m_tail.clear();
    for (Tail& held : tail) {
        ++line(held.video).delivered;
        held.frame->pts = held.t;
        if (!m_deliver(held.video, std::move(held.frame)))
            return false;
    }
    ++line(video).delivered;
    f->pts = t;
    return m_deliver(video, std::move(f));
}

} // namespace orv
