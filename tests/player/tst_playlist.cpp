// The playlist and its rows with the recording engine: adding and
// selecting by path, wrap-around, the menu and close-button deletions,
// drops, and what a row reads about its file, off the GUI thread.
#include "PlayListWidget.h"
#include "PlayerVideobar.h"

#include <orvalta_fake_control.h>

#include "../Waits.h"
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

// Collects each row's video name in row order, so tests compare the list's contents and order in
// one step.
QStringList paths(const PlayListWidget& list)
{
    QStringList out;
    for (PlayerVideobar* row : list.rows())
        out << row->getVideoName();
    return out;
}

// Joins the names of every row that reports playing with commas; gives an empty string when no row
// is marked, which is what the "" cases below compare against.
QString marked(const PlayListWidget& list)
{
    QStringList out;
    for (PlayerVideobar* row : list.rows())
        if (row->getVideoPalying())
            out << row->getVideoName();
    return out.join(',');
}

// Makes the protected dropEvent callable, so a drop is handed straight to the list without a real
// drag.
struct DropTarget : PlayListWidget
{
    using PlayListWidget::dropEvent;
};

// Wraps each path as a local-file URL and delivers one copy drop at (5, 5) synchronously; nothing
// is queued on the event loop.
void dropUrls(DropTarget* list, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    list->dropEvent(&drop);
}

} // namespace

class TestPlaylist : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void addOneVideoSelectsByExactPath();
    void addVideosSkipsListedOnce();
    void nextAndPreviousWrapAround_data();
    void nextAndPreviousWrapAround();
    void deleteFromMenu_data();
    void deleteFromMenu();
    void closeButtonAndDeleteAll();
    void dropsAreAddedByTheTimer();
    void rowReadsFileFacts_data();
    void rowReadsFileFacts();
    void rowReadsOffTheGuiThread();
};

void TestPlaylist::init()
{
    // Rows of the test before may still be read on the worker: the reset
    // must not renumber the handles under them.
    QVERIFY(PlayerVideobar::probePool()->waitForDone(testwait::kHangMs));
    // Clears the fake engine so the "Info_" call log starts empty and the first opened file gets
    // handle I1, as rowReadsFileFacts expects.
    orvfake::reset();
}

// Matching is by exact, case-sensitive path: the second "/m/a.mp4" reuses its row, but "/m/A.mp4"
// gets its own. Every call emits a play request, five calls giving five signals, whether or not a
// row was added.
void TestPlaylist::addOneVideoSelectsByExactPath()
{
    PlayListWidget list;
    QSignalSpy play(&list, &PlayListWidget::emitPlayVideo);
    list.AddOneVideo("/m/a.mp4");
    list.AddOneVideo("/m/b.mp4");
    list.AddOneVideo("/m/a.mp4");
    list.AddOneVideo("/m/A.mp4");
    QCOMPARE(paths(list), QStringList({"/m/a.mp4", "/m/b.mp4", "/m/A.mp4"}));
    QCOMPARE(marked(list), QString("/m/A.mp4"));
    list.AddOneVideo("/m/a.mp4");
    QCOMPARE(marked(list), QString("/m/a.mp4"));
    QCOMPARE(list.currentFile(), QString("/m/a.mp4"));
    QCOMPARE(play.count(), 5);
    QCOMPARE(play.last().at(0).toString(), QString("/m/a.mp4"));
}

void TestPlaylist::addVideosSkipsListedOnce()
{
    PlayListWidget list;
    list.AddOneVideo("/m/a.mp4");
    list.AddOneVideo("/m/b.mp4");
    QSignalSpy play(&list, &PlayListWidget::emitPlayVideo);
    // Each listed row removes one entry: a name given twice still gets a row.
    list.AddVideos({"/m/c.mp4", "/m/a.mp4", "/m/a.mp4"}, false);
    // Trace: c is new; the first a is matched by the existing a row and dropped; the second a
    // finds nothing left to match and is appended, giving four rows. With play false no signal is
    // sent.
    QCOMPARE(paths(list), QStringList({"/m/a.mp4", "/m/b.mp4", "/m/c.mp4", "/m/a.mp4"}));
    QCOMPARE(play.count(), 0);
    // Playing a listed first entry marks every row of it and keeps the
    // current path.
    list.AddVideos({"/m/b.mp4", "/m/d.mp4"}, true);
    QCOMPARE(marked(list), QString("/m/b.mp4"));
    QCOMPARE(play.count(), 1);
    QCOMPARE(play.last().at(0).toString(), QString("/m/b.mp4"));
    QCOMPARE(list.currentFile(), QString("/m/b.mp4"));
    // d is appended and b is not, taking four rows to five.
    QCOMPARE(paths(list).size(), 5);
    // An empty list with play set sends nothing, so the count stays at 1.
    list.AddVideos({}, true);
    QCOMPARE(play.count(), 1);
}

void TestPlaylist::nextAndPreviousWrapAround_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("played");
    const QStringList three{"/m/a", "/m/b", "/m/c"};
    QTest::newRow("next from the last") << three << "/m/c" << true << "/m/a";
    QTest::newRow("next from the middle") << three << "/m/b" << true << "/m/c";
    QTest::newRow("previous from the first") << three << "/m/a" << false << "/m/c";
    QTest::newRow("one row, next") << QStringList{"/m/a"} << "/m/a" << true << "/m/a";
    QTest::newRow("one row, previous") << QStringList{"/m/a"} << "/m/a" << false << "/m/a";
    // An empty current path matches no row, so nothing is marked before Next or Previous runs.
    QTest::newRow("none marked, next plays the first") << three << "" << true << "/m/a";
    QTest::newRow("none marked, previous plays the last") << three << "" << false << "/m/c";
}

void TestPlaylist::nextAndPreviousWrapAround()
{
    QFETCH(QStringList, files);
    QFETCH(QString, current);
    QFETCH(bool, next);
    QFETCH(QString, played);
    PlayListWidget list;
    list.AddVideos(files, false);
    // Setting state 2 is how this test marks the starting row before stepping.
    for (PlayerVideobar* row : list.rows())
        if (row->getVideoName() == current)
            row->setWidgetState(2);
    QSignalSpy play(&list, &PlayListWidget::emitPlayVideo);
    // Exactly one play request is expected, even for a single row, where it wraps onto itself.
    next ? list.NextVideoPlay() : list.PreVideoPlay();
    QCOMPARE(play.count(), 1);
    QCOMPARE(play.at(0).at(0).toString(), played);
    QCOMPARE(marked(list), played);
    QCOMPARE(list.currentFile(), played);
}

void TestPlaylist::deleteFromMenu_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("stops");
    QTest::addColumn<QString>("currentAfter");
    // Deleting the current file stops the player once and clears the current path; deleting
    // another leaves b current and sends no stop.
    QTest::newRow("the current file") << "/m/b.mp4" << 1 << "";
    QTest::newRow("another file") << "/m/a.mp4" << 0 << "/m/b.mp4";
}

void TestPlaylist::deleteFromMenu()
{
    QFETCH(QString, target);
    QFETCH(int, stops);
    QFETCH(QString, currentAfter);
    PlayListWidget list;
    // The list is sized and shown so the right-press at (20, 20) lands inside the row.
    list.resize(230, 400);
    list.show();
    list.AddOneVideo("/m/a.mp4");
    list.AddOneVideo("/m/b.mp4");
    QSignalSpy stop(&list, &PlayListWidget::emitDeleteVideo);
    // Finds the target's row through its position in the list's path order.
    PlayerVideobar* row = list.rows().at(paths(list).indexOf(target));
    QPointer<PlayerVideobar> watch(row);
    QTest::mousePress(row, Qt::RightButton, {}, QPoint(20, 20));
    QVERIFY(list.menu()->isVisible()); // shown without blocking
    list.menu()->actions().at(0)->trigger(); // "Delete"
    list.menu()->hide();
    QCOMPARE(stop.count(), stops);
    QCOMPARE(list.currentFile(), currentAfter);
    QVERIFY(!paths(list).contains(target));
    QVERIFY(watch); // still alive while its menu is handled
    // The row is deleted later by the event loop, not inside the action; this waits up to kHangMs
    // for that to happen.
    QTRY_VERIFY_WITH_TIMEOUT(!watch, testwait::kHangMs);
    // The menu no longer refers to the deleted row.
    list.menu()->actions().at(2)->trigger(); // "Play"
    // Triggering Play after the deletion must leave the one remaining row in place.
    QCOMPARE(list.rows().size(), 1);
}

void TestPlaylist::closeButtonAndDeleteAll()
{
    PlayListWidget list;
    list.AddOneVideo("/m/a.mp4");
    list.AddOneVideo("/m/b.mp4");
    QSignalSpy stop(&list, &PlayListWidget::emitDeleteVideo);
    // Removing a file that is not current still stops the player.
    QPointer<PlayerVideobar> first(list.rows().at(0));
    first->m_btnClose->click();
    QCOMPARE(stop.count(), 1);
    QCOMPARE(paths(list), QStringList({"/m/b.mp4"}));
    QCOMPARE(list.currentFile(), QString("/m/b.mp4"));
    // As with the menu, the closed row is deleted by the event loop, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(!first, testwait::kHangMs);

    // Delete ALL sends one stop and empties the list; running it again on the empty list still
    // sends a stop, taking the count to 3.
    list.menu()->actions().at(1)->trigger(); // "Delete ALL"
    QCOMPARE(stop.count(), 2);
    QVERIFY(list.rows().isEmpty());
    list.menu()->actions().at(1)->trigger();
    QCOMPARE(stop.count(), 3);
}

void TestPlaylist::dropsAreAddedByTheTimer()
{
    DropTarget list;
    QSignalSpy play(&list, &PlayListWidget::emitPlayVideo);
    dropUrls(&list, {"/m/a.mp4"});
    dropUrls(&list, {"/m/b.mp4", "/m/c.mp4"});
    // A drop only queues its paths; rows appear when aaa runs.
    QVERIFY(list.rows().isEmpty());
    list.aaa();
    QCOMPARE(paths(list), QStringList({"/m/a.mp4", "/m/b.mp4", "/m/c.mp4"}));
    // Re-dropping a listed path adds no row, and a second aaa with an empty queue adds nothing. No
    // drop ever requests playback.
    dropUrls(&list, {"/m/a.mp4"});
    list.aaa();
    list.aaa();
    QCOMPARE(paths(list).size(), 3);
    QCOMPARE(play.count(), 0);
}

void TestPlaylist::rowReadsFileFacts_data()
{
    QTest::addColumn<bool>("canSeek");
    QTest::addColumn<quint64>("duration");
    QTest::addColumn<QString>("imageCall");
    QTest::addColumn<QString>("text");
    // Duration is in microseconds: 3599000000 is 3599 s, shown as 59:59. A seekable file's picture
    // is taken at a tenth of it (359900000); an unseekable one's at 0. 3600000000 is one hour,
    // shown with an hours field as 01:00:00.
    QTest::newRow("seekable") << true << quint64(3599000000) << "Info_GetVideoImage(I1, 359900000, 1, 58, 43)"
                              << "59:59";
    QTest::newRow("not seekable") << false << quint64(3600000000) << "Info_GetVideoImage(I1, 0, 1, 58, 43)"
                                  << "01:00:00";
}

void TestPlaylist::rowReadsFileFacts()
{
    QFETCH(bool, canSeek);
    QFETCH(quint64, duration);
    QFETCH(QString, imageCall);
    QFETCH(QString, text);
    orvfake::MediaFacts facts;
    facts.canSeek = canSeek;
    facts.durationUs = duration;
    facts.width = 64;
    facts.height = 48;
    facts.pictureArgb = 0xFF00FF00;
    orvfake::setMedia("/m/clip one.mp4", facts);
    PlayerVideobar row;
    row.setVideoName("/m/clip one.mp4");
    // The file name is set at once, before any facts are read.
    QCOMPARE(row.fileInfo().m_fileName, QString("clip one.mp4"));
    // Facts arrive asynchronously, so the test polls until the row has them.
    QTRY_VERIFY_WITH_TIMEOUT(row.hasFacts(), testwait::kHangMs);
    const auto calls = orvfake::calls("Info_");
    QVERIFY(std::find(calls.begin(), calls.end(), imageCall.toStdString()) != calls.end());
    // The last engine call releases the same handle I1 the picture was read from.
    QCOMPARE(QString::fromStdString(calls.back()), QString("Info_Release(I1)"));
    QCOMPARE(row.fileInfo().m_fileName, QString("clip one.mp4"));
    QCOMPARE(row.fileInfo().m_duration, duration);
    QCOMPARE(row.m_labTime->text(), text);
    // Kept at the size it is drawn, not the picture's.
    QCOMPARE(row.thumbnail().size(), QSize(58, 43));
    // The fake's opaque green picture comes back as pure green after scaling.
    QCOMPARE(row.thumbnail().pixelColor(10, 10), QColor(0, 255, 0));

    // State 3 is rejected and leaves the state at 0.
    QVERIFY(!row.setWidgetState(3));
    QCOMPARE(row.widgetState(), 0);
    QVERIFY(row.setWidgetState(2));
    // Hovering must not overwrite the marked state 2.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&row, &enter);
    QCOMPARE(row.widgetState(), 2);
}

void TestPlaylist::rowReadsOffTheGuiThread()
{
    orvfake::MediaFacts facts;
    facts.durationUs = 65000000;
    orvfake::setMedia("/m/a.mp4", facts);
    // Hold the rows' worker: whatever reads the file must wait for it.
    QThreadPool* pool = PlayerVideobar::probePool();
    QSemaphore hold, held;
    // This task occupies the worker until hold is released; held confirms it has started before
    // any row is made.
    pool->start([&] {
        held.release();
        hold.acquire();
    });
    held.acquire();
    // This row is deleted before its facts can arrive, checking that a late result for a removed
    // row is handled.
    auto* gone = new PlayerVideobar;
    gone->setVideoName("/m/a.mp4");
    PlayerVideobar row;
    row.setVideoName("/m/a.mp4");
    QCOMPARE(row.fileInfo().m_fileName, QString("a.mp4"));
    // After 50 ms nothing has opened the file, so the reading cannot be happening on the GUI
    // thread.
    QTest::qWait(50);
    QVERIFY(orvfake::calls("Info_").empty());
    QVERIFY(!row.hasFacts());
    delete gone; // a row removed before its facts arrive
    hold.release();
    QTRY_VERIFY_WITH_TIMEOUT(row.hasFacts(), testwait::kHangMs);
    // 65000000 µs is 65 s, shown as 01:05.
    QCOMPARE(row.m_labTime->text(), QString("01:05"));
    QVERIFY(pool->waitForDone(testwait::kHangMs));
    // Both rows, including the deleted one, opened the file and released it exactly once each.
    QCOMPARE(orvfake::calls("Info_Open").size(), size_t(2));
    QCOMPARE(orvfake::calls("Info_Release").size(), size_t(2));
}

// Creates the application object and runs each private slot in turn, with init before each one.
QTEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
