// A row whose conversion failed or fell short: its texts sit beside the edit
// and settings buttons, whole when they fit and cut with "…" only when they
// do not, with the whole text as tooltip; the buttons answer clicks; a row
// showing them at rest is not painted again. The reason names what is
// missing, and goes once the task is changed.

#include "QueueTestUtil.h"

#include "CommonDialog.h"
#include "FinishConvertDialog.h"
#include "FormatSettingDialog.h"
#include "GobelConfigure.h"
#include "QVideoEditDlg.h"
#include "ScrollAreaforBar.h"
#include "VideoConvertBar.h"
#include "clips/SourceProbe.h"
#include "files/UserData.h"
#include "formats/GobelItemChunk.h"
#include "orvalta_fake_control.h"
#include "queue/ConvertJob.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../Waits.h"
#include <memory>

using namespace queuetest;

// One queue, built and run once in initTestCase, holds the six rows that every test after it
// reads. failureFollowsTheRow builds its own queue. QtTest runs cleanupTestCase last, wherever it
// is declared.
class TstFailedRow : public QObject
{
    Q_OBJECT

private:
    // Holds the media files, the event log, the settings and the output folder for the whole run.
    QTemporaryDir m_dir;
    // Six rows are dropped into this queue in initTestCase, and it is reset in cleanupTestCase.
    std::unique_ptr<QueueUnderTest> m_queue;

    // Writes 2048 bytes at the path, so the file exists and is not empty. It then registers
    // `facts` with the fake engine under that exact path string. Default facts are
    // default-constructed, and using a name a second time replaces its facts.
    QString media(const QString& name, const orvfake::MediaFacts& facts = {})
    {
        const QString path = m_dir.filePath(name);
        writeBytes(path, 2048);
        orvfake::setMedia(path.toStdString(), facts);
        return path;
    }

    // Matches on the end of the row's file path, so a bare file name finds its row. The first
    // match wins, and there is a null result when no row ends with the name.
    VideoConvertBar* row(const QString& name) const
    {
        for (VideoConvertBar* bar : m_queue->barList()) {
            if (bar->File().endsWith(name))
                return bar;
        }
        return nullptr;
    }

    // The row of `file` in the queue made `width` wide, once the row has
    // taken that width; none when it has not.
    VideoConvertBar* rowAtWidth(const QString& file, int width) const
    {
        // Only the width varies; the height stays at 600. The row follows the new width only after
        // layout runs, so the code waits for that below.
        m_queue->resize(width, 600);
        VideoConvertBar* bar = row(file);
        // The row has taken the width once it is as wide as the scroll area's viewport.
        const auto fits = [this, bar] { return bar->width() == m_queue->viewport()->width(); };
        // The `&&` order means the lambda, which dereferences `bar`, is only polled when a row was
        // found.
        return bar && QTest::qWaitFor(fits, testwait::kHangMs) ? bar : nullptr;
    }

    // The label shows its text without clipping it at either end.
    static bool showsWhole(const QLabel* label)
    {
        // The room is the label's rectangle less its margins and frame.
        const QRect room = label->contentsRect();
        // Lays the text out with the label's own alignment and wrapping. For example, a text 400
        // px wide in 300 px of room gives a rectangle the room cannot contain, so the result is
        // false.
        const QRect needed = label->fontMetrics().boundingRect(
            room, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), label->text());
        return room.contains(needed);
    }

    // Counts the paints of the objects it filters.
    class PaintCounter : public QObject
    {
    public:
        // Public so that a test can read the count after events have been handled.
        int paints = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // Only counts: the event goes on, so the watched widget still paints.
            return QObject::eventFilter(watched, event);
        }
    };

    // Hands over whatever the window system and the widgets have queued, a
    // few rounds of the event loop deep.
    static void handleQueuedEvents()
    {
        // Several rounds, because handling one event can post another: an update handled in round
        // one can post the paint that round two delivers.
        for (int round = 0; round < 3; ++round) {
            // Flushes the window system's queue first, so its events are waiting when
            // processEvents runs.
            QGuiApplication::sync();
            QCoreApplication::processEvents();
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the event log and the INI settings into the temporary folder, so the run reads
        // and writes nothing outside it.
        qputenv("LUMIVANE_EVENT_LOG", m_dir.filePath("events.log").toLocal8Bit());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
        // Forgets facts and scripts left by any earlier use of the fake engine.
        orvfake::reset();
        g_Configure.m_bMerge = false;
        // Converted output goes into the temporary folder.
        g_Configure.m_strOutputFolder = m_dir.filePath("out");
        // MP4 is the current format that each dropped row takes.
        g_itemChunk.setNames("MP4.png", "MP4", "MP4 Video.xml");

        // One run leaves three kinds of row: an engine error, a source that
        // cannot be opened, and one that ended early, with part of its length
        // written or with nothing of its sound or picture.
        orvfake::MediaFacts tenSeconds;
        // 10,000,000 µs is 10 s.
        tenSeconds.durationUs = 10000000;
        orvfake::JobScript broken;
        // The job polls twice and then reports an encoder error, which leads to the "This format
        // cannot hold this file" reason.
        broken.polls = 2;
        broken.error = ORV_E_ENCODER;
        orvfake::JobScript unopenable;
        // These two fail at open, with an input error and an access error; they give the "not
        // media" and "no permission" reasons.
        unopenable.openError = ORV_E_INPUT;
        orvfake::JobScript denied;
        denied.openError = ORV_E_ACCESS;
        orvfake::JobScript endsEarly;
        // The job stops at 2.9 s of 10 s, so the reason reads "Converted 00:00:02 of 00:00:10":
        // the partial second is dropped, not rounded.
        endsEarly.endsEarlyUs = 2900000;
        orvfake::JobScript nothingRead;
        // The job ends at zero, so nothing of the source was read. It pairs with a 10 s source
        // like the truncated one.
        nothingRead.endsEarlyUs = 0;
        const QString fails = media("fails.mov");
        const QString cannot = media("cannot.mov");
        const QString locked = media("locked.mov");
        const QString truncated = media("truncated.mov", tenSeconds);
        // long.mov fails like fails.mov, but its reason is replaced after the run, further down.
        const QString longReason = media("long.mov");
        const QString unread = media("unread.mov", tenSeconds);
        orvfake::setJobScript(fails.toStdString(), broken);
        orvfake::setJobScript(cannot.toStdString(), unopenable);
        orvfake::setJobScript(locked.toStdString(), denied);
        orvfake::setJobScript(truncated.toStdString(), endsEarly);
        orvfake::setJobScript(longReason.toStdString(), broken);
        orvfake::setJobScript(unread.toStdString(), nothingRead);

        // No parent, so the queue is its own top-level window.
        m_queue = std::make_unique<QueueUnderTest>(nullptr);
        m_queue->resize(900, 600);
        m_queue->show();
        // The window must be exposed before the drop, so that the drop reaches a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(m_queue.get(), testwait::kHangMs));
        drop(m_queue.get(),
             {QUrl::fromLocalFile(fails), QUrl::fromLocalFile(cannot), QUrl::fromLocalFile(locked),
              QUrl::fromLocalFile(truncated), QUrl::fromLocalFile(longReason), QUrl::fromLocalFile(unread)});
        // Each of the six files gives exactly one row.
        QCOMPARE(m_queue->barList().size(), 6);
        // The spy is made before the start, so the run's single finish signal is not missed.
        QSignalSpy finished(m_queue.get(), &ScrollAreaforBar::emitFinishConvert);
        // Closes the all-done dialog with its OK button. Any other modal returns false and is left
        // alone.
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* done = qobject_cast<FinishConvertDialog*>(modal)) {
                done->m_okButton->click();
                return true;
            }
            return false;
        });
        m_queue->StartConvert();
        m_queue->SetConvertState(true);
        // Lets the rows' file opens settle before the run is awaited.
        settleOpens(m_queue.get());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
        // Waits for the rows' background opens to end before any row is read or changed.
        VideoConvertBar::WaitForOpens();
        // A reason longer than any row has room for.
        row("long.mov")
            ->SetFailed(QString("The engine stopped: ") + QString("far too many words ").repeated(8));
    }

    // A video-only clip set to an audio format fails for want of sound; a
    // change of format, settings or edits clears the failure.
    void failureFollowsTheRow_data()
    {
        // Each row names one kind of change made to the failed task.
        QTest::addColumn<QString>("change");
        for (const char* change : {"format", "settings", "edits", "trim"})
            QTest::newRow(change) << change;
    }

    void failureFollowsTheRow()
    {
        QFETCH(QString, change);
        orvfake::MediaFacts silent;
        // The first program keeps its picture but has no audio tracks.
        silent.programs[0].audio.clear();
        const QString clip = media("silent-" + change + ".mov", silent);
        orvfake::JobScript nothingToWrite;
        nothingToWrite.polls = 1;
        // One poll, then the engine reports that it found no stream.
        nothingToWrite.error = ORV_E_NOSTREAM;
        orvfake::setJobScript(clip.toStdString(), nothingToWrite);
        // MP3 is made current before the drop, so the new row targets an audio format.
        g_itemChunk.setNames("MP3.png", "MP3", "MP3 Audio.xml");

        // A queue of its own, so this row's failure and changes never reach the shared six rows.
        QueueUnderTest queue(nullptr);
        queue.resize(900, 600);
        queue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&queue, testwait::kHangMs));
        drop(&queue, {QUrl::fromLocalFile(clip)});
        QCOMPARE(queue.barList().size(), 1);
        VideoConvertBar* bar = queue.barList().first();
        QSignalSpy finished(&queue, &ScrollAreaforBar::emitFinishConvert);
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* done = qobject_cast<FinishConvertDialog*>(modal)) {
                done->m_okButton->click();
                return true;
            }
            return false;
        });
        queue.StartConvert();
        queue.SetConvertState(true);
        settleOpens(&queue);
        // Waits for the one run to finish; the watcher clicks OK on the all-done dialog.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testwait::kHangMs);
        VideoConvertBar::WaitForOpens();
        QVERIFY(bar->HasFailed());
        QCOMPARE(bar->m_retainTime->text(), QString("Conversion failed"));
        // An audio format with no sound gives this reason, the same case as the "audio format" row
        // of reasonNamesWhatIsMissing.
        QCOMPARE(bar->m_failReason->text(), QString("No sound to convert"));

        if (change == "format") {
            g_itemChunk.setNames("MP4.png", "MP4", "MP4 Video.xml");
            // The row reads the format that is now current, so MP4 must be set before the call.
            bar->setConvertFormat();
            QCOMPARE(bar->TargetInfo().V_Format, QString("MP4"));
        } else if (change == "settings") {
            // Copies the row's values, changes only the audio bitrate, and hands them back.
            Convertinfo values = bar->TargetInfo();
            values.A_BitRate = "192";
            bar->setConvertinfo(values);
            QFile::remove(UserData::path("format/XML/MP3 Audio.xml"));
        } else if (change == "edits") {
            WatermarkTextSettings text;
            text.text = "Hi";
            // Any watermark text counts as an edit.
            bar->setWaterSetting(text, WatermarkImageSettings());
        } else {
            // Resetting the trim to the full length counts as a trim change.
            bar->SlotRestFullTime();
        }
        // Every branch leaves MP4 current, as initTestCase set it, so the tests after this one see
        // the same format.
        g_itemChunk.setNames("MP4.png", "MP4", "MP4 Video.xml");
        // Once the task changes, the failure is gone. The reason, the failed text and the progress
        // are all hidden, and the Edit button is back.
        QVERIFY(!bar->HasFailed());
        QVERIFY(!bar->m_failReason->isVisibleTo(bar));
        QVERIFY(!bar->m_retainTime->isVisibleTo(bar));
        QVERIFY(!bar->m_progressLab->isVisibleTo(bar));
        QVERIFY(bar->m_btnEditVideo->isVisibleTo(bar));
        // Closed here so the window is gone before the next data row builds its own queue.
        queue.close();
    }

    // A job that found nothing to write: the reason names what the output
    // wanted.
    void reasonNamesWhatIsMissing_data()
    {
        QTest::addColumn<bool>("videoFormat");
        QTest::addColumn<bool>("soundOff");
        QTest::addColumn<QString>("reason");
        // The expected reason follows the two settings: an audio format means sound was wanted; a
        // video format with sound off means picture was wanted; a video format with sound on means
        // either would do.
        QTest::newRow("audio format") << false << false << "No sound to convert";
        QTest::newRow("video format, sound off") << true << true << "No picture to convert";
        QTest::newRow("video format") << true << false << "Nothing in this file to convert";
    }

    void reasonNamesWhatIsMissing()
    {
        QFETCH(bool, videoFormat);
        QFETCH(bool, soundOff);
        QFETCH(QString, reason);
        // The format counts as video only when the row says so, and sound is disabled only for the
        // middle row.
        TaskFormat format;
        format.itemName = "Format";
        format.profile = "format.xml";
        format.read = true;
        format.values.isVideo = videoFormat;
        ConvertTask task;
        // applyFormat must accept the format, or the task is not set up for the check below.
        QVERIFY(task.applyFormat(format));
        task.clips().disAudio = soundOff;
        // Only the no-stream error depends on the task; for example, videoFormat=true with
        // soundOff=true gives "No picture to convert".
        QCOMPARE(ConvertJob::failureReason(ORV_E_NOSTREAM, task), reason);
        // Other failures keep their own reason.
        QCOMPARE(ConvertJob::failureReason(ORV_E_ENCODER, task),
                 QString("This format cannot hold this file"));
    }

    // The queue is destroyed first. Then the code waits for any background open it started, so
    // none outlives the application.
    void cleanupTestCase()
    {
        m_queue.reset();
        VideoConvertBar::WaitForOpens();
    }

    void textsBesideButtons_data()
    {
        // Each of the six shared rows is checked at each of three widths, 18 cases in all.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("width");
        // 1580: a maximized window.
        for (int width : {1580, 900, 700}) {
            const QByteArray w = QByteArray::number(width);
            QTest::newRow("engine error " + w) << "fails.mov"
                                               << "This format cannot hold this file" << true << width;
            QTest::newRow("not media " + w) << "cannot.mov"
                                            << "Not a media file, or damaged" << true << width;
            QTest::newRow("no permission " + w) << "locked.mov"
                                                << "No permission to read this file" << true << width;
            QTest::newRow("ended early " + w) << "truncated.mov"
                                              << "Converted 00:00:02 of 00:00:10" << true << width;
            QTest::newRow("nothing read " + w)
                << "unread.mov"
                << "Written without its sound or picture, which could not be read" << true << width;
            // No reason is given for long.mov: its text is expected to be cut, and its full text
            // is taken from the tooltip.
            QTest::newRow("long reason " + w) << "long.mov" << QString() << false << width;
        }
    }

    void textsBesideButtons()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(bool, whole);
        QFETCH(int, width);
        // Resizes the shared window and waits until the row has the new width. A null result fails
        // the test here.
        VideoConvertBar* bar = rowAtWidth(file, width);
        QVERIFY(bar);
        // The row is painted at once, before its labels are measured.
        bar->repaint();

        QVERIFY(bar->m_failReason->isVisible());
        QVERIFY(bar->m_btnEditVideo->isVisible());
        QVERIFY(bar->m_settingFormat->isVisible());
        // For long.mov the full text is the tooltip itself, so the tooltip check below only holds
        // for rows that have a set reason.
        const QString full = reason.isEmpty() ? bar->m_failReason->toolTip() : reason;
        QList<QLabel*> texts{bar->m_failReason};
        // A row that reports HasFailed also shows "Conversion failed" in m_retainTime, and that
        // label is checked the same way as the reason.
        if (bar->HasFailed()) {
            texts << bar->m_retainTime;
            QVERIFY(bar->m_retainTime->isVisible());
            QCOMPARE(bar->m_retainTime->text(), QString("Conversion failed"));
        }
        // Each text must lie inside the row, stay 12 px or more from the row's right edge, touch
        // none of the three buttons, and show whole in its label.
        for (const QLabel* text : qAsConst(texts)) {
            const QRect r = text->geometry();
            QVERIFY2(bar->rect().contains(r), qPrintable(text->objectName()));
            // Clear of the row's rounded border.
            QVERIFY2(r.right() < bar->width() - 12, qPrintable(text->objectName()));
            for (const QWidget* button :
                 {static_cast<QWidget*>(bar->m_btnEditVideo), static_cast<QWidget*>(bar->m_settingFormat),
                  static_cast<QWidget*>(bar->m_btnDelete)})
                QVERIFY2(!r.intersects(button->geometry()),
                         qPrintable(text->objectName() + " meets " + button->objectName()));
            // A cut text must also fit: the "…" version is what has to fit the label.
            QVERIFY2(showsWhole(text), qPrintable(text->objectName() + ": " + text->text()));
        }
        // The tooltip always carries the whole reason, whether the label shows it whole or cut.
        QVERIFY(bar->m_failReason->toolTip().contains(full));
        if (whole) {
            QCOMPARE(bar->m_failReason->text(), reason);
        } else {
            // U+2026 is the horizontal ellipsis that ends a cut text.
            QVERIFY(bar->m_failReason->text().endsWith(QChar(0x2026)));
            // The tooltip still holds the repeated words that the label cut away.
            QVERIFY(bar->m_failReason->toolTip().contains("far too many words far too many words"));
        }
    }

    // Each red text, shown on a row in view and left alone: once the row has
    // been drawn nothing paints it or its texts again.
    void restingRowTakesNoPaints_data()
    {
        // The same six rows as textsBesideButtons, but only at a maximized width.
        QTest::addColumn<QString>("file");
        QTest::newRow("engine error") << "fails.mov";
        QTest::newRow("not media") << "cannot.mov";
        QTest::newRow("no permission") << "locked.mov";
        QTest::newRow("ended early") << "truncated.mov";
        QTest::newRow("nothing read") << "unread.mov";
        QTest::newRow("long reason") << "long.mov";
    }

    void restingRowTakesNoPaints()
    {
        QFETCH(QString, file);
        // A maximized window.
        VideoConvertBar* bar = rowAtWidth(file, 1580);
        QVERIFY(bar);
        // Scrolls the shared queue until the row is in view.
        m_queue->ensureWidgetVisible(bar);
        QVERIFY(bar->m_failReason->isVisible());
        // Drains the events queued by the resize and the scroll.
        handleQueuedEvents();
        // In view, so that a paint it asked for would come.
        QVERIFY(!bar->m_failReason->visibleRegion().isEmpty());
        // An immediate paint, followed by a drain, so every paint already asked for has happened
        // before the counter goes on.
        bar->repaint();
        handleQueuedEvents();

        // The counter watches the row and every QLabel under it, however deep; any paint from now
        // on counts.
        PaintCounter counter;
        bar->installEventFilter(&counter);
        const QList<QLabel*> labels = bar->findChildren<QLabel*>();
        for (QLabel* label : labels)
            label->installEventFilter(&counter);
        // If the row or a label still asks for paints while at rest, they arrive in these rounds
        // and the count is no longer 0.
        handleQueuedEvents();
        QCOMPARE(counter.paints, 0);
    }

    void buttonsAnswer_data()
    {
        // A row that failed and a row that ended early.
        QTest::addColumn<QString>("file");
        QTest::newRow("engine error") << "fails.mov";
        QTest::newRow("ended early") << "truncated.mov";
    }

    void buttonsAnswer()
    {
        QFETCH(QString, file);
        // At 900 px the buttons and texts share less room than when maximized.
        VideoConvertBar* bar = rowAtWidth(file, 900);
        QVERIFY(bar);
        bar->repaint();
        // Each button is paired with the class name of the dialog a click on it should open.
        const struct
        {
            QWidget* button;
            const char* dialog;
        } buttons[] = {{bar->m_btnEditVideo, QVideoEditDlg::staticMetaObject.className()},
                       {bar->m_settingFormat, FormatSettingDialog::staticMetaObject.className()}};
        for (const auto& b : buttons) {
            const QPoint centre = b.button->geometry().center();
            // The button is the topmost child at its own centre, so nothing in the row covers it.
            QCOMPARE(bar->childAt(centre), b.button);
            QString opened;
            // A fresh watcher per button records the first modal's class and closes it: reject for
            // a dialog, close otherwise.
            ModalWatcher closer([&opened](QWidget* modal) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                return true;
            });
            // Through the window, as a person's click comes: whatever is on
            // top at that point takes it.
            QTest::mouseClick(m_queue->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              bar->mapTo(m_queue.get(), centre));
            // Waits until the dialog that opened is the one expected for this button; another
            // dialog, or none, fails after kHangMs.
            QTRY_COMPARE_WITH_TIMEOUT(opened, QString::fromLatin1(b.dialog), testwait::kHangMs);
        }
    }
};

// Creates the application and runs the slots. The moc include that follows is needed because the
// Q_OBJECT class is in this .cpp file.
QTEST_MAIN(TstFailedRow)
#include "tst_failedrow.moc"
