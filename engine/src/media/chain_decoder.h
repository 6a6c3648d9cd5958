// One stream's decoder as a reader of the source feeds it, following the
// reader's chain (media/chain_reader.h): a later chain's first packet (a
// chained Ogg's, a joined FLV's next recording, whose codec or picture size
// may change) is held while the decoder hands on what it holds of the chain
// before; then the decoder opens for the new chain and takes the packet.
// After a seek it is on the chain sought, emptied. The conversion's decode
// loop and the player's reader both decode through it.
#pragma once

#include "media/chain_reader.h"

#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orv {

class ChainDecoder
{
public:
    using Opener = std::function<AVCodecContext*(const AVStream*)>;
    // A decoder for the caller's stream `index` of the reader's first
    // chain; isOpen() tells whether one opened.
    ChainDecoder(const ChainReader& chains, const AVFormatContext* fmt, int index, Opener open);
    ~ChainDecoder();
    ChainDecoder(const ChainDecoder&) = delete;
    ChainDecoder& operator=(const ChainDecoder&) = delete;

    bool isOpen() const { return m_dec != nullptr; }
    // How the decoders from now on open; reopen() takes it at once.
    void setOpener(Opener open) { m_open = std::move(open); }
    // A decoder for the reader's current chain in place of this one, which
    // stays when none opens. The new one starts empty.
    bool reopen();

    // Whether the decoder takes a packet read for the stream: after a seek
    // into the file, a picture stream's packets up to its first key packet
    // are left out, the pictures they hold referring to pictures before
    // the seek's. Asked once a packet.
    bool takes(const AVPacket* pkt);
    // A packet it takes (moved from when held); avcodec_send_packet's
    // answer, 0 when held.
    int send(AVPacket* pkt);
    // As avcodec_receive_frame. Where the drain for the next chain ends,
    // the decoder opens for it, takes the held packet and goes on. After a
    // seek into the file, pictures are handed on from the first with a
    // stamp of its own: one whose time was guessed from the seek's is left
    // out. AVERROR_EOF once drained at the file's end, or at a chain no
    // decoder takes (lostChain()).
    int receive(AVFrame* frame);
    // A later chain's packet waits for the drain of the chain before.
    bool holding() const { return m_holding; }
    // At the file's end: what the decoder holds is handed on (once).
    void drain();
    // Drained to the end, or at a chain no decoder takes.
    bool ended() const { return m_ended; }
    bool lostChain() const { return m_lost; }
    // After the reader sought: on the chain read from, emptied; intoFile:
    // past the file's start. False when no decoder opens for that chain.
    bool afterSeek(bool intoFile);

private:
    void switchChain();

    const ChainReader& m_chains;
    int m_index;
    bool m_video;
    // MPEG-TS and -PS: one stamp may serve several pictures
    bool m_fewStamps;
    Opener m_open;
    AVCodecContext* m_dec = nullptr;
    int m_chain = 0; // the chain the decoder was opened for
    AVPacket* m_held = nullptr;
    bool m_holding = false;
    bool m_drained = false;
    bool m_ended = false;
    bool m_lost = false;
    // packets skipped on the way to the first key packet after a seek;
    // -1: none to skip
    int m_skippingToKey = -1;
    bool m_untimed = false;
};

} // namespace orv
