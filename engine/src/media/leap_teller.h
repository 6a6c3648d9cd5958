// A source's streams on their time lines (media/time_line.h), each item
// that leaps more than kLeapUs ahead of its stream held until the items
// after it tell what the leap was, the same for the job's decoded frames
// and the length read's packets, so both find the same length:
//   - a leap soon followed by an item from before it: a damaged stamp (a
//     flipped byte in a packet header). The held items follow on from the
//     line instead; taken as they are, they stretched a 2 s clip with
//     seconds of repeated picture and silence, and the sound after them
//     was dropped as overlapping.
//   - a leap that the items after it keep to (as many as one packet
//     header times, or the end): a real gap, kept.
//   - in a container whose clock may break, a leap beyond kCaptureLeapUs
//     that every stream takes (no other stream goes on into the gap):
//     captures joined end to end, closed up (CaptureJoints). A capture
//     shorter than the wait leaps on again among the items held: from
//     there they wait in their turn.
// An item is back from before the leap when it is nearer the line than the
// leap, halfway between them or before: packets come in decoding order, so
// pictures after a real leap may come back by their reordering, and sound
// frames after one may step back by a few milliseconds.
// Every leap is held, in any container and a stream's first item's too,
// by the job and the length read alike, so the length read follows a
// damaged stamp on as the job does rather than counting its leap.
#pragma once

#include "media/time_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orv {

template <class Item>
class LeapTeller
{
public:
    struct Stream
    {
        size_t wait = kLeapSoundFrames; // items after a leap that tell it
        int64_t stepBackUs = kStepBackUs; // the time line's tolerance
    };
    // Places an item on stream s's line at t (mapped: joints closed up),
    // or, followOn, where the line goes on (t: line(s).next(), not the
    // item's own time, a damaged stamp's). False stops the source.
    using Place = std::function<bool(unsigned s, Item item, int64_t t, bool followOn)>;

    LeapTeller(std::vector<Stream> streams, bool clockMayBreak, Place place)
        : m_joints(clockMayBreak)
        , m_place(std::move(place))
    {
        for (const Stream& s : streams)
            m_lines.emplace_back(s);
    }

    TimeLine& line(unsigned s) { return m_lines[s].line; }
    const TimeLine& line(unsigned s) const { return m_lines[s].line; }
    // Nothing more of stream s is taken (it reached the item's end); may
    // be called from within Place.
    void end(unsigned s) { m_lines[s].ended = true; }
    bool ended(unsigned s) const { return m_lines[s].ended; }

    // An item of stream s at t, µs on the source's clock (kUnknownUs: it
    // follows on), joints not yet closed up. False when the source stops.
    bool take(unsigned s, Item item, int64_t t)
    {
        Line& l = m_lines[s];
        t = m_joints.map(t);
        if (l.ended)
            return true;
        while (!l.held.empty()) {
            const int64_t from = l.line.next();
            const bool damaged = knownTime(t) && t < from + (l.held.front().t - from) / 2;
            if (!damaged && l.held.size() < l.stream.wait) {
                l.held.push_back(Held{std::move(item), t});
                return true;
            }
            bool joined = false;
            if (!release(s, damaged, joined))
                return false;
            if (l.ended)
                return true;
            // a joint its own leap closed up: this item lies past it
            if (joined)
                t = m_joints.mapLatest(t);
        }
        if (knownTime(t) && l.line.leaps(t)) {
            l.held.push_back(Held{std::move(item), t});
            return true;
        }
        return m_place(s, std::move(item), t, false);
    }

    // At the end of the streams: a leap still held is taken as it is.
    bool finish()
    {
        bool ok = true;
        bool joined = false;
        for (unsigned s = 0; s < m_lines.size(); ++s)
            while (ok && !m_lines[s].held.empty())
                ok = release(s, false, joined);
        return ok;
    }

private:
    struct Held
    {
        Item item;
        int64_t t;
    };
    struct Line
    {
        explicit Line(const Stream& s)
            : stream(s)
            , line(s.stepBackUs)
        {}
        Stream stream;
        TimeLine line;
        std::vector<Held> held; // from a leap on, until the leap is told
        bool ended = false;
    };

    // The furthest any stream but s reached on its line, kUnknownUs when
    // none has placed an item.
    int64_t furthestOther(unsigned s) const
    {
        int64_t furthest = kUnknownUs;
        for (unsigned i = 0; i < m_lines.size(); ++i)
            if (i != s && m_lines[i].line.any())
                furthest =
                    knownTime(furthest) ? std::max(furthest, m_lines[i].line.next()) : m_lines[i].line.next();
        return furthest;
    }

    // The held items of stream s's leap, at their own times (closed up where
    // the leap joins two captures: `joined`) or, when the leap was a damaged
    // stamp, one after another where the line goes on.
    bool release(unsigned s, bool damaged, bool& joined)
    {
        Line& l = m_lines[s];
        joined = false;
        if (!damaged && !l.held.empty() && l.line.any()) {
            joined = m_joints.join(l.line.next(), l.held.front().t, furthestOther(s)) != 0;
            // what any stream holds from past the joint comes as much earlier
            if (joined)
                for (Line& other : m_lines)
                    for (Held& h : other.held)
                        h.t = m_joints.mapLatest(h.t);
        }
        bool ok = true;
        std::vector<Held> items = std::move(l.held);
        l.held.clear();
        for (size_t i = 0; i < items.size() && ok && !l.ended; ++i) {
            Held& h = items[i];
            if (damaged) {
                ok = m_place(s, std::move(h.item), l.line.next(), true);
            } else if (i > 0 && (!l.held.empty() || (knownTime(h.t) && l.line.leaps(h.t)))) {
                // a capture shorter than the wait leaps on again: that leap
                // waits to be told in its turn
                l.held.push_back(std::move(h));
            } else {
                ok = m_place(s, std::move(h.item), h.t, false);
            }
        }
        if (!ok || l.ended)
            l.held.clear();
        return ok;
    }

    std::vector<Line> m_lines;
    CaptureJoints m_joints;
    Place m_place;
};

} // namespace orv
