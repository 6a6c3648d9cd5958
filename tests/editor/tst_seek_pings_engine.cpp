// The window while a person seeks in a long subtitled 1080p file, on the
// real engine, with a window manager: the editor opened from the row's Edit,
// paused and clicked along its progress bar, and the player window's slider
// clicked while playing and while paused. The figures are the longest a
// window manager's ping (tools/wmping, from outside) waits for an answer.
// The file is 20 minutes of high-rate pictures with eight seconds between
// key pictures and an embedded ASS stream, a few GB: it is made once, kept
// in the build folder, and measured by the benchmark only.
#include "../convert/QueueTestUtil.h"

#include "../Figures.h"
#include "../GlRenderer.h"
#include "../Waits.h"
#include "../WmPing.h"

#include "PlayBtnWidget.h"
#include "PlayerWidget.h"
#include "QSliderCtrlBtn.h"
#include "QVideoEditDlg.h"
#include "QVideoShowWidget.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "VideoImageWindow.h"
#include "qSliderCtrl.h"

#include <orvalta.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace queuetest;

namespace {

// Where the progress bar is clicked, in turn.
const double kClicks[] = {0.95, 0.50, 0.97, 0.20, 0.75};

bool ffmpeg(const QStringList& args)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    return run.waitForFinished(-1) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// One styled line every two seconds over `seconds`.
bool writeSubtitles(const QString& path, int seconds)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
                      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                      "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                      "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
                      "Encoding\nStyle: Default,Sans,54,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,"
                      "100,100,0,0,1,3,2,2,20,20,40,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                      "MarginL, MarginR, MarginV, Effect, Text\n";
    auto at = [](int s) {
        return QStringLiteral("%1:%2:%3.00")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    for (int s = 0; s < seconds; s += 2)
        text +=
            QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\blur2}Line %3, at second %4 of the film\n")
                .arg(at(s), at(s + 2))
                .arg(s / 2)
                .arg(s)
                .toUtf8();
    return f.write(text) == text.size();
}

// The long file, made once into `folder` and kept there.
QString longFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("long1080-subs.mkv"));
    if (QFileInfo(path).size() > 0)
        return path;
    QDir().mkpath(folder);
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral("making-XXXXXX")));
    if (!work.isValid())
        return QString();
    // 16 s at 50 pictures a second, about 30 Mbit/s, a key picture every 8 s.
    const QString clip = work.filePath(QStringLiteral("clip.mp4"));
    if (!ffmpeg({"-f",
                 "lavfi",
                 "-i",
                 "testsrc2=size=1920x1080:rate=50,noise=alls=12:allf=t",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:sample_rate=48000",
                 "-t",
                 "16",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-b:v",
                 "30M",
                 "-maxrate",
                 "30M",
                 "-bufsize",
                 "30M",
                 "-g",
                 "400",
                 "-keyint_min",
                 "400",
                 "-sc_threshold",
                 "0",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac",
                 "-ac",
                 "2",
                 clip}))
        return QString();
    // Joined 75 times: 20 minutes.
    constexpr int kCopies = 75;
    const QString list = work.filePath(QStringLiteral("list.txt"));
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        for (int i = 0; i < kCopies; ++i)
            f.write("file 'clip.mp4'\n");
    }
    const QString subtitles = work.filePath(QStringLiteral("lines.ass"));
    if (!writeSubtitles(subtitles, kCopies * 16))
        return QString();
    const QString made = work.filePath(QStringLiteral("long.mkv"));
    if (!ffmpeg({"-f", "concat", "-safe", "0", "-i", list, "-i", subtitles, "-map", "0:v", "-map", "0:a",
                 "-map", "1:s", "-c", "copy", made})
        || !QFile::rename(made, path))
        return QString();
    return path;
}

// A click on a progress bar at `fraction` of its track, as a person makes it.
void clickAt(qSliderCtrl* slider, double fraction)
{
    const int handle = slider->handle() ? slider->handle()->width() : 0;
    const int x = handle / 2 + int(fraction * (slider->width() - handle));
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
}

} // namespace

class TestSeekPings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editorPausedSeeks();
    void playerSliderSeeks();

private:
    QString m_file;
    QueueUnderTest* m_queue = nullptr;
    WindowManager m_manager{QStringLiteral(LV_WMPING)};
};

void TestSeekPings::initTestCase()
{
    if (!WindowManager::wanted())
        QSKIP("measured by the benchmark (LV_FIGURES) only");
    PlayerHandle probe = Player_Create(27);
    if (!probe)
        QSKIP("this engine build has no player");
    Player_Release(probe);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("the ffmpeg command is needed to make the test file");
    QString error;
    QVERIFY2(m_manager.start(&error), qPrintable(error));
    m_file = longFile(QStringLiteral(LV_BENCH_MEDIA));
    QVERIFY2(!m_file.isEmpty(), "the long file could not be made");
    m_queue = new QueueUnderTest(nullptr);
    m_queue->resize(900, 400);
    m_queue->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_queue));
    drop(m_queue, {QUrl::fromLocalFile(m_file)});
    QCOMPARE(m_queue->barList().size(), 1);
}

void TestSeekPings::editorPausedSeeks()
{
    VideoConvertBar* bar = m_queue->barList().first();
    WmPing ping(QStringLiteral(LV_WMPING));
    QVERIFY(ping.start());
    bool done = false;
    int clicked = 0;
    int picturesBefore = 0;
    int picturesAfter = 0;
    {
        QElapsedTimer since;
        since.start();
        QElapsedTimer paused;
        // From the click on Edit: paused 2.5 s after it once playing, then
        // a click every 4 s, and 4 s for the last one's picture.
        ModalWatcher script([&](QWidget* modal) {
            auto* editor = qobject_cast<QVideoEditDlg*>(modal);
            if (!editor)
                return false;
            QVideoShowWidget* view = editor->m_videoPreviewWidget->videoView();
            // A hang bound only.
            if (since.elapsed() > testwait::kHangMs) {
                editor->reject();
                return true;
            }
            if (!paused.isValid()) {
                if (since.elapsed() < 2500 || view->framesUploaded() == 0 || !editor->m_btnPause->isVisible())
                    return false;
                editor->m_btnPause->click();
                paused.start();
                picturesBefore = view->framesUploaded();
                return false;
            }
            if (clicked < int(std::size(kClicks))) {
                if (paused.elapsed() >= 1000 + 4000 * clicked)
                    clickAt(editor->m_playSlider, kClicks[clicked++]);
                return false;
            }
            if (paused.elapsed() < 1000 + 4000 * clicked)
                return false;
            picturesAfter = view->framesUploaded();
            done = !editor->m_btnPause->isVisible();
            editor->reject();
            return true;
        });
        bar->m_btnEditVideo->click();
        QVERIFY(runEventLoopUntil([&] { return !bar->isEditing(); }, testwait::kHangMs));
    }
    const double answer = ping.stop();
    QVERIFY(done);
    QCOMPARE(clicked, int(std::size(kClicks)));
    QVERIFY(picturesAfter > picturesBefore);
    QVERIFY(answer >= 0);
    QVERIFY(ping.answered() > 0);
    qInfo("long 1080p file in the editor, paused and clicked five times: longest ping answer %.1f ms (%d "
          "pings)",
          answer, ping.pings());
    figures::report("gui.longest_ping_editor_paused_seeks", answer, "ms", firstOpenBudgetMs());
}

void TestSeekPings::playerSliderSeeks()
{
    PlayerWidget* window = PlayerWidget::GetPlayer();
    QVideoShowWidget* view = window->m_videoWidget->videoView();
    const int before = view->framesUploaded();
    // The window's open from the row, to a second of playing.
    WmPing opening(QStringLiteral(LV_WMPING));
    QVERIFY(opening.start());
    m_queue->barList().first()->m_btnPreviewPlay->click();
    QVERIFY(runEventLoopUntil([&] { return view->framesUploaded() > before && window->playState() == 1; },
                              testwait::kHangMs));
    runEventLoop(1000);
    const double opened = opening.stop();
    QVERIFY(opened >= 0);
    QVERIFY(opening.answered() > 0);
    qInfo("the player window opened on the long file from its row: longest ping answer %.1f ms (%d pings)",
          opened, opening.pings());
    figures::report("gui.longest_ping_player_open", opened, "ms", 150);
    qSliderCtrl* slider = window->m_playBtnWidget->m_videoProSlider;

    // Five clicks 2 s apart, the last one's picture awaited as long.
    auto clicks = [&](const char* name, const char* what, int state) {
        WmPing ping(QStringLiteral(LV_WMPING));
        QVERIFY(ping.start());
        for (double fraction : kClicks) {
            clickAt(slider, fraction);
            runEventLoop(2000);
        }
        const double answer = ping.stop();
        QCOMPARE(window->playState(), state);
        QVERIFY(answer >= 0);
        QVERIFY(ping.answered() > 0);
        qInfo("the player window's slider clicked five times %s: longest ping answer %.1f ms (%d pings)",
              what, answer, ping.pings());
        figures::report(name, answer, "ms", 150);
    };
    clicks("gui.longest_ping_player_seeks_playing", "while playing", 1);
    if (QTest::currentTestFailed())
        return;
    window->m_playBtnWidget->m_btnPause->click();
    QVERIFY(runEventLoopUntil([&] { return window->playState() == 2; }, testwait::kHangMs));
    runEventLoop(1000);
    clicks("gui.longest_ping_player_seeks_paused", "while paused", 2);
    if (QTest::currentTestFailed())
        return;
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), testwait::kHangMs);
}

QTEST_MAIN(TestSeekPings)
#include "tst_seek_pings_engine.moc"
