// An Ogg file's pages read one after the other, their headers only and as
// much of their bodies as asked for, hopping over the rest: how a chained
// Ogg (captures joined byte for byte) is told and where its chains begin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
}

namespace orv {

// One page as its header tells it, and the first bytes of its body.
struct OggPage
{
    int64_t at = 0; // its first byte in the file
    uint8_t flags = 0;
    int64_t granule = -1; // -1: no packet ends on it
    uint32_t serial = 0;
    int packetsEnded = 0;
    std::vector<uint8_t> body; // its first bytes, as many as asked for
    bool torn = false; // the file ends within it
    bool begins() const { return flags & 0x02; }
};

class OggPages
{
public:
    // Over `url`, with a reader of its own; `interrupt` ends it.
    OggPages(const std::string& url, const AVIOInterruptCB& interrupt);
    // Over `io` (a demuxer's, left where the pages end) from byte `from`.
    OggPages(AVIOContext* io, int64_t from);
    ~OggPages();
    OggPages(const OggPages&) = delete;
    OggPages& operator=(const OggPages&) = delete;

    // The next page, with up to `peek` bytes of its body; false at the end,
    // where the pages lose their sync, and after a torn page.
    bool next(OggPage& page, int peek);
    // The first byte of the next chain's first page: one that begins a
    // stream after another stream's data, at or before `until` (a byte);
    // -1 when there is none.
    int64_t nextChainStart(int64_t until = INT64_MAX);

private:
    AVIOContext* m_io = nullptr;
    bool m_own = false;
    int64_t m_size = 0;
    bool m_torn = false;
};

// Whether an Ogg holds more than one chain (captures joined byte for
// byte): the length its last pages tell is its last chain's alone. Reads
// the page headers only, hopping over their bodies; `interrupt` ends it.
bool oggIsChained(const std::string& url, const AVIOInterruptCB& interrupt);

} // namespace orv
