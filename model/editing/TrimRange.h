#pragma once

// Arithmetic of the editor's trim range and position sliders. Times are
// microseconds; fractions 0..1 are measured from the trim start over the
// span, so once a trim is applied both sliders cover only the trimmed part.

#include <cstdint>
#include <optional>

namespace TrimRange {

constexpr uint64_t kMinLengthUs = 2000; // shorter trims are refused

// (end, or the duration when no end is set) - start; 0 when that would be
// negative.
uint64_t span(uint64_t start, uint64_t end, uint64_t duration);

// start + fraction x span: where a slider's fraction stands in the range.
// In double precision: in single a clip of a few hours is off by more than
// a millisecond, and a handle would stand for a picture next to the one it
// showed.
uint64_t seekTarget(uint64_t start, uint64_t span, double fraction);

// Time tick: the position slider's percentage and the shown time (ms from
// the trim start) for play time t. Nothing during the first millisecond.
// The percentage is left out when neither a trim length nor a duration of
// at least 1 ms is known. A play time before the trim start counts as the
// trim start.
struct Tick
{
    bool hasPercent = false;
    double percent = 0.0;
    uint64_t relMs = 0;
};
std::optional<Tick> tick(uint64_t playTime, uint64_t start, uint64_t end, uint64_t duration);

// Applying the trim handles' fractions s <= e to the current range; nullopt
// when the result is shorter than kMinLengthUs (or there is no duration).
// Each mark is seekTarget() of its handle: the time the preview was sought
// to when the handle was set, so the trim begins with the picture shown.
struct Range
{
    uint64_t start = 0, end = 0;
};
std::optional<Range> apply(uint64_t start, uint64_t end, uint64_t duration, double s, double e);

// The editor's range as a task's trim marks. The editor's "no trim end" (0,
// as its Reset leaves it) is the source's end, `total`: a conversion writes
// to there, and the task's length and size say so.
Range taskMarks(uint64_t start, uint64_t end, uint64_t total);

} // namespace TrimRange
