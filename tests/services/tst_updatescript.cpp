/*
 * Runs the install script from the resource folder against throw-away bundles in a temporary
 * folder and checks three things: its exit code, the reason it prints, and what the target bundle
 * holds afterwards. install first builds an old bundle. It then builds a new tree under src whose
 * shape the row's image tag picks, packs it with tar, optionally spoils or removes the archive,
 * and runs the script with the archive, the bundle and the home folder. Every row expects either
 * all-new or all-old contents, nothing else beside the bundle, and the outside folder untouched.
 * refusesWhatIsNotABundle checks failure on a bad target and on no arguments.
 */
#include "QIAppUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The shipped install script, run on throw-away bundles.
class TestUpdateScript : public QObject
{
    Q_OBJECT

private:
    // Parent folders are made first. Returns false if opening fails or fewer than data.size()
    // bytes are written, so a short write fails the caller's QVERIFY. With executable set, only
    // the owner's execute bit is added to the file's existing permissions.
    static bool writeFile(const QString& path, const QByteArray& data, bool executable = false)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
        file.close();
        return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    // An unopenable or missing file gives an empty array, so it compares unequal to "old" or "new"
    // instead of failing here.
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Waits with no time limit. Returns -1 if the process did not finish or did not exit normally,
    // otherwise its exit code. When output is given, stdout and stderr are merged and captured
    // into it; otherwise stderr is passed through to the test's own stderr.
    static int run(const QString& program, const QStringList& args, const QString& dir = QString(),
                   QByteArray* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(output ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
        p.setWorkingDirectory(dir);
        p.start(program, args);
        const bool finished = p.waitForFinished(-1);
        if (output)
            *output = p.readAll();
        if (!finished || p.exitStatus() != QProcess::NormalExit)
            return -1;
        return p.exitCode();
    }
    // The reason the script gives the person: its last "update_script: " line.
    static QString reasonIn(const QByteArray& output)
    {
        // Later matching lines overwrite earlier ones, so only the last one counts. 15 is the
        // prefix's length: "update_script: bad" gives "bad". With no such line the result is
        // empty.
        QString reason;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("update_script: "))
                reason = QString::fromUtf8(line.mid(15));
        return reason;
    }

private slots:
    // Each row gives how the image is built, whether the install must succeed, and a prefix the
    // last reason must start with. The empty reason belongs only to the row that installs, where
    // install instead requires that no reason is printed.
    void install_data()
    {
        QTest::addColumn<QString>("image"); // how the image is made
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QString>("reason"); // the start of the reason given
        const QString archive = "the update is not a readable archive";
        const QString link = "the update holds a link (Lumivane.app/Contents/";
        const QString outside = "the update holds a name outside the bundle (";
        QTest::newRow("good bundle") << "good" << true << "";
        QTest::newRow("not an archive") << "garbage" << false << archive;
        // Cut inside its second header: tar reads one folder and stops.
        QTest::newRow("truncated archive") << "truncated" << false << "the update holds no bundle";
        QTest::newRow("two folders") << "two" << false
                                     << "the update does not hold exactly one bundle folder";
        QTest::newRow("no program") << "noprogram" << false << "the bundle in the update has no program";
        QTest::newRow("missing image") << "missing" << false << "the downloaded update is missing";
        // Links could lead the restart out of the bundle.
        QTest::newRow("program links outside") << "linkprogram" << false << link + "MacOS/Lumivane)";
        QTest::newRow("program folder links outside") << "linkfolder" << false << link + "MacOS)";
        QTest::newRow("hard link") << "hardlink" << false << link;
        QTest::newRow("pipe") << "fifo" << false
                              << "the update holds a device or other special file "
                                 "(Lumivane.app/Contents/Resources/pipe)";
        QTest::newRow("name through ..") << "dotdot" << false << outside + "Lumivane.app/../../evil)";
        QTest::newRow("name from the root") << "absolute" << false << outside + "/";
    }

    void install()
    {
        QFETCH(QString, image);
        QFETCH(bool, installs);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString apps = tmp.path() + "/apps";
        const QString bundle = apps + "/Lumivane.app";
        QVERIFY(writeFile(bundle + "/Contents/MacOS/Lumivane", "old", true));
        QVERIFY(writeFile(bundle + "/Contents/Resources/data.txt", "old data"));

        // The new version, packed as the download serves it.
        const QString src = tmp.path() + "/src";
        const QString outside = tmp.path() + "/outside";
        QVERIFY(writeFile(outside + "/Lumivane", "outside", true));
        const QString newMacOS = src + "/Lumivane.app/Contents/MacOS";
        // For linkfolder only Contents is created, so that MacOS itself can be made a link to the
        // outside folder; every other row gets a real MacOS folder.
        QVERIFY(QDir().mkpath(image == "linkfolder" ? QFileInfo(newMacOS).path() : newMacOS));
        if (image == "linkfolder")
            QVERIFY(QFile::link(outside, newMacOS));
        else if (image == "linkprogram")
            QVERIFY(QFile::link(outside + "/Lumivane", newMacOS + "/Lumivane"));
        else
            QVERIFY(writeFile(newMacOS + "/Lumivane", "new", image != "noprogram"));
        QVERIFY(writeFile(src + "/Lumivane.app/Contents/Resources/data.txt", "new data"));
        // Gives the new program a second hard-linked name inside Resources; ::link returns 0 on
        // success.
        if (image == "hardlink")
            QVERIFY(::link(QFile::encodeName(newMacOS + "/Lumivane").constData(),
                           QFile::encodeName(src + "/Lumivane.app/Contents/Resources/copy").constData())
                    == 0);
        // A named pipe with mode 0644 inside Resources, which the script must refuse as a special
        // file.
        if (image == "fifo")
            QCOMPARE(
                ::mkfifo(QFile::encodeName(src + "/Lumivane.app/Contents/Resources/pipe").constData(), 0644),
                0);
        if (image == "two")
            QVERIFY(writeFile(src + "/Other.app/Contents/MacOS/Other", "x", true));
        const QString tar = tmp.path() + "/image.tar";
        // -P stores the names exactly as given, ".." and "/" included.
        QStringList members{"-P", "Lumivane.app"};
        if (image == "two")
            members << "Other.app";
        // --transform renames the stored member evil so that its name climbs two levels above the
        // bundle folder; -P keeps that name as written.
        if (image == "dotdot") {
            QVERIFY(writeFile(src + "/evil", "evil"));
            members << "--transform=s,^evil$,Lumivane.app/../../evil,"
                    << "evil";
        }
        // The outside program is added by its full path, so its stored name starts at the root.
        if (image == "absolute")
            members << outside + "/Lumivane";
        // -C src makes every other stored name start at the bundle folder, as the download serves
        // it.
        QCOMPARE(run("tar", QStringList{"-cf", tar, "-C", src} + members), 0);
        if (image == "garbage")
            QVERIFY(writeFile(tar, QByteArray(20000, 'g')));
        // 700 bytes runs past the first 512-byte tar header block and ends inside the second, so
        // only the first entry can be read.
        if (image == "truncated") {
            const QByteArray whole = readFile(tar);
            QVERIFY(writeFile(tar, whole.left(700)));
        }
        if (image == "missing")
            QVERIFY(QFile::remove(tar));

        const QString script = QIAppUtil::getResourcePath() + "/update_script.sh";
        QVERIFY(QFileInfo(script).isFile());
        QByteArray output;
        // The script gets the archive, the bundle to replace and the home folder, and runs in the
        // temporary folder. Its merged output is kept both for reasonIn and for printing when the
        // check fails.
        const int code = run("/bin/sh", {script, tar, bundle, QDir::homePath()}, tmp.path(), &output);
        QCOMPARE(code == 0, installs);
        const QString given = reasonIn(output);
        // For the hard link row the prefix stops at Contents/, so the check holds whichever of the
        // two linked names the script reports.
        QVERIFY2(installs ? given.isEmpty() : given.startsWith(reason), output.constData());
        // The program and the data file must both be new or both be old; a half-replaced bundle
        // fails one of the two comparisons.
        const QByteArray expected = installs ? "new" : "old";
        QCOMPARE(readFile(bundle + "/Contents/MacOS/Lumivane"), expected);
        QCOMPARE(readFile(bundle + "/Contents/Resources/data.txt"), expected + " data");
        // Nothing left beside the bundle: no staging folder, no old copy.
        QCOMPARE(QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Lumivane.app"});
        // After any row, neither MacOS nor the program may be a link, and the outside program
        // keeps its content, so no link row can have redirected the install.
        QVERIFY(!QFileInfo(bundle + "/Contents/MacOS").isSymLink());
        QVERIFY(!QFileInfo(bundle + "/Contents/MacOS/Lumivane").isSymLink());
        QCOMPARE(readFile(outside + "/Lumivane"), QByteArray("outside"));
    }

    // The archive is a one-byte file and the target bundle does not exist. A second run passes
    // only the script and no arguments. Any non-zero result counts as refusal, including -1 from
    // an abnormal exit.
    void refusesWhatIsNotABundle()
    {
        QTemporaryDir tmp;
        QVERIFY(writeFile(tmp.path() + "/image.tar", "x"));
        const QString script = QIAppUtil::getResourcePath() + "/update_script.sh";
        QVERIFY(
            run("/bin/sh", {script, tmp.path() + "/image.tar", tmp.path() + "/nothing.app", QDir::homePath()})
            != 0);
        QVERIFY(run("/bin/sh", {script}) != 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateScript)
#include "tst_updatescript.moc"
