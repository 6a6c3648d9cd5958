// One item's decoded frames on their way from the decoder to the job, their
// time stamps mended: a leap ahead told as a damaged stamp, a real gap or a
// joint of captures (LeapTeller, media/leap_teller.h); a jump beyond
// kMaxGapUs, or a clock that restarts or steps back: a broken time line,
// mended by TimeLine (media/time_line.h).
// It also decides where the item ends: a header that stated less than the
// source holds told from a stream's padding past the stated length (see
// Bounds::mayOverrun and padding).
#pragma once

#include "media/decoder.h"
#include "media/leap_teller.h"
#include "media/time_line.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv {

// Whether a sound frame is silence (peaks below -60 dBFS), as an encoder's
// padding decodes; a frame without samples is.
bool soundIsSilent(const AVFrame* frame);

class DecodeTimeline
{
public:
    struct Bounds
    {
        int64_t lengthUs = 0; // sound ends at the item's length
        int64_t videoEndUs = 0; // pictures run a little past it
        int64_t pictureUs = 40000; // the source's picture interval
        int64_t outFrameUs = 40000; // the output's
        // An item run to its end with a stated length: what comes past it
        // waits. What the codec's own frame explains (one picture, one
        // sound frame, silence) is padding, dropped at the end; more shows
        // the header stated too little: the bounds go, `overrun` is called
        // and the held frames follow.
        bool mayOverrun = false;
        // The container's clock may break (AVFMT_TS_DISCONT): a leap of
        // every stream beyond kCaptureLeapUs is a joint of two captures,
        // closed up (CaptureJoints).
        bool clockMayBreak = false;
    };
    // What waits past the stated length.
    struct TailCount
    {
        int pictures = 0;
        int soundFrames = 0; // above silence
    };
    // Whether a tail holding `held`, then `video` (a sound frame `silent`
    // or not) placed at t, is still padding: the pure rule of the item's end.
    static bool padding(const Bounds& bounds, const TailCount& held, bool video, bool silent, int64_t t);

    // Takes a placed frame, its pts set to µs from the item's start (or
    // AV_NOPTS_VALUE for sound of unknown time); false stops the item.
    using Deliver = std::function<bool(bool video, FramePtr frame)>;

    DecodeTimeline(const Bounds& bounds, Deliver deliver, std::function<void()> overrun = {});

    // A decoded frame; t: µs from the item's start, INT64_MIN when unknown.
    // False when the item stops.
    bool take(bool video, FramePtr frame, int64_t t);
    // At the end of the streams: a leap still held is taken as it is.
    bool finish();
    // The stream has reached the item's end: nothing more of it is taken.
    bool ended(bool video) const { return m_teller.ended(stream(video)); }
    // Frames delivered so far.
    int64_t delivered(bool video) const { return line(video).delivered; }
    // Whether the streams went on well past the stated length.
    bool overran() const { return m_overran; }
    // How much of what decoded the time stamps placed over what came
    // before, so that it is dropped on its way: the longer stream's, µs.
    int64_t droppedUs() const { return std::max(m_video.droppedUs, m_audio.droppedUs); }

private:
    struct Line
    {
        int64_t delivered = 0;
        int64_t droppedUs = 0;
    };
    // the teller's streams: pictures, then sound
    static unsigned stream(bool video) { return video ? 0 : 1; }

    Line& line(bool video) { return video ? m_video : m_audio; }
    const Line& line(bool video) const { return video ? m_video : m_audio; }
    // ownTime: t is the frame's own stamp (see TimeLine::place)
    bool place(bool video, FramePtr f, int64_t t, bool ownTime);
    // A placed frame past the stated length: held, or the bounds lifted.
    bool pastLength(bool video, FramePtr f, int64_t t);

    Bounds m_bounds;
    Deliver m_deliver;
    std::function<void()> m_overrun;
    struct Tail
    {
        bool video;
        FramePtr frame;
        int64_t t; // placed
    };
    std::vector<Tail> m_tail; // past the stated length, in arrival order
    TailCount m_tailCount;
    bool m_overran = false;
    Line m_video, m_audio;
    LeapTeller<FramePtr> m_teller;
    int64_t m_lastPictureUs = INT64_MIN;
};

} // namespace orv
