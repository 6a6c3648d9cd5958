/*
 * Tests the video window and its picture view: aspect-fit geometry, mouse and key handling, the
 * full-screen controls timer, and how decoded frames are copied, posted across threads and freed.
 * Frames reach the view in two ways. One is through the fake control layer and the player's frame
 * callback. The other is from a plain std::thread standing in for the engine's thread; joining
 * that thread and then calling sendPostedEvents makes each queued hand-over happen at a known
 * point. The last three tests read the view's process-wide copy counter before and after each
 * step, so the copies they make must all be freed again.
 */
#include "QVideoShowWidget.h"
#include "VideoImageWindow.h"

#include <orvalta.h>
#include <orvalta_fake_control.h>

#include "../Waits.h"
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <thread>
#include <vector>

// Each private slot is a Qt Test case; a slot ending in _data supplies the rows that its partner
// reads with QFETCH.
class TestVideoSurface : public QObject
{
    Q_OBJECT
private slots:
    void fitsPictureWithAspect_data();
    void fitsPictureWithAspect();
    void rejectsEmptyVideoSize();
    void clickWithoutMovementTogglesPlay_data();
    void clickWithoutMovementTogglesPlay();
    void escapeLeavesFullScreenOnly();
    void controlsHideAfterIdleInFullScreen();
    void hiddenPictureDropsFrames();
    void picturesTakenThroughTheSlots();
    void picturesOnTheirWayGoWithTheView();
    void planesGoRound();
};

namespace {

// Sends a synthetic left-button event straight to the widget, not through the queue, so the
// handler has run by the time this returns. On release no button is reported as held, which
// matches how Qt gives the state after the button goes up.
void sendMouse(QWidget* w, QEvent::Type type, QPoint global)
{
    const QPointF local = w->mapFromGlobal(global);
    QMouseEvent event(type, local, local, QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

// The expected rectangle is the video scaled to fit and centred, with fractions cut off. For
// 1280x720 in 700x300 the height limits: width 1280*300/720 = 533.3 → 533 and left bar (700-533)/2
// = 83.5 → 83. For 1920x1080 in 400x600 the width limits: height 225 and top (600-225)/2 = 187.5 →
// 187.
void TestVideoSurface::fitsPictureWithAspect_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QRect>("picture");
    QTest::newRow("wide video, bars left and right")
        << QSize(700, 300) << QSize(1280, 720) << QRect(83, 0, 533, 300);
    QTest::newRow("4:3 in 2:1") << QSize(800, 400) << QSize(640, 480) << QRect(133, 0, 533, 400);
    // 640x480 and 800x600 are both 4:3, so the picture fills the surface with no bars.
    QTest::newRow("equal aspect") << QSize(800, 600) << QSize(640, 480) << QRect(0, 0, 800, 600);
    QTest::newRow("wide video in tall surface")
        << QSize(400, 600) << QSize(1920, 1080) << QRect(0, 187, 400, 225);
}

void TestVideoSurface::fitsPictureWithAspect()
{
    QFETCH(QSize, surface);
    QFETCH(QSize, video);
    QFETCH(QRect, picture);
    VideoImageWindow window;
    window.resize(surface);
    // The surface is sized first and setVideoSize answers 1 when it accepts; the rect is then
    // measured against that surface.
    QCOMPARE(window.setVideoSize(video.width(), video.height()), 1);
    QCOMPARE(window.getVideoRect(), picture);
    QCOMPARE(window.videoSize(), video);
}

// A zero or negative dimension is refused with 0. Both the stored size and the computed rect must
// stay as the last accepted size left them.
void TestVideoSurface::rejectsEmptyVideoSize()
{
    VideoImageWindow window;
    window.resize(700, 300);
    QCOMPARE(window.setVideoSize(1280, 720), 1);
    const QRect before = window.getVideoRect();
    QCOMPARE(window.setVideoSize(0, 480), 0);
    QCOMPARE(window.setVideoSize(640, -1), 0);
    QCOMPARE(window.getVideoRect(), before);
    QCOMPARE(window.videoSize(), QSize(1280, 720));
}

void TestVideoSurface::clickWithoutMovementTogglesPlay_data()
{
    QTest::addColumn<QPoint>("releaseOffset");
    QTest::addColumn<int>("toggles");
    QTest::newRow("same spot") << QPoint(0, 0) << 1;
    // A single pixel of movement between press and release is enough to suppress the play/pause
    // toggle; the press and release signals still fire.
    QTest::newRow("one pixel away") << QPoint(1, 0) << 0;
}

void TestVideoSurface::clickWithoutMovementTogglesPlay()
{
    QFETCH(QPoint, releaseOffset);
    QFETCH(int, toggles);
    VideoImageWindow window;
    window.resize(400, 300);
    QSignalSpy toggle(&window, &VideoImageWindow::emitPlayOrPause);
    QSignalSpy down(&window, &VideoImageWindow::emitMouseDown);
    QSignalSpy up(&window, &VideoImageWindow::emitMouseUp);
    // A global point is built so that sendMouse can map it back, just as a real event carries
    // both.
    const QPoint at = window.mapToGlobal(QPoint(100, 100));
    sendMouse(&window, QEvent::MouseButtonPress, at);
    sendMouse(&window, QEvent::MouseButtonRelease, at + releaseOffset);
    QCOMPARE(down.count(), 1);
    QCOMPARE(up.count(), 1);
    QCOMPARE(toggle.count(), toggles);
}

// Escape does nothing in windowed mode. Only in full screen does it emit the toggle and leave, and
// leaving also stops the controls timer.
void TestVideoSurface::escapeLeavesFullScreenOnly()
{
    VideoImageWindow window;
    window.resize(400, 300);
    QSignalSpy toggled(&window, &VideoImageWindow::emitFullScreen);
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(toggled.count(), 0);
    QVERIFY(!window.isFullScreen());

    window.showFullScreen();
    QVERIFY(window.isFullScreen());
    QVERIFY(window.controlsTimerActive());
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(!window.isFullScreen());
    QVERIFY(!window.controlsTimerActive());
}

// A move in full screen shows the controls at once (true). After at least 2000 ms without movement
// they are hidden (false), exactly once.
void TestVideoSurface::controlsHideAfterIdleInFullScreen()
{
    VideoImageWindow window;
    window.resize(400, 300);
    window.showFullScreen();
    QSignalSpy shown(&window, &VideoImageWindow::emitShowBtn);
    QElapsedTimer clock;
    sendMouse(&window, QEvent::MouseMove, window.mapToGlobal(QPoint(50, 50)));
    // The clock starts only after the move has been handled, so the measured delay can only be too
    // small; the lower bound therefore still holds for the real idle time.
    clock.start();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, testwait::kHangMs);
    const qint64 hiddenAfter = clock.elapsed();
    QCOMPARE(shown.at(1).at(0).toBool(), false);
    qInfo("controls hidden %lld ms after the last move", hiddenAfter);
    QVERIFY(hiddenAfter >= 2000);
    QVERIFY(!window.controlsTimerActive());
    // The extra wait confirms that the stopped timer does not fire a second hide.
    QTest::qWait(300);
    QCOMPARE(shown.count(), 2);
}

// Points the fake player's frame callback at a window and pushes one frame. A window never shown
// takes the frame but copies nothing, and it asks for a picture only once it is shown.
void TestVideoSurface::hiddenPictureDropsFrames()
{
    orvfake::reset();
    orvfake::setMedia("/clip.mp4", orvfake::MediaFacts{});
    VideoImageWindow window;
    PlayerHandle player = Player_Create(27);
    QVERIFY(Player_Open(player, "/clip.mp4"));
    Player_SetVideoFrameHandle(player, VideoImageWindow::VideoFrameLoops, &window);
    // Never shown: the frame is taken (the handler answers 1) but not copied.
    QVERIFY(Player_ShowVideoFrame(player));
    QCOMPARE(window.videoView()->framesHanded(), 0);
    // The fake player counts the frame as processed, which shows that the callback reported it as
    // taken.
    QCOMPARE(orvfake::player("P1")->processedFrames, 1);
    QVERIFY(!window.missesPicture()); // nothing to show it on yet
    window.show();
    QVERIFY(window.missesPicture()); // shown, it asks for the picture it let go
    Player_Release(player);
}

// The hand-overs deliver through updateImage and updateYUVImage to the
// slots: at once on the GUI thread, queued from another. A copy withdrawn
// before the GUI thread got to it is not taken; every copy is freed.
void TestVideoSurface::picturesTakenThroughTheSlots()
{
    // The counter is process-wide, so each check compares with this starting value rather than
    // with zero.
    const int before = QVideoShowWidget::copiesAlive();
    QVideoShowWidget view;
    int packed = 0, yuv = 0;
    // A lambda connected without a context object runs directly in the emitting thread, so these
    // counters count emissions, not deliveries.
    connect(&view, &QVideoShowWidget::updateImage, [&] { ++packed; });
    connect(&view, &QVideoShowWidget::updateYUVImage, [&] { ++yuv; });
    const uint w = 64, h = 36;
    // The test picture is 64x36. Packed it uses 4 bytes per pixel; as YUV it has a full Y plane
    // and U and V planes at half width and half height (32x18 each).
    std::vector<uchar> pixels(size_t(w) * 4 * h, 0x80);
    std::vector<uchar> y(size_t(w) * h, 0x80), u(size_t(w / 2) * h / 2, 0x80), v(u);
    uchar* planes[3] = {y.data(), u.data(), v.data()};
    uint strides[3] = {w, w / 2, w / 2};
    // Runs one hand-over on its own thread and joins it; the posted delivery is then queued but
    // not yet run.
    auto fromEngine = [&](auto handOver) {
        std::thread engineThread(handOver);
        engineThread.join();
    };

    // On the GUI thread the hand-over is taken at once, without waiting for the event loop.
    view.showImage(pixels.data(), w, h, w * 4);
    QCOMPARE(view.framesTaken(), 1);
    // A copy emitted on the signal from elsewhere is taken the same way.
    PictureBuffer copy(size_t(w) * 4 * h);
    fromEngine([&] { emit view.updateImage(copy, w, h, w * 4); });
    // Once the local buffer is dropped, only the copy held by the queued signal remains alive.
    copy = PictureBuffer();
    QCOMPARE(QVideoShowWidget::copiesAlive(), before + 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view.framesTaken(), 2);
    QCOMPARE(QVideoShowWidget::copiesAlive(), before);

    // The YUV picture queues three copies, one per plane.
    fromEngine([&] { view.showYUVImage(planes, w, h, strides); });
    QCOMPARE(QVideoShowWidget::copiesAlive(), before + 3);
    // The YUV post is withdrawn before delivery. Only the later packed frame is taken, yet the
    // three plane copies must still be freed.
    view.withdrawPosted();
    fromEngine([&] { view.showImage(pixels.data(), w, h, w * 4); });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view.framesTaken(), 3); // the last packed one, not the YUV one
    QCOMPARE(packed, 3);
    QCOMPARE(yuv, 1);
    QCOMPARE(QVideoShowWidget::copiesAlive(), before);
}

// Copies posted from the engine's thread to a view that goes before the GUI
// thread takes them are freed with their posts.
void TestVideoSurface::picturesOnTheirWayGoWithTheView()
{
    const int before = QVideoShowWidget::copiesAlive();
    // Created on the heap so that it can be deleted while its posts are still waiting.
    auto* view = new QVideoShowWidget;
    int delivered = 0;
    connect(view, &QVideoShowWidget::updateImage, [&] { ++delivered; });
    connect(view, &QVideoShowWidget::updateYUVImage, [&] { ++delivered; });
    std::thread engineThread([view] {
        const uint w = 64, h = 36;
        std::vector<uchar> packed(size_t(w) * 4 * h, 0x80);
        std::vector<uchar> y(size_t(w) * h, 0x80), u(size_t(w / 2) * h / 2, 0x80), v(u);
        uchar* planes[3] = {y.data(), u.data(), v.data()};
        uint strides[3] = {w, w / 2, w / 2};
        // Two rounds of one packed and one YUV frame make four hand-overs and eight copies: one
        // for each packed frame and three for each YUV frame.
        for (int i = 0; i < 2; ++i) {
            view->showImage(packed.data(), w, h, w * 4);
            view->showYUVImage(planes, w, h, strides);
        }
    });
    engineThread.join();
    QCOMPARE(view->framesHanded(), 4);
    QCOMPARE(delivered, 4);
    QCOMPARE(QVideoShowWidget::copiesAlive(), before + 8); // one plane packed, three YUV
    // The view is deleted with its posts undelivered. After the queue is flushed, all eight copies
    // must be gone.
    delete view;
    QCoreApplication::sendPostedEvents();
    QCOMPARE(QVideoShowWidget::copiesAlive(), before);
}

// The planes of a picture taken are used again for the next copies of that
// size, from the engine's thread; a new size gets blocks of its own, and
// every copy still counts until it is let go.
void TestVideoSurface::planesGoRound()
{
    const int before = QVideoShowWidget::copiesAlive();
    QVideoShowWidget view;
    std::vector<const uchar*> handed;
    // DirectConnection runs the lambda on the engine's thread inside showYUVImage, so the plane
    // addresses are recorded before the GUI thread takes the picture.
    connect(
        &view, &QVideoShowWidget::updateYUVImage, &view,
        [&](const PictureBuffer& y, const PictureBuffer& u, const PictureBuffer& v) {
            handed = {y.data(), u.data(), v.data()};
        },
        Qt::DirectConnection);
    // The planes handed for one w x h picture, with the copies alive while
    // it was on its way and after it was taken.
    struct HandOver
    {
        std::vector<const uchar*> planes;
        int aliveOnTheWay = 0;
        int aliveAfter = 0;
    };
    // Hands one w x h YUV picture over from a new thread. It records how many copies exist while
    // the picture waits, then delivers it and records the count again.
    auto handOver = [&](uint w, uint h) {
        std::vector<uchar> y(size_t(w) * h, 0x80), u(size_t(w / 2) * h / 2, 0x80), v(u);
        uchar* planes[3] = {y.data(), u.data(), v.data()};
        uint strides[3] = {w, w / 2, w / 2};
        std::thread engineThread([&] { view.showYUVImage(planes, w, h, strides); });
        engineThread.join();
        HandOver done;
        done.aliveOnTheWay = QVideoShowWidget::copiesAlive() - before;
        done.planes = handed;
        // The addresses are sorted so the comparison ignores which plane got which block.
        std::sort(done.planes.begin(), done.planes.end());
        QCoreApplication::sendPostedEvents();
        done.aliveAfter = QVideoShowWidget::copiesAlive() - before;
        return done;
    };
    const HandOver first = handOver(640, 360);
    QCOMPARE(first.aliveOnTheWay, 3);
    QCOMPARE(first.aliveAfter, 0);
    for (int i = 0; i < 2; ++i) {
        const HandOver again = handOver(640, 360);
        // Pictures of the same size get back the blocks freed by the first one, so the addresses
        // match.
        QCOMPARE(again.planes, first.planes);
        QCOMPARE(again.aliveOnTheWay, 3);
        QCOMPARE(again.aliveAfter, 0);
    }
    const HandOver larger = handOver(1280, 720);
    // 1280x720 needs larger blocks and gets new ones; the next picture of that size reuses those.
    QVERIFY(larger.planes != first.planes);
    QCOMPARE(handOver(1280, 720).planes, larger.planes);
    // Five pictures were taken: three at 640x360 and two at 1280x720.
    QCOMPARE(view.framesTaken(), 5);
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot in turn.
QTEST_MAIN(TestVideoSurface)
#include "tst_videosurface.moc"
