/*
 * Tests how LargePages builds a GLIBC_TUNABLES value that turns on malloc's huge-page setting
 * while keeping other settings and leaving any hugetlb value already given alone. It also tests
 * how it reads the kernel's transparent huge page mode. The first two groups are table-driven
 * checks of pure functions. The third starts the separate child program under a chosen environment
 * and reads back what it printed: the tunables it ended up with, its arguments and its process
 * name. The expected tunables depend on startsAgainHere, so the result on each machine follows its
 * C library, sanitizer and kernel setting.
 */
#include "LargePages.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <cstdlib>

class TestLargePages : public QObject
{
    Q_OBJECT
private slots:
    void tunables_data();
    void tunables();
    void kernelSetting_data();
    void kernelSetting();
    void startsAgainOnce_data();
    void startsAgainOnce();
};

void TestLargePages::tunables_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("wanted");
    QTest::newRow("none") << QByteArray() << QByteArray("glibc.malloc.hugetlb=1");
    QTest::newRow("others kept") << QByteArray("glibc.malloc.arena_max=2")
                                 << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
    // A trailing colon is not doubled: the new entry follows it directly.
    QTest::newRow("trailing colon") << QByteArray("glibc.malloc.arena_max=2:")
                                    << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
    // Any hugetlb value already present, even 0, gives an empty result, meaning nothing is to be
    // added.
    QTest::newRow("refused outside") << QByteArray("glibc.malloc.hugetlb=0") << QByteArray();
    QTest::newRow("chosen among others")
        << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2") << QByteArray();
    // Names are matched whole: hugetlbx is a different setting, so hugetlb=1 is still appended.
    QTest::newRow("a longer name is another") << QByteArray("glibc.malloc.hugetlbx=0")
                                              << QByteArray("glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1");
}

void TestLargePages::tunables()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, wanted);
    QCOMPARE(LargePages::tunablesAskingForThem(current), wanted);
}

void TestLargePages::kernelSetting_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("whenAsked");
    // The mode in brackets is the one in force, and only madvise counts as giving huge pages when
    // asked.
    QTest::newRow("when asked") << QByteArray("always [madvise] never\n") << true;
    QTest::newRow("everywhere") << QByteArray("[always] madvise never\n") << false;
    QTest::newRow("never") << QByteArray("always madvise [never]\n") << false;
    // An empty or unreadable setting counts as not giving them.
    QTest::newRow("no setting") << QByteArray() << false;
}

void TestLargePages::kernelSetting()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, whenAsked);
    QCOMPARE(LargePages::kernelGivesThemWhenAsked(setting), whenAsked);
}

// Whether this machine's program starts again: glibc's allocator, not the
// sanitizer's, and a kernel that gives huge pages when asked.
static bool startsAgainHere()
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    // False when the sysfs file cannot be opened, e.g. on a kernel built without transparent huge
    // pages.
    return setting.open(QIODevice::ReadOnly) && LargePages::kernelGivesThemWhenAsked(setting.readAll());
#else
    return false;
#endif
}

void TestLargePages::startsAgainOnce_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("startedWith");
    // The expected first line depends on this machine. Where no restart happens, the child prints
    // the tunables exactly as it was given them.
    const bool again = startsAgainHere();
    QTest::newRow("nothing said") << QString() << (again ? "glibc.malloc.hugetlb=1" : "");
    QTest::newRow("other settings") << "glibc.malloc.arena_max=3"
                                    << (again ? "glibc.malloc.arena_max=3:glibc.malloc.hugetlb=1"
                                              : "glibc.malloc.arena_max=3");
    // An explicit hugetlb=0 comes back unchanged on every machine.
    QTest::newRow("refused outside") << "glibc.malloc.hugetlb=0"
                                     << "glibc.malloc.hugetlb=0";
}

void TestLargePages::startsAgainOnce()
{
    QFETCH(QString, current);
    QFETCH(QString, startedWith);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first so this test's own environment cannot leak in. The "nothing said" row then
    // starts the child without the variable at all.
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!current.isEmpty())
        env.insert(QStringLiteral("GLIBC_TUNABLES"), current);
    QProcess child;
    child.setProcessEnvironment(env);
    // A space inside an argument, an empty argument and a dash-led one must all arrive unchanged
    // after any restart.
    const QStringList arguments{QStringLiteral("one"), QStringLiteral("two words"), QString(),
                                QStringLiteral("-x")};
    // LV_LARGEPAGES_CHILD holds the child program's path as a string literal.
    child.start(QStringLiteral(LV_LARGEPAGES_CHILD), arguments);
    // A child that starts itself again for ever never finishes.
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), startedWith);
    QCOMPARE(lines.mid(1, arguments.size()), arguments);
    // Listed under its own name, which the system cuts to 15 characters.
    QCOMPARE(lines.value(1 + arguments.size()),
             QFileInfo(QStringLiteral(LV_LARGEPAGES_CHILD)).fileName().left(15));
}

// No application object is created, because these tests use no widgets or event loop beyond
// QProcess's own waits.
QTEST_APPLESS_MAIN(TestLargePages)
#include "tst_largepages.moc"
