/*
 * Walks an Ogg file page by page: each page's 27-byte header and segment sizes are read, up to
 * `peek` bytes of its body kept and the rest skipped. A reader either opens its own I/O context
 * from a URL and closes it when destroyed, or borrows a demuxer's context from a given byte and
 * leaves it open. Once a page is torn, no further page is read. nextChainStart and oggIsChained
 * build on next.
 */
#include "media/ogg_pages.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace orv {

OggPages::OggPages(const std::string& url, const AVIOInterruptCB& interrupt)
    : m_own(true)
{
    if (avio_open2(&m_io, url.c_str(), AVIO_FLAG_READ, &interrupt, nullptr) < 0)
        m_io = nullptr;
    m_size = m_io ? avio_size(m_io) : 0;
}

OggPages::OggPages(AVIOContext* io, int64_t from)
    : m_io(io && avio_seek(io, from, SEEK_SET) >= 0 ? io : nullptr)
{
    m_size = m_io ? avio_size(m_io) : 0;
}

OggPages::~OggPages()
{
    if (m_own)
        avio_closep(&m_io);
}

bool OggPages::next(OggPage& page, int peek)
{
    // "OggS", version, flags, granule, serial, sequence, checksum, the
    // segment count, then the segments' sizes and the body
    constexpr int kHeader = 27;
    uint8_t head[kHeader];
    uint8_t sizes[255];
    page.at = m_io ? avio_tell(m_io) : 0;
    // No page at the end of the file, after a torn page, or where the bytes do not start with
    // "OggS" (the sync is lost).
    if (!m_io || m_torn || avio_read(m_io, head, kHeader) != kHeader || std::memcmp(head, "OggS", 4) != 0)
        return false;
    const int segments = head[26];
    if (avio_read(m_io, sizes, segments) != segments)
        return false;
    int64_t bodySize = 0;
    page.packetsEnded = 0;
    for (int i = 0; i < segments; ++i) {
        bodySize += sizes[i];
        // A segment size below 255 ends a packet: sizes 255, 255, 10 make a 520-byte body in which
        // one packet ends.
        page.packetsEnded += sizes[i] < 255;
    }
    page.flags = head[5];
    page.granule = int64_t(AV_RL64(head + 6));
    page.serial = AV_RL32(head + 14);
    page.body.resize(size_t(std::min<int64_t>(std::max(peek, 0), bodySize)));
    const int got = page.body.empty() ? 0 : avio_read(m_io, page.body.data(), int(page.body.size()));
    const int64_t rest = bodySize - std::max(got, 0);
    // Torn when the peeked bytes came up short, or when the unread rest would run past the file's
    // known size.
    page.torn = got != int(page.body.size()) || (m_size > 0 && avio_tell(m_io) + rest > m_size);
    m_torn = page.torn;
    // The rest is not skipped on a torn page.
    if (!m_torn && rest > 0 && avio_skip(m_io, rest) < 0)
        return false;
    return true;
}

int64_t OggPages::nextChainStart(int64_t until)
{
    OggPage page;
    bool data = false;
    // A peek of 0 reads the headers only.
    while (m_io && avio_tell(m_io) <= until && next(page, 0)) {
        // a stream that begins after another's data begins a new chain
        if (page.begins() && data)
            return page.at;
        // The opening pages of the first chain begin streams before any data, so they never count
        // as a new chain.
        data = data || !page.begins();
    }
    return -1;
}

bool oggIsChained(const std::string& url, const AVIOInterruptCB& interrupt)
{
    return OggPages(url, interrupt).nextChainStart() >= 0;
}

} // namespace orv
