// The editor window: loading a clip, its programs and streams, the time
// label, play and stop, the trim range and the stream choice.
#include "QVideoEditDlg.h"

#include "EnginePlayer.h"
#include "LogCategories.h"
#include "QDualSlider.h"
#include "QIAppUtil.h"
#include "QImageButton.h"
#include "QSubtitleOperateDlg.h"
#include "QVideoShowWidget.h"
#include "UserInput.h"
#include "VideoImageWindow.h"
#include "editing/TrimRange.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace {

QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// "A1(title)[lang]": prefix with the 1-based number, the title in
// parentheses, the language in brackets when there is one.
QString streamEntry(const char* prefix, int number, const QString& title, const QString& language)
{
    QString entry = QString::fromLatin1(prefix).arg(number) + title + QLatin1Char(')');
    if (!language.isEmpty())
        entry += QStringLiteral("[%1]").arg(language);
    return entry;
}

} // namespace

bool QVideoEditDlg::SetVideoFile(QString path, unsigned width, unsigned height)
{
    if (!m_engine->isCreated())
        return false;
    dropOpening();
    if (!m_engine->isCompleted())
        m_engine->stop();
    m_playSlider->setEnabledPull(true);
    if (!m_engine->open(path, width, height)) {
        showOpenFailed();
        return false;
    }
    clipOpened(path, std::nullopt);
    return true;
}

bool QVideoEditDlg::OpenVideoFile(QString path, unsigned width, unsigned height, HandIn handIn)
{
    if (!m_engine->isCreated())
        return false;
    dropOpening();
    m_engine->cancelOpen();
    m_engine->close();
    m_playSlider->setEnabledPull(true);
    m_previewOnShow = false;
    const quint64 generation = m_load.start(path);
    m_handIn = std::move(handIn);
    setOpening(true);
    // The first audio stream, which the clip's lists choose when it has
    // sound, is chosen before the open: the file is read for it once.
    m_engine->setAudioStream(0);
    m_engine->openInBackground(path, width, height);
    // While the clip opens, the window and its previews' drawing surfaces
    // are made, a turn of the event loop apart, so that the show has less
    // to do in one go and the window answers in between.
    if (!isVisible())
        prepareSurfaces(0);
    // The reader goes to the worker and comes back with the facts; one
    // whose editor has gone, or that a newer open replaced, is let go.
    const InfoHandle info = m_info ? std::exchange(m_info, nullptr) : Info_Create(-1);
    m_openingInfo = info;
    QThreadPool::globalInstance()->start(
        [self = QPointer<QVideoEditDlg>(this), generation, info, file = path.toUtf8()] {
            const bool opened = Info_Open(info, file.constData()) != 0;
            QMetaObject::invokeMethod(
                qApp,
                [self, generation, info, opened] {
                    if (self && self->m_load.isCurrent(generation)) {
                        self->infoAnswered(generation, info, opened);
                        return;
                    }
                    Info_Close(info);
                    Info_Release(info);
                },
                Qt::QueuedConnection);
        });
    return true;
}

void QVideoEditDlg::prepareSurfaces(int step)
{
    // One context made a step: on a busy machine each holds the GUI thread
    // for a while, and a step's wait is what the window shows.
    constexpr int kSteps = 3;
    if (step >= kSteps)
        return;
    QTimer::singleShot(step == 0 ? 0 : 20, this, [this, step] {
        if (isVisible())
            return;
        QVideoShowWidget* original = m_videoOrignalWidget->videoView();
        switch (step) {
        case 0:
            winId();
            break;
        case 1:
            original->prepareSurface();
            break;
        default:
            m_videoPreviewWidget->videoView()->prepareSurface();
            break;
        }
        prepareSurfaces(step + 1);
    });
}

void QVideoEditDlg::playerAnswered(bool opened)
{
    // The hidden editor's opens (SetVideoFile) answer too: not this one's.
    finishOpening(m_load.playerAnswered(opened));
}

void QVideoEditDlg::infoAnswered(quint64 generation, InfoHandle info, bool opened)
{
    m_openingInfo = nullptr;
    if (m_info) {
        Info_Close(m_info);
        Info_Release(m_info);
    }
    m_info = info;
    finishOpening(m_load.infoAnswered(generation, opened));
}

void QVideoEditDlg::finishOpening(EditorOpen::Outcome outcome)
{
    if (outcome == EditorOpen::Outcome::Waiting)
        return;
    setOpening(false);
    HandIn handIn = std::exchange(m_handIn, {});
    if (outcome == EditorOpen::Outcome::Failed) {
        m_asked = Asked::None;
        showOpenFailed();
        emit openFinished(false);
        return;
    }
    // The caller's records come in on openFinished(), before playback asks
    // for the first picture; an editor not shown yet starts it as it shows.
    // Whatever the records ask of the player (the trim's seek) runs on its
    // worker before the play asked for after them.
    const bool shown = isVisible();
    m_previewOnShow = true;
    clipOpened(m_load.path(), m_load.infoOpened());
    if (shown) {
        m_previewOnShow = false;
        startPreview();
    }
    const QPointer<QVideoEditDlg> self(this);
    if (handIn)
        handIn(*this);
    if (!self)
        return;
    // Where a slider was set while the clip opened, after the records'
    // seek and before the play.
    seekWhereAsked();
    emit openFinished(true);
    if (!self)
        return;
    if (shown && !m_load.isOpening() && isVisible())
        OnBtnPlay();
}

void QVideoEditDlg::dropOpening()
{
    m_load.drop();
    m_handIn = nullptr;
    m_asked = Asked::None;
    // The reader's worker lets its handle go when it answers; until then
    // it is told to stop reading.
    if (m_openingInfo)
        Info_CancelOpen(std::exchange(m_openingInfo, nullptr));
    setOpening(false);
    if (!m_info)
        m_info = Info_Create(-1);
}

void QVideoEditDlg::done(int result)
{
    if (m_load.isOpening()) {
        dropOpening();
        m_engine->cancelOpen();
        m_engine->close();
    }
    QImageDialog::done(result);
}

void QVideoEditDlg::setOpening(bool on)
{
    if (on == m_waitShown)
        return;
    m_waitShown = on;
    m_shownWhileOpening.clear();
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

bool QVideoEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_waitShown && watched->isWidgetType() && refusedWhileOpening(static_cast<QWidget*>(watched), event))
        return true;
    return QImageDialog::eventFilter(watched, event);
}

bool QVideoEditDlg::refusedWhileOpening(QWidget* target, QEvent* event)
{
    QWidget* window = target->window();
    if (event->type() == QEvent::Show && target == window && window != this
        && !m_shownWhileOpening.contains(window))
        m_shownWhileOpening.append(window);
    if (!isUserInput(event->type()))
        return false;
    if (window != this) {
        // A window shown meanwhile (the all-done notice, a question, any
        // box) is answered as usual. The others, there when the Edit was
        // asked for, take nothing but Esc, which gives the open up.
        if (m_shownWhileOpening.contains(window))
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            reject();
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // A half-loaded clip may only be left.
        return target != m_btnCancel && target != m_btnClose;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape;
    default:
        return true;
    }
}

void QVideoEditDlg::showOpenFailed()
{
    m_screenTimer->stop();
    m_timeTimer->stop();
    m_btnPlay->show();
    m_btnPause->hide();
    ShowTime(0);
    m_playSlider->setValue(0);
    m_playSlider->setEnabledPull(false);
    m_videoPreviewWidget->hide();
}

void QVideoEditDlg::clipOpened(const QString& path, std::optional<bool> infoOpened)
{
    // A new clip starts from the default picture.
    SetDefaultEditSettings();
    m_videoPath = path;
    ResizeVideoWindow();
    if (!m_previewOnShow)
        startPreview();
    m_engine->setCropBorder(false);
    m_engine->setVolume(int(m_volume));
    // The output frame comes from the first clip and stays.
    const int w = m_engine->videoWidth();
    const int h = m_engine->videoHeight();
    if (m_outputWidth == 0)
        m_outputWidth = w;
    if (m_outputHeight == 0)
        m_outputHeight = h;
    ShowTime(0);
    m_screenTimer->start(50);
    if (!infoOpened) {
        const QByteArray file = path.toUtf8();
        infoOpened = Info_Open(m_info, file.constData()) != 0;
    }
    if (*infoOpened) {
        SetProgram();
        setAudioSubtlCount();
    }
    m_state.changeSubtitleStreams(getSubtlCount());
    selectTab(m_btnTrim, EditType_Trim);
    IsNoVideoSet();
    m_state.changeTrim(0, 0);
    setFileName(path);
    if (!m_previewOnShow)
        OnBtnPlay();
}

void QVideoEditDlg::startPreview()
{
    // Edited frames to the output preview, unedited ones to the source preview.
    m_engine->setFrameView(m_videoPreviewWidget);
    m_engine->setSourceFrameView(m_videoOrignalWidget);
}

void QVideoEditDlg::showEvent(QShowEvent* event)
{
    QImageDialog::showEvent(event);
    if (!m_previewOnShow)
        return;
    m_previewOnShow = false;
    startPreview();
    OnBtnPlay();
}

void QVideoEditDlg::ResizeVideoWindow()
{
    if (!m_engine->isCreated())
        return;
    int w = m_engine->videoWidth();
    int h = m_engine->videoHeight();
    int ax = m_engine->aspectX();
    int ay = m_engine->aspectY();
    // The processed pictures come at the output frame's size, not the
    // source's: the output preview takes their shape.
    int ow = m_engine->outputWidth();
    int oh = m_engine->outputHeight();
    if (m_engine->duration() == 0)
        w = h = ax = ay = ow = oh = 0;
    if (ax != 0 && ay != 0)
        m_videoOrignalWidget->setVideoSize(ax, ay);
    else
        m_videoOrignalWidget->setVideoSize(w, h);
    m_videoPreviewWidget->setVideoSize(ow, oh);
}

void QVideoEditDlg::SetProgram()
{
    if (!m_info)
        return;
    const int count = Info_GetProgrCount(m_info);
    int choice = -1;
    for (int i = 0; i < count; ++i) {
        Info_SetProgrIndex(m_info, i);
        if (choice == -1 && (Info_GetVideoCount(m_info) != 0 || Info_GetAudioCount(m_info) != 0))
            choice = i;
        // Asked for whether or not the debug line is written.
        const QString programName = utf8(Info_GetProgrName(m_info));
        qCDebug(lcEditor) << "program" << i << programName;
    }
    m_programIndex = choice;
    Info_SetProgrIndex(m_info, choice);
}

void QVideoEditDlg::setAudioSubtlCount()
{
    if (!m_info)
        return;
    QStringList audio;
    const int audioCount = Info_GetAudioCount(m_info);
    for (int i = 0; i < audioCount; ++i) {
        Info_SetAudioIndex(m_info, i);
        audio << streamEntry("A%1(", i + 1, utf8(Info_GetAudioTitle(m_info)),
                             utf8(Info_GetAudioLanguage(m_info)));
        qCDebug(lcEditor) << audio.last();
    }
    QStringList subtitles{QStringLiteral("[Disable]")};
    const int subtitleCount = Info_GetSubtlCount(m_info);
    for (int i = 0; i < subtitleCount; ++i) {
        Info_SetSubtlIndex(m_info, i);
        subtitles << streamEntry("S%1(", i + 1, utf8(Info_GetSubtlTitle(m_info)),
                                 utf8(Info_GetSubtlLanguage(m_info)));
    }
    subtitles << QStringLiteral("[CC]");

    if (audioCount > 0) {
        Info_SetAudioIndex(m_info, 0);
        m_subtitlePanel->setAudioCmb(audio, 0);
    }
    if (subtitleCount > 0) {
        Info_SetSubtlIndex(m_info, 0);
        m_subtitlePanel->setSubtlCmb(subtitles, 1);
    } else {
        m_subtitlePanel->setSubtlCmb(subtitles, 0);
    }
    if (audioCount > 0)
        m_engine->setAudioStream(0);
    if (subtitleCount > 0)
        m_engine->setSubtitleStream(0);
}

void QVideoEditDlg::IsNoVideoSet()
{
    if (!m_engine->isCreated() || m_engine->hasVideo() || !m_engine->hasAudio())
        return;
    // A sound-only clip keeps only the Trim tab, and has no picture to snap.
    m_btnCrop->hide();
    m_btnEffect->hide();
    m_btnWatermark->hide();
    m_btnSubtitle->hide();
    m_btnSnapshot->setEnabled(false);
}

void QVideoEditDlg::setFileName(QString path)
{
    const QFileInfo info(path);
    m_labName->setText(info.exists() ? info.fileName() : tr("Unkown"));
}

QString QVideoEditDlg::timeText(uint64_t ms)
{
    // A day or more has no time of day: the text stays empty.
    return getTime(ms * 1000);
}

void QVideoEditDlg::ShowTime(uint64_t ms)
{
    uint64_t total = 0;
    if (m_state.trimEnd() != 0)
        total = (m_state.trimEnd() - m_state.trimStart()) / 1000;
    else if (m_engine->isCreated())
        total = m_engine->duration() / 1000;
    QString text = timeText(ms);
    if (total != 0)
        text += QStringLiteral(" / ") + timeText(total);
    m_labPlayTime->setText(text);
}

void QVideoEditDlg::OnBtnPlay()
{
    if (!m_engine->isCreated())
        return;
    if (!m_engine->hasVideo() && !m_engine->hasAudio()) {
        m_btnPlay->show();
        m_btnPause->hide();
        ShowTime(0);
        return;
    }
    // With a trim set playback starts inside it; after a stop the engine
    // stands at 0, before the trim start.
    if (m_state.trimEnd() != 0) {
        const uint64_t t = m_engine->playTime();
        if (t < m_state.trimStart() || t >= m_state.trimEnd())
            m_engine->seek(m_state.trimStart());
    }
    if (!m_engine->play()) {
        qCDebug(lcEditor) << "error :---------Play Fail--------";
        return;
    }
    m_videoPreviewWidget->show();
    m_btnPlay->hide();
    m_btnPause->show();
    m_screenTimer->stop();
    m_timeTimer->start(100);
    m_playSlider->setEnabledPull(true);
    const uint64_t playTime = m_engine->playTime();
    qCDebug(lcEditor) << "play time" << playTime;
}

void QVideoEditDlg::OnBtnStop()
{
    if (!m_engine->isCreated())
        return;
    m_engine->stop();
    m_screenTimer->start(50);
    m_timeTimer->stop();
    m_btnPlay->show();
    m_btnPause->hide();
    ShowTime(0);
    m_playSlider->setValue(0);
}

void QVideoEditDlg::VideoFinished()
{
    m_btnPlay->show();
    m_btnPause->hide();
    ShowTime(0);
}

void QVideoEditDlg::SetTrimTime(uint64_t start, uint64_t end, bool reset)
{
    m_state.changeTrim(start, end);
    if (reset)
        TrimChangeSetting();
}

void QVideoEditDlg::TrimChangeSetting()
{
    ShowTime(0);
    m_TrimDSlider->setStartValue(0);
    m_TrimDSlider->setEndValue(100);
    m_playSlider->setValue(0);
    const uint64_t start =
        TrimRange::seekTarget(m_state.trimStart(), getPlayLen(), m_TrimDSlider->startFraction());
    // A clip just opened, or stopped, stands on its first picture: a seek
    // there again would only hold up what is asked next, a drag right
    // after the window shows (a 4K clip's took seconds).
    if (start != 0 || m_engine->playTime() != 0)
        m_engine->seek(start);
}

// ---- Stream choice ------------------------------------------------------------------

void QVideoEditDlg::OnSelChangeAudio(int index)
{
    if (Info_SetAudioIndex(m_info, index) == 1)
        m_engine->setAudioStream(index);
}

void QVideoEditDlg::OnSelChangeSubtl(int index)
{
    const auto n = uint32_t(Info_GetSubtlCount(m_info));
    const auto i = uint32_t(index);
    bool done = false;
    if (i <= n) {
        done = Info_SetSubtlIndex(m_info, index - 1) == 1;
        if (done)
            m_engine->setSubtitleStream(index - 1);
    } else if (i == n + 1) {
        done = Info_EnableClosedCaption(m_info, 1) == 1;
        if (done)
            m_engine->enableClosedCaption(true);
    } else if (Info_SetSubtlIndex(m_info, -1) == 1) {
        m_engine->setSubtitleFile(m_subtitlePanel->getSubtlPath());
        done = true;
    }
    // A new source takes the style again.
    if (done)
        sendSubtitleStyle();
}
