#include "media/decode_loop.h"

#include "core/log.h"
#include "media/decoder.h"
#include "media/time_line.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>

namespace orv {

DecodeLoop::DecodeLoop(const InputFile& input)
    : m_fmt(input.fmt())
    , m_chains(std::make_unique<ChainReader>(input.fmt()))
    , m_pkt(av_packet_alloc())
    , m_frame(av_frame_alloc())
    , m_fewStamps((input.fmt()->iformat->flags & AVFMT_TS_DISCONT) != 0)
{
    m_chains->setIndex(input.chainIndex());
    m_chains->setCaptures(input.captures().get(), input.startTimeUs(), false);
}

DecodeLoop::~DecodeLoop()
{
    m_streams.clear();
    av_packet_free(&m_pkt);
    av_frame_free(&m_frame);
}

DecodeLoop::Stream* DecodeLoop::find(int index)
{
    for (Stream& s : m_streams)
        if (s.index == index)
            return &s;
    return nullptr;
}

bool DecodeLoop::addStream(int index, bool threaded, int threads)
{
    if (!m_fmt || !m_pkt || !m_frame || index < 0 || unsigned(index) >= m_fmt->nb_streams || find(index))
        return false;
    auto dec =
        std::make_unique<ChainDecoder>(*m_chains, m_fmt, index, [threaded, threads](const AVStream* st) {
            return openDecoder(st, threaded, threads);
        });
    if (!dec->isOpen())
        return false;
    m_streams.push_back(Stream{index, std::move(dec)});
    return true;
}

void DecodeLoop::finishStream(int index)
{
    if (Stream* s = find(index))
        s->finished = true;
}

int64_t DecodeLoop::droppedSamples(int index) const
{
    for (const Stream& s : m_streams)
        if (s.index == index)
            return s.droppedSamples;
    return 0;
}

namespace {

// What a packet's skip side data drops of the length its stream counts,
// at its start and at its end.
struct Skip
{
    int64_t start = 0;
    int64_t end = 0;
};
Skip skippedSamples(const AVPacket* pkt, const AVStream* st)
{
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 8 || st->codecpar->sample_rate <= 0)
        return {};
    // a codec's delay or padding is far below a second: more is damage
    const int64_t most = st->codecpar->sample_rate;
    Skip s{std::min<int64_t>(AV_RL32(skip), most), std::min<int64_t>(AV_RL32(skip + 4), most)};
    // the part of the start's skip that lies before 0 is no part of it
    if (pkt->pts != AV_NOPTS_VALUE && pkt->pts < 0)
        s.start = std::max<int64_t>(
            0, s.start + av_rescale_q(pkt->pts, st->time_base, AVRational{1, st->codecpar->sample_rate}));
    return s;
}

} // namespace

void DecodeLoop::countDrop(Stream& s, const AVPacket* pkt)
{
    const Skip skip = skippedSamples(pkt, m_fmt->streams[s.index]);
    // the start once: a seek back to it reads its first packet again
    if (skip.start > 0 && !s.startCounted) {
        s.droppedSamples += skip.start;
        s.startCounted = true;
    }
    s.droppedSamples += skip.end;
}

// An MP4 fragment stamped back (its tfdt at or before the time of the
// fragment before it, a capture whose clock restarted) comes flagged to
// be decoded and thrown away, as an edit list's lead-in does: its content
// was lost without a trace. Its frames are kept, and the time line places
// them where the clock around them says. An edit list's lead-in never
// steps back, so it stays dropped.
void DecodeLoop::keepSteppedBack(Stream& s, AVPacket* pkt)
{
    if (pkt->dts == AV_NOPTS_VALUE)
        return;
    if ((pkt->flags & AV_PKT_FLAG_DISCARD) && s.keptDts != AV_NOPTS_VALUE && pkt->dts <= s.keptDts)
        pkt->flags &= ~AV_PKT_FLAG_DISCARD;
    if (!(pkt->flags & AV_PKT_FLAG_DISCARD))
        s.keptDts = s.keptDts == AV_NOPTS_VALUE ? pkt->dts : std::max(s.keptDts, pkt->dts);
}

void DecodeLoop::countStartDrop(int index)
{
    Stream* s = find(index);
    // the file's first packets, as the probe left them; a few suffice
    for (int n = 0; s && n < 256; ++n) {
        if (av_read_frame(m_fmt, m_pkt) < 0)
            return;
        const bool found = m_pkt->stream_index == index;
        if (found)
            countDrop(*s, m_pkt);
        av_packet_unref(m_pkt);
        if (found)
            return;
    }
}

namespace {

// t + span, held at the largest time rather than wrapped.
int64_t endOf(int64_t t, int64_t span) { return t > INT64_MAX - span ? INT64_MAX : t + span; }

} // namespace

void DecodeLoop::notePacket(Stream& s, const AVPacket* pkt)
{
    const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    const int64_t d = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (t == AV_NOPTS_VALUE)
        return;
    // the packets' interval, once two in a row agree: a leap is no interval
    if (const __int128 wide = __int128(d) - s.lastDts;
        s.lastDts != AV_NOPTS_VALUE && wide > 0 && wide < INT64_MAX) {
        const int64_t gap = int64_t(wide);
        if (gap == s.lastGap)
            s.interval = gap;
        s.lastGap = gap;
    }
    s.lastDts = d;
    const int64_t end = endOf(t, pkt->duration > 0 ? pkt->duration : s.interval);
    s.packetsEnd = s.packetsEnd == AV_NOPTS_VALUE ? end : std::max(s.packetsEnd, end);
}

void DecodeLoop::noteFrame(Stream& s, const AVFrame* frame)
{
    const int64_t t =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (t == AV_NOPTS_VALUE)
        return;
    const AVStream* st = m_fmt->streams[s.index];
    int64_t span = frame->pkt_duration > 0 ? frame->pkt_duration : s.interval;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
        span = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, st->time_base);
    const int64_t end = endOf(t, std::max<int64_t>(span, 0));
    s.framesEnd = s.framesEnd == AV_NOPTS_VALUE ? end : std::max(s.framesEnd, end);
}

int64_t DecodeLoop::undecodedTail(int index) const
{
    for (const Stream& s : m_streams) {
        if (s.index != index)
            continue;
        if (s.decodeError || s.packetsEnd == AV_NOPTS_VALUE || s.framesEnd == AV_NOPTS_VALUE)
            return 0;
        // what a codec leaves of its last packet is far below a second:
        // more is damage
        const AVRational tb = m_fmt->streams[index]->time_base;
        const int64_t second = tb.num > 0 ? av_rescale(1, tb.den, tb.num) : 0;
        const __int128 tail = __int128(s.packetsEnd) - s.framesEnd;
        return tail > 0 && tail <= second ? int64_t(tail) : 0;
    }
    return 0;
}

bool DecodeLoop::allFinished() const
{
    for (const Stream& s : m_streams)
        if (!s.finished)
            return false;
    return true;
}

void DecodeLoop::discardOthers()
{
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i)
        m_fmt->streams[i]->discard = find(int(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

bool DecodeLoop::seek(int64_t ts)
{
    // A time in a later chain already met is sought in that chain. The
    // file's start is sought as the first of all times: a TS seeks by the
    // times of its packets, and its start time lands past its only key
    // picture where the sound begins first.
    const bool atStart = m_fmt->start_time == AV_NOPTS_VALUE || ts <= m_fmt->start_time;
    const auto seekTo = [this](int64_t t) { return avformat_seek_file(m_fmt, -1, INT64_MIN, t, t, 0) >= 0; };
    const bool ok = m_chains->seekLater(ts) || (atStart && seekTo(INT64_MIN + 1)) || seekTo(ts);
    // A container whose packets carry few times of their own (a DVD's
    // program stream stamps one picture in several) has the times between
    // guessed on from the one its seek found, which is the time asked, not
    // the time of the packet it landed on: without that guess they have
    // none until a stamped packet, and are left out.
    if (!atStart && m_fewStamps)
        avformat_flush(m_fmt);
    afterSeek(!atStart);
    return ok;
}

bool DecodeLoop::seekByte(int64_t pos)
{
    const bool ok = m_chains->seekByte(pos);
    afterSeek(pos > 0);
    return ok;
}

void DecodeLoop::afterSeek(bool intoFile)
{
    for (Stream& s : m_streams) {
        // a chain no decoder takes ends the stream
        if (!s.dec->afterSeek(intoFile))
            s.finished = true;
        s.keptDts = AV_NOPTS_VALUE;
    }
}

// Every frame the decoder has ready; false when the handler says stop.
bool DecodeLoop::receive(Stream& s, const FrameHandler& onFrame)
{
    while (!s.finished) {
        // EAGAIN: wants more input; EOF or an error: nothing more for now
        if (const int r = s.dec->receive(m_frame); r < 0) {
            if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
                s.decodeError = true;
            // a chain no decoder takes ends the stream there
            s.finished = s.finished || s.dec->lostChain();
            return true;
        }
        noteFrame(s, m_frame);
        const bool go = onFrame(s.index, m_frame);
        av_frame_unref(m_frame);
        if (!go)
            return false;
    }
    return true;
}

DecodeLoop::End DecodeLoop::run(const FrameHandler& onFrame, const PassCheck& pass)
{
    m_readError = 0;
    while (!allFinished()) {
        if (pass && !pass())
            return End::Stopped;
        const int r = m_chains->read(m_pkt);
        if (r == AVERROR(EAGAIN))
            continue;
        if (r < 0) {
            if (r != AVERROR_EOF)
                m_readError = r;
            break;
        }
        Stream* s = find(m_pkt->stream_index);
        if (s && !s->finished && s->dec->takes(m_pkt)) {
            countDrop(*s, m_pkt);
            keepSteppedBack(*s, m_pkt);
            notePacket(*s, m_pkt);
            // a bad packet is skipped
            if (const int r = s->dec->send(m_pkt); r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
                s->decodeError = true;
        }
        av_packet_unref(m_pkt);
        if (s && !receive(*s, onFrame))
            return End::Stopped;
    }
    if (allFinished())
        return End::AllDone;
    for (Stream& s : m_streams) {
        if (s.finished)
            continue;
        s.dec->drain();
        if (pass && !pass())
            return End::Stopped;
        if (!receive(s, onFrame))
            return End::Stopped;
    }
    return End::EndOfFile;
}

} // namespace orv
