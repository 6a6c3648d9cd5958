// The one read-and-decode loop: packets of the chosen streams go to their
// decoders, every decoded frame is handed on, and the decoders are drained
// at the end of the file. A chained Ogg is read through every chain
// (media/chain_reader.h), each stream's decoder following it
// (media/chain_decoder.h). The conversion's decode stage and the thumbnail
// and caption scans all decode through it.
#pragma once

#include "media/chain_decoder.h"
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
    // Reads the source's own demuxer, seeking through the chain index its
    // length read found (InputFile::chainIndex): a seek opens the chain
    // that holds its time. After seekByte, joined captures' frames come on
    // the line their joints were closed up to (InputFile::captures).
    explicit DecodeLoop(const InputFile& input);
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
        std::unique_ptr<ChainDecoder> dec;
        bool finished = false;
        int64_t droppedSamples = 0;
        bool startCounted = false;
        int64_t keptDts = AV_NOPTS_VALUE; // the latest packet kept, since the last seek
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
    // Decoders emptied and on the chain read from, after any seek;
    // intoFile: past the file's start
    void afterSeek(bool intoFile);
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
    // MPEG-TS and -PS: one stamp may serve several pictures
    bool m_fewStamps = false;
};

} // namespace orv
