// The windows' player on the real engine, with a subtitle stream in the
// clip: a seek returns before its picture, the latest of quick seeks is the
// one shown, with its text, and a close while a seek runs lets nothing of
// the file through.
#include "EnginePlayer.h"
#include "QVideoShowWidget.h"
#include "VideoImageWindow.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr uint64_t kSecond = 1000000;
constexpr uint64_t kFrameUs = 40000; // 25 pictures a second

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Pixels far from the clip's flat ground: its text.
int textPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 160 && c.green() > 160)
                ++count;
        }
    return count;
}

} // namespace

class TestEnginePlayerEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quickSeeksEndOnTheLast();
    void closeWhileSeeking_data();
    void closeWhileSeeking();

private:
    // Keeps the player's worker busy until let go, so that what is asked
    // meanwhile waits in its queue.
    void holdWorker();
    void letWorkerGo() { m_gate.release(); }
    QSemaphore m_gate;
    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<VideoImageWindow> m_window;
    std::unique_ptr<EnginePlayer> m_player;
};

void TestEnginePlayerEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A flat blue 10 s clip, with white lines from 7 s to 8 s only, in an
    // embedded subtitle stream.
    const QString video = m_dir.filePath("flat.mp4");
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=0x305080:s=320x180:r=25:d=10", "-c:v", "libx264", "-preset",
                    "ultrafast", "-g", "50", "-pix_fmt", "yuv420p", video}));
    QByteArray ass =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
        "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
        "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,DejaVu Sans,40,&H00FFFFFF,&H00FFFFFF,&H00FFFFFF,&H00000000,1,0,0,0,100,"
        "100,0,0,1,2,0,5,0,0,0,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
        "MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:07.00,0:00:08.00,Default,,0,0,0,,WWWW WWWW\\NWWWW WWWW\n";
    const QString subs = m_dir.filePath("lines.ass");
    QFile file(subs);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ass) == ass.size());
    file.close();
    m_clip = m_dir.filePath("subtitled.mkv");
    QVERIFY(
        ffmpeg({"-i", video, "-i", subs, "-map", "0", "-map", "1", "-c:v", "copy", "-c:s", "ass", m_clip}));
}

void TestEnginePlayerEngine::init()
{
    m_window = std::make_unique<VideoImageWindow>();
    m_window->resize(320, 180);
    m_window->setVideoSize(320, 180);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_player = std::make_unique<EnginePlayer>();
    QVERIFY(m_player->create(-1));
    m_player->setFrameView(m_window.get());
    m_player->setSubtitleStream(0);
    QSignalSpy opened(m_player.get(), &EnginePlayer::opened);
    m_player->openInBackground(m_clip);
    QVERIFY(opened.wait(300000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->isBusy(), 300000);
}

void TestEnginePlayerEngine::cleanup()
{
    m_player.reset();
    m_window.reset();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(300000));
}

void TestEnginePlayerEngine::holdWorker()
{
    QSemaphore reached;
    m_player->onWorker([this, &reached](PlayerHandle) -> std::function<void()> {
        reached.release();
        m_gate.acquire();
        return {};
    });
    reached.acquire();
}

void TestEnginePlayerEngine::quickSeeksEndOnTheLast()
{
    QVideoShowWidget* view = m_window->videoView();
    holdWorker();
    const int before = view->framesHanded();
    // A person clicking the bar three times: each call returns at once,
    // and the time shown is the last target.
    const uint64_t last = 7 * kSecond + kSecond / 2;
    for (uint64_t target : {2 * kSecond, 4 * kSecond, last}) {
        QVERIFY(m_player->seek(target));
        QCOMPARE(m_player->playTime(), target);
    }
    QVERIFY(m_player->isBusy());
    QCOMPARE(view->framesHanded(), before);
    letWorkerGo();

    QTRY_VERIFY_WITH_TIMEOUT(!m_player->isBusy(), 300000);
    QVERIFY(view->framesHanded() > before);
    const uint64_t landed = m_player->playTime();
    QVERIFY2(landed >= last && landed < last + kFrameUs, qPrintable(QString::number(landed)));
    // The picture shown is that time's, with its text.
    QTRY_VERIFY_WITH_TIMEOUT(textPixels(view->grabFramebuffer()) > 0, 300000);

    // Back before the text: the picture shows none.
    m_player->seek(2 * kSecond);
    QTRY_VERIFY_WITH_TIMEOUT(!m_player->isBusy(), 300000);
    QTRY_COMPARE_WITH_TIMEOUT(textPixels(view->grabFramebuffer()), 0, 300000);
}

void TestEnginePlayerEngine::closeWhileSeeking_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("the seek waits") << true;
    QTest::newRow("the seek runs") << false;
}

void TestEnginePlayerEngine::closeWhileSeeking()
{
    QFETCH(bool, waiting);
    QVideoShowWidget* view = m_window->videoView();
    if (waiting)
        holdWorker();
    m_player->seek(7 * kSecond + kSecond / 2);
    m_player->play();
    m_player->close();
    const int before = view->framesHanded();
    QCOMPARE(m_player->duration(), uint64_t(0));
    QVERIFY(!m_player->hasVideo());
    if (waiting)
        letWorkerGo();

    QTRY_VERIFY_WITH_TIMEOUT(!m_player->isBusy(), 300000);
    // Closed on the worker, with nothing of the file shown after the close.
    QCOMPARE(Player_GetDuration(m_player->handle()), uint64_t(0));
    QCOMPARE(view->framesHanded(), before);

    // And the player opens a file again.
    QSignalSpy opened(m_player.get(), &EnginePlayer::opened);
    m_player->openInBackground(m_clip);
    QVERIFY(opened.wait(300000));
    QCOMPARE(m_player->duration(), 10 * kSecond);
}

QTEST_MAIN(TestEnginePlayerEngine)
#include "tst_engineplayer_engine.moc"
