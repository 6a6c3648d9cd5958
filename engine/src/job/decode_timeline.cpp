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
    const size_t count = size_t(f->nb_samples) * size_t(planar ? 1 : channels);
    for (int p = 0; p < planes; ++p) {
        const uint8_t* d = f->extended_data[p];
        if (!d)
            continue;
        bool quiet = true;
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
    , m_joints(bounds.clockMayBreak)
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
    t = m_joints.map(t);
    Line& l = line(video);
    if (l.ended)
        return true;
    // a frame before the leap shows its time stamps were damaged; enough
    // frames after it show a real gap. A release may hold the frames of a
    // leap after it again (captures shorter than the wait).
    while (!l.leapt.empty()) {
        const bool damaged = knownTime(t) && t < l.leapt.front().t;
        if (!damaged && l.leapt.size() < (video ? kLeapPictures : kLeapSoundFrames)) {
            l.leapt.push_back(Held{std::move(f), t});
            return true;
        }
        if (!releaseLeap(video, damaged))
            return false;
        if (l.ended)
            return true;
    }
    if (knownTime(t) && l.clock.leaps(t)) {
        l.leapt.push_back(Held{std::move(f), t});
        return true;
    }
    return place(video, std::move(f), t);
}

bool DecodeTimeline::finish()
{
    bool ok = true;
    for (const bool video : {true, false})
        while (ok && !line(video).leapt.empty())
            ok = releaseLeap(video, false);
    // what waited past the stated length and nothing followed: padding
    m_tail.clear();
    return ok;
}

bool DecodeTimeline::place(bool video, FramePtr f, int64_t t, bool ownTime)
{
    Line& l = line(video);
    bool past = false;
    const int64_t lineEndUs = l.clock.endUs();
    int64_t lastsUs = 0;
    if (video) {
        lastsUs = m_bounds.outFrameUs;
        t = l.clock.place(t, lastsUs, ownTime);
        past = t > m_bounds.videoEndUs;
    } else if (knownTime(t)) {
        lastsUs = av_rescale(f->nb_samples, 1000000, f->sample_rate);
        t = l.clock.place(t, lastsUs, ownTime);
        past = t >= m_bounds.lengthUs;
    } else {
        t = AV_NOPTS_VALUE;
    }
    // a frame placed over what came before is dropped on its way (sound
    // overlapping by more than its jitter, a picture behind the last)
    if (knownTime(t) && lineEndUs - t > (video ? m_bounds.outFrameUs : kAudioJitterUs))
        l.droppedUs += std::max<int64_t>(0, std::min(lineEndUs, t + lastsUs) - std::max<int64_t>(t, 0));
    if (past || (!m_tail.empty() && t == AV_NOPTS_VALUE))
        return pastLength(video, std::move(f), t);
    ++l.delivered;
    f->pts = t;
    return m_deliver(video, std::move(f));
}

bool DecodeTimeline::pastLength(bool video, FramePtr f, int64_t t)
{
    if (!m_bounds.mayOverrun) {
        line(video).ended = true;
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
    m_bounds.mayOverrun = false;
    m_bounds.lengthUs = m_bounds.videoEndUs = INT64_MAX / 4;
    m_overran = true;
    if (m_overrun)
        m_overrun();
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

bool DecodeTimeline::releaseLeap(bool video, bool damaged)
{
    Line& l = line(video);
    if (!damaged && !l.leapt.empty() && l.clock.any()) {
        const Line& other = line(!video);
        const int64_t shift = m_joints.join(l.clock.next(), l.leapt.front().t,
                                            other.clock.any() ? other.clock.next() : kUnknownUs);
        // what either stream holds from past the joint comes as much earlier
        if (shift != 0)
            for (Line* held : {&m_video, &m_audio})
                for (Held& h : held->leapt)
                    h.t = m_joints.mapLatest(h.t);
    }
    bool ok = true;
    std::vector<Held> frames = std::move(l.leapt);
    l.leapt.clear();
    for (size_t i = 0; i < frames.size(); ++i) {
        Held& h = frames[i];
        if (!ok || l.ended)
            break;
        if (damaged) {
            ok = place(video, std::move(h.frame), l.clock.next(), false);
        } else if (i > 0 && (!l.leapt.empty() || (knownTime(h.t) && l.clock.leaps(h.t)))) {
            // a capture shorter than the wait leaps on again: that leap
            // waits to be told in its turn
            l.leapt.push_back(std::move(h));
        } else {
            ok = place(video, std::move(h.frame), h.t);
        }
    }
    if (!ok || l.ended)
        l.leapt.clear();
    return ok;
}

} // namespace orv
