// The window while a preview window opens a 4K clip with a heavy subtitle
// file, on the real engine, as a person meets it: the player window
// previewing it from its queue row, and the editor opened by the row's Edit
// button with the file chosen as the task's subtitles; and while the player
// window is closed on it. The figures are the longest a window manager's
// ping (tools/wmping, from outside) waits for an answer: a timer of the
// program's own would end a wait of its event loop that window-system
// events do not. The first open is the session's first: what the preview
// surface sets up once is part of what a person waits for. Under the
// benchmark a window manager runs, as on a desktop.
#include "../convert/QueueTestUtil.h"

#include "../Figures.h"
#include "../GlRenderer.h"
#include "../MediaTools.h"
#include "../WmPing.h"

#include "PlayerWidget.h"
#include "QVideoEditDlg.h"
#include "QVideoShowWidget.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "VideoImageWindow.h"

#include <orvalta.h>

#include "../Waits.h"
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace queuetest;

namespace {

// Many long, styled events at once: a file whose loading and first picture
// take the engine a good while.
bool writeHeavySubtitles(const QString& path, int events)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[Script Info]\nScriptType: v4.00+\nPlayResX: 3840\nPlayResY: 2160\n\n"
                      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                      "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                      "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
                      "Encoding\nStyle: Default,Sans,60,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
                      "100,100,0,0,1,3,2,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                      "MarginL, MarginR, MarginV, Effect, Text\n";
    for (int i = 0; i < events; ++i)
        text +=
            QStringLiteral("Dialogue: 0,0:00:00.%1,0:00:02.00,Default,,0,0,0,,{\\blur4\\bord6\\pos(%2,%3)}"
                           "Line %4 of a heavy subtitle file\n")
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(100 + (i * 37) % 3600)
                .arg(100 + (i * 53) % 2000)
                .arg(i)
                .toUtf8();
    return f.write(text) == text.size();
}

} // namespace

class TestOpenStalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void playerOpensFourK();
    void editorOpensFourK();

private:
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_subtitles;
    QueueUnderTest* m_queue = nullptr;
    WindowManager m_manager{QStringLiteral(LV_WMPING)};
};

void TestOpenStalls::initTestCase()
{
    PlayerHandle probe = Player_Create(27);
    if (!probe)
        QSKIP("this engine build has no player");
    Player_Release(probe);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("the ffmpeg command is needed to make the test clip");
    QVERIFY(m_dir.isValid());
    if (WindowManager::wanted()) {
        QString error;
        QVERIFY2(m_manager.start(&error), qPrintable(error));
    }
    m_clip = m_dir.filePath("uhd.mp4");
    mediatools::ClipSpec spec;
    spec.video = "testsrc2=size=3840x2160:rate=25";
    spec.seconds = "2";
    spec.fast = true;
    QVERIFY(mediatools::makeClip(m_clip, spec));
    m_subtitles = m_dir.filePath("heavy.ass");
    QVERIFY(writeHeavySubtitles(m_subtitles, 20000));
    m_queue = new QueueUnderTest(nullptr);
    m_queue->resize(900, 400);
    m_queue->show();
    drop(m_queue, {QUrl::fromLocalFile(m_clip)});
    QCOMPARE(m_queue->barList().size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(m_queue, testwait::kHangMs));
    // As after a start-up: the event loop has had its idle moment.
    QTest::qWait(1000);
}

void TestOpenStalls::playerOpensFourK()
{
    PlayerWidget* window = PlayerWidget::GetPlayer();
    QVideoShowWidget* view = window->m_videoWidget->videoView();
    const int before = view->framesUploaded();
    WmPing ping(QStringLiteral(LV_WMPING));
    QVERIFY(ping.start());
    m_queue->barList().first()->m_btnPreviewPlay->click();
    QVERIFY(runEventLoopUntil([&] { return view->framesUploaded() > before; }, testwait::kHangMs));
    runEventLoop(500);
    const double answer = ping.stop();
    QVERIFY(answer >= 0);
    QVERIFY(ping.answered() > 0);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isLoading());
    qInfo("4K preview in the player window: longest ping answer %.1f ms (%d pings)", answer, ping.pings());
    figures::report("gui.longest_ping_player_open_4k", answer, "ms", firstOpenBudgetMs());

    // Closed by its own button while it plays, and a second after.
    QCOMPARE(window->playState(), 1);
    WmPing closing(QStringLiteral(LV_WMPING));
    QVERIFY(closing.start());
    window->m_btnClose->click();
    QVERIFY(!window->isVisible());
    runEventLoop(1000);
    QVERIFY(runEventLoopUntil([&] { return !window->isLoading(); }, testwait::kHangMs));
    const double closed = closing.stop();
    QVERIFY(closed >= 0);
    QVERIFY(closing.answered() > 0);
    qInfo("the player window closed on a 4K clip: longest ping answer %.1f ms (%d pings)", closed,
          closing.pings());
    figures::report("gui.longest_ping_player_close_4k", closed, "ms", 150);
}

void TestOpenStalls::editorOpensFourK()
{
    VideoConvertBar* bar = m_queue->barList().first();
    // The heavy file becomes the task's subtitles in a first edit, as a
    // person chooses it; the second edit is measured.
    bool chosen = false;
    {
        ModalWatcher choose([&](QWidget* modal) {
            auto* editor = qobject_cast<QVideoEditDlg*>(modal);
            if (!editor || editor->m_videoPreviewWidget->videoView()->framesUploaded() == 0)
                return false;
            SubtitleValueInfo streams;
            editor->GetSubtitleInfo(streams);
            streams.subtitle_file = m_subtitles;
            streams.subtitle_index = streams.subtitle_count + 2;
            editor->SetSubtitleInfo(streams);
            editor->m_btnOk->click();
            chosen = true;
            return true;
        });
        bar->m_btnEditVideo->click();
        QVERIFY(runEventLoopUntil([&] { return !bar->isEditing(); }, testwait::kHangMs));
    }
    QVERIFY(chosen);
    SubtitleValueInfo kept;
    bar->getSubtitleValueInfo(kept);
    QCOMPARE(kept.subtitle_file, m_subtitles);

    WmPing ping(QStringLiteral(LV_WMPING));
    QVERIFY(ping.start());
    bool pictured = false;
    {
        QElapsedTimer since;
        since.start();
        QElapsedTimer pictureShown;
        // From the click to a second and a half after the first picture,
        // as the edit button does it: the program's own event loop runs.
        ModalWatcher measure([&](QWidget* modal) {
            auto* editor = qobject_cast<QVideoEditDlg*>(modal);
            if (!editor)
                return false;
            if (editor->m_videoPreviewWidget->videoView()->framesUploaded() > 0 && !pictureShown.isValid())
                pictureShown.start();
            // A hang bound only.
            const bool gaveUp = since.elapsed() > testwait::kHangMs;
            if (!gaveUp && (!pictureShown.isValid() || pictureShown.elapsed() < 1500))
                return false;
            pictured = !gaveUp;
            editor->reject();
            return true;
        });
        bar->m_btnEditVideo->click();
        QVERIFY(runEventLoopUntil([&] { return !bar->isEditing(); }, testwait::kHangMs));
    }
    const double answer = ping.stop();
    QVERIFY(pictured);
    QVERIFY(answer >= 0);
    QVERIFY(ping.answered() > 0);
    qInfo("4K clip with a heavy subtitle file in the editor: longest ping answer %.1f ms (%d pings)", answer,
          ping.pings());
    figures::report("gui.longest_ping_editor_open_4k", answer, "ms", 150);
}

QTEST_MAIN(TestOpenStalls)
#include "tst_open_stalls_engine.moc"
