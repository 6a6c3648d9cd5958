#include "media/time_line.h"

#include "core/log.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace orv {

int64_t CaptureJoints::map(int64_t t) const
{
    for (const Joint& j : m_joints)
        if (knownTime(t) && t >= j.halfwayUs)
            t = timeDiffUs(t, j.shiftUs);
    return t;
}

int64_t CaptureJoints::mapLatest(int64_t t) const
{
    if (m_joints.empty() || !knownTime(t) || t < m_joints.back().halfwayUs)
        return t;
    return timeDiffUs(t, m_joints.back().shiftUs);
}

bool CaptureJoints::mayJoin(int64_t fromUs, int64_t toUs) const
{
    const int64_t leap = timeDiffUs(toUs, fromUs);
    return m_clockMayBreak && knownTime(leap) && leap > kCaptureLeapUs;
}

int64_t CaptureJoints::join(int64_t fromUs, int64_t toUs, int64_t otherEndUs)
{
    if (!mayJoin(fromUs, toUs))
        return 0;
    const int64_t halfwayUs = fromUs + (toUs - fromUs) / 2;
    // another stream went on into the gap: a gap of this stream alone
    if (knownTime(otherEndUs) && otherEndUs > halfwayUs)
        return 0;
    const int64_t endUs = knownTime(otherEndUs) ? std::max(fromUs, otherEndUs) : fromUs;
    const int64_t shiftUs = toUs - endUs;
    logf(LogInfo, "the clock leaps by %.3f s in every stream: a new capture, joined on",
         double(shiftUs) / 1e6);
    m_joints.push_back(Joint{halfwayUs, shiftUs});
    return shiftUs;
}

namespace {

// Key packets kept between a capture's joints: one a second at most, so a
// seek reads less than a second more than it needs.
constexpr int64_t kSeekPointUs = 1000000;

} // namespace

int64_t CaptureIndex::packetPosition(int64_t own, int64_t& last)
{
    last = own >= 0 ? own : last >= 0 ? last + 1 : -1;
    return last;
}

void CaptureIndex::add(int stream, int64_t pos, int64_t clockUs, int64_t lineUs, bool key)
{
    const int64_t shiftUs = timeDiffUs(clockUs, lineUs);
    if (stream < 0 || pos < 0 || !knownTime(shiftUs))
        return;
    if (size_t(stream) >= m_streams.size())
        m_streams.resize(size_t(stream) + 1);
    std::vector<Point>& points = m_streams[size_t(stream)];
    const bool shifts = !points.empty() && points.back().shiftUs != shiftUs;
    if (!points.empty() && !shifts) {
        // a seek point, a second past the one before
        const Point* lastKey = nullptr;
        for (auto it = points.rbegin(); it != points.rend() && !lastKey; ++it)
            lastKey = it->key ? &*it : nullptr;
        if (!key || (lastKey && lineUs - lastKey->lineUs < kSeekPointUs && lineUs >= lastKey->lineUs))
            return;
    }
    m_joined = m_joined || shifts;
    points.push_back(Point{pos, lineUs, shiftUs, key});
}

int64_t CaptureIndex::shiftAt(int stream, int64_t pos) const
{
    if (stream < 0 || size_t(stream) >= m_streams.size() || pos < 0)
        return kUnknownUs;
    const std::vector<Point>& points = m_streams[size_t(stream)];
    auto after = std::upper_bound(points.begin(), points.end(), pos,
                                  [](int64_t p, const Point& point) { return p < point.pos; });
    return after == points.begin() ? kUnknownUs : std::prev(after)->shiftUs;
}

int64_t CaptureIndex::seekPosition(int stream, int64_t lineUs) const
{
    if (stream < 0 || size_t(stream) >= m_streams.size())
        return -1;
    int64_t pos = -1;
    for (const Point& point : m_streams[size_t(stream)])
        if (point.key && point.lineUs <= lineUs)
            pos = point.pos;
    return pos;
}

bool TimeLine::leaps(int64_t t) const
{
    const int64_t placed = timeDiffUs(t, m_shiftUs);
    const int64_t ahead = timeDiffUs(placed, m_endUs);
    // a return to the clock from before a step back is no leap
    return knownTime(ahead) && ahead > kLeapUs && !knownTime(formerClock(t, placed));
}

int64_t TimeLine::next() const
{
    const int64_t t = timeSumUs(m_endUs, m_shiftUs);
    return knownTime(t) ? t : m_endUs;
}

int64_t TimeLine::formerClock(int64_t t, int64_t placed) const
{
    int64_t best = kUnknownUs;
    int64_t bestOffUs = knownTime(placed) ? std::abs(timeDiffUs(placed, m_endUs)) : INT64_MAX;
    for (const int64_t shift : m_formerShiftsUs) {
        const int64_t off = timeDiffUs(timeDiffUs(t, shift), m_endUs);
        if (knownTime(off) && off >= -m_stepBackUs && std::abs(off) < bestOffUs) {
            bestOffUs = std::abs(off);
            best = shift;
        }
    }
    return best;
}

int64_t TimeLine::place(int64_t t, int64_t durationUs, bool ownTime)
{
    const int64_t own = t;
    t = timeDiffUs(t, m_shiftUs);
    if (ownTime && knownTime(own) && knownTime(m_formerShiftsUs[0])) {
        // a stray stretch ends: the clock from before it is back
        const int64_t former = formerClock(own, t);
        if (knownTime(former)) {
            if (!m_warnedReturn)
                logf(LogInfo, "the clock from before a step back returns; it is followed again");
            m_warnedReturn = true;
            for (int64_t& shift : m_formerShiftsUs)
                if (shift == former)
                    shift = kUnknownUs;
            std::stable_partition(m_formerShiftsUs.begin(), m_formerShiftsUs.end(), knownTime);
            m_shiftUs = former;
            t = timeDiffUs(own, former);
        }
    }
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
        // such a clock tells no return either: what steps back or leaps
        // is joined on from now on
        m_formerShiftsUs.fill(kUnknownUs);
        t = std::max<int64_t>(m_endUs, 0);
    } else if (ownTime && knownTime(m_clockUs) && t < m_clockUs - m_stepBackUs) {
        if (!m_warnedBack)
            logf(LogWarning, "a time stamp steps back by %.3f s; what follows is joined on",
                 double(m_clockUs - t) / 1e6);
        m_warnedBack = true;
        t = m_endUs;
        // the clock before the step back may come back
        if (!m_broken) {
            std::copy_backward(m_formerShiftsUs.begin(), m_formerShiftsUs.end() - 1, m_formerShiftsUs.end());
            m_formerShiftsUs[0] = m_shiftUs;
        }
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
    m_any = true;
    const int64_t end = timeSumUs(t, std::max<int64_t>(durationUs, 0));
    if (knownTime(end))
        m_endUs = std::max(m_endUs, end);
    return t;
}

} // namespace orv
