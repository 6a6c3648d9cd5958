// The one read-and-decode loop: packets of the chosen streams go to their
// decoders, every decoded frame is handed on, and the decoders are drained
// at the end of the file. A chained Ogg is read through every chain
// (media/chain_reader.h), each stream's decoder drained and opened again
// for the codec parameters of each chain that follows. The conversion's decode stage and the thumbnail
// and caption scans all decode through it.
#pragma once

#include "media/chain_reader.h"
#include "media/input_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orv {

class DecodeLoop
{
public:
    explicit DecodeLoop(AVFormatContext* fmt);
    // Over the input's demuxer, with its chain index (setChainIndex).
    explicit DecodeLoop(const InputFile& input)
        : DecodeLoop(input.fmt())
    {
        setChainIndex(input.chainIndex());
    }
    ~DecodeLoop();
    DecodeLoop(const DecodeLoop&) = delete;
    DecodeLoop& operator=(const DecodeLoop&) = delete;

    // Opens a decoder for the stream (FFmpeg's own threads unless told
    // otherwise); false when none opens.
    bool addStream(int index, bool threaded = true, int threads = 0);
    // Stops decoding a stream: its packets are skipped from now on.
    void finishStream(int index);
    bool allFinished() const;
    // Tells the demuxer to drop the streams that were not added.
    void discardOthers();
    // Seeks to the last seek point at or before ts (µs on the file's own
    // time line, start time included) and empties the decoders.
    bool seek(int64_t ts);
    // Seeks to a byte (CaptureIndex::seekPosition) and empties the decoders.
    bool seekByte(int64_t pos);
    // Numbers the packets that tell no byte as the length read numbers
    // them (CaptureIndex::packetPosition), so each frame tells its capture.
    void numberPackets() { m_numberPackets = true; }
    // Where each chain of a chained Ogg or each recording of a joined FLV
    // begins (InputFile::chainIndex), before the first read: a seek then
    // opens the chain that holds its time.
    void setChainIndex(const std::vector<OggChain>& chains) { m_chains->setIndex(chains); }
    // Whether a later chain of a chained Ogg held a kind of stream the
    // first chain has none of, which no decoder here took.
    bool chainLeftOut(AVMediaType type) const { return m_chains->leftOut(type); }

    enum class End {
        AllDone, // every stream finished
        EndOfFile, // read to the end (or to a read error) and drained
        Stopped, // the frame handler or the pass check said stop
    };
    // Frames belong to the loop; a handler that keeps one moves its
    // reference out. Returning false stops the loop.
    using FrameHandler = std::function<bool(int stream, AVFrame* frame)>;
    // Asked before each packet (pause gate, abort); false stops the loop.
    using PassCheck = std::function<bool()>;
    End run(const FrameHandler& onFrame, const PassCheck& pass = {});

    // The read error that ended the last run, or 0 (AVERROR_EOF is 0).
    int readError() const { return m_readError; }
    // The samples the stream's packets told its decoder to drop, which its
    // stated length counts: an encoder's delay at its clock's start (not
    // what lies before 0, as an MP4 edit list leaves out) and its padding
    // at the end. An MP3's LAME header gives both.
    int64_t droppedSamples(int index) const;
    // Reads up to the stream's first packet, without decoding, and counts
    // what it drops: a run that starts with a seek reads no packet at the
    // stream's start otherwise. Seek after it.
    void countStartDrop(int index);
    // How far the stream's packets went past the end of its decoded frames,
    // in its time base: a last packet the decoder yields only part of (an
    // ALAC CAF states a whole packet of 4096 samples for its last, which
    // holds fewer). A packet without a duration lasts as long as the one
    // before it. 0 once a packet failed to decode, or when none decoded.
    int64_t undecodedTail(int index) const;

private:
    struct Stream
    {
        int index = -1;
        AVCodecContext* dec = nullptr;
        bool threaded = true;
        int threads = 0;
        int chain = 0; // the chain its decoder was opened for
        bool finished = false;
        int64_t droppedSamples = 0;
        bool startCounted = false;
        int64_t keptDts = AV_NOPTS_VALUE; // the latest packet kept, since the last seek
        int64_t pos = -1; // the latest packet's byte, since the last seek (numberPackets)
        // the ends of the packets read and of the frames decoded, and the
        // last packet's decoding time and interval, in the stream's time base
        int64_t packetsEnd = AV_NOPTS_VALUE;
        int64_t framesEnd = AV_NOPTS_VALUE;
        int64_t lastDts = AV_NOPTS_VALUE;
        int64_t lastGap = 0;
        int64_t interval = 0;
        bool decodeError = false;
    };
    Stream* find(int index);
    // The stream's decoder for the reader's current chain; false when none opens.
    bool reopen(Stream& s);
    // Decoders emptied and on the chain read from, after any seek
    void afterSeek();
    bool receive(Stream& s, const FrameHandler& onFrame);
    void countDrop(Stream& s, const AVPacket* pkt);
    void keepSteppedBack(Stream& s, AVPacket* pkt);
    void notePacket(Stream& s, const AVPacket* pkt);
    void noteFrame(Stream& s, const AVFrame* frame);

    AVFormatContext* m_fmt;
    std::unique_ptr<ChainReader> m_chains;
    std::vector<Stream> m_streams;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_frame = nullptr;
    int m_readError = 0;
    bool m_numberPackets = false;
};

} // namespace orv
