/*
 * Holds the video view and routes frames and input to it. The engine's thread calls
 * VideoFrameLoops for each decoded frame, and DrawVideoFrame hands YUV 4:2:0 or BGRA planes to the
 * view through handOver. handOver records what it handed, or that it refused, so missesPicture can
 * later tell whether the picture must be handed again. setVideoSize letterboxes the view at the
 * centre. Double-click, Esc, showFullScreen and showNormal switch full screen, and in full screen
 * a 100 ms timer hides the controls after two seconds without mouse movement.
 */
#include "VideoImageWindow.h"

#include "QVideoShowWidget.h"

#include <orvalta.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
// OnTimer subtracts 0.1 seconds per tick, which matches this interval.
constexpr int kControlsTickMs = 100;
// Starts at 2.0 and falls by 0.1 per tick, so the controls hide after about 20 ticks without a
// mouse move.
constexpr double kHideBudgetSeconds = 2.0;
} // namespace

VideoImageWindow::VideoImageWindow(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    // The WN widget stays hidden, but getWId still returns its window id.
    m_view = m_mediaWidget_OS;
    m_mediaWidget_WN->hide();
    setPalette(QPalette(QColor(0, 0, 0)));
    setMouseTracking(true);
    m_controlsTimer = new QTimer(this);
    connect(m_controlsTimer, &QTimer::timeout, this, &VideoImageWindow::OnTimer);
}

VideoImageWindow::~VideoImageWindow() = default;

// `user` must be the VideoImageWindow registered with the engine.
int VideoImageWindow::VideoFrameLoops(void* user, void* frame)
{
    return static_cast<VideoImageWindow*>(user)->DrawVideoFrame(frame);
}

// Returns 1 for a known format even when handOver refused the frame, and 0 for any other format.
int VideoImageWindow::DrawVideoFrame(void* frame)
{
    const int format = Frame_GetVideoFormat(frame);
    const int width = Frame_GetVideoWidth(frame);
    const int height = Frame_GetVideoHeight(frame);
    if (format == ORV_FRAME_YUV420P) {
        uint strides[3] = {uint(Frame_GetVideoStride0(frame)), uint(Frame_GetVideoStride1(frame)),
                           uint(Frame_GetVideoStride2(frame))};
        uchar* planes[3] = {Frame_GetVideoData0(frame), Frame_GetVideoData1(frame),
                            Frame_GetVideoData2(frame)};
        // The engine's thread makes a large picture the view's size before
        // the GUI thread uploads it.
        if (const int reduce = handOver(width, height))
            m_view->showYUVImage(planes, uint(width), uint(height), strides, reduce);
        return 1;
    }
    if (format == ORV_FRAME_BGRA) {
        const uint stride = uint(Frame_GetVideoStride0(frame));
        uchar* data = Frame_GetVideoData0(frame);
        if (const int reduce = handOver(width, height))
            m_view->showImage(data, uint(width), uint(height), stride, reduce);
        return 1;
    }
    return 0;
}

// Returns 0 on refusal, otherwise the view's reduction. The size and reduction are stored so that
// missesPicture can notice when the view later wants a different reduction.
int VideoImageWindow::handOver(int width, int height)
{
    // A hidden view's picture is not repeated while it stays hidden: the
    // player hands it the picture again once it shows (missesPicture()).
    if (!m_view->acceptsFrames()) {
        // The refusal is recorded so that missesPicture asks for the picture again.
        m_refused.store(true);
        return 0;
    }
    const int reduce = m_view->reductionFor(uint(width), uint(height));
    m_handedWidth.store(width);
    m_handedHeight.store(height);
    m_handedReduce.store(reduce);
    m_refused.store(false);
    return reduce;
}

void VideoImageWindow::withdrawPosted() { m_view->withdrawPosted(); }

// For example, a 1920x1080 picture handed at reduction 2 goes stale once the view grows enough for
// reductionFor to return 1, so this returns true.
bool VideoImageWindow::missesPicture() const
{
    // A hidden view cannot take a picture now, so it misses nothing.
    if (!m_view->acceptsFrames())
        return false;
    if (m_refused.load() || m_view->lostPicture())
        return true;
    const int w = m_handedWidth.load(), h = m_handedHeight.load();
    // Zero sizes mean nothing has been handed yet, so there is nothing to redo.
    return w > 0 && h > 0 && m_view->reductionFor(uint(w), uint(h)) != m_handedReduce.load();
}

// For example, 1920x1080 in an 800x600 window: the video aspect 1.78 exceeds 1.33, so ph =
// 1080*800/1920 = 450, and the view sits at y = (600-450)/2 = 75. Sizes below 1 are rejected, and
// the previous size is kept.
int VideoImageWindow::setVideoSize(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    m_videoWidth = width;
    m_videoHeight = height;
    const int W = this->width();
    const int H = this->height();
    const float videoAspect = float(double(width) / double(height));
    const float windowAspect = float(double(W) / double(H));
    int pw = W;
    int ph = H;
    if (videoAspect > windowAspect)
        ph = int(double(height) * W / width);
    else if (videoAspect < windowAspect)
        pw = int(double(width) * H / height);
    m_view->setGeometry((W - pw) / 2, (H - ph) / 2, pw, ph);
    return 1;
}

// Called after each window state change, because the window's size changes with it.
void VideoImageWindow::refit() { setVideoSize(m_videoWidth, m_videoHeight); }

void VideoImageWindow::setFullScreenState(bool full)
{
    m_fullScreen = full;
    Qt::WindowStates state = windowState();
    if (full)
        state |= Qt::WindowFullScreen;
    else
        state &= ~Qt::WindowFullScreen;
    setWindowState(state);
}

void VideoImageWindow::showFullScreen()
{
    m_controlsTimer->start(kControlsTickMs);
    setFullScreenState(true);
    refit();
}

void VideoImageWindow::showNormal()
{
    m_controlsTimer->stop();
    setFullScreenState(false);
    refit();
}

QRect VideoImageWindow::getVideoRect() const { return m_view->geometry(); }

WId VideoImageWindow::getWId() { return m_mediaWidget_WN->winId(); }

bool VideoImageWindow::controlsTimerActive() const { return m_controlsTimer->isActive(); }

// These pass no reduction, so the view copies the frame at full size.
void VideoImageWindow::showImage(uchar* data, uint width, uint height, uint stride)
{
    if (m_view->acceptsFrames())
        m_view->showImage(data, width, height, stride);
}

void VideoImageWindow::showYUVImage(uchar** planes, uint width, uint height, uint* strides)
{
    if (m_view->acceptsFrames())
        m_view->showYUVImage(planes, width, height, strides);
}

void VideoImageWindow::mousePressEvent(QMouseEvent* event)
{
    emit emitMouseDown(event);
    m_pressPos = event->globalPos();
}

void VideoImageWindow::mouseReleaseEvent(QMouseEvent* event)
{
    emit emitMouseUp(event);
    // A press and release at the same spot toggles play, while a drag does not.
    if (event->globalPos() == m_pressPos)
        emit emitPlayOrPause();
}

void VideoImageWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (isFullScreen()) {
        m_controlsTimer->stop();
        setFullScreenState(false);
    } else {
        m_controlsTimer->start(kControlsTickMs);
        setFullScreenState(true);
    }
    refit();
    emit emitFullScreen();
}

void VideoImageWindow::mouseMoveEvent(QMouseEvent* event)
{
    emit emitMouseMove(event);
    if (!isFullScreen())
        return;
    // Each move restarts the countdown from the full budget.
    m_controlsTimer->stop();
    m_hideBudget = kHideBudgetSeconds;
    m_controlsTimer->start(kControlsTickMs);
    emit emitShowBtn(true);
}

void VideoImageWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys stop here: the owner window must not see Esc as "close".
    event->accept();
    if (event->key() != Qt::Key_Escape || !isFullScreen())
        return;
    m_controlsTimer->stop();
    setFullScreenState(false);
    refit();
    emit emitFullScreen();
}

void VideoImageWindow::OnTimer()
{
    // A threshold is used instead of zero because repeated subtraction of 0.1 in floating point
    // does not land exactly on 0.
    if (m_hideBudget < 1e-10) {
        m_controlsTimer->stop();
        emit emitShowBtn(false);
        return;
    }
    m_hideBudget -= 0.1;
}

void VideoImageWindow::enterEvent(QEvent*)
{
    // The player window's wait cursor stays while its file opens.
    if (cursor().shape() != Qt::WaitCursor)
        setCursor(Qt::ArrowCursor);
}

void VideoImageWindow::leaveEvent(QEvent*) { emit emitMouseLeave(); }

// Paints the black bars around the letterboxed view.
void VideoImageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0));
}
