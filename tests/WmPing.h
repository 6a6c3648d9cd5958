#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTimer>

#include <functional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// The longest time this program keeps a window manager waiting, as a person
// sees it: tools/wmping, a process of its own on the same X server, pings
// every window of this process that takes _NET_WM_PING every 20 ms until
// stop(). Only under a real X server (xvfb-run, platform xcb).
class WmPing
{
public:
    explicit WmPing(const QString& program)
        : m_program(program)
    {}
    ~WmPing()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // false when the pinger did not start its rounds.
    bool start()
    {
        QStringList arguments{QStringLiteral("-p"), QString::number(QCoreApplication::applicationPid())};
        // LV_WMPING_LOG=<prefix>: each round's pings also go to <prefix>.<n>,
        // to lay a long wait beside a trace of the program.
        const QString log = qEnvironmentVariable("LV_WMPING_LOG");
        if (!log.isEmpty()) {
            static int rounds = 0;
            arguments << QStringLiteral("-l") << QStringLiteral("%1.%2").arg(log).arg(rounds++);
        }
        m_process.start(m_program, arguments);
        if (!m_process.waitForStarted(-1))
            return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(-1))
                return false;
        return m_process.readLine().trimmed() == "ready";
    }

    // Ends the rounds: the longest wait for an answer in ms, a ping still
    // unanswered counting until now; -1 when the pinger gave no figure.
    double stop()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(-1))
            return -1;
        const QList<QByteArray> words = m_process.readAllStandardOutput().simplified().split(' ');
        if (words.size() < 8 || words.at(0) != "longest_ms")
            return -1;
        m_pings = words.at(3).toInt();
        m_answered = words.at(5).toInt();
        bool ok = false;
        const double longest = words.at(1).toDouble(&ok);
        return ok ? longest : -1;
    }
    int pings() const { return m_pings; }
    int answered() const { return m_answered; }

private:
    QString m_program;
    QProcess m_process;
    int m_pings = 0;
    int m_answered = 0;
};

// Lets the event loop run for `ms`, as the program's own loop waits: woken
// by each window-system event, where QTest::qWait sleeps between looks and
// would add its own delay to every answer.
inline void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same until `done` holds, looked at every 10 ms; false when `boundMs`
// (a hang bound) passed first.
inline bool runEventLoopUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer since;
    since.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || since.elapsed() > boundMs)
            loop.quit();
    });
    look.start(10);
    if (!done())
        loop.exec();
    return done();
}

// The page cache dropped, as the window figures are measured: after it a
// window's first open reads the program's pictures, settings and libraries
// from disk as after a cold start. Only root may (the benchmark run as
// root); either way the test's output says which it was.
inline void dropPageCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    const bool dropped = fd >= 0 && ::write(fd, "3\n", 2) == 2;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (dropped)
        qInfo("page cache dropped before the window figures");
    else
        qWarning("page cache not dropped (%s): the window figures are measured with what it holds; run the "
                 "benchmark as root to measure them after a cold start",
                 std::strerror(error));
}

// A window manager on the test's X server for as long as it lives, as a
// person's desktop has one: openbox, started unless one runs already.
// Only where the test has the server to itself (the benchmark runs its
// figure tests one at a time): a manager would also take the windows of
// tests running beside it.
class WindowManager
{
public:
    explicit WindowManager(const QString& pinger)
        : m_pinger(pinger)
    {}
    ~WindowManager()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(60000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Whether the benchmark asks for one: it sets LV_FIGURES.
    static bool wanted() { return !qEnvironmentVariableIsEmpty("LV_FIGURES"); }

    // true once a window manager runs; an empty error then. The page cache
    // is dropped first: the figures that need a window manager are the
    // window figures.
    bool start(QString* error)
    {
        dropPageCache();
        if (runs(0))
            return true;
        const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty()) {
            *error = QStringLiteral("openbox is not installed (scripts/install-deps.sh)");
            return false;
        }
        m_process.start(program, {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(60000) || !runs(60)) {
            *error = QStringLiteral("openbox did not start: ") + m_process.readAllStandardError();
            return false;
        }
        return true;
    }

private:
    bool runs(int seconds)
    {
        QProcess wait;
        wait.start(m_pinger, {QStringLiteral("-w"), QString::number(seconds)});
        return wait.waitForFinished(seconds * 1000 + 60000) && wait.exitStatus() == QProcess::NormalExit
            && wait.exitCode() == 0;
    }

    QString m_pinger;
    QProcess m_process;
};
