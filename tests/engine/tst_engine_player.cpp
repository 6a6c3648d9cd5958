// Playback through the real engine: transport on a clip whose pictures tell
// their own time (frame n has luma 16+2n), preview = output against the
// converter, frame delivery, threading and leaks, hostile files.
#include "../Figures.h"
#include "../MediaTools.h"
#include "engine_test_util.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace etest;

namespace {

using mediatools::blockRampFrame;
using mediatools::rampFrames;

// The nice level of each of this process's threads.
std::vector<int> threadNiceLevels()
{
    std::vector<int> levels;
    QDirIterator it(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // after the name in parentheses: state is field 3, nice field 19
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            levels.push_back(fields[16].toInt());
    }
    return levels;
}

constexpr uint64_t kFrameUs = 40000;

// What a frame handler saw, for the checks.
struct Seen
{
    std::mutex mutex;
    int calls = 0;
    int format = -1, w = 0, h = 0, stride = 0;
    QByteArray pixels; // B,G,R,A rows without padding
    std::atomic<bool> closed{false}, late{false};
    int answer = 0; // what the handler answers: 1, it took the picture

    static int handler(void* user, FrameHandle f)
    {
        auto* s = static_cast<Seen*>(user);
        if (s->closed)
            s->late = true;
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->calls;
        s->format = Frame_GetVideoFormat(f);
        s->w = Frame_GetVideoWidth(f);
        s->h = Frame_GetVideoHeight(f);
        s->stride = Frame_GetVideoStride0(f);
        const unsigned char* data = Frame_GetVideoData0(f);
        s->pixels.resize(s->w * s->h * 4);
        for (int y = 0; y < s->h; ++y)
            memcpy(s->pixels.data() + y * s->w * 4, data + y * s->stride, size_t(s->w) * 4);
        return s->answer;
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    Rgb at(int x, int y)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int i = (y * w + x) * 4;
        return Rgb{uchar(pixels[i + 2]), uchar(pixels[i + 1]), uchar(pixels[i])};
    }
    // The ramp's frame number from the centre's grey, 16+2n.
    int rampFrame() { return int(std::lround((at(w / 2, h / 2).g - 16) / 2.0)); }
};

// A picture block's pixels as a Picture, for comparing with the CLI's.
Picture fromBlock(const unsigned char* block, int w, int h)
{
    Picture p;
    p.w = w;
    p.h = h;
    p.rgb.resize(w * h * 3);
    const unsigned char* px = block + 54;
    for (int i = 0; i < w * h; ++i) {
        p.rgb[i * 3] = char(px[i * 4 + 2]);
        p.rgb[i * 3 + 1] = char(px[i * 4 + 1]);
        p.rgb[i * 3 + 2] = char(px[i * 4]);
    }
    return p;
}

double meanDifference(const Picture& a, const Picture& b)
{
    if (a.w != b.w || a.h != b.h || a.rgb.size() != b.rgb.size() || a.rgb.isEmpty())
        return 1e9;
    double sum = 0;
    for (int i = 0; i < a.rgb.size(); ++i)
        sum += qAbs(int(uchar(a.rgb[i])) - int(uchar(b.rgb[i])));
    return sum / a.rgb.size();
}

int countEntries(const char* dir)
{
    return int(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

using Setup = std::function<void(Config, PlayerHandle)>;

// Every core taken twice over while it lives: threads that spin.
class BusyMachine
{
public:
    BusyMachine()
    {
        const int n = std::max(16, 2 * int(std::thread::hardware_concurrency()));
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                unsigned x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 1664525u + 1013904223u;
                m_sink += x;
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned> m_sink{0};
    std::vector<std::thread> m_threads;
};

// Pixels far from the flat ground colour: burnt-in text.
int textPixels(Seen& seen, Rgb ground)
{
    int n = 0;
    for (int y = 0; y < seen.h; ++y)
        for (int x = 0; x < seen.w; ++x)
            n += near(seen.at(x, y), ground, 60) ? 0 : 1;
    return n;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestEnginePlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void seekLandsAtOrAfter_data();
    void seekLandsAtOrAfter();
    void stepStopAndPlay();
    void stepOnFromTheFirstPicture_data();
    void stepOnFromTheFirstPicture();
    void audioOnly();
    void completesWhenItsLastStreamEnds_data();
    void completesWhenItsLastStreamEnds();
    void playsFromItsOnlyKeyPicture();
    void trimBeginsWithThePictureShown_data();
    void trimBeginsWithThePictureShown();
    void showFrameUsesCurrentSettings();
    void redrawHandsOnlyWhatChanged();
    void previewEqualsOutput_data();
    void previewEqualsOutput();
    void smallPicturesKeepTheirColours_data();
    void smallPicturesKeepTheirColours();
    void settingsOutliveFiles();
    void noHandlerAfterClose();
    void hiddenEditorCycle();
    void hostileFiles();
    void stillPicturesKeepTheirText_data();
    void stillPicturesKeepTheirText();
    void decodingYieldsToTheCaller();
    void playsEveryChain_data();
    void playsEveryChain();
    void playsJoinedCaptures_data();
    void playsJoinedCaptures();
    void playsSoundChainsAtTheirRates_data();
    void playsSoundChainsAtTheirRates();

private:
    QByteArray m_ramp;
    MediaDir m_dir; // shared by the parts ctest runs this test in
};

void TestEnginePlayer::initTestCase()
{
    QCOMPARE(qgetenv("ORVALTA_AUDIO"), QByteArray("null"));
    // Background threads here run 2 steps lower, read once by the engine:
    // set before its first use.
    qputenv("ORVALTA_JOB_NICE", "2");
    m_ramp = u8(fixture("ramp.mp4"));
    QVERIFY(QFile::exists(fixture("ramp.mp4")));
    QVERIFY(m_dir.isValid());
    if (m_dir.made())
        return;
    // the ramp in an AVI, whose index holds no entry before its first
    QVERIFY(ffmpeg({"-i", fixture("ramp.mp4"), "-c:v", "mpeg4", "-q:v", "1", "-g", "25", "-bf", "0",
                    m_dir.filePath("ramp.avi")}));
    // the ramp 40 ms after the start of a tone: its first picture is not at 0
    QVERIFY(ffmpeg({"-itsoffset", "0.04", "-i", fixture("ramp.mp4"), "-f", "lavfi", "-i", "sine=d=4", "-c:v",
                    "copy", "-c:a", "aac", "-shortest", m_dir.filePath("late.mp4")}));
    // 6 s of MPEG-4 and MP3 whose picture or sound packets are noise
    const QStringList av = {"-f",   "lavfi", "-i",   "testsrc=s=320x240:r=25:d=6",
                            "-f",   "lavfi", "-i",   "sine=f=440:r=44100:d=6",
                            "-c:v", "mpeg4", "-c:a", "libmp3lame"};
    QVERIFY(ffmpeg(av + QStringList{"-bsf:v", "noise=amount=1", m_dir.filePath("nopicture.avi")}));
    QVERIFY(ffmpeg(av + QStringList{"-bsf:a", "noise=amount=1", m_dir.filePath("nosound.avi")}));
    // The ramp in containers whose seek lands on any packet, or after the
    // key picture before the time: a DVD's MPEG-2 (a key picture every 15),
    // a TV recording's TS (every 12), Theora in Ogg.
    const QStringList mpeg2 = {"-i", fixture("ramp.mp4"), "-c:v", "mpeg2video", "-q:v", "1", "-bf", "2"};
    QVERIFY(ffmpeg(mpeg2 + QStringList{"-g", "15", "-f", "vob", m_dir.filePath("ramp.vob")}));
    QVERIFY(ffmpeg(mpeg2 + QStringList{"-g", "12", m_dir.filePath("ramp.ts")}));
    // that recording twice, joined: the second's clock starts again
    QVERIFY(
        QProcess::execute(
            "sh",
            {"-c", QString("cat %1 %1 > %2").arg(m_dir.filePath("ramp.ts"), m_dir.filePath("ramp-twice.ts"))})
        == 0);
    // (Theora takes pictures 2 apart in grey for repeats: 2 s of 4 apart,
    // so the ramp's frame number reads twice the picture's)
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=64x64:r=25:d=2,format=gray,geq=lum=16+4*N,format=yuv420p",
                    "-c:v", "libtheora", "-q:v", "10", m_dir.filePath("ramp.ogv")}));
    // 10 s at 10 pictures a second, so frame n still has luma 16+2n: H.264
    // in TS with key pictures 4 s apart, and with the encoder's own interval
    // (one key picture in the file)
    const QStringList slow = {
        "-f",   "lavfi",   "-i",  "nullsrc=s=64x64:r=10:d=10,format=gray,geq=lum=16+2*N,format=yuv420p",
        "-c:v", "libx264", "-qp", "2"};
    QVERIFY(ffmpeg(slow + QStringList{"-g", "40", m_dir.filePath("keys4s.ts")}));
    QVERIFY(ffmpeg(slow + QStringList{m_dir.filePath("onekey.ts")}));
    // as the tool writes a 3 s H.264 TS with its defaults: sound from before
    // the first picture, one key picture
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=64x64:r=10:d=3,format=gray,geq=lum=16+2*N,format=yuv420p",
                    "-f", "lavfi", "-i", "sine=d=3", "-c:v", "libx264", "-qp", "2",
                    m_dir.filePath("defaults.ts")}));
    // A screen recording stores a picture only where the screen changes:
    // grey steps of 12 pictures at 25 a second, the repeats dropped, so each
    // stored picture reads as the ramp's frame where its step begins. Theora
    // stores no unchanged picture: the same steps, alone and with sound.
    const QString steps = "nullsrc=s=64x64:r=25:d=%1,format=gray,geq=lum=16+24*floor(N/12),format=yuv420p";
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", steps.arg(2), "-vf", "mpdecimate", "-fps_mode", "vfr", "-c:v",
                    "libx264", "-qp", "2", m_dir.filePath("still.mp4")}));
    QVERIFY(ffmpeg(
        {"-f", "lavfi", "-i", steps.arg(4), "-c:v", "libtheora", "-q:v", "10", m_dir.filePath("still.ogv")}));
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", steps.arg(4), "-f", "lavfi", "-i", "sine=d=4", "-c:v", "libtheora",
                    "-q:v", "10", "-c:a", "libvorbis", m_dir.filePath("still-sound.ogv")}));
    // HEVC in TS as x265 writes it, open GOPs: the pictures after a CRA
    // that are shown before it refer to pictures before it
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=64x64:r=25:d=4,format=gray,geq=lum=16+2*N,format=yuv420p",
                    "-c:v", "libx265", "-x265-params", "keyint=25:min-keyint=25:lossless=1:log-level=error",
                    m_dir.filePath("hevc.ts")}));
    // the ramp at 30 pictures a second in FLV, whose stamps are whole ms
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "nullsrc=s=64x64:r=30:d=4,format=gray,geq=lum=16+2*N,format=yuv420p",
                    "-c:v", "libx264", "-qp", "0", "-g", "30", m_dir.filePath("ramp30.flv")}));
    // 6 s of Theora and Vorbis, and of Vorbis alone, whose granules are
    // damaged: past 2^62 (no time fits), near 2^63 (centuries ahead), or
    // stepping back below 0; and a chained Ogg whose later chain, at
    // another rate, is stamped 2^62 after stamps 10^9 on
    QVERIFY(QDir(m_dir.path()).mkdir("granules"));
    const QStringList tone = {"-f", "lavfi", "-i", "sine=f=440:r=44100:d=6"};
    QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=6"} + tone
                   + QStringList{"-c:v", "libtheora", "-c:a", "libvorbis", m_dir.filePath("ogg.ogv")}));
    QVERIFY(ffmpeg(tone + QStringList{"-c:a", "libvorbis", m_dir.filePath("ogg.ogg")}));
    const auto damaged = [this](const QString& from, const QString& to, auto granule) {
        return writeAll(m_dir.filePath(to), regranuled(readAll(m_dir.filePath(from)), granule));
    };
    for (const QString ext : {"ogv", "ogg"}) {
        const QString src = "ogg." + ext;
        QVERIFY(damaged(src, "beyond62." + ext, [](qint64 g, int) { return (qint64(1) << 62) + g; }));
        QVERIFY(damaged(src, "granules/centuries." + ext, [](qint64, int n) { return INT64_MAX - n; }));
        QVERIFY(damaged(src, "granules/below0." + ext, [](qint64, int n) { return -1000000 - n; }));
    }
    QVERIFY(
        ffmpeg({"-f", "lavfi", "-i", "sine=r=48000:d=1", "-c:a", "libvorbis", m_dir.filePath("first.ogg")}));
    QVERIFY(
        ffmpeg({"-f", "lavfi", "-i", "sine=r=8000:d=5", "-c:a", "libvorbis", m_dir.filePath("later.ogg")}));
    const QByteArray later = regranuled(readAll(m_dir.filePath("later.ogg")), [](qint64 g, int n) {
        return n >= 3 ? qint64(1) << 62 : g + 1000000000;
    });
    QVERIFY(
        !later.isEmpty()
        && writeAll(m_dir.filePath("granules/chain62.ogg"), readAll(m_dir.filePath("first.ogg")) + later));
    if (m_dir.making())
        QSKIP("the media is made; the parts of this test read it");
}

void TestEnginePlayer::seekLandsAtOrAfter_data()
{
    QTest::addColumn<QString>("file"); // beside the fixtures: the ramp in MP4
    QTest::addColumn<quint64>("target");
    QTest::addColumn<int>("frame");
    QTest::addColumn<quint64>("time");
    QTest::newRow("start") << QString() << quint64(0) << 0 << quint64(0);
    QTest::newRow("on a frame") << QString() << quint64(2000000) << 50 << quint64(2000000);
    QTest::newRow("mid-GOP, between frames") << QString() << quint64(1300000) << 33 << quint64(1320000);
    QTest::newRow("just before a keyframe") << QString() << quint64(999000) << 25 << quint64(1000000);
    QTest::newRow("last frame") << QString() << quint64(3960000) << 99 << quint64(4000000);
    QTest::newRow("past the end") << QString() << quint64(60000000) << 99 << quint64(4000000);
    // the start is sought by its time, not by a byte whose times run on
    QTest::newRow("avi, start") << "ramp.avi" << quint64(0) << 0 << quint64(0);
    QTest::newRow("avi, on a frame") << "ramp.avi" << quint64(2000000) << 50 << quint64(2000000);
    QTest::newRow("vob, mid-GOP") << "ramp.vob" << quint64(1900000) << 48 << quint64(1920000);
    QTest::newRow("vob, start") << "ramp.vob" << quint64(0) << 0 << quint64(0);
    QTest::newRow("ts, mid-GOP") << "ramp.ts" << quint64(1000000) << 25 << quint64(1000000);
    QTest::newRow("ts, near the end") << "ramp.ts" << quint64(3700000) << 93 << quint64(3720000);
    QTest::newRow("ogg theora") << "ramp.ogv" << quint64(1000000) << 50 << quint64(1000000);
    QTest::newRow("ogg theora, mid-way") << "ramp.ogv" << quint64(1300000) << 66 << quint64(1320000);
    QTest::newRow("h264 ts, keys 4 s apart") << "keys4s.ts" << quint64(1000000) << 10 << quint64(1000000);
    QTest::newRow("h264 ts, keys 4 s apart, after one")
        << "keys4s.ts" << quint64(5350000) << 54 << quint64(5400000);
    QTest::newRow("h264 ts, one key picture") << "onekey.ts" << quint64(1000000) << 10 << quint64(1000000);
    QTest::newRow("h264 ts, one key picture, late")
        << "onekey.ts" << quint64(7300000) << 73 << quint64(7300000);
    // a time a few µs past a picture, as a begin worked out in single
    // precision falls, means that picture
    QTest::newRow("ts, just past a picture") << "ramp.ts" << quint64(1000004) << 25 << quint64(1000000);
    QTest::newRow("flv, just past a picture") << "ramp30.flv" << quint64(400004) << 12 << quint64(400000);
    // in a still stretch, the picture on screen at the time, which is the time
    QTest::newRow("screen recording, in a still") << "still.mp4" << quint64(300000) << 0 << quint64(300000);
    QTest::newRow("screen recording, later") << "still.mp4" << quint64(700000) << 12 << quint64(700000);
    QTest::newRow("screen recording, on a change") << "still.mp4" << quint64(960000) << 24 << quint64(960000);
    QTest::newRow("ogg theora, in a still") << "still.ogv" << quint64(1200000) << 24 << quint64(1200000);
    QTest::newRow("ogg theora and vorbis, in a still")
        << "still-sound.ogv" << quint64(2500000) << 60 << quint64(2500000);
    QTest::newRow("hevc ts, open GOP") << "hevc.ts" << quint64(1700000) << 43 << quint64(1720000);
    QTest::newRow("hevc ts, open GOP, later") << "hevc.ts" << quint64(3300000) << 83 << quint64(3320000);
    // captures joined: a time in the second means its picture
    QTest::newRow("ts joined, first capture")
        << "ramp-twice.ts" << quint64(1000000) << 25 << quint64(1000000);
    QTest::newRow("ts joined, second capture")
        << "ramp-twice.ts" << quint64(5000000) << 25 << quint64(5000000);
}

void TestEnginePlayer::seekLandsAtOrAfter()
{
    QFETCH(QString, file);
    QFETCH(quint64, target);
    QFETCH(int, frame);
    QFETCH(quint64, time);
    Seen seen;
    PlayerHandle p = Player_Create(-1);
    QCOMPARE(Player_SetVideoFrameHandle(p, &Seen::handler, &seen), 1);
    QCOMPARE(Player_Open(p, file.isEmpty() ? m_ramp : u8(m_dir.filePath(file))), 1);
    QCOMPARE(seen.count(), 0); // Open delivers nothing
    QCOMPARE(Player_Seek(p, target), 1);
    QCOMPARE(seen.count(), 1); // delivered before Seek returns
    QCOMPARE(seen.rampFrame(), frame);
    QCOMPARE(Player_GetPlayTime(p), uint64_t(time));
    QCOMPARE(Player_IsCompleted(p), 0);
    // the thumbnail of the time is that picture; one not accurate is the
    // key picture at or before it, in the capture that holds it
    InfoHandle info = Info_Create(-1);
    QCOMPARE(Info_Open(info, file.isEmpty() ? m_ramp : u8(m_dir.filePath(file))), 1);
    QCOMPARE(blockRampFrame(Info_GetVideoImage(info, target, 1, 64, 64)), frame);
    const int key = blockRampFrame(Info_GetVideoImage(info, target, 0, 64, 64));
    QVERIFY2(key >= 0 && key <= frame, qPrintable(QString::number(key)));
    Info_Release(info);
    // a step back shows the picture before, and a step on this one again
    if (frame > 0) {
        const int apart = file == "ramp.ogv" ? 2 : file.startsWith("still") ? 12 : 1;
        QCOMPARE(Player_FrameStep(p, -1), 1);
        QCOMPARE(seen.rampFrame(), frame - apart);
        QCOMPARE(Player_FrameStep(p, 1), 1);
        QCOMPARE(seen.rampFrame(), frame);
    }
    QCOMPARE(Player_Release(p), 1);
}

void TestEnginePlayer::stepStopAndPlay()
{
    Seen seen;
    PlayerHandle p = Player_Create(27);
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
    QCOMPARE(Player_Open(p, m_ramp), 1);
    QCOMPARE(Player_HasVideo(p), 1);
    QCOMPARE(Player_HasAudio(p), 0);
    QCOMPARE(Player_GetVideoWidth(p), 64);
    QCOMPARE(Player_GetVideoAspectRatioX(p), 1);
    QCOMPARE(Player_GetDuration(p), uint64_t(4000000));
    QCOMPARE(Player_GetPlayTime(p), uint64_t(0));

    QCOMPARE(Player_FrameStep(p, -1), 0); // nothing before the first picture
    QCOMPARE(Player_Seek(p, 1000000), 1);
    QCOMPARE(Player_FrameStep(p, -1), 1); // across the keyframe
    QCOMPARE(Player_GetPlayTime(p), uint64_t(1000000 - kFrameUs));
    QCOMPARE(seen.rampFrame(), 24);
    QCOMPARE(Player_FrameStep(p, 1), 1);
    QCOMPARE(Player_FrameStep(p, 1), 1);
    QCOMPARE(Player_GetPlayTime(p), uint64_t(1000000 + kFrameUs));
    QCOMPARE(seen.rampFrame(), 26);
    QCOMPARE(Player_Seek(p, 3960000), 1);
    QCOMPARE(Player_FrameStep(p, 1), 0); // nothing after the last

    QCOMPARE(Player_Stop(p), 1);
    QCOMPARE(Player_GetPlayTime(p), uint64_t(0));
    QCOMPARE(seen.rampFrame(), 0);

    // 4 s in real time, and frames keep coming from the engine's thread.
    const int before = seen.count();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Player_Play(p), 1);
    QThread::msleep(1000);
    const uint64_t mid = Player_GetPlayTime(p);
    const qint64 midWall = timer.elapsed();
    // the clock runs, and never ahead of real time
    QVERIFY2(mid > 0 && mid <= uint64_t(midWall + 100) * 1000, qPrintable(QString::number(mid)));
    figures::report("player.clock_after_1s", mid / 1000.0, "ms", 700, figures::Better::Higher);
    QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
    const qint64 took = timer.elapsed();
    figures::report("player.play_4s_clip", double(took), "ms", 4500);
    QVERIFY(took >= 3800);
    figures::report("player.pictures_in_4s", seen.count() - before, "pictures", 50, figures::Better::Higher);
    QVERIFY(seen.count() - before > 0);
    QCOMPARE(seen.format, int(ORV_FRAME_BGRA));
    QCOMPARE(seen.stride % 64, 0);
    QCOMPARE(Player_GetPlayTime(p), uint64_t(4000000));

    // A completed player plays again from the start; Pause freezes the time.
    timer.restart();
    QCOMPARE(Player_Play(p), 1);
    QCOMPARE(Player_IsCompleted(p), 0);
    QThread::msleep(300);
    QCOMPARE(Player_Pause(p), 1);
    const uint64_t paused = Player_GetPlayTime(p);
    QVERIFY2(paused <= uint64_t(timer.elapsed() + 100) * 1000, qPrintable(QString::number(paused)));
    QThread::msleep(200);
    QCOMPARE(Player_GetPlayTime(p), paused);
    QCOMPARE(Player_Release(p), 1);
}

// Back to the first picture, where there is none before it, then on: each
// step forward shows the next picture.
void TestEnginePlayer::stepOnFromTheFirstPicture_data()
{
    QTest::addColumn<QString>("file"); // beside the fixtures: the ramp in MP4
    QTest::addColumn<quint64>("first"); // the first picture's time
    QTest::newRow("first picture at 0") << QString() << quint64(0);
    QTest::newRow("first picture after the sound's start") << "late.mp4" << quint64(kFrameUs);
}

void TestEnginePlayer::stepOnFromTheFirstPicture()
{
    QFETCH(QString, file);
    QFETCH(quint64, first);
    Seen seen;
    PlayerHandle p = Player_Create(-1);
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
    QCOMPARE(Player_Open(p, file.isEmpty() ? m_ramp : u8(m_dir.filePath(file))), 1);
    QCOMPARE(Player_Seek(p, 2000000), 1);
    QCOMPARE(Player_Seek(p, 0), 1);
    QCOMPARE(seen.rampFrame(), 0);
    QCOMPARE(Player_FrameStep(p, -1), 0);
    QCOMPARE(seen.rampFrame(), 0);
    QCOMPARE(Player_GetPlayTime(p), uint64_t(first));
    for (int frame = 1; frame <= 3; ++frame) {
        QCOMPARE(Player_FrameStep(p, 1), 1);
        QCOMPARE(seen.rampFrame(), frame);
        QCOMPARE(Player_GetPlayTime(p), uint64_t(first + frame * kFrameUs));
    }
    QCOMPARE(Player_Release(p), 1);
}

void TestEnginePlayer::audioOnly()
{
    PlayerHandle p = Player_Create(27);
    QCOMPARE(Player_Open(p, u8(fixture("cover.mp3"))), 1);
    QCOMPARE(Player_HasVideo(p), 0); // cover art is not video
    QCOMPARE(Player_HasAudio(p), 1);
    QCOMPARE(Player_GetVideoWidth(p), 0);
    QCOMPARE(Player_ShowVideoFrame(p), 0);
    QVERIFY(!Player_CaptureVideoImage(p, 16, 16));

    QCOMPARE(Player_Open(p, u8(fixture("a.mp3"))), 1);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Player_Play(p), 1);
    QThread::msleep(500);
    // the clock runs without a device
    const uint64_t running = Player_GetPlayTime(p);
    QVERIFY(running > 0);
    figures::report("player.sound_clock_after_500ms", running / 1000.0, "ms", 300, figures::Better::Higher);
    QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
    figures::report("player.play_2s_sound", double(timer.elapsed()), "ms", 2500);
    QVERIFY(timer.elapsed() >= 1800);
    QCOMPARE(Player_GetPlayTime(p), Player_GetDuration(p));
    QCOMPARE(Player_Release(p), 1);
}

// A stream that yields nothing does not play: the player completes when the
// stream that plays has ended, its clock then at the length the ffmpeg tool
// decodes of it. The wait only catches a hang; how late it completes is a
// figure.
void TestEnginePlayer::completesWhenItsLastStreamEnds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("picture"); // the picture plays
    QTest::newRow("picture yields nothing") << "nopicture.avi" << false;
    QTest::newRow("sound yields nothing") << "nosound.avi" << true;
    QTest::newRow("Ogg granules past 2^62") << "beyond62.ogv" << true;
    QTest::newRow("Ogg of sound, granules past 2^62") << "beyond62.ogg" << false;
}

void TestEnginePlayer::completesWhenItsLastStreamEnds()
{
    QFETCH(QString, file);
    QFETCH(bool, picture);
    const QString path = m_dir.filePath(file);
    const double length = toolDecodes(path, picture ? "v" : "a");
    QVERIFY2(qAbs(length - 6.0) <= 0.1, qPrintable(QString::number(length)));

    PlayerHandle p = Player_Create(27);
    QCOMPARE(Player_Open(p, u8(path)), 1);
    QCOMPARE(Player_HasVideo(p), picture ? 1 : 0);
    QCOMPARE(Player_HasAudio(p), 1);
    QVERIFY2(qAbs(Player_GetDuration(p) / 1e6 - length) <= 0.1,
             qPrintable(QString::number(Player_GetDuration(p))));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Player_Play(p), 1);
    QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
    const double took = timer.elapsed() / 1000.0;
    // not before the stream that plays has played out
    QVERIFY2(took >= length - 0.1, qPrintable(QString::number(took)));
    QCOMPARE(Player_GetPlayTime(p), Player_GetDuration(p));
    figures::report(picture ? "player.completed_after_picture" : "player.completed_after_sound",
                    (took - length) * 1000.0, "ms", 1000);
    QCOMPARE(Player_Release(p), 1);
}

// The editor changes a setting while paused and shows the picture again.
// A TS whose one key picture is its first: the picture shown at the open,
// then playback (on another decoder, going on after that picture) plays to
// the end, and so does playback from a time sought after that picture.
void TestEnginePlayer::playsFromItsOnlyKeyPicture()
{
    Seen seen;
    PlayerHandle p = Player_Create(27);
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
    QCOMPARE(Player_Open(p, u8(m_dir.filePath("defaults.ts"))), 1);
    QCOMPARE(Player_ShowVideoFrame(p), 1);
    QCOMPARE(seen.rampFrame(), 0);
    for (const uint64_t from : {uint64_t(0), uint64_t(1500000)}) {
        if (from > 0) {
            QCOMPARE(Player_Seek(p, from), 1);
            // frame 15, 10.9 ms after the sound's start (the encoder's own
            // settings keep its grey within 1)
            const int grey = seen.at(seen.w / 2, seen.h / 2).g;
            QVERIFY2(qAbs(grey - (16 + 2 * 15)) <= 1, qPrintable(QString::number(grey)));
            QVERIFY2(qAbs(double(Player_GetPlayTime(p)) - (from + 10911)) <= 1,
                     qPrintable(QString::number(Player_GetPlayTime(p))));
        }
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(Player_Play(p), 1);
        QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
        const double left = (Player_GetDuration(p) - from) / 1e6;
        QVERIFY2(timer.elapsed() / 1000.0 >= left - 0.2, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(seen.rampFrame() >= 29, qPrintable(QString::number(seen.rampFrame()))); // the last
    }
    QCOMPARE(Player_Release(p), 1);
}

// A trim begins with the picture the preview shows at its begin, in the
// containers whose seeks land after their time or time their pictures from
// it (begins on a picture's time, where the output's nearest picture and
// the preview's first at or after it are one).
void TestEnginePlayer::trimBeginsWithThePictureShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint64>("begin");
    QTest::addColumn<quint64>("length");
    QTest::addColumn<int>("last"); // the last picture written, -1: not asked
    QTest::addColumn<quint64>("shownAt"); // where the preview was sought
    const auto row = [](const char* name, const char* file, quint64 begin, quint64 length = 500000,
                        int last = -1, quint64 shownAt = 0) {
        QTest::newRow(name) << QString(file) << begin << length << last << (shownAt ? shownAt : begin);
    };
    row("vob", "ramp.vob", 1920000);
    row("vob, later", "ramp.vob", 2960000);
    row("ts", "ramp.ts", 1240000);
    row("h264 ts, one key picture", "onekey.ts", 6300000);
    // a begin just after a picture: the one after it is shown, though the
    // one before is nearer
    row("avi, between pictures", "ramp.avi", 1010000);
    row("vob, between pictures", "ramp.vob", 1930000);
    row("ts joined, past the joint", "ramp-twice.ts", 5010000);
    // a begin a few µs past the picture shown, as the editor's single
    // precision leaves it, begins with that picture
    row("ts, just past a picture", "ramp.ts", 1000004, 500000, -1, 1000000);
    row("flv, just past a picture", "ramp30.flv", 400004, 500000, -1, 400000);
    // in a still stretch the picture on screen, for as long as the span
    // lasts, up to the next one stored
    row("screen recording, inside a still", "still.mp4", 200000, 200000, 0);
    row("screen recording, up to a change", "still.mp4", 1100000, 300000, 24);
    row("ogg theora, inside a still", "still.ogv", 1600000, 300000, 36);
    row("ogg theora, another still", "still.ogv", 2600000, 200000, 60);
    row("ogg theora, across a change", "still.ogv", 3500000, 600000, 96);
    row("hevc ts, open GOP", "hevc.ts", 1700000);
}

void TestEnginePlayer::trimBeginsWithThePictureShown()
{
    QFETCH(QString, file);
    QFETCH(quint64, begin);
    QFETCH(quint64, length);
    QFETCH(int, last);
    QFETCH(quint64, shownAt);
    const QByteArray src = u8(m_dir.filePath(file));
    Seen seen;
    PlayerHandle p = Player_Create(-1);
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
    QCOMPARE(Player_Open(p, src), 1);
    QCOMPARE(Player_Seek(p, shownAt), 1);
    const uint64_t landed = Player_GetPlayTime(p);
    QVERIFY2(landed >= shownAt && landed < shownAt + 40000, QByteArray::number(qulonglong(landed)));
    const int shown = seen.rampFrame();
    QCOMPARE(Player_Release(p), 1);

    const QString dst = m_dir.filePath(QString("trim-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
    Config c = Config_Create();
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Open(h, src, u8(dst), "mp4", c), 1);
    Config_Release(c);
    QCOMPARE(Converter_SetSplitTime(h, begin, length), 1);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    Converter_Release(h);
    const QVector<int> written = rampFrames(dst);
    QVERIFY(!written.isEmpty());
    QCOMPARE(written.first(), shown);
    if (last >= 0)
        QCOMPARE(written.last(), last);
    // the span, to the output's picture
    const double wrote = probe(dst).format.value("duration").toString().toDouble();
    InfoHandle info = Info_Create(-1);
    QCOMPARE(Info_Open(info, src), 1);
    const double span = std::min(double(length), double(Info_GetDuration(info) - begin)) / 1e6;
    Info_Release(info);
    QVERIFY2(std::abs(wrote - span) <= 0.041, qPrintable(QString::number(wrote)));
}

void TestEnginePlayer::showFrameUsesCurrentSettings()
{
    Seen processed, original;
    PlayerHandle p = Player_Create(-1);
    Player_SetVideoFrameHandle(p, &Seen::handler, &processed);
    Player_SetOrignalVideoFrameHandle(p, &Seen::handler, &original);
    QCOMPARE(Player_OpenEx(p, u8(fixture("quad.mp4")), 240, 320, 0, 0), 1);
    QCOMPARE(Player_ShowVideoFrame(p), 1);
    QCOMPARE(processed.w, 240);
    QCOMPARE(processed.h, 320);
    QCOMPARE(original.w, 320); // the source as it is
    QVERIFY(near(original.at(20, 20), Rgb{255, 0, 0}));

    QCOMPARE(Player_SetVideoRotate(p, 90), 1);
    QCOMPARE(Player_ShowVideoFrame(p), 1);
    // turned clockwise: the bottom-left quadrant (blue) comes to the top left
    QVERIFY2(near(processed.at(20, 20), Rgb{0, 0, 255}), qPrintable(colourName(processed.at(20, 20))));
    QVERIFY(near(processed.at(220, 20), Rgb{255, 0, 0}));
    QVERIFY(near(original.at(20, 20), Rgb{255, 0, 0}));
    QCOMPARE(processed.count(), 2);

    // A border around the crop rectangle on the original picture only.
    QCOMPARE(Player_SetVideoCrop(p, 0.5, 0, 0.5, 1), 1);
    QCOMPARE(Player_EnableVideoCropBorder(p, 1), 1);
    QCOMPARE(Player_ShowVideoFrame(p), 1);
    QVERIFY(near(original.at(161, 120), Rgb{235, 235, 235}, 30));
    QCOMPARE(Player_Release(p), 1);
}

// A handler that took the picture (answered 1) is not handed it again by a
// redraw until the picture or a setting changes, or the handler is set
// again; one that answers 0 is handed it at every redraw.
void TestEnginePlayer::redrawHandsOnlyWhatChanged()
{
    Seen processed, original, declining;
    processed.answer = original.answer = 1;
    PlayerHandle p = Player_Create(-1);
    Player_SetVideoFrameHandle(p, &Seen::handler, &processed);
    Player_SetOrignalVideoFrameHandle(p, &Seen::handler, &original);
    QCOMPARE(Player_Open(p, m_ramp), 1);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int processed, original; // pictures handed by the step and a redraw after it
    };
    const Step steps[] = {
        {"first redraw", [] {}, 1, 1},
        {"redraw again", [] {}, 0, 0},
        {"rotated", [p] { Player_SetVideoRotate(p, 90); }, 1, 1},
        {"crop border", [p] { Player_EnableVideoCropBorder(p, 1); }, 1, 1},
        {"seek", [p] { Player_Seek(p, 2000000); }, 1, 1},
        {"step", [p] { Player_FrameStep(p, 1); }, 1, 1},
        {"processed handler set again",
         [p, &processed] { Player_SetVideoFrameHandle(p, &Seen::handler, &processed); }, 1, 0},
        {"stopped", [p] { Player_Stop(p); }, 1, 1},
    };
    for (const Step& step : steps) {
        const int before = processed.count(), originalBefore = original.count();
        step.act();
        Player_ShowVideoFrame(p);
        QVERIFY2(processed.count() - before == step.processed, step.what);
        QVERIFY2(original.count() - originalBefore == step.original, step.what);
    }
    QCOMPARE(Player_ShowVideoFrame(p), 0); // nothing to hand
    QCOMPARE(processed.rampFrame(), 0);

    // A handler that does not take the picture gets it at every redraw.
    Player_SetVideoFrameHandle(p, &Seen::handler, &declining);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(Player_ShowVideoFrame(p), 1);
        QCOMPARE(declining.count(), i);
    }
    QCOMPARE(Player_Release(p), 1);
}

void TestEnginePlayer::previewEqualsOutput_data()
{
    QTest::addColumn<Setup>("setup");
    const QByteArray wm = u8(fixture("wm.png"));
    const QByteArray subs = u8(fixture("subs.srt"));
    auto row = [](const char* name, Setup s) { QTest::newRow(name) << s; };
    row("crop", [](Config c, PlayerHandle p) {
        Config_SetVideoCropf(c, 0.25, 0.1, 0.5, 0.6);
        Player_SetVideoCrop(p, 0.25, 0.1, 0.5, 0.6);
    });
    row("aspect and pad", [](Config c, PlayerHandle p) {
        Config_SetVideoAspectRatio(c, 1, 1);
        Config_SetVideoPadAndColor(c, 1, 0xFF2040C0);
        Player_SetVideoAspectRatio(p, 1, 1);
        Player_SetVideoPadAndColor(p, 1, 0xFF2040C0);
    });
    row("rotate", [](Config c, PlayerHandle p) {
        Config_SetVideoRotate(c, 270);
        Player_SetVideoRotate(p, 270);
    });
    row("mirror", [](Config c, PlayerHandle p) {
        Config_SetVideoMirror(c, 1);
        Player_SetVideoMirror(p, 1);
    });
    row("image watermark", [wm](Config c, PlayerHandle p) {
        Config_SetWatermarkImageFile(c, wm);
        Config_SetWatermarkImageScale(c, 200, 200);
        Config_SetWatermarkImagePosition(c, 0.5, 0.25);
        Player_SetWatermarkImageFile(p, wm);
        Player_SetWatermarkImageScale(p, 200, 200);
        Player_SetWatermarkImagePosition(p, 0.5, 0.25);
        Player_EnableWatermarkImageBorder(p, 1); // previews only; captures never show it
    });
    row("text watermark", [](Config c, PlayerHandle p) {
        Config_SetWatermarkText(c, "Lumi 42");
        Config_SetWatermarkTextSize(c, 48);
        Config_SetWatermarkTextColor(c, 0xFFFFFF00);
        Config_SetWatermarkTextPosition(c, 0.1, 0.3);
        Player_SetWatermarkText(p, "Lumi 42");
        Player_SetWatermarkTextSize(p, 48);
        Player_SetWatermarkTextColor(p, 0xFFFFFF00);
        Player_SetWatermarkTextPosition(p, 0.1, 0.3);
    });
    row("subtitle file", [subs](Config c, PlayerHandle p) {
        Config_SetSubtlFile(c, subs);
        Config_SetSubtlTextSize(c, 40);
        Player_SetSubtlFile(p, subs);
        Player_SetSubtlTextSize(p, 40);
    });
}

// A capture after OpenEx(W, H) with the same settings is the converted frame.
void TestEnginePlayer::previewEqualsOutput()
{
    QFETCH(Setup, setup);
    const int w = 256, h = 192;
    const QString out = m_dir.filePath(QString("out_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
    Config c = Config_Create();
    Config_SetVideoSize(c, w, h);
    Config_SetVideoFormat(c, 28);
    Config_SetVideoBitRate(c, 4000);
    Config_SetAudioFormat(c, -1);
    PlayerHandle p = Player_Create(-1);
    setup(c, p);
    QCOMPARE(convert(fixture("clip.mov"), out, "mp4", c), 0);
    Config_Release(c);
    const Picture converted = grab(out, 1.0);
    QCOMPARE(converted.w, w);

    QCOMPARE(Player_OpenEx(p, u8(fixture("clip.mov")), w, h, 0, 0), 1);
    QCOMPARE(Player_Seek(p, 1000000), 1);
    const unsigned char* block = Player_CaptureVideoImage(p, w, h);
    QVERIFY(block);
    const Picture preview = fromBlock(block, w, h);
    const double diff = meanDifference(preview, converted);
    qInfo("%s: mean difference %.2f", QTest::currentDataTag(), diff);
    QVERIFY2(diff <= 8.0, qPrintable(QString::number(diff)));
    QCOMPARE(Player_FreeVideoImage(p, const_cast<unsigned char*>(block)), 1);
    QCOMPARE(Player_Release(p), 1);
}

void TestEnginePlayer::smallPicturesKeepTheirColours_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("pixFmt");
    QTest::addColumn<int>("originalTolerance");
    QTest::addColumn<int>("processedTolerance"); // -1: 4:2:0 output cannot hold it
    QTest::newRow("17x9 4:4:4") << QSize(17, 9) << "yuv444p" << 12 << 24;
    QTest::newRow("2x8 RGB") << QSize(2, 8) << "bgr0" << 12 << -1;
    QTest::newRow("15x7 4:2:0") << QSize(15, 7) << "yuv420p" << 24 << 24;
}

// A picture a few pixels wide, played at its own size, against the CLI's
// decoding of the same source at the delivered size: every pixel where it
// belongs and of its own colour, the source preview at full colour
// resolution.
void TestEnginePlayer::smallPicturesKeepTheirColours()
{
    QFETCH(QSize, size);
    QFETCH(QString, pixFmt);
    QFETCH(int, originalTolerance);
    QFETCH(int, processedTolerance);
    // colour ramps across and down, lossless
    const QString src =
        m_dir.filePath(QString("small_%1x%2_%3.mkv").arg(size.width()).arg(size.height()).arg(pixFmt));
    QVERIFY(ffmpeg({"-f", "lavfi", "-i",
                    QString("nullsrc=s=%1x%2:r=25:d=0.2,format=gbrp,geq=r='30+200*X/W':g='220-180*Y/H':"
                            "b='40+200*(W-X)/W',format=%3")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(pixFmt),
                    "-c:v", "ffv1", src}));
    Seen processed, original;
    PlayerHandle p = Player_Create(-1);
    Player_SetVideoFrameHandle(p, &Seen::handler, &processed);
    Player_SetOrignalVideoFrameHandle(p, &Seen::handler, &original);
    QCOMPARE(Player_Open(p, u8(src)), 1);
    QCOMPARE(Player_ShowVideoFrame(p), 1);
    QCOMPARE(Player_Release(p), 1);

    // the first pixel off its reference, or nothing
    auto mismatch = [&](Seen& seen, int tolerance) -> QString {
        QProcess cli;
        cli.start("ffmpeg",
                  {"-v", "error", "-nostdin", "-i", src, "-frames:v", "1", "-vf",
                   QString("scale=%1:%2:flags=bicubic").arg(seen.w).arg(seen.h), "-f", "rawvideo", "-pix_fmt",
                   "rgb24", "-"});
        cli.waitForFinished(-1);
        const QByteArray want = cli.readAllStandardOutput();
        if (seen.w < 1 || want.size() != seen.w * seen.h * 3)
            return QString("%1x%2 delivered, no reference").arg(seen.w).arg(seen.h);
        for (int y = 0; y < seen.h; ++y)
            for (int x = 0; x < seen.w; ++x) {
                const int i = (y * seen.w + x) * 3;
                const Rgb expected{uchar(want[i]), uchar(want[i + 1]), uchar(want[i + 2])};
                if (!near(seen.at(x, y), expected, tolerance))
                    return QString("%1,%2 is %3, not %4")
                        .arg(x)
                        .arg(y)
                        .arg(colourName(seen.at(x, y)), colourName(expected));
            }
        return QString();
    };
    QCOMPARE(original.count(), 1);
    QVERIFY(qAbs(original.w - size.width()) <= 1 && qAbs(original.h - size.height()) <= 1);
    const QString source = mismatch(original, originalTolerance);
    QVERIFY2(source.isEmpty(), qPrintable("source preview: " + source));
    if (processedTolerance >= 0) {
        QCOMPARE(processed.count(), 1);
        const QString picture = mismatch(processed, processedTolerance);
        QVERIFY2(picture.isEmpty(), qPrintable("picture: " + picture));
    }
}

void TestEnginePlayer::settingsOutliveFiles()
{
    PlayerHandle p = Player_Create(-1);
    // set before any file, as the editor does
    QCOMPARE(Player_SetWatermarkText(p, "Height"), 1);
    QCOMPARE(Player_SetWatermarkTextSize(p, 36), 1);
    QCOMPARE(Player_GetWatermarkTextHeight(p), 0.0);
    QCOMPARE(Player_OpenEx(p, u8(fixture("clip.mov")), 640, 360, 0, 0), 1);
    const double small = Player_GetWatermarkTextHeight(p); // before any picture
    QCOMPARE(Player_Close(p), 1);
    QCOMPARE(Player_OpenEx(p, u8(fixture("clip.mov")), 1280, 720, 0, 0), 1);
    const double large = Player_GetWatermarkTextHeight(p);
    QVERIFY(small > 0.05);
    QVERIFY2(qAbs(small - large) < 0.01, qPrintable(QString("%1 %2").arg(small).arg(large)));
    QVERIFY(Player_GetWatermarkTextWidth(p) > 0.0);
    QCOMPARE(Player_SetWatermarkText(p, ""), 1);
    QCOMPARE(Player_GetWatermarkTextWidth(p), 0.0);

    // Captures are exactly the size asked; out-of-range sizes give none.
    const unsigned char* block = Player_CaptureVideoImage(p, 33, 17);
    QVERIFY(block);
    QCOMPARE(*reinterpret_cast<const int32_t*>(block + 18), 33);
    QCOMPARE(*reinterpret_cast<const int32_t*>(block + 22), -17);
    QCOMPARE(reinterpret_cast<uintptr_t>(block + 54) % 64, uintptr_t(0));
    QVERIFY(!Player_CaptureVideoImage(p, 0, 10));
    QVERIFY(!Player_CaptureVideoImage(p, 16385, 10));
    QCOMPARE(Player_Release(p), 1); // frees the capture
}

// Close and Release during playback, over and over: no handler call after
// Close returns. Run once under AddressSanitizer (LV_SANITIZE).
void TestEnginePlayer::noHandlerAfterClose()
{
    Seen seen;
    const QByteArray clip = u8(fixture("clip.mov"));
    for (int i = 0; i < 100; ++i) {
        seen.closed = false;
        PlayerHandle p = Player_Create(27);
        Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
        Player_SetOrignalVideoFrameHandle(p, &Seen::handler, &seen);
        QCOMPARE(Player_Open(p, clip), 1);
        QCOMPARE(Player_Play(p), 1);
        QThread::usleep(8000 * (i % 7)); // up to a few pictures in
        // every other round Release does the closing
        if (i % 2) {
            QCOMPARE(Player_Close(p), 1);
            seen.closed = true;
            QThread::usleep(2000);
        }
        QCOMPARE(Player_Release(p), 1);
        seen.closed = true;
    }
    QVERIFY(!seen.late);
    QVERIFY(seen.count() > 0);
}

// The hidden editor made for every added file: cheap, and nothing left behind.
void TestEnginePlayer::hiddenEditorCycle()
{
    const QByteArray clip = u8(fixture("clip.mov"));
    auto cycle = [&] {
        PlayerHandle p = Player_Create(-1);
        Player_OpenEx(p, clip, 640, 360, 0, 0);
        Player_Play(p);
        Player_Close(p);
        Player_Release(p);
    };
    cycle(); // libraries and fonts warm
    const int fds = countEntries("/proc/self/fd");
    const int threads = countEntries("/proc/self/task");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 50; ++i)
        cycle();
    figures::report("player.hidden_editor_cycle", timer.elapsed() / 50.0, "ms", 50);
    QCOMPARE(countEntries("/proc/self/fd"), fds);
    QVERIFY(waitFor([&] { return countEntries("/proc/self/task") == threads; }));
}

void TestEnginePlayer::hostileFiles()
{
    // the fixtures' damaged files, and Oggs whose granules are
    QStringList paths;
    for (const QString& dir : {fixture("bad"), m_dir.filePath("granules")})
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            paths << QDir(dir).filePath(name);
    int files = 0;
    for (const QString& path : paths) {
        ++files;
        PlayerHandle p = Player_Create(27);
        if (Player_Open(p, u8(path)) == 1) {
            Player_Seek(p, 1000000);
            Player_Play(p);
            QVERIFY2(waitFor([&] { return Player_IsCompleted(p) == 1; }), qPrintable(path));
        } else {
            QCOMPARE(Player_Play(p), 0);
            QCOMPARE(Player_GetDuration(p), uint64_t(0));
        }
        QCOMPARE(Player_Release(p), 1);
    }
    QVERIFY(files >= 5);
}

void TestEnginePlayer::stillPicturesKeepTheirText_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("source"); // its size; shown at 3840x2160
    QTest::newRow("subtitle file") << false << "320x180";
    // read by a loader of its own, which the first picture of a 4K source
    // comes before
    QTest::newRow("subtitle stream") << true << "3840x2160";
}

// A still picture waits for its subtitles however busy the machine is:
// heavy text at 4K takes the renderer a few hundred milliseconds alone and
// seconds on the clock with every core taken twice over. The pictures after
// an open, a seek and a step each show new lines, in widths of their own,
// so none finds its text in libass's caches; so does every picture while
// playing, which may go out without its text, but not the one paused on.
void TestEnginePlayer::stillPicturesKeepTheirText()
{
    QFETCH(bool, embedded);
    QFETCH(QString, source);
    const Rgb ground{48, 80, 128};
    QString src = m_dir.filePath(QString("flat_%1.mp4").arg(source));
    const int frameMs = 40;
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", QString("color=c=0x305080:s=%1:r=25:d=10").arg(source), "-c:v",
                    "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", src}));
    struct Step
    {
        const char* name;
        int fromMs, toMs; // the lines it shows
        std::function<int(PlayerHandle)> run;
    };
    Seen seen;
    const Step steps[] = {
        {"opened", 0, 500, [](PlayerHandle p) { return Player_ShowVideoFrame(p); }},
        {"sought", 500, 1020, [](PlayerHandle p) { return Player_Seek(p, 1000000); }},
        {"stepped", 1020, 1060, [](PlayerHandle p) { return Player_FrameStep(p, 1); }},
        {"paused", 1060, 10000,
         [&seen](PlayerHandle p) {
             const int before = seen.count();
             Player_Play(p);
             // the picture shown at once, then one played
             if (!waitFor([&] { return seen.count() >= before + 2; }))
                 return 0;
             return Player_Pause(p);
         }},
    };
    QByteArray ass =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
        "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
        "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,DejaVu Sans,40,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,"
        "100,0,0,1,3,2,7,0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
        "MarginR, MarginV, Effect, Text\n";
    auto assTime = [](int ms) {
        return QString("0:00:%1.%2").arg(ms / 1000, 2, 10, QChar('0')).arg(ms % 1000 / 10, 2, 10, QChar('0'));
    };
    int screen = 0;
    for (const Step& step : steps) {
        // while playing, new lines every picture
        const int each = step.toMs - step.fromMs > 1000 ? frameMs : step.toMs - step.fromMs;
        for (int from = step.fromMs; from < step.toMs; from += each, ++screen) {
            const int lines = 16;
            for (int line = 0; line < lines; ++line)
                ass +=
                    QString(
                        "Dialogue: 0,%1,%2,Default,,0,0,0,,{\\pos(20,%3)\\blur20\\bord20\\fs%4\\fscx%5}%6, "
                        "line %7: the quick brown fox jumps over the lazy dog\n")
                        .arg(assTime(from), assTime(from + each))
                        .arg(20 + line * 1040 / lines)
                        .arg(40 + line * 2)
                        .arg(80 + screen * 7 % 61)
                        .arg(step.name)
                        .arg(line)
                        .toUtf8();
        }
    }
    const QString subs = m_dir.filePath("heavy.ass");
    QVERIFY(writeAll(subs, ass));
    PlayerHandle p = Player_Create(-1);
    if (embedded) {
        const QString muxed = m_dir.filePath("heavy.mkv");
        QVERIFY(
            ffmpeg({"-i", src, "-i", subs, "-map", "0", "-map", "1", "-c:v", "copy", "-c:s", "ass", muxed}));
        src = muxed;
        QCOMPARE(Player_SetSubtlIndex(p, 0), 1);
    } else {
        QCOMPARE(Player_SetSubtlFile(p, u8(subs)), 1);
    }
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);

    BusyMachine busy;
    QCOMPARE(Player_OpenEx(p, u8(src), 3840, 2160, 0, 0), 1);
    QStringList bare;
    for (const Step& step : steps) {
        const int before = seen.count();
        QCOMPARE(step.run(p), 1);
        QVERIFY(seen.count() > before);
        // the lines cover a good part of the picture
        const int text = textPixels(seen, ground);
        if (text < seen.w * seen.h / 20)
            bare << QString("%1 (%2 text pixels)").arg(step.name).arg(text);
    }
    QCOMPARE(Player_Release(p), 1);
    QVERIFY2(bare.isEmpty(), qPrintable("without their text: " + bare.join(", ")));
}

void TestEnginePlayer::decodingYieldsToTheCaller()
{
    // A preview's reading and decoding run lowered, as conversions do; the
    // caller (the program's GUI side) keeps its priority.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    QCOMPARE(errno, 0);
    Seen seen;
    PlayerHandle p = Player_Create(27);
    QCOMPARE(Player_SetVideoFrameHandle(p, &Seen::handler, &seen), 1);
    QCOMPARE(Player_Open(p, m_ramp), 1);
    QCOMPARE(Player_Play(p), 1);
    QVERIFY(waitFor([&] { return seen.count() > 2; }));
    const std::vector<int> levels = threadNiceLevels();
    // the reader and the decoder's own threads, each lowered once
    const long lowered = std::count(levels.begin(), levels.end(), std::min(own + 2, 19));
    QVERIFY2(lowered >= 2, qPrintable(QString::number(lowered)));
    QVERIFY(std::all_of(levels.begin(), levels.end(), [own](int level) { return level <= own + 2; }));
    QCOMPARE(getpriority(PRIO_PROCESS, 0), own);
    QCOMPARE(Player_Release(p), 1);
}

// Captures of picture and sound joined byte for byte, each stream with a
// random serial number of its own (each part a colour of its own, with a
// little noise so that no picture repeats the one before): the player
// tells the length of all, seeks into each part, plays through every
// joint to the last one's end, and seeks again into each part once met.
void TestEnginePlayer::playsEveryChain_data()
{
    QTest::addColumn<QStringList>("parts"); // colour:size:rate:seconds:tone:sound rate
    QTest::newRow("two of the same settings")
        << QStringList{"blue:160x120:25:1.2:440:44100", "red:160x120:25:1.6:660:44100"};
    QTest::newRow("two of the same settings, 2 and 2.5 s")
        << QStringList{"blue:160x120:25:2:440:44100", "red:160x120:25:2.5:660:44100"};
    QTest::newRow("three of other sizes and rates") << QStringList{
        "blue:320x240:25:1.5:440:44100", "red:176x144:15:2:660:22050", "lime:320x240:30:1.8:880:48000"};
    // one file joined to itself: its chains keep their serial numbers
    QTest::newRow("one capture three times")
        << QStringList(QVector<QString>(3, "blue:160x120:25:1.2:440:44100").toList());
    // a long book's chapters, in little: a seek far in opens its chapter
    QTest::newRow("six chapters") << QStringList{
        "blue:160x120:25:1:300:44100",   "red:160x120:25:1:400:44100",  "lime:160x120:25:1:500:44100",
        "yellow:160x120:25:1:600:44100", "cyan:160x120:25:1:700:44100", "fuchsia:160x120:25:1:800:44100"};
}

void TestEnginePlayer::playsEveryChain()
{
    QFETCH(QStringList, parts);
    const QString capture =
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=%1:s=%2:r=%3:d=%4,noise=alls=6:allf=t "
        "-f lavfi -i sine=f=%5:r=%6:d=%4 -c:v libtheora -c:a libvorbis %7";
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
    const QString joined = m_dir.filePath(tag + ".ogv");
    QStringList files;
    QVector<double> begins; // each part's start on the joined time line
    QVector<Rgb> colours;
    // what was written, as the ffmpeg tool decodes each capture
    double real = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList c = parts[i].split(':');
        // a part asked again is the same file again
        const int same = int(parts.indexOf(parts[i]));
        const QString file = m_dir.filePath(QString("%1-%2.ogv").arg(tag).arg(same));
        if (same == i)
            QVERIFY(QProcess::execute("sh", {"-c", capture.arg(c[0], c[1], c[2], c[3], c[4], c[5], file)})
                    == 0);
        const double pictures = toolDecodes(file, "v");
        const double sound = toolDecodes(file, "a");
        QVERIFY2(qAbs(pictures - sound) <= 0.07, qPrintable(QString("%1 %2").arg(pictures).arg(sound)));
        files << file;
        begins << real;
        static const QMap<QString, Rgb> named{{"blue", {0, 0, 255}},   {"red", {255, 0, 0}},
                                              {"lime", {0, 255, 0}},   {"yellow", {255, 255, 0}},
                                              {"cyan", {0, 255, 255}}, {"fuchsia", {255, 0, 255}}};
        colours << named.value(c[0]);
        real += std::max(pictures, sound);
    }
    QVERIFY(QProcess::execute("sh", {"-c", QString("cat %1 > %2").arg(files.join(' '), joined)}) == 0);
    const auto partAt = [&](double at) {
        int k = 0;
        while (k + 1 < begins.size() && at >= begins[k + 1])
            ++k;
        return k;
    };

    Seen seen;
    PlayerHandle p = Player_Create(27);
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
    QCOMPARE(Player_Open(p, u8(joined)), 1);
    QVERIFY2(qAbs(Player_GetDuration(p) / 1e6 - real) <= 0.08,
             qPrintable(QString::number(Player_GetDuration(p))));
    // a time in each part, not yet met and then met, shows that part's
    // picture; the picture shown is the first at or after the time
    const auto seekInto = [&](double at) {
        QCOMPARE(Player_Seek(p, uint64_t(at * 1e6)), 1);
        const Rgb colour = colours[partAt(at)];
        QVERIFY2(near(seen.at(seen.w / 2, seen.h / 2), colour),
                 qPrintable(QString("%1 at %2").arg(colourName(seen.at(seen.w / 2, seen.h / 2))).arg(at)));
        const double told = Player_GetPlayTime(p) / 1e6;
        QVERIFY2(told >= at - 0.001 && told <= at + 0.07, qPrintable(QString("%1 for %2").arg(told).arg(at)));
    };
    for (int k = 0; k < begins.size() && !QTest::currentTestFailed(); ++k)
        seekInto(begins[k] + 0.6);
    // from the start, playback goes through every joint to the last's end
    seekInto(0);
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Player_Play(p), 1);
    QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
    QVERIFY2(timer.elapsed() / 1000.0 >= real - 0.1, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(Player_GetPlayTime(p), Player_GetDuration(p));
    QVERIFY2(near(seen.at(seen.w / 2, seen.h / 2), colours.back()),
             qPrintable(colourName(seen.at(seen.w / 2, seen.h / 2))));
    for (int k = int(begins.size()) - 1; k >= 0 && !QTest::currentTestFailed(); --k)
        seekInto(begins[k] + 0.4);
    QCOMPARE(Player_Release(p), 1);
}

// Captures joined end to end in a container whose clock may break: the
// second's clock leaps on, or is lower (a camera restarted). The player
// plays them closed up, as the conversion writes them: a time in either
// capture shows its picture at that time, and playback from the start runs
// each capture at its pace to the length it tells.
void TestEnginePlayer::playsJoinedCaptures_data()
{
    QTest::addColumn<QString>("codecs"); // the ffmpeg tool's options
    QTest::addColumn<QString>("ext");
    QTest::addColumn<double>("firstAt"); // where each capture's clock starts, s
    QTest::addColumn<double>("secondAt");
    QTest::newRow("ts, clock leaps") << "-c:v libx264 -preset veryfast -g 25 -c:a aac"
                                     << "ts" << 0.0 << 15.0;
    QTest::newRow("ts, second clock lower") << "-c:v libx264 -preset veryfast -g 25 -c:a aac"
                                            << "ts" << 30.0 << 0.0;
    QTest::newRow("ps, clock leaps") << "-c:v mpeg2video -g 12 -c:a mp2 -f vob"
                                     << "mpg" << 0.0 << 15.0;
    QTest::newRow("flv, clock restarts") << "-c:v libx264 -preset veryfast -g 25 -c:a aac"
                                         << "flv" << 0.0 << 0.0;
}

void TestEnginePlayer::playsJoinedCaptures()
{
    QFETCH(QString, codecs);
    QFETCH(QString, ext);
    QFETCH(double, firstAt);
    QFETCH(double, secondAt);
    const QString capture =
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=%1:s=160x120:r=25:d=3.5,noise=alls=6:allf=t "
        "-f lavfi -i sine=f=%2:r=48000:d=3.5 %3 -output_ts_offset %4 %5";
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "_");
    const QString first = m_dir.filePath(tag + "blue." + ext);
    const QString second = m_dir.filePath(tag + "red." + ext);
    const QString joined = m_dir.filePath(tag + "joined." + ext);
    QVERIFY(QProcess::execute("sh", {"-c", capture.arg("blue", "440", codecs).arg(firstAt).arg(first)}) == 0);
    QVERIFY(QProcess::execute("sh", {"-c", capture.arg("red", "660", codecs).arg(secondAt).arg(second)})
            == 0);
    QVERIFY(QProcess::execute("sh", {"-c", QString("cat %1 %2 > %3").arg(first, second, joined)}) == 0);
    // each capture as the ffmpeg tool decodes it
    const double firstEnds = std::max(toolDecodes(first, "v"), toolDecodes(first, "a"));
    const double real = firstEnds + std::max(toolDecodes(second, "v"), toolDecodes(second, "a"));

    Seen seen;
    PlayerHandle p = Player_Create(27);
    Player_SetVideoFrameHandle(p, &Seen::handler, &seen);
    QCOMPARE(Player_Open(p, u8(joined)), 1);
    const double duration = Player_GetDuration(p) / 1e6;
    QVERIFY2(qAbs(duration - real) <= 0.08, qPrintable(QString("%1 of %2").arg(duration).arg(real)));
    // a time in either capture, the second first: its picture at that time
    const Rgb blue{0, 0, 255}, red{255, 0, 0};
    for (const double at : {firstEnds + 1.5, 1.5, firstEnds + 0.3, 0.0}) {
        QCOMPARE(Player_Seek(p, uint64_t(at * 1e6)), 1);
        QVERIFY2(near(seen.at(seen.w / 2, seen.h / 2), at < firstEnds ? blue : red),
                 qPrintable(QString("%1 at %2 s").arg(colourName(seen.at(80, 60))).arg(at)));
        const double shown = Player_GetPlayTime(p) / 1e6;
        QVERIFY2(shown >= at - 0.001 && shown - at <= 0.04 + 0.001,
                 qPrintable(QString("%1 s for %2 s").arg(shown).arg(at)));
    }
    // just before the end, after those seeks: the last capture's last
    // picture, and a play that goes on from there, not from its start
    QCOMPARE(Player_Seek(p, Player_GetDuration(p) - 10000), 1);
    QVERIFY2(near(seen.at(seen.w / 2, seen.h / 2), red), qPrintable(colourName(seen.at(80, 60))));
    const int before = seen.count();
    QCOMPARE(Player_Play(p), 1);
    QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
    QVERIFY2(seen.count() - before <= 2,
             qPrintable(QString("%1 pictures played").arg(seen.count() - before)));
    // from the start, playback runs through the joint to the length
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(Player_Play(p), 1);
    QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
    QVERIFY2(timer.elapsed() / 1000.0 >= real - 0.15, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(Player_GetPlayTime(p), Player_GetDuration(p));
    QVERIFY2(near(seen.at(seen.w / 2, seen.h / 2), red), qPrintable(colourName(seen.at(80, 60))));
    QCOMPARE(Player_Release(p), 1);
}

// Sound files joined byte for byte whose rates and layouts differ: the
// demuxer stamps a later chain's packets in its own samples, counted in the
// first chain's time base; at the same settings they count from 0 again.
// The player tells the length of every chain, plays a time sought in a
// later chain, and plays to the real end at its pace. A file cut within
// its second chain's first page holds its first chain alone, and a time
// sought in it plays from there.
void TestEnginePlayer::playsSoundChainsAtTheirRates_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QStringList>("chains"); // rate:channels:seconds[:torn]
    QTest::newRow("vorbis, 22.05 kHz mono then 44.1 kHz stereo")
        << "libvorbis" << QStringList{"22050:1:1.5", "44100:2:1.2"};
    QTest::newRow("vorbis, 44.1 kHz stereo, 22.05 kHz mono, 48 kHz stereo")
        << "libvorbis" << QStringList{"44100:2:1.2", "22050:1:1.5", "48000:2:1.0"};
    QTest::newRow("flac, 44.1 then 32 kHz") << "flac" << QStringList{"44100:2:1.5", "32000:2:1.2"};
    QTest::newRow("vorbis, two of the same settings")
        << "libvorbis" << QStringList{"48000:1:2", "48000:1:2.5"};
    QTest::newRow("flac, two of the same settings") << "flac" << QStringList{"48000:1:2", "48000:1:2.5"};
    QTest::newRow("opus, two of the same settings") << "libopus" << QStringList{"48000:1:2", "48000:1:2.5"};
    QTest::newRow("vorbis, cut within the first page of the second chain")
        << "libvorbis" << QStringList{"22050:1:1.5", "44100:2:1.2:torn"};
}

void TestEnginePlayer::playsSoundChainsAtTheirRates()
{
    QFETCH(QString, codec);
    QFETCH(QStringList, chains);
    const QString joined =
        m_dir.filePath(QString("chains-%1.ogg").arg(QTest::currentDataTag()).replace(' ', '_'));
    QStringList parts;
    double real = 0, firstEnds = 0;
    for (int i = 0; i < chains.size(); ++i) {
        const QStringList c = chains[i].split(':');
        const QString part = m_dir.filePath(QString("chain%1.ogg").arg(i));
        QVERIFY(
            ffmpeg({"-f", "lavfi", "-i", QString("sine=f=%1:r=%2:d=%3").arg(300 + 200 * i).arg(c[0], c[2]),
                    "-ac", c[1], "-c:a", codec, part}));
        parts << part;
        // the page's header whole, its body cut short
        if (c.value(3) == "torn")
            QVERIFY(QFile::resize(part, 40));
        else
            real += toolDecodes(part, "a");
        if (i == 0)
            firstEnds = real;
    }
    QVERIFY(QProcess::execute("sh", {"-c", "cat " + parts.join(' ') + " > '" + joined + "'"}) == 0);

    PlayerHandle p = Player_Create(27);
    QCOMPARE(Player_Open(p, u8(joined)), 1);
    QCOMPARE(Player_HasAudio(p), 1);
    QVERIFY2(qAbs(Player_GetDuration(p) / 1e6 - real) <= 0.03,
             qPrintable(QString("%1 of %2").arg(Player_GetDuration(p)).arg(real)));
    // from a time in the second chain (in the first when it is all there
    // is) and from the start, playback goes on to the last chain's end
    const uint64_t inSecond = uint64_t((real > firstEnds ? firstEnds + 0.5 : firstEnds / 2) * 1e6);
    for (const uint64_t from : {inSecond, uint64_t(0)}) {
        QCOMPARE(Player_Seek(p, from), 1);
        QCOMPARE(Player_GetPlayTime(p), from);
        // the time told at the end is the length whenever playback ends:
        // it ends no sooner than its clock reaches the length
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(Player_Play(p), 1);
        QVERIFY(waitFor([&] { return Player_IsCompleted(p) == 1; }));
        const double left = (Player_GetDuration(p) - from) / 1e6;
        QVERIFY2(timer.elapsed() / 1000.0 >= left - 0.1,
                 qPrintable(QString("%1 ms of %2 s").arg(timer.elapsed()).arg(left)));
        QCOMPARE(Player_GetPlayTime(p), Player_GetDuration(p));
    }
    QCOMPARE(Player_Release(p), 1);
}

QTEST_GUILESS_MAIN(TestEnginePlayer)
#include "tst_engine_player.moc"
