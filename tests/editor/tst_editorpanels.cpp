// The trim tool panel, the tool panels' hand-off through the editing state
// and the snapshot settings dialog, offscreen.
#include "../ResourceCopy.h"
#include "editing/EditingState.h"

#include "QCaptureSettingDlg.h"
#include "QCropOperateDlg.h"
#include "QIAppUtil.h"
#include "QTrimOperatedlgDlg.h"
#include "QWatermarkOperateDlg.h"
#include "editing/QVideoSettingXml.h"
#include "files/DataFile.h"

#include "files/UserData.h"
#include <QApplication>
#include <QDir>
#include <QDomDocument>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "../Waits.h"
#include <sys/stat.h>

namespace {

QString settingsFile() { return QVideoSettingXml::fileName(); }

// Replaces the whole settings file with content for the dialog to read. A failed QVERIFY here
// returns only from this helper, but Qt Test still records the failure against the running test.
void writeSettings(const QString& content)
{
    // After what a getter left to be filled in: it would come after.
    QVERIFY(DataFile::waitForChanges(testwait::kHangMs));
    // The settings folder may not exist yet on a fresh run, and QFile::open does not create
    // folders.
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QFile f(settingsFile());
    // Truncate means no tail of an older, longer file stays behind shorter new content.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content.toUtf8());
}

// Returns the file text decoded as UTF-8. It returns an empty string when the file cannot be
// opened, as after init removed it. When the wait times out it returns a marker text, which fails
// any comparison with stored XML and shows up in the failure message.
QString readSettings()
{
    // What a getter left to be filled in is written first.
    if (!DataFile::waitForChanges(testwait::kHangMs))
        return QStringLiteral("(the data files' thread hangs)");
    QFile f(settingsFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Answers the next message box and remembers its text.
QString answerNextMessage(const std::function<void()>& act)
{
    // A modal box runs its own event loop inside act, and this 10 ms timer fires from that nested
    // loop. Each box it finds is read and accepted, so when several come up the last one's text is
    // returned; with none the result stays empty. The timer stops when it is destroyed on return.
    QString text;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    timer.start();
    act();
    return text;
}

} // namespace

// Qt Test calls init before each slot, so every test starts with no settings file and the dialogs
// fall back to their defaults.
class TestEditorPanels : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(settingsFile()); }
    void trimPanelButtons_data();
    void trimPanelButtons();
    void settingsDialogShowsStored_data();
    void settingsDialogShowsStored();
    void settingsOkStoresBoth();
    void settingsCancelStoresNothing();
    void settingsOkReportsUnstored();
    void settingsRefusesUnwritableFolder_data();
    void settingsRefusesUnwritableFolder();
    void trimPanelMissingSprite();
    void panelsWorkThroughTheState();

private:
    // trimPanelMissingSprite checks that it is valid before renaming a sprite under
    // QIAppUtil::getResourcePath().
    ResourceCopy m_resources; // a sprite goes missing
};

// Each row gives a button's object name, the SIGNAL() string it must emit (the form QSignalSpy
// takes), its expected position in the panel and its tooltip. Reset sits at y 3, while the frame
// buttons sit at y 8.
void TestEditorPanels::trimPanelButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("tip");
    QTest::newRow("previous") << "m_btnPrevious" << SIGNAL(OnPreviousBtn()) << QPoint(250, 8)
                              << "Previous Frame";
    QTest::newRow("next") << "m_btnNext" << SIGNAL(OnNextBtn()) << QPoint(295, 8) << "Next Frame";
    QTest::newRow("play section") << "m_btnPlaySection" << SIGNAL(OnPlayBtn()) << QPoint(345, 8)
                                  << "Play Section";
    QTest::newRow("trim") << "m_btnTrim" << SIGNAL(OnTrimBtn()) << QPoint(400, 8) << "Trim";
    QTest::newRow("reset") << "m_btnReset" << SIGNAL(OnResetTrim()) << QPoint(450, 3) << "Reset";
}

void TestEditorPanels::trimPanelButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, signal);
    QFETCH(QPoint, pos);
    QFETCH(QString, tip);
    // Spying on all five signals makes the click prove that it emits only the row's signal, not
    // merely that it emits it.
    QTrimOperatedlgDlg panel;
    const QList<const char*> all{SIGNAL(OnPreviousBtn()), SIGNAL(OnNextBtn()), SIGNAL(OnPlayBtn()),
                                 SIGNAL(OnTrimBtn()), SIGNAL(OnResetTrim())};
    QList<QSignalSpy*> spies;
    for (const char* s : all)
        spies << new QSignalSpy(&panel, s);
    auto* b = panel.findChild<QImageButton*>(button);
    QVERIFY(b);
    QCOMPARE(b->pos(), pos);
    QCOMPARE(b->toolTip(), tip);
    b->click();
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(spies[i]->count(), QString(all[i]) == signal ? 1 : 0);
    qDeleteAll(spies);

    // the panel paints its own dark background
    panel.resize(524, 58);
    const QImage shot = panel.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 5), QColor(34, 36, 37));
}

// Matching is case-sensitive. "png" and "TIFF" are not among the four items, so the combo shows
// JPEG, its first item, as it does with no setting stored.
void TestEditorPanels::settingsDialogShowsStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("PNG") << "PNG"
                         << "PNG";
    QTest::newRow("BMP") << "BMP"
                         << "BMP";
    QTest::newRow("lower case is not a choice") << "png"
                                                << "JPEG";
    QTest::newRow("unknown") << "TIFF"
                             << "JPEG";
}

void TestEditorPanels::settingsDialogShowsStored()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The stored folder is a temp path and the default Screenshots folder is deleted first. The
    // exists check below can therefore only pass if constructing the dialog made that folder.
    const QString folder = QDir::tempPath() + "/lv-shots";
    // The two-argument arg() fills %1 with the row's suffix and %2 with the folder in one pass.
    writeSettings(QString("<ROOTITEM><Screenshots IMG_SUFFIX=\"%1\" IMG_Folder=\"%2\"/></ROOTITEM>")
                      .arg(stored, folder));
    QDir(UserData::folder() + "/Screenshots").removeRecursively();
    QCaptureSettingDlg dlg;
    QStringList items;
    for (int i = 0; i < dlg.m_cmbFormat->count(); ++i)
        items << dlg.m_cmbFormat->itemText(i);
    // The items come in this fixed order whatever value is stored.
    QCOMPARE(items, QStringList({"JPEG", "JPG", "BMP", "PNG"}));
    QCOMPARE(dlg.m_cmbFormat->currentText(), shown);
    QCOMPARE(dlg.m_editPath->text(), folder);
    // The path field is read-only; the other tests change the path through setSavePath or
    // pickFolder.
    QVERIFY(dlg.m_editPath->isReadOnly());
    // the default folder is made even though another one is stored
    QVERIFY(QDir(UserData::folder() + "/Screenshots").exists());
    // every child moved up by 30 from its place
    QCOMPARE(dlg.m_cmbFormat->pos(), QPoint(100, 45));
    QCOMPARE(dlg.m_btnOk->pos(), QPoint(395, 150));
    QCOMPARE(dlg.windowTitle(), QString("Save"));
}

void TestEditorPanels::settingsOkStoresBoth()
{
    // init removed the file, so the dialog starts at JPEG and the default Screenshots folder.
    // After Ok, both changed values are read back through QVideoSettingXml's getters.
    QCaptureSettingDlg dlg;
    QCOMPARE(dlg.m_cmbFormat->currentText(), QString("JPEG"));
    QCOMPARE(dlg.savePath(), UserData::folder() + "/Screenshots");
    dlg.m_cmbFormat->setCurrentText("BMP");
    dlg.setSavePath("/tmp/elsewhere");
    dlg.m_btnOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(QVideoSettingXml::getCaptureImgSuffix(), QString("BMP"));
    QCOMPARE(QVideoSettingXml::getCaptrueImaSavePath(), QString("/tmp/elsewhere"));

    // Ok with nothing changed writes both values again
    writeSettings("<ROOTITEM><Screenshots IMG_SUFFIX=\"PNG\" IMG_Folder=\"/tmp/x\" keep=\"1\"/>"
                  "<Other a=\"b\"/></ROOTITEM>");
    // The extra keep attribute and the Other element check that storing rewrites only IMG_SUFFIX
    // and IMG_Folder and leaves the rest of the document in place.
    QCaptureSettingDlg again;
    again.m_btnOk->click();
    QDomDocument doc;
    // readSettings waits for the background write the click queued, and the result must still
    // parse as XML.
    QVERIFY(doc.setContent(readSettings()));
    const QDomElement shots = doc.documentElement().firstChildElement("Screenshots");
    QCOMPARE(shots.attribute("IMG_SUFFIX"), QString("PNG"));
    QCOMPARE(shots.attribute("IMG_Folder"), QString("/tmp/x"));
    QCOMPARE(shots.attribute("keep"), QString("1"));
    QVERIFY(!doc.documentElement().firstChildElement("Other").isNull());
}

void TestEditorPanels::settingsCancelStoresNothing()
{
    writeSettings("<ROOTITEM><Screenshots IMG_SUFFIX=\"PNG\" IMG_Folder=\"/tmp/x\"/></ROOTITEM>");
    // before is read through the same wait as the later read, so both sides compare settled file
    // contents.
    const QString before = readSettings();
    QCaptureSettingDlg dlg;
    // The dialog is shown so that isVisible after Cancel proves it closed. The changed format and
    // path must never reach the file.
    dlg.show();
    dlg.m_cmbFormat->setCurrentText("BMP");
    dlg.setSavePath("/tmp/other");
    dlg.m_btnCancel->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(readSettings(), before);
}

void TestEditorPanels::settingsOkReportsUnstored()
{
    QCaptureSettingDlg dlg; // writes the defaults
    dlg.show();
    // The bad content is written after construction, so the dialog's store on Ok meets a file it
    // cannot parse.
    writeSettings("this is not xml");
    dlg.m_cmbFormat->setCurrentText("PNG");
    const QString message = answerNextMessage([&] { dlg.m_btnOk->click(); });
    // If the expected wording is missing, the actual message text goes into the failure output.
    QVERIFY2(message.contains("could not be saved"), qPrintable(message));
    QVERIFY(dlg.isVisible()); // not ended as if stored
    // result() stays Rejected because the dialog was never accepted.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // The unparsable file is left exactly as it was, not replaced.
    QCOMPARE(readSettings(), QString("this is not xml"));
}

void TestEditorPanels::settingsRefusesUnwritableFolder_data()
{
    // kind chooses what stands at the picked path; only an existing writable directory may be
    // accepted.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("writable folder") << "folder" << true;
    // Nobody, not even root, makes a file in /proc.
    QTest::newRow("folder nobody can write") << "proc" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("gone") << "gone" << false;
}

void TestEditorPanels::settingsRefusesUnwritableFolder()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    // The temporary directory and everything made in it are removed when tmp goes out of scope.
    // For "gone" nothing is made, so the picked path does not exist.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QString chosen = tmp.filePath("shots");
    if (kind == "folder")
        QVERIFY(QDir().mkpath(chosen));
    if (kind == "proc")
        chosen = "/proc";
    if (kind == "file") {
        // Opening for writing creates an empty regular file at the path.
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // mkfifo makes a named pipe, which exists but is not a folder.
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0644), 0);

    QCaptureSettingDlg dlg;
    dlg.show();
    // Kept to show that a refused pick leaves the path as it was.
    const QString before = dlg.savePath();
    QString message;
    // Unlike answerNextMessage, this timer keeps running through pickFolder and through the QTRY
    // waits below, which spin the event loop. A box that comes up after pickFolder returns is
    // still answered.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            message = box->text();
            box->accept();
        }
    });
    answer.start(10);
    dlg.pickFolder(chosen);
    if (accepted) {
        // QTRY polls until the path changes or testwait::kHangMs passes, so the check may finish
        // after pickFolder returns.
        QTRY_COMPARE_WITH_TIMEOUT(dlg.savePath(), chosen, testwait::kHangMs);
        QCOMPARE(dlg.m_editPath->text(), chosen);
        // The trial file is gone again.
        QCOMPARE(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), testwait::kHangMs);
        // The message names the exact path that was refused.
        QCOMPARE(message,
                 QString("Snapshots cannot be saved in \"%1\": the folder cannot be written to. "
                         "Choose another folder.")
                     .arg(chosen));
        QCOMPARE(dlg.savePath(), before);
        QCOMPARE(dlg.m_editPath->text(), before);
    }
    // Ok stores whatever path is current, so the stored value tells whether the pick took effect.
    dlg.m_btnOk->click();
    QCOMPARE(QVideoSettingXml::getCaptrueImaSavePath(), accepted ? chosen : before);
    // A box may appear only for the refused kinds.
    QVERIFY(message.isEmpty() == accepted);
}

void TestEditorPanels::trimPanelMissingSprite()
{
    QVERIFY(m_resources.isValid());
    // The next-frame sprite is moved aside only while the panel is built and is put back at once,
    // so later tests find it again.
    const QString sprite = QIAppUtil::getResourcePath() + "/image/VideoEditDlg/button_next_frame.png";
    QVERIFY(QFile::rename(sprite, sprite + ".away"));
    QTrimOperatedlgDlg panel;
    QFile::rename(sprite + ".away", sprite);
    // The previous-frame button has its picture; nothing is placed or wired.
    QCOMPARE(panel.m_btnPrevious->width(), 40);
    QCOMPARE(panel.m_btnPrevious->pos(), QPoint(50, 20));
    // The spy counts OnPreviousBtn only; both clicks run, and neither may emit it.
    QSignalSpy spy(&panel, SIGNAL(OnPreviousBtn()));
    panel.m_btnPrevious->click();
    panel.m_btnReset->click();
    QCOMPARE(spy.count(), 0);
}

void TestEditorPanels::panelsWorkThroughTheState()
{
    // No editor anywhere: a plain parent, and the state alone.
    QWidget host;
    // The state is seeded with a mirrored crop and a text alpha of 200 before the panels exist and
    // before the lambdas connect. crops and texts therefore record only what the panels send.
    EditingState state;
    CropSettings mirrored;
    mirrored.mirror = 1;
    state.changeCrop(mirrored);
    WatermarkTextSettings faint;
    faint.alpha = 200;
    state.changeText(faint);
    QList<CropSettings> crops;
    QList<WatermarkTextSettings> texts;
    connect(&state, &EditingState::cropChanged, [&](CropSettings s) { crops << s; });
    connect(&state, &EditingState::textChanged, [&](WatermarkTextSettings s) { texts << s; });
    // Each panel gets only a plain parent and a pointer to the state.
    QCropOperateDlg crop(&host, &state);
    QWatermarkOperateDlg watermark(&host, &state);

    // Worked turns: with mirror 1, a right turn subtracts 90, so 0 becomes 270 and the next turn
    // gives 180.
    crop.m_btnRightRotate->click();
    QCOMPARE(crops.size(), 1);
    // the stored record, changed: mirrored, so a right turn is 270
    QCOMPARE(crops[0].rotate, 270);
    QCOMPARE(crops[0].mirror, 1);
    // the state stored it before announcing, so the next turn builds on it
    QCOMPARE(state.crop().rotate, 270);
    crop.m_btnRightRotate->click();
    QCOMPARE(crops.size(), 2);
    QCOMPARE(state.crop().rotate, 180);
    QCOMPARE(crops[1].rotate, 180);

    texts.clear();
    // One edit sends one textChanged carrying the panel's full record. Its alpha is therefore the
    // panel's 255, not the 200 seeded in the state.
    watermark.m_editText->setText("Hi");
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0].text, QString("Hi"));
    QCOMPARE(texts[0].alpha, 255); // the panel's own opacity
    QCOMPARE(state.text().text, QString("Hi"));

    // Without a state the panels change nothing and do not fail.
    QCropOperateDlg lone(&host);
    lone.m_btnRightRotate->click();
    QCOMPARE(crops.size(), 2);
}

// QTEST_MAIN supplies main() and creates the application object the widgets need before running
// every slot.
QTEST_MAIN(TestEditorPanels)
#include "tst_editorpanels.moc"
