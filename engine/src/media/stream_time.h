// Stream times in µs: the one place where a container's time stamp becomes
// microseconds and where two times are added or subtracted. A damaged file
// can carry any 64-bit time stamp (a cluster at 2^62 ms); a time that does
// not fit is unknown, never wrapped, so the arithmetic after it stays
// defined.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

namespace orv {

// An unknown time: the same value as AV_NOPTS_VALUE.
constexpr int64_t kUnknownUs = INT64_MIN;
// Times beyond this either way (146,000 years) are unknown: any two known
// times then differ by an int64_t.
constexpr int64_t kMaxTimeUs = int64_t(1) << 62;

inline bool knownTime(int64_t us) { return us != kUnknownUs; }

namespace detail {
inline int64_t bounded(__int128 us)
{
    return us > kMaxTimeUs || us < -__int128(kMaxTimeUs) ? kUnknownUs : int64_t(us);
}
} // namespace detail

// ts in time base tb (AV_NOPTS_VALUE allowed), rounded to the nearest µs.
inline int64_t streamTimeUs(int64_t ts, AVRational tb)
{
    if (ts == AV_NOPTS_VALUE || tb.num <= 0 || tb.den <= 0)
        return kUnknownUs;
    const __int128 num = __int128(ts) * tb.num * 1000000;
    const __int128 half = tb.den / 2;
    return detail::bounded(num >= 0 ? (num + half) / tb.den : (num - half) / tb.den);
}

// a - b, unknown when either is or when it does not fit.
inline int64_t timeDiffUs(int64_t a, int64_t b)
{
    if (!knownTime(a) || !knownTime(b))
        return kUnknownUs;
    return detail::bounded(__int128(a) - b);
}

// a + b, unknown when either is or when it does not fit.
inline int64_t timeSumUs(int64_t a, int64_t b)
{
    if (!knownTime(a) || !knownTime(b))
        return kUnknownUs;
    return detail::bounded(__int128(a) + b);
}

// A stamp moved on by another in the same time base (a chain's shift, a
// packet's duration), AV_NOPTS_VALUE allowed: unknown when either is or
// when the sum leaves the range of known times, never wrapped.
inline int64_t stampSum(int64_t ts, int64_t by)
{
    if (ts == AV_NOPTS_VALUE || by == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return detail::bounded(__int128(ts) + by);
}

// A length as the C interface gives it: an unknown or negative one is 0.
inline uint64_t lengthUs(int64_t us) { return knownTime(us) && us > 0 ? uint64_t(us) : 0; }

} // namespace orv
