/*
 * Draws a two-handle range slider from pictures and keeps each handle's place as a pixel offset
 * (m_fStart, m_fEnd) along the usable track, the widget width less two handle widths. Values set
 * in percent, the handles' own drag signals and presses on the track all clamp an offset, move the
 * handle button, repaint and, for mouse input, emit the new fraction of the track. syncTrack
 * rescales both offsets whenever the track width has changed since m_nTrack was recorded, and
 * nearly every operation calls it first. setStartBtnImage must run before setEndBtnImage, since it
 * fixes the handle width, the handle row and the widget size that the end handle is placed by.
 */
#include "QDualSlider.h"

#include "LogCategories.h"
#include "QSliderCtrlBtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

QDualSlider::QDualSlider(QWidget* parent)
    : QWidget(parent)
{}

QDualSlider::~QDualSlider() = default;

bool QDualSlider::setBottomImage(QString path)
{
    // The bottom picture's size becomes the base size that setStartBtnImage resizes the widget to,
    // so it is loaded first.
    m_bottomImage.load(path);
    m_nBottomWidth = m_bottomImage.width();
    m_nBottomHeight = m_bottomImage.height();
    return true;
}

bool QDualSlider::setTopImage(QString path)
{
    m_topImage.load(path);
    return true;
}

bool QDualSlider::setStartBtnImage(QString path)
{
    // Replacing the handle deletes the old button; the new one's drags go to btnMouseMove and its
    // presses mark it as focused.
    delete m_pStartBtn;
    m_pStartBtn = new QSliderCtrlBtn(this);
    connect(m_pStartBtn, &QSliderCtrlBtn::mouseMove, this, &QDualSlider::btnMouseMove);
    connect(m_pStartBtn, &QSliderCtrlBtn::mouseDown, this, &QDualSlider::SetBtnFocus);
    m_pStartBtn->setBtnImage(path);
    m_nHandleW = m_pStartBtn->width();
    // Example: a 12-pixel handle and a 200x8 bottom picture give a 224x20 widget, so the usable
    // track is 200.
    resize(2 * m_nHandleW + m_nBottomWidth, std::max(20, m_nBottomHeight));
    // Centred on the slider's final height, so a handle as tall as the
    // slider is not cut off.
    m_nHandleY = (height() - m_pStartBtn->height()) / 2;
    m_pStartBtn->move(0, m_nHandleY);
    m_fStart = 0.0;
    return true;
}

bool QDualSlider::setEndBtnImage(QString path)
{
    delete m_pEndBtn;
    m_pEndBtn = new QSliderCtrlBtn(this);
    connect(m_pEndBtn, &QSliderCtrlBtn::mouseMove, this, &QDualSlider::btnEndMouseMove);
    connect(m_pEndBtn, &QSliderCtrlBtn::mouseDown, this, &QDualSlider::SetBtnFocus);
    m_pEndBtn->setBtnImage(path);
    m_pEndBtn->move(width() - m_nHandleW, m_nHandleY);
    // The end handle starts at the far end, and m_nTrack records the track so syncTrack sees no
    // change until the width changes.
    m_fEnd = usableTrack();
    m_nTrack = usableTrack();
    return true;
}

void QDualSlider::setCircle(bool rounded) { m_bRounded = rounded; }

void QDualSlider::setCircleLenght(int length) { m_nCapLength = length; }

void QDualSlider::setEnabledPull(bool enabled) { m_bPull = enabled; }

void QDualSlider::setShowValue(bool show) { m_bShowValue = show; }

// The height is always set to 20 here, whatever the pictures are.
void QDualSlider::setWidth(int w) { resize(w, 20); }

void QDualSlider::setBtnHide()
{
    if (m_pStartBtn)
        m_pStartBtn->hide();
    // The start handle is shown again on entering while pull is on, and hidden on leaving.
    m_bHideHandle = true;
}

void QDualSlider::setValueRange(long long min, long long max)
{
    m_nMin = min;
    m_nMax = max;
}

void QDualSlider::setValue(float) {}

int QDualSlider::usableTrack() const { return width() - 2 * m_nHandleW; }

// A resize of a hidden widget reaches resizeEvent only when it is shown, so
// every operation first rescales the positions to the current track.
void QDualSlider::syncTrack()
{
    const int track = usableTrack();
    if (!m_pStartBtn || !m_pEndBtn || track <= 0 || track == m_nTrack)
        return;
    if (m_nTrack > 0) {
        m_fStart = m_fStart * track / m_nTrack;
        m_fEnd = m_fEnd * track / m_nTrack;
    }
    m_nTrack = track;
    moveStart(int(m_fStart));
    // The end handle's x is its offset plus one handle width.
    moveEnd(int(m_fEnd + m_nHandleW));
}

double QDualSlider::fraction(double pos) const { return m_nTrack > 0 ? pos / m_nTrack : 0.0; }

void QDualSlider::moveStart(int x)
{
    if (m_pStartBtn)
        m_pStartBtn->move(x, m_nHandleY);
}

void QDualSlider::moveEnd(int x)
{
    if (m_pEndBtn)
        m_pEndBtn->move(x, m_nHandleY);
}

// Example with a 200-pixel track, a 12-pixel handle and the end at fraction 0.75: 50 percent gives
// offset 100, while 80 percent (at least 75) puts the start at the end handle's x less a handle
// width, 150.
void QDualSlider::setStartValue(double percent)
{
    if (!m_pStartBtn || !m_pEndBtn)
        return;
    syncTrack();
    const int t = usableTrack();
    if (percent <= double(m_nMin))
        m_fStart = 0.0;
    else if (percent >= 100.0 * fraction(m_fEnd))
        m_fStart = m_pEndBtn->x() - m_nHandleW;
    else
        m_fStart = t * percent / 100.0;
    moveStart(int(m_fStart));
    update();
}

void QDualSlider::setEndValue(double percent)
{
    if (!m_pStartBtn || !m_pEndBtn)
        return;
    syncTrack();
    const int t = usableTrack();
    if (percent >= double(m_nMax))
        m_fEnd = t;
    else if (percent > 100.0 * fraction(m_fStart))
        m_fEnd = t * percent / 100.0;
    else
        m_fEnd = m_pStartBtn->x(); // touching the start handle
    moveEnd(int(m_fEnd + m_nHandleW));
    update();
}

float QDualSlider::getStartValue() const { return float(fraction(m_fStart)); }

float QDualSlider::getEndValue() const { return float(fraction(m_fEnd)); }

double QDualSlider::startFraction() const { return fraction(m_fStart); }

double QDualSlider::endFraction() const { return fraction(m_fEnd); }

float QDualSlider::getValue() const
{
    // Measured against the width less one handle width, or the whole width when there is no start
    // handle; the result is 0 when that span is not positive.
    const int span = m_pStartBtn ? width() - m_nHandleW : width();
    return span > 0 ? float(m_fStart * 100.0 / span) : 0.0f;
}

void QDualSlider::SetBtnFocus(QMouseEvent*, int)
{
    // sender() tells which handle's mouseDown fired; any other sender clears the start focus.
    if (m_pStartBtn)
        m_bFocusStart = sender() == m_pStartBtn;
}

int QDualSlider::pointerX(QMouseEvent* event) const
{
    // Worked from the screen position, so events forwarded by the child handles give the same
    // widget-local x as the slider's own.
    return int(std::lround(event->screenPos().x())) - mapToGlobal(QPoint(0, 0)).x();
}

// A press or drag on the track moves the handle focused last: the pointer
// becomes the start handle's right edge or the end handle's left edge.
void QDualSlider::trackPointer(int px, bool drag)
{
    if (!m_pStartBtn || !m_pEndBtn)
        return;
    syncTrack();
    const int hw = m_nHandleW;
    const int w = width();
    if (m_bFocusStart) {
        const int ex = m_pEndBtn->x();
        // Example with a 12-pixel handle and the end handle at x 162: px 5 gives start 0, px 170
        // pins the start at 150, and px 60 puts it at x 48.
        if (px < hw) {
            m_fStart = 0.0f;
            moveStart(0);
        } else if (px > ex - hw) {
            m_fStart = float(ex - hw);
            moveStart(ex - hw);
            if (drag)
                qCDebug(lcWidgets) << "start against end" << w << ex;
        } else {
            m_fStart = float(px - hw);
            moveStart(px - hw);
        }
        repaint();
        const double f = fraction(m_fStart);
        emit sendProgressValue(f);
        qCDebug(lcWidgets) << "start" << f;
    } else {
        // sr is the start handle's last column; a pointer left of it puts the end handle at sr.
        const int sr = m_pStartBtn->x() + hw - 1;
        if (px < sr) {
            m_fEnd = float(sr + 1 - hw);
            moveEnd(sr);
        } else if (px + hw > w) {
            m_fEnd = float(usableTrack());
            moveEnd(w - hw);
        } else {
            m_fEnd = float(px - hw);
            moveEnd(px);
        }
        repaint();
        const double f = fraction(m_fEnd);
        emit sendEndProgressValue(f);
        qCDebug(lcWidgets) << "end" << f;
    }
}

void QDualSlider::mousePressEvent(QMouseEvent* event)
{
    if (m_bPull)
        trackPointer(pointerX(event), false);
    QWidget::mousePressEvent(event);
}

void QDualSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Drags on the track count only while a button is held and the start handle reports getMove.
    if (m_bPull && event->buttons() != Qt::NoButton && m_pStartBtn && m_pStartBtn->getMove())
        trackPointer(pointerX(event), true);
    QWidget::mouseMoveEvent(event);
}

void QDualSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pStartBtn)
        m_pStartBtn->setStateNormal();
    QWidget::mouseReleaseEvent(event);
}

void QDualSlider::btnMouseMove(QMouseEvent* e, int x)
{
    if (!m_bPull || !m_pStartBtn || !m_pEndBtn)
        return;
    syncTrack();
    const int hw = m_nHandleW;
    const int ex = m_pEndBtn->x();
    // s is the handle's new left edge: the pointer less the x the signal carries. It snaps to 0
    // within half a handle width of the left, and it stops one handle width short of the end
    // handle.
    const int s = pointerX(e) - x;
    if (s >= hw / 2 && s + hw <= ex) {
        m_fStart = float(s);
        moveStart(s);
    } else if (s <= hw / 2) {
        m_fStart = 0.0f;
        moveStart(0);
    } else {
        m_fStart = float(ex - hw);
        moveStart(ex - hw);
    }
    repaint();
    emit sendProgressValue(fraction(m_fStart));
}

void QDualSlider::btnEndMouseMove(QMouseEvent* e, int x)
{
    if (!m_bPull || !m_pStartBtn || !m_pEndBtn)
        return;
    syncTrack();
    const int hw = m_nHandleW;
    const int w = width();
    const int sr = m_pStartBtn->x() + hw - 1;
    // s must stay right of the start handle's last column and leave a full handle inside the
    // widget; otherwise it is pinned to either bound.
    const int s = pointerX(e) - x;
    if (s > sr && s + hw < w) {
        m_fEnd = float(s - hw);
        moveEnd(s);
    } else if (s > sr) {
        m_fEnd = float(usableTrack());
        moveEnd(w - hw);
    } else {
        m_fEnd = float(sr + 1 - hw);
        moveEnd(sr);
    }
    const double f = fraction(m_fEnd);
    qCDebug(lcWidgets) << "end handle" << f;
    emit sendEndProgressValue(f);
    repaint();
}

void QDualSlider::enterEvent(QEvent* event)
{
    if (m_bPull) {
        setCursor(Qt::PointingHandCursor);
        if (m_bHideHandle && m_pStartBtn)
            m_pStartBtn->show();
    }
    QWidget::enterEvent(event);
}

void QDualSlider::leaveEvent(QEvent* event)
{
    if (m_bHideHandle && m_pStartBtn)
        m_pStartBtn->hide();
    QWidget::leaveEvent(event);
}

void QDualSlider::paintEvent(QPaintEvent*)
{
    // Synced before drawing, so the handles and the fill match the current width.
    syncTrack();
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int hw = m_nHandleW;
    const int hb = m_nBottomHeight;
    const int y0 = (h - hb) / 2;
    if (!m_bRounded) {
        // The bottom picture is stretched between the two half-handle margins, and the top one
        // covers m_fStart pixels from the left.
        painter.drawPixmap(QRect(hw / 2, y0, w - hw, hb), m_bottomImage, m_bottomImage.rect());
        painter.drawPixmap(QRect(hw / 2, y0, int(m_fStart), hb), m_topImage, m_topImage.rect());
    } else {
        const int l = m_nCapLength;
        const int bw = m_bottomImage.width();
        // Rounded mode draws the bottom picture in three parts: a left cap and a right cap of
        // m_nCapLength columns at their own scale, and a stretched middle, so the caps keep their
        // shape at any width.
        painter.drawPixmap(QRect(hw / 2, y0, l, hb), m_bottomImage, QRect(0, 0, l + 1, hb + 1));
        painter.drawPixmap(QRect(w - l - hw / 2, y0, l, hb), m_bottomImage, QRect(bw - l, 0, l + 1, hb + 1));
        painter.drawPixmap(QRect(hw / 2 + l, y0, w - 2 * l - hw + 1, hb), m_bottomImage,
                           QRect(l, 0, bw - 2 * l + 1, hb + 1));
        if (m_pStartBtn && m_pEndBtn) {
            // One column of the fill stretched from the start handle's last
            // column to the end handle.
            const int sr = m_pStartBtn->x() + hw - 1;
            const int ex = m_pEndBtn->x();
            // The fill is drawn only when the end handle lies right of the start handle's last
            // column.
            if (ex > sr)
                painter.drawPixmap(QRect(sr, y0 + 1, ex - sr, hb), m_topImage, QRect(10, 0, 1, hb + 1));
        }
    }
    if (m_bShowValue)
        painter.drawText(QPoint(w / 2, 11), QString("%1%").arg(int(m_fShownValue)));
}

// Owners size the slider after its pictures are set; the handles keep their
// fractions of the track.
void QDualSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Synced after the base handler, so usableTrack reads the new width.
    syncTrack();
}
