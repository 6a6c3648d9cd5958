/*
 * Resamples decoded sound frames to interleaved stereo float at kRate, scales them by the player's
 * volume, and queues them on an SDL audio device so that each chunk starts sounding when the clock
 * reaches its stream time. AudioOutput::play builds a SoundFate for each frame and drops frames
 * that ended too long before the clock. It rebuilds the resampler whenever the input format, rate
 * or channel count changes, then hands the result to the sink, which pads with silence or cuts
 * from the front to keep queue delay equal to the chunk's distance from the clock. openDevice must
 * run before play does more than report, and a watcher, when set, receives each reported fate.
 */
#include "player/audio_output.h"

#include "core/log.h"
#include "player/playback_source.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <SDL.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace orv {

namespace {

// Stored with release in watchSound and loaded with acquire in tell, so a watcher's setup is
// visible to the thread that calls it.
std::atomic<SoundWatcher*> g_watcher{nullptr};

void tell(const SoundFate& f)
{
    if (SoundWatcher* w = g_watcher.load(std::memory_order_acquire))
        w->fate(f);
}

// SDL's audio subsystem, started once for the whole process.
bool sdlAudioReady()
{
    static std::mutex mutex;
    // Guarded by the mutex; a failed start is remembered, so SDL_InitSubSystem is tried at most
    // once.
    static int state = 0; // 0 untried, 1 ready, -1 failed
    std::lock_guard<std::mutex> lock(mutex);
    if (state == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            state = 1;
        } else {
            logf(LogInfo, "no audio output: %s", SDL_GetError());
            state = -1;
        }
    }
    return state == 1;
}

class SdlSink : public AudioSink
{
public:
    explicit SdlSink(SDL_AudioDeviceID device)
        : m_device(device)
    {
        // A device opened by SDL_OpenAudioDevice starts paused; unpausing lets it play whatever is
        // queued from now on.
        SDL_PauseAudioDevice(m_device, 0);
    }
    ~SdlSink() override { SDL_CloseAudioDevice(m_device); }

    SinkWrite write(const float* samples, int count, int64_t ptsUs, int64_t clockUs) override
    {
        // Keep the device's queue within the tolerance of the clock: the
        // chunk should start sounding (ptsUs - clockUs) from now.
        SinkWrite w;
        w.waitingUs = queuedUs();
        // Example: pts 1,100,000, clock 1,000,000, 20,000 queued gives drift 80,000 > 60,000, so
        // 3,840 frames (7,680 floats) of silence go first; a drift of -100,000 skips 4,800 frames,
        // at most count.
        const int64_t drift = (ptsUs - clockUs) - w.waitingUs;
        if (drift > AudioOutput::kToleranceUs) {
            w.silence = int(drift * AudioOutput::kRate / 1000000);
            std::vector<float> silence(size_t(w.silence) * 2, 0.0f);
            SDL_QueueAudio(m_device, silence.data(), Uint32(silence.size() * sizeof(float)));
        } else if (drift < -AudioOutput::kToleranceUs) {
            w.skipped = int(std::min<int64_t>(count, -drift * AudioOutput::kRate / 1000000));
            samples += size_t(w.skipped) * 2;
            count -= w.skipped;
        }
        if (count > 0)
            SDL_QueueAudio(m_device, samples, Uint32(size_t(count) * 2 * sizeof(float)));
        return w;
    }

    void clear() override { SDL_ClearQueuedAudio(m_device); }

    int64_t queuedUs() const override
    {
        // Eight bytes per stereo float frame: 384,000 queued bytes at 48 kHz read as 1,000,000 us.
        return int64_t(SDL_GetQueuedAudioSize(m_device)) * 1000000 / (8 * AudioOutput::kRate);
    }

private:
    SDL_AudioDeviceID m_device;
};

} // namespace

void watchSound(SoundWatcher* watcher) { g_watcher.store(watcher, std::memory_order_release); }

std::unique_ptr<AudioSink> openDeviceSink()
{
    const char* forced = std::getenv("ORVALTA_AUDIO");
    // Checked before SDL is touched, so asking for silence never starts SDL's audio.
    if (forced && std::strcmp(forced, "null") == 0)
        return nullptr;
    if (!sdlAudioReady())
        return nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = AudioOutput::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    // With no allowed changes SDL converts to the wanted spec, so the queue always takes stereo
    // float at kRate.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        logf(LogInfo, "no audio device: %s", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlSink>(device);
}

AudioOutput::~AudioOutput() { swr_free(&m_swr); }

void AudioOutput::openDevice()
{
    // Tried once only: after a failure play keeps taking the null-sink path.
    if (m_deviceTried)
        return;
    m_deviceTried = true;
    m_sink = openDeviceSink();
}

void AudioOutput::clear()
{
    if (m_sink)
        m_sink->clear();
}

void AudioOutput::play(const AVFrame* f, int64_t clockUs)
{
    if (f->nb_samples <= 0)
        return;
    SoundFate fate;
    const int64_t t = PlaybackSource::timeOf(f);
    // A frame without a time is taken as due now.
    fate.ptsUs = t == AV_NOPTS_VALUE ? clockUs : t;
    fate.lengthUs = PlaybackSource::audioLengthUs(f);
    fate.clockUs = clockUs;
    if (!m_sink) {
        // The fate stays NoDevice.
        tell(fate); // the null sink: nothing to convert
        return;
    }
    // Example: pts 0, 21,333 us long, clock 100,000 ends before 40,000, so it is Late.
    if (fate.ptsUs + fate.lengthUs < clockUs - kToleranceUs) {
        fate.what = SoundFate::What::Late;
        tell(fate);
        return;
    }
    const int channels = f->ch_layout.nb_channels;
    if (!m_swr || f->format != m_inFormat || f->sample_rate != m_inRate || channels != m_inChannels) {
        swr_free(&m_swr);
        AVChannelLayout in{}, out{};
        // An unspecified order gets the default layout for its channel count.
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, channels);
        else
            av_channel_layout_copy(&in, &f->ch_layout);
        av_channel_layout_default(&out, 2);
        const int r = swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_FLT, kRate, &in,
                                          AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (r < 0 || swr_init(m_swr) < 0) {
            // m_swr is left null, so the next frame tries again; this frame is neither queued nor
            // reported.
            swr_free(&m_swr);
            return;
        }
        m_inFormat = f->format;
        m_inRate = f->sample_rate;
        m_inChannels = channels;
    }
    // An upper bound that includes samples the resampler still holds from earlier frames.
    const int need = swr_get_out_samples(m_swr, f->nb_samples);
    if (need <= 0)
        return;
    m_buffer.resize(size_t(need) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_buffer.data())};
    const int got =
        swr_convert(m_swr, out, need, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0)
        return;
    // Volume is in percent: 50 halves every sample; at 100 the loop is skipped.
    const float gain = float(m_volume.load()) / 100.0f;
    if (gain != 1.0f)
        for (size_t i = 0; i < size_t(got) * 2; ++i)
            m_buffer[i] *= gain;
    fate.what = SoundFate::What::Queued;
    // Recomputed from the resampled count, which resampler delay can make differ from the frame's
    // own length.
    fate.lengthUs = int64_t(got) * 1000000 / kRate;
    fate.sink = m_sink->write(m_buffer.data(), got, fate.ptsUs, clockUs);
    // Points past the skipped frames into m_buffer, which the next play reuses, so watchers must
    // copy during the call.
    fate.samples = m_buffer.data() + size_t(fate.sink.skipped) * 2;
    fate.count = got - fate.sink.skipped;
    tell(fate);
}

} // namespace orv
