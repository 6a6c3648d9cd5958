// The editor's playback, trim, tabs, drag handles and snapshots, with the
// recording engine on the offscreen platform.
#include "QCropOperateDlg.h"
#include "QDualSlider.h"
#include "QIAppUtil.h"
#include "QMessOpacityDlg.h"
#include "QSliderCtrlBtn.h"
#include "QTrimOperatedlgDlg.h"
#include "QVideoEditDlg.h"
#include "QWatermarkOperateDlg.h"
#include "VideoImageWindow.h"
#include "editing/QVideoSettingXml.h"
#include "files/DataFile.h"
#include "qSliderCtrl.h"

#include <orvalta_fake_control.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include "../Waits.h"
#include "SettleWorker.h"
#include <memory>

namespace {

// The key under which openEditor registers the fake media facts and which it passes to
// SetVideoFile.
const char* kClip = "/clips/twenty.mov";

// Runs settle() first, so calls made on worker threads are recorded before the log is read. It
// then returns what orvfake::calls gives for prefix as QStrings, in the form "Player_Seek(P1,
// 5000000)".
QStringList calls(const char* prefix)
{
    settle();
    QStringList out;
    for (const std::string& line : orvfake::calls(prefix))
        out << QString::fromStdString(line);
    return out;
}

// Answers every message box that comes up while act runs; their texts.
QStringList answerMessages(const std::function<void()>& act)
{
    // The same nested-loop timer as in the panel tests, but every box's text is kept in order, so
    // a test can require exactly one box with one text.
    QStringList texts;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->accept();
        }
    });
    timer.start();
    act();
    return texts;
}

// The event is sent synchronously to w. A move reports NoButton as its own button and the held
// buttons separately, while press and release report the left button. The global position comes
// from mapToGlobal.
void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A press, button-held moves in steps and a release on a surface.
void drag(QWidget* w, QPoint from, QPoint to)
{
    // Worked steps: from (0, 0) to (100, 40) the moves pass through (25, 10), (50, 20), (75, 30)
    // and (100, 40), so the last move lands on the release point. The release passes no held
    // buttons because the button is up.
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// QDesktopServices::setUrlHandler calls the slot named "open" with each URL instead of starting
// another program; this class only records the URLs.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// init resets the fake engine before each slot, so recorded calls, players and media facts from
// one test never reach the next.
class TestEditorWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void trimCases();
    void resetRestoresWholeClip_data();
    void resetRestoresWholeClip();
    void frameSteps();
    void everyPressSteps_data();
    void everyPressSteps();
    void playSectionPastEndHandle();
    void playAfterStopStartsAtTrim();
    void timeTickWithoutDuration();
    void muteAndRestore();
    void tabLayouts_data();
    void tabLayouts();
    void dragModes_data();
    void dragModes();
    void topmostSwitching();
    void cropDragKeepsPanScan();
    void snapshotSaved();
    void snapshotMissingFolderAndMenu();
    void captionsAndNoticeFit();

private:
    // The duration is in microseconds; the default is the 20 s clip that most tests trace.
    std::unique_ptr<QVideoEditDlg> openEditor(uint64_t durationUs = 20000000);
};

void TestEditorWindow::init() { orvfake::reset(); }

std::unique_ptr<QVideoEditDlg> TestEditorWindow::openEditor(uint64_t durationUs)
{
    // Registers a 320 x 240 clip of the given length, shows the editor and loads the clip. A
    // failed load gives nullptr, on which each test stops through QVERIFY(ed).
    orvfake::MediaFacts facts;
    facts.durationUs = durationUs;
    facts.width = 320;
    facts.height = 240;
    orvfake::setMedia(kClip, facts);
    auto editor = std::make_unique<QVideoEditDlg>();
    editor->show();
    if (!editor->SetVideoFile(kClip, 0, 0))
        return nullptr;
    return editor;
}

void TestEditorWindow::trimCases()
{
    auto ed = openEditor();
    QVERIFY(ed);
    // The trim track's setters take percent, but its getters report fractions of the range: a full
    // track reads 0 and 1.
    QDualSlider* track = ed->m_TrimDSlider;
    QCOMPARE(track->getStartValue(), 0.0f);
    QCOMPARE(track->getEndValue(), 1.0f);

    // 25-75 % of 20 s, then 50-100 % of that keeps the third quarter
    track->setEndValue(75);
    // Worked: 25 % and 75 % of 20 s give 5 s and 15 s. The handles then span this 10 s section
    // again, the player seeks to 5 s and the label's total reads 10 s.
    track->setStartValue(25);
    orvfake::clearCalls();
    ed->OnTrimVideo();
    QCOMPARE(ed->GetStartTime(), 5000000ull);
    QCOMPARE(ed->GetEndTime(), 15000000ull);
    QCOMPARE(track->getStartValue(), 0.0f);
    QCOMPARE(track->getEndValue(), 1.0f);
    QCOMPARE(ed->m_playSlider->getValue(), 0.0f);
    QVERIFY(calls("Player_Seek(").contains("Player_Seek(P1, 5000000)"));
    QCOMPARE(ed->m_labPlayTime->text(), QString("00:00:00 / 00:00:10"));

    // A start at 50 % of the 5..15 s section is 5 + 0.5 x 10 = 10 s, and the end handle at 100 %
    // keeps 15 s.
    track->setStartValue(50);
    ed->OnTrimVideo();
    QCOMPARE(ed->GetStartTime(), 10000000ull);
    QCOMPARE(ed->GetEndTime(), 15000000ull);

    // handles together: refused, nothing changes
    track->setStartValue(40);
    track->setEndValue(40);
    // Equal handles make a zero-length section, which is refused with one box and leaves the times
    // unchanged.
    const QStringList texts = answerMessages([&] { ed->OnTrimVideo(); });
    QCOMPARE(texts, QStringList{"Trim too short"});
    QCOMPARE(ed->GetStartTime(), 10000000ull);
    QCOMPARE(ed->GetEndTime(), 15000000ull);

    // the panel's Trim and Reset buttons reach the editor
    track->setStartValue(0);
    track->setEndValue(100);
    auto* panel = ed->findChild<QTrimOperatedlgDlg*>();
    QVERIFY(panel);
    // Reset reports both ends as 0, the untrimmed clip. After it, a start at 25 % of the whole 20
    // s gives 5 s again through the panel's Trim button.
    panel->m_btnReset->click();
    QCOMPARE(ed->GetStartTime(), 0ull);
    QCOMPARE(ed->GetEndTime(), 0ull);
    track->setStartValue(25);
    panel->m_btnTrim->click();
    QCOMPARE(ed->GetStartTime(), 5000000ull);
}

void TestEditorWindow::resetRestoresWholeClip_data()
{
    // The rows cover handles moved before any trim and after trimming to 5..15 s, including equal
    // handles, which Trim refuses.
    QTest::addColumn<bool>("trimmedFirst");
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("end");
    QTest::newRow("end handle at 40 %") << false << 0.0f << 40.0f;
    QTest::newRow("both handles inside") << false << 25.0f << 60.0f;
    QTest::newRow("handles together") << false << 50.0f << 50.0f;
    QTest::newRow("after a trim, end at 40 %") << true << 10.0f << 40.0f;
    QTest::newRow("after a trim, handles at the ends") << true << 0.0f << 100.0f;
}

void TestEditorWindow::resetRestoresWholeClip()
{
    QFETCH(bool, trimmedFirst);
    QFETCH(float, start);
    QFETCH(float, end);
    auto ed = openEditor();
    QVERIFY(ed);
    QDualSlider* track = ed->m_TrimDSlider;
    // Trimming first proves that Reset goes back to the whole 20 s, not just to the last trimmed
    // section.
    if (trimmedFirst) {
        track->setEndValue(75);
        track->setStartValue(25);
        ed->OnTrimVideo();
        QCOMPARE(ed->GetEndTime(), 15000000ull);
    }
    track->setEndValue(end);
    track->setStartValue(start);
    ed->trimPanel()->m_btnReset->click();
    QCOMPARE(ed->GetStartTime(), 0ull);
    QCOMPARE(ed->GetEndTime(), 0ull);
    // getPlayLen gives the full 20 s again, and the label's total follows it.
    QCOMPARE(ed->getPlayLen(), 20000000ull);
    QCOMPARE(track->getStartValue(), 0.0f);
    QCOMPARE(track->getEndValue(), 1.0f);
    QCOMPARE(ed->m_labPlayTime->text(), QString("00:00:00 / 00:00:20"));
}

void TestEditorWindow::frameSteps()
{
    auto ed = openEditor();
    QVERIFY(ed);
    QDualSlider* track = ed->m_TrimDSlider;
    track->setEndValue(75);
    track->setStartValue(25);
    ed->OnTrimVideo(); // 5..15 s, handles at 0 and 100 %, focus on start

    // back from the trim start: the start handle stays at the start
    orvfake::clearCalls();
    // From the trim start, a back step still reaches the engine once, but the start handle stays
    // at 0.
    ed->OnPreviousStep();
    QCOMPARE(calls("Player_FrameStep(").size(), 1);
    QCOMPARE(track->getStartValue(), 0.0f);
    QCOMPARE(track->getEndValue(), 1.0f);
    QVERIFY(!ed->m_btnPlay->isHidden()); // paused

    // forward: the start handle follows the frame (40 ms of 10 s) once
    // the worker has stepped
    ed->OnNextStep();
    // The check accepts 0.004 ± 0.003 of the track, that is 0.001 to 0.007.
    settle();
    QVERIFY(qAbs(track->getStartValue() - 0.004f) < 0.003f);

    // handles together: a step that would pass the other handle only pauses
    track->setEndValue(25); // a whole pixel of the 356-pixel track
    track->setStartValue(25);
    QCOMPARE(track->getStartValue(), track->getEndValue());
    orvfake::clearCalls();
    ed->OnNextStep(); // start focused, forward
    QVERIFY(calls("Player_FrameStep(").isEmpty());
    // The refused step still pauses playback once.
    QCOMPARE(calls("Player_Pause(").size(), 1);
    // A click at (2, 2) inside the end handle moves the focus there, so the back step below is
    // tried from the end handle.
    QTest::mouseClick(track->endHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(!track->GetFocusInStartBtn());
    orvfake::clearCalls();
    ed->OnPreviousStep(); // end focused, back
    QVERIFY(calls("Player_FrameStep(").isEmpty());
}

void TestEditorWindow::everyPressSteps_data()
{
    QTest::addColumn<bool>("trimmed"); // to 5..15 s of the 20 s clip
    QTest::addColumn<double>("playhead"); // where the player stands, of the range
    QTest::addColumn<QString>("presses"); // - previous, + next frame
    QTest::addColumn<bool>("answeredEach"); // or all pressed before any answer
    QTest::addColumn<uint64_t>("lands"); // in microseconds, 40 ms frames

    // Worked: frames are 40 ms, so three steps from frame 0 land at 120000 us. From 10 s in, the
    // first press moves the player to the start handle at 0 and still counts as one frame, so ten
    // presses give 400000 us. A back press at the handle stays on frame 0. Trimmed, the handle is
    // at 5 s, so ten frames give 5400000.
    QTest::newRow("at the start handle") << false << 0.0 << "+++" << true << uint64_t(120000);
    QTest::newRow("away from the handle: the move to it is the first step's")
        << false << 0.5 << "+++" << true << uint64_t(120000);
    QTest::newRow("away from the handle, ten fast presses")
        << false << 0.5 << "++++++++++" << false << uint64_t(400000);
    QTest::newRow("back to frame 0 at the handle, then three forward")
        << false << 0.5 << "-+++" << true << uint64_t(120000);
    QTest::newRow("back to frame 0 at the handle, then three forward, fast")
        << false << 0.5 << "-+++" << false << uint64_t(120000);
    QTest::newRow("trimmed, away from the handle, ten fast presses")
        << true << 0.5 << "++++++++++" << false << uint64_t(5400000);
}

// Each press moves one frame, also the one that starts by moving the player
// to the focused trim handle.
void TestEditorWindow::everyPressSteps()
{
    QFETCH(bool, trimmed);
    QFETCH(double, playhead);
    QFETCH(QString, presses);
    QFETCH(bool, answeredEach);
    QFETCH(uint64_t, lands);
    auto ed = openEditor();
    QVERIFY(ed);
    if (trimmed) {
        ed->m_TrimDSlider->setEndValue(75);
        ed->m_TrimDSlider->setStartValue(25);
        ed->OnTrimVideo(); // handles at 0 and 100 %, focus on start
    }
    // Moves the play slider and reports the same fraction through PlayProValueChange, as a drag
    // would, then settles the seek before any press.
    ed->m_playSlider->setValue(float(100 * playhead));
    ed->PlayProValueChange(playhead);
    settle();
    for (const QChar press : presses) {
        if (press == '-')
            ed->OnPreviousStep();
        else
            ed->OnNextStep();
        // Settling after each press lets the worker answer before the next one. Otherwise all
        // presses are queued first and only the settle below drains them.
        if (answeredEach)
            settle();
    }
    settle();
    // The fake player's time shows where the steps really ended.
    QCOMPARE(orvfake::player("P1")->timeUs, lands);
}

void TestEditorWindow::playSectionPastEndHandle()
{
    auto ed = openEditor();
    QVERIFY(ed);
    QDualSlider* track = ed->m_TrimDSlider;
    track->setEndValue(75);
    track->setStartValue(25);
    ed->OnTrimVideo(); // 5..15 s
    // Worked: handles at 20 % and 40 % of the 5..15 s section are 7 s and 9 s, so Play Section
    // seeks to 7000000.
    track->setEndValue(40);
    track->setStartValue(20);
    orvfake::clearCalls();
    ed->PlaySection();
    QVERIFY(calls("Player_Seek(").contains("Player_Seek(P1, 7000000)"));
    QCOMPARE(orvfake::player("P1")->state, orvfake::PlayState::Playing);

    orvfake::setPlayTime("P1", 12000000); // past the end handle, inside the trim
    ed->UpdateTime();
    QCOMPARE(orvfake::player("P1")->state, orvfake::PlayState::Playing);
    // The play slider, in percent of the section, shows (12 - 5) / 10 = 70 %. Passing the end
    // handle alone does not stop playback.
    QCOMPARE(ed->m_playSlider->getValue(), 70.0f);

    // 15.04 s is one 40 ms frame beyond 15 s. There playback stops, Play shows again and the
    // slider returns to 0.
    orvfake::setPlayTime("P1", 15040000); // past the trim end
    ed->UpdateTime();
    settle();
    QCOMPARE(orvfake::player("P1")->state, orvfake::PlayState::Stopped);
    QVERIFY(!ed->m_btnPlay->isHidden());
    QVERIFY(ed->m_btnPause->isHidden());
    QCOMPARE(ed->m_playSlider->getValue(), 0.0f);
}

void TestEditorWindow::playAfterStopStartsAtTrim()
{
    auto ed = openEditor();
    QVERIFY(ed);
    ed->m_TrimDSlider->setEndValue(75);
    ed->m_TrimDSlider->setStartValue(25);
    ed->OnTrimVideo();
    ed->OnBtnStop(); // the engine rewinds to 0, before the trim start
    ed->UpdateTime();
    // 2 s lies 3 s before the 5 s trim start, and the label must show zero elapsed of the 10 s
    // section.
    orvfake::setPlayTime("P1", 2000000);
    ed->UpdateTime(); // no wrap-around: shown as the trim start
    QCOMPARE(ed->m_labPlayTime->text(), QString("00:00:00 / 00:00:10"));
    settle(); // the open's own play and the stop are done
    // After this, only calls made by the Play press are compared.
    orvfake::clearCalls();
    ed->OnBtnPlay();
    const QStringList transport = calls("Player_");
    // The seek to the trim start must come before Play. If either call is missing, indexOf gives
    // -1 and a check fails with the call log as its message.
    const int seek = transport.indexOf("Player_Seek(P1, 5000000)");
    QVERIFY2(seek >= 0, qPrintable(transport.join('\n')));
    QVERIFY2(seek < transport.indexOf("Player_Play(P1)"), qPrintable(transport.join('\n')));
}

void TestEditorWindow::timeTickWithoutDuration()
{
    // With a zero duration, a time tick must leave the slider where it was instead of deriving a
    // position from the zero length.
    auto ed = openEditor(0);
    QVERIFY(ed);
    ed->m_playSlider->setValue(37);
    orvfake::setPlayTime("P1", 5000);
    ed->UpdateTime();
    QCOMPARE(ed->m_playSlider->getValue(), 37.0f);
}

void TestEditorWindow::muteAndRestore()
{
    auto ed = openEditor();
    QVERIFY(ed);
    ed->m_soundSlider->setValue(0);
    orvfake::clearCalls();
    ed->m_btnSoundOpen->click(); // mute with the slider at 0 remembers 100
    QVERIFY(ed->m_btnSoundOpen->isHidden());
    QVERIFY(!ed->m_btnSoundClose->isHidden());
    // Muting sends volume 0 exactly once and swaps the open button for the close button.
    QCOMPARE(calls("Player_SetAudioVolume("), QStringList{"Player_SetAudioVolume(P1, 0)"});
    ed->m_btnSoundClose->click();
    // Unmuting from a slider at 0 restores 100 and sends it.
    QCOMPARE(ed->m_soundSlider->getValue(), 100.0f);
    QCOMPARE(calls("Player_SetAudioVolume(").last(), QString("Player_SetAudioVolume(P1, 100)"));

    ed->m_soundSlider->setValue(30); // as a drag leaves it
    // SoundValueChange takes a fraction, which is sent to the engine as percent: 0.3 becomes 30.
    ed->SoundValueChange(0.3);
    QCOMPARE(calls("Player_SetAudioVolume(").last(), QString("Player_SetAudioVolume(P1, 30)"));
    ed->m_btnSoundOpen->click();
    ed->m_btnSoundClose->click();
    // Muting and unmuting from 30 restores 30.
    QCOMPARE(ed->m_soundSlider->getValue(), 30.0f);
    // Moving the slider to 0 also switches to the muted buttons.
    ed->SoundValueChange(0.0);
    QVERIFY(ed->m_btnSoundOpen->isHidden());
}

void TestEditorWindow::tabLayouts_data()
{
    // The border values are the text the fake log prints for the flag, "1" for on and "0" for off.
    // Only the crop tab turns the crop border on, and only the watermark tab turns the watermark
    // borders on.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("panel"); // the one panel shown, "" for none
    QTest::addColumn<bool>("track");
    QTest::addColumn<bool>("twoPreviews");
    QTest::addColumn<QString>("cropBorder");
    QTest::addColumn<QString>("waterBorder");
    QTest::newRow("trim") << "m_btnTrim"
                          << "QTrimOperatedlgDlg" << true << false << "0"
                          << "0";
    QTest::newRow("crop") << "m_btnCrop"
                          << "QCropOperateDlg" << false << true << "1"
                          << "0";
    QTest::newRow("watermark") << "m_btnWatermark"
                               << "QWatermarkOperateDlg" << false << false << "0"
                               << "1";
    QTest::newRow("subtitle") << "m_btnSubtitle"
                              << "QSubtitleOperateDlg" << false << false << "0"
                              << "0";
}

void TestEditorWindow::tabLayouts()
{
    QFETCH(QString, button);
    QFETCH(QString, panel);
    QFETCH(bool, track);
    QFETCH(bool, twoPreviews);
    QFETCH(QString, cropBorder);
    QFETCH(QString, waterBorder);
    auto ed = openEditor();
    QVERIFY(ed);
    ed->m_btnWatermark->click(); // borders on, so every other tab must switch them off
    ed->findChild<QImageButton*>(button)->click();
    // The current tab's button is disabled.
    QVERIFY(!ed->findChild<QImageButton*>(button)->isEnabled());
    for (const char* name :
         {"QTrimOperatedlgDlg", "QCropOperateDlg", "QWatermarkOperateDlg", "QSubtitleOperateDlg"}) {
        QWidget* p = nullptr;
        // Panels are found by class name. Each of the four must exist, and only the row's panel
        // may be visible.
        for (QWidget* w : ed->findChildren<QWidget*>())
            if (QString(w->metaObject()->className()) == name)
                p = w;
        QVERIFY2(p, name);
        QCOMPARE(!p->isHidden(), panel == name);
    }
    // The trim track shows only on the trim tab. The original preview shows only on crop, which
    // narrows the output preview to 385 x 255 at x 405 instead of 520 x 255 at x 140.
    QCOMPARE(!ed->m_TrimDSlider->isHidden(), track);
    QCOMPARE(!ed->m_videoOrignalWidget->isHidden(), twoPreviews);
    QCOMPARE(ed->m_videoPreviewWidget->geometry(),
             twoPreviews ? QRect(405, 80, 385, 255) : QRect(140, 80, 520, 255));
    // The last call of each border kind is the state the engine ended in after both tab clicks.
    QCOMPARE(calls("Player_EnableVideoCropBorder(").last(),
             QString("Player_EnableVideoCropBorder(P1, %1)").arg(cropBorder));
    QCOMPARE(calls("Player_EnableWatermarkTextBorder(").last(),
             QString("Player_EnableWatermarkTextBorder(P1, %1)").arg(waterBorder));
    QCOMPARE(calls("Player_EnableWatermarkImageBorder(").last(),
             QString("Player_EnableWatermarkImageBorder(P1, %1)").arg(waterBorder));
}

void TestEditorWindow::dragModes_data()
{
    // The text box is 0.25 x 0.1 of the picture at (250, 250) thousandths.
    // Points are fractions of the picture; from = a grip, to = where it goes.
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QList<int>>("record"); // pos_x, pos_y, scale_x, scale_y
    // Worked, in thousandths: the box spans 250..500 across and 250..350 down, and scale 100 is
    // its 0.25 x 0.1 size. Dragging the bottom-right grip from (0.5, 0.35) to (0.75, 0.45) doubles
    // both sides, giving 200, 200 at the same position.
    QTest::newRow("bottom-right to twice") << QPointF(0.5, 0.35) << QPointF(0.75, 0.45)
                                           << int(Qt::SizeFDiagCursor) << QList<int>{250, 250, 200, 200};
    // The top-left grip stops at 0, 0 while the opposite corner stays at 500, 350. Width 0.5 is
    // then scale 200 and height 0.35 is scale 350.
    QTest::newRow("top-left to the corner: clamped at 0")
        << QPointF(0.25, 0.25) << QPointF(-0.2, -0.2) << int(Qt::SizeFDiagCursor)
        << QList<int>{0, 0, 200, 350};
    // The left edge stops 0.02 short of the right edge at 500, giving position 480 and width 0.02,
    // which is scale 8.
    QTest::newRow("left edge past the right: 0.02")
        << QPointF(0.25, 0.3) << QPointF(0.9, 0.3) << int(Qt::SizeHorCursor) << QList<int>{480, 250, 8, 100};
    // The right edge stops at the picture's border, giving width 0.75, which is scale 300.
    QTest::newRow("right edge past the border")
        << QPointF(0.5, 0.3) << QPointF(1.3, 0.3) << int(Qt::SizeHorCursor) << QList<int>{250, 250, 300, 100};
    // A move is clamped so the box stays inside: 1000 - 250 = 750 across and 1000 - 100 = 900
    // down.
    QTest::newRow("inside against the border")
        << QPointF(0.4, 0.3) << QPointF(1.4, 1.4) << int(Qt::SizeAllCursor) << QList<int>{750, 900, 100, 100};
    // A press outside every grip keeps the arrow cursor and changes nothing.
    QTest::newRow("outside every grip")
        << QPointF(0.1, 0.1) << QPointF(0.3, 0.3) << int(Qt::ArrowCursor) << QList<int>{250, 250, 100, 100};
}

void TestEditorWindow::dragModes()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, cursor);
    QFETCH(QList<int>, record);
    auto ed = openEditor();
    QVERIFY(ed);
    WatermarkTextSettings text;
    ed->GetWatermarkTextSettings(text);
    text.text = "Mark";
    text.pos_x = 250;
    text.pos_y = 250;
    // Places the text box at 250, 250 thousandths before the watermark tab opens.
    ed->SetWatermarkTextSettings(text);
    ed->m_btnWatermark->click();
    // the box is there once its picture is
    settle();
    VideoImageWindow* surface = ed->m_videoPreviewWidget;
    const QRect pic = surface->getVideoRect();
    QVERIFY(pic.width() > 100);
    // Maps picture fractions to surface pixels, rounding to the nearest pixel.
    auto at = [&](QPointF f) {
        return QPoint(pic.left() + int(std::lround(f.x() * pic.width())),
                      pic.top() + int(std::lround(f.y() * pic.height())));
    };
    // the grip's cursor shows while the drag runs
    mouse(surface, QEvent::MouseButtonPress, at(from), Qt::LeftButton);
    // The cursor is checked mid-drag, after one move with the button held.
    mouse(surface, QEvent::MouseMove, at((from + to) / 2), Qt::LeftButton);
    QCOMPARE(int(surface->cursor().shape()), cursor);
    // The remaining four moves end on the target, as drag() does.
    for (int i = 1; i <= 4; ++i)
        mouse(surface, QEvent::MouseMove, at(from + (to - from) * i / 4), Qt::LeftButton);
    mouse(surface, QEvent::MouseButtonRelease, at(to), Qt::NoButton);
    ed->GetWatermarkTextSettings(text);
    const QList<int> got{text.pos_x, text.pos_y, text.scale_x, text.scale_y};
    // a pixel of the surface is about 3 thousandths of the picture
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(got[i] - record[i]) <= 6,
                 qPrintable(QString("%1: %2 vs %3").arg(i).arg(got[i]).arg(record[i])));
    // Any change of position must have reached the engine as a position call.
    if (record[0] != 250 || record[1] != 250)
        QVERIFY(!calls("Player_SetWatermarkTextPosition(").isEmpty());

    // in another tab the same drag does nothing
    ed->m_btnTrim->click();
    WatermarkTextSettings before;
    ed->GetWatermarkTextSettings(before);
    orvfake::clearCalls();
    // The same kind of drag on the trim tab changes no position and sends no call starting with
    // Player_SetWatermarkText.
    drag(surface, at(QPointF(0.4, 0.3)), at(QPointF(0.2, 0.2)));
    ed->GetWatermarkTextSettings(text);
    QCOMPARE(text.pos_x, before.pos_x);
    QVERIFY(calls("Player_SetWatermarkText").isEmpty());
}

void TestEditorWindow::topmostSwitching()
{
    auto ed = openEditor();
    QVERIFY(ed);
    QTemporaryDir dir;
    // A 32 x 32 red PNG in a temporary folder serves as the image watermark. It is placed at 600,
    // 600 thousandths, with the text at 100, 100.
    const QString png = dir.filePath("mark.png");
    QImage mark(32, 32, QImage::Format_RGB32);
    mark.fill(Qt::red);
    QVERIFY(mark.save(png));
    WatermarkTextSettings text;
    ed->GetWatermarkTextSettings(text);
    text.text = "Mark";
    text.pos_x = 100;
    text.pos_y = 100;
    ed->SetWatermarkTextSettings(text);
    WatermarkImageSettings image;
    ed->GetWatermarkImageSettings(image);
    image.image_file = png;
    image.pos_x = 600;
    image.pos_y = 600;
    ed->SetWatermarkImageSettings(image);
    ed->m_btnWatermark->click();
    settle(); // the boxes' sizes come with the worker's next picture
    VideoImageWindow* surface = ed->m_videoPreviewWidget;
    const QRect pic = surface->getVideoRect();
    // Maps fractions to pixels by truncation.
    auto at = [&](double x, double y) {
        return QPoint(pic.left() + int(x * pic.width()), pic.top() + int(y * pic.height()));
    };
    orvfake::clearCalls();
    // hovering shows the grip's cursor, leaving the box the arrow
    mouse(surface, QEvent::MouseMove, at(0.65, 0.65), Qt::NoButton);
    QCOMPARE(surface->cursor().shape(), Qt::SizeAllCursor);
    mouse(surface, QEvent::MouseMove, at(0.9, 0.1), Qt::NoButton);
    QCOMPARE(surface->cursor().shape(), Qt::ArrowCursor);

    drag(surface, at(0.65, 0.65), at(0.55, 0.55)); // the image, text is topmost
    ed->GetWatermarkTextSettings(text);
    // Grabbing the image while the text is on top hands the top layer to the image: topmost
    // becomes 0, sent once.
    QCOMPARE(text.topmost, 0);
    QCOMPARE(calls("Player_SetWatermarkTextLayerTopmost("),
             QStringList{"Player_SetWatermarkTextLayerTopmost(P1, 0)"});
    ed->GetWatermarkImageSettings(image);
    // The image moved up and to the left with the drag.
    QVERIFY(image.pos_x < 600 && image.pos_y < 600);

    drag(surface, at(0.15, 0.12), at(0.2, 0.2)); // the text again
    ed->GetWatermarkTextSettings(text);
    // Grabbing the text gives it the top layer back.
    QCOMPARE(text.topmost, 1);
    QCOMPARE(calls("Player_SetWatermarkTextLayerTopmost(").last(),
             QString("Player_SetWatermarkTextLayerTopmost(P1, 1)"));
}

void TestEditorWindow::cropDragKeepsPanScan()
{
    auto ed = openEditor();
    QVERIFY(ed);
    CropSettings crop;
    ed->GetEditSettings(crop);
    // Sets a centred square crop from 0.25 to 0.75 with an equal pan-scan box and the original
    // aspect ratio. It then opens the crop tab, where the original preview takes drags.
    crop.crop_x = crop.crop_y = 0.25;
    crop.crop_w = crop.crop_h = 0.5;
    crop.panscan_x = crop.panscan_y = 0.25;
    crop.panscan_w = crop.panscan_h = 0.5;
    crop.pad = 1;
    crop.fill_type = 1;
    crop.ratio_type = Ratio_OriginalAspect;
    ed->SetEditSettings(crop);
    ed->m_btnCrop->click();
    VideoImageWindow* surface = ed->m_videoOrignalWidget;
    const QRect pic = surface->getVideoRect();
    auto at = [&](double x, double y) {
        return QPoint(pic.left() + int(std::lround(x * pic.width())),
                      pic.top() + int(std::lround(y * pic.height())));
    };
    orvfake::clearCalls();
    drag(surface, at(0.75, 0.75), at(0.95, 0.8)); // bottom-right, wider than tall
    ed->GetEditSettings(crop);
    // After the drag, the pan-scan box follows the crop box.
    QCOMPARE(crop.panscan_x, crop.crop_x);
    QCOMPARE(crop.panscan_w, crop.crop_w);
    QCOMPARE(crop.panscan_h, crop.crop_h);
    // the proportions of the press: a square box stays square
    QVERIFY2(qAbs(crop.crop_w - crop.crop_h) < 0.01,
             qPrintable(QString("%1 x %2").arg(crop.crop_w).arg(crop.crop_h)));
    // The box grew past its starting 0.5, and the new crop reached the engine.
    QVERIFY(crop.crop_w > 0.5);
    QVERIFY(!calls("Player_SetVideoCrop(").isEmpty());
}

void TestEditorWindow::snapshotSaved()
{
    QTemporaryDir dir;
    // After what an earlier editor left to be written, which would come after.
    QVERIFY(DataFile::waitForChanges(testwait::kHangMs));
    // Writes the settings file directly, so snapshots go to the temporary folder as PNG; the
    // folder value ends in a slash.
    QDir().mkpath(QFileInfo(QVideoSettingXml::fileName()).path());
    QFile settings(QVideoSettingXml::fileName());
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(QString("<ROOTITEM><Screenshots IMG_SUFFIX=\"PNG\" IMG_Folder=\"%1/\"/></ROOTITEM>")
                       .arg(dir.path())
                       .toUtf8());
    settings.close();
    auto ed = openEditor();
    QVERIFY(ed);
    ed->m_btnSnapshot->click();
    QMessOpacityDlg* notice = nullptr;
    // The notice may come up after the click returns, so the test polls until it is visible.
    QTRY_VERIFY_WITH_TIMEOUT((notice = ed->findChild<QMessOpacityDlg*>()) && notice->isVisible(),
                             testwait::kHangMs);
    QCOMPARE(notice->m_labText->text(), QString("Snapshot successfully!"));
    // Over the output preview, the picture the snapshot is of.
    const QRect preview(ed->m_videoPreviewWidget->mapToGlobal(QPoint(0, 0)),
                        ed->m_videoPreviewWidget->size());
    QCOMPARE(notice->geometry().center(), preview.center());
    // Exactly one file must match the editor's pattern: digit groups of 2, 2 and 4, a space, three
    // 2-digit groups, a dot and three digits, then _kestrova.png.
    const QStringList files = QDir(dir.path()).entryList({"*_kestrova.png"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression("^\\d\\d-\\d\\d-\\d{4} \\d\\d-\\d\\d-\\d\\d\\.\\d{3}_kestrova\\.png$")
                .match(files[0])
                .hasMatch());
    const QImage image(dir.filePath(files[0]));
    // The image has the clip's 320 x 240 size, while the fake player's capture count stays 0.
    QCOMPARE(image.size(), QSize(320, 240));
    QCOMPARE(orvfake::player("P1")->captures, 0);
}

void TestEditorWindow::snapshotMissingFolderAndMenu()
{
    auto ed = openEditor();
    QVERIFY(ed);
    const QString folder = ed->captureFolder();
    // Made on the data files' thread.
    QVERIFY(DataFile::waitForChanges(testwait::kHangMs));
    QVERIFY(QDir(folder).exists());

    // The file URL handler is replaced only around OpenImgPath, so opening the folder reaches the
    // catcher. The handler is removed again before any check can stop the test.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    ed->OpenImgPath();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});

    // With the folder gone, one click must give exactly one box naming it in the editor's wording,
    // with no capture call and no visible notice.
    QVERIFY(QDir(folder).removeRecursively());
    orvfake::clearCalls();
    const QStringList texts = answerMessages([&] { ed->m_btnSnapshot->click(); });
    QCOMPARE(texts, QStringList{QString("\"%1\"is no exists").arg(folder)});
    QVERIFY(calls("Player_CaptureVideoImage(").isEmpty());
    QVERIFY(!ed->findChild<QMessOpacityDlg*>() || !ed->findChild<QMessOpacityDlg*>()->isVisible());
}

void TestEditorWindow::captionsAndNoticeFit()
{
    auto ed = openEditor();
    QVERIFY(ed);
    // Each "Apply to all" lies inside its panel, clear of the texts before it.
    const struct
    {
        QWidget* panel;
        QImageButton* apply;
        QWidget* before;
    } panels[] = {
        {ed->cropPanel(), ed->cropPanel()->m_btnApply, ed->cropPanel()->m_radPanScan},
        {ed->watermarkPanel(), ed->watermarkPanel()->m_btnApply, ed->watermarkPanel()->m_transparencySlider}};
    for (const auto& p : panels) {
        QVERIFY2(p.panel->rect().contains(p.apply->geometry()),
                 qPrintable(QString("%1 in %2").arg(p.apply->geometry().right()).arg(p.panel->width())));
        const auto* radio = qobject_cast<QRadioButton*>(p.before);
        // A radio button's end is estimated as its x plus 22 plus its text width, and any other
        // widget ends at its right edge. Apply must start after that end.
        const int end = radio ? radio->x() + 22 + radio->fontMetrics().horizontalAdvance(radio->text())
                              : p.before->geometry().right();
        QVERIFY2(end < p.apply->x(), qPrintable(QString("%1 >= %2").arg(end).arg(p.apply->x())));
    }
    // The Reset caption is as large as the other captions of its colour set.
    QImageButton* reset = ed->trimPanel()->m_btnReset;
    // Reset's caption uses the same point size as Apply, has at least 8 pixels of ascent and fits
    // its text with 10 pixels to spare.
    QCOMPARE(reset->font().pointSizeF(), ed->cropPanel()->m_btnApply->font().pointSizeF());
    QVERIFY(QFontMetrics(reset->font()).ascent() >= 8);
    QVERIFY(reset->fontMetrics().horizontalAdvance("Reset") + 10 <= reset->width());

    // The snapshot notice: frameless, the size of its skin picture.
    ed->ShowOpacityMsgDlg("Snapshot successfully!");
    auto* notice = ed->findChild<QMessOpacityDlg*>();
    QVERIFY(notice && notice->isVisible());
    // The notice is frameless and a window of its own, so its frame geometry equals its size,
    // which must equal the skin picture's size.
    QVERIFY(notice->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(notice->isWindow());
    const QImage skin(QIAppUtil::getResourcePath() + "/image/VideoEditDlg/msg_small_opacity.png");
    QVERIFY(!skin.isNull());
    QCOMPARE(notice->size(), skin.size());
    QCOMPARE(notice->frameGeometry().size(), notice->size());

    // An editor half off the screen still shows the whole notice.
    const QRect room = ed->screen()->availableGeometry();
    // Moves the editor so only a third of its width and height stays on the available screen area,
    // then shows the notice again. The notice found above must still lie wholly inside that area.
    ed->move(room.right() - ed->width() / 3, room.bottom() - ed->height() / 3);
    ed->ShowOpacityMsgDlg("Snapshot successfully!");
    QVERIFY2(room.contains(notice->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(notice->x())
                            .arg(notice->y())
                            .arg(notice->width())
                            .arg(notice->height())));
}

// QTEST_MAIN builds the application object and runs every private slot in declaration order.
QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
