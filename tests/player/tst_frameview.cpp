// The OpenGL frame view under a real X server: texture geometry, both
// upload paths, frames from another thread, and rows of odd byte length.
#include "QVideoShowWidget.h"
#include "SurfaceWarmUp.h"
#include "VideoImageWindow.h"

#include <orvalta.h>
#include <orvalta_fake_control.h>

#include <QOffscreenSurface>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QtTest>

#include "../Waits.h"
#include <algorithm>
#include <thread>
#include <vector>

namespace {

struct YuvFrame
{
    // Widths are in pixels and strides in bytes per row; a stride may exceed the picture width,
    // leaving padding at the end of each row.
    uint width = 0, height = 0;
    uint strides[3] = {0, 0, 0};
    std::vector<uchar> planes[3];
    // These point into planes, so that the frame can be passed straight to showYUVImage as an
    // array of three plane pointers.
    uchar* data[3] = {nullptr, nullptr, nullptr};

    YuvFrame(uint w, uint h, uint sy, uint su, uint sv)
        : width(w)
        , height(h)
        , strides{sy, su, sv}
    {
        planes[0].assign(size_t(sy) * h, 81);
        // Chroma planes have (h + 1) / 2 rows, so odd heights round up; for example, h = 5 gives 3
        // chroma rows. The tiny-picture test expects these default fill values to be drawn as red.
        planes[1].assign(size_t(su) * ((h + 1) / 2), 90);
        planes[2].assign(size_t(sv) * ((h + 1) / 2), 240);
        // The pointers are taken only after every assign, because assign may reallocate a vector's
        // storage.
        for (int i = 0; i < 3; ++i)
            data[i] = planes[i].data();
    }
};

// Samples the middle pixel of what the view last drew, read back through its framebuffer.
QColor centre(QVideoShowWidget* view)
{
    const QImage image = view->grabFramebuffer();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Compares red, green and blue only, each within the tolerance; alpha is ignored. Drivers and YUV
// conversion rarely give exact values, so tests check colours this way.
bool near(const QColor& actual, const QColor& expected, int tolerance = 16)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

class TestFrameView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void allocatesPowerOfTwoTextures_data();
    void allocatesPowerOfTwoTextures();
    void reallocatesOnlyWhenStridesGrow();
    void drawsFramesHandedFromAnotherThread_data();
    void drawsFramesHandedFromAnotherThread();
    void uploadsRowsOfOddLength();
    void tinyPicturesFillTheViewWithTheirOwnColour_data();
    void tinyPicturesFillTheViewWithTheirOwnColour();
    void packedHandOverWithoutDataEmptiesView();
    void reducesToTheScreenOrToTheView();
    void surfaceMadeBeforeTheShow();
    void warmUpPlanByDriver_data();
    void warmUpPlanByDriver();
    void warmUpKeepsItsSurfaceOnTheGuiThread_data();
    void warmUpKeepsItsSurfaceOnTheGuiThread();
    void tellsWhenItLostAPicture();

private:
    VideoImageWindow* m_surface = nullptr;
    QVideoShowWidget* m_view = nullptr;
};

void TestFrameView::init()
{
    // Each test gets a new 640x360 window, and the view is looked up again from it. The view's GL
    // context is created asynchronously, so init waits until it appears before any frame is handed
    // over.
    m_surface = new VideoImageWindow;
    m_surface->resize(640, 360);
    m_surface->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_surface, testwait::kHangMs));
    m_surface->setVideoSize(640, 360);
    m_view = m_surface->videoView();
    QVERIFY(m_view->acceptsFrames());
    QTRY_VERIFY_WITH_TIMEOUT(m_view->context() != nullptr, testwait::kHangMs);
}

void TestFrameView::cleanup()
{
    // The view is reached through the surface and is never deleted here; the next init sets m_view
    // again.
    delete m_surface;
    m_surface = nullptr;
}

void TestFrameView::allocatesPowerOfTwoTextures_data()
{
    QTest::addColumn<bool>("yuv");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QVector<uint>>("strides");
    QTest::addColumn<QSize>("texture");
    QTest::addColumn<float>("s");
    QTest::addColumn<float>("t");
    // Expected values follow from the frame size over the texture size. For packed 1080p, the
    // stride of 7680 bytes is 1920 pixels; the texture is 2048 by 2048, so s = 1920/2048 = 0.9375
    // and t = 1080/2048 = 0.52734375.
    QTest::newRow("packed 1080p") << false << QSize(1920, 1080) << QVector<uint>{7680} << QSize(2048, 2048)
                                  << 0.9375f << 0.52734375f;
    // At 100x50, the next powers of two would be 128 and 64, but the expected height is 128. That
    // gives s = 100/128 = 0.78125 and t = 50/128 = 0.390625.
    QTest::newRow("packed small, at least 128")
        << false << QSize(100, 50) << QVector<uint>{400} << QSize(128, 128) << 0.78125f << 0.390625f;
    // For 1280x720 YUV, the expected texture is 2048x1024, so s = 1280/2048 = 0.625 and t =
    // 720/1024 = 0.703125.
    QTest::newRow("yuv 720p") << true << QSize(1280, 720) << QVector<uint>{1280, 640, 640}
                              << QSize(2048, 1024) << 0.625f << 0.703125f;
}

void TestFrameView::allocatesPowerOfTwoTextures()
{
    QFETCH(bool, yuv);
    QFETCH(QSize, frame);
    QFETCH(QVector<uint>, strides);
    QFETCH(QSize, texture);
    QFETCH(float, s);
    QFETCH(float, t);
    const uint w = uint(frame.width()), h = uint(frame.height());
    if (yuv) {
        YuvFrame f(w, h, strides[0], strides[1], strides[2]);
        m_view->showYUVImage(f.data, w, h, f.strides);
        QVERIFY(m_view->hasYuvProgram());
    } else {
        // Packed rows are four bytes per pixel, so the buffer is the stride times the height, here
        // all mid-grey.
        std::vector<uchar> pixels(size_t(strides[0]) * h, 0x80);
        m_view->showImage(pixels.data(), w, h, strides[0]);
    }
    QCOMPARE(m_view->textureWidth(), texture.width());
    QCOMPARE(m_view->textureHeight(), texture.height());
    QCOMPARE(m_view->texS(), s);
    QCOMPARE(m_view->texT(), t);
    // Each show call must upload exactly once, which rules out a second upload for the same
    // picture.
    QCOMPARE(m_view->framesUploaded(), 1);
}

void TestFrameView::reallocatesOnlyWhenStridesGrow()
{
    // The sequence is a 1024-byte luma stride, then 1088, then 1024 again. The texture width must
    // grow to 2048 for the wider stride and stay there when the stride shrinks back, so textures
    // are only reallocated upward.
    YuvFrame narrow(1000, 480, 1024, 512, 512);
    m_view->showYUVImage(narrow.data, 1000, 480, narrow.strides);
    QCOMPARE(m_view->textureWidth(), 1024);
    YuvFrame wide(1000, 480, 1088, 544, 544);
    m_view->showYUVImage(wide.data, 1000, 480, wide.strides);
    QCOMPARE(m_view->textureWidth(), 2048);
    m_view->showYUVImage(narrow.data, 1000, 480, narrow.strides);
    QCOMPARE(m_view->textureWidth(), 2048);
    // All three frames count as uploads, including the one that needed no new texture.
    QCOMPARE(m_view->framesUploaded(), 3);
}

void TestFrameView::drawsFramesHandedFromAnotherThread_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("yuv red") << int(ORV_FRAME_YUV420P) << QColor(255, 0, 0);
    QTest::newRow("yuv green") << int(ORV_FRAME_YUV420P) << QColor(0, 255, 0);
    QTest::newRow("bgra blue") << int(ORV_FRAME_BGRA) << QColor(0, 0, 255);
}

void TestFrameView::drawsFramesHandedFromAnotherThread()
{
    QFETCH(int, format);
    QFETCH(QColor, colour);
    // Sets up the fake engine so that a 320x180 clip at the path shown plays one picture of the
    // row's colour in the row's pixel format.
    orvfake::reset();
    orvfake::MediaFacts facts;
    facts.width = 320;
    facts.height = 180;
    facts.pictureArgb = colour.rgba();
    orvfake::setMedia("/clip.mp4", facts);
    orvfake::PlaybackScript script;
    script.frameFormat = format;
    orvfake::setPlaybackScript(script);

    PlayerHandle player = Player_Create(27);
    QVERIFY(Player_Open(player, "/clip.mp4"));
    // Frames from the engine are routed to the window's static callback, with the window as its
    // context.
    Player_SetVideoFrameHandle(player, VideoImageWindow::VideoFrameLoops, m_surface);
    QVERIFY(Player_Play(player));
    bool delivered = false;
    // The frame is delivered from a separate thread, as the engine would deliver it. The join
    // completes before delivered is read, so the flag is never read while being written.
    std::thread engineThread([&] { delivered = orvfake::deliverFrame(orvfake::label(player)); });
    engineThread.join();
    QVERIFY(delivered);
    // The upload happens later on the GUI thread, so the test waits for it rather than expecting
    // it right after the delivery returns.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->framesUploaded(), 1, testwait::kHangMs);
    QCOMPARE(m_view->frameWidth(), 320u);
    const QColor drawn = centre(m_view);
    QVERIFY2(near(drawn, colour), qPrintable(drawn.name()));
    Player_Close(player);
    Player_Release(player);
}

void TestFrameView::uploadsRowsOfOddLength()
{
    // Luma rows of 322 bytes and chroma rows of 161: neither is a multiple
    // of 4. The left half is red and the right half blue, so rows read at
    // the wrong offsets would mix the two.
    const uint w = 322, h = 242;
    // With w = 322, the chroma planes are 161 wide and (242 + 1) / 2 = 121 rows high; the fill
    // loop uses h / 2, which is also 121.
    YuvFrame f(w, h, 322, 161, 161);
    for (uint y = 0; y < h; ++y)
        for (uint x = 0; x < w; ++x)
            f.planes[0][y * 322 + x] = x < w / 2 ? 81 : 41;
    for (uint y = 0; y < h / 2; ++y)
        for (uint x = 0; x < 161; ++x) {
            // Chroma columns below 161 / 2 = 80 pair with luma columns below 161, so each half of
            // every plane carries the same side of the picture.
            f.planes[1][y * 161 + x] = x < 161 / 2 ? 90 : 240;
            f.planes[2][y * 161 + x] = x < 161 / 2 ? 240 : 110;
        }
    m_view->showYUVImage(f.data, w, h, f.strides);
    const QImage image = m_view->grabFramebuffer();
    // Rows at a tenth, a half and nine tenths of the height are checked. A wrong row offset shifts
    // the boundary a little more on each row, so lower rows show it most.
    for (double fy : {0.1, 0.5, 0.9}) {
        const int y = int(image.height() * fy);
        const QColor left = image.pixelColor(image.width() / 5, y);
        const QColor right = image.pixelColor(image.width() * 4 / 5, y);
        QVERIFY2(near(left, QColor(255, 0, 0), 24),
                 qPrintable(QStringLiteral("row %1 left %2").arg(y).arg(left.name())));
        QVERIFY2(near(right, QColor(0, 0, 255), 24),
                 qPrintable(QStringLiteral("row %1 right %2").arg(y).arg(right.name())));
    }
}

void TestFrameView::tinyPicturesFillTheViewWithTheirOwnColour_data()
{
    QTest::addColumn<bool>("yuv");
    QTest::addColumn<QSize>("size");
    for (const bool yuv : {false, true})
        for (const QSize size : {QSize(1, 1), QSize(1, 7), QSize(2, 8), QSize(3, 5), QSize(5, 3), QSize(8, 2),
                                 QSize(9, 9), QSize(16, 1), QSize(17, 9)})
            QTest::addRow("%s %dx%d", yuv ? "yuv" : "packed", size.width(), size.height()) << yuv << size;
}

// A picture a few pixels across, magnified to the whole view: every pixel
// drawn is the picture's colour, none blends with the rows' padding (here
// magenta, as a stale buffer may hold) or with the texture beyond it.
void TestFrameView::tinyPicturesFillTheViewWithTheirOwnColour()
{
    QFETCH(bool, yuv);
    QFETCH(QSize, size);
    const uint w = uint(size.width()), h = uint(size.height());
    const QColor red(255, 0, 0);
    if (yuv) {
        // cw is the chroma width, rounded up; for example, w = 3 gives cw = 2. Bytes from w (luma)
        // or cw (chroma) up to the end of each row are padding.
        const uint cw = (w + 1) / 2;
        YuvFrame f(w, h, 64, 32, 32);
        for (uint y = 0; y < h; ++y)
            std::fill(f.planes[0].begin() + y * 64 + w, f.planes[0].begin() + (y + 1) * 64, uchar(105));
        for (uint y = 0; y < (h + 1) / 2; ++y) {
            std::fill(f.planes[1].begin() + y * 32 + cw, f.planes[1].begin() + (y + 1) * 32, uchar(212));
            std::fill(f.planes[2].begin() + y * 32 + cw, f.planes[2].begin() + (y + 1) * 32, uchar(235));
        }
        m_view->showYUVImage(f.data, w, h, f.strides);
    } else {
        // The stride is 4w rounded up to 64 bytes, plus 64 more. For w = 1, that is 64 + 64 = 128
        // bytes per row, which means 31 padding pixels after the one real pixel.
        const uint stride = (4 * w + 63) / 64 * 64 + 64;
        std::vector<uchar> pixels(size_t(stride) * h);
        for (uint y = 0; y < h; ++y)
            for (uint x = 0; x < stride / 4; ++x) {
                uchar* p = pixels.data() + y * stride + x * 4;
                const bool inside = x < w;
                // Pixels inside the picture are red; padding pixels also get blue at 255, which
                // makes them magenta.
                p[0] = inside ? 0 : 255; // B, G, R, A
                p[1] = 0;
                p[2] = 255;
                p[3] = 255;
            }
        m_view->showImage(pixels.data(), w, h, stride);
    }
    QCOMPARE(m_view->framesUploaded(), 1);
    const QImage image = m_view->grabFramebuffer();
    QVERIFY(!image.isNull());
    // Every pixel of the grabbed view is checked, so a blended edge anywhere fails the test. The
    // message names its position.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (!near(seen, red, 24))
                QFAIL(qPrintable(QStringLiteral("%1,%2 of %3x%4 is %5")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.width())
                                     .arg(image.height())
                                     .arg(seen.name())));
        }
}

void TestFrameView::packedHandOverWithoutDataEmptiesView()
{
    std::vector<uchar> white(size_t(64) * 4 * 64, 0xFF);
    m_view->showImage(white.data(), 64, 64, 256);
    QVERIFY(near(centre(m_view), Qt::white));
    // Handing null data with a nonzero size clears the frame and the texture instead of keeping
    // the last picture, and the view then draws black.
    m_view->showImage(nullptr, 64, 64, 256);
    QCOMPARE(m_view->frameWidth(), 0u);
    QCOMPARE(m_view->textureWidth(), 0);
    QVERIFY(near(centre(m_view), Qt::black));
}

void TestFrameView::reducesToTheScreenOrToTheView()
{
    // A view bound by its screen keeps a 1080p picture whole on a screen
    // smaller than twice its size; one bound by itself follows its size.
    const QSize screen = m_view->screen()->geometry().size() * m_view->devicePixelRatioF();
    // Integer division gives the reduction factor. A 1920x1080 screen gives 1; a 640x480 screen
    // gives min(3, 2) = 2; any screen wider or taller than the picture gives at least 1.
    const int byScreen = std::max(1, std::min(1920 / screen.width(), 1080 / screen.height()));
    QCOMPARE(m_view->reductionFor(1920, 1080), byScreen);
    // From here on, the view reduces pictures by its own size instead of the screen's.
    m_view->reduceToView();
    m_surface->resize(320, 180);
    m_surface->setVideoSize(320, 180);
    const QSize view = m_view->size() * m_view->devicePixelRatioF();
    // The resize reaches the view asynchronously, hence the wait. At 320x180 and a pixel ratio of
    // 1, the factor is min(6, 6) = 6.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->reductionFor(1920, 1080),
                              std::max(1, std::min(1920 / view.width(), 1080 / view.height())),
                              testwait::kHangMs);
    QVERIFY(m_view->reductionFor(1920, 1080) > 1);
    // A picture smaller than the view is never reduced.
    QCOMPARE(m_view->reductionFor(16, 9), 1);

    // A picture handed with that reduction is uploaded at the smaller size.
    const int k = m_view->reductionFor(1920, 1080);
    std::vector<uchar> pixels(size_t(1920) * 4 * 1080, 0x80);
    // With k = 6, the uploaded width is 1920 / 6 = 320, which fits a texture far below the 2048
    // that a full-size frame would need.
    m_view->showImage(pixels.data(), 1920, 1080, 1920 * 4, k);
    QCOMPARE(m_view->frameWidth(), uint(1920 / k));
    QVERIFY(m_view->textureWidth() < 2048);
}

void TestFrameView::surfaceMadeBeforeTheShow()
{
    // Made while its window is hidden, the view draws once shown.
    VideoImageWindow hidden;
    hidden.resize(320, 180);
    QVideoShowWidget* view = hidden.videoView();
    // Before the window has a native handle, prepareSurface yields no context; winId creates that
    // handle, and the second call then succeeds while the window is still hidden.
    view->prepareSurface();
    QVERIFY(!view->context()); // no window to compose it in yet
    hidden.winId();
    view->prepareSurface();
    QVERIFY(view->context());
    QVERIFY(!hidden.isVisible());
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden, testwait::kHangMs));
    hidden.setVideoSize(320, 180);
    std::vector<uchar> pixels(size_t(64) * 4 * 36, 0xc0);
    view->showImage(pixels.data(), 64, 36, 64 * 4);
    // Drawing is asynchronous after the show, so the test waits until a frame has actually been
    // drawn before sampling it.
    QTRY_VERIFY_WITH_TIMEOUT(view->framesDrawn() > 0, testwait::kHangMs);
    QVERIFY(near(centre(view), QColor(0xc0, 0xc0, 0xc0)));
}

void TestFrameView::warmUpPlanByDriver_data()
{
    QTest::addColumn<bool>("threadsTaken");
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("warmUp");
    QTest::addColumn<bool>("software");
    // Without threads, there is no warm-up whatever the renderer. With threads, warm-up always
    // happens, and shader read-ahead and rehearsal happen only for renderers named as software. An
    // unknown, empty renderer counts as not software.
    QTest::newRow("no threads, software")
        << false << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << false << false;
    QTest::newRow("no threads, card")
        << false << QByteArray("AMD Radeon RX 6600 (radeonsi, navi23)") << false << false;
    QTest::newRow("renderer not known yet") << true << QByteArray() << true << false;
    QTest::newRow("llvmpipe") << true << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true << true;
    QTest::newRow("softpipe") << true << QByteArray("softpipe") << true << true;
    QTest::newRow("swrast") << true << QByteArray("Mesa DRI SWRast") << true << true;
    QTest::newRow("software rasterizer") << true << QByteArray("Software Rasterizer") << true << true;
    QTest::newRow("intel") << true << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << true << false;
    QTest::newRow("nvidia") << true << QByteArray("NVIDIA GeForce GTX 1650/PCIe/SSE2") << true << false;
}

void TestFrameView::warmUpPlanByDriver()
{
    QFETCH(bool, threadsTaken);
    QFETCH(QByteArray, renderer);
    QFETCH(bool, warmUp);
    QFETCH(bool, software);
    const SurfaceWarmUp::Plan plan = SurfaceWarmUp::planFor(threadsTaken, renderer);
    QCOMPARE(plan.warmUp, warmUp);
    QCOMPARE(plan.readAheadShaders, software);
    QCOMPARE(plan.rehearse, software);
}

void TestFrameView::warmUpKeepsItsSurfaceOnTheGuiThread_data()
{
    QTest::addColumn<bool>("threadsTaken");
    QTest::newRow("driver without threads: skipped") << false;
    QTest::newRow("driver with threads: a worker's context") << true;
}

void TestFrameView::warmUpKeepsItsSurfaceOnTheGuiThread()
{
    QFETCH(bool, threadsTaken);
    QThread* const gui = QThread::currentThread();
    QThread* askedOn = nullptr;
    QThread* madeOn = nullptr;
    QThread* destroyedOn = nullptr;
    bool destroyedBeforeFinished = false;
    bool finished = false;
    bool warmedUp = false;
    QByteArray renderer;
    // The QPointer becomes null when the warm-up object deletes itself; the last check waits for
    // that.
    QPointer<SurfaceWarmUp> warmUp = new SurfaceWarmUp([&] {
        askedOn = QThread::currentThread();
        return threadsTaken;
    });
    connect(warmUp, &SurfaceWarmUp::surfaceMade, this, [&](QOffscreenSurface* surface) {
        madeOn = QThread::currentThread();
        QVERIFY(surface->isValid());
        // A direct connection records the thread that actually destroys the surface, not the
        // thread of a queued slot.
        connect(
            surface, &QObject::destroyed, this, [&] { destroyedOn = QThread::currentThread(); },
            Qt::DirectConnection);
    });
    connect(warmUp, &SurfaceWarmUp::finished, this, [&] {
        // This is read when finished arrives, so it shows whether the surface was already gone by
        // then.
        destroyedBeforeFinished = destroyedOn != nullptr;
        warmedUp = warmUp->plan().warmUp;
        renderer = warmUp->renderer();
        finished = true;
    });
    warmUp->start();
    // start() must not emit finished synchronously; the result has to arrive through the event
    // loop.
    QVERIFY(!finished); // from the event loop, not from start()
    QTRY_VERIFY_WITH_TIMEOUT(finished, testwait::kHangMs);
    QCOMPARE(askedOn, gui);
    QCOMPARE(madeOn, gui);
    QCOMPARE(destroyedOn, gui);
    QVERIFY(destroyedBeforeFinished);
    // Only a driver that takes threads gets a context, on the worker: its
    // renderer is what that context named.
    QCOMPARE(warmedUp, threadsTaken);
    // The renderer name is empty exactly when no worker context was made.
    QCOMPARE(!renderer.isEmpty(), threadsTaken);
    if (threadsTaken)
        qInfo("GL renderer: %s", renderer.constData());
    QTRY_VERIFY_WITH_TIMEOUT(warmUp.isNull(), testwait::kHangMs);
}

// A picture handed over and dropped on its way (here withdrawn by a seek)
// leaves the view without it until a later one is uploaded; its surface
// then asks for the picture again, but not while it is hidden.
void TestFrameView::tellsWhenItLostAPicture()
{
    const uint w = 64, h = 36;
    std::vector<uchar> pixels(size_t(w) * 4 * h, 0x80);
    // Hands the picture over from a separate thread, as the engine does. The upload is posted to
    // the GUI thread, and sendPostedEvents then runs it at once.
    auto fromEngine = [&] {
        std::thread engineThread([&] { m_view->showImage(pixels.data(), w, h, w * 4); });
        engineThread.join();
    };
    fromEngine();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_view->framesUploaded(), 1);
    QVERIFY(!m_view->lostPicture());
    QVERIFY(!m_surface->missesPicture());

    fromEngine();
    // The posted upload is dropped before it runs, as a seek would drop it, so the upload count
    // stays at 1 and the picture counts as lost.
    m_view->withdrawPosted();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_view->framesUploaded(), 1);
    QVERIFY(m_view->lostPicture());
    QVERIFY(m_surface->missesPicture());
    // A hidden surface does not ask for the lost picture; showing it again renews the request.
    m_surface->hide();
    QVERIFY(!m_surface->missesPicture());
    m_surface->show();
    QVERIFY(m_surface->missesPicture());

    fromEngine();
    QCoreApplication::sendPostedEvents();
    // A later picture that does upload clears the lost state in both the view and its surface.
    QCOMPARE(m_view->framesUploaded(), 2);
    QVERIFY(!m_view->lostPicture());
    QVERIFY(!m_surface->missesPicture());
}

QTEST_MAIN(TestFrameView)

#include "tst_frameview.moc"
