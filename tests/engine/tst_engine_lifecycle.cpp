// Converter life: open/start/pause answers, pause and resume, release while
// running (its time a figure), several jobs at once, hostile inputs and
// awkward paths.
#include "engine_test_util.h"

#include "../Figures.h"

#include <atomic>
#include <memory>
#include <sys/resource.h>
#include <thread>

using namespace etest;

namespace {

double cpuSeconds()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int threadCount() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

ConverterHandle openLong(const QString& dst, Config c = nullptr)
{
    Config own = c ? c : Config_Create();
    ConverterHandle h = Converter_Create(-1);
    Converter_Open(h, u8(fixture("long.mp4")).constData(), u8(dst).constData(), "mp4", own);
    if (!c)
        Config_Release(own);
    return h;
}

} // namespace

class TestEngineLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void openAnswers();
    void pauseFreezesAndResumes();
    void releaseAbortsPromptly_data();
    void releaseAbortsPromptly();
    void fiveAtOnce();
    void hostileInput_data();
    void hostileInput();
    void awkwardPaths_data();
    void awkwardPaths();

private:
    QTemporaryDir m_dir;
};

void TestEngineLifecycle::openAnswers()
{
    Config c = Config_Create();
    const QString dst = m_dir.filePath("answers.mp4");
    ConverterHandle h = Converter_Create(-1);
    QCOMPARE(Converter_Start(h), 0); // not opened
    QCOMPARE(Converter_Pause(h), 0);
    QCOMPARE(Converter_Open(h, u8(fixture("clip.mov")).constData(), u8(dst).constData(), "mp4", c), 1);
    QVERIFY(QFile::exists(dst)); // claimed at open
    QCOMPARE(Converter_Pause(h), 0); // never started
    QCOMPARE(Converter_IsCompleted(h), 0);
    QCOMPARE(Converter_GetDuration(h), uint64_t(2000000));
    QCOMPARE(Converter_Open(h, u8(fixture("clip.mov")).constData(), u8(dst + "2").constData(), "mp4", c), 0);

    // the same path again: the second task must not get it
    ConverterHandle other = Converter_Create(-1);
    QCOMPARE(Converter_Open(other, u8(fixture("clip.mov")).constData(), u8(dst).constData(), "mp4", c), 0);
    QCOMPARE(Converter_GetError(other), int(ORV_E_OUTPUT));
    Converter_Release(other);

    QCOMPARE(Converter_Start(h), 1);
    QCOMPARE(Converter_Start(h), 1); // running: no-op
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_Start(h), 1);
    QCOMPARE(Converter_Pause(h), 1); // completed: no-op
    QCOMPARE(Converter_IsCompleted(h), 1);
    QCOMPARE(Converter_Release(h), 1);
    QVERIFY(QFile::exists(dst)); // a finished output stays

    // a failed open leaves nothing behind
    ConverterHandle bad = Converter_Create(-1);
    const QString never = m_dir.filePath("never.mp4");
    QCOMPARE(Converter_Open(bad, u8(fixture("nope.mov")).constData(), u8(never).constData(), "mp4", c), 0);
    QCOMPARE(Converter_GetError(bad), int(ORV_E_INPUT));
    QVERIFY(!QFile::exists(never));
    Converter_Release(bad);
    // an unknown container name falls back to the extension; with neither known: no output
    bad = Converter_Create(-1);
    const QString unknown = m_dir.filePath("never.xyz");
    QCOMPARE(
        Converter_Open(bad, u8(fixture("clip.mov")).constData(), u8(unknown).constData(), "nosuchformat", c),
        0);
    QCOMPARE(Converter_GetError(bad), int(ORV_E_CONTAINER));
    QVERIFY(!QFile::exists(unknown));
    Converter_Release(bad);
    bad = Converter_Create(-1);
    QCOMPARE(Converter_Open(bad, u8(fixture("clip.mov")).constData(), "/proc/no/such/dir/x.mp4", "mp4", c),
             0);
    QCOMPARE(Converter_GetError(bad), int(ORV_E_OUTPUT));
    Converter_Release(bad);
    QVERIFY(!QFile::exists(never));
    Config_Release(c);
}

void TestEngineLifecycle::pauseFreezesAndResumes()
{
    const QString dst = m_dir.filePath("paused.mp4");
    ConverterHandle h = openLong(dst);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_GetConvertTime(h) > 0; }));
    QCOMPARE(Converter_Pause(h), 1);
    QCOMPARE(Converter_Pause(h), 1);
    // Each stage finishes the frame it holds, then stops at the gate; on a
    // busy machine that takes as long as the scheduler likes. Wait for the
    // job to go quiet (no progress and almost no CPU over a quarter of a
    // second) with a bound that only a job running on reaches.
    const auto quiet = [&] {
        const uint64_t t = Converter_GetConvertTime(h);
        const double cpu = cpuSeconds();
        QThread::msleep(250);
        return Converter_GetConvertTime(h) == t && cpuSeconds() - cpu < 0.02;
    };
    QVERIFY2(waitFor(quiet), "the paused job runs on");
    // Quiet it stays: a paused job neither progresses nor spends CPU.
    const uint64_t t = Converter_GetConvertTime(h);
    const double cpu = cpuSeconds();
    QThread::msleep(1000);
    QCOMPARE(Converter_GetConvertTime(h), t);
    QVERIFY2(cpuSeconds() - cpu < 0.2, qPrintable(QString::number(cpuSeconds() - cpu)));
    QCOMPARE(Converter_IsCompleted(h), 0);
    QCOMPARE(Converter_Start(h), 1); // resumes the same job
    QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
    QCOMPARE(Converter_GetError(h), 0);
    Converter_Release(h);
    QVERIFY(qAbs(probe(dst).duration() - 12.0) < 0.1);
}

void TestEngineLifecycle::releaseAbortsPromptly_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("running") << false;
    QTest::newRow("paused") << true;
}

void TestEngineLifecycle::releaseAbortsPromptly()
{
    QFETCH(bool, paused);
    const int threadsBefore = threadCount();
    const QString dst = m_dir.filePath(QString("released_%1.mp4").arg(paused));
    ConverterHandle h = openLong(dst);
    QCOMPARE(Converter_Start(h), 1);
    QVERIFY(waitFor([&] { return Converter_GetConvertTime(h) > 0; }));
    if (paused)
        QCOMPARE(Converter_Pause(h), 1);
    // released from another thread, as the queue's remove thread does; how
    // long it takes is a figure, that it returns (well within ten times
    // the quiet second) the behaviour
    QElapsedTimer t;
    t.start();
    auto released = std::make_shared<std::atomic<bool>>(false);
    std::thread remover([h, released] {
        Converter_Release(h);
        *released = true;
    });
    const bool returned = waitFor([&] { return released->load(); });
    if (!returned)
        remover.detach(); // a hung release: the verdict below, not a hung test
    else
        remover.join();
    QVERIFY2(returned, "Converter_Release never returned");
    figures::report("engine.release_time", t.elapsed() / 1000.0, "s", 1.0);
    QVERIFY(!QFile::exists(dst));
    QCOMPARE(Converter_IsCompleted(h), 0); // the handle is gone
    QVERIFY(waitFor([&] { return threadCount() <= threadsBefore; }));
}

void TestEngineLifecycle::fiveAtOnce()
{
    std::atomic<bool> probing{true};
    std::atomic<int> probes{0};
    std::thread prober([&] {
        while (probing) {
            InfoHandle i = Info_Create(-1);
            if (Info_Open(i, u8(fixture("clip.mov")).constData()) && Info_GetVideoImage(i, 500000, 1, 0, 0))
                ++probes;
            Info_Release(i);
        }
    });
    QVector<ConverterHandle> jobs;
    Config c = Config_Create();
    Config_SetVideoSize(c, 640, 360);
    for (int i = 0; i < 5; ++i) {
        ConverterHandle h = Converter_Create(-1);
        const QString dst = m_dir.filePath(QString("five_%1.mp4").arg(i));
        QCOMPARE(Converter_Open(h, u8(fixture("long.mp4")).constData(), u8(dst).constData(), "mp4", c), 1);
        Converter_SetSplitTime(h, 0, 3000000);
        jobs << h;
    }
    Config_Release(c);
    for (ConverterHandle h : jobs)
        QCOMPARE(Converter_Start(h), 1);
    // all five progress together: no job waits for another
    QVERIFY(waitFor([&] {
        for (ConverterHandle h : jobs)
            if (Converter_GetConvertTime(h) == 0 && !Converter_IsCompleted(h))
                return false;
        return true;
    }));
    for (ConverterHandle h : jobs) {
        QVERIFY(waitFor([&] { return Converter_IsCompleted(h) == 1; }));
        QCOMPARE(Converter_GetError(h), 0);
        Converter_Release(h);
    }
    probing = false;
    prober.join();
    QVERIFY(probes > 0);
    for (int i = 0; i < 5; ++i)
        QVERIFY(qAbs(probe(m_dir.filePath(QString("five_%1.mp4").arg(i))).duration() - 3.0) < 0.1);
}

void TestEngineLifecycle::hostileInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("converts");
    QTest::newRow("truncated") << "bad/truncated.mov" << false;
    QTest::newRow("random bytes") << "bad/random.mp4" << false;
    QTest::newRow("empty") << "bad/empty.mkv" << false;
    QTest::newRow("text named .avi") << "bad/text.avi" << false;
    QTest::newRow("damaged mid-way") << "bad/damaged.mov" << true;
}

void TestEngineLifecycle::hostileInput()
{
    QFETCH(QString, file);
    QFETCH(bool, converts);
    Config c = Config_Create();
    const QString dst = m_dir.filePath(QFileInfo(file).baseName() + "_out.mp4");
    int openError = 0;
    const int err = convert(fixture(file), dst, "mp4", c, 0, 0, &openError);
    Config_Release(c);
    QVERIFY(err != -2); // never hangs
    if (converts) {
        QCOMPARE(err, 0);
        QVERIFY(probe(dst).count("video") == 1);
    } else {
        QVERIFY(err != 0);
        if (err == -1)
            QCOMPARE(openError, int(ORV_E_INPUT));
        QVERIFY(!QFile::exists(dst));
    }
}

void TestEngineLifecycle::awkwardPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces and quotes") << "out 'single' \"double\".mp4";
    QTest::newRow("colon and percent") << "file:%d%s 100%:x.mp4";
    QTest::newRow("url syntax") << "a?b#c[1].mp4";
    QTest::newRow("non-ascii") << "ü 日本 ,;.mp4";
}

void TestEngineLifecycle::awkwardPaths()
{
    QFETCH(QString, name);
    const QString folder = QDir(fixture("")).absoluteFilePath(QString::fromUtf8("dir ü 日本 #%?:[]'\",;"));
    const QString src = folder + QString::fromUtf8("/a 'b' \"c\" %d: ü.mov");
    QVERIFY(QFile::exists(src));
    QTemporaryDir out(folder + "/outXXXXXX");
    const QString dst = out.filePath(name);
    Config c = Config_Create();
    Config_SetVideoSize(c, 160, 120);
    QCOMPARE(convert(src, dst, nullptr, c), 0);
    Config_Release(c);
    QVERIFY(QFile::exists(dst));
    InfoHandle i = Info_Create(-1);
    QCOMPARE(Info_Open(i, u8(dst).constData()), 1);
    QCOMPARE(Info_GetVideoWidth(i), 160u);
    Info_Release(i);
}

QTEST_GUILESS_MAIN(TestEngineLifecycle)
#include "tst_engine_lifecycle.moc"
