/*
 * Decides which decoded picture a time means and drives the seek-and-decode tries that find it.
 * PictureAt classes each picture, in the order shown, against the time; PictureSearch wraps it per
 * try, holds the last picture before the time, and answers More, Found, Again or None, stepping
 * back twice as far on each failed try. findPicture runs the search on the caller's demuxer
 * through a DecodeLoop, seeking by byte through the capture index where there is one, else by
 * time, else from the start, and puts each stream's discard setting back afterwards.
 */
#include "media/picture_at.h"

#include "media/decode_loop.h"
#include "media/input_file.h"
#include "media/stream_time.h"
#include "media/time_line.h"

#include <algorithm>
#include <vector>

namespace orv {

namespace {

// The first step back is at least 1 s, or one frame interval when that is longer; each later step
// doubles it: 1 s, 2 s, 4 s.
constexpr int64_t kFirstStepBackUs = 1000000;

} // namespace

PictureAt::PictureAt(int64_t targetUs, int64_t frameUs, bool fromStart)
    : m_targetUs(targetUs)
    , m_frameUs(frameUs)
    , m_fromStart(fromStart)
{}

PictureAt::Take PictureAt::take(int64_t pictureUs, int64_t durationUs)
{
    const bool first = !m_any;
    m_any = true;
    // Pictures may be missing between the seek's time and the first one
    // decoded: only the stream's start vouches for them.
    if (first && pictureUs > m_targetUs && !m_fromStart)
        return Take::Late;
    // With the time at 5,000,000 µs a picture at 4,999,500 is not Before: it counts from 4,999,000
    // on.
    if (pictureUs < timeDiffUs(m_targetUs, kPictureSlackUs)) {
        // The packet's duration, when it is at least 1 ms, capped at the nominal interval; else
        // the nominal interval. With 40,000 and 16,667 stated the held interval is 16,667.
        m_heldIntervalUs = durationUs >= 1000 ? std::min(durationUs, m_frameUs) : m_frameUs;
        return Take::Before;
    }
    // A first picture after the time is taken as meant (it came from the start). Else with a held
    // interval of 40,000 and the time at 5,000,000, a picture at 5,100,000 makes the held one
    // meant.
    if (!first && timeDiffUs(pictureUs, m_targetUs) > m_heldIntervalUs)
        return Take::HeldMeant;
    return Take::Meant;
}

int64_t nominalFrameUs(const InputFile& input, int stream)
{
    const AVRational r = input.frameRate(stream);
    if (r.num <= 0 || r.den <= 0)
        return 40000;
    // 1,000,000 × den / num, at least 1 ms: 30000/1001 gives 33,367; no rate known gives 40,000.
    return std::max<int64_t>(1000, av_rescale(1000000, r.den, r.num));
}

// The time is clamped to 0 through half of kMaxTimeUs.
PictureSearch::PictureSearch(int64_t targetUs, int64_t frameUs, bool accurate, int64_t firstBackUs)
    : m_targetUs(std::max<int64_t>(0, std::min(targetUs, kMaxTimeUs / 2)))
    , m_frameUs(frameUs)
    , m_accurate(accurate)
    , m_backUs(std::max<int64_t>(0, firstBackUs))
    , m_rule(m_targetUs, frameUs, false)
    , m_heldUs(kUnknownUs)
    , m_foundUs(kUnknownUs)
    , m_lateUs(kUnknownUs)
    , m_landedUs(kUnknownUs)
{}

// A step back past the time clamps to 0, which the reader takes as the stream's start.
int64_t PictureSearch::tryAtUs() const { return m_backUs >= m_targetUs ? 0 : m_targetUs - m_backUs; }

void PictureSearch::start(bool fromStart)
{
    m_fromStart = fromStart;
    // A new rule per try, so its first picture is checked for lateness again.
    m_rule = PictureAt(m_targetUs, m_frameUs, fromStart);
    m_any = false;
    m_held.reset();
    m_heldUs = kUnknownUs;
}

PictureSearch::Next PictureSearch::found(FramePtr frame, int64_t timeUs, bool still)
{
    m_found = std::move(frame);
    m_foundUs = timeUs;
    m_still = still;
    return Next::Found;
}

PictureSearch::Next PictureSearch::picture(FramePtr frame, int64_t timeUs, int64_t durationUs)
{
    const bool first = !m_any;
    m_any = true;
    // A picture of unknown time is taken as the one meant.
    const PictureAt::Take take = knownTime(timeUs) ? m_rule.take(timeUs, durationUs) : PictureAt::Take::Meant;
    if (take == PictureAt::Take::Late) {
        if (!knownTime(m_lateUs))
            m_lateUs = timeUs;
        // further back, by twice as far each time
        m_backUs = std::max(m_backUs * 2, std::max(kFirstStepBackUs, m_frameUs));
        return Next::Again;
    }
    if (first)
        m_landedUs = timeUs;
    // Not accurate: the first picture of the try that did not land late is the answer.
    if (!m_accurate && first)
        return found(std::move(frame), timeUs, false);
    if (take == PictureAt::Take::Before) {
        m_held = std::move(frame);
        m_heldUs = timeUs;
        return Next::More;
    }
    // Without a held picture the current one is taken.
    if (take == PictureAt::Take::HeldMeant && m_held) {
        // Kept so a reader showing the still picture need not decode this one again.
        m_following = std::move(frame);
        return found(std::move(m_held), m_heldUs, true);
    }
    return found(std::move(frame), timeUs, false);
}

PictureSearch::Next PictureSearch::ended()
{
    // read to the end before the time: the last picture is the one
    if (m_held) {
        m_atEnd = true;
        return found(std::move(m_held), m_heldUs, true);
    }
    // Nothing decoded or held from the stream's start: there is no earlier place to try.
    if (m_fromStart)
        return Next::None;
    // the seek landed where nothing decodes
    m_backUs = std::max(m_backUs * 2, std::max(kFirstStepBackUs, m_frameUs));
    return Next::Again;
}

bool findPicture(InputFile& input, int stream, int64_t targetUs, bool accurate, PictureFound* found,
                 AVFrame* out)
{
    if (!input.isOpen() || stream < 0)
        return false;
    DecodeLoop loop(input);
    if (!loop.addStream(stream, false))
        return false;
    // the demuxer is the caller's: what it reads is as it was after
    const AVFormatContext* fmt = input.fmt();
    // The demuxer is the caller's: discardOthers changes its streams' settings, put back after the
    // search.
    std::vector<AVDiscard> discards;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        discards.push_back(fmt->streams[i]->discard);
    loop.discardOthers();
    const AVStream* st = fmt->streams[stream];
    const int64_t fileStart = input.startTimeUs();
    const CaptureIndex* captures = input.captures().get();
    PictureSearch search(targetUs, nominalFrameUs(input, stream), accurate);
    PictureFound tried;
    PictureSearch::Next next = PictureSearch::Next::Again;
    while (next == PictureSearch::Next::Again) {
        const int64_t at = search.tryAtUs();
        tried = PictureFound();
        bool sought = false;
        // A try at 0 or less seeks to the start instead.
        if (at > 0 && captures) {
            // joined captures: the file's own clock does not tell the line
            tried.seekPos = captures->seekPosition(stream, at);
            // A failed byte seek falls back to a seek by time.
            sought = tried.seekPos >= 0 && loop.seekByte(tried.seekPos);
            if (!sought)
                tried.seekPos = -1;
        }
        if (at > 0 && !sought) {
            tried.seekUs = at;
            sought = loop.seek(fileStart + at);
        }
        if (!sought) {
            tried = PictureFound();
            tried.fromStart = true;
            loop.seek(fileStart);
        }
        search.start(tried.fromStart);
        next = PictureSearch::Next::More;
        int packets = 0;
        bool any = false;
        loop.run(
            [&](int, AVFrame* frame) {
                any = true;
                FramePtr f(av_frame_alloc());
                // Ends the run with More, so ended() decides from what is held.
                if (!f)
                    return false; // ended: what was held, if anything
                av_frame_move_ref(f.get(), frame);
                const int64_t t = frameTimeUs(f.get(), st, fileStart);
                const int64_t duration = frameDurationUs(f.get(), st);
                next = search.picture(std::move(f), t, duration);
                return next == PictureSearch::Next::More;
            },
            [&] { return any || ++packets <= kPacketsToFirstPicture; });
        // Still More: the file ended, or no picture came, before one was found.
        if (next == PictureSearch::Next::More)
            next = search.ended();
    }
    for (unsigned i = 0; i < fmt->nb_streams && i < discards.size(); ++i)
        fmt->streams[i]->discard = discards[i];
    if (next != PictureSearch::Next::Found)
        return false;
    tried.pictureUs = search.foundUs();
    tried.still = search.still();
    *found = tried;
    if (out) {
        av_frame_unref(out);
        if (FramePtr f = search.takeFound())
            av_frame_move_ref(out, f.get());
    }
    return true;
}

} // namespace orv
