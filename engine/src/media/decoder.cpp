/*
 * Opens FFmpeg decoders for a stream and turns decoded frames' stamps and durations into µs from
 * the file's start. openDecoder applies the stream's parameters, time base and threading, and
 * frees the context on any failure before returning nullptr. SoundClock remembers where the
 * previous sound frame ended, so its timeUs calls must come in decode order within one run. A
 * frame at a rate foreign to the time base, or one stepping back past kChainStepBackUs, is placed
 * at that end.
 */
#include "media/decoder.h"

#include "core/log.h"
#include "media/stream_time.h"

namespace orv {

AVCodecContext* openDecoder(const AVStream* st, bool threaded, int threads)
{
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!dec) {
        logf(LogWarning, "no decoder for %s", avcodec_get_name(st->codecpar->codec_id));
        return nullptr;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    if (!ctx)
        return nullptr;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    ctx->pkt_timebase = st->time_base;
    // A chained Ogg (captures joined byte for byte) hands each chain's
    // headers to the Theora decoder in its packets, and its frame threads
    // refuse them: on one thread it decodes every chain.
    if (threaded && st->codecpar->codec_id != AV_CODEC_ID_THEORA) {
        ctx->thread_count = threads;
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    } else {
        ctx->thread_count = 1;
    }
    const int err = avcodec_open2(ctx, dec, nullptr);
    if (err < 0) {
        logf(LogWarning, "cannot open decoder %s: %s", dec->name, avErrorText(err).c_str());
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

int64_t frameTimeUs(const AVFrame* frame, const AVStream* st, int64_t fileStartUs)
{
    // The best-effort stamp is preferred; pts serves only when FFmpeg could not guess one.
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    return timeDiffUs(streamTimeUs(ts, st->time_base), fileStartUs);
}

int64_t frameDurationUs(const AVFrame* frame, const AVStream* st)
{
    if (frame->pkt_duration <= 0)
        return 0;
    const int64_t us = streamTimeUs(frame->pkt_duration, st->time_base);
    return knownTime(us) ? us : 0;
}

SoundClock::SoundClock(const AVFormatContext* fmt, int stream, bool chained)
{
    if (!fmt || stream < 0 || unsigned(stream) >= fmt->nb_streams)
        return;
    m_st = fmt->streams[stream];
    m_chained = chained;
}

int64_t SoundClock::timeUs(const AVFrame* frame, int64_t fileStartUs)
{
    if (!m_st)
        return kUnknownUs;
    const AVRational tb = m_st->time_base;
    // Only a chained stream with a 1/N time base, where N differs from the frame's rate, counts in
    // foreign samples: for example, 1/44100 with 48000 Hz frames.
    const bool ownRate = frame->sample_rate <= 0 || !m_chained || tb.num != 1 || tb.den == frame->sample_rate;
    const int64_t own = frameTimeUs(frame, m_st, fileStartUs);
    // a later chain at the same rate counts its samples from 0 again
    const bool back = m_chained && knownTime(own) && knownTime(m_endUs) && own < m_endUs - kChainStepBackUs;
    const int64_t t = knownTime(m_endUs) && (!ownRate || back) ? m_endUs : own;
    // Sets the next frame's expected start: 1024 samples at 48000 Hz add 21333 µs to t.
    if (knownTime(t) && frame->sample_rate > 0)
        m_endUs = timeSumUs(t, av_rescale(frame->nb_samples, 1000000, frame->sample_rate));
    else
        m_endUs = kUnknownUs;
    return t;
}

} // namespace orv
