#include "media/length_scan.h"

#include "core/log.h"
#include "media/chain_reader.h"
#include "media/leap_teller.h"
#include "media/ogg_pages.h"
#include "media/stream_time.h"
#include "media/time_line.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/intreadwrite.h>
}

namespace orv {
namespace {

// Scanned lengths by file: a changed or replaced file is read again.
struct Known
{
    FileIdentity file;
    uint64_t lengthUs = 0;
    std::shared_ptr<const CaptureIndex> captures;
    std::vector<OggChain> chains;
};

constexpr size_t kKnownFiles = 64;
std::mutex g_knownMutex;
std::list<Known> g_known; // most recent first

bool same(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtimeNs == b.mtimeNs
        && a.ctimeNs == b.ctimeNs;
}

bool recall(const FileIdentity& file, uint64_t& lengthUs, std::shared_ptr<const CaptureIndex>& captures,
            std::vector<OggChain>& chains)
{
    std::lock_guard<std::mutex> lock(g_knownMutex);
    for (auto it = g_known.begin(); it != g_known.end(); ++it) {
        if (same(it->file, file)) {
            lengthUs = it->lengthUs;
            captures = it->captures;
            chains = it->chains;
            g_known.splice(g_known.begin(), g_known, it);
            return true;
        }
    }
    return false;
}

void remember(const FileIdentity& file, uint64_t lengthUs, std::shared_ptr<const CaptureIndex> captures,
              const std::vector<OggChain>& chains)
{
    std::lock_guard<std::mutex> lock(g_knownMutex);
    g_known.remove_if(
        [&](const Known& k) { return k.file.device == file.device && k.file.inode == file.inode; });
    g_known.push_front(Known{file, lengthUs, std::move(captures), chains});
    if (g_known.size() > kKnownFiles)
        g_known.pop_back();
}

bool counts(const AVStream* st)
{
    const AVMediaType type = st->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
        && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// A packet as the time line takes it: its own duration (in its stream's
// time base, 0: none told), and for the capture index where it lies, its
// own clock and whether decoding may start at it.
struct Packet
{
    int64_t duration = 0;
    int64_t pos = -1;
    int64_t clockUs = kUnknownUs;
    bool key = false;
};

// What one stream's packets tell beyond its time line (LeapTeller's).
struct Extent
{
    int64_t lastUs = kUnknownUs;
    int64_t stepUs = 0; // the latest forward step between packets
    int64_t pos = -1; // the latest packet's byte (CaptureIndex::packetPosition)
    bool any = false;
};

// The picture interval of a video stream, µs; 0 when it tells none.
int64_t pictureUs(const AVStream* st)
{
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return std::max<int64_t>(0, streamTimeUs(1, av_inv_q(rate)));
}

// A packet that does not tell its duration (Matroska's SimpleBlocks)
// lasts a picture at the stream's rate, or as long as the step before it.
int64_t packetUs(const AVStream* st, int64_t duration, const Extent& e)
{
    if (duration > 0) {
        const int64_t us = streamTimeUs(duration, st->time_base);
        if (knownTime(us))
            return std::min(us, kMaxGapUs);
    }
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        if (const int64_t us = pictureUs(st))
            return us;
    return e.stepUs;
}

// A packet that carries a chain's headers, which the Ogg demuxer hands on
// as packets from a chained file's second chain on: it holds no time.
bool carriesHeaders(const AVStream* st, const AVPacket* pkt)
{
    const uint8_t* d = pkt->data;
    const int n = pkt->size;
    switch (st->codecpar->codec_id) {
    case AV_CODEC_ID_THEORA:
        return n >= 7 && (d[0] & 0x80) && std::memcmp(d + 1, "theora", 6) == 0;
    case AV_CODEC_ID_VORBIS:
        return n >= 7 && (d[0] & 0x01) && std::memcmp(d + 1, "vorbis", 6) == 0;
    case AV_CODEC_ID_OPUS:
        return n >= 8 && (std::memcmp(d, "OpusHead", 8) == 0 || std::memcmp(d, "OpusTags", 8) == 0);
    default:
        return false;
    }
}

// ---- a chained Ogg's pages ----------------------------------------------

// The sound codecs a chained Ogg's demuxer follows from chain to chain:
// what their first header tells of the time their granules count in.
struct OggSound
{
    AVCodecID codec = AV_CODEC_ID_NONE;
    int rate = 0;
    int64_t base = 0; // the granule of the first sample (Opus's pre-skip)
    int64_t mostPerPacket = 0; // samples, at most, one packet holds
};

OggSound oggSound(const std::vector<uint8_t>& b)
{
    OggSound s;
    const uint8_t* d = b.data();
    const size_t n = b.size();
    if (n >= 16 && d[0] == 1 && std::memcmp(d + 1, "vorbis", 6) == 0) {
        s = {AV_CODEC_ID_VORBIS, int(AV_RL32(d + 12)), 0, 4096};
    } else if (n >= 12 && std::memcmp(d, "OpusHead", 8) == 0) {
        s = {AV_CODEC_ID_OPUS, 48000, AV_RL16(d + 10), 5760};
    } else if (n >= 30 && d[0] == 0x7f && std::memcmp(d + 1, "FLAC", 4) == 0
               && std::memcmp(d + 9, "fLaC", 4) == 0) {
        // the STREAMINFO block: the rate in the 20 bits after the frame sizes
        s = {AV_CODEC_ID_FLAC, int((d[27] << 12) | (d[28] << 4) | (d[29] >> 4)), 0, 65535};
    }
    if (s.rate <= 0)
        s.codec = AV_CODEC_ID_NONE;
    return s;
}

// The length of a chained Ogg whose every chain is one sound stream of one
// codec (what the demuxer follows), from its pages: each chain's last
// granule at the chain's own rate. The demuxer reads a later chain's
// headers only as packets, so its packets keep the first chain's time
// base and block sizes: a chain at another rate read as 18.65 s of 13 s.
// A page the file ends within (a cut) still tells where its chain goes,
// so a cut file is longer than what it holds. False when the file is no
// such Ogg, or when a chain does not start at its granules' start (a
// capture from a running stream), which the packets then tell.
bool oggSoundChainsUs(const std::string& url, const AVIOInterruptCB& interrupt, uint64_t& outUs,
                      std::vector<OggChain>& index)
{
    struct Chain
    {
        OggSound sound;
        uint32_t serial = 0;
        int64_t byte = 0; // its first page
        int64_t lastGranule = -1;
        bool followed = false; // a page after its first
    };
    std::vector<Chain> chains;
    OggPages pages(url, interrupt);
    OggPage page;
    constexpr int kPeek = 64;
    while (pages.next(page, kPeek)) {
        if (page.begins()) {
            if (!chains.empty() && !chains.back().followed)
                return false; // a chain of several streams
            if (page.torn)
                break;
            Chain c;
            c.sound = oggSound(page.body);
            c.serial = page.serial;
            c.byte = page.at;
            if (c.sound.codec == AV_CODEC_ID_NONE
                || (!chains.empty() && c.sound.codec != chains.front().sound.codec))
                return false;
            chains.push_back(c);
            continue;
        }
        if (chains.empty() || page.serial != chains.back().serial)
            return false;
        Chain& c = chains.back();
        c.followed = true;
        // headers lie on pages of granule 0; the first page of sound tells
        // whether the chain starts at its granules' start
        if (page.granule <= 0)
            continue;
        if (c.lastGranule < 0
            && page.granule > c.sound.base + std::max(page.packetsEnded, 1) * c.sound.mostPerPacket)
            return false;
        c.lastGranule = std::max(c.lastGranule, page.granule);
    }
    if (interrupt.callback && interrupt.callback(interrupt.opaque))
        return false;
    if (chains.size() < 2)
        return false;
    int64_t us = 0;
    index.clear();
    for (const Chain& c : chains) {
        index.push_back(OggChain{c.byte, us});
        if (c.lastGranule > c.sound.base)
            us = timeSumUs(us, streamTimeUs(c.lastGranule - c.sound.base, AVRational{1, c.sound.rate}));
    }
    outUs = lengthUs(us);
    return true;
}

uint64_t readToEnd(const std::string& url, const AVInputFormat* format, const AVIOInterruptCB& interrupt,
                   std::shared_ptr<const CaptureIndex>* captures, std::vector<OggChain>& chainIndex)
{
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt)
        return 0;
    fmt->interrupt_callback = interrupt;
    if (avformat_open_input(&fmt, url.c_str(), format, nullptr) < 0)
        return 0;
    // Raw sound (ADTS, MP3) gets its time stamps from the parser, which
    // needs the stream's rate: the stream info gives it.
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return 0;
    }
    std::vector<Extent> extents(fmt->nb_streams);
    std::vector<LeapTeller<Packet>::Stream> lines;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        if (!counts(st))
            st->discard = AVDISCARD_ALL;
        const bool video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        // packets come in decoding order: pictures come back by their
        // reordering before the clock is taken as broken
        const int reorder = video ? st->codecpar->video_delay : 0;
        lines.push_back(
            {video ? kLeapPictures : kLeapSoundFrames, kStepBackUs + (reorder + 1) * pictureUs(st)});
    }
    // times from the file's start, as a conversion takes them
    int64_t startUs = fmt->start_time;
    if (startUs == AV_NOPTS_VALUE || !knownTime(timeDiffUs(startUs, 0)))
        startUs = kUnknownUs;
    // captures joined end to end are closed up as the job closes them, and
    // where each lies kept, for a seek past a joint
    const bool clockMayBreak = (fmt->iformat->flags & AVFMT_TS_DISCONT) != 0;
    auto index = clockMayBreak && captures ? std::make_shared<CaptureIndex>() : nullptr;
    // a leap waits to be told as the job tells it: a damaged stamp, a gap,
    // or a joint
    LeapTeller<Packet> teller(
        std::move(lines), clockMayBreak, [&](unsigned s, Packet p, int64_t t, bool followOn) {
            Extent& e = extents[s];
            if (!followOn) {
                if (knownTime(t) && knownTime(e.lastUs) && t > e.lastUs)
                    e.stepUs = std::min(t - e.lastUs, kMaxGapUs);
                e.lastUs = t;
            }
            // a packet of no known time still holds what it holds
            const int64_t at = teller.line(s).place(t, packetUs(fmt->streams[s], p.duration, e), !followOn);
            // a damaged stamp tells nothing of where its capture's clock is
            if (index && !followOn && knownTime(t))
                index->add(int(s), p.pos, p.clockUs, at, p.key);
            e.any = true;
            return true;
        });
    AVPacket* pkt = av_packet_alloc();
    int err = 0;
    // every chain of a chained Ogg or recording of a joined FLV, each
    // following on from the one before
    auto chains = std::make_unique<ChainReader>(fmt);
    chains->readChainsApart();
    while (pkt && (err = chains->read(pkt)) >= 0) {
        const unsigned s = unsigned(pkt->stream_index);
        if (s < extents.size() && counts(fmt->streams[s]) && !carriesHeaders(fmt->streams[s], pkt)) {
            const AVStream* st = fmt->streams[s];
            const int64_t clockUs =
                streamTimeUs(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, st->time_base);
            if (!knownTime(startUs) && knownTime(clockUs))
                startUs = clockUs;
            const int64_t pos = CaptureIndex::packetPosition(pkt->pos, extents[s].pos);
            teller.take(s, Packet{pkt->duration, pos, clockUs, (pkt->flags & AV_PKT_FLAG_KEY) != 0},
                        timeDiffUs(clockUs, startUs));
        }
        av_packet_unref(pkt);
    }
    if (err < 0 && err != AVERROR_EOF)
        logf(LogDebug, "reading for the length stopped: %s", avErrorText(err).c_str());
    av_packet_free(&pkt);
    chainIndex = chains->index();
    if (chainIndex.size() < 2)
        chainIndex.clear();
    chains.reset();
    teller.finish();
    int64_t endUs = 0;
    for (unsigned s = 0; s < extents.size(); ++s)
        if (extents[s].any)
            endUs = std::max(endUs, teller.line(s).endUs());
    avformat_close_input(&fmt);
    if (captures)
        *captures = index && index->joined() ? index : nullptr;
    return lengthUs(std::min(endUs, INT64_MAX / 4));
}

} // namespace

uint64_t scanLengthUs(const std::string& path, const std::string& url, const FileIdentity& file,
                      const AVInputFormat* format, const AVIOInterruptCB& interrupt,
                      std::shared_ptr<const CaptureIndex>* captures, std::vector<OggChain>* chains)
{
    uint64_t lengthUs = 0;
    std::shared_ptr<const CaptureIndex> index;
    std::vector<OggChain> chainIndex;
    if (captures)
        captures->reset();
    if (recall(file, lengthUs, index, chainIndex)) {
        if (captures)
            *captures = index;
        if (chains)
            *chains = chainIndex;
        return lengthUs;
    }
    if (format && std::strcmp(format->name, "ogg") == 0
        && oggSoundChainsUs(url, interrupt, lengthUs, chainIndex)) {
        logf(LogDebug, "\"%s\": chains of sound, each counted at its own rate", path.c_str());
    } else {
        logf(LogDebug, "reading \"%s\" to its end for its length", path.c_str());
        chainIndex.clear();
        lengthUs = readToEnd(url, format, interrupt, &index, chainIndex);
    }
    // an interrupted read tells nothing about the file
    const bool interrupted = interrupt.callback && interrupt.callback(interrupt.opaque);
    if (!interrupted)
        remember(file, lengthUs, index, chainIndex);
    if (captures)
        *captures = index;
    if (chains)
        *chains = interrupted ? std::vector<OggChain>{} : chainIndex;
    return lengthUs;
}

} // namespace orv
