// What the catalogue shows marked is the format the merge and the next
// added files get, along every path a person takes: selecting rows, pressing
// formats, removing rows, clearing the queue and switching merge on.

#include "../convert/QueueTestUtil.h"

#include "FinishConvertDialog.h"
#include "FormatItem.h"
#include "FormatTypeWidget.h"
#include "FormatWindow.h"
#include "GobelConfigure.h"
#include "MainWindow.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "formats/GobelItemChunk.h"
#include "orvalta_fake_control.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../Waits.h"
#include <memory>

using namespace queuetest;

// Each case drives a fresh main window through a list of step strings, then checks the catalogue's
// mark, the global choice in g_itemChunk, each row's format name and, for merge cases, the merged
// file's suffix.
class TstFormatMark : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by restart() and released in cleanup() only after the rows' pending opens have
    // ended.
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_tmp;
    // Lives for the whole run, so every added clip gets a new name in the shared temporary
    // directory, even across cases.
    int m_added = 0;

    ScrollAreaforBar* queue() const { return m_window->m_videoWidget; }
    FormatWindow* catalogue() const { return m_window->m_formatWindow; }

    // The item marked in the strip the catalogue shows now; empty when that strip marks nothing,
    // as the Recent strip does right after a start.
    QString markedName() const
    {
        const FormatItem* item = catalogue()->currentWidget()->selectedItem();
        return item ? item->itemname : QString();
    }

    // Writes count 2048-byte files, registers each with the fake engine under default facts, hands
    // them to the queue and waits until the rows appear and adding has ended.
    void add(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString path = m_tmp.filePath(QString("clip%1.mov").arg(++m_added));
            QVERIFY(writeBytes(path, 2048));
            orvfake::setMedia(path.toStdString(), orvfake::MediaFacts{});
            files << path;
        }
        const int before = queue()->barList().size();
        queue()->slotAddItunesItems(files);
        QTRY_COMPARE_WITH_TIMEOUT(queue()->barList().size(), before + count, testwait::kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!queue()->isAdding(), testwait::kHangMs);
    }

    // Rows are counted from 1, as the step strings write them; a press and release near the bar's
    // top centre must make that bar the chosen one.
    void selectRow(int row)
    {
        VideoConvertBar* bar = queue()->barList().at(row - 1);
        const QPoint at(bar->width() / 2, 5);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(queue()->choosenBar(), bar);
    }

    void pressFormat(const QString& name)
    {
        // Searches every strip but Recent; the first item with that name is pressed after its
        // strip is shown, so the press lands on a visible item.
        for (FormatType type : {Format_Video, Format_Audio, Format_HD3D, Format_Devices, Format_WebShare}) {
            for (FormatItem* item : catalogue()->stripOf(type)->GetListItem()) {
                if (item->itemname != name)
                    continue;
                catalogue()->showWidget(type);
                QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
                QTest::mouseRelease(item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
                return;
            }
        }
        // Reached only when no searched strip holds the name.
        QFAIL(qPrintable("no format item " + name));
    }

    // A new main window over the stored choice and Recent list.
    void restart()
    {
        // Waits for the rows' pending opens before the old window is replaced.
        VideoConvertBar::WaitForOpens();
        m_window.reset(new MainWindow(nullptr));
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), testwait::kHangMs));
    }

    // The merge run under way to its end; returns the merged file's name.
    QString runMerge()
    {
        orvfake::JobScript item;
        item.polls = 1;
        orvfake::setJobScript(item);
        QSignalSpy finished(queue(), &ScrollAreaforBar::emitFinishConvert);
        // The finish dialog is closed with its OK button when it appears; any other modal widget
        // is left alone.
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* done = qobject_cast<FinishConvertDialog*>(modal)) {
                done->m_okButton->click();
                return true;
            }
            return false;
        });
        QTest::mouseClick(m_window->m_btnConvert, Qt::LeftButton);
        settleOpens(queue());
        // A QTRY macro returns on failure, which a function returning QString cannot do, so it
        // runs inside a void lambda; a failure then shows through currentTestFailed while runMerge
        // goes on.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs); }();
        // Reads the fake engine's record for the merge job M1; no record yields an empty name and
        // so an empty suffix.
        const auto record = orvfake::merger("M1");
        return record ? QString::fromStdString(record->dst) : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    // Each case starts with merge off, output under the temporary directory, no stored format file
    // and the default choice, so no case sees another's marks.
    void init()
    {
        orvfake::reset();
        g_Configure.m_bMerge = false;
        g_Configure.m_strOutputFolder = m_tmp.filePath("out");
        QFile::remove(GobelItemChunk::defaultXmlPath());
        g_itemChunk.setDefaultinfo();
        g_itemChunk.m_convertinfo = Convertinfo();
        restart();
    }

    void cleanup()
    {
        VideoConvertBar::WaitForOpens();
        m_window.reset();
        g_Configure.m_bMerge = false;
    }

    void markedIsUsed_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("written");
        // Row 1 takes MKV 1080p while row 2 keeps MP4, the format it was added with; the cases
        // differ in what follows.
        const QStringList start{"add 2", "select 1", "press MKV 1080p"};
        QTest::newRow("select") << start + QStringList{"select 2"} << "MP4" << QStringList{"MKV 1080p", "MP4"}
                                << "";
        QTest::newRow("select back") << start + QStringList{"select 2", "select 1"} << "MKV 1080p"
                                     << QStringList{"MKV 1080p", "MP4"} << "";
        QTest::newRow("press") << QStringList{"add 2", "select 2", "press FLAC", "select 1", "press AVI"}
                               << "AVI" << QStringList{"AVI", "FLAC"} << "";
        // Row 2 is removed, so the file added after it takes MP4, the mark left from selecting row
        // 2, and sits below the FLAC row.
        QTest::newRow("remove") << QStringList{"add 2",    "select 1", "press FLAC",
                                               "select 2", "remove",   "add 1"}
                                << "MP4" << QStringList{"FLAC", "MP4"} << "";
        // Clearing empties the queue, so only the one row added afterwards remains, in the mark
        // MP4.
        QTest::newRow("clear") << QStringList{"add 2", "select 1", "press FLAC", "select 2", "clear", "add 1"}
                               << "MP4" << QStringList{"MP4"} << "";
        QTest::newRow("merge") << start + QStringList{"select 2", "merge"} << "MP4"
                               << QStringList{"MP4", "MP4"} << "mp4";
        // The next start opens on the Recent strip unmarked; files added
        // there mark the format they get, as in the other strips.
        QTest::newRow("recent strip at start") << QStringList{"press MKV 1080p", "restart", "add 1"}
                                               << "MKV 1080p" << QStringList{"MKV 1080p"} << "";
        // With row 1 selected last, merge takes its MKV 1080p for both rows and the merged file
        // ends in mkv.
        QTest::newRow("merge after selecting back")
            << start + QStringList{"select 2", "select 1", "merge"} << "MKV 1080p"
            << QStringList{"MKV 1080p", "MKV 1080p"} << "mkv";
    }

    void markedIsUsed()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, marked);
        QFETCH(QStringList, rows);
        QFETCH(QString, written);
        for (const QString& step : qAsConst(steps)) {
            const QString verb = step.section(' ', 0, 0);
            const QString arg = step.section(' ', 1);
            if (verb == "add")
                add(arg.toInt());
            else if (verb == "select")
                selectRow(arg.toInt());
            else if (verb == "press")
                pressFormat(arg);
            else if (verb == "remove")
                QTest::mouseClick(m_window->m_btnRemove, Qt::LeftButton);
            else if (verb == "clear")
                queue()->slotClearVideoBar();
            else if (verb == "restart")
                restart();
            else if (verb == "merge")
                QTest::mouseClick(m_window->m_btnMerageOFF, Qt::LeftButton);
            // A failed check inside a helper returns only from that helper; stopping here keeps
            // later steps from running on a broken state.
            if (QTest::currentTestFailed())
                return;
            // At every step, the mark and the choice the queue reads agree.
            QVERIFY2(markedName().isEmpty() || markedName() == g_itemChunk.itemname,
                     qPrintable(step + ": " + markedName() + " marked, " + g_itemChunk.itemname + " chosen"));
        }
        // At the end the mark and the global choice must both equal the expected format.
        QCOMPARE(markedName(), marked);
        QCOMPARE(g_itemChunk.itemname, marked);
        QStringList names;
        for (const VideoConvertBar* bar : queue()->barList())
            names << bar->ItemName();
        QCOMPARE(names, rows);
        // After a restart the catalogue must open on the Recent strip.
        if (steps.contains("restart"))
            QCOMPARE(catalogue()->currentWidget(), catalogue()->stripOf(Format_Recent));
        if (!written.isEmpty())
            QCOMPARE(QFileInfo(runMerge()).suffix(), written);
    }
};

QTEST_MAIN(TstFormatMark)
#include "tst_formatmark.moc"
