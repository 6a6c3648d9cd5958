#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>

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
        m_process.start(m_program,
                        {QStringLiteral("-p"), QString::number(QCoreApplication::applicationPid())});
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
