// The preview windows' player on the recording engine: it owns its handle,
// frees it once, never passes it on after that, and turns the engine's
// answers into signals. Its one worker does what is asked in order, the
// latest seek winning, its picture the one drawn; the calls return at once
// and the questions wait for nothing; nothing of a file stays behind a close.
#include "EnginePlayer.h"
#include "FrameSink.h"

#include <orvalta_fake_control.h>

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include "../Waits.h"
#include <atomic>
#include <memory>

namespace {

constexpr uint64_t kSecond = 1000000;

QStringList playerCalls()
{
    QStringList out;
    for (const std::string& line : orvfake::calls("Player_"))
        out << QString::fromStdString(line);
    return out;
}

// Takes the player's pictures as a video surface does: at once on its own
// thread, else posted there, and a post withdrawn meanwhile is not taken.
class PostedPictures : public QObject, public FrameSink
{
public:
    int DrawVideoFrame(void*) override
    {
        if (QThread::currentThread() == thread()) {
            ++taken;
            return 1;
        }
        // holdNext(): this picture waits to be let go, as a slow copy of a
        // large picture does, and is stamped after that.
        if (m_holdNext.exchange(false)) {
            m_held.release();
            letGoInTime = m_letGo.tryAcquire(1, testwait::kHangMs);
        }
        const unsigned round = m_round.load();
        QMetaObject::invokeMethod(
            this,
            [this, round] {
                if (round == m_round.load())
                    ++taken;
            },
            Qt::QueuedConnection);
        return 1;
    }
    void withdrawPosted() override { m_round.fetch_add(1); }
    bool missesPicture() const override { return misses.load(); }
    void holdNext() { m_holdNext = true; }
    bool waitHeld() { return m_held.tryAcquire(1, testwait::kHangMs); }
    void letGo() { m_letGo.release(); }

    int taken = 0;
    bool letGoInTime = true;
    std::atomic<bool> misses{false};

private:
    std::atomic<unsigned> m_round{0};
    std::atomic<bool> m_holdNext{false};
    QSemaphore m_held, m_letGo;
};

} // namespace

class TestEnginePlayer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void steps_data();
    void steps();
};

void TestEnginePlayer::init()
{
    orvfake::holdOpens(false);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    orvfake::reset();
    orvfake::MediaFacts clip;
    clip.durationUs = 10 * kSecond;
    orvfake::setMedia("/media/clip.mp4", clip);
    orvfake::setMedia("/media/other.mp4", clip);
}

void TestEnginePlayer::steps_data()
{
    // Steps: create, release, destroy, open <path>, open <path> <w> <h>
    // (here), begin <path> [<w> <h>] (on the worker), play, pause, stop,
    // seek <us>, step <dir>, frame, close, poll, size, time; at <us> and end
    // move the engine's clock; mark forgets the calls and signals so far.
    // On the worker: hold/free make the engine's opens wait (a slow file),
    // reached waits for one to wait; stall/unstall keep the pool from
    // starting anything, as on a busy machine; settle waits for the worker
    // and takes its answers, worked waits for it alone (its answers and
    // pictures are still on their way). view gives the player a view for
    // its pictures; pictures tells how many it took since the last mark.
    // holdpicture makes the view's next picture wait on the worker (a slow
    // copy), pictureheld waits for the worker to be in it, letpicture lets
    // it go.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls"); // the engine's, after the last mark
    QTest::addColumn<QStringList>("events"); // the signals, after the last mark

    // What the worker reads as a file opens.
    auto facts = [](const QString& p) {
        QStringList out;
        for (const char* call :
             {"HasVideo", "HasAudio", "GetVideoWidth", "GetVideoHeight", "GetVideoAspectRatioX",
              "GetVideoAspectRatioY", "GetOutputWidth", "GetOutputHeight", "GetDuration"})
            out << QStringLiteral("Player_%1(%2)").arg(call, p);
        return out;
    };
    // What it reads after each picture it makes: the sizes the settings give.
    auto layout = [](const QString& p) {
        QStringList out;
        for (const char* call :
             {"GetOutputWidth", "GetOutputHeight", "GetWatermarkTextWidth", "GetWatermarkTextHeight",
              "GetWatermarkImageWidth", "GetWatermarkImageHeight"})
            out << QStringLiteral("Player_%1(%2)").arg(call, p);
        return out;
    };
    const QString open1 = "Player_Open(P1, \"/media/clip.mp4\")";
    const QStringList opened1 = QStringList{open1, "Player_ShowVideoFrame(P1)"} + facts("P1");

    QTest::newRow("release closes, then frees, once")
        << QStringList{"create", "open /media/clip.mp4", "mark", "release", "release", "settle"}
        << QStringList{"Player_Close(P1)", "Player_Release(P1)"} << QStringList{};
    QTest::newRow("the destructor releases")
        << QStringList{"create", "mark", "destroy", "settle"}
        << QStringList{"Player_Close(P1)", "Player_Release(P1)"} << QStringList{};
    QTest::newRow("a second create keeps the first player")
        << QStringList{"create", "create"} << QStringList{"Player_Create(27)"} << QStringList{};
    QTest::newRow("after release no call names the freed player")
        << QStringList{"create", "open /media/clip.mp4", "play", "release", "settle",
                       "mark",   "seek 1000000",         "play", "poll"}
        << QStringList{"Player_Seek(0, 1000000)", "Player_Play(0)"} << QStringList{"error Play"};
    QTest::newRow("open here at a size")
        << QStringList{"create", "mark", "open /media/clip.mp4 640 360"}
        << (QStringList{"Player_OpenEx(P1, \"/media/clip.mp4\", 640, 360, 0, 0)"} + facts("P1"))
        << QStringList{"opened"};
    QTest::newRow("a file that does not open here")
        << QStringList{"create", "mark", "open /media/missing.mp4"}
        << QStringList{"Player_Open(P1, \"/media/missing.mp4\")"} << QStringList{"error Open"};
    QTest::newRow("play and pause without a file")
        << QStringList{"create", "mark", "play", "pause", "settle"}
        << QStringList{"Player_Play(P1)", "Player_Pause(P1)"} << QStringList{"error Play", "error Pause"};
    QTest::newRow("poll while playing gives the time")
        << QStringList{"create", "open /media/clip.mp4", "play", "settle", "at 5000000", "mark", "poll"}
        << QStringList{"Player_IsCompleted(P1)", "Player_GetPlayTime(P1)"} << QStringList{"position 5000000"};
    QTest::newRow("poll at the end gives the end alone")
        << QStringList{"create", "open /media/clip.mp4", "play", "settle", "end", "mark", "poll"}
        << QStringList{"Player_IsCompleted(P1)"} << QStringList{"ended"};
    QTest::newRow("poll without a player asks nothing")
        << QStringList{"poll"} << QStringList{} << QStringList{};

    // The transport on the worker: the call returns at once, the time shown
    // is the target, and the latest seek wins.
    QTest::newRow("a seek: the target at once, the picture after")
        << QStringList{"create",       "open /media/clip.mp4",
                       "mark",         "stall",
                       "seek 3000000", "time",
                       "poll",         "unstall",
                       "settle",       "time"}
        << (QStringList{"Player_Seek(P1, 3000000)", "Player_GetPlayTime(P1)"} + layout("P1")
            + QStringList{"Player_GetPlayTime(P1)"})
        << QStringList{"time 3000000", "time 3000000"};
    QTest::newRow("the latest seek replaces the waiting ones and their redraws")
        << QStringList{"create",       "open /media/clip.mp4", "mark",  "stall", "seek 1000000", "frame",
                       "seek 2000000", "seek 3000000",         "frame", "play",  "unstall",      "settle"}
        << (QStringList{"Player_Seek(P1, 3000000)", "Player_GetPlayTime(P1)"} + layout("P1")
            + QStringList{"Player_Play(P1)"})
        << QStringList{};
    QTest::newRow("a stop: at 0 at once")
        << QStringList{"create",       "open /media/clip.mp4",
                       "seek 3000000", "settle",
                       "mark",         "stall",
                       "stop",         "time",
                       "unstall",      "settle"}
        << (QStringList{"Player_Stop(P1)"} + layout("P1")) << QStringList{"time 0"};
    QTest::newRow("a frame step answers with its time")
        << QStringList{"create", "open /media/clip.mp4", "seek 1000000", "settle", "mark", "step 1", "settle"}
        << (QStringList{"Player_GetPlayTime(P1)", "Player_FrameStep(P1, 1)", "Player_GetPlayTime(P1)"}
            + layout("P1"))
        << QStringList{"stepped 1040000 1"};
    QTest::newRow("a close drops what waits; the worker closes")
        << QStringList{"create",       "open /media/clip.mp4",
                       "mark",         "stall",
                       "seek 3000000", "play",
                       "close",        "size",
                       "unstall",      "settle",
                       "play",         "settle"}
        << QStringList{"Player_Close(P1)", "Player_Play(P1)"} << QStringList{"size 0x0", "error Play"};
    QTest::newRow("the streams in their order, the audio choice once")
        << QStringList{"create",  "open /media/clip.mp4", "mark",    "stall",
                       "audio 1", "subtitle 0",           "audio 2", "unstall",
                       "settle"}
        << QStringList{"Player_SetSubtlIndex(P1, 0)", "Player_SetAudioIndex(P1, 2)"} << QStringList{};
    // The picture and the time shown never disagree for longer than one
    // seek: a picture made while a newer seek waits is not drawn.
    const QStringList landed = QStringList{"Player_GetPlayTime(P1)"} + layout("P1");
    QTest::newRow("seek, seek while the first runs: only the last one drawn")
        << QStringList{"create", "open /media/clip.mp4", "view",   "settle",   "mark", "seek 1000000",
                       "worked", "seek 2000000",         "settle", "pictures", "time"}
        << (QStringList{"Player_Seek(P1, 1000000)"} + landed + QStringList{"Player_Seek(P1, 2000000)"}
            + landed + QStringList{"Player_GetPlayTime(P1)"})
        << QStringList{"pictures 1", "time 2000000"};
    // A seek sent while the worker copies a picture does not wait for the
    // copy, and the copy, outdated by it, is not drawn.
    QTest::newRow("seek while a picture is being copied: no wait, only the last one drawn")
        << QStringList{"create",       "open /media/clip.mp4", "view",         "settle",
                       "mark",         "holdpicture",          "seek 1000000", "pictureheld",
                       "seek 2000000", "letpicture",           "settle",       "pictures",
                       "time"}
        << (QStringList{"Player_Seek(P1, 1000000)"} + landed + QStringList{"Player_Seek(P1, 2000000)"}
            + landed + QStringList{"Player_GetPlayTime(P1)"})
        << QStringList{"pictures 1", "time 2000000"};
    QTest::newRow("seek, step, seek: only the last one drawn")
        << QStringList{"create",       "open /media/clip.mp4",
                       "view",         "settle",
                       "mark",         "stall",
                       "seek 1000000", "step 1",
                       "seek 3000000", "unstall",
                       "settle",       "pictures",
                       "time"}
        << (QStringList{"Player_FrameStep(P1, 1)"} + landed + QStringList{"Player_Seek(P1, 3000000)"} + landed
            + QStringList{"Player_GetPlayTime(P1)"})
        << QStringList{"pictures 1", "time 3000000"};

    // A redraw hands a view only what it lacks (the engine's part), and one
    // that hands nothing reads no layout; a view that lost its picture on
    // the way is registered again first, which has the engine hand it the
    // picture anew.
    QTest::newRow("a redraw for a view that has its picture")
        << QStringList{"create",  "open /media/clip.mp4",
                       "view",    "frame",
                       "settle",  "mark",
                       "frame",   "settle",
                       "pictures"}
        << QStringList{"Player_ShowVideoFrame(P1)"} << QStringList{"pictures 0"};
    QTest::newRow("a redraw for a view that lost its picture")
        << QStringList{"create", "open /media/clip.mp4",
                       "view",   "frame",
                       "settle", "misses",
                       "mark",   "frame",
                       "settle", "pictures"}
        << (QStringList{"Player_SetVideoFrameHandle(P1, fn, ptr)", "Player_ShowVideoFrame(P1)"}
            + layout("P1"))
        << QStringList{"pictures 1"};

    // The open on the worker.
    QTest::newRow("on the worker: the file, its first picture, its facts, the answer")
        << QStringList{"create", "mark", "begin /media/clip.mp4 640 360", "settle", "size"}
        << (QStringList{"Player_OpenEx(P1, \"/media/clip.mp4\", 640, 360, 0, 0)", "Player_ShowVideoFrame(P1)"}
            + facts("P1"))
        << QStringList{"opened", "size 320x240"};
    QTest::newRow("on the worker: a file that does not open, and what was asked after it")
        << QStringList{"create", "mark", "begin /media/missing.mp4", "seek 1000000", "play", "settle"}
        << QStringList{"Player_Open(P1, \"/media/missing.mp4\")"} << QStringList{"error Open"};
    QTest::newRow("while opening: questions wait for nothing, the transport follows the open")
        << QStringList{"create",       "hold",  "begin /media/clip.mp4",
                       "reached",      "mark",  "size",
                       "seek 3000000", "time",  "play",
                       "poll",         "frame", "free",
                       "settle"}
        << (opened1 + QStringList{"Player_Seek(P1, 3000000)", "Player_GetPlayTime(P1)"} + layout("P1")
            + QStringList{"Player_Play(P1)"})
        << QStringList{"size 0x0", "time 3000000", "opened"};
    QTest::newRow("close while opening: the worker closes what it opened")
        << QStringList{"create",  "hold",  "begin /media/clip.mp4",
                       "reached", "mark",  "play",
                       "close",   "free",  "settle",
                       "play",    "settle"}
        << (opened1 + QStringList{"Player_Close(P1)", "Player_Play(P1)"}) << QStringList{"error Play"};
    QTest::newRow("a second open replaces the first")
        << QStringList{"create",  "hold",  "begin /media/clip.mp4",
                       "reached", "mark",  "begin /media/other.mp4",
                       "free",    "settle"}
        << (opened1 + QStringList{"Player_Open(P1, \"/media/other.mp4\")", "Player_ShowVideoFrame(P1)"}
            + facts("P1"))
        << QStringList{"opened"};
    QTest::newRow("destroyed while opening: the worker frees the player")
        << QStringList{"create", "hold",  "begin /media/clip.mp4", "reached", "mark", "destroy",
                       "free",   "settle"}
        << (opened1 + QStringList{"Player_Close(P1)", "Player_Release(P1)"}) << QStringList{};
    QTest::newRow("released while opening, a new player meanwhile")
        << QStringList{"create", "hold",   "begin /media/clip.mp4",  "reached", "release", "create", "mark",
                       "free",   "settle", "begin /media/other.mp4", "settle"}
        << (opened1
            + QStringList{"Player_Close(P1)", "Player_Release(P1)", "Player_Open(P2, \"/media/other.mp4\")",
                          "Player_ShowVideoFrame(P2)"}
            + facts("P2"))
        << QStringList{"opened"};
}

void TestEnginePlayer::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, events);

    // Made before the player, so that it goes after it.
    std::unique_ptr<PostedPictures> surface;
    int picturesBefore = 0;
    auto pictures = [&] { return surface ? surface->taken : 0; };
    auto player = std::make_unique<EnginePlayer>();
    // stall/unstall: the pool runs nothing new, as on a busy machine.
    QSemaphore stalled;
    QStringList seen;
    connect(player.get(), &EnginePlayer::opened, [&] { seen << "opened"; });
    connect(player.get(), &EnginePlayer::ended, [&] { seen << "ended"; });
    connect(player.get(), &EnginePlayer::stepped, [&](uint64_t time, int direction) {
        seen << QStringLiteral("stepped %1 %2").arg(time).arg(direction);
    });
    connect(player.get(), &EnginePlayer::position,
            [&](uint64_t time) { seen << QStringLiteral("position %1").arg(time); });
    connect(player.get(), &EnginePlayer::error, [&](EnginePlayer::Operation operation) {
        seen << QStringLiteral("error ")
                + QMetaEnum::fromType<EnginePlayer::Operation>().valueToKey(operation);
    });

    for (const QString& step : steps) {
        const QStringList word = step.split(' ');
        const QString& verb = word.at(0);
        if (verb == "create")
            player->create(27);
        else if (verb == "release")
            player->release();
        else if (verb == "destroy")
            player.reset();
        else if (verb == "open" && word.size() == 4)
            player->open(word.at(1), word.at(2).toUInt(), word.at(3).toUInt());
        else if (verb == "open")
            player->open(word.at(1));
        else if (verb == "play")
            player->play();
        else if (verb == "pause")
            player->pause();
        else if (verb == "seek")
            player->seek(word.at(1).toULongLong());
        else if (verb == "step")
            player->frameStep(word.at(1).toInt());
        else if (verb == "audio")
            player->setAudioStream(word.at(1).toInt());
        else if (verb == "subtitle")
            player->setSubtitleStream(word.at(1).toInt());
        else if (verb == "time")
            seen << QStringLiteral("time %1").arg(player->playTime());
        else if (verb == "stall") {
            QThreadPool::globalInstance()->setMaxThreadCount(1);
            QThreadPool::globalInstance()->start([&stalled] { stalled.acquire(); });
        } else if (verb == "unstall")
            stalled.release();
        else if (verb == "poll")
            player->poll();
        else if (verb == "at")
            QVERIFY(orvfake::setPlayTime("P1", word.at(1).toULongLong()));
        else if (verb == "end")
            QVERIFY(orvfake::completePlayback("P1"));
        else if (verb == "begin" && word.size() == 4)
            player->openInBackground(word.at(1), word.at(2).toUInt(), word.at(3).toUInt());
        else if (verb == "begin")
            player->openInBackground(word.at(1));
        else if (verb == "hold" || verb == "free")
            orvfake::holdOpens(verb == "hold");
        else if (verb == "reached")
            QTRY_COMPARE_WITH_TIMEOUT(orvfake::opensWaiting(), 1, testwait::kHangMs);
        else if (verb == "settle") {
            QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
            QCoreApplication::processEvents();
        } else if (verb == "worked")
            QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
        else if (verb == "view") {
            surface = std::make_unique<PostedPictures>();
            player->setFrameView(surface.get());
        } else if (verb == "misses") {
            surface->misses = true;
        } else if (verb == "holdpicture") {
            surface->holdNext();
        } else if (verb == "pictureheld") {
            QVERIFY(surface->waitHeld());
        } else if (verb == "letpicture") {
            // The steps since pictureheld ran while the picture was held.
            surface->letGo();
            QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
            QVERIFY2(surface->letGoInTime, "a seek waited for a picture being copied");
        } else if (verb == "pictures")
            seen << QStringLiteral("pictures %1").arg(pictures() - picturesBefore);
        else if (verb == "close")
            player->close();
        else if (verb == "stop")
            player->stop();
        else if (verb == "frame")
            player->showFrame();
        else if (verb == "size")
            seen << QStringLiteral("size %1x%2").arg(player->videoWidth()).arg(player->videoHeight());
        else if (verb == "mark") {
            orvfake::clearCalls();
            seen.clear();
            picturesBefore = pictures();
        } else
            QFAIL(qPrintable("unknown step " + step));
    }
    QCOMPARE(playerCalls(), calls);
    QCOMPARE(seen, events);
}

QTEST_GUILESS_MAIN(TestEnginePlayer)
#include "tst_engineplayer.moc"
