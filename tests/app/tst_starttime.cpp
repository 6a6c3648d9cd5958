// The program's start as a person meets it: from its launch, with a home of
// its own as on a first run, to its main window mapped on the X server,
// seen from outside. Warm, and under the benchmark (LV_FIGURES) also after
// the page cache is dropped, when the program and its libraries are read
// from disk as after a boot.
#include "../Figures.h"
#include "../Waits.h"
#include "../WmPing.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Xlib after Qt: its macros (Status, Bool) break Qt's headers.
#include "ProgramWindow.h"

class TestStartTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowMaps();

private:
    // The ms from the launch to the program's first viewable window; -1
    // when it ended first.
    double launchUntilMapped();

    Display* m_display = nullptr;
};

void TestStartTime::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (run under xvfb-run)");
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    // A window gone between the look and the question is only not counted.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    QVERIFY(QFileInfo(qEnvironmentVariable("LV_PROGRAM")).isExecutable());
}

void TestStartTime::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

double TestStartTime::launchUntilMapped()
{
    QTemporaryDir home;
    if (!home.isValid())
        return -1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
    env.insert("LUMIVANE_EVENT_LOG", home.filePath("events.log"));
    env.remove("QT_QPA_PLATFORM");
    QProcess lumivane;
    lumivane.setProcessEnvironment(env);
    lumivane.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer since;
    since.start();
    lumivane.start(qEnvironmentVariable("LV_PROGRAM"), QStringList());
    if (!lumivane.waitForStarted(-1))
        return -1;
    double mapped = -1;
    // Looked at every millisecond, until the program ends; a hang bound only.
    while (since.elapsed() < testwait::kHangMs && !lumivane.waitForFinished(1)) {
        if (viewableWindowOf(m_display, lumivane.processId())) {
            mapped = double(since.nsecsElapsed()) / 1e6;
            break;
        }
    }
    lumivane.kill();
    lumivane.waitForFinished(-1);
    return mapped;
}

void TestStartTime::mainWindowMaps()
{
    const bool benchmark = !qEnvironmentVariableIsEmpty("LV_FIGURES");
    if (benchmark) {
        dropPageCache();
        const double cold = launchUntilMapped();
        QVERIFY(cold >= 0);
        qInfo("start to the main window after the page cache drop: %.1f ms", cold);
        figures::report("gui.start_to_window_cold_ms", cold, "ms", 2000);
    } else {
        // Only to have the program in the page cache.
        QVERIFY(launchUntilMapped() >= 0);
    }
    const double warm = launchUntilMapped();
    QVERIFY(warm >= 0);
    qInfo("start to the main window: %.1f ms", warm);
    figures::report("gui.start_to_window_ms", warm, "ms", 500);
}

QTEST_GUILESS_MAIN(TestStartTime)
#include "tst_starttime.moc"
