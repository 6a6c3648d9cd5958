/*
 * OutputSink owns one output file: its muxer context, the video and audio encoders, and a
 * planar-float audio FIFO. open() first releases anything left from an earlier open, then builds
 * the encoders from the plan, opens the file and writes the header. writeVideo, writeAudio and
 * writeSilence feed frames; encode() sends packets to the interleaver and counts them. finish()
 * flushes everything, writes the trailer and closes the file. An atomic abort flag, read by
 * FFmpeg's interrupt callback, stops blocking I/O from any thread.
 */
#include "job/output_sink.h"

#include "core/log.h"
#include "core/paths.h"
#include "orvalta.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace orv {

OutputSink::OutputSink(const OutputPlan& plan)
    : m_plan(plan)
{}

OutputSink::~OutputSink() { release(); }

// Frees each libav object and nulls its pointer, so this can run again from open() or the
// destructor. The file is closed before its format context is freed.
void OutputSink::release()
{
    closeFile();
    m_headerWritten = false;
    avcodec_free_context(&m_venc);
    avcodec_free_context(&m_aenc);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    swr_free(&m_toEncoderFormat);
    av_frame_free(&m_audioFrame);
    av_packet_free(&m_pkt);
    if (m_fmt)
        avformat_free_context(m_fmt);
    m_fmt = nullptr;
    m_vst = m_ast = nullptr;
}

// Returning 1 makes libavformat's blocking I/O give up with AVERROR_EXIT, which open() treats as a
// stop rather than an error to log.
int OutputSink::interruptCallback(void* self)
{
    return static_cast<OutputSink*>(self)->m_abort.load() ? 1 : 0;
}

// Needs m_fmt already allocated, since it reads the muxer's flags and adds the stream to it. With
// a time base of 1/fps, the frame counter writeVideo uses as pts maps frame n to n/fps seconds.
int OutputSink::openVideoEncoder(const Flight& flight)
{
    const AVCodec* codec = m_plan.video.encoder;
    m_venc = avcodec_alloc_context3(codec);
    if (!m_venc)
        return ORV_E_INTERNAL;
    m_venc->width = m_plan.width;
    m_venc->height = m_plan.height;
    m_venc->pix_fmt = m_plan.pixFmt;
    m_venc->framerate = m_plan.fps;
    m_venc->time_base = av_inv_q(m_plan.fps);
    m_venc->sample_aspect_ratio = AVRational{1, 1};
    if (m_plan.pixFmt == AV_PIX_FMT_YUVJ420P)
        m_venc->color_range = AVCOL_RANGE_JPEG;
    m_venc->thread_count = flight.encoderThreads;
    // Containers that want codec setup data in their header get it as extradata rather than
    // in-band.
    if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER)
        m_venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    applyVideoRate(m_venc, &opts, m_plan.videoKbps);
    // x264 holds its look-ahead frames and, per frame thread, the frames
    // being coded with their half-pel planes: at 4K its defaults take
    // 1.6 GB of a job. The flight plan keeps them when memory allows.
    if (std::strcmp(codec->name, "libx264") == 0) {
        if (flight.lookahead > 0)
            av_dict_set_int(&opts, "rc-lookahead", flight.lookahead, 0);
        if (flight.lookaheadOnCodingThread)
            av_dict_set(&opts, "x264-params", "sync-lookahead=0", 0);
    }
    // avcodec_open2 takes the option entries it recognises; whatever is left is freed here.
    const int err = avcodec_open2(m_venc, codec, &opts);
    av_dict_free(&opts);
    if (err < 0) {
        logf(LogError, "cannot open video encoder %s: %s", codec->name, avErrorText(err).c_str());
        return ORV_E_ENCODER;
    }
    // The stream is created after the encoder opens, so its parameters carry the encoder's
    // extradata.
    m_vst = avformat_new_stream(m_fmt, nullptr);
    if (!m_vst || avcodec_parameters_from_context(m_vst->codecpar, m_venc) < 0)
        return ORV_E_INTERNAL;
    m_vst->time_base = m_venc->time_base;
    m_vst->avg_frame_rate = m_plan.fps;
    m_vst->sample_aspect_ratio = AVRational{1, 1};
    if (m_plan.video.codecTag)
        m_vst->codecpar->codec_tag = m_plan.video.codecTag;
    return ORV_OK;
}

int OutputSink::openAudioEncoder()
{
    const AVCodec* codec = m_plan.audio.encoder;
    m_aenc = avcodec_alloc_context3(codec);
    if (!m_aenc)
        return ORV_E_INTERNAL;
    m_aenc->sample_rate = m_plan.sampleRate;
    m_aenc->sample_fmt = m_plan.sampleFmt;
    // chooseLayout may settle on a different count than asked, so the plan takes the real count;
    // the FIFO, the silence planes and the conversion all rely on it.
    chooseLayout(codec, m_plan.channels, &m_aenc->ch_layout);
    m_plan.channels = m_aenc->ch_layout.nb_channels;
    // With a time base of 1/sampleRate, pts counts samples.
    m_aenc->time_base = AVRational{1, m_plan.sampleRate};
    if (codec->id == AV_CODEC_ID_PCM_S24BE)
        m_aenc->bits_per_raw_sample = 24;
    if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER)
        m_aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    applyAudioRate(m_aenc, m_plan.audioKbps);
    const int err = avcodec_open2(m_aenc, codec, nullptr);
    if (err < 0) {
        logf(LogError, "cannot open audio encoder %s: %s", codec->name, avErrorText(err).c_str());
        return ORV_E_ENCODER;
    }
    m_ast = avformat_new_stream(m_fmt, nullptr);
    if (!m_ast || avcodec_parameters_from_context(m_ast->codecpar, m_aenc) < 0)
        return ORV_E_INTERNAL;
    m_ast->time_base = m_aenc->time_base;

    // Codecs with a variable frame size, or ones reporting none, take 1024-sample chunks; all
    // others must get exactly frame_size samples per frame. The FIFO starts at four frames and
    // grows on write.
    m_audioFrameSize = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m_aenc->frame_size <= 0
        ? 1024
        : m_aenc->frame_size;
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_plan.channels, m_audioFrameSize * 4);
    m_audioFrame = av_frame_alloc();
    if (!m_fifo || !m_audioFrame)
        return ORV_E_INTERNAL;
    // A converter is needed only when the encoder does not take planar float; rate and layout stay
    // the same, and only the sample format changes.
    if (m_plan.sampleFmt != AV_SAMPLE_FMT_FLTP) {
        if (swr_alloc_set_opts2(&m_toEncoderFormat, &m_aenc->ch_layout, m_plan.sampleFmt, m_plan.sampleRate,
                                &m_aenc->ch_layout, AV_SAMPLE_FMT_FLTP, m_plan.sampleRate, 0, nullptr)
                < 0
            || swr_init(m_toEncoderFormat) < 0)
            return ORV_E_INTERNAL;
    }
    return ORV_OK;
}

int OutputSink::open(const Flight& flight)
{
    // An open that failed part way (a name taken meanwhile, a refused
    // header) leaves its encoders; a merge opens again for its next item.
    release();
    m_pkt = av_packet_alloc();
    if (!m_pkt)
        return ORV_E_INTERNAL;
    // The interrupt callback is installed before avio_open2, so a write or header that blocks can
    // be stopped by abort.
    if (avformat_alloc_output_context2(&m_fmt, m_plan.muxer, nullptr, nullptr) < 0 || !m_fmt)
        return ORV_E_CONTAINER;
    m_fmt->interrupt_callback.callback = &OutputSink::interruptCallback;
    m_fmt->interrupt_callback.opaque = this;
    // no copied metadata, no display matrix
    int err = ORV_OK;
    if (m_plan.hasVideo() && (err = openVideoEncoder(flight)))
        return err;
    if (m_plan.hasAudio() && (err = openAudioEncoder()))
        return err;

    const std::string url = fileUrl(m_plan.path);
    int r = avio_open2(&m_fmt->pb, url.c_str(), AVIO_FLAG_WRITE, &m_fmt->interrupt_callback, nullptr);
    if (r < 0) {
        logf(LogError, "cannot write \"%s\": %s", m_plan.path.c_str(), avErrorText(r).c_str());
        return ORV_E_OUTPUT;
    }
    // This is set before the header is written, so closeFile still closes the file when the header
    // is refused.
    m_fileOpen = true;
    r = avformat_write_header(m_fmt, nullptr);
    if (r < 0) {
        if (r != AVERROR_EXIT) // not a failure: Release stopped it
            logf(LogError, "cannot write the header of \"%s\": %s", m_plan.path.c_str(),
                 avErrorText(r).c_str());
        // a full disk or an I/O error is a write failure; anything else is
        // the muxer refusing the streams
        const bool io = (m_fmt->pb && m_fmt->pb->error < 0) || r == AVERROR(ENOSPC) || r == AVERROR(EIO)
            || r == AVERROR(EFBIG) || r == AVERROR(EDQUOT) || r == AVERROR(EROFS) || r == AVERROR(EPIPE);
        return io ? ORV_E_WRITE : ORV_E_CONTAINER;
    }
    m_headerWritten = true;
    return ORV_OK;
}

int OutputSink::encode(AVCodecContext* enc, AVStream* st, AVFrame* frame)
{
    // AVERROR_EOF is tolerated so that flushing an encoder already flushed is not an error; a null
    // frame starts the flush.
    int r = avcodec_send_frame(enc, frame);
    if (r < 0 && r != AVERROR_EOF) {
        logf(LogError, "encoder %s: %s", enc->codec->name, avErrorText(r).c_str());
        return ORV_E_ENCODER;
    }
    // Only the main stream (video, or audio when there is no video) advances m_mainEndUs.
    const bool isMain = st == m_vst || !m_vst;
    while (true) {
        r = avcodec_receive_packet(enc, m_pkt);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return ORV_OK;
        if (r < 0) {
            logf(LogError, "encoder %s: %s", enc->codec->name, avErrorText(r).c_str());
            return ORV_E_ENCODER;
        }
        m_pkt->stream_index = st->index;
        // The end is pts plus duration, with a negative duration taken as 0; a packet without pts
        // gives 0 and never advances the end. For example, at 25 fps, pts 49 with duration 1 gives
        // an end of 50, which is 2,000,000 µs, computed before the packet moves to the stream's
        // time base.
        const int64_t end =
            m_pkt->pts != AV_NOPTS_VALUE ? m_pkt->pts + std::max<int64_t>(m_pkt->duration, 0) : 0;
        const int64_t endUs = av_rescale_q(end, enc->time_base, AVRational{1, 1000000});
        av_packet_rescale_ts(m_pkt, enc->time_base, st->time_base);
        r = av_interleaved_write_frame(m_fmt, m_pkt);
        if (r < 0) {
            if (!m_abort)
                logf(LogError, "cannot write \"%s\": %s", m_plan.path.c_str(), avErrorText(r).c_str());
            return ORV_E_WRITE;
        }
        // These per-stream counts let finish() refuse a stream that got no packet.
        ++(st == m_vst ? m_videoPackets : m_audioPackets);
        if (isMain && endUs > m_mainEndUs.load())
            m_mainEndUs = endUs;
    }
}

int OutputSink::writeVideo(AVFrame* frame)
{
    if (!m_venc)
        return ORV_OK;
    // The incoming pts is replaced by the running frame count. pict_type NONE leaves the frame
    // type to the encoder.
    frame->pts = m_videoFrames++;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->sample_aspect_ratio = AVRational{1, 1};
    return encode(m_venc, m_vst, frame);
}

int OutputSink::drainAudioFifo(bool final)
{
    // Takes only full encoder frames, except on the final pass, which also empties the remainder.
    while (av_audio_fifo_size(m_fifo) >= m_audioFrameSize || (final && av_audio_fifo_size(m_fifo) > 0)) {
        int n = std::min(av_audio_fifo_size(m_fifo), m_audioFrameSize);
        const bool smallLastOk =
            (m_aenc->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            != 0;
        // A short remainder is padded to a full frame when the codec takes neither a small last
        // frame nor variable sizes. For example, with a frame size of 1152 and 500 samples left,
        // the frame holds 1152 samples, the last 652 silent, and pts advances by 1152.
        const int frameSamples = (n < m_audioFrameSize && !smallLastOk) ? m_audioFrameSize : n;

        AVFrame* fl = av_frame_alloc();
        if (!fl)
            return ORV_E_INTERNAL;
        fl->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&fl->ch_layout, &m_aenc->ch_layout);
        fl->sample_rate = m_plan.sampleRate;
        fl->nb_samples = frameSamples;
        if (av_frame_get_buffer(fl, 0) < 0) {
            av_frame_free(&fl);
            return ORV_E_INTERNAL;
        }
        // Silence is written first so that any padding past the n samples read stays zero.
        av_samples_set_silence(fl->extended_data, 0, frameSamples, m_plan.channels, AV_SAMPLE_FMT_FLTP);
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(fl->extended_data), n);

        AVFrame* out = fl;
        if (m_toEncoderFormat) {
            AVFrame* conv = av_frame_alloc();
            conv->format = m_plan.sampleFmt;
            av_channel_layout_copy(&conv->ch_layout, &m_aenc->ch_layout);
            conv->sample_rate = m_plan.sampleRate;
            conv->nb_samples = frameSamples;
            if (av_frame_get_buffer(conv, 0) < 0
                || swr_convert(m_toEncoderFormat, conv->extended_data, frameSamples,
                               const_cast<const uint8_t**>(fl->extended_data), frameSamples)
                    < 0) {
                av_frame_free(&conv);
                av_frame_free(&fl);
                return ORV_E_INTERNAL;
            }
            av_frame_free(&fl);
            out = conv;
        }
        // m_audioEncoded counts padding too, unlike m_audioSamples, which counts only what callers
        // wrote.
        out->pts = m_audioEncoded;
        m_audioEncoded += frameSamples;
        const int err = encode(m_aenc, m_ast, out);
        av_frame_free(&out);
        if (err)
            return err;
    }
    return ORV_OK;
}

int OutputSink::writeAudio(const uint8_t* const* planes, int samples)
{
    if (!m_aenc || samples <= 0)
        return ORV_OK;
    // the FIFO only reads from these planes
    void** data = reinterpret_cast<void**>(const_cast<uint8_t**>(planes));
    // planes must hold m_plan.channels planar-float planes of at least `samples` floats; a partial
    // FIFO write is reported as ORV_E_INTERNAL.
    if (av_audio_fifo_write(m_fifo, data, samples) < samples)
        return ORV_E_INTERNAL;
    m_audioSamples += samples;
    return drainAudioFifo(false);
}

int OutputSink::writeSilence(int64_t samples)
{
    if (!m_aenc || samples <= 0)
        return ORV_OK;
    // One zero buffer of at most 4096 floats serves as every channel's plane. For example, 10000
    // samples go out as 4096, 4096 and 1808, with an abort check before each chunk.
    std::vector<float> zeros(size_t(std::min<int64_t>(samples, 4096)), 0.0f);
    std::vector<const uint8_t*> planes(size_t(m_plan.channels),
                                       reinterpret_cast<const uint8_t*>(zeros.data()));
    while (samples > 0) {
        if (m_abort)
            return ORV_E_STATE;
        const int n = int(std::min<int64_t>(samples, int64_t(zeros.size())));
        const int err = writeAudio(planes.data(), n);
        if (err)
            return err;
        samples -= n;
    }
    return ORV_OK;
}

// Video is flushed, then the FIFO is emptied into the audio encoder, then audio is flushed; the
// FIFO has to be emptied before the audio flush, or its tail would be lost. Without a written
// header this returns ORV_E_WRITE, and that includes a second call after success.
int OutputSink::finish()
{
    if (!m_headerWritten)
        return ORV_E_WRITE;
    int err = ORV_OK;
    if (m_venc)
        err = encode(m_venc, m_vst, nullptr);
    if (!err && m_aenc) {
        err = drainAudioFifo(true);
        if (!err)
            err = encode(m_aenc, m_ast, nullptr);
    }
    if (err)
        return err;
    // a file with a stream but no packet in it does not play
    if ((m_vst && m_videoPackets == 0) || (m_ast && m_audioPackets == 0)) {
        logf(LogError, "\"%s\": a stream received no packet", m_plan.path.c_str());
        return ORV_E_NOSTREAM;
    }
    int r = av_write_trailer(m_fmt);
    if (r < 0)
        return ORV_E_WRITE;
    m_headerWritten = false;
    // Flushing before the close exposes write errors that buffered I/O held back until now.
    if (m_fmt->pb) {
        avio_flush(m_fmt->pb);
        if (m_fmt->pb->error < 0)
            err = ORV_E_WRITE;
        r = avio_closep(&m_fmt->pb);
        if (r < 0)
            err = ORV_E_WRITE;
    }
    m_fileOpen = false;
    return err;
}

void OutputSink::closeFile()
{
    // Closes only a file this sink opened; avio_closep also nulls pb.
    if (m_fmt && m_fileOpen) {
        avio_closep(&m_fmt->pb);
        m_fileOpen = false;
    }
}

} // namespace orv
