#include "media/picture_at.h"

#include "media/decode_loop.h"
#include "media/input_file.h"
#include "media/stream_time.h"
#include "media/time_line.h"

#include <algorithm>
#include <vector>

namespace orv {

namespace {

// Packets read after a seek without any picture: the seek landed where
// nothing decodes (past a stream's only key picture), so the reader tries
// from further back.
constexpr int kPacketsToFirstPicture = 3000;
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
    if (pictureUs < timeDiffUs(m_targetUs, kPictureSlackUs)) {
        m_heldIntervalUs = durationUs >= 1000 ? std::min(durationUs, m_frameUs) : m_frameUs;
        return Take::Before;
    }
    if (!first && timeDiffUs(pictureUs, m_targetUs) > m_heldIntervalUs)
        return Take::HeldMeant;
    return Take::Meant;
}

int64_t nominalFrameUs(const InputFile& input, int stream)
{
    const AVRational r = input.frameRate(stream);
    if (r.num <= 0 || r.den <= 0)
        return 40000;
    return std::max<int64_t>(1000, av_rescale(1000000, r.den, r.num));
}

namespace {

// One try: decodes from `found`'s start and settles which picture the
// time means, or tells that it started too late to tell (late).
struct Try
{
    bool decided = false;
    bool late = false;
    bool any = false;
};

Try tryFrom(DecodeLoop& loop, const InputFile& input, int stream, int64_t targetUs, bool accurate,
            PictureFound* found, AVFrame* out)
{
    const AVStream* st = input.fmt()->streams[stream];
    const int64_t fileStart = input.startTimeUs();
    PictureAt rule(targetUs, nominalFrameUs(input, stream), found->fromStart);
    FramePtr held(av_frame_alloc());
    int64_t heldUs = kUnknownUs;
    Try result;
    int packets = 0;
    const auto keep = [&](AVFrame* frame, int64_t t, bool still) {
        found->pictureUs = t;
        found->still = still;
        if (out) {
            av_frame_unref(out);
            av_frame_move_ref(out, frame);
        }
        result.decided = true;
    };
    loop.run(
        [&](int, AVFrame* frame) {
            const int64_t t = frameTimeUs(frame, st, fileStart);
            const bool first = !result.any;
            result.any = true;
            // without a time of its own the picture is taken as it comes
            const PictureAt::Take take =
                knownTime(t) ? rule.take(t, frameDurationUs(frame, st)) : PictureAt::Take::Meant;
            if (take == PictureAt::Take::Late) {
                result.late = true;
                return false;
            }
            if (!accurate && first) {
                keep(frame, t, false);
                return false;
            }
            if (take == PictureAt::Take::Before) {
                av_frame_unref(held.get());
                av_frame_move_ref(held.get(), frame);
                heldUs = t;
                return true;
            }
            if (take == PictureAt::Take::HeldMeant)
                keep(held.get(), heldUs, true);
            else
                keep(frame, t, false);
            return false;
        },
        [&] { return result.any || ++packets <= kPacketsToFirstPicture; });
    // read to the end before the time: the last picture is the one
    if (!result.decided && !result.late && knownTime(heldUs))
        keep(held.get(), heldUs, true);
    return result;
}

} // namespace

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
    std::vector<AVDiscard> discards;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        discards.push_back(fmt->streams[i]->discard);
    const auto restore = [&] {
        for (unsigned i = 0; i < fmt->nb_streams && i < discards.size(); ++i)
            fmt->streams[i]->discard = discards[i];
    };
    loop.discardOthers();
    const int64_t fileStart = input.startTimeUs();
    const CaptureIndex* captures = input.captures().get();
    targetUs = std::max<int64_t>(0, std::min(targetUs, kMaxTimeUs / 2));
    for (int64_t back = 0;;) {
        const int64_t at = targetUs - back;
        PictureFound tried;
        bool sought = false;
        if (at > 0 && captures) {
            // joined captures: the file's own clock does not tell the line
            tried.seekPos = captures->seekPosition(stream, at);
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
        const Try t = tryFrom(loop, input, stream, targetUs, accurate, &tried, out);
        if (t.decided || tried.fromStart) {
            restore();
            if (t.decided)
                *found = tried;
            return t.decided;
        }
        // landed after the time, or where nothing decodes: further back
        back = back ? back * 2 : std::max(kFirstStepBackUs, nominalFrameUs(input, stream));
        if (back >= targetUs)
            back = targetUs;
    }
}

} // namespace orv
