/*
 * Tests the event log singleton by pointing it at a log file through an environment variable and
 * reading that file back; start-up attempts and sent events each appear there as lines. Inside the
 * test process it checks the first lines, the order of events queued from one or several threads,
 * and that a blocking send has written its line before it returns. Start-up retries, sending at
 * exit and ids read from the product information file run this same binary again as a child with
 * --child. The child queues events and leaves main at once, and the parent reads the child's own
 * log file.
 */
#include "../Figures.h"
#include "../ResourceCopy.h"

#include "CSingleUserLog.h"
#include "QIAppUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "../Waits.h"
#include <cstring>
#include <thread>
#include <vector>

// Events from the library's log file: "startup ..." lines and event lines
// "event=.. value=.. product=.. ... text=..".
static QStringList readLines(const QString& path)
{
    // A missing file gives an empty list. Empty lines are dropped, so a trailing newline adds no
    // entry.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

static QStringList eventLines(const QString& path)
{
    // Start-up lines do not begin with "event=", so only sent events are kept.
    return readLines(path).filter(QRegularExpression("^event="));
}

// Everything after " text=" is taken as the text, so the text may hold spaces. Other keys are
// searched only before that point, split on spaces. For "event=5 value=2 ... text=a b", value
// gives "2" and text gives "a b". A key that is not found gives an empty string.
static QString field(const QString& line, const QString& key)
{
    const QString text = " text=";
    if (key == "text")
        return line.mid(line.indexOf(text) + text.size());
    const QStringList parts = line.left(line.indexOf(text)).split(' ');
    for (const QString& part : parts) {
        if (part.startsWith(key + '='))
            return part.mid(key.size() + 1);
    }
    return QString();
}

// Builds the exact line the log must hold. Language, site, version string and account are fixed;
// product and version ids default to 7 and 3, the values kIni writes.
static QString expectedLine(int eventId, int value, const QString& text, int product = 7, int version = 3)
{
    return QString("event=%1 value=%2 product=%3 language=1033 site=111 version=3.2.2.0 "
                   "versionid=%4 reserved=0 account= text=%5")
        .arg(eventId)
        .arg(value)
        .arg(product)
        .arg(version)
        .arg(text);
}

// Product id 7 and version id 3, matching expectedLine's defaults. cleanup writes this content
// back after every test function.
static const QByteArray kIni = "[Softlog]\nproductID=7\nversionID=3\n";

class TestUserEventLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void startsWithThreadEvent();
    void queuedEventsKeepOrder();
    void severalThreadsLoseNothing();
    void blockSendIsSynchronous();
    void startupRetries_data();
    void startupRetries();
    void queuedAtExitAreSent();
    void idsFromProductInformation_data();
    void idsFromProductInformation();

private:
    static void writeIni(const QByteArray& content);
    // Runs this binary as a fresh process that queues `events` events and
    // returns from main at once.
    int runChild(const QString& logPath, int events, const QByteArray& startupFails = QByteArray());

    ResourceCopy m_resources; // the product information is changed
    QTemporaryDir m_dir;
    QString m_log;
};

// Truncates and rewrites the ini in the copied resource folder. A failing QVERIFY here returns
// only from this helper.
void TestUserEventLog::writeIni(const QByteArray& content)
{
    QFile file(QIAppUtil::getResourcePath() + "/versionInfo.ini");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A null startupFails removes the fail-count variable so the child does not inherit one; any other
// value, "0" included, is passed on. The child also gets the parent's resource path as an
// argument. Returns -1 if the child crashed or did not finish, otherwise its exit code.
int TestUserEventLog::runChild(const QString& logPath, int events, const QByteArray& startupFails)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMIVANE_EVENT_LOG", logPath);
    if (startupFails.isNull())
        env.remove("LUMIVANE_EVENT_STARTUP_FAILS");
    else
        env.insert("LUMIVANE_EVENT_STARTUP_FAILS", QString::fromLatin1(startupFails));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--child", QString::number(events), QIAppUtil::getResourcePath()});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

// Both variables are set before the first getInstance call. The wait then holds until the first
// event line appears, so every later test starts with events already being written to m_log.
void TestUserEventLog::initTestCase()
{
    QVERIFY(m_resources.isValid());
    QVERIFY(m_dir.isValid());
    writeIni(kIni);
    m_log = m_dir.filePath("parent.log");
    qputenv("LUMIVANE_EVENT_LOG", m_log.toUtf8());
    qunsetenv("LUMIVANE_EVENT_STARTUP_FAILS");
    QVERIFY(CSingleUserLog::getInstance() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!eventLines(m_log).isEmpty(), testwait::kHangMs);
}

void TestUserEventLog::cleanup() { writeIni(kIni); }

void TestUserEventLog::startsWithThreadEvent()
{
    // One start-up call that succeeds, then the sender thread's own event.
    QCOMPARE(readLines(m_log).mid(0, 2),
             QStringList({"startup call=1 ok", expectedLine(10201, 0, QString())}));
}

void TestUserEventLog::queuedEventsKeepOrder()
{
    // Counting from the current size keeps earlier tests' lines out. Two single events plus fifty
    // looped ones give 52. A nullptr text is expected to appear as an empty text.
    const int before = eventLines(m_log).size();
    CSingleUserLog* log = CSingleUserLog::getInstance();
    QCOMPARE(log->AddUserLog(11603, false, 0, "1"), 0);
    QCOMPARE(log->AddUserLog(11600, false, 0, nullptr), 0);
    for (int i = 0; i < 50; ++i)
        log->AddUserLog(30000 + i, false, i, QByteArray::number(i).constData());
    QTRY_COMPARE_WITH_TIMEOUT(eventLines(m_log).size(), before + 52, testwait::kHangMs);

    const QStringList sent = eventLines(m_log).mid(before);
    QCOMPARE(sent.at(0), expectedLine(11603, 0, "1"));
    QCOMPARE(sent.at(1), expectedLine(11600, 0, QString()));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(sent.at(2 + i), expectedLine(30000 + i, i, QString::number(i)));
}

// 4 threads x 200 events give 800 new lines. Lines from different threads may interleave freely,
// but next[t] requires the values for event 40000+t to arrive as 0, 1, ..., 199 in order.
void TestUserEventLog::severalThreadsLoseNothing()
{
    const int before = eventLines(m_log).size();
    const int threads = 4;
    const int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                CSingleUserLog::getInstance()->AddUserLog(40000 + t, false, i, "x");
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(eventLines(m_log).size(), before + threads * perThread, testwait::kHangMs);

    // Each thread's events arrive in the order it queued them.
    QVector<int> next(threads, 0);
    for (const QString& line : eventLines(m_log).mid(before)) {
        const int t = field(line, "event").toInt() - 40000;
        QVERIFY2(t >= 0 && t < threads, qPrintable(line));
        QCOMPARE(field(line, "value").toInt(), next[t]++);
    }
}

void TestUserEventLog::blockSendIsSynchronous()
{
    // There is no wait: the line must already be the last one when AddUserLogBlock returns.
    CSingleUserLog::getInstance()->AddUserLogBlock(11601, 0, "3 s");
    QCOMPARE(readLines(m_log).last(), expectedLine(11601, 0, "3 s"));
}

// The fail counts "0", "2" and "1000" show at most three start-up calls. After two failures the
// third call succeeds; with 1000 failures all three fail.
void TestUserEventLog::startupRetries_data()
{
    QTest::addColumn<QByteArray>("fails");
    QTest::addColumn<QStringList>("startup");
    QTest::newRow("first call succeeds") << QByteArray("0") << QStringList{"startup call=1 ok"};
    QTest::newRow("fails twice") << QByteArray(
        "2") << QStringList{"startup call=1 failed", "startup call=2 failed", "startup call=3 ok"};
    QTest::newRow("always fails") << QByteArray(
        "1000") << QStringList{"startup call=1 failed", "startup call=2 failed", "startup call=3 failed"};
}

void TestUserEventLog::startupRetries()
{
    QFETCH(QByteArray, fails);
    QFETCH(QStringList, startup);
    // Each row writes its own file named from its fail count, e.g. startup-2.log.
    const QString log = m_dir.filePath(QString("startup-%1.log").arg(QString(fails)));
    QCOMPARE(runChild(log, 0, fails), 0);

    // The thread carries on after the last call, whatever it reported.
    QCOMPARE(readLines(log), startup + QStringList{expectedLine(10201, 0, QString())});
}

void TestUserEventLog::queuedAtExitAreSent()
{
    const QString log = m_dir.filePath("exit.log");
    // 500 queued events plus the sender's own 10201 event give 501 event lines. The time limit
    // below is 200000 ms, that is 200 s.
    const int events = 500;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runChild(log, events), 0);
    // Sent back to back, not one a poll: a sender that slept between them
    // would take 500 x 0.5 s, past any load's slowing. How long it takes
    // is a figure.
    QVERIFY2(timer.elapsed() < 200000, qPrintable(QString::number(timer.elapsed())));
    figures::report("services.event_log_exit_time", timer.elapsed() / 1000.0, "s", 2);

    const QStringList sent = eventLines(log);
    QCOMPARE(sent.size(), events + 1);
    QCOMPARE(sent.count(expectedLine(10201, 0, QString())), 1);
    // With the single 10201 line removed, the queued events must appear in the exact order 0 to
    // 499 that the child queued them.
    QStringList queued = sent;
    queued.removeAll(expectedLine(10201, 0, QString()));
    for (int i = 0; i < events; ++i)
        QCOMPARE(queued.at(i), expectedLine(20000, i, QString("child %1").arg(i)));
}

void TestUserEventLog::idsFromProductInformation_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("version");
    // The ids come from the [Softlog] section. A missing key, a value that is not a number such as
    // "12a", an empty value, or a missing file each give 0.
    QTest::newRow("both") << QByteArray("[Softlog]\nproductID=12\nversionID=34\n") << 12 << 34;
    QTest::newRow("product id absent") << QByteArray("[Softlog]\nversionID=34\n") << 0 << 34;
    QTest::newRow("not numbers") << QByteArray("[Softlog]\nproductID=12a\nversionID=\n") << 0 << 0;
    QTest::newRow("no file") << QByteArray() << 0 << 0;
}

void TestUserEventLog::idsFromProductInformation()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, product);
    QFETCH(int, version);
    // A null array stands for the no-file row: the ini is deleted here, and cleanup writes it back
    // afterwards.
    if (ini.isNull())
        QVERIFY(QFile::remove(QIAppUtil::getResourcePath() + "/versionInfo.ini"));
    else
        writeIni(ini);
    // Each row logs to a file named after its data tag, so rows never read each other's lines.
    const QString log = m_dir.filePath(QString("ids-%1.log").arg(QTest::currentDataTag()));
    QCOMPARE(runChild(log, 1), 0);
    // The child's event may overtake the thread's own 10201.
    QStringList sent = eventLines(log);
    // Sorting makes the comparison independent of arrival order; as text, "event=10201" sorts
    // before "event=20000".
    sent.sort();
    QCOMPARE(sent,
             QStringList({expectedLine(10201, 0, QString(), product, version),
                          expectedLine(20000, 0, "child 0", product, version)}));
}

// The child queues its events right after start-up and leaves main at once:
// whatever is still queued must be sent during process exit.
static int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // argv[1] is "--child", argv[2] the event count and argv[3] the resource path, in the order
    // runChild passes them.
    const int events = QByteArray(argv[2]).toInt();
    // The parent's copy of Resources, with the product information it wrote.
    QIAppUtil::setResourcePath(QString::fromLocal8Bit(argv[3]));
    CSingleUserLog* log = CSingleUserLog::getInstance();
    for (int i = 0; i < events; ++i)
        log->AddUserLog(20000, false, i, QByteArray("child ").append(QByteArray::number(i)).constData());
    // Returning at once leaves events still queued, so their delivery rests entirely on the
    // sending at exit that queuedAtExitAreSent checks.
    return 0;
}

int main(int argc, char** argv)
{
    // At least four arguments are needed: the program, the flag, the count and the path. Without
    // them, or without --child first, the test class runs with the given arguments.
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestUserEventLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_usereventlog.moc"
