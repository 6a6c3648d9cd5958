// A player's sound: decoded frames resampled to stereo float at 48 kHz with
// the volume applied, and handed to a sink. The sink is SDL's audio device
// when one opens, or a null sink that discards; either way the player's
// clock is the monotonic system clock, so timing is the same without sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;
struct SwrContext;

namespace orv {

// What a sink made of one write.
struct SinkWrite
{
    int64_t waitingUs = 0; // sound in the device's queue before it
    // in frames (one sample per channel)
    int silence = 0; // put ahead of it, as it came early
    int skipped = 0; // left out from its front, as it came late
};

class AudioSink
{
public:
    virtual ~AudioSink() = default;
    // Interleaved stereo float samples that should sound at ptsUs while the
    // clock reads clockUs.
    virtual SinkWrite write(const float* samples, int count, int64_t ptsUs, int64_t clockUs) = 0;
    // Drops what is queued (pause, seek).
    virtual void clear() = 0;
    // How much handed-over sound has not yet been played.
    virtual int64_t queuedUs() const { return 0; }
};

// What became of one frame of sound the presenter took. A device plays at
// its own pace, which a busy machine slows, so tests judge the sound by
// this: the stretch of the stream each frame covers, the clock it was taken
// at, and what went to the device.
struct SoundFate
{
    enum class What {
        NoDevice, // discarded: no device (yet)
        Late, // dropped: it had ended before the clock, beyond the tolerance
        Queued // on the device's queue
    };
    What what = What::NoDevice;
    int64_t ptsUs = 0; // stream time of its first sample
    int64_t lengthUs = 0; // the frame's, or when queued, the resampled sound's
    int64_t clockUs = 0;
    SinkWrite sink; // when queued
    // When queued: the samples that went to the device after the silence,
    // those left out excluded; interleaved stereo, valid during the call.
    const float* samples = nullptr;
    int count = 0;
};

class SoundWatcher
{
public:
    virtual ~SoundWatcher() = default;
    // On the presenter's thread, for every frame with samples.
    virtual void fate(const SoundFate& f) = 0;
};

// For tests: one watcher for the whole process; nullptr stops watching.
// Set and cleared while no player plays.
void watchSound(SoundWatcher* watcher);

// SDL's default device, or nullptr when SDL or the device fails or
// ORVALTA_AUDIO=null asks for silence.
std::unique_ptr<AudioSink> openDeviceSink();

class AudioOutput
{
public:
    static constexpr int kRate = 48000;
    // Sound is dropped or skipped when it is this late against the clock,
    // and put off with silence when this early.
    static constexpr int64_t kToleranceUs = 60000;

    // volume: percent, read at every frame, owned by the player.
    explicit AudioOutput(const std::atomic<int>& volume)
        : m_volume(volume)
    {}
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The device is opened late, so a player that only shows pictures never
    // opens one; until then (or when it fails) samples are discarded.
    void openDevice();
    bool deviceTried() const { return m_deviceTried; }
    // A frame of sound taken at clockUs: queued in step with the clock, or
    // dropped when it ended more than the tolerance before it.
    void play(const AVFrame* frame, int64_t clockUs);
    void clear();
    int64_t queuedUs() const { return m_sink ? m_sink->queuedUs() : 0; }

private:
    const std::atomic<int>& m_volume;
    std::unique_ptr<AudioSink> m_sink;
    bool m_deviceTried = false;
    SwrContext* m_swr = nullptr;
    int m_inFormat = -1, m_inRate = 0, m_inChannels = 0;
    std::vector<float> m_buffer;
};

} // namespace orv
