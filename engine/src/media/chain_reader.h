// A source's packets read on across the chains of a chained Ogg (captures
// joined byte for byte, `cat a.ogv b.ogv`). FFmpeg's Ogg demuxer (5.1)
// stops at a chain of several streams with new serial numbers ("Changing
// stream parameters in multistream ogg"); the reader then opens a demuxer
// of its own at that chain's first page, over the same file, and hands on
// its packets as if the first demuxer had read them: their streams mapped
// by kind onto the first chain's, their time stamps in those streams' time
// bases, following on from the end of what came before. A later chain's
// demuxer sees its chain's bytes alone: one that met the next chain's
// pages (a seek's search does) would take their streams as its own. FLV
// recordings joined end to end (`cat a.flv b.flv`) are read on alike, each
// a chain: the FLV demuxer ends at the second's file header, where the
// reader opens a demuxer of its own, which ends at the next header its
// tags lead to. Captures joined end to end whose clocks restart or leap
// (`cat a.ts b.ts`) are read on the line their joints were closed up to
// (CaptureIndex): each packet's stamps are moved by its capture's shift,
// as a later chain's are by its own, so no reader maps times.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orv {

class CaptureIndex;

// Where a chain of a chained Ogg begins (its first page's byte in the
// file), or a recording of joined FLVs (its file header's), and its time,
// µs from the file's start.
struct OggChain
{
    int64_t byte = 0;
    int64_t beginUs = 0;
};

class ChainReader
{
public:
    // fmt: the first chain's demuxer, the caller's; it stays the caller's.
    explicit ChainReader(AVFormatContext* fmt);
    ~ChainReader();
    ChainReader(const ChainReader&) = delete;
    ChainReader& operator=(const ChainReader&) = delete;

    // As av_read_frame on the caller's demuxer, going on at each later
    // chain where it stops. The streams the caller discards on its demuxer
    // are discarded in every chain.
    int read(AVPacket* pkt);
    // Back to the first chain, before the caller seeks its demuxer.
    void rewind();
    // The source's captures as its length read placed them (null: one
    // capture), and its start time, µs; before the first read. The packets
    // read after seekByte are placed on their line; with fromStart, every
    // packet is. A conversion from the start closes the joints up itself as
    // it reads (media/time_line.h), each stream following on from its own
    // end, which loses none of a capture's sound that outlasts its pictures.
    void setCaptures(const CaptureIndex* captures, int64_t fileStartUs, bool fromStart);
    // Seeks the caller's demuxer to a byte (CaptureIndex::seekPosition),
    // back on the first chain; a packet that tells no byte of its own is
    // then in the capture that holds it.
    bool seekByte(int64_t pos);
    // Every chain of the file, the first included, as the length read
    // found them, before the first read: each chain is then read by a
    // demuxer of the reader's own, and a seek opens the chain that holds
    // its time, without reading anything before it.
    void setIndex(const std::vector<OggChain>& chains);
    bool indexed() const { return m_indexed; }
    // Before the first read: reads every chain with a demuxer of the
    // reader's own, each following on from the end of the one before, so
    // that every chain is met; false when the file is no chained Ogg or
    // joined FLV. The first demuxer reads on by itself into a chain whose
    // streams keep their serial numbers (a file joined to itself), its
    // stamps starting again.
    bool readChainsApart();
    // The chains met so far, the first included.
    std::vector<OggChain> index() const;
    // Seeks to ts (µs on the file's time line, as avformat_seek_file) in
    // the latest chain already met (or indexed) that begins at or before
    // it, and answers true; false, back on the first chain, when there is
    // none: the caller then seeks its own demuxer.
    bool seekLater(int64_t ts);

    // Which chain's decoders the latest packet takes: the chain it came
    // from, 0 for the first. A joined FLV's recordings made alike (their
    // streams' codec parameters all the same) take the decoders of the
    // first of them, which go on from one to the next as over a key
    // picture: opening a decoder costs a seek more than opening its chain.
    int chain() const
    {
        return size_t(m_chain) < m_alike.size() && m_alike[size_t(m_chain)] >= 0 ? m_alike[size_t(m_chain)]
                                                                                 : m_chain;
    }
    // The stream of the current chain that the caller's stream `index`
    // stands for (its codec parameters open its decoder), or null when the
    // chain has none of that kind.
    const AVStream* stream(int index) const;
    // A decoder for that stream, opened by `open`, as every reader follows
    // a chain that changes codec or picture size: its packets come in the
    // first chain's time base. Null when the chain has none of that kind or
    // none opens.
    AVCodecContext* decoderFor(int index, const std::function<AVCodecContext*(const AVStream*)>& open) const;
    // Whether a later chain met holds a stream of a kind (picture, sound)
    // the first chain has none of: the reader hands none of its packets on.
    bool leftOut(AVMediaType type) const
    {
        return type == AVMEDIA_TYPE_VIDEO ? m_picturesLeftOut : m_soundLeftOut;
    }

private:
    static int readIo(void* opaque, uint8_t* buffer, int size);
    static int64_t seekIo(void* opaque, int64_t offset, int whence);
    bool openNext(int64_t stoppedAt);
    // toSeek: the caller seeks in it at once, so a demuxer of it kept from
    // before serves, wherever it was
    bool enterChain(size_t number, bool toSeek = false);
    int64_t firstStartUs() const;
    bool openChainAt(int64_t start, int64_t end);
    int toFirst(int index) const;
    void setShift(int64_t shiftUs);
    bool place(AVPacket* pkt);
    void followDiscard();
    int64_t currentChainEndUs();
    // keep: an indexed chain's demuxer is kept for the seeks to come
    void closeChain(bool keep = false);
    bool takeKept(int64_t start, int64_t end);
    int64_t nextChainStart(int64_t from, int64_t stoppedAt);
    int64_t nextFlvStart(int64_t from);
    int64_t flvFileEnd(int64_t start);
    void noteEnd(const AVPacket* pkt);
    // Moves a packet of the caller's stream onto the captures' line.
    void closeUp(AVPacket* pkt);
    void noteLeftOut();
    void noteAlike();

    AVFormatContext* m_first;
    bool m_ogg = false;
    bool m_flv = false;
    // where the latest packet handed on lies in the file, or where its
    // chain begins before one is: a seek's landing may read none before
    // the chain's end, and the next file header is looked for from there
    int64_t m_lastPos = 0;
    bool m_picturesLeftOut = false;
    bool m_soundLeftOut = false;
    // the streams the first chain's open found: one the demuxer adds later
    // is a later chain's, met by a seek's search
    unsigned m_firstStreams = 0;
    int m_chain = 0;
    // the later chain being read: its demuxer over the first one's file
    AVFormatContext* m_fmt = nullptr;
    AVIOContext* m_io = nullptr;
    int64_t m_base = 0; // where it begins in the file
    int64_t m_pos = 0; // its reading position, from m_base
    int64_t m_end = -1; // where the next chain begins in the file, -1: none
    std::vector<int> m_toFirst; // its stream index -> the caller's, -1
    std::vector<int64_t> m_shift; // by the caller's stream, in its time base
    // the end of the packets handed on, µs on the file's time line
    int64_t m_endUs;
    // whether the current chain was read from its start (no seek since)
    bool m_fromStart = true;
    bool m_indexed = false; // every chain known from the start
    // Demuxers of indexed chains left by seeks, the latest last: a seek
    // back into one of them seeks it instead of opening the chain again
    // (a book's chapters, sought here and there).
    struct Kept
    {
        AVFormatContext* fmt;
        AVIOContext* io;
        int64_t base, end, pos;
        std::vector<int> toFirst;
    };
    std::vector<Kept> m_kept;
    // where the second chain begins, when the first is read by a demuxer
    // of the reader's own (indexed or read apart); -1 otherwise
    int64_t m_firstEnd = -1;
    // each later chain once met or indexed, by chain number - 1: where it
    // begins and ends in the file, its shift (unknown until it opens), and
    // where it begins on the file's time line, µs
    std::vector<int64_t> m_bases;
    std::vector<int64_t> m_ends;
    std::vector<int64_t> m_shiftsUs;
    std::vector<int64_t> m_beginsUs;
    // A joined FLV's chains by number, the first included: the first chain
    // made alike (chain()), -1 until it opens; and the codec parameters of
    // each chain made unlike those before, by the caller's stream.
    std::vector<int> m_alike;
    std::vector<std::pair<int, std::vector<AVCodecParameters*>>> m_makes;
    const CaptureIndex* m_captures = nullptr;
    int64_t m_fileStartUs = 0;
    bool m_capturesFromStart = false;
    bool m_closingUp = false; // the packets read are placed on the captures' line
    // by the caller's stream, since the last seek: the latest packet's byte
    // as the length read numbered it (CaptureIndex::packetPosition), and
    // the shift its capture told, µs (unknown until one told it)
    std::vector<int64_t> m_capturePos;
    std::vector<int64_t> m_captureShiftUs;
};

} // namespace orv
