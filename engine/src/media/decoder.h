#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orv {

struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A decoder for a stream with FFmpeg's own threading (frame and slice; a
// count of 0 lets FFmpeg choose; Theora on one thread), or nullptr.
AVCodecContext* openDecoder(const AVStream* st, bool threaded = true, int threads = 0);

// Stream timestamp of a decoded frame in µs from the file's start, or
// INT64_MIN when it has none or it does not fit (see stream_time.h).
int64_t frameTimeUs(const AVFrame* frame, const AVStream* st, int64_t fileStartUs);
// How long a decoded picture lasts as its packet states it, µs; 0 when it
// states nothing.
int64_t frameDurationUs(const AVFrame* frame, const AVStream* st);

// The times of one sound stream's decoded frames, µs from the file's start
// (INT64_MIN for none). A chained Ogg's demuxer reads a later chain's
// headers only as packets for the decoder: a chain at another rate keeps
// the first chain's time base, its packets stamped in its own samples and
// their durations counted by the first chain's block sizes, which broke
// its sound up with gaps and overlaps. The decoder does take the chain's
// rate and layout, so such a chain's frames follow on from the frame
// before, sample by sample, and so does one at the same rate, whose stamps
// count from 0 again. The first frame of a run takes its own stamp. One
// clock per decode run (a seek starts anew).
class SoundClock
{
public:
    // chained: the source's sound may count anew at a chain
    // (InputFile::soundMayRestartAtChain); other stamps are taken as they are.
    SoundClock(const AVFormatContext* fmt, int stream, bool chained);
    int64_t timeUs(const AVFrame* frame, int64_t fileStartUs);

private:
    // a frame stamped this far before the end of the one before begins a chain
    static constexpr int64_t kChainStepBackUs = 1000;
    const AVStream* m_st = nullptr;
    bool m_chained = false; // its later chains may differ in rate
    int64_t m_endUs = INT64_MIN; // the end of the frame before
};

} // namespace orv
