// End to end with the real engine: a task is edited in the editor, the
// choice confirmed with Ok, the task converted, and the output decoded. The
// editor's own processed picture at the same time must agree with it.
#include "HiddenEditorCost.h"
#include "SettleEngineWorker.h"

#include "../ResourceCopy.h"

#include "FinishConvertDialog.h"
#include "GobelConfigure.h"
#include "QCropOperateDlg.h"
#include "QSubtitleOperateDlg.h"
#include "QVideoEditDlg.h"
#include "QVideoShowWidget.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "VideoImageWindow.h"
#include "formats/GobelItemChunk.h"

#include <orvalta.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QXmlStreamWriter>
#include <QtTest>

#include "../Waits.h"
#include <cmath>
#include <functional>
#include <memory>

#include <sys/resource.h>

using namespace queuetest;

namespace {

// The output size the test profile asks for; probes, the preview capture, the raw frame size check
// and the text band all use these coordinates.
constexpr int kW = 640;
constexpr int kH = 480;

// Runs ffmpeg quietly with overwrite on, waiting without a time limit; true only if it finished
// and exited with 0, so a missing or failing run makes the calling QVERIFY fail.
bool run(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The output's picture at 1 s, as RGB.
QImage frameAt1s(const QString& path)
{
    QProcess p;
    // Seeking before the input and decoding one frame as packed rgb24 gives exactly kW * kH * 3
    // bytes on standard output when the output has the expected size.
    p.start("ffmpeg",
            {"-v", "error", "-ss", "1", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
             "-"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QImage();
    const QByteArray raw = p.readAllStandardOutput();
    // Any other size, e.g. a 320 x 240 output giving 230400 bytes instead of 921600, or empty
    // output, yields a null image that the caller checks.
    if (raw.size() != kW * kH * 3)
        return QImage();
    // The image first wraps raw's buffer without owning it, so copy() is needed before raw goes
    // out of scope.
    return QImage(reinterpret_cast<const uchar*>(raw.constData()), kW, kH, kW * 3, QImage::Format_RGB888)
        .copy();
}

// The dominant tone of the output's first audio stream, by zero crossings.
double toneOf(const QString& path)
{
    QProcess p;
    // Mono at 48 kHz signed 16-bit little endian, so each pair of bytes is one sample and n /
    // 48000 is the duration in seconds.
    p.start("ffmpeg",
            {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return 0;
    const QByteArray raw = p.readAllStandardOutput();
    const auto* s = reinterpret_cast<const qint16*>(raw.constData());
    const int n = raw.size() / 2;
    int crossings = 0;
    // Counts sign changes between neighbouring samples.
    for (int i = 1; i < n; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
    // A sine crosses zero twice per cycle: 2 s of a 440 Hz tone gives n = 96000 and about 1760
    // crossings, so 1760 / 2 / 2 = 440. Failure or no samples returns 0, which never matches an
    // expected tone.
    return n > 0 ? crossings / 2.0 / (n / 48000.0) : 0;
}

// Any makes a probe that always passes.
enum class Colour { Red, Blue, Green, Black, Grey, Any };

// Loose bands absorb coding and scaling losses; Grey accepts each channel within 30 of 128, so
// (128,130,125) matches and (200,200,200) does not.
bool is(QRgb c, Colour want)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    switch (want) {
    case Colour::Red:
        return r > 160 && g < 90 && b < 90;
    case Colour::Blue:
        return b > 160 && r < 90 && g < 90;
    case Colour::Green:
        return g > 100 && r < 90 && b < 90;
    case Colour::Black:
        return r < 40 && g < 40 && b < 40;
    case Colour::Grey:
        return qAbs(r - 128) < 30 && qAbs(g - 128) < 30 && qAbs(b - 128) < 30;
    case Colour::Any:
        return true;
    }
    return false;
}

// Used in failure messages to show the colour actually found.
QString describe(QRgb c) { return QString("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// A point in output coordinates and the colour expected there, checked on both the converted frame
// and the editor's preview.
struct Probe
{
    QPoint at;
    Colour colour;
};

// The processor time this process has used, in seconds.
double processorSeconds()
{
    // User plus system time of the whole process, every thread included; e.g. 1 s 500000 us user
    // and 0 s 250000 us system give 1.75 s.
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec)
        + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The editor shown on a clip, playing once open, then paused on a picture
// its output preview shows.
std::unique_ptr<QVideoEditDlg> pausedEditor(const QString& clip)
{
    // Returns nullptr on any failure, so a caller's QVERIFY(editor) fails instead of touching a
    // half-open editor.
    auto editor = std::make_unique<QVideoEditDlg>(nullptr);
    editor->show();
    QSignalSpy opened(editor.get(), &QVideoEditDlg::openFinished);
    // The open is only requested here; openFinished's first argument tells whether it succeeded,
    // and both the call and the signal must report success.
    if (!editor->OpenVideoFile(clip, 0, 0) || !opened.wait(testwait::kHangMs) || !opened.at(0).at(0).toBool())
        return nullptr;
    QVideoShowWidget* view = editor->m_videoPreviewWidget->videoView();
    // Waiting for the pause button and at least one uploaded frame means playback is under way and
    // the output view holds a picture before pausing.
    if (!QTest::qWaitFor([&] { return editor->m_btnPause->isVisible() && view->framesUploaded() > 0; },
                         testwait::kHangMs))
        return nullptr;
    editor->m_btnPause->click();
    // Lets the pause reach the editor and its views before the caller starts counting frames.
    settle();
    return editor;
}

// Pixels of the lower fifth that are not the grey ground: burnt-in text.
int textPixels(const QImage& frame)
{
    // Rows from 384 (480 * 4 / 5) to 479 over all 640 columns, 61440 pixels; anything outside the
    // Grey band counts as text.
    int count = 0;
    for (int y = kH * 4 / 5; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            count += is(frame.pixel(x, y), Colour::Grey) ? 0 : 1;
    return count;
}

} // namespace

// One row of editThenConvert: choose runs in the open editor before Ok, then probes, subtitleText
// and tone are checked on the output.
struct EditCase
{
    QString clip;
    std::function<void(QVideoEditDlg*)> choose;
    QVector<Probe> probes;
    int subtitleText = -1; // 1: burnt-in text expected, 0: none, -1: not checked
    double tone = 0; // expected audio tone, 0: not checked
};
Q_DECLARE_METATYPE(EditCase)

class TestEditorEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editThenConvert_data();
    void editThenConvert();
    void hiddenEditorCost();
    void pausedRedrawsOnlyWhatChanged();
    void pausedEditorProcessorUse();

private:
    ResourceCopy m_resources; // a profile is shipped by the test
    // Holds the clips, settings, event log and outputs; it is removed with the test object.
    QTemporaryDir m_dir;
    // True only when the engine's player could open a clip; every engine test skips while it is
    // false.
    bool m_ready = false;
};

void TestEditorEngine::initTestCase()
{
    QVERIFY(m_resources.isValid());
    QVERIFY(m_dir.isValid());
    // Keeps the event log inside the temporary directory.
    qputenv("LUMIVANE_EVENT_LOG", m_dir.filePath("events.log").toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Settings go to ini files under the temporary directory for the whole run.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    // A skip in initTestCase skips every test of this class.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("the ffmpeg command is needed to make and check the clips");

    const QString d = m_dir.path() + "/";
    // Left half red, right half blue, 4:3, with a 440 Hz tone.
    QVERIFY(run({"-f",
                 "lavfi",
                 "-i",
                 "color=c=red:s=160x240:r=25:d=2",
                 "-f",
                 "lavfi",
                 "-i",
                 "color=c=blue:s=160x240:r=25:d=2",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:sample_rate=48000:d=2",
                 "-filter_complex",
                 "[0][1]hstack=inputs=2[v]",
                 "-map",
                 "[v]",
                 "-map",
                 "2",
                 "-c:v",
                 "libx264",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac",
                 "-shortest",
                 d + "lr.mp4"}));
    // Grey with one subtitle stream covering the whole clip.
    QFile srt(d + "line.srt");
    QVERIFY(srt.open(QIODevice::WriteOnly));
    // One cue spanning 0 to 2 s, so the frame at 1 s always carries it.
    srt.write("1\n00:00:00,000 --> 00:00:02,000\nWWWWWWWWWW\n\n");
    srt.close();
    QVERIFY(run({"-f", "lavfi", "-i", "color=c=gray:s=320x240:r=25:d=2", "-i", d + "line.srt", "-map", "0",
                 "-map", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:s", "srt", d + "sub.mkv"}));
    // Grey with two audio tracks, 440 Hz and 880 Hz.
    QVERIFY(run({"-f",        "lavfi",      "-i",   "color=c=gray:s=320x240:r=25:d=2",
                 "-f",        "lavfi",      "-i",   "sine=frequency=440:sample_rate=48000:d=2",
                 "-f",        "lavfi",      "-i",   "sine=frequency=880:sample_rate=48000:d=2",
                 "-map",      "0",          "-map", "1",
                 "-map",      "2",          "-c:v", "libx264",
                 "-pix_fmt",  "yuv420p",    "-c:a", "aac",
                 "-shortest", d + "two.mkv"}));
    // A single 48 x 48 green frame used as the image watermark.
    QVERIFY(run({"-f", "lavfi", "-i", "color=c=0x00C000:s=48x48", "-frames:v", "1", d + "mark.png"}));

    // A 4:3 output of 640 x 480.
    const QString name = "editor_e2e.xml";
    // The profile is written at the path GobelItemChunk gives for this name; it must yield kW x
    // kH, else frameAt1s returns a null image.
    QFile profile(GobelItemChunk::profilePath(name));
    QVERIFY(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QXmlStreamWriter xml(&profile);
    xml.writeStartDocument();
    xml.writeStartElement("Profile");
    xml.writeAttribute("OnlyAudio", "N");
    xml.writeStartElement("TEMP_QUALITY_VALUE");
    for (const auto& kv : {std::pair<const char*, const char*>{"V_Encoder", "H264"},
                           {"V_Resolution", "640*480"},
                           {"V_FrameRate", "25"},
                           {"V_BitRate", "2000"},
                           {"A_Encoder", "AAC"},
                           {"A_Channel", "2"},
                           {"A_SampleRate", "48000"},
                           {"A_BitRate", "128"}})
        xml.writeAttribute(kv.first, kv.second);
    xml.writeEndElement();
    xml.writeStartElement("VIDIO_FOMAT_INFO");
    xml.writeAttribute("V_Format", "MP4");
    xml.writeAttribute("V_Extend", "mp4");
    xml.writeEndElement();
    xml.writeEndDocument();
    profile.close();
    // Points the global item chunk at the profile just written.
    g_itemChunk.setNames("MP4.png", "Test", name);

    // 1080p, for what the paused editor costs.
    QVERIFY(run({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=4", "-c:v", "libx264", "-preset",
                 "ultrafast", "-pix_fmt", "yuv420p", d + "hd.mp4"}));

    // Without the engine's player the editor cannot open anything.
    QVideoEditDlg probe(nullptr);
    m_ready = probe.SetVideoFile(d + "lr.mp4", 0, 0);
}

void TestEditorEngine::editThenConvert_data()
{
    QTest::addColumn<EditCase>("row");
    const QString d = m_dir.path() + "/";
    // Rotating 320 x 240 right gives 240 x 320 with the former left half on top; fitted into 640 x
    // 480 it is 360 x 480 with 140 pixel black bars at each side, so (20,240) is black.
    QTest::newRow("rotate right: red on top")
        << EditCase{d + "lr.mp4",
                    [](QVideoEditDlg* e) {
                        e->OnCropBtn();
                        e->cropPanel()->m_btnRightRotate->click();
                    },
                    {{{320, 60}, Colour::Red}, {{320, 420}, Colour::Blue}, {{20, 240}, Colour::Black}}};
    QTest::newRow("horizontal: sides swapped")
        << EditCase{d + "lr.mp4",
                    [](QVideoEditDlg* e) {
                        e->OnCropBtn();
                        e->cropPanel()->m_btnFlipH->click();
                    },
                    {{{100, 240}, Colour::Blue}, {{540, 240}, Colour::Red}}};
    // 16:9 over the full 640 width is 360 high, leaving 60 pixel black bars above and below, so y
    // = 20 and y = 460 are black.
    QTest::newRow("16:9 into 4:3: bars top and bottom")
        << EditCase{d + "lr.mp4",
                    [](QVideoEditDlg* e) {
                        e->OnCropBtn();
                        e->cropPanel()->m_radRatio16_9->click();
                    },
                    {{{320, 20}, Colour::Black}, {{320, 460}, Colour::Black}, {{100, 240}, Colour::Red}}};
    // The picture fills the output, so even points near the corners show the source colours.
    QTest::newRow("full screen: no bars") << EditCase{d + "lr.mp4",
                                                      [](QVideoEditDlg* e) {
                                                          e->OnCropBtn();
                                                          e->cropPanel()->m_radScreen->click();
                                                      },
                                                      {{{100, 10}, Colour::Red}, {{540, 470}, Colour::Blue}}};
    // The mark starts at the top left, so (8,8) lies inside its 48 x 48 area while the rest of the
    // left half stays red.
    QTest::newRow("png watermark at the top left")
        << EditCase{d + "lr.mp4",
                    [d](QVideoEditDlg* e) {
                        WatermarkImageSettings s;
                        e->GetWatermarkImageSettings(s);
                        s.image_file = d + "mark.png";
                        s.pos_x = s.pos_y = 0;
                        e->SetWatermarkImageSettings(s);
                    },
                    {{{8, 8}, Colour::Green}, {{100, 240}, Colour::Red}}};
    QTest::newRow("first subtitle burnt in by default")
        << EditCase{d + "sub.mkv", [](QVideoEditDlg*) {}, {}, 1};
    QTest::newRow("[Disable] leaves the picture clean")
        << EditCase{d + "sub.mkv",
                    [](QVideoEditDlg* e) { e->subtitlePanel()->m_cmbSubtitle->setCurrentIndex(0); },
                    {},
                    0};
    QTest::newRow("audio track 2") << EditCase{
        d + "two.mkv",
        [](QVideoEditDlg* e) { e->subtitlePanel()->m_cmbAudio->setCurrentIndex(1); },
        {},
        -1,
        880};
}

void TestEditorEngine::editThenConvert()
{
    QFETCH(EditCase, row);
    if (!m_ready)
        QSKIP("the engine reports no player: the editor cannot open a clip");

    // One output folder per row from the first ten characters of its tag with spaces as
    // underscores, e.g. "rotate right: red on top" gives "rotate_rig"; all eight rows give
    // distinct folders.
    const QString out = m_dir.filePath("out/" + QString(QTest::currentDataTag()).left(10).replace(' ', '_'));
    g_Configure.m_strOutputFolder = out;
    g_Configure.m_bMerge = false;
    QueueUnderTest queue(nullptr);
    queue.resize(900, 400);
    queue.show();
    // Dropping the clip adds exactly one task, checked next.
    drop(&queue, {QUrl::fromLocalFile(row.clip)});
    QCOMPARE(queue.barList().size(), 1);
    VideoConvertBar* task = queue.barList().at(0);

    QImage preview;
    bool edited = false;
    // The watcher is handed each modal widget; returning false leaves it waiting for a later one,
    // true ends its work.
    ModalWatcher editor([&](QWidget* modal) {
        auto* dlg = qobject_cast<QVideoEditDlg*>(modal);
        // Shown at once, the editor is used once its clip is open.
        if (!dlg || dlg->isOpening())
            return false;
        // Recorded so the test can tell the editor was actually used and not just closed.
        edited = true;
        row.choose(dlg);
        // The editor's player has done what the choice asked of it (its
        // worker); then its processed picture at 1 s, at the output's size.
        if (!QThreadPool::globalInstance()->waitForDone(testwait::kHangMs))
            return false;
        Player_Pause(dlg->player());
        // Pausing, then seeking to 1 s, makes the preview the same moment frameAt1s decodes from
        // the output.
        Player_Seek(dlg->player(), 1000000);
        // The capture is asked for at the output's size; if it fails, preview stays null and the
        // later check fails.
        if (auto* block = static_cast<unsigned char*>(Player_CaptureVideoImage(dlg->player(), kW, kH))) {
            // copy() is needed because the block is freed on the next line.
            preview = QImage(block + 54, kW, kH, kW * 4, QImage::Format_RGB32).copy();
            // The block is returned through the player that allocated it.
            Player_FreeVideoImage(dlg->player(), block);
        }
        // Ok commits the choice to the task.
        dlg->m_btnOk->click();
        return true;
    });
    task->OnEditVideo();
    // isEditing turns false once the editor has closed.
    QTRY_VERIFY_WITH_TIMEOUT(!task->isEditing(), testwait::kHangMs);
    QVERIFY(edited);

    QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
    // Closing the finish dialog with Ok lets the conversion end without a user.
    ModalWatcher done([](QWidget* modal) {
        auto* dialog = qobject_cast<FinishConvertDialog*>(modal);
        if (dialog)
            dialog->m_okButton->click();
        return dialog != nullptr;
    });
    queue.StartConvert();
    queue.SetConvertState(true);
    // Exactly one finish signal is awaited, for the single task.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    const QString output = task->OutputPath();
    QVERIFY2(QFileInfo::exists(output), qPrintable(output));

    // Pictures are decoded only for rows that check probes or subtitles; the audio row skips them.
    if (!row.probes.isEmpty() || row.subtitleText >= 0) {
        const QImage frame = frameAt1s(output);
        QVERIFY(!frame.isNull());
        QVERIFY(!preview.isNull());
        // Each probe must hold in the converted output and in the editor's preview, the failure
        // message giving the point and the colour found.
        for (const Probe& p : row.probes) {
            QVERIFY2(
                is(frame.pixel(p.at), p.colour),
                qPrintable(
                    QString("output %1,%2 %3").arg(p.at.x()).arg(p.at.y()).arg(describe(frame.pixel(p.at)))));
            QVERIFY2(is(preview.pixel(p.at), p.colour),
                     qPrintable(QString("preview %1,%2 %3")
                                    .arg(p.at.x())
                                    .arg(p.at.y())
                                    .arg(describe(preview.pixel(p.at)))));
        }
        if (row.subtitleText >= 0) {
            const int pixels = textPixels(frame);
            // More than 200 non-grey pixels counts as text, fewer than 20 as none; the gap absorbs
            // coding noise.
            QVERIFY2(row.subtitleText ? pixels > 200 : pixels < 20, qPrintable(QString::number(pixels)));
            // The preview is read as RGB32; converting gives it the same packed format as the
            // decoded frame before counting.
            const int shown = textPixels(preview.convertToFormat(QImage::Format_RGB888));
            QVERIFY2(row.subtitleText ? shown > 200 : shown < 20, qPrintable(QString::number(shown)));
        }
    }
    if (row.tone > 0) {
        const double tone = toneOf(output);
        // Zero crossings of the coded tone read a little high; the other track
        // would read half as much.
        QVERIFY2(std::abs(tone - row.tone) < row.tone * 0.15, qPrintable(QString::number(tone)));
    }
}

void TestEditorEngine::hiddenEditorCost()
{
    if (!m_ready)
        QSKIP("the engine reports no player");
    QStringList files;
    // Twenty copies of the same clip under distinct names.
    for (int i = 0; i < 20; ++i) {
        const QString copy = m_dir.filePath(QString("cost%1.mp4").arg(i));
        // QFile::copy does not overwrite, so a file left by an earlier run is removed first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_dir.filePath("lr.mp4"), copy));
        files << copy;
    }
    const HiddenEditorCost cost = measureHiddenEditorCost(files);
    // Every one of the twenty files must become a task before the ratio means anything.
    QCOMPARE(cost.added, 20);
    // The ratio is reported against a budget of 1.2.
    figures::report("editor.hidden_cost_ratio_engine", cost.ratio(), "ratio", 1.2);
}

// Paused, the editor redraws its previews twenty times a second: the same
// picture made with the same settings reaches no view, while a change of
// the settings, a step and a preview shown anew do.
void TestEditorEngine::pausedRedrawsOnlyWhatChanged()
{
    if (!m_ready)
        QSKIP("the engine reports no player");
    auto editor = pausedEditor(m_dir.filePath("lr.mp4"));
    QVERIFY(editor);
    QVideoShowWidget* output = editor->m_videoPreviewWidget->videoView();
    QVideoShowWidget* source = editor->m_videoOrignalWidget->videoView();
    // Ten redraw requests, each followed by settle so it is handled before the next.
    const auto redraws = [&] {
        for (int i = 0; i < 10; ++i) {
            editor->UpdataScreen();
            settle();
        }
    };
    // Frames handed to the output and source views so far, compared as a pair.
    const auto handed = [&] { return std::make_pair(output->framesHanded(), source->framesHanded()); };

    const auto paused = handed();
    redraws();
    // Paused with nothing changed, ten redraws hand no frame to either view.
    QCOMPARE(handed(), paused);

    // the Crop tab shows the source preview and its crop border
    editor->OnCropBtn();
    redraws();
    // Opening the Crop tab hands a new output frame and uploads at least one source frame.
    QVERIFY(output->framesHanded() > paused.first);
    QVERIFY(source->framesUploaded() > 0);
    const auto cropTab = handed();
    redraws();
    // Once shown, the Crop tab is stable again under redraws.
    QCOMPARE(handed(), cropTab);

    editor->cropPanel()->m_btnRightRotate->click();
    redraws();
    // Rotating changes the settings, so a new processed frame reaches the output view.
    QVERIFY(output->framesHanded() > cropTab.first);
    const int rotated = output->framesUploaded();
    redraws();
    // After the rotated frame, further redraws upload nothing new.
    QCOMPARE(output->framesUploaded(), rotated);

    editor->OnTrimBtn();
    settle();
    const auto trimTab = handed();
    editor->OnNextStep();
    settle();
    // A step in the Trim tab hands the output view a new frame.
    QVERIFY(output->framesHanded() > trimTab.first);
}

// What the whole program costs with the editor open and paused on a 1080p
// clip, in percent of one core, budget 2.
void TestEditorEngine::pausedEditorProcessorUse()
{
    if (!m_ready)
        QSKIP("the engine reports no player");
    // Returns with the editor paused on the 1080p clip, or null on failure.
    auto editor = pausedEditor(m_dir.filePath("hd.mp4"));
    QVERIFY(editor);
    // At rest: what the open set going has ended.
    QTest::qWait(5000);
    QElapsedTimer wall;
    const double before = processorSeconds();
    wall.start();
    {
        // The event loop alone, as in the program (qWait polls).
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double used = processorSeconds() - before;
    // Percent of one core: e.g. 0.15 s used over 10 s wall time gives 1.5, within the budget of 2;
    // processorSeconds counts every thread, the engine's included.
    const double percent = 100.0 * used / (wall.elapsed() / 1000.0);
    qInfo("editor paused on a 1080p clip: %.3f s of processor time in %.1f s", used, wall.elapsed() / 1000.0);
    figures::report("editor.paused_cpu_percent", percent, "% of a core", 2);
}

QTEST_MAIN(TestEditorEngine)
#include "tst_editor_engine.moc"
