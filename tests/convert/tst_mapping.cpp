// A task's row turned into an engine configuration through the editor and
// by both entry points, read back from the recording engine's call log, and
// the task's hand-off to the editor and the player. The mapping's own
// table runs without widgets with the model's tests.

#include "../ResourceCopy.h"

#include "FinishConvertDialog.h"
#include "QIAppUtil.h"
#include "QVideoEditDlg.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "formats/GobelItemChunk.h"
#include "orvalta_fake_control.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeEdit>
#include <QTimer>
#include <QXmlStreamWriter>
#include <QtTest>

#include "../Waits.h"
#include <functional>
#include <memory>

namespace {

// Times here are in microseconds, so 60 * kSecond is 60,000,000 µs, or one minute.
constexpr unsigned long long kSecond = 1000000ull;

// The quality values of a profile file, as its TEMP_QUALITY_VALUE and
// VIDIO_FOMAT_INFO elements hold them.
struct Profile
{
    // The defaults that makeTask writes into a profile. They show up in the expected log as
    // 1280×720, 25 fps, 2000 and 128 kbps, 2 channels and 44100 Hz.
    bool isVideo = true;
    QString vEncoder = "H264";
    QString vResolution = "1280*720";
    QString vFrameRate = "25";
    QString vBitRate = "2000";
    QString aEncoder = "AAC";
    QString aChannel = "2";
    QString aSampleRate = "44100";
    QString aBitRate = "128";
    QString vFormat = "mp4";
};

// Keeps each logged call except those that begin with Config_Create (rfind at 0 tests for the
// prefix), so two configurations' logs can match.
QStringList withoutCreate(std::vector<std::string> lines)
{
    QStringList out;
    for (const std::string& line : lines) {
        if (line.rfind("Config_Create", 0) != 0)
            out << QString::fromStdString(line);
    }
    return out;
}

} // namespace

// Each test builds its own task from a new profile file. The queue is never shown and serves only
// as the second entry point for mapBoth.
class TestMapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullSequenceInOrder();

    void editHandOff_data();
    void editHandOff();
    void editApplyToAllIsForwarded();
    void editUnopenableFileSaysNotSupported();
    void editOpenGivenUpWithEscape();
    void editWaitLeavesDialogsAnswerable_data();
    void editWaitLeavesDialogsAnswerable();
    void previewOnlyForExistingSource();
    void customizeTime_data();
    void customizeTime();

private:
    std::unique_ptr<VideoConvertBar> makeTask(const Profile& profile,
                                              const orvfake::MediaFacts& facts = defaultFacts());
    // A 60 s source, 1920×1080, in 48 kHz stereo.
    static orvfake::MediaFacts defaultFacts();
    // Runs the task's edit to its end; `act` sees the modal editor, which
    // then ends with `result`. False when no editor came up.
    bool edit(VideoConvertBar* task, const std::function<void(QVideoEditDlg*)>& act, int result);
    // The configuration calls of both entry points, the queue's relabelled
    // as the first configuration's so the logs compare line by line.
    void mapBoth(VideoConvertBar* task, QStringList& own, QStringList& queued);

    ResourceCopy m_resources; // every task's profile is shipped by the test
    // m_source is written again before each test. m_profileCount numbers the profile files
    // mapping_1.xml, mapping_2.xml, and so on, so no two tasks share a profile.
    QTemporaryDir m_dir;
    QString m_source;
    QString m_eventLog;
    int m_profileCount = 0;
    std::unique_ptr<ScrollAreaforBar> m_queue;
};

void TestMapping::initTestCase()
{
    QVERIFY(m_resources.isValid());
    QVERIFY(m_dir.isValid());
    m_eventLog = m_dir.filePath("events.log");
    qputenv("LUMIVANE_EVENT_LOG", m_eventLog.toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    // The format/XML folder under the resource path is created before any profile or editor needs
    // it.
    QVERIFY(QDir().mkpath(QIAppUtil::getResourcePath() + "/format/XML"));
    // Built once and never shown: it only supplies its setConverterConfig.
    m_queue = std::make_unique<ScrollAreaforBar>(nullptr);
}

void TestMapping::init()
{
    // Each test starts with an engine that knows no media and has logged no calls.
    orvfake::reset();
    m_source = m_dir.filePath("clip.mov");
    QFile file(m_source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A 4096-byte source file exists before each test; previewOnlyForExistingSource deletes it, so
    // it is written afresh every time.
    file.write(QByteArray(4096, 'x'));
}

void TestMapping::cleanup()
{
    // A test that failed while an open was held lets it go.
    orvfake::holdOpens(false);
    // Fails the cleanup if the background work the test started does not end within kHangMs.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(testwait::kHangMs));
}

orvfake::MediaFacts TestMapping::defaultFacts()
{
    orvfake::MediaFacts facts;
    facts.width = 1920;
    facts.height = 1080;
    facts.sampleRate = 48000;
    facts.channels = 2;
    facts.durationUs = 60 * kSecond;
    return facts;
}

std::unique_ptr<VideoConvertBar> TestMapping::makeTask(const Profile& p, const orvfake::MediaFacts& facts)
{
    // A fresh profile file per task, chosen as the current format, so the
    // task reads exactly these values when it is probed.
    const QString name = QString("mapping_%1.xml").arg(++m_profileCount);
    QFile file(GobelItemChunk::profilePath(name));
    // When the profile cannot be written the result is null, which each caller's QVERIFY(task)
    // turns into a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument();
    xml.writeStartElement("Profile");
    // OnlyAudio is "N" for a video profile and "Y" for an audio-only one.
    xml.writeAttribute("OnlyAudio", p.isVideo ? "N" : "Y");
    xml.writeStartElement("TEMP_QUALITY_VALUE");
    xml.writeAttribute("V_Encoder", p.vEncoder);
    xml.writeAttribute("V_Resolution", p.vResolution);
    xml.writeAttribute("V_FrameRate", p.vFrameRate);
    xml.writeAttribute("V_BitRate", p.vBitRate);
    xml.writeAttribute("A_Encoder", p.aEncoder);
    xml.writeAttribute("A_Channel", p.aChannel);
    xml.writeAttribute("A_SampleRate", p.aSampleRate);
    xml.writeAttribute("A_BitRate", p.aBitRate);
    xml.writeEndElement();
    xml.writeStartElement("VIDIO_FOMAT_INFO");
    xml.writeAttribute("V_Format", p.vFormat);
    // The extension is the format name in lower case, so "mp4" for the default.
    xml.writeAttribute("V_Extend", p.vFormat.toLower());
    xml.writeEndElement();
    xml.writeEndDocument();
    file.close();
    // Makes the new profile the current format, which the task reads when it is probed.
    g_itemChunk.setNames("MP4.png", "Test", name);

    // The facts are registered before setFile, so the probe the file starts finds them.
    orvfake::setMedia(m_source.toStdString(), facts);
    auto task = std::make_unique<VideoConvertBar>(nullptr);
    task->setFile(m_source);
    return task;
}

bool TestMapping::edit(VideoConvertBar* task, const std::function<void(QVideoEditDlg*)>& act, int result)
{
    bool seen = false;
    // Polls every 5 ms for the modal editor while OnEditVideo runs.
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* editor = qobject_cast<QVideoEditDlg*>(QApplication::activeModalWidget());
        // Shown at once, the editor is used once its clip is open.
        if (!editor || seen || editor->isOpening())
            return;
        // Set before act, so the editor is handled only once even if the timer fires again before
        // it closes.
        seen = true;
        act(editor);
        // Ends the editor with the test's result: Accepted, Rejected, or any other code.
        editor->done(result);
    });
    watcher.start();
    task->OnEditVideo();
    // The row waits for nothing: the edit ends in this loop.
    return QTest::qWaitFor([&] { return !task->isEditing(); }, testwait::kHangMs) && seen;
}

void TestMapping::mapBoth(VideoConvertBar* task, QStringList& own, QStringList& queued)
{
    // The log is cleared first, so only this configuration's calls are read.
    orvfake::clearCalls();
    Config first = Config_Create();
    // The row's own entry point, given the row as its task.
    task->setConverterConfig(first, task);
    own = withoutCreate(orvfake::calls("Config_"));

    orvfake::clearCalls();
    Config second = Config_Create();
    // The queue's entry point, given the row and the row's TargetInfo.
    m_queue->setConverterConfig(second, task, task->TargetInfo());
    const QString label = QString::fromStdString(orvfake::label(second));
    // `line` is a copy, so replace changes only what is appended. Only the label directly after
    // "(" changes, so "Config_SetVideoBitRate(C2, 2000)" becomes "(C1, 2000)" when the first
    // configuration is C1.
    for (QString line : withoutCreate(orvfake::calls("Config_")))
        queued << line.replace("(" + label + ",", "(" + QString::fromStdString(orvfake::label(first)) + ",");
    // Both configurations are released once their calls have been read.
    Config_Release(first);
    Config_Release(second);
}

void TestMapping::fullSequenceInOrder()
{
    // The editor takes the first program with streams, here the second.
    orvfake::MediaFacts facts = defaultFacts();
    // A program with neither picture nor sound, placed before the full one, so the expected
    // program index is 1.
    orvfake::Program empty;
    empty.videoCount = 0;
    empty.audio.clear();
    orvfake::Program full;
    // Three audio and three subtitle tracks, so the chosen audio index 2 is in range.
    full.audio.assign(3, orvfake::Track{});
    full.subtitles.assign(3, orvfake::Track{});
    facts.programs = {empty, full};
    auto task = makeTask(Profile(), facts);
    QVERIFY(task);

    CropSettings crop;
    crop.ratio_type = Ratio_16_9;
    crop.fill_type = 0;
    crop.aspect_width = 16;
    crop.aspect_height = 9;
    crop.rotate = 270;
    crop.mirror = 1;
    crop.pad = 1;
    crop.pad_color = 0xFF102030u;
    crop.crop_x = 0.125;
    crop.crop_y = 0.25;
    crop.crop_w = 0.5;
    crop.crop_h = 0.625;

    WatermarkTextSettings text;
    text.text = "Mark";
    // Text settings in thousandths map to fractions in the log: offset 2000 becomes 2, outline 750
    // becomes 0.75, and position 500,250 becomes 0.5,0.25.
    text.alpha = 150;
    text.scale_x = 90;
    text.scale_y = 80;
    text.pos_x = 500;
    text.pos_y = 250;
    text.topmost = 0;
    text.font_family = "Serif";
    text.font_size = 30;
    text.italic = 1;
    text.strikeout = 1;
    text.text_color = 0xFF0000FFu;
    text.shadow_color = 0x40000000u;
    text.outline_color = 0xFF00FF00u;
    text.shadow_offset = 2000;
    text.outline_size = 750;
    WatermarkImageSettings image;
    image.image_file = "/pictures/logo.png";
    // The image position 100,900 becomes 0.1,0.9 in the log.
    image.alpha = 100;
    image.scale_x = 50;
    image.scale_y = 60;
    image.pos_x = 100;
    image.pos_y = 900;

    SubtitleSettings style;
    style.alpha = 200;
    style.scale_x = 110;
    style.scale_y = 120;
    // A delay of -1500 is logged multiplied by 1000, as -1500000. The font "@Sans" is logged
    // without its "@", and offset 250 and outline 1500 become 0.25 and 1.5.
    style.delay = -1500;
    style.font_family = "@Sans";
    style.font_size = 20;
    style.bold = 1;
    style.underline = 1;
    style.text_color = 0x11223344u;
    style.shadow_color = 0x55667788u;
    style.outline_color = 0x99AABBCCu;
    style.shadow_offset = 250;
    style.outline_size = 1500;
    SubtitleValueInfo streams{1, 2, 1, 3, QString()};
    // The subtitle style and streams are set in the editor and accepted, so the task takes them
    // from there.
    QVERIFY(edit(
        task.get(),
        [&](QVideoEditDlg* editor) {
            editor->IninSubtlSettingDlg(style);
            editor->SetSubtitleInfo(streams);
        },
        QDialog::Accepted));
    // The picture and watermark records go in as a task holds them, not as
    // the editor would recompute them for this clip.
    task->setEditSetting(crop);
    task->setWaterSetting(text, image);

    QStringList own, queued;
    mapBoth(task.get(), own, queued);
    // The list fixes the order as well as the values: a call made in a different order, added or
    // left out fails the comparison. Flags never set, such as bold on the watermark, are logged as
    // 0.
    const QStringList expected = {
        "Config_SetVideoFormat(C1, 28)",
        "Config_SetVideoSize(C1, 1280, 720)",
        "Config_SetVideoBitRate(C1, 2000)",
        "Config_SetVideoFrameRate(C1, 25, 1)",
        "Config_SetAudioFormat(C1, 86018)",
        "Config_SetAudioChannels(C1, 2)",
        "Config_SetAudioSampleRate(C1, 44100)",
        "Config_SetAudioBitRate(C1, 128)",
        "Config_SetAudioVolume(C1, 100)",
        "Config_SetVideoAspectRatio(C1, 16, 9)",
        "Config_SetVideoRotate(C1, 270)",
        "Config_SetVideoMirror(C1, 1)",
        "Config_SetVideoPadAndColor(C1, 1, 0xFF102030)",
        "Config_SetVideoCropf(C1, 0.125, 0.25, 0.5, 0.625)",
        "Config_SetProgrIndex(C1, 1)",
        "Config_SetAudioIndex(C1, 2)",
        "Config_SetSubtlIndex(C1, 0)",
        "Config_SetSubtlAlpha(C1, 200)",
        "Config_SetSubtlScale(C1, 110, 120)",
        "Config_SetSubtlDelay(C1, -1500000)",
        "Config_SetSubtlTextFont(C1, \"Sans\")",
        "Config_SetSubtlTextBold(C1, 1)",
        "Config_SetSubtlTextItalic(C1, 0)",
        "Config_SetSubtlTextUnderline(C1, 1)",
        "Config_SetSubtlTextStrikeout(C1, 0)",
        "Config_SetSubtlTextSize(C1, 20)",
        "Config_SetSubtlTextColor(C1, 0x11223344)",
        "Config_SetSubtlTextShadowColor(C1, 0x55667788)",
        "Config_SetSubtlTextOutlineColor(C1, 0x99AABBCC)",
        "Config_SetSubtlTextShadowOffset(C1, 0.25)",
        "Config_SetSubtlTextOutlineSize(C1, 1.5)",
        "Config_SetWatermarkText(C1, \"Mark\")",
        "Config_SetWatermarkImageFile(C1, \"/pictures/logo.png\")",
        "Config_SetWatermarkTextFont(C1, \"Serif\")",
        "Config_SetWatermarkTextAlpha(C1, 150)",
        "Config_SetWatermarkTextScale(C1, 90, 80)",
        "Config_SetWatermarkTextSize(C1, 30)",
        "Config_SetWatermarkTextBold(C1, 0)",
        "Config_SetWatermarkTextItalic(C1, 1)",
        "Config_SetWatermarkTextUnderline(C1, 0)",
        "Config_SetWatermarkTextStrikeout(C1, 1)",
        "Config_SetWatermarkTextColor(C1, 0xFF0000FF)",
        "Config_SetWatermarkTextShadowColor(C1, 0x40000000)",
        "Config_SetWatermarkTextOutlineColor(C1, 0xFF00FF00)",
        "Config_SetWatermarkTextShadowOffset(C1, 2)",
        "Config_SetWatermarkTextOutlineSize(C1, 0.75)",
        "Config_SetWatermarkTextPosition(C1, 0.5, 0.25)",
        "Config_SetWatermarkTextLayerTopmost(C1, 0)",
        "Config_SetWatermarkImageAlpha(C1, 100)",
        "Config_SetWatermarkImageScale(C1, 50, 60)",
        "Config_SetWatermarkImagePosition(C1, 0.1, 0.9)",
    };
    QCOMPARE(own, expected);
    // Both entry points must give exactly the same calls as each other.
    QCOMPARE(queued, own);
}

void TestMapping::editHandOff_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<unsigned long long>("trimBegin");
    QTest::addColumn<unsigned long long>("trimEnd");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<unsigned long long>("begin");
    QTest::addColumn<unsigned long long>("end");

    // Accepted with a 10–40 s trim: the task takes the trim as set.
    QTest::newRow("ok") << int(QDialog::Accepted) << 10 * kSecond << 40 * kSecond << true << 10 * kSecond
                        << 40 * kSecond;
    // An inverted range would wrap the trim length round: the trim is kept.
    // The trim panel's Reset leaves no trim end: the task says it converts
    // to the source's end, as it does.
    QTest::newRow("ok, no trim end") << int(QDialog::Accepted) << 0ull << 0ull << true << 0ull
                                     << 60 * kSecond;
    // Subtracting 40 s from 10 s unsigned would wrap to nearly 2^64 µs, so the task keeps its full
    // 0–60 s. Crop and text are still taken, and a warning is expected.
    QTest::newRow("ok, end before start")
        << int(QDialog::Accepted) << 40 * kSecond << 10 * kSecond << true << 0ull << 60 * kSecond;
    // Cancel, or an unknown code such as 7, takes nothing: the old crop, text and full length
    // stay.
    QTest::newRow("cancel") << int(QDialog::Rejected) << 10 * kSecond << 40 * kSecond << false << 0ull
                            << 60 * kSecond;
    QTest::newRow("other result") << 7 << 10 * kSecond << 40 * kSecond << false << 0ull << 60 * kSecond;
}

void TestMapping::editHandOff()
{
    QFETCH(int, result);
    QFETCH(unsigned long long, trimBegin);
    QFETCH(unsigned long long, trimEnd);
    QFETCH(bool, taken);
    QFETCH(unsigned long long, begin);
    QFETCH(unsigned long long, end);

    auto task = makeTask(Profile());
    QVERIFY(task);
    CropSettings crop;
    crop.rotate = 90;
    task->setEditSetting(crop);
    WatermarkTextSettings text;
    text.text = "before";
    task->setWaterSetting(text, WatermarkImageSettings());
    // The size text from before the edit, to compare with when nothing is taken.
    const QString lengthBefore = task->m_laterInfoWidget->m_length->text();

    // The inverted-range warning must come when the edit is taken; if it never arrives, QtTest
    // fails the test.
    if (taken && trimEnd < trimBegin)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("inverted trim range"));
    bool handedIn = false;
    QVERIFY(edit(
        task.get(),
        [&](QVideoEditDlg* editor) {
            CropSettings c;
            WatermarkTextSettings t;
            editor->GetEditSettings(c);
            editor->GetWatermarkTextSettings(t);
            // The editor must open with the task's own crop and text and its full 0–60 s range.
            handedIn = c.rotate == 90 && t.text == "before" && editor->GetStartTime() == 0
                && editor->GetEndTime() == 60 * kSecond;
            c.rotate = 180;
            t.text = "after";
            editor->IninEditSettingDlg(c);
            editor->IninTextSettingsDlg(t);
            editor->SetTrimTime(trimBegin, trimEnd, true);
        },
        result));
    QVERIFY(handedIn);

    CropSettings c;
    WatermarkTextSettings t;
    task->getCropSettings(c);
    task->getWatermarkTextSettings(t);
    // The editor's rotation and text reach the task only when the edit is taken.
    QCOMPARE(c.rotate, taken ? 180 : 90);
    QCOMPARE(t.text, QString(taken ? "after" : "before"));
    QCOMPARE(task->getBeginTime(), begin);
    QCOMPARE(task->getEndTime(), end);
    if (taken) {
        // The time label shows the trimmed length, for example 30 s for 10–40 s.
        QCOMPARE(task->m_laterInfoWidget->m_time->text(), getTime(end - begin));
        // 2000 + 128 kbps over the trimmed length.
        const unsigned long long bytes = 2128ull * ((end - begin) / kSecond) * 1000 / 8;
        // For 10–40 s, 2128 × 30 × 1000 / 8 gives 7,980,000 bytes; for the full 60 s it gives
        // 15,960,000.
        QCOMPARE(task->m_laterInfoWidget->m_length->text(), QIAppUtil::size2String(bytes));
    } else {
        QCOMPARE(task->m_laterInfoWidget->m_length->text(), lengthBefore);
    }

    // The edit is reported whatever it ends with.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile log(m_eventLog);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("event=11624 value=0");
        }(),
        testwait::kHangMs);
}

void TestMapping::editApplyToAllIsForwarded()
{
    auto task = makeTask(Profile());
    QVERIFY(task);
    // Spies on the task's two signals that pass the editor's apply-to-all records on.
    QSignalSpy crops(task.get(), &VideoConvertBar::seedEditSetting);
    QSignalSpy waters(task.get(), &VideoConvertBar::seedWaterSetting);

    CropSettings applied;
    applied.mirror = 1;
    WatermarkTextSettings text;
    text.text = "to all";
    WatermarkImageSettings image;
    image.image_file = "/pictures/logo.png";
    // Each apply-to-all signal is emitted once from inside the editor, which then closes with
    // Rejected.
    QVERIFY(edit(
        task.get(),
        [&](QVideoEditDlg* editor) {
            emit editor->seedApplyEditSetting(applied);
            emit editor->seedApplyWaterSetting(text, image);
        },
        QDialog::Rejected));

    // Even after a rejected edit, each record is passed on once with its values unchanged.
    QCOMPARE(crops.count(), 1);
    QCOMPARE(crops.at(0).at(0).value<CropSettings>().mirror, 1);
    QCOMPARE(waters.count(), 1);
    QCOMPARE(waters.at(0).at(0).value<WatermarkTextSettings>().text, QString("to all"));
    QCOMPARE(waters.at(0).at(1).value<WatermarkImageSettings>().image_file, QString("/pictures/logo.png"));
    // Without the queue nothing brings the records back to this task.
    CropSettings own;
    task->getCropSettings(own);
    QCOMPARE(own.mirror, 0);
}

void TestMapping::editUnopenableFileSaysNotSupported()
{
    auto task = makeTask(Profile());
    QVERIFY(task);
    CropSettings crop;
    crop.rotate = 270;
    task->setEditSetting(crop);
    // The engine no longer knows the file, as when it has been deleted.
    orvfake::reset();

    QString text, title;
    bool editorSeen = false;
    // The open is held until the watcher has looked while it waits: no
    // editor shows for it meanwhile, nor after.
    orvfake::holdOpens(true);
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        // Notes any editor window that becomes visible while the test runs.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QVideoEditDlg*>(window) && window->isVisible())
                editorSeen = true;
        // Releases the held open once it is seen waiting, so the watcher has run at least once
        // during the wait.
        if (orvfake::opensWaiting() == 1)
            orvfake::holdOpens(false);
        QWidget* modal = QApplication::activeModalWidget();
        // Records the message box's text and title, then accepts it so the edit can end.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            title = box->windowTitle();
            box->accept();
        }
    });
    watcher.start();
    task->OnEditVideo();

    // The failed open ends in a message box with this text and an empty title.
    QTRY_COMPARE_WITH_TIMEOUT(text, QString("Not Supported!"), testwait::kHangMs);
    QCOMPARE(title, QString());
    QVERIFY(!editorSeen);
    QVERIFY(!task->isEditing());
    CropSettings kept;
    task->getCropSettings(kept);
    // The task keeps the crop it had before the failed edit.
    QCOMPARE(kept.rotate, 270);
}

void TestMapping::editOpenGivenUpWithEscape()
{
    auto task = makeTask(Profile());
    QVERIFY(task);
    CropSettings crop;
    crop.rotate = 90;
    task->setEditSetting(crop);

    // The open is held: a click meanwhile is not taken, Esc gives it up.
    orvfake::holdOpens(true);
    bool editorSeen = false, messageSeen = false;
    int clicks = 0;
    // A button outside the edit flow, counting the clicks it receives.
    QPushButton elsewhere;
    connect(&elsewhere, &QPushButton::clicked, this, [&] { ++clicks; });
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QVideoEditDlg*>(window) && window->isVisible())
                editorSeen = true;
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            messageSeen = true;
        // When the open is seen waiting, the timer stops so this runs once; then a click and an
        // Esc are sent.
        if (orvfake::opensWaiting() == 1) {
            watcher.stop();
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            QTest::keyClick(task.get(), Qt::Key_Escape);
        }
    });
    watcher.start();
    task->OnEditVideo();
    QTRY_VERIFY_WITH_TIMEOUT(!task->isEditing(), testwait::kHangMs);
    watcher.stop();

    QVERIFY(!editorSeen);
    QVERIFY(!messageSeen);
    // The click sent while the open waited never reached the button.
    QCOMPARE(clicks, 0);
    CropSettings kept;
    task->getCropSettings(kept);
    QCOMPARE(kept.rotate, 90);
    // The open let go answers to nobody.
    orvfake::holdOpens(false);
    // A short wait so that, if the released open still answered, its editor or message would show
    // now.
    QTest::qWait(50);
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    // Once the edit is over, clicks reach the button again.
    QCOMPARE(clicks, 1);
}

void TestMapping::editWaitLeavesDialogsAnswerable_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a click on its button") << false;
    QTest::newRow("Return") << true;
}

void TestMapping::editWaitLeavesDialogsAnswerable()
{
    // The open is held; meanwhile the run ends and its all-done notice
    // opens. It is answered as usual, and the open still waits.
    QFETCH(bool, byKey);
    auto task = makeTask(Profile());
    QVERIFY(task);
    orvfake::holdOpens(true);
    task->OnEditVideo();
    // Waits until the held open is in place before the notice is shown.
    QTRY_COMPARE_WITH_TIMEOUT(orvfake::opensWaiting(), 1, testwait::kHangMs);

    FinishConvertDialog notice(nullptr);
    QSignalSpy ok(notice.m_okButton, &QPushButton::clicked);
    QSignalSpy openFolder(notice.m_btnOpenFolder, &QPushButton::clicked);
    // An application-modal notice, shown while the edit's open still waits.
    notice.setWindowModality(Qt::ApplicationModal);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice, testwait::kHangMs));
    if (byKey)
        QTest::keyClick(&notice, Qt::Key_Return);
    else
        QTest::mouseClick(notice.m_okButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), testwait::kHangMs);
    // Return and the OK button both close the notice through OK, never through open-folder.
    QCOMPARE(ok.count(), 1);
    QCOMPARE(openFolder.count(), 0);
    // Answering the notice does not end the edit that is still waiting.
    QVERIFY(task->isEditing());

    // Esc in the window the Edit came from still gives the open up.
    QTest::keyClick(task.get(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!task->isEditing(), testwait::kHangMs);
    orvfake::holdOpens(false);
}

void TestMapping::previewOnlyForExistingSource()
{
    auto task = makeTask(Profile());
    QVERIFY(task);
    QSignalSpy plays(task.get(), &VideoConvertBar::emitVideoPlay);
    // With the source on disk, the preview signal is emitted once, carrying the source's path.
    task->SlotPreviewPlay();
    QCOMPARE(plays.count(), 1);
    QCOMPARE(plays.at(0).at(0).toString(), m_source);

    QVERIFY(QFile::remove(m_source));
    task->SlotPreviewPlay();
    // Once the source is deleted, no further preview signal is emitted.
    QCOMPARE(plays.count(), 1);
}

void TestMapping::customizeTime_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<unsigned long long>("begin");
    QTest::addColumn<unsigned long long>("end");

    QTest::newRow("ok") << int(QMessageBox::Ok) << 10 * kSecond << 40 * kSecond;
    // OK takes the 10–40 s range; Cancel leaves the full 0–60 s.
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << 0ull << 60 * kSecond;
}

void TestMapping::customizeTime()
{
    QFETCH(int, result);
    QFETCH(unsigned long long, begin);
    QFETCH(unsigned long long, end);

    auto task = makeTask(Profile());
    QVERIFY(task);
    bool limitsRight = false;
    bool seen = false;
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        // The dialog must hold exactly two time edits, start first and end second. Otherwise it
        // closes at once, and limitsRight stays false.
        const auto edits = dialog->findChildren<QTimeEdit*>();
        if (edits.size() != 2)
            return dialog->done(0);
        QTimeEdit* from = edits.at(0);
        QTimeEdit* to = edits.at(1);
        // For a 60 s source the range opens at 0:00–1:00. The start may go up to 0:59 at most, one
        // second before the end, and the end up to 1:00.
        limitsRight = dialog->windowTitle() == "Customize" && from->time() == QTime(0, 0)
            && to->time() == QTime(0, 1) && from->maximumTime() == QTime(0, 0, 59)
            && to->maximumTime() == QTime(0, 1);
        // The end moves to 40 s first and then the start to 10 s, after which the end's minimum
        // must be 11 s.
        to->setTime(QTime(0, 0, 40));
        from->setTime(QTime(0, 0, 10));
        // The start pushes the end to at least a second after it.
        limitsRight = limitsRight && to->minimumTime() == QTime(0, 0, 11);
        // Closes with the test's result code, taken from the data row.
        dialog->done(result);
    });
    watcher.start();
    // The dialog runs while SlotCutTime runs, and the timer answers it; seen is checked only after
    // the call returns.
    task->SlotCutTime();

    QVERIFY(seen);
    QVERIFY(limitsRight);
    QCOMPARE(task->getBeginTime(), begin);
    QCOMPARE(task->getEndTime(), end);
}

QTEST_MAIN(TestMapping)
#include "tst_mapping.moc"
