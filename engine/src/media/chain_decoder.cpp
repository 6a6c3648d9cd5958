/*
 * Decodes one stream of a file whose chain can change midway, following the chain that ChainReader
 * reports. When send() sees a new chain, it holds the packet and drains the old decoder. Once
 * receive() has taken that decoder's last frames, switchChain() opens a decoder for the new chain
 * and feeds it the held packet. afterSeek() clears this state, and after a video seek into the
 * file it makes takes() skip to a key packet and receive() drop frames without their own
 * timestamp. A chain whose decoder cannot open ends the stream, marked lost.
 */
#include "media/chain_decoder.h"

#include "core/log.h"
#include "media/picture_at.h"

namespace orv {

ChainDecoder::ChainDecoder(const ChainReader& chains, const AVFormatContext* fmt, int index, Opener open)
    : m_chains(chains)
    , m_index(index)
    , m_video(fmt->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
    , m_fewStamps((fmt->iformat->flags & AVFMT_TS_DISCONT) != 0)
    , m_open(std::move(open))
    , m_held(av_packet_alloc())
{
    // Without a held-packet buffer no decoder opens, so every later call treats the stream as
    // ended.
    if (m_held)
        m_dec = m_open(fmt->streams[index]);
}

ChainDecoder::~ChainDecoder()
{
    avcodec_free_context(&m_dec);
    av_packet_free(&m_held);
}

bool ChainDecoder::reopen()
{
    AVCodecContext* dec = m_chains.decoderFor(m_index, m_open);
    if (!dec)
        return false;
    avcodec_free_context(&m_dec);
    m_dec = dec;
    m_chain = m_chains.chain();
    m_drained = m_ended = m_lost = false;
    return true;
}

bool ChainDecoder::takes(const AVPacket* pkt)
{
    if (!m_dec || m_ended)
        return false;
    if (m_skippingToKey >= 0) {
        // a container that flags no key packet is decoded on after a while,
        // its decoder left to find a start
        if (!(pkt->flags & AV_PKT_FLAG_KEY) && m_skippingToKey < kMostSkippedToKey) {
            ++m_skippingToKey;
            return false;
        }
        m_skippingToKey = -1;
    }
    return true;
}

int ChainDecoder::send(AVPacket* pkt)
{
    if (!m_dec || m_ended)
        return AVERROR_EOF;
    if (m_chain != m_chains.chain()) {
        av_packet_unref(m_held);
        av_packet_move_ref(m_held, pkt);
        m_holding = true;
        // a decoder already drained holds nothing more
        if (m_drained || avcodec_send_packet(m_dec, nullptr) < 0)
            switchChain();
        return 0;
    }
    return avcodec_send_packet(m_dec, pkt);
}

void ChainDecoder::switchChain()
{
    m_holding = false;
    if (!reopen()) {
        logf(LogWarning, "a chain's %s does not decode", m_video ? "picture" : "sound");
        m_chain = m_chains.chain();
        m_ended = m_lost = true;
        av_packet_unref(m_held);
        return;
    }
    avcodec_send_packet(m_dec, m_held); // a bad packet is skipped
    av_packet_unref(m_held);
}

int ChainDecoder::receive(AVFrame* frame)
{
    for (;;) {
        if (!m_dec || m_ended)
            return AVERROR_EOF;
        const int r = avcodec_receive_frame(m_dec, frame);
        // EOF while a packet is held means the old chain's frames are all out, so the loop
        // switches and reads from the new decoder.
        if (r == AVERROR_EOF && m_holding) {
            switchChain();
            continue;
        }
        if (r == AVERROR_EOF)
            m_ended = true;
        if (r < 0)
            return r;
        // After a video seek into the file, frames are dropped until one has a best-effort
        // timestamp and, for AVFMT_TS_DISCONT formats, a pts.
        if (m_untimed) {
            const bool own = frame->best_effort_timestamp != AV_NOPTS_VALUE
                && (!m_fewStamps || frame->pts != AV_NOPTS_VALUE);
            if (!own) {
                av_frame_unref(frame);
                continue;
            }
            m_untimed = false;
        }
        return 0;
    }
}

void ChainDecoder::drain()
{
    // While holding, the old decoder is already draining for the switch.
    if (!m_dec || m_drained || m_holding)
        return;
    m_drained = true;
    avcodec_send_packet(m_dec, nullptr);
}

bool ChainDecoder::afterSeek(bool intoFile)
{
    m_holding = false;
    av_packet_unref(m_held);
    m_drained = m_ended = m_lost = false;
    if (m_chain != m_chains.chain() && !reopen()) {
        m_ended = m_lost = true;
        return false;
    }
    if (m_dec)
        avcodec_flush_buffers(m_dec);
    // 0 starts counting skipped non-key packets; -1 turns skipping off.
    m_skippingToKey = intoFile && m_video ? 0 : -1;
    m_untimed = intoFile && m_video;
    return true;
}

} // namespace orv
