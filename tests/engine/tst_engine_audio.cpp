// Sound through a real SDL device: SDL's disk driver stands in for a sound
// card and writes what it plays to a file. The driver takes the samples at
// its own pace, which a busy machine slows, so the player is judged on what
// it controls: every stretch of the stream either goes to the device in step
// with the player's clock or is left out for a reason that clock shows, and
// the device plays exactly what was queued. A process of its own: SDL's
// audio is started once a process.
#include "engine_test_util.h"

#include "player/audio_output.h"
#include "player/player.h"

#include <cmath>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

using namespace etest;
using orv::AudioOutput;
using orv::SoundFate;

namespace {

using What = SoundFate::What;

constexpr int64_t kTolUs = AudioOutput::kToleranceUs;
constexpr int64_t kSampleUs = 1000000 / AudioOutput::kRate + 1;

// What the watcher saw of one play: each frame's fate, and the sound that
// went to the device, one chunk per frame.
struct Heard
{
    std::vector<SoundFate> fates; // samples left out: they live in sound
    std::vector<std::vector<float>> sound;
};

class Recorder : public orv::SoundWatcher
{
public:
    void fate(const SoundFate& f) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SoundFate copy = f;
        copy.samples = nullptr;
        m_heard.fates.push_back(copy);
        if (f.what == What::Queued)
            m_heard.sound.emplace_back(f.samples, f.samples + 2 * size_t(f.count));
    }
    Heard take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Heard h;
        std::swap(h, m_heard);
        return h;
    }

private:
    std::mutex m_mutex;
    Heard m_heard;
};

QString us(int64_t t) { return QString::number(double(t) / 1000.0, 'f', 1) + " ms"; }

// What is wrong with one frame's fate against the clock it was taken at, or
// an empty string. Only the player's own clock reading and the device's own
// queue count, never how fast the machine ran.
QString stepFault(const SoundFate& f)
{
    const int64_t end = f.ptsUs + f.lengthUs;
    if (f.what == What::Late)
        return end < f.clockUs - kTolUs ? QString() : "dropped, though not late";
    if (f.what != What::Queued)
        return {};
    // Queued: it sounds once the queue ahead of it and its silence have
    // played, and that is when the clock reaches it, within the tolerance.
    // Silence and skips only mend what was out of step.
    const orv::SinkWrite& s = f.sink;
    const int64_t early = f.ptsUs - f.clockUs - s.waitingUs;
    if (s.silence > 0 && early <= kTolUs)
        return "silence put ahead of it, " + us(early) + " early";
    if (s.skipped > 0 && early >= -kTolUs)
        return "its front left out, " + us(early) + " early";
    if (f.count == 0)
        return early + f.lengthUs <= kSampleUs
            ? QString()
            : "left out whole, its end " + us(early + f.lengthUs) + " early";
    const int64_t sounds = f.clockUs + s.waitingUs + int64_t(s.silence) * 1000000 / AudioOutput::kRate;
    const int64_t first = f.ptsUs + int64_t(s.skipped) * 1000000 / AudioOutput::kRate;
    if (std::abs(sounds - first) > kTolUs + kSampleUs)
        return "sounds at " + us(sounds) + " on the clock, its stream time " + us(first);
    return {};
}

// The first fault in how the frames of a stream of lengthUs were heard, or
// an empty string.
QString faultIn(const Heard& h, int64_t lengthUs)
{
    if (h.fates.empty())
        return "no sound was taken";
    int64_t end = 0;
    bool deviceSeen = false;
    for (size_t i = 0; i < h.fates.size(); ++i) {
        const SoundFate& f = h.fates[i];
        const QString at = QString("frame %1 at %2 (clock %3): ").arg(i).arg(us(f.ptsUs), us(f.clockUs));
        // Each frame goes on where the one before it ended: none vanished
        // between the source and the device.
        if (std::abs(f.ptsUs - end) > 1000)
            return at + "the stream was heard up to " + us(end);
        end = f.ptsUs + f.lengthUs;
        if (f.what == What::NoDevice && deviceSeen)
            return at + "discarded with the device open";
        deviceSeen = deviceSeen || f.what != What::NoDevice;
        if (const QString fault = stepFault(f); !fault.isEmpty())
            return at + fault;
    }
    // The whole stream, up to the resampler's own delay.
    if (std::abs(end - lengthUs) > 30000)
        return "the stream was heard up to " + us(end) + " of " + us(lengthUs);
    return {};
}

// The sound that went to the device, in order, and its loudness and pitch
// (left channel; sign changes counted within each chunk only, as a chunk
// may start where a skip left off).
struct Sound
{
    std::vector<float> samples;
    double seconds = 0.0, rms = 0.0, hz = 0.0;
};

Sound measure(const Heard& h)
{
    Sound s;
    double sum = 0.0;
    qint64 crossings = 0, steps = 0, frames = 0;
    for (const auto& chunk : h.sound) {
        const size_t n = chunk.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            sum += double(chunk[2 * i]) * chunk[2 * i];
            if (i > 0 && (chunk[2 * i - 2] < 0.0f) != (chunk[2 * i] < 0.0f))
                ++crossings;
        }
        frames += qint64(n);
        steps += n > 0 ? qint64(n) - 1 : 0;
        s.samples.insert(s.samples.end(), chunk.begin(), chunk.end());
    }
    if (frames == 0)
        return s;
    s.seconds = double(frames) / AudioOutput::kRate;
    s.rms = std::sqrt(sum / double(frames));
    s.hz = crossings / 2.0 / (double(steps) / AudioOutput::kRate);
    return s;
}

// Samples without SDL's silence (exact zeros), which the driver writes
// whenever the queue runs short; the engine's own silence is zeros too.
std::vector<float> withoutSilence(const float* s, size_t n)
{
    std::vector<float> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (s[i] != 0.0f)
            out.push_back(s[i]);
    return out;
}

// A 440 Hz tone from sample `first` on, as a decoder gives it (planar
// float), stamped with its stream time.
struct ToneFrame
{
    AVFrame* f = av_frame_alloc();
    ToneFrame(int64_t first, int rate, int channels, int count)
    {
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = rate;
        av_channel_layout_default(&f->ch_layout, channels);
        f->nb_samples = count;
        f->pts = first * 1000000 / rate;
        if (av_frame_get_buffer(f, 0) < 0)
            return;
        for (int c = 0; c < channels; ++c) {
            auto* s = reinterpret_cast<float*>(f->extended_data[c]);
            for (int i = 0; i < count; ++i)
                s[i] = 0.3f * float(std::sin(2 * M_PI * 440 * double(first + i) / rate));
        }
    }
    ~ToneFrame() { av_frame_free(&f); }
};

// What the disk driver wrote to path, SDL's silence left out.
std::vector<float> playedTo(const QString& path)
{
    const QByteArray raw = readAll(path);
    return withoutSilence(reinterpret_cast<const float*>(raw.constData()),
                          size_t(raw.size()) / sizeof(float));
}

} // namespace

class TestEngineAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void playbackKeepsTheSoundInStep();
    void deviceGetsTheSoundAtPitchAndVolume();
    void outOfStepSoundIsMended();
    void seekIntoAJoinedChapter_data();
    void seekIntoAJoinedChapter();

private:
    QTemporaryDir m_dir;
    Recorder m_recorder;
};

void TestEngineAudio::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qunsetenv("ORVALTA_AUDIO");
    qputenv("SDL_AUDIODRIVER", "disk");
    orv::watchSound(&m_recorder);
}

void TestEngineAudio::cleanupTestCase() { orv::watchSound(nullptr); }

void TestEngineAudio::playbackKeepsTheSoundInStep()
{
    // what the stream's frames hold, which its container's length exceeds
    const int64_t lengthUs = int64_t(std::llround(toolDecodes(fixture("a.mp3"), "a") * 1e6));
    const QString out = m_dir.filePath("played.raw");
    qputenv("SDL_DISKAUDIOFILE", out.toUtf8());
    qint64 took = 0;
    {
        orv::Player p;
        QVERIFY(p.open(fixture("a.mp3").toStdString(), 0, 0));
        m_recorder.take();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(p.play());
        QVERIFY(waitFor([&] { return p.isCompleted(); }));
        took = timer.elapsed();
        // The device is let go (and the file closed) when the player is.
        p.release();
    }
    const Heard heard = m_recorder.take();
    const Sound sound = measure(heard);
    int noDevice = 0, late = 0, skipped = 0, silenced = 0;
    for (const SoundFate& f : heard.fates) {
        noDevice += f.what == What::NoDevice;
        late += f.what == What::Late;
        skipped += f.sink.skipped;
        silenced += f.sink.silence;
    }
    const std::vector<float> played = playedTo(out);
    const std::vector<float> queued = withoutSilence(sound.samples.data(), sound.samples.size());
    qInfo("%zu frames (%d before the device, %d late), %.2f s queued (%d samples skipped, %d of "
          "silence), %.2f s played, in %lld ms",
          heard.fates.size(), noDevice, late, sound.seconds, skipped, silenced,
          double(played.size()) / 2 / AudioOutput::kRate, took);
    QVERIFY2(took >= 1800, "the clock runs in real time");
    // How much is queued is the machine's doing: the device opens a moment
    // into playback, and what a busy machine's presenter reaches late is
    // dropped. What is queued is in step, and nothing else goes missing.
    const QString fault = faultIn(heard, lengthUs);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The device played what was queued, in order, but for the tail a
    // slow device had not reached when the player let it go.
    QVERIFY2(played.size() <= queued.size(), "the device played more than was queued");
    QVERIFY2(std::equal(played.begin(), played.end(), queued.begin()),
             "the device played other sound than was queued");
}

// Half a second of a decoder's mono 44.1 kHz sound, in frames of an MP3's
// length, handed in step through the resampler: the device plays all of
// it, at its pitch and at the volume.
void TestEngineAudio::deviceGetsTheSoundAtPitchAndVolume()
{
    Sound full, half;
    for (int percent : {100, 50}) {
        const QString out = m_dir.filePath(QString("tone%1.raw").arg(percent));
        qputenv("SDL_DISKAUDIOFILE", out.toUtf8());
        {
            const std::atomic<int> volume{percent};
            AudioOutput output(volume);
            output.openDevice();
            m_recorder.take();
            for (int64_t first = 0; first < 44100 / 2; first += 1152) {
                ToneFrame frame(first, 44100, 1, 1152);
                QVERIFY(frame.f->data[0]);
                // the clock at the start: the queue keeps the frames apart
                output.play(frame.f, 0);
            }
            QVERIFY(waitFor([&] { return output.queuedUs() == 0; }));
        }
        const Heard heard = m_recorder.take();
        for (const SoundFate& f : heard.fates)
            QVERIFY2(f.what == What::Queued && stepFault(f).isEmpty(), qPrintable(stepFault(f)));
        const Sound sound = measure(heard);
        qInfo("volume %d: %.3f s, rms %.4f, %.1f Hz", percent, sound.seconds, sound.rms, sound.hz);
        QVERIFY2(std::fabs(sound.seconds - 0.5) < 0.03, qPrintable(QString::number(sound.seconds)));
        QVERIFY2(std::fabs(sound.hz - 440.0) < 5.0, qPrintable(QString::number(sound.hz)));
        QVERIFY(playedTo(out) == withoutSilence(sound.samples.data(), sound.samples.size()));
        (percent == 100 ? full : half) = sound;
    }
    QVERIFY(full.rms > 0.1);
    QVERIFY2(std::fabs(half.rms / full.rms - 0.5) < 0.01, qPrintable(QString::number(half.rms / full.rms)));
}

// One frame at a time against a clock the test sets, so that every mend is
// made on every run, whatever the device has played by then.
void TestEngineAudio::outOfStepSoundIsMended()
{
    struct Case
    {
        const char* name;
        int64_t ptsUs, clockUs;
        What what;
        bool silence, skipped;
    };
    // In this order: the queue is empty until the third, which fills it
    // with two seconds of silence and its sound.
    const Case cases[] = {
        {"ended before the clock, beyond the tolerance", 0, 100000, What::Late, false, false},
        {"ended before the clock, within the tolerance", 0, 80000, What::Queued, false, true},
        {"two seconds ahead of the clock", 2000000, 0, What::Queued, true, false},
        {"behind the two seconds queued", 100000, 100000, What::Queued, false, true},
    };
    qputenv("SDL_DISKAUDIOFILE", m_dir.filePath("mended.raw").toUtf8());
    const std::atomic<int> volume{100};
    AudioOutput out(volume);
    out.openDevice();
    m_recorder.take();
    for (const Case& c : cases) {
        ToneFrame frame(c.ptsUs * AudioOutput::kRate / 1000000, AudioOutput::kRate, 2,
                        AudioOutput::kRate / 40);
        QVERIFY(frame.f->data[0]);
        out.play(frame.f, c.clockUs);
        const Heard h = m_recorder.take();
        QVERIFY2(h.fates.size() == 1, c.name);
        const SoundFate& f = h.fates.front();
        QVERIFY2(f.what == c.what, c.name);
        QVERIFY2((f.sink.silence > 0) == c.silence, c.name);
        QVERIFY2((f.sink.skipped > 0) == c.skipped, c.name);
        const QString fault = stepFault(f);
        QVERIFY2(fault.isEmpty(), qPrintable(QString(c.name) + ": " + fault));
    }
}

// Six chapters of sound joined byte for byte (a chained Ogg), each a tone
// of its own: a seek into a later chapter sounds that chapter's tone from
// the time asked.
void TestEngineAudio::seekIntoAJoinedChapter_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<double>("at"); // s
    QTest::newRow("vorbis, the fifth chapter") << "libvorbis" << 9.3;
    QTest::newRow("vorbis, the second chapter") << "libvorbis" << 2.5;
    QTest::newRow("opus, the sixth chapter") << "libopus" << 10.6;
}

void TestEngineAudio::seekIntoAJoinedChapter()
{
    QFETCH(QString, codec);
    QFETCH(double, at);
    const double chapter = 2.0;
    const QString book = m_dir.filePath(codec + "-book.ogg");
    if (!QFileInfo::exists(book)) {
        QStringList chapters;
        for (int i = 0; i < 6; ++i) {
            chapters << m_dir.filePath(QString("%1-chapter%2.ogg").arg(codec).arg(i));
            QVERIFY(ffmpeg({"-f", "lavfi", "-i",
                            QString("sine=f=%1:r=48000:d=%2").arg(300 + 100 * i).arg(chapter), "-ac", "1",
                            "-c:a", codec, chapters.back()}));
        }
        QVERIFY(QProcess::execute("sh", {"-c", "cat " + chapters.join(' ') + " > '" + book + "'"}) == 0);
    }
    const QString out = m_dir.filePath("chapter.raw");
    qputenv("SDL_DISKAUDIOFILE", out.toUtf8());
    Heard heard;
    {
        orv::Player p;
        QVERIFY(p.open(book.toStdString(), 0, 0));
        QVERIFY2(std::fabs(p.duration() / 1e6 - 6 * chapter) < 0.03,
                 qPrintable(QString::number(p.duration())));
        QVERIFY(p.seek(uint64_t(at * 1e6)));
        QCOMPARE(p.playTime(), uint64_t(at * 1e6));
        m_recorder.take();
        QVERIFY(p.play());
        QVERIFY(waitFor([&] { return p.playTime() >= uint64_t((at + 0.4) * 1e6); }));
        p.release();
        heard = m_recorder.take();
    }
    QVERIFY(!heard.fates.empty());
    // the sound goes on from the time asked (the first frame may begin a
    // little before it, cut there)
    const SoundFate& first = heard.fates.front();
    QVERIFY2(first.ptsUs <= int64_t(at * 1e6) + kTolUs && first.ptsUs + first.lengthUs > int64_t(at * 1e6),
             qPrintable(us(first.ptsUs)));
    const Sound sound = measure(heard);
    const double tone = 300 + 100 * std::floor(at / chapter);
    QVERIFY2(std::fabs(sound.hz - tone) < 10, qPrintable(QString("%1 Hz for %2").arg(sound.hz).arg(tone)));
}

QTEST_GUILESS_MAIN(TestEngineAudio)
#include "tst_engine_audio.moc"
