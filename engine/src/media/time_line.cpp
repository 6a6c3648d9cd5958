#include "media/time_line.h"

#include "core/log.h"

#include <algorithm>

namespace orv {

bool TimeLine::leaps(int64_t t) const
{
    const int64_t ahead = timeDiffUs(timeDiffUs(t, m_shiftUs), m_endUs);
    return knownTime(ahead) && ahead > kLeapUs;
}

int64_t TimeLine::next() const
{
    const int64_t t = timeSumUs(m_endUs, m_shiftUs);
    return knownTime(t) ? t : m_endUs;
}

int64_t TimeLine::place(int64_t t, int64_t durationUs, bool ownTime)
{
    t = timeDiffUs(t, m_shiftUs);
    if (!knownTime(t)) {
        t = m_endUs;
        ownTime = false;
    }
    const int64_t given = t;
    const int64_t ahead = t - m_endUs; // both within kMaxTimeUs
    if (ahead > kMaxGapUs && t > 0) {
        if (!m_warnedGap)
            logf(LogWarning, "a time stamp jumps by %lld s; the gap is closed",
                 static_cast<long long>(ahead / 1000000));
        m_warnedGap = true;
        m_broken = true;
        t = std::max<int64_t>(m_endUs, 0);
    } else if (ownTime && knownTime(m_clockUs) && t < m_clockUs - m_stepBackUs) {
        if (!m_warnedBack)
            logf(LogWarning, "a time stamp steps back by %.3f s; what follows is joined on",
                 double(m_clockUs - t) / 1e6);
        m_warnedBack = true;
        t = m_endUs;
    } else if (ownTime && m_broken && ahead > m_stepBackUs) {
        // a clock that jumped by years tells no gap either (stamps near the
        // end of their range, rounded to a second, go back and forth)
        t = m_endUs;
    }
    if (ownTime) {
        // what follows on the same clock follows on from here
        const int64_t shift = timeSumUs(m_shiftUs, given - t);
        if (knownTime(shift))
            m_shiftUs = shift;
        m_clockUs = knownTime(m_clockUs) ? std::max(m_clockUs, t) : t;
    }
    const int64_t end = timeSumUs(t, std::max<int64_t>(durationUs, 0));
    if (knownTime(end))
        m_endUs = std::max(m_endUs, end);
    return t;
}

} // namespace orv
