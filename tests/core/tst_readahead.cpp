// Reading a folder ahead: the files under it, subfolders too, up to a byte
// limit; a FIFO beside them never holds it up.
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
    void missingFolderAsksForNothing();

private:
    QTemporaryDir m_dir;
};

namespace {

bool writeFile(const QString& path, int bytes)
{
    QFile f(path);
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
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath("pipe")).constData(), 0600), 0);
}

void TestReadAhead::asksWithinTheLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("asked");
    QTest::newRow("room for all") << qint64(10000) << 3;
    // Whatever the listing's order, the 3000-byte file is the one left out.
    QTest::newRow("the large one left out") << qint64(1600) << 2;
    QTest::newRow("no room") << qint64(0) << 0;
}

void TestReadAhead::asksWithinTheLimit()
{
    QFETCH(qint64, limit);
    QFETCH(int, asked);
    QCOMPARE(readAheadFolder(m_dir.path(), limit), asked);
}

void TestReadAhead::missingFolderAsksForNothing()
{
    QCOMPARE(readAheadFolder(m_dir.filePath("gone"), qint64(1) << 20), 0);
    QCOMPARE(readAheadFolder(QString(), qint64(1) << 20), 0);
}

QTEST_APPLESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
