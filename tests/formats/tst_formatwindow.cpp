/*
 * Drives the format panel, its strips and tiles, and the settings dialog through presses and
 * clicks. It then checks three outcomes: the global g_itemChunk choice, the recent-list and
 * default-choice XML files, and the signals that were emitted. initTestCase saves the five shipped
 * catalogues, and init writes them back and removes the recent list, the default-choice file and
 * any .broken copy before every test. So each test starts with no recent list, selection off and
 * merge mode off. Helpers write catalogues from "name|icon|profile" strings and read item files
 * back into the same form, so expectations compare as plain string lists.
 */
#include "../ResourceCopy.h"

#include "FormatItem.h"
#include "FormatSettingDialog.h"
#include "FormatTypeWidget.h"
#include "FormatWindow.h"
#include "GobelConfigure.h"
#include "QIAppUtil.h"
#include "SignalClass.h"
#include "files/DataFile.h"
#include "formats/GobelItemChunk.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../Waits.h"
#include <memory>

// The catalogue panel, its strips and tiles, and the format settings dialog,
// driven the way a user drives them.
class TstFormatWindow : public QObject
{
    Q_OBJECT

private:
    static QString res() { return QIAppUtil::getResourcePath(); }
    // Builds "<resource path>/format/<name>.xml", the file a test rewrites to change what that
    // strip loads (see brokenCatalogueKept and nameLookup).
    static QString catalogue(const QString& name) { return res() + "/format/" + name + ".xml"; }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as an empty array, so a missing file compares equal
        // to an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& data)
    {
        // Creates the parent folder first, because the recent-list and profile folders may not
        // exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failing QVERIFY here only returns from this helper; the failure is recorded, but the
        // calling test goes on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // name|icon|profile per entry
    static QByteArray catalogueXml(const QStringList& entries)
    {
        QByteArray xml = "<catalogue>";
        for (const QString& e : entries) {
            const QStringList p = e.split('|');
            // %1 is the item name, %2 the icon, %3 the profile; a missing part comes out empty.
            // For example, "MP4|MP4.png|MP4 Video.xml" gives itemname="MP4" imagename="MP4.png"
            // relevantfile="MP4 Video.xml".
            xml += QString("<item imagename=\"%2\" itemname=\"%1\" relevantfile=\"%3\"/>")
                       .arg(p.value(0), p.value(1), p.value(2))
                       .toUtf8();
        }
        return xml + "</catalogue>";
    }
    // The item names of a strip as its list holds them.
    static QStringList names(const FormatTypeWidget* strip)
    {
        QStringList out;
        for (const FormatItem* item : strip->GetListItem())
            out << item->itemname;
        return out;
    }
    // name, icon, profile of the file's items, in file order
    static QStringList fileItems(const QString& path)
    {
        QDomDocument doc;
        if (!doc.setContent(readFile(path)))
            return {"<unreadable>"};
        QStringList out;
        // Only direct "item" children of the root element are read, in file order.
        for (QDomElement e = doc.documentElement().firstChildElement("item"); !e.isNull();
             e = e.nextSiblingElement("item"))
            out << e.attribute("itemname") + "|" + e.attribute("imagename") + "|"
                    + e.attribute("relevantfile");
        return out;
    }
    static void press(FormatItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        // The point (40,40) lies inside a tile; press and release are sent as two separate events.
        QTest::mousePress(item, button, Qt::NoModifier, QPoint(40, 40));
        QTest::mouseRelease(item, button, Qt::NoModifier, QPoint(40, 40));
    }

    // The window is owned by a unique_ptr so a test can destroy it with reset() and build a second
    // one that reads the files the first one wrote.
    std::unique_ptr<FormatWindow> newWindow()
    {
        auto window = std::make_unique<FormatWindow>();
        window->setFormatEnableSelect(false); // what the main window does last: selection on
        return window;
    }

    ResourceCopy m_resources; // the catalogues are rewritten
    // Bytes of each shipped catalogue, keyed by its name, as read before any test ran.
    QHash<QString, QByteArray> m_shipped;

private slots:
    void initTestCase()
    {
        QVERIFY(m_resources.isValid());
        // Registration lets QSignalSpy keep the Convertinfo argument of signalChangeConvertInfo,
        // and lets value<Convertinfo>() read it back.
        qRegisterMetaType<Convertinfo>();
        for (const char* name : {"video", "audio", "hd3d", "webshare", "devices"})
            m_shipped.insert(name, readFile(catalogue(name)));
    }

    void init()
    {
        for (auto it = m_shipped.cbegin(); it != m_shipped.cend(); ++it)
            writeFile(catalogue(it.key()), it.value());
        // With no recent list, a new window opens on the Video strip (see startsOnVideoStrip).
        QFile::remove(FormatTypeWidget::recentXmlPath());
        QFile::remove(catalogue("video") + ".broken");
        QFile::remove(GobelItemChunk::defaultXmlPath());
        // After this reset, tests expect g_itemChunk.itemname to be "MP4"
        // (selectionOffIgnoresPresses, nameLookup).
        g_itemChunk.setDefaultinfo();
        g_itemChunk.m_convertinfo = Convertinfo();
        g_itemChunk.m_bEnableSelect = false;
        // With merge mode off, the settings button goes to the queue unless a test turns merge on.
        g_Configure.m_bMerge = false;
    }

    // Every strip lays its tiles side by side from the first time it is
    // shown, at the panel's own width: a click lands on the tile under it.
    void stripsLaidOutAtFirstShow()
    {
        auto window = newWindow();
        window->resize(960, 170);
        window->show();
        // Waiting for exposure lets the first layout pass run before geometries are read.
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testwait::kHangMs));
        for (FormatType type : {Format_Devices, Format_Video, Format_WebShare, Format_HD3D, Format_Audio}) {
            window->showWidget(type);
            // Lets the strip that was just switched to finish its layout before its tiles are
            // measured.
            QCoreApplication::processEvents();
            const QList<FormatItem*> items = window->stripOf(type)->GetListItem();
            // At least two tiles are needed to compare neighbours.
            QVERIFY(items.size() > 1);
            for (int i = 1; i < items.size(); ++i) {
                const QRect prev = items[i - 1]->geometry();
                const QRect cur = items[i]->geometry();
                // Each tile must be at least its minimum width and must not overlap the tile
                // before it; the message prints both rectangles.
                QVERIFY2(prev.width() >= items[i - 1]->minimumWidth() && !prev.intersects(cur),
                         qPrintable(QString("strip %1 tile %2: %3,%4 %5 wide after %6,%7 %8 wide")
                                        .arg(type)
                                        .arg(i)
                                        .arg(cur.x())
                                        .arg(cur.y())
                                        .arg(cur.width())
                                        .arg(prev.x())
                                        .arg(prev.y())
                                        .arg(prev.width())));
            }
        }
    }

    // Without a recent list the panel opens on the Video strip, marking the
    // current choice there; its tab is the one disabled.
    void startsOnVideoStrip()
    {
        auto window = newWindow();
        QCOMPARE(window->currentWidget(), window->m_videoWidget);
        QVERIFY(!window->m_btnVideo->isEnabled());
        QVERIFY(window->m_btnRecent->isEnabled());
        QVERIFY(window->m_videoWidget->selectedItem());
        QCOMPARE(window->m_videoWidget->selectedItem()->itemname, QString("MP4"));
        // The settings button is checked against the selected tile, since the strip may not be
        // shown yet.
        QVERIFY(window->m_videoWidget->selectedItem()->m_btnSetting->isVisibleTo(
            window->m_videoWidget->selectedItem()));
        QCOMPARE(window->m_recentWidget->objectName(), QString("RECENT"));
        // The recent strip runs right to left, so the entry appended last is drawn leftmost
        // (confirmed by the check at the end of pressingItemsFillsRecentList).
        QCOMPARE(window->m_recentWidget->m_itemLayout->direction(), QBoxLayout::RightToLeft);
        QCOMPARE(window->m_videoWidget->m_itemLayout->direction(), QBoxLayout::LeftToRight);
        // The start-up wrote the built-in choice.
        QCOMPARE(fileItems(GobelItemChunk::defaultXmlPath()), QStringList{"MP4|MP4.png|MP4 Video.xml"});

        window->m_btnAudio->click();
        QCOMPARE(window->currentWidget(), window->m_audioWidget);
        QVERIFY(!window->m_btnAudio->isEnabled());
        QVERIFY(window->m_btnVideo->isEnabled());
        // Switching tabs shows only the chosen strip.
        QVERIFY(window->m_audioWidget->isVisibleTo(window.get()));
        QVERIFY(!window->m_videoWidget->isVisibleTo(window.get()));
    }

    void pressingItemsFillsRecentList()
    {
        auto window = newWindow();
        QSignalSpy chosen(window.get(), &FormatWindow::signalFotmatChoosen);
        const QList<FormatItem*> video = window->m_videoWidget->GetListItem();
        // Tiles 1 to 11 must exist; tile 0 is not pressed.
        QVERIFY(video.size() >= 12);

        // Eleven distinct formats; the right button chooses just like the left.
        QStringList expected;
        // Eleven presses are one more than the recent list keeps, so the first one must drop out.
        for (int i = 1; i <= 11; ++i) {
            // Tile 5 gets the right button.
            press(video[i], i == 5 ? Qt::RightButton : Qt::LeftButton);
            expected << video[i]->itemname + "|" + video[i]->imagename + "|" + video[i]->relevantfile;
            QCOMPARE(g_itemChunk.itemname, video[i]->itemname);
            QCOMPARE(g_itemChunk.relevantfile, video[i]->relevantfile);
            // After each press, the default-choice file holds only the latest choice.
            QCOMPARE(fileItems(GobelItemChunk::defaultXmlPath()), QStringList{expected.last()});
            QCOMPARE(window->m_videoWidget->selectedItem(), video[i]);
        }
        QCOMPARE(chosen.count(), 11);
        QCOMPARE(g_itemChunk.m_convertinfo.V_Format, video[11]->itemname);
        // Ten at most, oldest first, in the file and in the strip.
        expected.removeFirst();
        QCOMPARE(fileItems(FormatTypeWidget::recentXmlPath()), expected);
        QCOMPARE(window->m_recentWidget->GetListLength(), 10);
        QCOMPARE(window->m_recentWidget->selectedItem()->itemname, video[11]->itemname);

        // The selected tile again: the choice is stored, nobody is told.
        QFile::remove(GobelItemChunk::defaultXmlPath());
        press(video[11]);
        QCOMPARE(chosen.count(), 11);
        QCOMPARE(fileItems(GobelItemChunk::defaultXmlPath()), QStringList{expected.last()});

        // A format already listed (by icon) leaves the list as it is.
        press(video[3]);
        // The signal still fires, because video[3] differs from the current choice, video[11].
        QCOMPARE(chosen.count(), 12);
        QCOMPARE(fileItems(FormatTypeWidget::recentXmlPath()), expected);

        // A tile of the Recent strip reports the choice but adds nothing.
        FormatItem* recentTile = window->m_recentWidget->GetListItem().first();
        const QString recentIcon = recentTile->imagename;
        press(recentTile);
        QCOMPARE(chosen.count(), 13);
        // The choice is taken from the recent tile, checked by its icon name.
        QCOMPARE(g_itemChunk.imagename, recentIcon);
        QCOMPARE(fileItems(FormatTypeWidget::recentXmlPath()), expected);

        // The next start shows the list, newest at the left, nothing marked.
        window.reset();
        auto again = newWindow();
        QCOMPARE(again->currentWidget(), again->m_recentWidget);
        QVERIFY(!again->m_btnRecent->isEnabled());
        QCOMPARE(again->m_recentWidget->GetListLength(), 10);
        QVERIFY(!again->m_recentWidget->selectedItem());
        // g_itemChunk is global, so the last choice outlives the window.
        QCOMPARE(g_itemChunk.imagename, recentIcon);
        again->resize(960, again->height());
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get(), testwait::kHangMs));
        const QList<FormatItem*> shown = again->m_recentWidget->GetListItem();
        // In a right-to-left layout, the last list entry sits left of the first.
        QVERIFY(shown.last()->x() < shown.first()->x());
    }

    // Another running copy added to the recent list after this window read
    // it: a press here adds to that list instead of writing over it.
    void recentKeepsAnotherCopysFormats()
    {
        auto window = newWindow();
        const QString other = "Other|Other.png|Other Video.xml";
        // The recent file is replaced after the window loaded it, as another copy would do.
        writeFile(FormatTypeWidget::recentXmlPath(), catalogueXml({other}));
        FormatItem* tile = window->m_videoWidget->GetListItem().at(1);
        press(tile);
        // Recent-list writes go through DataFile, so the test waits for its pending changes before
        // reading the file.
        QVERIFY(DataFile::waitForChanges(testwait::kHangMs));
        QCOMPARE(fileItems(FormatTypeWidget::recentXmlPath()),
                 QStringList({other, tile->itemname + "|" + tile->imagename + "|" + tile->relevantfile}));
    }

    void selectionOffIgnoresPresses()
    {
        // Built without newWindow, so setFormatEnableSelect(false) is never called and presses
        // must be ignored.
        auto window = std::make_unique<FormatWindow>();
        QSignalSpy chosen(window.get(), &FormatWindow::signalFotmatChoosen);
        press(window->m_videoWidget->GetListItem().at(2));
        QCOMPARE(chosen.count(), 0);
        // The choice is still the "MP4" set up by init.
        QCOMPARE(g_itemChunk.itemname, QString("MP4"));
    }

    void nameLookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("strip"); // FormatType, -1: nothing found
        // Names are matched ignoring case ("mp4" finds MP4, "WEBONLY" finds WebOnly), and a name
        // present in two strips fixes the search order between them.
        QTest::newRow("recent before video") << "mp4" << int(Format_Recent);
        QTest::newRow("hd3d before webshare") << "Shared" << int(Format_HD3D);
        QTest::newRow("webshare only") << "WEBONLY" << int(Format_WebShare);
        QTest::newRow("video") << "avi" << int(Format_Video);
        QTest::newRow("devices before video") << "Both" << int(Format_Devices);
        QTest::newRow("audio") << "Mp3" << int(Format_Audio);
        QTest::newRow("no such name") << "nothing" << -1;
        // The queue also sends the current icon name, which names no item.
        QTest::newRow("icon name") << "MP4.png" << -1;
    }

    void nameLookup()
    {
        QFETCH(QString, name);
        QFETCH(int, strip);
        writeFile(FormatTypeWidget::recentXmlPath(), catalogueXml({"MP4|MP4.png|MP4 Video.xml"}));
        // "Both" is put in Devices and Video, and "Shared" in HD3D and WebShare, so the order of
        // the lookup decides which strip wins.
        writeFile(catalogue("devices"), catalogueXml({"Phone|P.png|P.xml", "Both|B1.png|B.xml"}));
        writeFile(
            catalogue("video"),
            catalogueXml({"MP4|MP4.png|MP4 Video.xml", "AVI|AVI.png|AVI Video.xml", "Both|B2.png|B.xml"}));
        writeFile(catalogue("hd3d"), catalogueXml({"Other|O.png|O.xml", "Shared|S1.png|S.xml"}));
        writeFile(catalogue("webshare"), catalogueXml({"Shared|S2.png|S.xml", "WebOnly|W.png|W.xml"}));
        writeFile(catalogue("audio"), catalogueXml({"MP3|MP3.png|MP3 Audio.xml"}));
        auto window = newWindow();
        // Starting on Audio makes a hit visibly move to another strip and a miss visibly stay put.
        window->showWidget(Format_Audio);
        FormatTypeWidget* before = window->currentWidget();
        const FormatItem* markedBefore = before->selectedItem();

        window->slotChangeFormatChoosed(name);

        // A miss changes nothing: not the choice, not the strip, not the marked tile.
        if (strip < 0) {
            QCOMPARE(g_itemChunk.itemname, QString("MP4"));
            QCOMPARE(window->currentWidget(), before);
            QCOMPARE(before->selectedItem(), markedBefore);
            return;
        }
        FormatTypeWidget* expected = window->stripOf(FormatType(strip));
        QCOMPARE(window->currentWidget(), expected);
        QVERIFY(!window->buttonOf(FormatType(strip))->isEnabled());
        QVERIFY(expected->selectedItem());
        // Compared upper-cased, because the lookup ignores case.
        QCOMPARE(expected->selectedItem()->itemname.toUpper(), name.toUpper());
        QVERIFY(expected->selectedItem()->isPressed());
        // The marked item is the current choice, not an earlier press.
        QCOMPARE(g_itemChunk.itemname, expected->selectedItem()->itemname);
        QCOMPARE(g_itemChunk.relevantfile, expected->selectedItem()->relevantfile);
    }

    // A broken catalogue is kept aside, not destroyed; its strip is empty.
    void brokenCatalogueKept()
    {
        // Truncated XML that cannot parse.
        const QByteArray broken = "<catalogue><item imagename=\"MP4.png\"";
        writeFile(catalogue("video"), broken);
        auto window = newWindow();
        QCOMPARE(window->m_videoWidget->GetListLength(), 0);
        // The catalogue is moved aside whole: gone from its own name, and byte for byte the same
        // under ".broken".
        QVERIFY(!QFile::exists(catalogue("video")));
        QCOMPARE(readFile(catalogue("video") + ".broken"), broken);
        // The other strips still load their own catalogues.
        QVERIFY(window->m_audioWidget->GetListLength() > 0);
    }

    // The settings button asks the queue, or in merge mode the panel.
    void settingsButtonRoutes()
    {
        auto window = newWindow();
        // Both signals are spied on the object SignalClass::GetInstance returns.
        QSignalSpy toQueue(SignalClass::GetInstance(nullptr), &SignalClass::signalShowSettingDialog);
        QSignalSpy toMerge(SignalClass::GetInstance(nullptr), &SignalClass::signalShowMergeSetting);
        FormatItem* marked = window->m_videoWidget->selectedItem();
        QVERIFY(marked);
        // Merge settings: answered by the panel's own dialog, reused.
        bool sawDialog = false;
        // click() blocks while the modal dialog runs, so this zero timer, queued beforehand, fires
        // inside the dialog's loop and closes it.
        QTimer::singleShot(0, this, [&] {
            if (auto* dlg = qobject_cast<FormatSettingDialog*>(QApplication::activeModalWidget())) {
                sawDialog = dlg == window->mergeSettingDialog();
                dlg->close();
            }
        });
        g_Configure.m_bMerge = true;
        marked->m_btnSetting->click();
        QCOMPARE(toMerge.count(), 1);
        QVERIFY(sawDialog);
        FormatSettingDialog* first = window->mergeSettingDialog();
        // The second round only closes whatever modal is open, so that the same dialog is known to
        // be reused.
        QTimer::singleShot(0, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        marked->m_btnSetting->click();
        QCOMPARE(window->mergeSettingDialog(), first);
        // The reused dialog is set to the profile of the marked MP4 tile.
        QCOMPARE(first->xmlFile(), GobelItemChunk::profilePath("MP4 Video.xml"));

        g_Configure.m_bMerge = false;
        marked->m_btnSetting->click();
        QCOMPARE(toQueue.count(), 1);
        // The third click, with merge off, reaches the queue; the merge count stays at the two
        // earlier clicks.
        QCOMPARE(toMerge.count(), 2);
    }

    void iconPlacement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("largest unscaled") << QSize(65, 70) << QRect(12, 11, 65, 70);
        // Icons beyond 65 wide or 70 high are drawn into a fixed 46x60 rect whatever their aspect.
        // The small icon keeps its size and is centred: 24+20, 31+15 gives a centre of (44,46).
        QTest::newRow("too wide") << QSize(66, 10) << QRect(22, 16, 46, 60);
        QTest::newRow("too high") << QSize(10, 71) << QRect(22, 16, 46, 60);
        QTest::newRow("small centred") << QSize(40, 30) << QRect(24, 31, 40, 30);
    }

    void iconPlacement()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, drawn);
        QTemporaryDir dir;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir.filePath("icon.png")));
        FormatItem item;
        item.setbgImage(dir.filePath("icon.png"));
        // Only the file name is kept, not its folder.
        QCOMPARE(item.imagename, QString("icon.png"));
        QVERIFY(item.hasImage());
        QCOMPARE(item.imageRect(), drawn);
        item.setbgImage(dir.filePath("missing.png"));
        QVERIFY(!item.hasImage());
        // A missing image leaves hasImage false but still records the name.
        QCOMPARE(item.imagename, QString("missing.png"));
    }

    // A left click settles on whole tiles: from 137 it steps 112, 85, 60,
    // 35, 10, 0 and stops there; a right click moves 30.
    void scrollButtons()
    {
        auto window = newWindow();
        window->resize(500, window->height());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testwait::kHangMs));
        FormatTypeWidget* strip = window->m_videoWidget;
        QScrollBar* bar = strip->m_scrollArea->horizontalScrollBar();
        // The scroll range must exceed 200 so that position 137 can be reached.
        QVERIFY(bar->maximum() > 200);
        QVERIFY(strip->m_btnLeft->isVisible());

        strip->moveX(137);
        // Press then click sets the left direction; each timeOu() call below does one step by hand
        // instead of waiting for the timer.
        strip->OnPressLeft();
        strip->OnLeft();
        QList<int> steps;
        for (int i = 0; i < 8; ++i) {
            strip->timeOu();
            steps << bar->value();
        }
        // The eight calls include two after reaching 0, showing that it stays there.
        QCOMPARE(steps, QList<int>({112, 85, 60, 35, 10, 0, 0, 0}));

        strip->OnPressRight();
        strip->OnRight();
        // one tick of the strip's timer, then it stops
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 30, testwait::kHangMs);
        // The extra 60 ms shows that no further tick moves the bar past 30.
        QTest::qWait(60);
        QCOMPARE(bar->value(), 30);
    }

    void settingsDialog_data()
    {
        QTest::addColumn<QString>("button"); // "", High, Default, Small
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("result"); // the eight values after Ok
        // These are the STANDARD_QUALITY values, which is why the Default preset gives the same
        // result.
        const QStringList handedIn{"H264", "640*360", "25", "Auto", "AAC", "2", "44100", "128"};
        QTest::newRow("as handed in, task") << "" << false << handedIn;
        QTest::newRow("as handed in, merge") << "" << true << handedIn;
        QTest::newRow("high, task") << "High" << false
                                    << QStringList{"MPEG-4", "1280*720", "Original", "3000",
                                                   "MP3",    "2",        "48000",    "Auto"};
        QTest::newRow("default, merge") << "Default" << true << handedIn;
        // The small preset's size is not offered: that list keeps its value.
        QTest::newRow("small, task") << "Small" << false << QStringList{"H264", "640*360", "24",    "800",
                                                                        "AAC",  "1",       "22050", "64"};
    }

    void settingsDialog()
    {
        QFETCH(QString, button);
        QFETCH(bool, merge);
        QFETCH(QStringList, result);
        writeFile(
            GobelItemChunk::profilePath("Dialog Test.xml"),
            "<P OnlyAudio=\"N\">"
            "<ATTRIBUTE_VALUE V_Encoder=\"H264,MPEG-4\" V_Resolution=\"640*360,1280*720\" "
            "V_FrameRate=\"Original,24,25\" V_BitRate=\"Auto,800,3000\" A_Encoder=\"AAC,MP3\" "
            "A_Channel=\"1,2\" A_SampleRate=\"22050,44100,48000\" A_BitRate=\"Auto,64,128\"/>"
            "<HIGH_QUALITY_VALUE V_Encoder=\"MPEG-4\" V_Resolution=\"1280*720\" V_FrameRate=\"Original\" "
            "V_BitRate=\"3000\" A_Encoder=\"MP3\" A_Channel=\"2\" A_SampleRate=\"48000\" A_BitRate=\"Auto\"/>"
            "<STANDARD_QUALITY_VALUE V_Encoder=\"H264\" V_Resolution=\"640*360\" V_FrameRate=\"25\" "
            "V_BitRate=\"Auto\" A_Encoder=\"AAC\" A_Channel=\"2\" A_SampleRate=\"44100\" A_BitRate=\"128\"/>"
            "<SMALL_QUALITY_VALUE V_Encoder=\"H264\" V_Resolution=\"320*240\" V_FrameRate=\"24\" "
            "V_BitRate=\"800\" A_Encoder=\"AAC\" A_Channel=\"1\" A_SampleRate=\"22050\" A_BitRate=\"64\"/>"
            "<VIDIO_FOMAT_INFO V_Format=\"MP4\" V_Extend=\"mp4\"/></P>");
        g_Configure.m_bMerge = merge;
        Convertinfo in;
        in.isVideo = true;
        in.V_Encoder = "H264";
        in.V_Resolution = "640*360";
        in.V_FrameRate = "25";
        in.V_BitRate = "Auto";
        in.A_Encoder = "AAC";
        in.A_Channel = "2";
        in.A_SampleRate = "44100";
        in.A_BitRate = "128";
        in.V_Format = "MP4";
        in.V_Extend = "mp4";
        // Cleared so the merge rows show only what the dialog itself writes there.
        g_itemChunk.m_convertinfo = Convertinfo();

        FormatSettingDialog dialog(nullptr);
        QSignalSpy changed(&dialog, &FormatSettingDialog::signalChangeConvertInfo);
        // Handed-in values are set first, then the profile fills the lists and marks those values.
        dialog.setConvertinfo(in);
        dialog.setXmlfile(GobelItemChunk::profilePath("Dialog Test.xml"));
        // The lists show suffixes: " fps", " kbps", " HZ".
        QCOMPARE(dialog.v_framerateBox->currentText(), QString("25 fps"));
        QCOMPARE(dialog.itemsOf(FormatSettingDialog::V_FrameRate),
                 QStringList({"Original", "24 fps", "25 fps"}));
        QCOMPARE(dialog.itemsOf(FormatSettingDialog::A_BitRate),
                 QStringList({"Auto", "64 kbps", "128 kbps"}));
        QCOMPARE(dialog.a_samplerateBox->currentText(), QString("44100 HZ"));
        // Index of each preset's resolution in the list, in the order High, Default, Small:
        // 1280*720 is 1, 640*360 is 0, and 320*240 is not offered, so -1.
        QCOMPARE(dialog.presetsOf(FormatSettingDialog::V_Resolution), QList<int>({1, 0, -1}));

        if (!button.isEmpty())
            dialog.findChild<QImageButton*>("m_btn" + button)->click();
        dialog.m_btnOK->click();

        // Merge mode writes the global info without a signal; task mode sends one Convertinfo. An
        // empty spy gives a default Convertinfo, which then fails the comparison visibly.
        const Convertinfo out = merge
            ? g_itemChunk.m_convertinfo
            : (changed.isEmpty() ? Convertinfo() : changed.first().first().value<Convertinfo>());
        QCOMPARE(changed.count(), merge ? 0 : 1);
        QCOMPARE(QStringList({out.V_Encoder, out.V_Resolution, out.V_FrameRate, out.V_BitRate, out.A_Encoder,
                              out.A_Channel, out.A_SampleRate, out.A_BitRate}),
                 result);
        QVERIFY(out.isVideo);
        QCOMPARE(out.V_Format, QString("MP4"));
        QCOMPARE(out.V_Extend, QString("mp4"));
        if (!merge)
            QVERIFY(g_itemChunk.m_convertinfo.V_Format.isEmpty());
    }

    // Values that are not offered, a reopened file and an audio-only profile.
    void settingsDialogEdges()
    {
        // An audio-only profile; "64, 128" splits on the comma and keeps the leading blank of "
        // 128".
        writeFile(
            GobelItemChunk::profilePath("Audio Test.xml"),
            "<P OnlyAudio=\"Y\"><ATTRIBUTE_VALUE A_Encoder=\"MP3\" A_Channel=\"Original,2\" "
            "A_SampleRate=\"44100\" A_BitRate=\"64, 128\"/>"
            "<HIGH_QUALITY_VALUE A_Encoder=\"MP3\" A_Channel=\"2\" A_SampleRate=\"44100\" A_BitRate=\"64\"/>"
            "<STANDARD_QUALITY_VALUE A_Encoder=\"MP3\" A_Channel=\"Original\" A_SampleRate=\"44100\" "
            "A_BitRate=\" 128\"/></P>");
        Convertinfo in;
        in.isVideo = false;
        in.V_Encoder = "kept";
        in.A_Encoder = "MP3";
        in.A_Channel = "2";
        in.A_SampleRate = "44100";
        in.A_BitRate = "128"; // the list offers " 128" (blank kept), so not found
        FormatSettingDialog dialog(nullptr);
        QSignalSpy changed(&dialog, &FormatSettingDialog::signalChangeConvertInfo);
        dialog.setConvertinfo(in);
        dialog.setXmlfile(GobelItemChunk::profilePath("Audio Test.xml"));
        QVERIFY(!dialog.v_codecBox->isEnabled());
        // For an audio-only profile the video codec list is disabled and empty.
        QCOMPARE(dialog.v_codecBox->count(), 0);
        QCOMPARE(dialog.itemsOf(FormatSettingDialog::A_BitRate), QStringList({"64 kbps", " 128 kbps"}));
        // "128" does not match " 128", so nothing is marked.
        QCOMPARE(dialog.a_bitrateBox->currentIndex(), -1);

        // No choice in a list: Ok keeps that value rather than emptying it.
        dialog.m_btnOK->click();
        QCOMPARE(changed.count(), 1);
        Convertinfo out = changed.takeFirst().first().value<Convertinfo>();
        QCOMPARE(out.A_BitRate, QString("128"));
        QCOMPARE(out.A_Channel, QString("2"));
        // V_Encoder comes back as handed in, though the profile has no video.
        QCOMPARE(out.V_Encoder, QString("kept"));

        // Small is missing: nothing changes. High, then Cancel: nothing told.
        dialog.m_btnSmall->click();
        QCOMPARE(dialog.a_channelBox->currentText(), QString("2"));
        dialog.m_btnHigh->click();
        QCOMPARE(dialog.a_bitrateBox->currentText(), QString("64 kbps"));
        dialog.m_btnCancel->click();
        // takeFirst emptied the spy above, so 0 here means Cancel sent nothing.
        QCOMPARE(changed.count(), 0);

        // Reopened on the same file: the remembered entries, not the values
        // handed in.
        in.A_Channel = "Original";
        dialog.setConvertinfo(in);
        dialog.setXmlfile(GobelItemChunk::profilePath("Audio Test.xml"));
        // A_Channel was handed in as "Original", yet the box shows "2", the value Ok stored
        // earlier.
        QCOMPARE(dialog.a_channelBox->currentText(), QString("2"));
        QCOMPARE(dialog.a_bitrateBox->currentIndex(), -1);
    }
};

// QTEST_MAIN creates the application and runs the private slots: initTestCase once, then init
// before each test.
QTEST_MAIN(TstFormatWindow)
#include "tst_formatwindow.moc"
