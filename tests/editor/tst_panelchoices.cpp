// What the person chooses in the watermark and subtitle panels, down to
// what the engine configuration receives: the two watermark boxes, and
// picked files the engine cannot use (said at once, kept out, a FIFO
// without hanging), with the longest event-loop stall and the memory a huge
// picture costs reported as figures.
#include "../Figures.h"
#include "QSubtitleOperateDlg.h"
#include "QVideoEditDlg.h"
#include "QWatermarkOperateDlg.h"
#include "clips/ConfigMapping.h"

#include <orvalta_fake_control.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <sys/stat.h>

#include "../Waits.h"
#include <functional>
#include <memory>

namespace {

// ---- PNG files made here, row by row, so a huge one costs no memory -------

void chunk(QFile& out, const char* type, const QByteArray& data)
{
    // A PNG chunk is a big-endian length that counts the data alone, then the 4-byte type and the
    // data, then a CRC-32 over the type and data but not the length.
    uchar length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.write(reinterpret_cast<const char*>(length), 4);
    const QByteArray body = QByteArray(type, 4) + data;
    out.write(body);
    uchar crc[4];
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc);
    out.write(reinterpret_cast<const char*>(crc), 4);
}

// An RGB PNG of width x height that claims its size in the header and holds
// rowsWritten black rows (fewer than height: a cut file).
bool writePng(const QString& path, quint32 width, quint32 height, quint32 rowsWritten)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // This is the fixed 8-byte PNG signature that every PNG file starts with.
    out.write("\x89PNG\r\n\x1a\n", 8);
    // IHDR holds 13 bytes: width, height, bit depth 8 and colour type 2. The compression, filter
    // and interlace bytes stay 0.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    chunk(out, "IHDR", header);

    // Deflating row by row keeps only one scanline and a 64 KiB buffer in memory. A 12000 x 12000
    // picture is therefore never held whole.
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return false;
    // Each scanline is a filter byte (0, none) followed by 3 bytes per pixel, all zero, so the
    // rows are black. A width of 200 gives 601 bytes.
    const QByteArray row(int(1 + 3 * width), '\0');
    QByteArray buffer(1 << 16, '\0');
    // The loop runs rowsWritten + 1 times; the last pass gives no input and finishes the stream.
    // When rowsWritten is below height, the data ends early and a decoder runs out of rows, which
    // makes the cut file.
    for (quint32 y = 0; y <= rowsWritten; ++y) {
        const bool last = y == rowsWritten;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        // The loop repeats while deflate filled the whole buffer, since more output may be
        // waiting. Each filled or partial buffer becomes its own IDAT chunk, and PNG allows the
        // image data to be split across many IDAT chunks.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const int produced = buffer.size() - int(z.avail_out);
            if (produced > 0)
                chunk(out, "IDAT", buffer.left(produced));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // IEND ends the file and carries no data.
    chunk(out, "IEND", QByteArray());
    return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    // This returns true only if the file opens and every byte is written.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    // The content is new random bytes each run, so no two runs read the same file.
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The process's peak resident memory in kB since the last reset.
qint64 peakKb()
{
    // This reads Linux's VmHWM line, the peak resident set size. It returns -1 if the status file
    // or the line is missing.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one. peakKb
    // then measures only growth after this point. If the file cannot be opened, the earlier peak
    // stays.
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs act, then spins the event loop until done(), a message box or 20 s,
// answering the box; the texts shown and the longest gap between 5 ms ticks.
struct Watched
{
    // These are the texts of the message boxes answered, in the order they were shown.
    QStringList messages;
    // This is the longest gap between ticks. Ticks come every 5 ms, so a larger gap means the
    // event loop was blocked that long.
    qint64 longestStallMs = 0;
};

// The ticker is declared after the locals its lambda captures, so it is destroyed first and no
// tick can read a dead local.
Watched watch(const std::function<void()>& act, const std::function<bool()>& done)
{
    Watched w;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        w.longestStallMs = qMax(w.longestStallMs, now - lastTick);
        lastTick = now;
        // The box is answered on the next tick, and accepting it closes it. A box shown through
        // its own modal loop is answered too, since timers fire in nested event loops.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            w.messages << box->text();
            box->accept();
        }
    });
    ticker.start();
    act();
    w.longestStallMs = qMax(w.longestStallMs, clock.elapsed() - lastTick);
    lastTick = clock.elapsed();
    QElapsedTimer limit;
    limit.start();
    // Waiting stops at the first message, when done() holds, or at the hang limit, whichever comes
    // first.
    while (!done() && w.messages.isEmpty() && limit.elapsed() < testwait::kHangMs)
        QTest::qWait(10);
    return w;
}

// What the configuration of a conversion with the editor's records holds.
QStringList configuredWatermarks(QVideoEditDlg& editor)
{
    // The fake engine records calls as text. They are cleared first so that only this mapping's
    // calls are read, text watermark lines before image ones.
    MappingValues values;
    editor.GetWatermarkTextSettings(values.text);
    editor.GetWatermarkImageSettings(values.image);
    orvfake::clearCalls();
    Config config = Config_Create();
    ConfigMapping::send(config, values);
    Config_Release(config);
    QStringList out;
    for (const char* prefix : {"Config_SetWatermarkText(", "Config_SetWatermarkImageFile("}) {
        for (const std::string& line : orvfake::calls(prefix))
            out << QString::fromStdString(line).section('(', 0, 0) + ' '
                    + QString::fromStdString(line).section(", ", 1).chopped(1);
    }
    return out;
}

} // namespace

class TestPanelChoices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void watermarkBoxes_data();
    void watermarkBoxes();
    void unusableFilesRefused_data();
    void unusableFilesRefused();
    void usableFilesTaken_data();
    void usableFilesTaken();
    void cleanupTestCase();

private:
    std::unique_ptr<QVideoEditDlg> openEditor();
    // One temporary directory serves the whole test case, so paths named in a data function are
    // the ones the test functions use.
    QTemporaryDir m_dir;
    // The worst over the picked files, reported once.
    qint64 m_longestStallMs = 0;
    // This is the largest growth in peak memory across the picked files, in kB.
    qint64 m_peakGrowthKb = 0;
};

// init runs before every row, so scripted media, file checks and recorded calls from one row never
// reach the next.
void TestPanelChoices::init() { orvfake::reset(); }

std::unique_ptr<QVideoEditDlg> TestPanelChoices::openEditor()
{
    // The fake engine is told about the clip, so loading it needs no real file. A failed load
    // returns null, which every caller checks.
    orvfake::setMedia("/clips/clip.mov", orvfake::MediaFacts());
    auto editor = std::make_unique<QVideoEditDlg>();
    if (!editor->SetVideoFile("/clips/clip.mov", 0, 0))
        return nullptr;
    editor->OnWatermarkBtn();
    return editor;
}

void TestPanelChoices::watermarkBoxes_data()
{
    // Steps: "type:<text>", "text" / "image" (a click on that box),
    // "picture" (a usable picture picked).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("configured");
    // Only the path is named here. The picture itself is saved in the test before each row.
    const QString picture = m_dir.filePath("logo.png");
    const QString text = "Config_SetWatermarkText \"Hi\"";
    const QString image = QString("Config_SetWatermarkImageFile \"%1\"").arg(picture);
    QTest::newRow("text typed") << QStringList{"type:Hi"} << QStringList{text};
    // As the expected rows show, each click on a box toggles it. Clicking once drops the text, and
    // clicking twice brings it back.
    QTest::newRow("text unticked") << QStringList{"type:Hi", "text"} << QStringList{};
    QTest::newRow("text ticked again") << QStringList{"type:Hi", "text", "text"} << QStringList{text};
    QTest::newRow("both") << QStringList{"type:Hi", "image", "picture"} << QStringList{text, image};
    QTest::newRow("image unticked") << QStringList{"type:Hi", "image", "picture", "image"}
                                    << QStringList{text};
    QTest::newRow("text unticked, image kept")
        << QStringList{"type:Hi", "image", "picture", "text", "text"} << QStringList{image};
    // Ticking the image box without picking a file configures nothing.
    QTest::newRow("image ticked, none picked") << QStringList{"image"} << QStringList{};
}

void TestPanelChoices::watermarkBoxes()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, configured);
    // The picture is saved before each row so that a "picture" step has a usable file.
    QVERIFY(QImage(32, 32, QImage::Format_RGB32).save(m_dir.filePath("logo.png")));
    auto editor = openEditor();
    QVERIFY(editor);
    QWatermarkOperateDlg* panel = editor->watermarkPanel();
    for (const QString& step : steps) {
        if (step.startsWith("type:")) {
            panel->m_editText->setText(step.mid(5));
        } else if (step == "text") {
            panel->m_rdTextWater->click();
        } else if (step == "image") {
            panel->m_rdImageWater->click();
        } else if (step == "picture") {
            panel->pickImageFile(m_dir.filePath("logo.png"));
            // The pick may only finish once the event loop runs, so this waits until the image
            // field is filled.
            QTRY_VERIFY_WITH_TIMEOUT(!panel->m_editImage->text().isEmpty(), testwait::kHangMs);
        }
    }
    QCOMPARE(configuredWatermarks(*editor), configured);
    // The box of each watermark in the output is ticked.
    QCOMPARE(panel->m_rdTextWater->isChecked() && !panel->m_editText->text().isEmpty(),
             configured.join(' ').contains("Config_SetWatermarkText "));
}

void TestPanelChoices::cleanupTestCase()
{
    // These report the worst values over all rows of unusableFilesRefused, against limits of 200
    // ms and 64 MiB.
    figures::report("editor.picker_stall_ms", double(m_longestStallMs), "ms", 200);
    figures::report("editor.picker_memory_kb", double(m_peakGrowthKb), "kB", 64 * 1024);
}

void TestPanelChoices::unusableFilesRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // The stand-in engine reads headers only: what the real one finds in a
    // damaged body is scripted (-1: the stand-in's own reading).
    QTest::addColumn<int>("engineFinds");
    const QString dir = m_dir.path();
    // huge.png is a real 12000 x 12000 picture with every row written. lying.png claims 60000 x
    // 60000 but holds 3 rows. cut.png claims 200 x 200 and holds 20.
    QVERIFY(writePng(dir + "/huge.png", 12000, 12000, 12000));
    QVERIFY(writePng(dir + "/lying.png", 60000, 60000, 3));
    QVERIFY(writePng(dir + "/cut.png", 200, 200, 20));
    QVERIFY(writeBytes(dir + "/noise.png", randomBytes(4096)));
    QVERIFY(writeBytes(dir + "/words.png", "this is a text, not a picture\n"));
    QVERIFY(writeBytes(dir + "/noise.srt", randomBytes(4096)));
    QVERIFY(writeBytes(dir + "/untimed.srt", "1\nHello there\n\n2\nAgain\n"));
    QVERIFY(writeBytes(dir + "/nodialogue.ass", "[Script Info]\nTitle: x\n"));
    // Opening a FIFO for reading waits for a writer. Each FIFO row expects a refusal without
    // hanging.
    QVERIFY(::mkfifo(qPrintable(dir + "/fifo.png"), 0600) == 0);
    QVERIFY(::mkfifo(qPrintable(dir + "/fifo.srt"), 0600) == 0);
    QVERIFY(QDir().mkdir(dir + "/folder.srt"));
    // QFile::link takes the target first, so gone.png points at a file that does not exist.
    QVERIFY(QFile::link(dir + "/nothing-here.png", dir + "/gone.png"));
    QFile big(dir + "/big.srt"); // one byte over the limit, mostly a hole
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.write("1\n00:00:01,000 --> 00:00:02,000\nHi\n") > 0);
    // Resizing extends the file to 67108865 bytes, one past 64 MiB. The tail that was never
    // written reads as zeros.
    QVERIFY(big.resize(64 * 1024 * 1024 + 1));
    big.close();

    // %2 appears twice, so one arg call fills both the width and the height.
    const QString tooLarge = "\"%1\" is too large for a watermark (%2 x %2 pixels). Use a picture of at "
                             "most 4096 x 4096 pixels.";
    const QString notPicture =
        "\"%1\" cannot be used as a watermark: it is not a PNG, JPEG, BMP or GIF picture.";
    const QString damaged = "\"%1\" cannot be used as a watermark: the picture is damaged.";
    const QString notSubtitle = "\"%1\" cannot be used as subtitles: it holds no subtitle text.";
    const QString notFile = "\"%1\" cannot be read: it is not a file.";
    QTest::newRow("huge picture") << "huge.png" << tooLarge.arg("huge.png").arg(12000) << -1;
    QTest::newRow("lying header") << "lying.png" << tooLarge.arg("lying.png").arg(60000) << -1;
    // Only this row scripts what the engine finds, giving the 200 x 200 size its header states.
    QTest::newRow("cut picture") << "cut.png" << damaged.arg("cut.png") << int(ORV_FILE_UNUSABLE);
    QTest::newRow("random bytes as picture") << "noise.png" << notPicture.arg("noise.png") << -1;
    QTest::newRow("text as picture") << "words.png" << notPicture.arg("words.png") << -1;
    QTest::newRow("random bytes as subtitles") << "noise.srt" << notSubtitle.arg("noise.srt") << -1;
    QTest::newRow("subtitles without timings") << "untimed.srt" << notSubtitle.arg("untimed.srt") << -1;
    QTest::newRow("styles without dialogue") << "nodialogue.ass" << notSubtitle.arg("nodialogue.ass") << -1;
    QTest::newRow("FIFO as picture") << "fifo.png" << notFile.arg("fifo.png") << -1;
    QTest::newRow("FIFO as subtitles") << "fifo.srt" << notFile.arg("fifo.srt") << -1;
    QTest::newRow("folder as subtitles") << "folder.srt" << notFile.arg("folder.srt") << -1;
    QTest::newRow("link to nothing") << "gone.png" << QString("\"gone.png\" cannot be read.") << -1;
    QTest::newRow("subtitles over 64 MB")
        << "big.srt"
        << QString("\"big.srt\" is too large for subtitles. Use a subtitle file of at most 64 MB.") << -1;
}

void TestPanelChoices::unusableFilesRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(int, engineFinds);
    auto editor = openEditor();
    QVERIFY(editor);
    const QString path = m_dir.filePath(file);
    // Every file not ending in .png goes to the subtitle panel, including fifo.srt and folder.srt.
    const bool subtitle = !file.endsWith(".png");
    // With the size its header states, as the engine tells it.
    if (engineFinds >= 0)
        orvfake::setFileCheck(path.toStdString(), orvfake::FileCheck{engineFinds, 200, 200});
    // The entry count is kept so the test can check that no entry was added.
    const int entries = editor->subtitlePanel()->m_cmbSubtitle->count();
    orvfake::clearCalls();
    resetPeak();
    const qint64 before = peakKb();
    const Watched seen = watch(
        [&] {
            if (subtitle)
                editor->subtitlePanel()->pickSubtitleFile(path);
            else
                editor->watermarkPanel()->pickImageFile(path);
        },
        [] { return false; });
    const qint64 grown = peakKb() - before;
    qInfo("%s: longest event-loop stall %lld ms, peak memory grew by %lld kB", qPrintable(file),
          seen.longestStallMs, grown);
    m_longestStallMs = qMax(m_longestStallMs, seen.longestStallMs);
    m_peakGrowthKb = qMax(m_peakGrowthKb, grown);

    // Exactly one message must appear, with exactly this text.
    QCOMPARE(seen.messages, QStringList{message});
    // Nothing reached the records, the preview player or the choices.
    WatermarkImageSettings image;
    editor->GetWatermarkImageSettings(image);
    QVERIFY(image.image_file.isEmpty());
    QVERIFY(editor->watermarkPanel()->m_editImage->text().isEmpty());
    QVERIFY(editor->subtitlePanel()->getSubtlPath().isEmpty());
    QCOMPARE(editor->subtitlePanel()->m_cmbSubtitle->count(), entries);
    QVERIFY(orvfake::calls("Player_SetWatermarkImageFile(").empty());
    QVERIFY(orvfake::calls("Player_SetSubtlFile(").empty());
}

void TestPanelChoices::usableFilesTaken_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Empty content marks the picture row, which is saved as a 64 x 48 image.
    QTest::newRow("picture") << "logo.png" << QByteArray();
    QTest::newRow("SubRip") << "a.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,500\nHello\n");
    // Bytes E9 and E0 on their own are not valid UTF-8, so the file cannot be read as UTF-8 text.
    QTest::newRow("SubRip in Latin-1")
        << "b.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nd\xE9j\xE0\n");
    QTest::newRow("SubStation") << "c.ass"
                                << QByteArray(
                                       "[Script Info]\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,"
                                       "0,0,0,,Hi\n");
    QTest::newRow("SAMI") << "d.smi" << QByteArray("<SAMI><BODY><SYNC Start=1000><P>Hi</SAMI>");
    QTest::newRow("MicroDVD") << "e.sub" << QByteArray("{25}{50}Hi\n");
}

void TestPanelChoices::usableFilesTaken()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(file);
    if (content.isEmpty())
        QVERIFY(QImage(64, 48, QImage::Format_RGB32).save(path));
    else
        QVERIFY(writeBytes(path, content));
    auto editor = openEditor();
    QVERIFY(editor);
    // Rows with content are subtitle files, and the empty one is the picture.
    const bool subtitle = content != QByteArray();
    const Watched seen = watch(
        [&] {
            if (subtitle)
                editor->subtitlePanel()->pickSubtitleFile(path);
            else
                editor->watermarkPanel()->pickImageFile(path);
        },
        [&] {
            // Waiting ends as soon as either panel holds a path, that is, once the pick has been
            // taken.
            return !editor->subtitlePanel()->getSubtlPath().isEmpty()
                || !editor->watermarkPanel()->m_editImage->text().isEmpty();
        });
    // A usable file must be taken without any message box.
    QCOMPARE(seen.messages, QStringList());
    if (subtitle) {
        QCOMPARE(editor->subtitlePanel()->getSubtlPath(), path);
    } else {
        WatermarkImageSettings image;
        editor->GetWatermarkImageSettings(image);
        QCOMPARE(image.image_file, path);
        QVERIFY(editor->watermarkPanel()->m_rdImageWater->isChecked());
    }
}

QTEST_MAIN(TestPanelChoices)
#include "tst_panelchoices.moc"
