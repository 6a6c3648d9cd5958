/*
 * Microsecond arithmetic for a trimmed clip: span and seekTarget map a fraction onto the range,
 * tick turns a play time into milliseconds and a percent, and apply checks the length of a new
 * range.
 */
#include "editing/TrimRange.h"

namespace TrimRange {

uint64_t span(uint64_t start, uint64_t end, uint64_t duration)
{
    // An end of 0 means the clip's end, e.g. start 2000000, end 0 and duration 5000000 give
    // 3000000.
    const uint64_t last = end != 0 ? end : duration;
    return last > start ? last - start : 0;
}

uint64_t seekTarget(uint64_t start, uint64_t span, double fraction)
{
    return uint64_t(double(start) + fraction * double(span));
}

std::optional<Tick> tick(uint64_t playTime, uint64_t start, uint64_t end, uint64_t duration)
{
    if (playTime < 1000)
        return std::nullopt;
    const uint64_t tMs = playTime / 1000;
    const uint64_t startMs = start / 1000;
    Tick result;
    result.relMs = tMs > startMs ? tMs - startMs : 0;
    const uint64_t range = end > start ? end - start : 0;
    // Under a millisecond of range the whole duration divides instead; a zero divisor leaves no
    // percent.
    const uint64_t divisorMs = range >= 1000 ? range / 1000 : duration / 1000;
    if (divisorMs == 0)
        return result;
    result.hasPercent = true;
    result.percent = double(result.relMs) * 100.0 / double(divisorMs);
    return result;
}

std::optional<Range> apply(uint64_t start, uint64_t end, uint64_t duration, double s, double e)
{
    if (duration == 0)
        return std::nullopt;
    const uint64_t len = span(start, end, duration);
    Range r;
    r.start = seekTarget(start, len, s);
    r.end = seekTarget(start, len, e);
    // A range shorter than kMinLengthUs, or reversed, is refused.
    if (r.end < r.start || r.end - r.start < kMinLengthUs)
        return std::nullopt;
    return r;
}

Range taskMarks(uint64_t start, uint64_t end, uint64_t total)
{
    Range r;
    r.start = start;
    r.end = end != 0 ? end : total;
    return r;
}

} // namespace TrimRange
