// One stream's time line with its breaks mended, the same for the job that
// converts a source and the scan that measures it, so both find the same
// length. Times are µs (stream_time.h): unknown ones follow on.
//   - a jump beyond kMaxGapUs ahead: a broken time line, closed up.
//   - a step back beyond the line's tolerance (a clock that restarts, or
//     clusters stamped 2 s early): joined on where the line is, rather
//     than dropped as overlapping what came before.
//   - a clock that stepped back and returns to the one before (a live
//     WebM with one cluster stamped 0): the return lands where that clock
//     says, rather than where the stray stretch moved the line, which left
//     a gap of seconds, filled with a frozen picture and silence.
// A clock that jumped beyond kMaxGapUs tells no gap, nor a return: from
// then on, what leaps ahead of the line is joined on too. One that only steps back
// keeps its gaps (a screen recording's pictures seconds apart).
#pragma once

#include "media/stream_time.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orv {

// A jump in one stream's timestamps beyond this is a broken time line, not
// content: it is closed up instead of being filled with repeated pictures
// or silence (a damaged header can declare frame intervals of years).
constexpr int64_t kMaxGapUs = 30000000;
// A frame further than this ahead of its stream may carry a damaged time
// stamp (see LeapTeller, leap_teller.h).
constexpr int64_t kLeapUs = 1000000;
// One damaged packet header times every frame in the packet: a picture, or
// a third of a second of sound in a transport stream. As many frames after
// a leap wait to tell a damaged stamp from a real leap.
constexpr size_t kLeapPictures = 4;
constexpr size_t kLeapSoundFrames = 64;
// Decoded frames step back by a few milliseconds (sound frames that
// overlap); a step back beyond this is a clock that restarted.
constexpr int64_t kStepBackUs = 250000;

// Captures joined end to end (`cat a.ts b.ts`) in a container whose clock
// may break (MPEG-TS and -PS, FLV: AVFMT_TS_DISCONT): at the joint every
// stream's clock leaps on at once. A leap beyond this that no stream fills
// is a new capture, closed up rather than filled with a frozen picture and
// silence; the ffmpeg tool's own threshold (its dts_delta_threshold).
constexpr int64_t kCaptureLeapUs = 10000000;

// The joints of one source's captures, shared by its streams' time lines:
// times from a joint on come as much earlier as the joint leapt, every
// stream alike, so pictures and sound stay together.
class CaptureJoints
{
public:
    // clockMayBreak: the container's clock may break (AVFMT_TS_DISCONT);
    // without it no leap is a joint.
    explicit CaptureJoints(bool clockMayBreak = false)
        : m_clockMayBreak(clockMayBreak)
    {}

    bool clockMayBreak() const { return m_clockMayBreak; }
    // A known time t of the source's clock, with every joint so far closed up.
    int64_t map(int64_t t) const;
    // Whether a stream whose line reached `fromUs` leaps to `toUs` (both
    // mapped) far enough to be a joint.
    bool mayJoin(int64_t fromUs, int64_t toUs) const;
    // A leap from `fromUs` to `toUs` (mapped) that `otherEndUs`, the
    // furthest another stream reached (kUnknownUs: none), does not fill:
    // the others went no more than halfway into it, so they leap too. It
    // is closed up from the furthest any stream reached; gives the shift,
    // 0 when the others fill the gap (it is kept).
    int64_t join(int64_t fromUs, int64_t toUs, int64_t otherEndUs);
    // t (mapped before the latest joint) as the latest joint maps it.
    int64_t mapLatest(int64_t t) const;

private:
    struct Joint
    {
        int64_t halfwayUs; // times from here on are past the joint
        int64_t shiftUs;
    };
    bool m_clockMayBreak;
    std::vector<Joint> m_joints; // each in the time mapped by those before
};

// Where a source's captures lie in its file, as its length read placed
// them, so that a run that starts past a joint (a seek, a trim) finds the
// time line the joints closed up without reading what lies before. For
// each stream, points at the bytes where a capture begins (where its
// clock's shift onto the line changes) and at key packets between them.
class CaptureIndex
{
public:
    // The byte a packet of a stream is taken to lie at: its own, or when
    // the demuxer tells none (sound frames split out of one packet), just
    // after the stream's packet before, `last` (-1: none yet; updated), so
    // that every reader numbers a stream's packets alike.
    static int64_t packetPosition(int64_t own, int64_t& last);
    // A packet of `stream` at byte `pos`, at clockUs on the file's own
    // clock, placed at lineUs (µs from the file's start); key: decoding
    // may start at it.
    void add(int stream, int64_t pos, int64_t clockUs, int64_t lineUs, bool key);
    // More than one capture: the lines of some stream shift.
    bool joined() const { return m_joined; }
    // What to take from the file's own clock for a frame of `stream` read
    // from byte `pos` (its capture's shift), kUnknownUs when not known.
    int64_t shiftAt(int stream, int64_t pos) const;
    // The byte of the last key packet of `stream` placed at or before
    // lineUs, -1 when none is.
    int64_t seekPosition(int stream, int64_t lineUs) const;

private:
    struct Point
    {
        int64_t pos;
        int64_t lineUs;
        int64_t shiftUs;
        bool key;
    };
    std::vector<std::vector<Point>> m_streams; // in file order
    bool m_joined = false;
};

class TimeLine
{
public:
    // stepBackUs: how far a time may go back before the line is broken
    // (packets in decoding order come back by their reordering).
    explicit TimeLine(int64_t stepBackUs = kStepBackUs)
        : m_stepBackUs(stepBackUs)
    {}

    // Whether a known time t (before place) leaps more than kLeapUs ahead.
    bool leaps(int64_t t) const;
    // The time (before place) that follows on from the line.
    int64_t next() const;
    // Places a frame at t (unknown: where the line ends) lasting durationUs;
    // gives its time on the line. ownTime: t is the frame's own stamp, not
    // one given to it (a damaged leap's frames), and so tells where the
    // source's clock is.
    int64_t place(int64_t t, int64_t durationUs, bool ownTime = true);
    // The end of the latest frame so far.
    int64_t endUs() const { return m_endUs; }
    // Whether a frame was placed.
    bool any() const { return m_any; }

private:
    // The clock before a step back that t (before place) returns to: the
    // one that places it nearest the line's end, not more than the
    // tolerance behind it and nearer than `placed`, t on the clock now.
    // Gives its shift, or kUnknownUs.
    int64_t formerClock(int64_t t, int64_t placed) const;

    int64_t m_stepBackUs;
    // the shifts of the clocks before the latest steps back, newest first
    std::array<int64_t, 4> m_formerShiftsUs{kUnknownUs, kUnknownUs, kUnknownUs, kUnknownUs};
    int64_t m_shiftUs = 0; // from the source's clock to the line
    int64_t m_endUs = 0;
    int64_t m_clockUs = kUnknownUs; // the latest own stamp, on the line
    bool m_broken = false; // the clock jumped beyond kMaxGapUs
    bool m_any = false;
    bool m_warnedGap = false;
    bool m_warnedBack = false;
    bool m_warnedReturn = false;
};

} // namespace orv
