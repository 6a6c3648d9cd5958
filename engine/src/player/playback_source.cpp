#include "player/playback_source.h"

#include "core/log.h"
#include "core/priority.h"
#include "media/decoder.h"
#include "media/picture_at.h"
#include "media/stream_time.h"
#include "media/time_line.h"
#include "orvalta.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace orv {

namespace {

constexpr size_t kVideoQueue = 8;
constexpr int64_t kAudioAheadAlone = 500000; // audio-only: 0.5 s queued
constexpr int64_t kAudioAheadMax = 2000000; // beside video: never more than 2 s
constexpr int64_t kBackStepUs = 1000000;
// A key picture gap learnt from seeks is taken up to this
constexpr int64_t kMaxKeyGapUs = 20000000;
// Enough for 1080p in real time; fewer threads keep a player's open and
// close cheap (the hidden editor opens one per added file).
constexpr int kDecoderThreads = 4;

// A decoder's own threads are made by avcodec_open2 and take the priority of
// the thread that opens it: opened on a short-lived thread of lowered
// priority, its decoding yields to the window as a conversion's does (on a
// busy machine the window's software composition needs the processors
// first), while the caller keeps its own.
AVCodecContext* openBackgroundDecoder(const AVStream* st)
{
    AVCodecContext* dec = nullptr;
    try {
        std::thread opener([&dec, st] {
            lowerThreadPriority();
            dec = openDecoder(st, true, kDecoderThreads);
        });
        opener.join();
    } catch (const std::system_error&) {
        // No thread to be had: the caller (often the reader's own thread,
        // where nothing would catch it) goes on with the single-threaded one.
        logf(LogWarning, "no thread for a threaded decoder");
    }
    return dec;
}

} // namespace

int64_t PlaybackSource::audioLengthUs(const AVFrame* f)
{
    return f->sample_rate > 0 ? av_rescale(f->nb_samples, 1000000, f->sample_rate) : 0;
}

PlaybackSource::~PlaybackSource()
{
    stopReader();
    clearQueues();
    m_vDec.reset();
    m_aDec.reset();
    av_packet_free(&m_pkt);
    m_chains.reset();
}

int PlaybackSource::open(const std::string& path, const std::atomic<bool>* stop)
{
    int err = m_input.open(path, stop);
    if (err)
        return err;
    // the first program with video or audio, as the editor's lists show it
    const auto& programs = m_input.programs();
    for (size_t i = 0; i < programs.size(); ++i)
        if (!programs[i].video.empty() || !programs[i].audio.empty()) {
            m_program = programs[i].avProgram < 0 ? -1 : int(i);
            break;
        }
    const Program& prog = program();
    m_vIndex = m_input.bestStream(prog, AVMEDIA_TYPE_VIDEO);
    m_aIndex = m_input.bestStream(prog, AVMEDIA_TYPE_AUDIO);
    AVFormatContext* fmt = m_input.fmt();
    m_chains = std::make_unique<ChainReader>(fmt);
    m_chains->setIndex(m_input.chainIndex());
    m_chains->setCaptures(m_input.captures().get(), m_input.startTimeUs(), true);
    if (m_vIndex >= 0 && !(m_vDec = decoderOf(m_vIndex)))
        m_vIndex = -1;
    if (m_aIndex >= 0 && !(m_aDec = decoderOf(m_aIndex)))
        m_aIndex = -1;
    if (!m_vDec && !m_aDec)
        return ORV_E_NOSTREAM;
    m_pkt = av_packet_alloc();
    if (!m_pkt)
        return ORV_E_INTERNAL;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        fmt->streams[i]->discard =
            (int(i) == m_vIndex || int(i) == m_aIndex) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_duration = m_input.durationUs();
    m_fileStart = m_input.startTimeUs();
    m_soundClock = SoundClock(fmt, m_aIndex, m_input.soundMayRestartAtChain());
    m_fewStamps = (fmt->iformat->flags & AVFMT_TS_DISCONT) != 0;
    if (m_vIndex >= 0) {
        m_noKeyIndex = avformat_index_get_entries_count(fmt->streams[m_vIndex]) == 0;
        m_frameUs = nominalFrameUs(m_input, m_vIndex);
    }
    return ORV_OK;
}

std::unique_ptr<ChainDecoder> PlaybackSource::decoderOf(int index)
{
    auto dec = std::make_unique<ChainDecoder>(*m_chains, m_input.fmt(), index,
                                              [](const AVStream* st) { return openDecoder(st, false); });
    return dec->isOpen() ? std::move(dec) : nullptr;
}

void PlaybackSource::selectAudio(int index)
{
    const Program& prog = program();
    const int wanted = m_input.audioStream(prog, index);
    if (wanted == m_aIndex || wanted < 0)
        return;
    AVFormatContext* fmt = m_input.fmt();
    std::unique_ptr<ChainDecoder> dec = decoderOf(wanted);
    if (!dec) {
        logf(LogWarning, "audio stream %d cannot be decoded; keeping the current one", index);
        return;
    }
    if (m_aIndex >= 0)
        fmt->streams[m_aIndex]->discard = AVDISCARD_ALL;
    // opened for the first chain: the caller seeks, back to it
    m_aDec = std::move(dec);
    m_aIndex = wanted;
    fmt->streams[m_aIndex]->discard = AVDISCARD_DEFAULT;
}

void PlaybackSource::dropVideo()
{
    if (!m_vDec)
        return;
    m_vDec.reset();
    m_input.fmt()->streams[m_vIndex]->discard = AVDISCARD_ALL;
    m_vIndex = -1;
    clearQueues();
}

void PlaybackSource::useThreadedDecoder()
{
    if (m_threaded || !m_vDec)
        return;
    m_threaded = true;
    m_vDec->setOpener([](const AVStream* st) { return openBackgroundDecoder(st); });
    if (!m_vDec->reopen())
        return; // the single-threaded one goes on
    if (m_lastOutUs == INT64_MIN) {
        flushDecoders();
        return;
    }
    // the new decoder starts at a keyframe; what it decodes again is dropped
    const int64_t resume = m_lastOutUs;
    m_skipUntilUs = INT64_MIN;
    landAt(resume);
    m_skipUntilUs = resume;
}

void PlaybackSource::seekDemuxer(int64_t targetUs)
{
    AVFormatContext* fmt = m_input.fmt();
    // Captures joined end to end: a time on the closed-up line is read from
    // the key packet before it in the capture that holds it, where the
    // file's own clock may be the same in another capture or leap.
    if (const CaptureIndex* captures = m_input.captures().get()) {
        const int64_t pos =
            targetUs > 0 ? captures->seekPosition(m_vDec ? m_vIndex : m_aIndex, targetUs) : -1;
        if (pos >= 0 && m_chains->seekByte(pos))
            return;
    }
    // A time in a chain indexed at open, or in a later chain already met,
    // is sought in that chain; one in a chain not yet met is reached by
    // decoding on to it.
    if ((targetUs > 0 || m_chains->indexed()) && m_chains->seekLater(m_fileStart + targetUs))
        return;
    m_chains->rewind();
    const auto seekTo = [fmt](int64_t ts) { return avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0) >= 0; };
    // An AVI finds no index entry before its first, and a byte seek leaves
    // its times counting on from where it was: the file's start is a time
    // it finds.
    if (!seekTo(targetUs <= 0 ? INT64_MIN + 1 : m_fileStart + targetUs) && !seekTo(INT64_MIN + 1)
        && !seekTo(m_fileStart))
        av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    // A container whose packets carry few times of their own (a DVD's
    // program stream stamps one picture in several) has the times between
    // guessed on from the one its seek found, which is the time asked, not
    // the time of the packet it landed on: pictures showed 0.1 s late or
    // early. Without that guess they have none until a stamped packet.
    if (targetUs > 0 && m_fewStamps)
        avformat_flush(fmt);
}

void PlaybackSource::startAt(int64_t atUs)
{
    clearQueues();
    seekDemuxer(atUs);
    flushDecoders(atUs > 0);
    m_vLineEndUs = m_aLineEndUs = std::max<int64_t>(atUs, 0);
    m_packetsRead = 0;
}

int64_t PlaybackSource::firstBackUs() const
{
    // In a container that keeps no index of its key pictures (a TS seeks by
    // its packets' times) a seek lands past the key picture before almost
    // always: there a search starts as far back as key pictures were seen
    // apart, or, before two were seen in a row, as the key pictures a search
    // found on either side of its time. A container with an index lands
    // after only by the pictures a key picture is shown late, and seeks
    // from its time.
    const int64_t gap = m_keyGapUs > 0 ? m_keyGapUs : m_keysAroundUs;
    return gap > 0 ? gap + m_frameUs : 0;
}

PictureSearch::Next PlaybackSource::runSearch(PictureSearch& search, int64_t soundFromUs)
{
    const AVStream* st = m_input.fmt()->streams[m_vIndex];
    PictureSearch::Next next = PictureSearch::Next::Again;
    std::deque<Pending> sound; // decoded before a landing's picture
    while (next == PictureSearch::Next::Again) {
        const int64_t at = search.tryAtUs();
        startAt(at);
        search.start(at <= 0);
        sound.clear();
        bool any = false;
        next = PictureSearch::Next::More;
        while (next == PictureSearch::Next::More) {
            if (m_stop)
                return PictureSearch::Next::None;
            if (!any && m_packetsRead > kPacketsToFirstPicture) {
                next = search.ended();
                break;
            }
            FramePtr f;
            const Got got = decodeOne(&f);
            if (got == Got::None)
                continue;
            if (got == Got::End) {
                next = search.ended();
            } else if (got == Got::Audio) {
                if (!knownTime(soundFromUs)) {
                    sound.push_back({got, std::move(f)});
                    continue;
                }
                queueSoundFrom(std::move(f), soundFromUs);
            } else {
                any = true;
                const int64_t t = timeOf(f.get());
                const int64_t duration = frameDurationUs(f.get(), st);
                next = search.picture(std::move(f), t, duration);
            }
        }
        if (next == PictureSearch::Next::Again)
            logf(LogDebug, "a seek to %.3f s landed after it; stepping back", double(at) / 1e6);
    }
    if (next == PictureSearch::Next::Found && m_noKeyIndex && knownTime(search.lateUs())
        && knownTime(search.landedUs()))
        m_keysAroundUs =
            std::min(std::max(m_keysAroundUs, search.lateUs() - search.landedUs()), kMaxKeyGapUs);
    if (!knownTime(soundFromUs)) {
        m_pending = std::move(sound);
        if (next == PictureSearch::Next::Found)
            m_pending.push_back({Got::Video, search.takeFound()});
    }
    return next;
}

bool PlaybackSource::queueSoundFrom(FramePtr f, int64_t fromUs)
{
    const int64_t t = timeOf(f.get());
    if (t != AV_NOPTS_VALUE && t + audioLengthUs(f.get()) <= fromUs)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_audioQueuedUs += audioLengthUs(f.get());
    m_audio.push_back(std::move(f));
    return true;
}

void PlaybackSource::landAt(int64_t targetUs)
{
    if (!m_vDec) {
        startAt(targetUs);
        return;
    }
    PictureSearch search(targetUs, m_frameUs, false, firstBackUs());
    runSearch(search, kUnknownUs);
}

void PlaybackSource::clearQueues()
{
    m_pending.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_video.clear();
    m_audio.clear();
    m_audioQueuedUs = 0;
}

void PlaybackSource::flushDecoders(bool intoFile)
{
    for (ChainDecoder* dec : {m_vDec.get(), m_aDec.get()})
        if (dec)
            dec->afterSeek(intoFile);
    m_demuxEnded = false;
    m_lastVideoUs = INT64_MIN;
    m_lastKeyUs = INT64_MIN;
    m_vLineEndUs = m_aLineEndUs = 0;
    m_aNextUs = kUnknownUs;
    m_soundClock = SoundClock(m_input.fmt(), m_aIndex, m_input.soundMayRestartAtChain());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readerDone = false;
}

PlaybackSource::Got PlaybackSource::decodeOne(FramePtr* out)
{
    AVFormatContext* fmt = m_input.fmt();
    const auto old = [this](bool video, const AVFrame* f) {
        const int64_t t = timeOf(f);
        if (m_skipUntilUs == INT64_MIN || t == AV_NOPTS_VALUE)
            return false;
        return video ? t <= m_skipUntilUs : t + audioLengthUs(f) <= m_skipUntilUs;
    };
    while (!m_pending.empty()) {
        Pending p = std::move(m_pending.front());
        m_pending.pop_front();
        if (!old(p.got == Got::Video, p.frame.get())) {
            *out = std::move(p.frame);
            return p.got;
        }
    }
    while (!m_stop) {
        for (int pass = 0; pass < 2; ++pass) {
            ChainDecoder* dec = pass == 0 ? m_vDec.get() : m_aDec.get();
            if (!dec || dec->ended())
                continue;
            // One frame is kept for the attempts: most find nothing yet.
            if (!m_spare)
                m_spare.reset(av_frame_alloc());
            if (!m_spare)
                return Got::End;
            if (dec->receive(m_spare.get()) < 0)
                continue;
            FramePtr f = std::move(m_spare);
            AVStream* st = fmt->streams[pass == 0 ? m_vIndex : m_aIndex];
            const int64_t own = frameTimeUs(f.get(), st, m_fileStart);
            int64_t t = pass == 0 ? own : soundTimeUs(f.get(), st);
            // A sound frame the clock followed on from the frame before (an
            // Ogg's stamp that steps back) follows on from it.
            if (pass == 1 && knownTime(t) && t != own && knownTime(m_aNextUs))
                t = m_aNextUs;
            if (pass == 0) {
                if (t == INT64_MIN) {
                    t = m_lastVideoUs == INT64_MIN ? 0 : m_lastVideoUs + m_frameUs;
                }
                t = onLine(m_vLineEndUs, t, m_frameUs);
                m_lastVideoUs = t;
                if (f->key_frame && m_noKeyIndex) {
                    if (m_lastKeyUs != INT64_MIN && t > m_lastKeyUs)
                        m_keyGapUs = std::min(std::max(m_keyGapUs, t - m_lastKeyUs), kMaxKeyGapUs);
                    m_lastKeyUs = t;
                }
            }
            if (pass == 1) {
                // a stamp that does not fit (a granule of 2^62) tells no
                // time: the frame follows on, rather than all of them
                // going to the device at once
                if (!knownTime(t))
                    t = knownTime(m_aNextUs) ? m_aNextUs : m_aLineEndUs;
                t = onLine(m_aLineEndUs, t, audioLengthUs(f.get()));
                m_aNextUs = timeSumUs(t, audioLengthUs(f.get()));
            }
            f->pts = t == INT64_MIN ? AV_NOPTS_VALUE : t;
            if (old(pass == 0, f.get()))
                continue;
            *out = std::move(f);
            return pass == 0 ? Got::Video : Got::Audio;
        }
        const auto ended = [](const ChainDecoder* dec) { return !dec || dec->ended(); };
        if ((m_vDec && m_vDec->holding()) || (m_aDec && m_aDec->holding()))
            continue; // a decoder drains the chain before
        if (ended(m_vDec.get()) && ended(m_aDec.get()))
            return Got::End;
        if (m_demuxEnded) {
            // drain what the decoders still hold
            for (ChainDecoder* dec : {m_vDec.get(), m_aDec.get()})
                if (dec)
                    dec->drain();
            continue;
        }
        const int r = m_chains->read(m_pkt);
        ++m_packetsRead;
        if (r == AVERROR(EAGAIN))
            return Got::None;
        if (r < 0) {
            if (r != AVERROR_EOF)
                logf(LogWarning, "reading \"%s\" stopped: %s", m_input.path().c_str(),
                     avErrorText(r).c_str());
            m_demuxEnded = true;
            continue;
        }
        const bool video = m_pkt->stream_index == m_vIndex && m_vDec;
        const bool audio = !video && m_pkt->stream_index == m_aIndex && m_aDec;
        ChainDecoder* dec = video ? m_vDec.get() : audio ? m_aDec.get() : nullptr;
        if (dec && dec->takes(m_pkt))
            dec->send(m_pkt); // a bad packet is skipped
        av_packet_unref(m_pkt);
    }
    return Got::None;
}

int64_t PlaybackSource::onLine(int64_t& lineEndUs, int64_t t, int64_t lengthUs)
{
    if (!knownTime(t))
        return t;
    if (timeDiffUs(t, lineEndUs) > kMaxGapUs)
        t = lineEndUs;
    const int64_t end = timeSumUs(t, lengthUs);
    if (knownTime(end))
        lineEndUs = std::max(lineEndUs, end);
    return t;
}

int64_t PlaybackSource::soundTimeUs(const AVFrame* f, const AVStream* st)
{
    const int64_t t = m_soundClock.timeUs(f, m_fileStart);
    // Beside pictures a later chain is read through the chain reader, whose
    // stamps are in the first chain's time base: after a seek into one, the
    // clock, which has no frame before, takes them.
    if (!knownTime(t) && m_vDec)
        return frameTimeUs(f, st, m_fileStart);
    return t;
}

FramePtr PlaybackSource::seek(int64_t targetUs, bool* atEnd, bool* still)
{
    *atEnd = false;
    if (still)
        *still = false;
    m_threaded = m_threaded || !m_vDec;
    if (!m_threaded) {
        m_lastOutUs = INT64_MIN; // no need to go on from anywhere: we seek
        useThreadedDecoder();
    }
    m_skipUntilUs = INT64_MIN;
    const auto ended = [&] {
        *atEnd = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readerDone = true;
    };
    if (!m_vDec) {
        // sound alone: it restarts at the time
        startAt(targetUs);
        while (true) {
            FramePtr f;
            const Got got = decodeOne(&f);
            if (got == Got::End) {
                ended();
                return nullptr;
            }
            if (got == Got::Audio && queueSoundFrom(std::move(f), targetUs))
                return nullptr;
        }
    }
    PictureSearch search(targetUs, m_frameUs, true, firstBackUs());
    if (runSearch(search, targetUs) != PictureSearch::Next::Found) {
        ended();
        return nullptr;
    }
    FramePtr f = search.takeFound();
    if (search.atEnd()) {
        ended(); // the last picture before the time
    } else if (FramePtr following = search.takeFollowing()) {
        // a still stretch: the picture before stays on screen, and this
        // one comes next
        std::lock_guard<std::mutex> lock(m_mutex);
        m_video.push_front(std::move(following));
        if (still)
            *still = true;
    }
    m_lastOutUs = timeOf(f.get());
    return f;
}

FramePtr PlaybackSource::nextPicture()
{
    FramePtr f = nextPictureInner();
    if (f)
        m_lastOutUs = timeOf(f.get());
    return f;
}

FramePtr PlaybackSource::nextPictureInner()
{
    if (m_lastOutUs != INT64_MIN)
        useThreadedDecoder(); // the very first picture decodes on one thread
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_video.empty()) {
            FramePtr f = std::move(m_video.front());
            m_video.pop_front();
            return f;
        }
        if (m_readerDone)
            return nullptr;
    }
    while (m_vDec) {
        FramePtr f;
        const Got got = decodeOne(&f);
        if (got == Got::Video)
            return f;
        if (got == Got::End) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readerDone = true;
            return nullptr;
        }
        if (got == Got::Audio) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_audioQueuedUs += audioLengthUs(f.get());
            m_audio.push_back(std::move(f));
            while (m_audioQueuedUs > kAudioAheadMax && !m_audio.empty()) {
                m_audioQueuedUs -= audioLengthUs(m_audio.front().get());
                m_audio.pop_front();
            }
        }
    }
    return nullptr;
}

FramePtr PlaybackSource::previousPicture(int64_t beforeUs)
{
    if (!m_vDec || beforeUs <= 0)
        return nullptr;
    if (!m_threaded) {
        m_lastOutUs = INT64_MIN;
        useThreadedDecoder();
    }
    m_skipUntilUs = INT64_MIN;
    for (int64_t back = 0;; back = back ? back * 2 : kBackStepUs) {
        clearQueues();
        const int64_t target = beforeUs - 1 - back;
        landAt(target);
        FramePtr last;
        while (true) {
            FramePtr f;
            const Got got = decodeOne(&f);
            if (got == Got::None || got == Got::Audio)
                continue;
            if (got == Got::End) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_readerDone = true;
                break;
            }
            if (timeOf(f.get()) < beforeUs) {
                last = std::move(f);
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_video.push_back(std::move(f)); // the picture we stepped back from comes next
            break;
        }
        if (last || target <= 0) {
            if (last) {
                m_lastOutUs = timeOf(last.get());
            } else {
                // Nothing before it: the picture shown stays, so the one
                // after it comes next, not itself again.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_video.empty() && timeOf(m_video.front().get()) == beforeUs)
                    m_video.pop_front();
            }
            return last;
        }
    }
}

// ---- Reader thread ----------------------------------------------------------

void PlaybackSource::startReader()
{
    stopReader();
    m_stop = false;
    m_reader = std::thread([this] { readerLoop(); });
}

void PlaybackSource::stopReader()
{
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cond.notify_all();
    m_reader.join();
    m_stop = false;
}

bool PlaybackSource::readerMayRead()
{
    if (m_video.size() >= kVideoQueue)
        return false;
    if (!m_aDec)
        return true;
    if (!m_vDec)
        return m_audioQueuedUs < kAudioAheadAlone;
    return m_video.empty() || m_audioQueuedUs < kAudioAheadMax;
}

void PlaybackSource::readerLoop()
{
    // Reading ahead is background work too; the presenter, which keeps the
    // time and opens the sound device, keeps its priority.
    lowerThreadPriority();
    useThreadedDecoder();
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait(lock, [this] { return m_stop || m_readerDone || readerMayRead(); });
            if (m_stop || m_readerDone)
                return;
        }
        FramePtr f;
        const Got got = decodeOne(&f);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (got == Got::Video) {
                m_video.push_back(std::move(f));
            } else if (got == Got::Audio) {
                m_audioQueuedUs += audioLengthUs(f.get());
                m_audio.push_back(std::move(f));
            } else if (got == Got::End) {
                m_readerDone = true;
            } else {
                continue;
            }
        }
        m_cond.notify_all();
    }
}

FramePtr PlaybackSource::takeDuePicture(int64_t nowUs, int64_t* nextUs, int* dropped)
{
    FramePtr f;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *nextUs = INT64_MAX;
        if (m_video.empty())
            return nullptr;
        // a picture whose successor is already due is more than an interval late
        while (m_video.size() >= 2 && timeOf(m_video[1].get()) <= nowUs) {
            m_video.pop_front();
            ++*dropped;
        }
        if (timeOf(m_video.front().get()) > nowUs) {
            *nextUs = timeOf(m_video.front().get());
            return nullptr;
        }
        f = std::move(m_video.front());
        m_video.pop_front();
    }
    m_cond.notify_all();
    return f;
}

FramePtr PlaybackSource::takeAudio(int64_t untilUs)
{
    FramePtr f;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_audio.empty())
            return nullptr;
        const int64_t t = timeOf(m_audio.front().get());
        if (t != AV_NOPTS_VALUE && t >= untilUs)
            return nullptr;
        f = std::move(m_audio.front());
        m_audio.pop_front();
        m_audioQueuedUs -= audioLengthUs(f.get());
    }
    m_cond.notify_all();
    return f;
}

bool PlaybackSource::videoDrained()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readerDone && m_video.empty();
}

size_t PlaybackSource::bufferedPictures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readerDone ? kVideoQueue : m_video.size();
}

bool PlaybackSource::audioDrained()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readerDone && m_audio.empty();
}

void PlaybackSource::notify()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_cond.notify_all();
}

void PlaybackSource::waitChange(int64_t timeoutUs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(timeoutUs, 0)));
}

} // namespace orv
