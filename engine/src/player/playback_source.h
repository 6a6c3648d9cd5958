// The file a player plays: demuxer, decoders and the queues of decoded
// frames. A chained Ogg plays through every chain (media/chain_reader.h). Its reader thread fills the queues
// during playback; when the thread is stopped, the owner calls the synchronous operations (seek, next
// picture, previous picture) on its own thread.
#pragma once

#include "media/chain_decoder.h"
#include "media/chain_reader.h"
#include "media/decoder.h"
#include "media/input_file.h"
#include "media/picture_at.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orv {

class PlaybackSource
{
public:
    PlaybackSource() = default;
    ~PlaybackSource();
    PlaybackSource(const PlaybackSource&) = delete;
    PlaybackSource& operator=(const PlaybackSource&) = delete;

    // Opens the file and the decoders of the first program with video or
    // audio. 0 or an ORV_E_* code; ORV_E_STATE once `stop` is set.
    int open(const std::string& path, const std::atomic<bool>* stop = nullptr);
    // Chooses the audio stream of the program (negative: the default).
    // Only while the reader is stopped; the caller seeks afterwards.
    void selectAudio(int index);
    // The pictures yield nothing: the file plays as its sound alone, which
    // then paces the reader and ends the playback. Only while the reader
    // is stopped; the caller seeks afterwards.
    void dropVideo();

    const InputFile& input() const { return m_input; }
    const Program& program() const { return m_input.program(m_program); }
    int videoStream() const { return m_vIndex; }
    int audioStream() const { return m_aIndex; }
    bool hasVideo() const { return m_vDec != nullptr; }
    bool hasAudio() const { return m_aDec != nullptr; }
    uint64_t durationUs() const { return m_duration; }
    int64_t frameIntervalUs() const { return m_frameUs; }

    // ---- Reader stopped: the caller's thread ----
    // The picture targetUs means (media/picture_at.h; the last one when
    // none is); audio restarts at targetUs. `atEnd` when the file ended
    // before it; `still` when it is one from before targetUs, still on
    // screen there.
    FramePtr seek(int64_t targetUs, bool* atEnd, bool* still = nullptr);
    // The picture after the last one handed out, or nullptr at the end.
    FramePtr nextPicture();
    // The last picture with a time before beforeUs, or nullptr.
    FramePtr previousPicture(int64_t beforeUs);

    // ---- Reader running ----
    void startReader();
    void stopReader(); // joins; any thread but the reader's
    // Next picture if its turn has come: pops pictures due at or before
    // nowUs, keeping only the latest due (the others count as dropped).
    // Without one due, returns nullptr and sets *nextUs to the next time.
    FramePtr takeDuePicture(int64_t nowUs, int64_t* nextUs, int* dropped);
    // Audio frames starting before untilUs, in order.
    FramePtr takeAudio(int64_t untilUs);
    bool videoDrained(); // the reader ended and every picture was taken
    // Pictures waiting, or a large number once the reader has ended.
    size_t bufferedPictures();
    bool audioDrained();
    // Wakes a waiter of waitChange().
    void notify();
    // Blocks until the queues change or timeoutUs passes.
    void waitChange(int64_t timeoutUs);

    // Time of a decoded frame in µs from the file's start (in pts).
    static int64_t timeOf(const AVFrame* f) { return f->pts; }
    // How long a sound frame lasts; 0 when its rate is unknown.
    static int64_t audioLengthUs(const AVFrame* f);

private:
    enum class Got { Video, Audio, None, End };
    // A single-threaded decoder of the stream, following the reader's
    // chain; null when none opens.
    std::unique_ptr<ChainDecoder> decoderOf(int index);
    // The first picture comes from a single-threaded decoder, which opens
    // and closes fast; playback, seeks and steps switch to a threaded one,
    // going on after the last picture handed out.
    void useThreadedDecoder();
    FramePtr nextPictureInner();
    void seekDemuxer(int64_t targetUs);
    // Seeks to atUs (<= 0: the file's start) with the decoders emptied.
    void startAt(int64_t atUs);
    // How far before its time a search's first try seeks.
    int64_t firstBackUs() const;
    // Drives the search with this reader. The sound decoded on the way is
    // queued to play from soundFromUs on; with kUnknownUs it waits in
    // m_pending instead, before the picture found.
    PictureSearch::Next runSearch(PictureSearch& search, int64_t soundFromUs);
    // Queues a sound frame that ends after fromUs (or tells no time) to
    // play; false when it ended before.
    bool queueSoundFrom(FramePtr f, int64_t fromUs);
    // Seeks so that the first picture decoded is at or before targetUs
    // (PictureSearch, not accurate): the frames decoded to find it wait in
    // m_pending.
    void landAt(int64_t targetUs);
    // Reads and decodes until one frame comes out of a decoder.
    Got decodeOne(FramePtr* out);
    // The decoders emptied after a seek (intoFile: past the file's start),
    // or on a switch of decoder, and the reader's state with them.
    void flushDecoders(bool intoFile = false);
    // A frame's time t (on the line) as played: further than kMaxGapUs
    // ahead of the end of its stream's frames before, it follows on from
    // them, as a conversion closes such a jump up. A damaged stamp (an Ogg
    // page's granule of centuries) was waited for by the clock, and the
    // playback never completed. lineEndUs: that end, updated.
    static int64_t onLine(int64_t& lineEndUs, int64_t t, int64_t lengthUs);
    // A sound frame's time from m_soundClock.
    int64_t soundTimeUs(const AVFrame* f, const AVStream* st);
    void clearQueues();
    void readerLoop();
    bool readerMayRead(); // with m_mutex held

    InputFile m_input;
    int m_program = -1;
    int m_vIndex = -1, m_aIndex = -1;
    AVPacket* m_pkt = nullptr;
    std::unique_ptr<ChainReader> m_chains;
    // the decoders, following the reader's chain; null for a stream not played
    std::unique_ptr<ChainDecoder> m_vDec, m_aDec;
    FramePtr m_spare; // the frame decoder reads go into until one comes out
    struct Pending
    {
        Got got;
        FramePtr frame;
    };
    std::deque<Pending> m_pending; // decoded by landAt, handed out first
    // MPEG-TS and -PS: one stamp may serve several pictures
    bool m_fewStamps = false;
    int m_packetsRead = 0;
    // How far apart key pictures were seen in a row, and where a seek
    // landed after its time, on its either side (containers without index)
    int64_t m_keyGapUs = 0;
    int64_t m_keysAroundUs = 0;
    int64_t m_lastKeyUs = INT64_MIN;
    bool m_noKeyIndex = false; // the pictures' container keeps no index
    // Sound times as the job takes them: a later chain of a chained Ogg at
    // another rate follows on from the frame before. Anew at every seek.
    SoundClock m_soundClock{nullptr, -1, false};
    uint64_t m_duration = 0;
    int64_t m_frameUs = 40000;
    int64_t m_fileStart = 0;
    int64_t m_lastVideoUs = INT64_MIN;
    // where each stream's frames reached since the last seek (onLine)
    int64_t m_vLineEndUs = 0, m_aLineEndUs = 0;
    int64_t m_aNextUs = INT64_MIN; // the end of the sound frame before, on the line
    bool m_threaded = false;
    int64_t m_lastOutUs = INT64_MIN; // time of the last picture handed out
    int64_t m_skipUntilUs = INT64_MIN; // after a decoder switch: pictures up to it are old
    bool m_demuxEnded = false; // no more packets

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<FramePtr> m_video, m_audio;
    int64_t m_audioQueuedUs = 0;
    bool m_readerDone = false;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

} // namespace orv
