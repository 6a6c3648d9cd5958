// The editor window and its tool panels against the recording engine.
#include "QCropOperateDlg.h"
#include "QSubtitleOperateDlg.h"
#include "QVideoEditDlg.h"
#include "QWatermarkOperateDlg.h"
#include "clips/ConfigMapping.h"
#include "files/DataFile.h"

#include <orvalta_fake_control.h>

#include <QComboBox>
#include <QThreadPool>
#include <QtTest>

#include "../Waits.h"
#include "SettleWorker.h"
#include <memory>

Q_DECLARE_METATYPE(std::vector<orvfake::Track>)

namespace {

QStringList calls(const char* prefix = "")
{
    // settle() first, so that what the worker did and the answers it posted to this thread are in
    // the log before it is read. While an open is held, settle() returns at once, and the log is
    // read as it stands. An empty prefix gives every line.
    settle();
    QStringList out;
    // The fake gives back the recorded lines that start with the prefix, in the order they were
    // made.
    for (const std::string& line : orvfake::calls(prefix))
        out << QString::fromStdString(line);
    return out;
}

// Lines of other families, such as Config_, are dropped, and the order is kept, so sequence checks
// see only the player and the reader.
QStringList playerAndInfoCalls()
{
    QStringList out;
    for (const QString& line : calls()) {
        if (line.startsWith("Player_") || line.startsWith("Info_"))
            out << line;
    }
    return out;
}

// The last call of a function, "" when none.
QString last(const QString& function)
{
    // The name is used as a prefix, so a trailing "(" narrows it: "Player_SetWatermarkText("
    // leaves out Player_SetWatermarkTextAlpha and the other calls whose names go on past it.
    const QStringList all = calls(function.toStdString().c_str());
    return all.isEmpty() ? QString() : all.last();
}

// The texts are taken in index order, so a comparison against a QStringList also checks the order
// of the choices.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Title first, then language, as the Track aggregate takes them.
orvfake::Track track(const char* title, const char* language) { return orvfake::Track{title, language}; }

} // namespace

// Each private slot is a test function and runs in declaration order. A slot named with _data
// fills the rows of the test of the same name. init() runs before each test function and cleanup()
// runs after each one.
class TestEditor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshEditor();
    void loadingSequence();
    void loadingFailure();
    void openingForTheEditAction();
    void opensEndPlaying_data();
    void opensEndPlaying();
    void inputWhileOpening_data();
    void inputWhileOpening();
    void placeAskedWhileOpening_data();
    void placeAskedWhileOpening();
    void escapeEndsTheReading();
    void programChoice_data();
    void programChoice();
    void streamLists_data();
    void streamLists();
    void audioOnlyClip();
    void aspectChoices_data();
    void aspectChoices();
    void panelLoadsTaskRecord();
    void orientationButtons();
    void watermarkTextHandOver();
    void watermarkImageHandOver();
    void watermarkBordersFollowTab();
    void subtitleStyleHandOver();
    void streamChoice();
    void negativeStreamChoiceFromTask();
    void externalSubtitleEntry();
    void applyToAllCarriesRecords();
    void teardownOrder();

private:
    // Returns null when the editor refuses the file, so callers QVERIFY the pointer before using
    // it. w and h are handed on to SetVideoFile unchanged.
    std::unique_ptr<QVideoEditDlg> open(const orvfake::MediaFacts& facts, unsigned w = 0, unsigned h = 0);
    // setMedia registers a test's clip facts under this path, and the editor opens the same path.
    // Any other path the fake has not been given, such as /media/missing.mov, is refused.
    QString m_clip = QStringLiteral("/media/clip.mov");
};

// Each test function starts on an empty log with fresh handles, so its first player is P1 and its
// first reader I1, as every expected line assumes.
void TestEditor::init() { orvfake::reset(); }

// A test that fails while holding opens would otherwise leave a worker blocked for good. The wait
// then makes sure that no worker of this test is still running when the next test's reset() comes.
void TestEditor::cleanup()
{
    orvfake::holdOpens(false);
    orvfake::holdInfoOpens(false);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
}

std::unique_ptr<QVideoEditDlg> TestEditor::open(const orvfake::MediaFacts& facts, unsigned w, unsigned h)
{
    // The facts must be registered before the editor is built and opens the file, since the player
    // asks for them while it opens.
    orvfake::setMedia(m_clip.toStdString(), facts);
    auto editor = std::make_unique<QVideoEditDlg>(nullptr);
    if (!editor->SetVideoFile(m_clip, w, h))
        return nullptr;
    // The open's answers come back as posted events, so the returned editor already shows the
    // clip.
    settle();
    return editor;
}

void TestEditor::freshEditor()
{
    // No file is opened; everything checked below is what the constructor alone sets up.
    QVideoEditDlg editor(nullptr);
    QCOMPARE(editor.editType(), EditType_Crop);
    QVERIFY(!editor.m_btnCrop->isEnabled());
    QVERIFY(editor.m_btnTrim->isEnabled());
    QVERIFY(!editor.cropPanel()->isHidden());
    QVERIFY(editor.watermarkPanel()->isHidden());
    QVERIFY(editor.subtitlePanel()->isHidden());
    QVERIFY(editor.trimPanel()->isHidden());
    QVERIFY(!editor.m_btnPlay->isHidden());
    QVERIFY(editor.m_btnPause->isHidden());
    QVERIFY(editor.m_btnEffect->isHidden());
    QVERIFY(editor.m_btnEdit->isHidden());
    QCOMPARE(editor.m_labPlayTime->text(), QString("00:00:00 / 00:00:00"));
    QCOMPARE(editor.size(), QSize(800, 490));
    // Masking with WindowType_Mask keeps only the window type, so hint flags such as a close
    // button do not change the comparison.
    QCOMPARE(editor.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);

    // The engine handles first, then the default records in their order:
    // subtitle style, text watermark, image watermark, crop.
    const QStringList log = calls("Player_");
    // The Crop tab is laid out before any player exists.
    QCOMPARE(log.mid(0, 4).join('\n'),
             QStringList({"Player_EnableVideoCropBorder(0, 0)", "Player_EnableVideoCropBorder(0, 1)",
                          "Player_Create(-1)", "Player_SetAudioVolume(P1, 100)"})
                 .join('\n'));
    // Gives the index of the first line starting with start, or -1 when there is none.
    auto at = [&](const QString& start) {
        for (int i = 0; i < log.size(); ++i)
            if (log.at(i).startsWith(start))
                return i;
        return -1;
    };
    // This anchors the chain below. Because this index is above 0, a later record that is missing
    // gives -1 and fails its own "<" comparison.
    QVERIFY(at("Player_SetSubtlAlpha") > 0);
    QVERIFY(at("Player_SetSubtlAlpha") < at("Player_SetWatermarkTextAlpha"));
    QVERIFY(at("Player_SetWatermarkTextAlpha") < at("Player_SetWatermarkImageAlpha"));
    QVERIFY(at("Player_SetWatermarkImageAlpha") < at("Player_SetVideoRotate"));
    QVERIFY(log.contains("Player_SetWatermarkText(P1, \"\")")); // empty text, border on
    // "null" in the log is a string argument that was not given at all, unlike the quoted empty
    // text on the line before.
    QVERIFY(log.contains("Player_SetWatermarkImageFile(P1, null)"));
    QVERIFY(log.contains("Player_SetVideoAspectRatio(P1, 0, 0)"));

    WatermarkTextSettings text;
    editor.GetWatermarkTextSettings(text);
    QCOMPARE(text.font_size, 36);
    QCOMPARE(text.shadow_color, 0x80000000u);
    SubtitleSettings style;
    editor.GetSubtitleSettings(style);
    QCOMPARE(style.font_size, 18);
    // The volume slider starts full, and its fill picture draws.
    QCOMPARE(editor.m_soundSlider->getValue(), 100.0f);
    // The slider's picture is grabbed at 100 and again at 0. The middle point is inside the fill
    // only when the slider is full, so the two pixels differ only if the fill is drawn.
    const QImage full = editor.m_soundSlider->grab().toImage();
    editor.m_soundSlider->setValue(0);
    const QImage empty = editor.m_soundSlider->grab().toImage();
    const QPoint middle(full.width() / 2, full.height() / 2);
    QVERIFY(full.pixel(middle) != empty.pixel(middle));

    // The snapshot settings were read and their folder exists once the
    // data files' thread made it.
    QCOMPARE(editor.captureFormat(), QString("JPEG"));
    // The folder is made on the data files' thread, so checking it before the changes land could
    // see no folder yet.
    QVERIFY(DataFile::waitForChanges(testwait::kHangMs));
    QVERIFY(QFileInfo(editor.captureFolder()).isDir());
}

void TestEditor::loadingSequence()
{
    orvfake::MediaFacts facts;
    facts.width = 640;
    facts.height = 360;
    orvfake::setMedia(m_clip.toStdString(), facts);
    QVideoEditDlg editor(nullptr);
    CropSettings rotated;
    rotated.rotate = 90;
    // A turned record is set before the load, so that the crop calls expected below, and the
    // rotate of 0 read back at the end, show that a successful load puts the crop record back to
    // its defaults.
    editor.SetEditSettings(rotated);
    // This drops the constructor's calls, so the log starts with the load.
    orvfake::clearCalls();

    // The asked frame, 1280 by 720, reaches Player_OpenEx as its third and fourth arguments.
    QVERIFY(editor.SetVideoFile(m_clip, 1280, 720));
    const QStringList log = playerAndInfoCalls();
    const QStringList expectedStart = {
        "Player_IsCompleted(P1)",
        "Player_OpenEx(P1, \"/media/clip.mov\", 1280, 720, 0, 0)",
        // the file's facts, read once as it opens
        "Player_HasVideo(P1)",
        "Player_HasAudio(P1)",
        "Player_GetVideoWidth(P1)",
        "Player_GetVideoHeight(P1)",
        "Player_GetVideoAspectRatioX(P1)",
        "Player_GetVideoAspectRatioY(P1)",
        "Player_GetOutputWidth(P1)",
        "Player_GetOutputHeight(P1)",
        "Player_GetDuration(P1)",
        // the crop record back at its defaults, in the conversion's order
        "Player_SetVideoAspectRatio(P1, 0, 0)",
        "Player_SetVideoRotate(P1, 0)",
        "Player_SetVideoMirror(P1, 0)",
        "Player_SetVideoPadAndColor(P1, 1, 0xFF000000)",
        "Player_SetVideoCrop(P1, 0, 0, 1, 1)",
    };
    // Only the opening stretch must match exactly. After it, the checks below fix just the
    // relative order of the calls that matter.
    QCOMPARE(log.mid(0, expectedStart.size()), expectedStart);
    auto index = [&](const QString& line) { return log.indexOf(line); };
    QVERIFY(index("Player_EnableVideoCropBorder(P1, 0)") > 0);
    QVERIFY(index("Player_SetAudioVolume(P1, 100)") > index("Player_EnableVideoCropBorder(P1, 0)"));
    QVERIFY(index("Info_Open(I1, \"/media/clip.mov\")") > index("Player_SetAudioVolume(P1, 100)"));
    QVERIFY(index("Player_SetAudioIndex(P1, 0)") > index("Info_Open(I1, \"/media/clip.mov\")"));
    // Playing is the last the load asks for; the window may still ask the
    // time once its answer is in.
    QStringList asked = log;
    // A GetPlayTime poll can land after Player_Play, depending on when the window's timer fires,
    // so polls are removed before looking at the last call.
    asked.removeAll("Player_GetPlayTime(P1)");
    QCOMPARE(asked.last(), QString("Player_Play(P1)"));

    QCOMPARE(editor.editType(), EditType_Trim);
    QVERIFY(!editor.m_btnTrim->isEnabled());
    QVERIFY(editor.m_btnCrop->isEnabled());
    QVERIFY(editor.m_btnPlay->isHidden());
    QVERIFY(!editor.m_btnPause->isHidden());
    QCOMPARE(editor.m_labPlayTime->text(), QString("00:00:00 / 00:00:02"));
    // The output frame is the clip's 640 by 360, taken from the player's answers, not the 1280 by
    // 720 handed to the open.
    QCOMPARE(editor.outputWidth(), 640);
    QCOMPARE(editor.outputHeight(), 360);
    CropSettings crop;
    editor.GetEditSettings(crop);
    QCOMPARE(crop.rotate, 0);

    // A second clip keeps the output frame of the first.
    orvfake::MediaFacts other;
    other.width = 320;
    other.height = 240;
    orvfake::setMedia("/media/other.mov", other);
    // The second clip is 320 by 240, yet the output frame stays at 640 by 360.
    QVERIFY(editor.SetVideoFile("/media/other.mov", 0, 0));
    QCOMPARE(editor.outputWidth(), 640);
    QCOMPARE(editor.outputHeight(), 360);
}

void TestEditor::openingForTheEditAction()
{
    // The Edit action's open: the file and the clip's facts on workers while
    // this thread goes on, openFinished() when both are in; the previews and
    // playback only once the editor shows.
    orvfake::setMedia(m_clip.toStdString(), orvfake::MediaFacts());
    QVideoEditDlg editor(nullptr);
    QSignalSpy finished(&editor, &QVideoEditDlg::openFinished);
    orvfake::clearCalls();
    // This returns true at once. The outcome comes later through openFinished(bool), and the
    // override cursor is up until then.
    QVERIFY(editor.OpenVideoFile(m_clip, 1280, 720));
    QVERIFY(editor.isOpening());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(finished.count(), 0);
    // QTRY_ polls while it processes events, so the workers' posted answers are delivered during
    // the wait.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!editor.isOpening());
    QVERIFY(!QApplication::overrideCursor());
    const QStringList log = playerAndInfoCalls();
    const int audio = log.indexOf("Player_SetAudioIndex(P1, 0)");
    QVERIFY(audio >= 0);
    QVERIFY(audio < log.indexOf("Player_OpenEx(P1, \"/media/clip.mov\", 1280, 720, 0, 0)"));
    QCOMPARE(log.count("Player_SetAudioIndex(P1, 0)"), 1);
    QVERIFY(log.contains("Info_Open(I1, \"/media/clip.mov\")"));
    // Until the editor is shown, nothing is handed to the player for pictures and nothing plays.
    QVERIFY(calls("Player_SetVideoFrameHandle").isEmpty());
    QVERIFY(calls("Player_Play").isEmpty());
    QCOMPARE(editor.m_labPlayTime->text(), QString("00:00:00 / 00:00:02"));

    // Showing the window is what gives the player both frame handles and starts playback, one call
    // each.
    editor.show();
    QCOMPARE(calls("Player_SetVideoFrameHandle").size(), 1);
    QCOMPARE(calls("Player_SetOrignalVideoFrameHandle").size(), 1);
    QCOMPARE(calls("Player_Play").size(), 1);
    QVERIFY(!editor.m_btnPause->isHidden());
    editor.hide();

    QVideoEditDlg refused(nullptr);
    QSignalSpy refusal(&refused, &QVideoEditDlg::openFinished);
    orvfake::clearCalls();
    // The path was never registered, so the fake refuses it. OpenVideoFile still answers true, and
    // the refusal arrives as openFinished(false).
    QVERIFY(refused.OpenVideoFile("/media/missing.mov", 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(refusal.count(), 1, testwait::kHangMs);
    QCOMPARE(refusal.at(0).at(0).toBool(), false);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(refused.m_videoPreviewWidget->isHidden());
    refused.show();
    QVERIFY(calls("Player_Play").isEmpty());
}

void TestEditor::opensEndPlaying_data()
{
    // However the two answers of an open come in, and whether the editor is
    // shown at once or once open (as the row's Edit shows it), it plays;
    // records handed in on openFinished() come before the first picture, the
    // trim's seek before the play.
    QTest::addColumn<bool>("trim");
    // The three flags make eight rows, named from the flags.
    QTest::addColumn<bool>("playerLast");
    QTest::addColumn<bool>("shownAtOnce");
    for (bool trim : {false, true})
        for (bool playerLast : {false, true})
            for (bool shownAtOnce : {false, true})
                QTest::addRow("%s, the player's answer %s, shown %s", trim ? "a trim" : "no trim",
                              playerLast ? "last" : "first", shownAtOnce ? "at once" : "once open")
                    << trim << playerLast << shownAtOnce;
}

void TestEditor::opensEndPlaying()
{
    QFETCH(bool, trim);
    QFETCH(bool, playerLast);
    QFETCH(bool, shownAtOnce);
    orvfake::MediaFacts facts;
    // The clip lasts 20,000,000 µs, which is 20 s. The trim below, from 5,000,000 to 15,000,000,
    // leaves 10 s, so the window shows 00:00:20 without a trim and 00:00:10 with one.
    facts.durationUs = 20000000;
    orvfake::setMedia(m_clip.toStdString(), facts);
    // One thread runs the player's worker before the reader; a held open
    // answers after it.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (playerLast)
        orvfake::holdOpens(true);
    else
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    QVideoEditDlg editor(nullptr);
    QSignalSpy finished(&editor, &QVideoEditDlg::openFinished);
    // Counts the calls of the hand-in callback, which must come exactly once.
    int handedIn = 0;
    orvfake::clearCalls();
    QVERIFY(editor.OpenVideoFile(m_clip, 0, 0, [&](QVideoEditDlg& opened) {
        ++handedIn;
        // The callback runs before openFinished() is emitted, so records handed in there are in
        // place before anyone is told the open ended.
        QCOMPARE(finished.count(), 0);
        if (trim)
            opened.SetTrimTime(5000000, 15000000, true);
    }));
    if (shownAtOnce) {
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor, testwait::kHangMs));
    }
    if (playerLast) {
        // The open must be parked in the fake before it is released. Otherwise the player's answer
        // could still come first.
        QTRY_COMPARE_WITH_TIMEOUT(orvfake::opensWaiting(), 1, testwait::kHangMs);
        QVERIFY(editor.isOpening());
        orvfake::holdOpens(false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(handedIn, 1);
    if (!shownAtOnce)
        editor.show();
    QTRY_VERIFY_WITH_TIMEOUT(!editor.m_btnPause->isHidden(), testwait::kHangMs);
    QTRY_COMPARE_WITH_TIMEOUT(orvfake::player("P1")->state, orvfake::PlayState::Playing, testwait::kHangMs);
    const QStringList transport = calls("Player_");
    const int play = transport.indexOf("Player_Play(P1)");
    QVERIFY2(play >= 0, qPrintable(transport.join('\n')));
    if (trim) {
        const int seek = transport.indexOf("Player_Seek(P1, 5000000)");
        // The trim's start is sought before the first play, so playback begins at 5 s and not at
        // 0.
        QVERIFY2(seek >= 0 && seek < play, qPrintable(transport.join('\n')));
        QCOMPARE(editor.m_labPlayTime->text().section(" / ", 1), QString("00:00:10"));
    } else {
        QCOMPARE(editor.m_labPlayTime->text().section(" / ", 1), QString("00:00:20"));
    }
}

void TestEditor::inputWhileOpening_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestEditor::inputWhileOpening()
{
    // While the file opens the editor takes no input but a close, which
    // drops the open: nothing answers it later and the cursor comes back.
    QFETCH(bool, byKey);
    orvfake::setMedia(m_clip.toStdString(), orvfake::MediaFacts());
    orvfake::holdOpens(true);
    QVideoEditDlg editor(nullptr);
    QSignalSpy finished(&editor, &QVideoEditDlg::openFinished);
    QSignalSpy accepted(&editor, &QDialog::accepted);
    QVERIFY(editor.OpenVideoFile(m_clip, 0, 0));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor, testwait::kHangMs));
    QTRY_COMPARE_WITH_TIMEOUT(orvfake::opensWaiting(), 1, testwait::kHangMs);
    // The tab in use is noted, so it can be shown that the Crop click below left it unchanged.
    const QEditType tab = editor.editType();
    // Ok, Return and the Crop tab button are all tried while the open is held. Each must be
    // ignored: nothing is accepted and the tab stays where it was.
    QTest::mouseClick(editor.m_btnOk, Qt::LeftButton);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::mouseClick(editor.m_btnCrop, Qt::LeftButton);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(editor.editType(), tab);
    QVERIFY(editor.isVisible());
    QVERIFY(QApplication::overrideCursor());
    if (byKey)
        QTest::keyClick(&editor, Qt::Key_Escape);
    else
        QTest::mouseClick(editor.m_btnCancel, Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    QVERIFY(!editor.isOpening());
    QVERIFY(!QApplication::overrideCursor());
    orvfake::holdOpens(false);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QVERIFY(calls("Player_Play").isEmpty());
    // The player was closed, not left waiting on the dropped open.
    QCOMPARE(orvfake::player("P1")->state, orvfake::PlayState::Closed);
}

void TestEditor::placeAskedWhileOpening_data()
{
    // The clip is 20 s. A handle at 25 lands at 5,000,000 µs, and the play slider at 50 lands at
    // 10,000,000 µs. With the trim from 4 s to 12 s, the handle lands on the trim's start,
    // 4,000,000. The slider at 0.5 lands at 4 + 0.5 × 8 = 8 s, which is 8,000,000.
    QTest::addColumn<bool>("byHandle"); // the begin handle, or the play slider
    QTest::addColumn<bool>("trim"); // the task's trim handed in once open
    QTest::addColumn<quint64>("lands");
    QTest::newRow("begin handle") << true << false << 5000000ull;
    QTest::newRow("play slider") << false << false << 10000000ull;
    // the records set the handles anew: the handle's place is the trim's start
    QTest::newRow("begin handle, a trim handed in") << true << true << 4000000ull;
    QTest::newRow("play slider, a trim handed in") << false << true << 8000000ull;
}

// A place set on a slider while the clip opens (as their signals come, the
// window taking no input then) is where the player goes once the clip is
// open, before it plays: the range was not known when it was asked, and
// the place was lost to the range's start.
void TestEditor::placeAskedWhileOpening()
{
    QFETCH(bool, byHandle);
    QFETCH(bool, trim);
    QFETCH(quint64, lands);
    orvfake::MediaFacts facts;
    facts.durationUs = 20000000;
    orvfake::setMedia(m_clip.toStdString(), facts);
    orvfake::holdOpens(true);
    QVideoEditDlg editor(nullptr);
    QSignalSpy finished(&editor, &QVideoEditDlg::openFinished);
    QVERIFY(editor.OpenVideoFile(m_clip, 0, 0, [&](QVideoEditDlg& opened) {
        if (trim)
            opened.SetTrimTime(4000000, 12000000, true);
    }));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor, testwait::kHangMs));
    QTRY_COMPARE_WITH_TIMEOUT(orvfake::opensWaiting(), 1, testwait::kHangMs);
    // This clears while the open is still held, so the log only holds what the slider's place
    // leads to.
    orvfake::clearCalls();
    if (byHandle) {
        editor.m_TrimDSlider->setStartValue(25);
        emit editor.m_TrimDSlider->sendProgressValue(editor.m_TrimDSlider->startFraction());
    } else {
        editor.m_playSlider->setValue(50);
        emit editor.m_playSlider->sendProgressValue(0.5);
    }
    orvfake::holdOpens(false);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
    QTRY_COMPARE_WITH_TIMEOUT(orvfake::player("P1")->state, orvfake::PlayState::Playing, testwait::kHangMs);
    const QStringList transport = calls("Player_");
    // Only the seeks are kept. Opening can seek more than once, but the last seek has to be the
    // asked place.
    const QStringList seeks = transport.filter(QRegularExpression("^Player_Seek\\("));
    QVERIFY2(!seeks.isEmpty(), qPrintable(transport.join('\n')));
    const QString landed = QString("Player_Seek(P1, %1)").arg(lands);
    QCOMPARE(seeks.last(), landed);
    // The place is sought before the first play, so the player never plays from the range's start.
    QVERIFY(transport.lastIndexOf(landed) < transport.indexOf("Player_Play(P1)"));
    // The fake's own position agrees with the log, so the seek was not answered with some other
    // time.
    QCOMPARE(orvfake::player("P1")->timeUs, uint64_t(lands));
}

void TestEditor::escapeEndsTheReading()
{
    // Esc in the window the Edit came from, while the file is slow to open
    // (held here for as long as the test runs): the open is given up, and
    // the player's open and the reader's both stop reading it.
    orvfake::setMedia(m_clip.toStdString(), orvfake::MediaFacts());
    orvfake::holdOpens(true);
    orvfake::holdInfoOpens(true);
    // A separate shown window takes the Esc, so the key does not reach the editor itself.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, testwait::kHangMs));
    QVideoEditDlg editor(nullptr);
    QSignalSpy finished(&editor, &QVideoEditDlg::openFinished);
    QSignalSpy rejected(&editor, &QDialog::rejected);
    orvfake::clearCalls();
    QVERIFY(editor.OpenVideoFile(m_clip, 0, 0));
    // Both workers must be blocked inside their opens before the Esc, so the cancel meets reads
    // still under way.
    QTRY_VERIFY_WITH_TIMEOUT(orvfake::opensWaiting() == 1 && orvfake::infoOpensWaiting() == 1,
                             testwait::kHangMs);

    QTest::keyClick(&window, Qt::Key_Escape);
    // The rejection is emitted within the key press itself, with no event loop run in between.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!editor.isOpening());
    QVERIFY(!QApplication::overrideCursor());
    // No worker reads on: both are done though the file is still slow.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
    QCOMPARE(orvfake::opensWaiting(), 0);
    QCOMPARE(orvfake::infoOpensWaiting(), 0);
    const QStringList log = playerAndInfoCalls();
    QVERIFY2(log.contains("Player_CancelOpen(P1)"), qPrintable(log.join('\n')));
    // Exactly one cancel goes to the reader; its handle is not fixed by this check.
    QCOMPARE(log.filter(QRegularExpression("^Info_CancelOpen\\(")).size(), 1);
    QCOMPARE(finished.count(), 0);
}

void TestEditor::loadingFailure()
{
    QVideoEditDlg editor(nullptr);
    WatermarkTextSettings text;
    text.text = "kept";
    // These records are set before the failed load so as to show that they survive it. A
    // successful load, as loadingSequence shows, resets the crop record.
    editor.SetWatermarkTextSettings(text);
    CropSettings crop;
    crop.mirror = 1;
    editor.SetEditSettings(crop);
    orvfake::clearCalls();

    QVERIFY(!editor.SetVideoFile("/media/missing.mov", 0, 0));
    QVERIFY(editor.m_videoPreviewWidget->isHidden());
    QVERIFY(!editor.m_btnPlay->isHidden());
    QVERIFY(editor.m_btnPause->isHidden());
    QCOMPARE(editor.editType(), EditType_Crop);
    // A refused player open never starts the reader.
    QVERIFY(calls("Info_Open").isEmpty());
    QVERIFY(calls("Player_Play").isEmpty());
    CropSettings after;
    editor.GetEditSettings(after);
    QCOMPARE(after.mirror, 1);

    // What a task takes from an editor that could not open its file.
    SubtitleValueInfo streams;
    editor.GetSubtitleInfo(streams);
    // An editor with no file answers -1 for every stream and a count of 0.
    QCOMPARE(streams.program_index, -1);
    QCOMPARE(streams.audio_index, -1);
    QCOMPARE(streams.subtitle_index, -1);
    QCOMPARE(streams.subtitle_count, 0);
}

void TestEditor::programChoice_data()
{
    QTest::addColumn<QVector<int>>("videoCounts");
    QTest::addColumn<QVector<int>>("audioCounts");
    QTest::addColumn<int>("program");
    // The first program that has a video or an audio stream is chosen; -1 when no program has
    // either.
    QTest::newRow("first") << QVector<int>{1, 1} << QVector<int>{1, 1} << 0;
    QTest::newRow("first empty program skipped") << QVector<int>{0, 1} << QVector<int>{0, 0} << 1;
    QTest::newRow("sound only counts") << QVector<int>{0, 0} << QVector<int>{0, 2} << 1;
    QTest::newRow("none has streams") << QVector<int>{0, 0} << QVector<int>{0, 0} << -1;
}

void TestEditor::programChoice()
{
    QFETCH(QVector<int>, videoCounts);
    QFETCH(QVector<int>, audioCounts);
    QFETCH(int, program);
    orvfake::MediaFacts facts;
    // The default program is dropped, so that only the rows' programs exist.
    facts.programs.clear();
    for (int i = 0; i < videoCounts.size(); ++i) {
        orvfake::Program p;
        p.name = "program " + std::to_string(i);
        p.videoCount = videoCounts[i];
        p.audio.assign(size_t(audioCounts[i]), orvfake::Track{});
        facts.programs.push_back(p);
    }
    orvfake::setMedia(m_clip.toStdString(), facts);
    // The player would refuse a file without streams; the information side
    // is what is under test.
    orvfake::setResult("Player_OpenEx", 1);
    QVideoEditDlg editor(nullptr);
    QVERIFY(editor.SetVideoFile(m_clip, 0, 0));
    QCOMPARE(editor.programIndex(), program);
    // The chosen program reaches the reader, including -1 when none qualifies.
    QCOMPARE(last("Info_SetProgrIndex"), QString("Info_SetProgrIndex(I1, %1)").arg(program));
    SubtitleValueInfo streams;
    editor.GetSubtitleInfo(streams);
    QCOMPARE(streams.program_index, program);
}

void TestEditor::streamLists_data()
{
    QTest::addColumn<std::vector<orvfake::Track>>("audio");
    QTest::addColumn<std::vector<orvfake::Track>>("subtitles");
    QTest::addColumn<QStringList>("audioItems");
    QTest::addColumn<QStringList>("subtitleItems");
    QTest::addColumn<int>("audioIndex");
    QTest::addColumn<int>("subtitleIndex");

    // The audio items read A<n>(title), with [language] added only when a language is given. The
    // subtitle list always has "[Disable]" first and "[CC]" last, with the streams S<n> between
    // them.
    QTest::newRow("plain tracks, no subtitles")
        << std::vector<orvfake::Track>{track("", ""), track("", "")} << std::vector<orvfake::Track>{}
        << QStringList{"A1()", "A2()"} << QStringList{"[Disable]", "[CC]"} << 0 << 0;
    QTest::newRow("titles, languages, two subtitles")
        << std::vector<orvfake::Track>{track("Stereo", "eng"), track("", "deu")}
        << std::vector<orvfake::Track>{track("Full", "eng"), track("", "")}
        << QStringList{"A1(Stereo)[eng]", "A2()[deu]"}
        << QStringList{"[Disable]", "S1(Full)[eng]", "S2()", "[CC]"} << 0 << 1;
    // Without audio the audio list is empty and its index is -1. The one subtitle sits at index 1,
    // just after "[Disable]".
    QTest::newRow("no audio") << std::vector<orvfake::Track>{}
                              << std::vector<orvfake::Track>{track("", "fra")} << QStringList{}
                              << QStringList{"[Disable]", "S1()[fra]", "[CC]"} << -1 << 1;
}

void TestEditor::streamLists()
{
    QFETCH(std::vector<orvfake::Track>, audio);
    QFETCH(std::vector<orvfake::Track>, subtitles);
    QFETCH(QStringList, audioItems);
    QFETCH(QStringList, subtitleItems);
    QFETCH(int, audioIndex);
    QFETCH(int, subtitleIndex);
    orvfake::MediaFacts facts;
    // The default facts already hold a program 0, which the row's tracks fill.
    facts.programs[0].audio = audio;
    facts.programs[0].subtitles = subtitles;
    auto editor = open(facts);
    QVERIFY(editor);
    QSubtitleOperateDlg* panel = editor->subtitlePanel();
    QCOMPARE(items(panel->m_cmbAudio), audioItems);
    QCOMPARE(items(panel->m_cmbSubtitle), subtitleItems);
    SubtitleValueInfo streams;
    editor->GetSubtitleInfo(streams);
    QCOMPARE(streams.audio_index, audioIndex);
    QCOMPARE(streams.subtitle_index, subtitleIndex);
    QCOMPARE(streams.subtitle_count, int(subtitles.size()));
    // A clip with subtitle streams starts showing its first one; without,
    // the selected "[Disable]" reaches the player.
    QCOMPARE(last("Player_SetSubtlIndex"),
             QString("Player_SetSubtlIndex(P1, %1)").arg(subtitles.empty() ? -1 : 0));
    // A clip without audio gets no audio choice sent at all, so last() answers the empty string.
    QCOMPARE(last("Player_SetAudioIndex"),
             audio.empty() ? QString() : QString("Player_SetAudioIndex(P1, 0)"));
}

void TestEditor::audioOnlyClip()
{
    orvfake::MediaFacts facts;
    // No video stream and a frame of 0 by 0: only the Trim tab is left, snapshots are off, and the
    // clip still plays.
    facts.programs[0].videoCount = 0;
    facts.width = facts.height = 0;
    auto editor = open(facts);
    QVERIFY(editor);
    QVERIFY(!editor->m_btnTrim->isHidden());
    for (QWidget* tab :
         {editor->m_btnCrop, editor->m_btnEffect, editor->m_btnWatermark, editor->m_btnSubtitle})
        QVERIFY(tab->isHidden());
    QVERIFY(!editor->m_btnSnapshot->isEnabled());
    QVERIFY(!calls("Player_Play").isEmpty());
}

void TestEditor::aspectChoices_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("fill");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("crop");

    const QString full = "Player_SetVideoCrop(P1, 0.25, 0, 0.5, 0.5)";
    QTest::newRow("original aspect") << "m_radOriginalAspect" << 0 << 0 << 0 << "0, 0"
                                     << "1" << full;
    // The original size is the cropped part of the 1920 by 1080 clip: half of each side, 960 by
    // 540.
    QTest::newRow("original size") << "m_radOriginalSize" << 0 << 1 << 0 << "960, 540"
                                   << "1" << full;
    QTest::newRow("full screen") << "m_radScreen" << 0 << 2 << 0 << "1920, 1080"
                                 << "0" << full;
    // A full-screen frame swaps its sides when turned by 90, while a fixed ratio such as 16:9
    // stays as it is at 270.
    QTest::newRow("full screen turned") << "m_radScreen" << 90 << 2 << 0 << "1080, 1920"
                                        << "0" << full;
    QTest::newRow("16:9 turned keeps 16:9") << "m_radRatio16_9" << 270 << 3 << 0 << "16, 9"
                                            << "1" << full;
    QTest::newRow("4:3") << "m_radRatio4_3" << 0 << 4 << 0 << "4, 3"
                         << "1" << full;
    // Pan Scan keeps ratio type 0 with fill type 1, turns padding off and sends the whole frame as
    // the crop.
    QTest::newRow("pan scan") << "m_radPanScan" << 0 << 0 << 1 << "1920, 1080"
                              << "0"
                              << "Player_SetVideoCrop(P1, 0, 0, 1, 1)";
    QTest::newRow("pan scan turned") << "m_radPanScan" << 90 << 0 << 1 << "1080, 1920"
                                     << "0"
                                     << "Player_SetVideoCrop(P1, 0, 0, 1, 1)";
}

void TestEditor::aspectChoices()
{
    QFETCH(QString, radio);
    QFETCH(int, rotate);
    QFETCH(int, type);
    QFETCH(int, fill);
    QFETCH(QString, aspect);
    QFETCH(QString, pad);
    QFETCH(QString, crop);
    orvfake::MediaFacts facts;
    facts.width = 1920;
    facts.height = 1080;
    auto editor = open(facts);
    QVERIFY(editor);
    CropSettings s;
    editor->GetEditSettings(s);
    s.rotate = rotate;
    s.crop_x = 0.25;
    s.crop_w = 0.5;
    s.crop_h = 0.5;
    // The record already holds 16:9, so every other row has to change the type, and the 16:9 row
    // clicks a choice that is already made.
    s.ratio_type = Ratio_16_9; // a choice made before
    s.aspect_width = 16;
    s.aspect_height = 9;
    editor->SetEditSettings(s);
    orvfake::clearCalls();

    // The radio is found by its object name, the row's first column.
    auto* button = editor->cropPanel()->findChild<QRadioButton*>(radio);
    QVERIFY(button);
    // The Crop tab is selected and the window shown, so the radio is visible and can take the
    // click.
    editor->OnCropBtn();
    editor->show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    QVERIFY(button->isChecked());

    editor->GetEditSettings(s);
    QCOMPARE(s.ratio_type, type);
    QCOMPARE(s.fill_type, fill);
    QCOMPARE(last("Player_SetVideoAspectRatio"), "Player_SetVideoAspectRatio(P1, " + aspect + ")");
    QCOMPARE(last("Player_SetVideoPadAndColor"), "Player_SetVideoPadAndColor(P1, " + pad + ", 0xFF000000)");
    QCOMPARE(last("Player_SetVideoCrop"), crop);
    // Each choice also asks the player to redraw the current frame.
    QCOMPARE(last("Player_ShowVideoFrame"), QString("Player_ShowVideoFrame(P1)"));

    // A task converts with exactly this record; handing it back in sends the
    // preview what the conversion's configuration receives.
    orvfake::clearCalls();
    editor->SetEditSettings(s);
    QCOMPARE(last("Player_SetVideoPadAndColor"), "Player_SetVideoPadAndColor(P1, " + pad + ", 0xFF000000)");
    QCOMPARE(last("Player_SetVideoCrop"), crop);
    const QStringList preview = calls("Player_SetVideo");
    orvfake::clearCalls();
    // The same record goes through the conversion's own mapping, on a fresh configuration that is
    // released after.
    Config config = Config_Create();
    ConfigMapping::sendPicture(config, s);
    Config_Release(config);
    QStringList output = calls("Config_SetVideo");
    // The crop call is renamed first, because it still needs the Config_ prefix to match. Then the
    // prefix and the handle are swapped, so the two lists compare line by line.
    output.replaceInStrings("Config_SetVideoCropf(", "Config_SetVideoCrop(");
    output.replaceInStrings("Config_", "Player_");
    output.replaceInStrings("(C1", "(P1");
    QCOMPARE(preview, output);
}

void TestEditor::panelLoadsTaskRecord()
{
    orvfake::MediaFacts facts;
    facts.width = 1920;
    facts.height = 1080;
    auto editor = open(facts);
    QVERIFY(editor);
    // Loading an Original Size record recomputes its aspect from the clip.
    CropSettings s;
    s.ratio_type = Ratio_OriginalSize;
    s.crop_w = 0.5;
    s.crop_h = 0.5;
    s.aspect_width = 7;
    s.aspect_height = 7;
    // The 7 by 7 aspect is not kept. With crop sides of 0.5 on a 1920 by 1080 clip, it comes out
    // as 960 by 540.
    editor->IninEditSettingDlg(s);
    QVERIFY(editor->cropPanel()->m_radOriginalSize->isChecked());
    editor->GetEditSettings(s);
    QCOMPARE(s.aspect_width, 960);
    QCOMPARE(s.aspect_height, 540);
    // The Trim tab is selected after loading: no crop border until Crop.
    QCOMPARE(last("Player_EnableVideoCropBorder"), QString("Player_EnableVideoCropBorder(P1, 0)"));
    editor->OnCropBtn();
    QCOMPARE(last("Player_EnableVideoCropBorder"), QString("Player_EnableVideoCropBorder(P1, 1)"));

    // A pan-and-scan record checks Pan Scan whatever its type.
    CropSettings pan;
    pan.fill_type = 1;
    pan.ratio_type = Ratio_4_3;
    // fill_type 1 wins over the 4:3 type: Pan Scan is checked and the type is read back as
    // Original Aspect.
    editor->IninEditSettingDlg(pan);
    QVERIFY(editor->cropPanel()->m_radPanScan->isChecked());
    editor->GetEditSettings(pan);
    QCOMPARE(pan.ratio_type, int(Ratio_OriginalAspect));
    QCOMPARE(pan.fill_type, 1);
    QCOMPARE(last("Player_EnableVideoCropBorder"), QString("Player_EnableVideoCropBorder(P1, 1)"));
}

void TestEditor::orientationButtons()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    QCropOperateDlg* panel = editor->cropPanel();
    const struct
    {
        QImageButton* button;
        const char* rotate;
        const char* mirror;
    } steps[] = {
        {panel->m_btnRightRotate, "90", "0"}, {panel->m_btnFlipH, "90", "1"},
        {panel->m_btnRightRotate, "0", "1"}, // mirrored: a right turn adds 270
        {panel->m_btnFlipV, "180", "0"},      {panel->m_btnLeftRotate, "90", "0"},
    };
    for (const auto& step : steps) {
        orvfake::clearCalls();
        step.button->click();
        QCOMPARE(last("Player_SetVideoRotate"), QString("Player_SetVideoRotate(P1, %1)").arg(step.rotate));
        QCOMPARE(last("Player_SetVideoMirror"), QString("Player_SetVideoMirror(P1, %1)").arg(step.mirror));
    }
    // The turns and flips never change the aspect choice.
    QVERIFY(panel->m_radOriginalAspect->isChecked());
}

void TestEditor::watermarkTextHandOver()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    WatermarkTextSettings s;
    editor->GetWatermarkTextSettings(s);
    s.text = "Mark";
    s.alpha = 128;
    // Positions are in thousandths: 250 and 125 reach the player as 0.25 and 0.125.
    s.pos_x = 250;
    s.pos_y = 125;
    s.border = 0;
    // Only the leading "@" is dropped; the one inside the name is sent as it stands.
    s.font_family = "@Serif@Bold";
    s.text_color = 0x80FF0000u;
    orvfake::clearCalls();
    editor->SetWatermarkTextSettings(s);
    const QStringList expected = {
        "Player_SetWatermarkTextFont(P1, \"Serif@Bold\")",
        "Player_SetWatermarkTextAlpha(P1, 128)",
        "Player_SetWatermarkTextScale(P1, 100, 100)",
        "Player_SetWatermarkTextSize(P1, 36)",
        "Player_SetWatermarkTextBold(P1, 0)",
        "Player_SetWatermarkTextItalic(P1, 0)",
        "Player_SetWatermarkTextUnderline(P1, 0)",
        "Player_SetWatermarkTextStrikeout(P1, 0)",
        "Player_SetWatermarkTextColor(P1, 0x80FF0000)",
        "Player_SetWatermarkTextShadowColor(P1, 0x80000000)",
        "Player_SetWatermarkTextOutlineColor(P1, 0xFF000000)",
        "Player_SetWatermarkTextShadowOffset(P1, 0.5)",
        "Player_SetWatermarkTextOutlineSize(P1, 1)",
        "Player_SetWatermarkTextPosition(P1, 0.25, 0.125)",
        "Player_SetWatermarkTextLayerTopmost(P1, 1)",
        "Player_EnableWatermarkTextBorder(P1, 0)",
        "Player_SetWatermarkText(P1, \"Mark\")",
    };
    // The whole record goes out in this fixed order, with the text itself last.
    QCOMPARE(calls("Player_"), expected);

    // The text the player already holds is not sent again.
    orvfake::clearCalls();
    s.alpha = 200;
    editor->SetWatermarkTextSettings(s);
    // Only the text is skipped when it is unchanged. The changed alpha is still sent and stored.
    QVERIFY(calls("Player_SetWatermarkText(").isEmpty());
    QCOMPARE(last("Player_SetWatermarkTextAlpha"), QString("Player_SetWatermarkTextAlpha(P1, 200)"));
    WatermarkTextSettings stored;
    editor->GetWatermarkTextSettings(stored);
    QCOMPARE(stored.alpha, 200);

    // An empty text: "" with the border on, no text at all with it off.
    s.text.clear();
    s.border = 1;
    orvfake::clearCalls();
    editor->SetWatermarkTextSettings(s);
    // An empty text goes out as "" while the border is on, and as null once the border is off.
    QCOMPARE(last("Player_SetWatermarkText("), QString("Player_SetWatermarkText(P1, \"\")"));
    s.border = 0;
    orvfake::clearCalls();
    editor->SetWatermarkTextSettings(s);
    QCOMPARE(last("Player_SetWatermarkText("), QString("Player_SetWatermarkText(P1, null)"));

    // Typing in the panel writes the record at once.
    editor->OnWatermarkBtn();
    // setText alone, with no confirm step, updates both the record and the player.
    editor->watermarkPanel()->m_editText->setText("typed");
    editor->GetWatermarkTextSettings(stored);
    QCOMPARE(stored.text, QString("typed"));
    QCOMPARE(last("Player_SetWatermarkText("), QString("Player_SetWatermarkText(P1, \"typed\")"));
}

void TestEditor::watermarkImageHandOver()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    WatermarkImageSettings s;
    s.image_file = "/pictures/logo.png";
    // 1000 thousandths reach the player as 1.
    s.pos_x = 1000;
    orvfake::clearCalls();
    editor->SetWatermarkImageSettings(s);
    QCOMPARE(calls("Player_"),
             QStringList({
                 "Player_SetWatermarkImageAlpha(P1, 255)",
                 "Player_SetWatermarkImageScale(P1, 100, 100)",
                 "Player_SetWatermarkImagePosition(P1, 1, 0)",
                 "Player_EnableWatermarkImageBorder(P1, 1)",
                 "Player_SetWatermarkImageFile(P1, \"/pictures/logo.png\")",
             }));
    orvfake::clearCalls();
    editor->SetWatermarkImageSettings(s);
    // Handing in the same file again sends no file call, while the record's other calls are not
    // checked here.
    QVERIFY(calls("Player_SetWatermarkImageFile").isEmpty());
    s.image_file.clear();
    editor->SetWatermarkImageSettings(s);
    QCOMPARE(last("Player_SetWatermarkImageFile"), QString("Player_SetWatermarkImageFile(P1, null)"));
}

void TestEditor::watermarkBordersFollowTab()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    WatermarkTextSettings text;
    text.text = "task";
    // A record loaded while the Trim tab is in use has both watermark borders turned off.
    editor->IninTextSettingsDlg(text); // Trim tab: borders off
    WatermarkTextSettings stored;
    WatermarkImageSettings image;
    editor->GetWatermarkTextSettings(stored);
    editor->GetWatermarkImageSettings(image);
    QCOMPARE(stored.border, 0);
    QCOMPARE(image.border, 0);
    QCOMPARE(editor->watermarkPanel()->m_editText->text(), QString("task"));
    // On the Watermark tab both borders come on. Leaving it for Subtitle turns them off again, in
    // the stored records and in the player.
    editor->OnWatermarkBtn();
    editor->GetWatermarkTextSettings(stored);
    QCOMPARE(stored.border, 1);
    QCOMPARE(last("Player_EnableWatermarkImageBorder"), QString("Player_EnableWatermarkImageBorder(P1, 1)"));
    editor->OnSubtitleBtn();
    editor->GetWatermarkImageSettings(image);
    QCOMPARE(image.border, 0);
    QCOMPARE(last("Player_EnableWatermarkTextBorder"), QString("Player_EnableWatermarkTextBorder(P1, 0)"));
}

void TestEditor::subtitleStyleHandOver()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    SubtitleSettings s;
    // The delay is in milliseconds and goes out as microseconds: -250 becomes -250000. The shadow
    // offset is in thousandths: 1500 becomes 1.5. A leading "@" is dropped from the font.
    s.delay = -250;
    s.font_family = "@Sans";
    s.shadow_offset = 1500;
    orvfake::clearCalls();
    editor->IninSubtlSettingDlg(s);
    QCOMPARE(calls("Player_"),
             QStringList({
                 "Player_SetSubtlAlpha(P1, 255)",
                 "Player_SetSubtlScale(P1, 100, 100)",
                 "Player_SetSubtlDelay(P1, -250000)",
                 "Player_SetSubtlTextFont(P1, \"Sans\")",
                 "Player_SetSubtlTextBold(P1, 0)",
                 "Player_SetSubtlTextItalic(P1, 0)",
                 "Player_SetSubtlTextUnderline(P1, 0)",
                 "Player_SetSubtlTextStrikeout(P1, 0)",
                 "Player_SetSubtlTextSize(P1, 18)",
                 "Player_SetSubtlTextColor(P1, 0xFFFFFFFF)",
                 "Player_SetSubtlTextShadowColor(P1, 0x80000000)",
                 "Player_SetSubtlTextOutlineColor(P1, 0xFF000000)",
                 "Player_SetSubtlTextShadowOffset(P1, 1.5)",
                 "Player_SetSubtlTextOutlineSize(P1, 1)",
             }));
}

void TestEditor::streamChoice()
{
    orvfake::MediaFacts facts;
    facts.closedCaptions = true;
    // With closed captions on, the list reads "[Disable]", S1, S2, "[CC]". Choice 0 sends -1,
    // choice 2 sends stream 1, and choice 3 turns on the closed captions.
    facts.programs[0].audio = {track("", ""), track("", "")};
    facts.programs[0].subtitles = {track("", ""), track("", "")};
    auto editor = open(facts);
    QVERIFY(editor);
    QSubtitleOperateDlg* panel = editor->subtitlePanel();

    const struct
    {
        int choice;
        const char* call;
    } rows[] = {
        {0, "Player_SetSubtlIndex(P1, -1)"},
        {2, "Player_SetSubtlIndex(P1, 1)"},
        {3, "Player_EnableClosedCaption(P1, 1)"},
    };
    for (const auto& row : rows) {
        orvfake::clearCalls();
        panel->setSubtlIndex(row.choice);
        QVERIFY2(calls("Player_").contains(row.call), qPrintable(calls("Player_").join('\n')));
        // The style follows the new source.
        QVERIFY(!calls("Player_SetSubtlAlpha").isEmpty());
    }
    orvfake::clearCalls();
    panel->setSubtitlePath("/subs/film.srt");
    QCOMPARE(last("Player_SetSubtlFile"), QString("Player_SetSubtlFile(P1, \"/subs/film.srt\")"));

    orvfake::clearCalls();
    panel->SetAudioIndex(1);
    QCOMPARE(last("Player_SetAudioIndex"), QString("Player_SetAudioIndex(P1, 1)"));
    SubtitleValueInfo streams;
    editor->GetSubtitleInfo(streams);
    QCOMPARE(streams.audio_index, 1);
    // The external file's entry is added after "[CC]", at index 4. subtitle_count still counts
    // only the clip's two streams.
    QCOMPARE(streams.subtitle_index, 4);
    QCOMPARE(streams.subtitle_count, 2);
    QCOMPARE(streams.subtitle_file, QString("/subs/film.srt"));
}

void TestEditor::negativeStreamChoiceFromTask()
{
    // A task probed while the engine could not read the file carries -1
    // everywhere; opened now, the clip keeps its default track and shows no
    // subtitle.
    orvfake::MediaFacts facts;
    facts.programs[0].audio = {track("", ""), track("", "")};
    facts.programs[0].subtitles = {track("", "")};
    auto editor = open(facts);
    QVERIFY(editor);
    SubtitleValueInfo never{-1, -1, -1, 0, QString()};
    editor->SetSubtitleInfo(never);
    SubtitleValueInfo streams;
    editor->GetSubtitleInfo(streams);
    // A record with -1 for everything leaves the first audio track, program 0 and "[Disable]", so
    // no subtitle is shown, though the clip has one.
    QCOMPARE(streams.audio_index, 0);
    QCOMPARE(streams.subtitle_index, 0);
    QCOMPARE(streams.program_index, 0);
    QCOMPARE(last("Player_SetSubtlIndex"), QString("Player_SetSubtlIndex(P1, -1)"));
}

void TestEditor::externalSubtitleEntry()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    QSubtitleOperateDlg* panel = editor->subtitlePanel();
    const struct
    {
        const char* path;
        const char* entry;
    } rows[] = {{"/subs/a.srt", "[SRT]*"}, {"/subs/b.ass", "[ASS]*"}, {"/subs/plain", "[]*"}};
    for (const auto& row : rows) {
        panel->setSubtitlePath(row.path);
        // Each new path replaces the previous file's entry, so there are always three items and
        // the file is the one chosen.
        QCOMPARE(items(panel->m_cmbSubtitle), QStringList({"[Disable]", "[CC]", row.entry}));
        QCOMPARE(panel->GetSubtlIndex(), 2);
        QCOMPARE(panel->m_editPath->text(), QString(row.path));
    }
    // Refilling the choices drops the file's entry but keeps the file.
    panel->setSubtlCmb({"[Disable]", "[CC]"}, 0);
    QCOMPARE(panel->m_cmbSubtitle->count(), 2);
    QCOMPARE(panel->getSubtlPath(), QString("/subs/plain"));
    panel->setSubtlCmb({}, 0);
    QCOMPARE(panel->GetSubtlIndex(), -1);
}

void TestEditor::applyToAllCarriesRecords()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    QSignalSpy crops(editor.get(), &QVideoEditDlg::seedApplyEditSetting);
    QSignalSpy waters(editor.get(), &QVideoEditDlg::seedApplyWaterSetting);
    // One right turn from the defaults, so the crop record carries a rotate of 90.
    editor->cropPanel()->m_btnRightRotate->click();
    editor->cropPanel()->m_btnApply->click();
    editor->watermarkPanel()->m_editText->setText("all");
    editor->watermarkPanel()->m_btnApply->click();
    // Each Apply sends exactly one signal, carrying the record as it stands at that moment.
    QCOMPARE(crops.count(), 1);
    QCOMPARE(crops.at(0).at(0).value<CropSettings>().rotate, 90);
    QCOMPARE(waters.count(), 1);
    QCOMPARE(waters.at(0).at(0).value<WatermarkTextSettings>().text, QString("all"));
}

void TestEditor::teardownOrder()
{
    auto editor = open(orvfake::MediaFacts());
    QVERIFY(editor);
    orvfake::clearCalls();
    // Destroying the editor closes and releases the reader before the player, each closed before
    // it is released.
    editor.reset();
    QStringList releases;
    for (const QString& line : playerAndInfoCalls()) {
        // Only the close and release calls are kept, in the order they were made.
        if (line.contains("Close") || line.contains("Release"))
            releases << line;
    }
    QCOMPARE(releases,
             QStringList({"Info_Close(I1)", "Info_Release(I1)", "Player_Close(P1)", "Player_Release(P1)"}));
}

// Builds the application and runs every private slot of TestEditor in declaration order.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
