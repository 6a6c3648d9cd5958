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

namespace orv {

// A jump in one stream's timestamps beyond this is a broken time line, not
// content: it is closed up instead of being filled with repeated pictures
// or silence (a damaged header can declare frame intervals of years).
constexpr int64_t kMaxGapUs = 30000000;
// A frame further than this ahead of its stream may carry a damaged time
// stamp (see DecodeTimeline).
constexpr int64_t kLeapUs = 1000000;
// Decoded frames step back by a few milliseconds (sound frames that
// overlap); a step back beyond this is a clock that restarted.
constexpr int64_t kStepBackUs = 250000;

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
    bool m_warnedGap = false;
    bool m_warnedBack = false;
    bool m_warnedReturn = false;
};

} // namespace orv
