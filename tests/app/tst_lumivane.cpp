/*
 * Launches the program named by LV_PROGRAM as a child process with its event log sent to a
 * temporary file. It waits for the program's window to become viewable on the X server, asks that
 * window to close through a WM_PROTOCOLS client message, and checks the exit, the total run time
 * and the logged events. initTestCase opens the one Xlib connection that windowTitle, closeWindow
 * and the window search all share, so it must run first, and cleanupTestCase closes it.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "../Waits.h"
#include "ProgramWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Starts the real program, closes its main window the way a window manager
// would (WM_DELETE_WINDOW) and checks the run timing and its usage events.
class TestLumivane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void runsAtLeastFiveSecondsAndReportsRunTime();

private:
    QString windowTitle(Window window);
    void closeWindow(Window window);

    Display* m_display = nullptr;
};

void TestLumivane::initTestCase()
{
    // Without DISPLAY the case is skipped rather than failed, and m_display stays null so
    // cleanupTestCase has nothing to close.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (run under xvfb-run)");
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    // Other tests share the X server: a window of theirs listed by
    // XQueryTree may be gone by the time it is asked about. Xlib's default
    // handler would end this process for that; the call just fails instead.
    XSetErrorHandler([](Display*, XErrorEvent* error) {
        // BadWindow passes silently and any other code only warns; returning 0 lets the failing
        // Xlib call report to its caller and the test carry on.
        if (error->error_code != BadWindow)
            qWarning("X error %d", int(error->error_code));
        return 0;
    });
    // LV_PROGRAM must name an executable file; the run test reads the same variable again when it
    // starts the program.
    QVERIFY(QFileInfo(qEnvironmentVariable("LV_PROGRAM")).isExecutable());
}

void TestLumivane::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

QString TestLumivane::windowTitle(Window window)
{
    const Atom nameAtom = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // Asks for up to 1024 32-bit units of _NET_WM_NAME typed UTF8_STRING, without deleting it;
    // with 8-bit data, items is the byte count handed to fromUtf8. If the property is missing,
    // data stays null and the title is empty.
    if (XGetWindowProperty(m_display, window, nameAtom, 0, 1024, False, utf8, &type, &format, &items, &after,
                           &data)
            == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
    }
    // Xlib allocated the buffer, so it is freed whether or not it was decoded.
    if (data)
        XFree(data);
    return title;
}

void TestLumivane::closeWindow(Window window)
{
    XEvent event;
    // Zeroed so the unused fields of the client message carry no stack contents.
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent straight to the window with an empty event mask, which delivers it to the client that
    // created the window; XFlush pushes it out because nothing else here reads from the
    // connection.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void TestLumivane::runsAtLeastFiveSecondsAndReportsRunTime()
{
    const QString program = qEnvironmentVariable("LV_PROGRAM");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath("events.log");

    QProcess lumivane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The log lives in this run's temporary directory, so only this run's events are read back
    // below.
    env.insert("LUMIVANE_EVENT_LOG", log);
    env.remove("LUMIVANE_EVENT_STARTUP_FAILS");
    // Dropping the inherited platform setting makes the child open a real window on the X server
    // that the test searches.
    env.remove("QT_QPA_PLATFORM");
    lumivane.setProcessEnvironment(env);
    lumivane.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    // The timer starts before start(), so every elapsed value also counts the process launch.
    timer.start();
    lumivane.start(program, QStringList());
    QVERIFY(lumivane.waitForStarted(-1));

    Window window = 0;
    // The assignment inside the condition keeps the window that was found; the wait fails after
    // testwait::kHangMs.
    QTRY_VERIFY_WITH_TIMEOUT((window = viewableWindowOf(m_display, lumivane.processId())) != 0,
                             testwait::kHangMs);

    // The title is the product name of the bundle's product information.
    const QString ini = QFileInfo(program).absolutePath() + "/../Resources/versionInfo.ini";
    // The ini is looked up beside the executable's directory; without it the expected title is
    // empty, which is what windowTitle returns for a missing property.
    const QString productName = QFileInfo::exists(ini)
        ? QSettings(ini, QSettings::IniFormat).value("Info/Product Name").toString()
        : QString();
    QCOMPARE(windowTitle(window), productName);

    closeWindow(window);
    // Taken right after the close request; this is the reference for the run time the program
    // reports.
    const qint64 closedAt = timer.elapsed();
    QVERIFY(lumivane.waitForFinished(-1));
    QCOMPARE(lumivane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumivane.exitCode(), 0);
    QVERIFY2(timer.elapsed() >= 5000, qPrintable(QString::number(timer.elapsed())));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.filter(QRegularExpression("^event=10201 .* text=$")).isEmpty(),
             qPrintable(lines.join('\n')));
    QVERIFY2(!lines.filter(QRegularExpression("^event=11600 .* text=$")).isEmpty(),
             qPrintable(lines.join('\n')));

    // The run time is measured before the minimum-run sleep.
    const QStringList end = lines.filter(QRegularExpression("^event=11601 "));
    QCOMPARE(end.size(), 1);
    const QRegularExpressionMatch match = QRegularExpression(" text=(\\d+) s$").match(end.first());
    QVERIFY2(match.hasMatch(), qPrintable(end.first()));
    // The reported whole seconds, times 1000, may exceed closedAt by at most 1000 ms: with
    // closedAt 6200, 7 s passes (7000 ≤ 7200) and 8 s fails.
    QVERIFY(match.captured(1).toLongLong() * 1000 <= closedAt + 1000);
}

QTEST_GUILESS_MAIN(TestLumivane)
#include "tst_lumivane.moc"
