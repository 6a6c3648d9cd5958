// The editor's playback controls and trim actions: pause, the time and
// redraw ticks, seeking from the sliders, frame steps, play section, trim,
// sound, and which widgets each tool tab shows.
#include "QVideoEditDlg.h"

#include "EnginePlayer.h"
#include "LogCategories.h"
#include "QCropOperateDlg.h"
#include "QDualSlider.h"
#include "QIAppUtil.h"
#include "QSubtitleOperateDlg.h"
#include "QTrimOperatedlgDlg.h"
#include "QWatermarkOperateDlg.h"
#include "ShowMessage.h"
#include "VideoImageWindow.h"
#include "editing/TrimRange.h"
#include "qSliderCtrl.h"

#include <QAction>
#include <QTimer>

#include <algorithm>
#include <utility>

// The trim track and the connections of the playback controls, the trim
// panel, the previews' mouse and the snapshot button and menu.
void QVideoEditDlg::InitTrimAndSnapshot()
{
    const QString res = QIAppUtil::getResourcePath() + "/image/VideoEditDlg/";
    // The old position and width are read before the images are set, so the slider can be put back
    // in place with its current height.
    const QRect place = m_TrimDSlider->geometry();
    m_TrimDSlider->setBottomImage(res + "TrimDSlider_rste.png");
    m_TrimDSlider->setTopImage(res + "play_trake_rate.png");
    m_TrimDSlider->setStartBtnImage(res + "btn_start_slider.png");
    m_TrimDSlider->setEndBtnImage(res + "btn_end_slider.png");
    m_TrimDSlider->setCircle(true);
    m_TrimDSlider->setCircleLenght(10);
    m_TrimDSlider->setGeometry(place.x(), place.y(), place.width(), m_TrimDSlider->height());
    // The trim track is visible only on the trim tab.
    if (m_editType != EditType_Trim)
        m_TrimDSlider->hide();

    connect(m_btnPause, &QPushButton::clicked, this, &QVideoEditDlg::OnBtnPause);
    connect(m_btnSoundOpen, &QPushButton::clicked, this, &QVideoEditDlg::OnBtnSoundOpen);
    connect(m_btnSoundClose, &QPushButton::clicked, this, &QVideoEditDlg::OnBtnSoundClose);
    connect(m_btnEdit, &QPushButton::clicked, this, &QVideoEditDlg::OnBtnEdit);
    connect(m_soundSlider, &qSliderCtrl::sendProgressValue, this, &QVideoEditDlg::SoundValueChange);
    connect(m_playSlider, &qSliderCtrl::sendProgressValue, this, &QVideoEditDlg::PlayProValueChange);
    connect(m_timeTimer, &QTimer::timeout, this, &QVideoEditDlg::UpdateTime);
    // Position reports drive showTick, step reports drive showStep, and the end of the file drives
    // stopAtEnd.
    connect(m_engine, &EnginePlayer::position, this, &QVideoEditDlg::showTick);
    connect(m_engine, &EnginePlayer::stepped, this, [this](uint64_t t, int direction) {
        qCDebug(lcEditor) << (direction < 0 ? "OnPreviousStep()------" : "OnNextStep()------") << t;
        showStep(t);
    });
    connect(m_engine, &EnginePlayer::ended, this, [this] {
        qCDebug(lcEditor) << "paly__finish---";
        stopAtEnd();
    });
    // The screen timer redraws the current frame while playback is paused or stopped. OnBtnPause
    // and stopAtEnd start it at 50 ms.
    connect(m_screenTimer, &QTimer::timeout, this, &QVideoEditDlg::UpdataScreen);
    connect(m_videoPreviewWidget, &VideoImageWindow::emitMouseMove, this, &QVideoEditDlg::mouseMoveFormVideo);
    connect(m_videoPreviewWidget, &VideoImageWindow::emitMouseDown, this, &QVideoEditDlg::mouseDownFormVideo);
    connect(m_videoPreviewWidget, &VideoImageWindow::emitMouseUp, this, &QVideoEditDlg::mouseUpFormVideo);
    connect(m_videoOrignalWidget, &VideoImageWindow::emitMouseMove, this, &QVideoEditDlg::mouseCropMoveVideo);
    connect(m_videoOrignalWidget, &VideoImageWindow::emitMouseDown, this, &QVideoEditDlg::mouseCropDownVideo);
    connect(m_videoOrignalWidget, &VideoImageWindow::emitMouseUp, this, &QVideoEditDlg::mouseCropUpVideo);
    connect(m_trimPanel, &QTrimOperatedlgDlg::OnPreviousBtn, this, &QVideoEditDlg::OnPreviousStep);
    connect(m_trimPanel, &QTrimOperatedlgDlg::OnNextBtn, this, &QVideoEditDlg::OnNextStep);
    connect(m_trimPanel, &QTrimOperatedlgDlg::OnPlayBtn, this, &QVideoEditDlg::PlaySection);
    connect(m_trimPanel, &QTrimOperatedlgDlg::OnTrimBtn, this, &QVideoEditDlg::OnTrimVideo);
    connect(m_trimPanel, &QTrimOperatedlgDlg::OnResetTrim, this, &QVideoEditDlg::ResetTrimTime);
    connect(m_TrimDSlider, &QDualSlider::sendProgressValue, this, &QVideoEditDlg::setTrimStartValue);
    connect(m_TrimDSlider, &QDualSlider::sendEndProgressValue, this, &QVideoEditDlg::setTrimEndValue);
    connect(m_btnSnapshot, &QPushButton::clicked, this, &QVideoEditDlg::OnScreenshots);
    connect(m_btnSnapshotMenu, &QPushButton::clicked, this, &QVideoEditDlg::OnShowMenu);
    connect(m_openFolderAction, &QAction::triggered, this, &QVideoEditDlg::OpenImgPath);
    connect(m_settingsAction, &QAction::triggered, this, &QVideoEditDlg::ShowPathSettingDlg);
}

// Trim times are in µs. With no player and no trim end the answer is 0. Otherwise TrimRange::span
// works out the length from the trim start and end and the player's duration, using a duration of
// 0 when there is no player.
uint64_t QVideoEditDlg::getPlayLen()
{
    if (!m_engine->isCreated() && m_state.trimEnd() == 0)
        return 0;
    return TrimRange::span(m_state.trimStart(), m_state.trimEnd(),
                           m_engine->isCreated() ? m_engine->duration() : 0);
}

void QVideoEditDlg::OnBtnPause()
{
    if (!m_engine->isCreated())
        return;
    // If the pause fails, the buttons and timers stay as they are.
    if (!m_engine->pause()) {
        qCDebug(lcEditor) << "error :---------Pause Fail--------";
        return;
    }
    // While paused, the time ticks stop and the frame is redrawn every 50 ms instead.
    m_screenTimer->start(50);
    m_timeTimer->stop();
    m_btnPlay->show();
    m_btnPause->hide();
}

void QVideoEditDlg::stopAtEnd()
{
    // The time display and the play slider both go back to 0, and the play button shows again.
    m_engine->stop();
    m_timeTimer->stop();
    m_btnPlay->show();
    m_btnPause->hide();
    ShowTime(0);
    m_screenTimer->start(50);
    m_playSlider->setValue(0);
}

void QVideoEditDlg::UpdateTime()
{
    if (!m_engine->isCreated())
        return;
    // A trim end of 0 means no end is set. For example, with an end of 5,000,000 µs and a play
    // time of 5,000,040 µs, playback stops here.
    if (m_state.trimEnd() != 0 && m_engine->playTime() > m_state.trimEnd()) {
        stopAtEnd();
        return;
    }
    // The answer comes back as the end (stopAtEnd()) or showTick().
    m_engine->poll();
}

void QVideoEditDlg::showTick(uint64_t time)
{
    // TrimRange::tick may give nothing back, and then nothing is updated. The slider moves only
    // when a percent comes with the tick.
    const auto tick = TrimRange::tick(time, m_state.trimStart(), m_state.trimEnd(), m_engine->duration());
    if (!tick)
        return;
    if (tick->hasPercent)
        m_playSlider->setValue(float(tick->percent));
    ShowTime(tick->relMs);
}

void QVideoEditDlg::UpdataScreen()
{
    // Redrawing needs a player with video that has not reached its end.
    if (m_engine->isCreated() && m_engine->hasVideo() && !m_engine->isCompleted())
        m_engine->showFrame();
}

// x is a fraction of the trim span. For example, x 0.25 of 8,000,000 µs seeks to a quarter of the
// way in and shows 2000 ms. While the file is still opening, the request is only stored.
void QVideoEditDlg::PlayProValueChange(double x)
{
    if (!m_engine->isCreated() || keepAsked(Asked::PlaySlider, x))
        return;
    const uint64_t span = getPlayLen();
    m_engine->seek(TrimRange::seekTarget(m_state.trimStart(), span, x));
    ShowTime(uint64_t(x * double(span) / 1000));
}

// While the file is opening, the play slider follows the handle at once, but the seek is put off.
void QVideoEditDlg::seekToTrimHandle(double x)
{
    if (!m_engine->isCreated())
        return;
    if (keepAsked(Asked::TrimHandle, x)) {
        m_playSlider->setValue(float(100 * x));
        return;
    }
    const uint64_t span = getPlayLen();
    m_engine->seek(TrimRange::seekTarget(m_state.trimStart(), span, x));
    m_playSlider->setValue(float(100 * x));
    ShowTime(uint64_t(x * double(span) / 1000));
}

// This returns false unless the file is opening. Otherwise it records the request, and a later
// request replaces an earlier one, so only the latest is kept.
bool QVideoEditDlg::keepAsked(Asked asked, double x)
{
    if (!m_load.isOpening())
        return false;
    m_asked = asked;
    m_askedFraction = x;
    return true;
}

void QVideoEditDlg::seekWhereAsked()
{
    // Clearing the request before acting on it means each stored request runs at most once.
    const Asked asked = std::exchange(m_asked, Asked::None);
    if (asked == Asked::None)
        return;
    // For a trim-handle request, the focused handle's current fraction is read rather than the
    // stored x, so the seek goes where the handle stands now.
    const double x = asked == Asked::PlaySlider ? m_askedFraction
        : m_TrimDSlider->GetFocusInStartBtn()   ? m_TrimDSlider->startFraction()
                                                : m_TrimDSlider->endFraction();
    const uint64_t span = getPlayLen();
    m_engine->seek(TrimRange::seekTarget(m_state.trimStart(), span, x));
    m_playSlider->setValue(float(100 * x));
    ShowTime(uint64_t(x * double(span) / 1000));
}

void QVideoEditDlg::setTrimStartValue(double x) { seekToTrimHandle(x); }

void QVideoEditDlg::setTrimEndValue(double x) { seekToTrimHandle(x); }

void QVideoEditDlg::frameStep(int direction)
{
    if (!m_engine->isCreated())
        return;
    OnBtnPause();
    // The slider's percent is rounded to a whole number, so 39.6 becomes 40. This lets the
    // comparison below ignore tiny differences.
    const int p = int(m_playSlider->getValue() + 0.5);
    const double s = m_TrimDSlider->startFraction();
    const double e = m_TrimDSlider->endFraction();
    const bool onStart = m_TrimDSlider->GetFocusInStartBtn();
    // With the handles together the focused one cannot step past the other.
    if (s == e && ((direction < 0 && !onStart) || (direction > 0 && onStart)))
        return;
    const double f = onStart ? s : e;
    const uint64_t span = getPlayLen();
    // A seek happens only when the focused handle, rounded the same way, is away from the player.
    // For example, a handle at 0.403 gives 40, which equals p 40, so the step goes on from where
    // the player stands.
    if (int(f * 100 + 0.5) != p) {
        m_engine->seek(TrimRange::seekTarget(m_state.trimStart(), span, f));
        // From now on the player stands at the handle: a press that comes
        // before this step's answer steps on from there instead of going
        // back to the handle, which would lose this step.
        m_playSlider->setValue(float(f * 100));
    }
    // The picture comes from the worker; showStep() follows with its time.
    m_engine->frameStep(direction);
}

void QVideoEditDlg::showStep(uint64_t t)
{
    const uint64_t span = getPlayLen();
    // A time of 0, or an empty span, is ignored.
    if (t == 0 || span == 0)
        return;
    // A step never leaves the trim range: one frame before its start goes
    // back to the start, past its end back to the end.
    const uint64_t last = m_state.trimStart() + span;
    // For example, with a trim start of 2,000,000 µs and a span of 3,000,000 µs, the last allowed
    // time is 5,000,000 µs. A step to 5,040,000 µs is pulled back there, giving r 3,000,000, 100 %
    // and 3000 ms.
    if (t < m_state.trimStart() || t > last) {
        t = t < m_state.trimStart() ? m_state.trimStart() : last;
        m_engine->seek(t);
    }
    const uint64_t r = t - m_state.trimStart();
    const double percent = double(r) * 100.0 / double(span);
    m_playSlider->setValue(float(percent));
    // The handle keeps the picture's time to the µs, for the trim.
    if (m_TrimDSlider->GetFocusInStartBtn())
        m_TrimDSlider->setStartValue(percent);
    else
        m_TrimDSlider->setEndValue(percent);
    ShowTime(r / 1000);
}

void QVideoEditDlg::OnPreviousStep() { frameStep(-1); }

void QVideoEditDlg::OnNextStep() { frameStep(+1); }

void QVideoEditDlg::PlaySection()
{
    // The player seeks to the start handle first, then plays. OnBtnPlay is called even when no
    // player exists.
    if (m_engine->isCreated())
        m_engine->seek(
            TrimRange::seekTarget(m_state.trimStart(), getPlayLen(), m_TrimDSlider->startFraction()));
    OnBtnPlay();
}

void QVideoEditDlg::OnTrimVideo()
{
    const uint64_t d = m_engine->duration();
    // With no duration known, trimming does nothing.
    if (d == 0)
        return;
    const auto range = TrimRange::apply(m_state.trimStart(), m_state.trimEnd(), d,
                                        m_TrimDSlider->startFraction(), m_TrimDSlider->endFraction());
    // TrimRange::apply gives nothing back when the chosen range is too short. The current trim
    // then stays as it is.
    if (!range) {
        ShowMessage(tr("Trim too short"), QString());
        return;
    }
    qCDebug(lcEditor) << "trim start" << m_state.trimStart() << "->" << range->start;
    qCDebug(lcEditor) << "trim end" << m_state.trimEnd() << "->" << range->end;
    // Playback stops before the new range is stored and the dependent settings are updated.
    OnBtnStop();
    m_state.changeTrim(range->start, range->end);
    TrimChangeSetting();
}

void QVideoEditDlg::ResetTrimTime()
{
    // The whole clip again, wherever the handles stand: no trim end.
    OnBtnStop();
    m_state.changeTrim(0, 0);
    TrimChangeSetting();
}

void QVideoEditDlg::OnBtnSoundOpen()
{
    m_btnSoundOpen->hide();
    m_btnSoundClose->show();
    // The slider's level is kept for restoring, or 100 when it stood at 0, before both the slider
    // and the player are set to 0.
    const float v = m_soundSlider->getValue();
    m_volume = v == 0.0f ? 100.0f : v;
    qCDebug(lcEditor) << "volume kept" << m_volume;
    m_soundSlider->setValue(0);
    if (m_engine->isCreated())
        m_engine->setVolume(0);
}

void QVideoEditDlg::OnBtnSoundClose()
{
    m_btnSoundOpen->show();
    m_btnSoundClose->hide();
    // A kept level of 0 would restore silence, so 100 is used instead.
    if (m_volume == 0.0f)
        m_volume = 100.0f;
    qCDebug(lcEditor) << "volume back" << m_volume;
    m_soundSlider->setValue(m_volume);
    if (m_engine->isCreated())
        m_engine->setVolume(int(m_volume));
}

void QVideoEditDlg::SoundValueChange(double x)
{
    // x is a fraction, and the volume is 100 times it, cut to a whole number for the player. For
    // example, 0.555 becomes 55. The two buttons show whether x is above 0.
    m_volume = float(100 * x);
    m_btnSoundOpen->setVisible(x > 0);
    m_btnSoundClose->setVisible(!(x > 0));
    if (m_engine->isCreated())
        m_engine->setVolume(int(m_volume));
}

void QVideoEditDlg::setPreviewDlg(bool preview)
{
    // Preview mode hides the tool panels, the trim track, the tab buttons and OK and Cancel, and
    // shows the edit button and the name. The effect button is hidden in both modes.
    m_previewMode = preview;
    for (QWidget* w : {static_cast<QWidget*>(m_trimPanel), static_cast<QWidget*>(m_cropPanel),
                       static_cast<QWidget*>(m_watermarkPanel), static_cast<QWidget*>(m_subtitlePanel),
                       static_cast<QWidget*>(m_TrimDSlider), static_cast<QWidget*>(m_btnTrim),
                       static_cast<QWidget*>(m_btnCrop), static_cast<QWidget*>(m_btnWatermark),
                       static_cast<QWidget*>(m_btnSubtitle), static_cast<QWidget*>(m_btnOk),
                       static_cast<QWidget*>(m_btnCancel)})
        w->setVisible(!preview);
    m_btnEffect->hide();
    m_btnEdit->setVisible(preview);
    m_labName->setVisible(preview);
    // In preview mode, the crop type is chosen with its panel hidden and the crop border turned
    // off in the player. Leaving preview mode selects the trim tab.
    if (preview) {
        setEditType(EditType_Crop);
        m_cropPanel->hide();
        m_cropBorder = false;
        m_engine->setCropBorder(false);
    } else {
        selectTab(m_btnTrim, EditType_Trim);
        IsNoVideoSet();
    }
}

void QVideoEditDlg::OnBtnEdit() { setPreviewDlg(false); }

void QVideoEditDlg::setTypeCtrlShow(bool show)
{
    // The four tool panels and the trim track are shown or hidden together.
    for (QWidget* w : {static_cast<QWidget*>(m_trimPanel), static_cast<QWidget*>(m_cropPanel),
                       static_cast<QWidget*>(m_watermarkPanel), static_cast<QWidget*>(m_subtitlePanel),
                       static_cast<QWidget*>(m_TrimDSlider)})
        w->setVisible(show);
}

void QVideoEditDlg::setTypeBtnShow(bool show)
{
    for (QWidget* w : {m_btnTrim, m_btnCrop, m_btnWatermark, m_btnSubtitle})
        w->setVisible(show);
    // The effect button stays hidden even when the tab buttons are shown.
    m_btnEffect->hide();
}

void QVideoEditDlg::setCropVeiwDlg(bool on)
{
    // With crop on, the original and the output are shown side by side at 385 by 255. With crop
    // off, only the output is shown, 520 wide, starting at x 140.
    if (on) {
        m_videoOrignalWidget->setGeometry(10, 80, 385, 255);
        m_videoPreviewWidget->setGeometry(405, 80, 385, 255);
        m_videoOrignalWidget->show();
        m_labOriginal->show();
        m_labOutput->show();
    } else {
        m_labOriginal->hide();
        m_labOutput->hide();
        m_videoOrignalWidget->hide();
        m_videoPreviewWidget->setGeometry(140, 80, 520, 255);
    }
    // The picture inside each preview window is then fitted to its new size.
    ResizeVideoWindow();
}

void QVideoEditDlg::OnInitpreviewTime(uint64_t, uint64_t) {}

void QVideoEditDlg::OnClose() {}

void QVideoEditDlg::OnClickeAspectRadio() { radRatioTypeChange(); }
