// Reading files ahead: in their order, up to a byte limit; a FIFO among
// them never holds it up, and a missing one is passed over.
#include "ReadAhead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestReadAhead : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void asksWithinTheLimit_data();
    void asksWithinTheLimit();
    void missingFilesAskForNothing();

private:
    // Holds the files every test function uses; it is filled once in initTestCase and removed with
    // the test object.
    QTemporaryDir m_dir;
};

namespace {

bool writeFile(const QString& path, int bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, 'x')) == bytes;
}

} // namespace

void TestReadAhead::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeFile(m_dir.filePath("a.png"), 1000));
    QVERIFY(writeFile(m_dir.filePath("b.png"), 3000));
    QVERIFY(QDir(m_dir.path()).mkdir("sub"));
    QVERIFY(writeFile(m_dir.filePath("sub/c.png"), 500));
    // Makes a named pipe with mode 0600; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath("pipe")).constData(), 0600), 0);
}

void TestReadAhead::asksWithinTheLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("asked");
    // The sizes are 1000, 0, 3000 and 500, 4500 bytes in all. A 10000-byte limit fits all four. At
    // 1600, a.png, the pipe and c.png take 1500 and b.png is left out, giving 3. At 0, only the
    // empty pipe fits.
    QTest::newRow("room for all") << qint64(10000) << 4;
    QTest::newRow("the large one left out") << qint64(1600) << 3;
    QTest::newRow("room for the empty FIFO only") << qint64(0) << 1;
}

void TestReadAhead::asksWithinTheLimit()
{
    QFETCH(qint64, limit);
    QFETCH(int, asked);
    const std::vector<ReadAheadFile> files = {{m_dir.filePath("a.png"), 1000},
                                              {m_dir.filePath("pipe"), 0},
                                              {m_dir.filePath("b.png"), 3000},
                                              {m_dir.filePath("sub/c.png"), 500}};
    QCOMPARE(readAheadFiles(files, limit), asked);
}

void TestReadAhead::missingFilesAskForNothing()
{
    // A path that does not exist and an empty path both count for nothing, even under a 1 MiB
    // limit.
    QCOMPARE(readAheadFiles({{m_dir.filePath("gone"), 10}, {QString(), 10}}, qint64(1) << 20), 0);
}

QTEST_APPLESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
