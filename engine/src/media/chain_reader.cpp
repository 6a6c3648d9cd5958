#include "media/chain_reader.h"

#include "core/log.h"
#include "media/declared_length.h"
#include "media/ogg_pages.h"
#include "media/stream_time.h"
#include "media/time_line.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orv {

namespace {

constexpr int kIoBuffer = 1 << 16;

bool isCoverArt(const AVStream* st) { return (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

// A chain's picture and sound streams by kind, in container order.
std::vector<int> streamsOf(const AVFormatContext* fmt, AVMediaType type)
{
    std::vector<int> list;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == type && !isCoverArt(fmt->streams[i]))
            list.push_back(int(i));
    return list;
}

} // namespace

ChainReader::ChainReader(AVFormatContext* fmt)
    : m_first(fmt)
    , m_ogg(fmt && fmt->iformat && std::strcmp(fmt->iformat->name, "ogg") == 0 && fmt->pb
            && (fmt->pb->seekable & AVIO_SEEKABLE_NORMAL))
    , m_flv(fmt && fmt->iformat && std::strcmp(fmt->iformat->name, "flv") == 0 && fmt->pb
            && (fmt->pb->seekable & AVIO_SEEKABLE_NORMAL))
    , m_firstStreams(fmt ? fmt->nb_streams : 0)
    , m_endUs(kUnknownUs)
{
    // the first chain's decoders are opened from the caller's streams
    if (m_flv)
        noteAlike();
}

namespace {

constexpr size_t kMostKept = 8;

void closeDemuxer(AVFormatContext*& fmt, AVIOContext*& io)
{
    if (fmt)
        avformat_close_input(&fmt);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

} // namespace

ChainReader::~ChainReader()
{
    closeChain();
    for (Kept& k : m_kept)
        closeDemuxer(k.fmt, k.io);
    for (auto& make : m_makes)
        for (AVCodecParameters*& par : make.second)
            avcodec_parameters_free(&par);
}

void ChainReader::closeChain(bool keep)
{
    if (keep && m_indexed && m_fmt && m_io) {
        if (m_kept.size() >= kMostKept) {
            closeDemuxer(m_kept.front().fmt, m_kept.front().io);
            m_kept.erase(m_kept.begin());
        }
        m_kept.push_back(Kept{m_fmt, m_io, m_base, m_end, m_pos, m_toFirst});
        m_fmt = nullptr;
        m_io = nullptr;
    }
    closeDemuxer(m_fmt, m_io);
    m_toFirst.clear();
    m_shift.clear();
    m_end = -1;
}

bool ChainReader::takeKept(int64_t start, int64_t end)
{
    for (size_t i = 0; i < m_kept.size(); ++i) {
        Kept& k = m_kept[i];
        if (k.base != start || k.end != end)
            continue;
        closeChain();
        m_fmt = k.fmt;
        m_io = k.io;
        m_base = k.base;
        m_end = k.end;
        m_pos = k.pos;
        m_lastPos = k.base;
        m_toFirst = std::move(k.toFirst);
        m_kept.erase(m_kept.begin() + ptrdiff_t(i));
        return true;
    }
    return false;
}

int ChainReader::toFirst(int index) const
{
    if (index < 0)
        return -1;
    if (!m_fmt)
        return unsigned(index) < m_firstStreams ? index : -1;
    return size_t(index) < m_toFirst.size() ? m_toFirst[size_t(index)] : -1;
}

const AVStream* ChainReader::stream(int index) const
{
    if (!m_first || index < 0 || unsigned(index) >= m_first->nb_streams)
        return nullptr;
    if (!m_fmt)
        return m_first->streams[index];
    for (size_t i = 0; i < m_toFirst.size() && i < m_fmt->nb_streams; ++i)
        if (m_toFirst[i] == index)
            return m_fmt->streams[i];
    return nullptr;
}

AVCodecContext* ChainReader::decoderFor(int index,
                                        const std::function<AVCodecContext*(const AVStream*)>& open) const
{
    const AVStream* st = stream(index);
    AVCodecContext* dec = st ? open(st) : nullptr;
    if (dec)
        dec->pkt_timebase = m_first->streams[index]->time_base;
    return dec;
}

int ChainReader::readIo(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<ChainReader*>(opaque);
    // the first demuxer's own reading: its interrupt, its file
    AVIOContext* pb = self->m_first->pb;
    const int64_t at = self->m_base + self->m_pos;
    // the chain's own bytes alone
    if (self->m_end >= 0)
        size = int(std::min<int64_t>(size, self->m_end - at));
    if (size <= 0)
        return AVERROR_EOF;
    if (avio_tell(pb) != at) {
        const int64_t r = avio_seek(pb, at, SEEK_SET);
        if (r < 0)
            return int(r);
    }
    const int n = avio_read_partial(pb, buffer, size);
    if (n > 0)
        self->m_pos += n;
    return n == 0 ? AVERROR_EOF : n;
}

int64_t ChainReader::seekIo(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<ChainReader*>(opaque);
    const int64_t size = self->m_end >= 0 ? self->m_end : avio_size(self->m_first->pb);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return size < 0 ? size : size - self->m_base;
    int64_t to = -1;
    if (whence == SEEK_SET)
        to = offset;
    else if (whence == SEEK_CUR)
        to = self->m_pos + offset;
    else if (whence == SEEK_END && size >= 0)
        to = size - self->m_base + offset;
    if (to < 0)
        return AVERROR(EINVAL);
    self->m_pos = to;
    return to;
}

// The first page of the chain after the one that begins at `from`: a page
// that begins a stream after another stream's data. Only its page headers
// are read, their bodies skipped. -1 when no chain begins after `from` up
// to where the demuxer stopped.
int64_t ChainReader::nextChainStart(int64_t from, int64_t stoppedAt)
{
    return OggPages(m_first->pb, from).nextChainStart(stoppedAt);
}

// The next FLV file header after `from` (the latest packet's tag), where
// the first demuxer stopped. Recordings joined end to end follow each other
// with nothing between, so the search goes no further than a tag can be
// long. -1 when there is none.
int64_t ChainReader::nextFlvStart(int64_t from)
{
    constexpr int64_t kMostTag = (int64_t(1) << 24) + 16;
    AVIOContext* pb = m_first->pb;
    if (from < 0 || avio_seek(pb, from, SEEK_SET) < 0)
        return -1;
    std::vector<uint8_t> window;
    int64_t windowAt = from;
    uint8_t buffer[1 << 14];
    while (windowAt - from < kMostTag) {
        const int n = avio_read(pb, buffer, sizeof buffer);
        if (n <= 0)
            return -1;
        window.insert(window.end(), buffer, buffer + n);
        for (size_t i = 0; i + kFlvFileHeader <= window.size(); ++i)
            if (flvFileHeader(window.data() + i) && windowAt + int64_t(i) > from)
                return windowAt + int64_t(i);
        // keep what a header could begin in
        const size_t keep = std::min(window.size(), size_t(kFlvFileHeader - 1));
        windowAt += int64_t(window.size() - keep);
        window.erase(window.begin(), window.end() - ptrdiff_t(keep));
    }
    return -1;
}

// Where the FLV file that begins at `start` ends: the next one's header,
// its tags walked to it (flvNextFile); -1 when it is the last.
int64_t ChainReader::flvFileEnd(int64_t start)
{
    AVIOContext* pb = m_first->pb;
    const ReadAt read = [pb](int64_t offset, uint8_t* buffer, size_t n) {
        return avio_seek(pb, offset, SEEK_SET) >= 0 && avio_read(pb, buffer, int(n)) == int(n);
    };
    return flvNextFile(start, avio_size(pb), read);
}

bool ChainReader::openChainAt(int64_t start, int64_t end)
{
    closeChain();
    m_base = start;
    m_pos = 0;
    m_end = end;
    m_lastPos = start;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    m_io = buffer ? avio_alloc_context(buffer, kIoBuffer, 0, this, &readIo, nullptr, &seekIo) : nullptr;
    if (!m_io) {
        av_free(buffer);
        return false;
    }
    m_fmt = avformat_alloc_context();
    if (!m_fmt) {
        closeChain();
        return false;
    }
    m_fmt->pb = m_io;
    m_fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_fmt->interrupt_callback = m_first->interrupt_callback;
    if (avformat_open_input(&m_fmt, "", m_first->iformat, nullptr) < 0
        || avformat_find_stream_info(m_fmt, nullptr) < 0) {
        logf(LogDebug, "the chain at byte %lld does not open", static_cast<long long>(start));
        closeChain();
        return false;
    }
    // its streams stand for the first chain's of their kind, in order
    m_toFirst.assign(m_fmt->nb_streams, -1);
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const std::vector<int> mine = streamsOf(m_fmt, type);
        const std::vector<int> first = streamsOf(m_first, type);
        for (size_t k = 0; k < std::min(mine.size(), first.size()); ++k)
            m_toFirst[size_t(mine[k])] = first[k];
    }
    noteLeftOut();
    return true;
}

// A later chain's stream of a kind the first chain has none of stands for
// no stream of the caller's: what it holds is left out.
void ChainReader::noteLeftOut()
{
    auto leftOut = [this](AVMediaType type) {
        return streamsOf(m_first, type).empty() && !streamsOf(m_fmt, type).empty();
    };
    m_picturesLeftOut = m_picturesLeftOut || leftOut(AVMEDIA_TYPE_VIDEO);
    m_soundLeftOut = m_soundLeftOut || leftOut(AVMEDIA_TYPE_AUDIO);
}

namespace {

bool sameCodec(const AVCodecParameters* a, const AVCodecParameters* b)
{
    if (!a || !b)
        return a == b;
    return a->codec_type == b->codec_type && a->codec_id == b->codec_id && a->width == b->width
        && a->height == b->height && a->format == b->format && a->sample_rate == b->sample_rate
        && a->ch_layout.nb_channels == b->ch_layout.nb_channels && a->extradata_size == b->extradata_size
        && (a->extradata_size <= 0
            || std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
}

} // namespace

// The first chain of a joined FLV made alike with the current one: its
// decoders serve this one's packets. An Ogg's chains each take their own:
// a sound decoder going on into the next chain would overlap its first
// block with the last one before.
void ChainReader::noteAlike()
{
    const size_t number = size_t(m_chain);
    if (!m_flv || (number < m_alike.size() && m_alike[number] >= 0))
        return;
    if (m_alike.size() <= number)
        m_alike.resize(number + 1, -1);
    std::vector<const AVCodecParameters*> mine;
    for (unsigned i = 0; i < m_first->nb_streams; ++i) {
        const AVStream* st = stream(int(i));
        mine.push_back(st ? st->codecpar : nullptr);
    }
    for (const auto& make : m_makes) {
        bool same = true;
        for (size_t i = 0; i < mine.size() && same; ++i)
            same = sameCodec(mine[i], make.second[i]);
        if (same) {
            m_alike[number] = make.first;
            return;
        }
    }
    std::vector<AVCodecParameters*> copies;
    for (const AVCodecParameters* par : mine) {
        AVCodecParameters* copy = par ? avcodec_parameters_alloc() : nullptr;
        if (copy && avcodec_parameters_copy(copy, par) < 0)
            avcodec_parameters_free(&copy);
        copies.push_back(copy);
    }
    m_makes.emplace_back(int(number), std::move(copies));
    m_alike[number] = int(number);
}

void ChainReader::setShift(int64_t shiftUs)
{
    m_shift.assign(m_first->nb_streams, 0);
    for (unsigned i = 0; i < m_first->nb_streams; ++i)
        m_shift[i] =
            knownTime(shiftUs) ? av_rescale_q(shiftUs, AV_TIME_BASE_Q, m_first->streams[i]->time_base) : 0;
}

int64_t ChainReader::firstStartUs() const
{
    return m_first && m_first->start_time != AV_NOPTS_VALUE ? m_first->start_time : 0;
}

void ChainReader::setIndex(const std::vector<OggChain>& chains)
{
    if (!(m_ogg || m_flv) || chains.size() < 2 || m_chain != 0 || m_fmt)
        return;
    m_bases.clear();
    m_ends.clear();
    m_shiftsUs.clear();
    m_beginsUs.clear();
    for (size_t k = 1; k < chains.size(); ++k) {
        m_bases.push_back(chains[k].byte);
        m_ends.push_back(k + 1 < chains.size() ? chains[k + 1].byte : -1);
        m_shiftsUs.push_back(kUnknownUs);
        m_beginsUs.push_back(timeSumUs(firstStartUs(), chains[k].beginUs));
    }
    m_indexed = true;
    m_firstEnd = chains[1].byte;
    // Every chain, the first too, is read by a demuxer of its own that
    // sees its bytes alone: the first demuxer, going on into a later chain
    // of sound by itself, took its packets for the first chain's stream,
    // its pre-skip decoded as sound.
    if (!enterChain(0)) {
        m_indexed = false;
        m_firstEnd = -1;
        m_bases.clear();
        m_ends.clear();
        m_shiftsUs.clear();
        m_beginsUs.clear();
    }
    m_fromStart = true;
}

bool ChainReader::readChainsApart()
{
    if (!(m_ogg || m_flv) || m_fmt || m_chain != 0 || m_indexed)
        return false;
    // the search reads the first demuxer's file: a file of one chain is
    // then read on by that demuxer from where it was
    const int64_t was = avio_tell(m_first->pb);
    const int64_t end = m_flv ? flvFileEnd(0) : nextChainStart(0, INT64_MAX);
    if (end < 0 || !openChainAt(0, end)) {
        closeChain();
        avio_seek(m_first->pb, was, SEEK_SET);
        return false;
    }
    m_firstEnd = end;
    setShift(0);
    m_fromStart = true;
    return true;
}

std::vector<OggChain> ChainReader::index() const
{
    std::vector<OggChain> chains{OggChain{}};
    for (size_t k = 0; k < m_bases.size(); ++k)
        chains.push_back(OggChain{m_bases[k], timeDiffUs(m_beginsUs[k], firstStartUs())});
    return chains;
}

// Opens a chain already met or indexed at its first page, the first one
// (indexed or read apart) too, with a demuxer of the reader's own that
// ends where the next chain begins.
bool ChainReader::enterChain(size_t number, bool toSeek)
{
    if (number > m_bases.size() || (number == 0 && m_firstEnd < 0))
        return false;
    const int64_t base = number ? m_bases[number - 1] : 0;
    const int64_t end = number ? m_ends[number - 1] : m_firstEnd;
    if (!(toSeek && takeKept(base, end)) && !openChainAt(base, end))
        return false;
    m_chain = int(number);
    noteAlike();
    if (number == 0) {
        setShift(0);
        return true;
    }
    int64_t& shift = m_shiftsUs[number - 1];
    if (!knownTime(shift))
        shift =
            timeDiffUs(m_beginsUs[number - 1], m_fmt->start_time != AV_NOPTS_VALUE ? m_fmt->start_time : 0);
    setShift(shift);
    return true;
}

bool ChainReader::openNext(int64_t stoppedAt)
{
    if (size_t(m_chain) < m_bases.size()) {
        // a chain already met or indexed
        if (!enterChain(size_t(m_chain) + 1))
            return false;
        m_fromStart = true;
        logf(LogDebug, "chain %d begins at byte %lld", m_chain, static_cast<long long>(m_base));
        return true;
    }
    // an index holds every chain that opens
    if (m_indexed)
        return false;
    // an FLV's first demuxer ends at the next file's header by itself
    const int64_t start = m_fmt && m_end >= 0 ? m_end
        : m_flv                               ? nextFlvStart(m_lastPos)
                                              : nextChainStart(m_fmt ? m_base : 0, stoppedAt);
    if (start < 0)
        return false;
    // its times follow on from the end of what came before, one shift for
    // all its streams, so its pictures and sound stay in step
    const size_t number = size_t(m_chain);
    int64_t beforeUs = kUnknownUs;
    if (number >= m_shiftsUs.size()) {
        beforeUs = m_fromStart ? m_endUs : currentChainEndUs();
        if (!knownTime(beforeUs))
            beforeUs = m_first->start_time != AV_NOPTS_VALUE ? m_first->start_time : 0;
    }
    const int64_t end = number < m_ends.size() ? m_ends[number]
        : m_flv                                ? flvFileEnd(start)
                                               : nextChainStart(start, INT64_MAX);
    if (!openChainAt(start, end))
        return false;
    if (number >= m_shiftsUs.size()) {
        const int64_t ownStartUs = m_fmt->start_time != AV_NOPTS_VALUE ? m_fmt->start_time : 0;
        m_bases.resize(number + 1, 0);
        m_ends.resize(number + 1, -1);
        m_ends[number] = end;
        m_shiftsUs.resize(number + 1, 0);
        m_beginsUs.resize(number + 1, 0);
        m_bases[number] = start;
        m_shiftsUs[number] = timeDiffUs(beforeUs, ownStartUs);
        m_beginsUs[number] = beforeUs;
    }
    setShift(m_shiftsUs[number]);
    ++m_chain;
    noteAlike();
    m_fromStart = true;
    logf(LogDebug, "chain %d begins at byte %lld, shifted by %.3f s", m_chain, static_cast<long long>(start),
         double(m_shiftsUs[number]) / 1e6);
    return true;
}

void ChainReader::rewind()
{
    closeChain(true);
    m_chain = 0;
    m_endUs = kUnknownUs;
    m_fromStart = false;
    // the packets read before a seek tell nothing of the chain it lands
    // in: the next file header after one of them may be that chain's own
    m_lastPos = 0;
    std::fill(m_capturePos.begin(), m_capturePos.end(), -1);
    std::fill(m_captureShiftUs.begin(), m_captureShiftUs.end(), kUnknownUs);
    m_closingUp = m_captures && m_capturesFromStart;
}

void ChainReader::setCaptures(const CaptureIndex* captures, int64_t fileStartUs, bool fromStart)
{
    m_captures = captures && captures->joined() ? captures : nullptr;
    m_fileStartUs = fileStartUs;
    m_capturesFromStart = fromStart;
    m_closingUp = m_captures && fromStart;
    m_capturePos.assign(m_captures ? m_first->nb_streams : 0, -1);
    m_captureShiftUs.assign(m_capturePos.size(), kUnknownUs);
}

bool ChainReader::seekByte(int64_t pos)
{
    rewind();
    if (av_seek_frame(m_first, -1, pos, AVSEEK_FLAG_BYTE) < 0)
        return false;
    m_closingUp = m_captures != nullptr;
    for (size_t s = 0; s < m_captureShiftUs.size(); ++s)
        m_captureShiftUs[s] = m_captures->shiftAt(int(s), pos);
    return true;
}

void ChainReader::closeUp(AVPacket* pkt)
{
    const size_t s = size_t(pkt->stream_index);
    if (s >= m_capturePos.size())
        return;
    const int64_t shiftUs =
        m_captures->shiftAt(pkt->stream_index, CaptureIndex::packetPosition(pkt->pos, m_capturePos[s]));
    // one that tells no byte is in the capture of the packet before
    if (knownTime(shiftUs))
        m_captureShiftUs[s] = shiftUs;
    // the first capture's shift is the file's start: its stamps stay
    const int64_t byUs = timeDiffUs(m_fileStartUs, m_captureShiftUs[s]);
    if (!knownTime(byUs) || byUs == 0)
        return;
    const int64_t by = av_rescale_q(byUs, AV_TIME_BASE_Q, m_first->streams[s]->time_base);
    pkt->pts = stampSum(pkt->pts, by);
    pkt->dts = stampSum(pkt->dts, by);
}

bool ChainReader::seekLater(int64_t ts)
{
    rewind();
    size_t k = m_beginsUs.size();
    while (k > 0 && ((!m_indexed && !knownTime(m_shiftsUs[k - 1])) || m_beginsUs[k - 1] > ts))
        --k;
    if ((k == 0 && !m_indexed) || !enterChain(k, true)) {
        rewind();
        return false;
    }
    const int64_t own = k ? ts - m_shiftsUs[k - 1] : ts;
    logf(LogDebug, "seeking %.3f s in chain %d", double(ts) / 1e6, m_chain);
    if (avformat_seek_file(m_fmt, -1, INT64_MIN, own, own, 0) >= 0)
        return true;
    // no seek point: the chain from its start
    if (!enterChain(k)) {
        rewind();
        return false;
    }
    m_fromStart = true;
    return true;
}

// The end of the current chain's packets, for a chain entered by a seek:
// read again from its start, without decoding.
int64_t ChainReader::currentChainEndUs()
{
    if (m_fmt) {
        // a chain opens again at its first page
        if (!enterChain(size_t(m_chain)))
            return m_endUs;
    } else {
        const int64_t start = m_first->start_time != AV_NOPTS_VALUE ? m_first->start_time : 0;
        if (avformat_seek_file(m_first, -1, INT64_MIN, start, start, 0) < 0)
            return m_endUs;
    }
    m_endUs = kUnknownUs;
    followDiscard();
    AVPacket* pkt = av_packet_alloc();
    while (pkt && av_read_frame(m_fmt ? m_fmt : m_first, pkt) >= 0) {
        // the first demuxer may go on into the next chain's streams
        if (!m_fmt && toFirst(pkt->stream_index) < 0) {
            av_packet_unref(pkt);
            break;
        }
        if (place(pkt))
            noteEnd(pkt);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return m_endUs;
}

// A later chain's streams are dropped as the caller drops the first
// chain's they stand for; the others always.
void ChainReader::followDiscard()
{
    if (m_fmt)
        for (unsigned i = 0; i < m_fmt->nb_streams; ++i)
            m_fmt->streams[i]->discard =
                toFirst(int(i)) >= 0 ? m_first->streams[toFirst(int(i))]->discard : AVDISCARD_ALL;
}

// A later chain's packet as the first chain's stream it stands for would
// carry it; false for a stream that stands for none.
bool ChainReader::place(AVPacket* pkt)
{
    if (!m_fmt)
        return true;
    const int to = toFirst(pkt->stream_index);
    if (to < 0)
        return false;
    const AVRational from = m_fmt->streams[pkt->stream_index]->time_base;
    const AVRational tb = m_first->streams[to]->time_base;
    const int64_t shift = m_shift[size_t(to)];
    // A damaged granule (2^62) may not fit the first chain's time base
    // (av_rescale_q then gives INT64_MIN, which is AV_NOPTS_VALUE), nor
    // its sum with the shift: such a stamp is none.
    auto placed = [&](int64_t ts) {
        return ts == AV_NOPTS_VALUE ? ts : stampSum(av_rescale_q(ts, from, tb), shift);
    };
    pkt->pts = placed(pkt->pts);
    pkt->dts = placed(pkt->dts);
    const int64_t duration = av_rescale_q(pkt->duration, from, tb);
    pkt->duration = duration == INT64_MIN ? 0 : duration;
    pkt->time_base = tb;
    pkt->pos = pkt->pos >= 0 ? pkt->pos + m_base : -1;
    pkt->stream_index = to;
    return true;
}

void ChainReader::noteEnd(const AVPacket* pkt)
{
    const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (t == AV_NOPTS_VALUE || pkt->stream_index < 0 || unsigned(pkt->stream_index) >= m_first->nb_streams)
        return;
    const AVStream* st = m_first->streams[pkt->stream_index];
    const AVMediaType type = st->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
        return;
    const int64_t endUs = streamTimeUs(stampSum(t, std::max<int64_t>(pkt->duration, 0)), st->time_base);
    if (knownTime(endUs) && (!knownTime(m_endUs) || endUs > m_endUs))
        m_endUs = endUs;
}

int ChainReader::read(AVPacket* pkt)
{
    while (true) {
        followDiscard();
        const int r = av_read_frame(m_fmt ? m_fmt : m_first, pkt);
        int64_t stoppedAt = -1;
        if (r >= 0 && (m_fmt || !m_ogg || toFirst(pkt->stream_index) >= 0)) {
            if (!place(pkt)) {
                av_packet_unref(pkt);
                continue;
            }
            noteEnd(pkt);
            if (pkt->pos >= 0)
                m_lastPos = pkt->pos;
            if (m_closingUp)
                closeUp(pkt);
            return r;
        }
        if (r >= 0) {
            // The first demuxer, after a seek, took a later chain's
            // streams as its own: that chain begins by here.
            stoppedAt = avio_tell(m_first->pb);
            av_packet_unref(pkt);
        } else {
            // Only an Ogg demuxer that gave up (not its end, not a stop)
            // meets a chain it cannot read, or a later chain's that ends
            // where the next begins; an FLV demuxer ends at the next
            // file's header.
            const AVIOInterruptCB& cb = m_first->interrupt_callback;
            if (!(m_ogg || m_flv) || r == AVERROR(EAGAIN) || r == AVERROR_EXIT
                || (cb.callback && cb.callback(cb.opaque)))
                return r;
            if (m_ogg && r == AVERROR_EOF && !(m_fmt && m_end >= 0))
                return r;
            stoppedAt = m_fmt ? (m_end >= 0 ? m_end : m_base + avio_tell(m_fmt->pb)) : avio_tell(m_first->pb);
        }
        if (!openNext(stoppedAt))
            return r < 0 ? r : AVERROR_EOF;
    }
}

} // namespace orv
