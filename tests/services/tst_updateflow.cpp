/*
 * Runs the update dialog end to end against a local HTTP test server and checks each outcome: the
 * version check, downloads with and without resume, checksum and size limits, redirects, TLS
 * failures, disk problems, the install script and the restart prompt. initTestCase builds a fixed
 * 300 KB random image and its SHA-256. It also writes a shell script that stands in for the
 * installer and records its arguments and the hash of the file it was given. Before each test,
 * init restores good server routes, a fresh ini file and empty cache and record folders; cleanup
 * then waits for the shared checker to go idle. A typical test opens a dialog, which starts a
 * check, changes one route or file, clicks buttons and reads the dialog's state, its labels and
 * the server's request log.
 */
#include "../Figures.h"
#include "../ResourceCopy.h"

#include "CSingleVersionStringUtil.h"
#include "CheckUpdateDialog.h"
#include "CommonDialog.h"
#include "QIAppUtil.h"
#include "TestHttpServer.h"
#include "update/CCheckUpdateInNetworktxt.h"
#include "update/ExeUpdateScriptThread.h"
#include "update/FirewareDownImpl.h"
#include "update/UpdateRestart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "../Waits.h"
#include <csignal>
#include <sys/resource.h>

// Registers the dialog's State enum so that it can serve as a column type in the data tables.
Q_DECLARE_METATYPE(CheckUpdateDialog::State)

namespace {
// What a row puts in the cache folder before the download.
enum Partial { NoPartial, Partial40, PartialFull, PartialOversize };

// Re-posts itself through a zero timer until the active modal widget is a CommonDialog, then runs
// act on it. The box opens in a nested event loop started by the click, so only work already
// queued can reach it, and re-posting keeps waiting across loop passes until the box is up.
void whenModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !qobject_cast<CommonDialog*>(modal)) {
            whenModal(act);
            return;
        }
        act(modal);
    });
}
} // namespace

// Answers TLS handshakes with a certificate nobody trusts.
class TlsServer : public QTcpServer
{
public:
    TlsServer(const QByteArray& cert, const QByteArray& key)
        : m_cert(cert, QSsl::Pem)
        , m_key(key, QSsl::Rsa, QSsl::Pem)
    {}
    int handshakes = 0;

protected:
    // Wraps each accepted descriptor in a QSslSocket owned by the server and starts the handshake
    // with the self-signed pair. handshakes counts the connections that got this far.
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        ++handshakes;
        socket->setLocalCertificate(m_cert);
        socket->setPrivateKey(m_key);
        // Each socket deletes itself once the client disconnects.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
};

// The update dialog driven end to end against a loopback server, with the
// test's own versionInfo.ini and a recording install script.
class TestUpdateFlow : public QObject
{
    Q_OBJECT

private:
    ResourceCopy m_resources; // the product information is rewritten
    std::unique_ptr<TestHttpServer> m_server;
    QTemporaryDir m_tmp;
    QByteArray m_image;
    QByteArray m_imageHash;
    // The single checker object, set once in initTestCase; tests set its cache folder and disk
    // reserve and read its stage.
    CCheckUpdateInNetworktxt* m_checker = nullptr;

    QString recordDir() const { return m_tmp.path() + "/record"; }
    QString cacheDir() const { return m_tmp.path() + "/cache"; }
    QString imagePath() const
    {
        return cacheDir() + "/"
            + CCheckUpdateInNetworktxt::imageFileName(
                   CSingleVersionStringUtil::GetLinkAddress(ADDR_PRODUCT_NAME), "3.2.3.0");
    }

    // A failed QVERIFY or QCOMPARE here returns only from this helper; the failure is still
    // recorded for the running test.
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        QCOMPARE(file.write(data), qint64(data.size()));
    }
    // Gives an empty array when the file cannot be opened, so a missing record reads as "the
    // script never ran".
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the product's ini: the version text address, release notes under base, and the image
    // and its checksum under imageBase, which defaults to base. untrustedCertificate uses a
    // different imageBase to put only the download behind TLS.
    void writeIni(const QByteArray& versionUrl, const QByteArray& base, QByteArray imageBase = QByteArray())
    {
        if (imageBase.isEmpty())
            imageBase = base;
        writeFile(QString::fromStdString(CSingleVersionStringUtil::GetIniFileName()),
                  "[Info]\nProduct Name=\"Media Converter\"\n[Link]\n"
                  "newVersion=\""
                      + versionUrl
                      + "\"\n"
                        "download=\""
                      + base
                      + "/notes.txt\"\n"
                        "download_zip=\""
                      + imageBase
                      + "/image.tar\"\n"
                        "download_sha256=\""
                      + imageBase + "/image.tar.sha256\"\n");
        // The map is cleared after each rewrite, since every row expects its new addresses to take
        // effect on the next check.
        CSingleVersionStringUtil::ClearLinkMap();
    }

    // The routes of a server that offers 3.2.3.0 and serves it correctly.
    void setGoodRoutes()
    {
        m_server->clearRoutes();
        m_server->setRoute("/latest.txt", {200, "3.2.3.0\r\n"});
        m_server->setRoute("/notes.txt", {200, "<3.2.3.0>\r\nFaster & smaller\r\n<3.2.2.0>\r\nOld\r\n"});
        m_server->setRoute("/image.tar", {200, m_image});
        // The checksum answer follows the sha256sum layout: hex digest, two spaces, then a file
        // name.
        m_server->setRoute("/image.tar.sha256", {200, m_imageHash + "  MediaConverter.tar\n"});
    }

    // The dialog has no parent. Showing it starts a check, which is why tests can read the
    // Checking state as soon as this returns.
    std::unique_ptr<CheckUpdateDialog> openDialog()
    {
        std::unique_ptr<CheckUpdateDialog> dlg(new CheckUpdateDialog(nullptr));
        dlg->show();
        return dlg;
    }

    // Waits for the checker to go quiet (a test must not leave a download
    // running into the next one).
    void waitIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_checker->stage() != UpdateStage::Downloading
                                     && m_checker->stage() != UpdateStage::Installing
                                     && m_checker->stage() != UpdateStage::Checking,
                                 testwait::kHangMs);
        m_checker->clearFinishedInstall();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_resources.isValid());
        QVERIFY(m_tmp.isValid());
        QVERIFY(QDir().mkpath(recordDir()));
        m_server.reset(new TestHttpServer);
        QVERIFY(m_server->port() != 0);

        // A fixed seed gives the same image on every run, and so the same hash and the same
        // partial sizes.
        QRandomGenerator gen(17);
        m_image.resize(300 * 1024);
        for (char& c : m_image)
            c = char(gen.bounded(256));
        m_imageHash = QCryptographicHash::hash(m_image, QCryptographicHash::Sha256).toHex();

        // A recording stand-in for the install script.
        const QString script = ExeUpdateScriptThread::scriptPath();
        writeFile(script,
                  "#!/bin/sh\n"
                  "rec='"
                      + recordDir().toUtf8()
                      + "'\n"
                        "printf '%s\\n' \"$0\" \"$@\" > \"$rec/args\"\n"
                        "sha256sum \"$1\" | cut -d' ' -f1 > \"$rec/sha\"\n"
                        "cat \"$rec/say\" 2>/dev/null\n"
                        "exit $(cat \"$rec/exit\" 2>/dev/null || echo 0)\n");

        m_checker = static_cast<CCheckUpdateInNetworktxt*>(CreateCheckUpdateObj());
        // Two calls must return the same object, so the checker set up here is the one the dialogs
        // drive.
        QCOMPARE(static_cast<ICheckUpdateOpr*>(m_checker), CreateCheckUpdateObj());
        m_checker->setCacheFolder(cacheDir());
    }

    void init()
    {
        setGoodRoutes();
        writeIni(m_server->url("/latest.txt"), m_server->url(""));
        m_server->clearRequests();
        QDir(cacheDir()).removeRecursively();
        QDir(recordDir()).removeRecursively();
        // Undoes the huge reserve that the no-space row sets.
        m_checker->setDiskReserve(FirewareDownImpl::kDiskReserve);
        QVERIFY(QDir().mkpath(recordDir()));
    }

    void cleanup() { waitIdle(); }

    // Columns: the body of the version text, a keyword naming the one change to the good server,
    // which partial file to plant, the final dialog state, and a piece of the final message (empty
    // means the message is not checked).
    void flows_data()
    {
        QTest::addColumn<QByteArray>("latest"); // body of the latest-version text
        QTest::addColumn<QString>("change"); // what differs from a good server
        QTest::addColumn<int>("partial");
        QTest::addColumn<CheckUpdateDialog::State>("end");
        QTest::addColumn<QString>("text"); // part of the final message
        using S = CheckUpdateDialog::State;
        const QString latest = "You have the latest version. No newer version is available at this time.";
        const QString unreachable = "could not be reached";
        QTest::newRow("equal version")
            << QByteArray("3.2.2.0") << "" << int(NoPartial) << S::NoUpdate << latest;
        QTest::newRow("older version")
            << QByteArray("3.2.1.9") << "" << int(NoPartial) << S::NoUpdate << latest;
        // A trailing CR LF after the version must be accepted.
        QTest::newRow("newer, installed")
            << QByteArray("3.2.3.0\r\n") << "" << int(NoPartial) << S::Completed << "";
        QTest::newRow("resume from 40 %")
            << QByteArray("3.2.3.0") << "" << int(Partial40) << S::Completed << "";
        QTest::newRow("complete on disk")
            << QByteArray("3.2.3.0") << "" << int(PartialFull) << S::Completed << "";
        // A file larger than the image cannot be a prefix of it, so the download starts over and
        // still completes.
        QTest::newRow("oversize partial restarts")
            << QByteArray("3.2.3.0") << "" << int(PartialOversize) << S::Completed << "";
        // The server ignores Range and sends the whole file with 200, so the client has to fetch
        // it again from the start.
        QTest::newRow("ignored range restarts")
            << QByteArray("3.2.3.0") << "norange" << int(Partial40) << S::Completed << "";
        QTest::newRow("wrong hash") << QByteArray("3.2.3.0") << "badhash" << int(NoPartial) << S::Failed
                                    << "does not match its published checksum";
        QTest::newRow("404 image") << QByteArray("3.2.3.0") << "image404" << int(NoPartial) << S::Failed
                                   << "HTTP 404";
        QTest::newRow("404 image after partial")
            << QByteArray("3.2.3.0") << "image404" << int(Partial40) << S::Failed << "HTTP 404";
        QTest::newRow("404 checksum") << QByteArray("3.2.3.0") << "hash404" << int(NoPartial) << S::Failed
                                      << "checksum of the update could not be loaded";
        QTest::newRow("empty image") << QByteArray("3.2.3.0") << "empty" << int(NoPartial) << S::Failed
                                     << "empty";
        QTest::newRow("longer than announced")
            << QByteArray("3.2.3.0") << "long" << int(NoPartial) << S::Failed << "more data than announced";
        QTest::newRow("dropped connection")
            << QByteArray("3.2.3.0") << "drop" << int(NoPartial) << S::Failed << "interrupted";
        // A version wrapped in HTML is rejected rather than searched for a number.
        QTest::newRow("bad version text") << QByteArray("<html>3.2.3.0</html>") << "" << int(NoPartial)
                                          << S::Failed << "did not answer with a version number";
        QTest::newRow("version 404") << QByteArray("3.2.3.0") << "version404" << int(NoPartial) << S::Failed
                                     << "HTTP 404";
        QTest::newRow("notes 404") << QByteArray("3.2.3.0") << "notes404" << int(NoPartial) << S::Failed
                                   << "release notes";
        QTest::newRow("script exits 1") << QByteArray("3.2.3.0") << "script1" << int(NoPartial) << S::Failed
                                        << "install script failed with code 1";
        QTest::newRow("script says why")
            << QByteArray("3.2.3.0") << "scriptWhy" << int(NoPartial) << S::Failed
            << "The update could not be installed because the update holds a link (A.app/x). "
               "The installed version is unchanged.";
        QTest::newRow("server down") << QByteArray("3.2.3.0") << "down" << int(NoPartial) << S::Failed
                                     << unreachable;
        QTest::newRow("plain http address") << QByteArray("3.2.3.0") << "http" << int(NoPartial) << S::Failed
                                            << "not a secure (https) address";
        // What failed is said in words: never "unreachable" for an answer
        // that came, never a bare status for a redirect.
        const QString notFollowed = "not secure (https), so it was not followed";
        QTest::newRow("version redirect to http")
            << QByteArray("3.2.3.0") << "versionToHttp" << int(NoPartial) << S::Failed << notFollowed;
        QTest::newRow("version redirect loop") << QByteArray("3.2.3.0") << "versionLoop" << int(NoPartial)
                                               << S::Failed << "too many times (a redirect loop)";
        QTest::newRow("image redirect to http")
            << QByteArray("3.2.3.0") << "imageToHttp" << int(NoPartial) << S::Failed << notFollowed;
        QTest::newRow("endless checksum") << QByteArray("3.2.3.0") << "endlessHash" << int(NoPartial)
                                          << S::Failed << "checksum answer is too long";
        QTest::newRow("huge image announced")
            << QByteArray("3.2.3.0") << "huge" << int(Partial40) << S::Failed << "larger than 2048 MB";
        QTest::newRow("endless image body") << QByteArray("3.2.3.0") << "endlessImage" << int(NoPartial)
                                            << S::Failed << "more data than announced";
        // The reserve is counted in, and said to be.
        const QString reserveMB = QString::number((qint64(1) << 60) >> 20);
        QTest::newRow("no free space") << QByteArray("3.2.3.0") << "noRoom" << int(Partial40) << S::Failed
                                       << "not enough free disk space for the update (" + reserveMB
                + " MB are needed, including " + reserveMB + " MB kept free for the system).";
        QTest::newRow("disk refuses writes") << QByteArray("3.2.3.0") << "writeFails" << int(NoPartial)
                                             << S::Failed << "could not be written to disk";
    }

    void flows()
    {
        QFETCH(QByteArray, latest);
        QFETCH(QString, change);
        QFETCH(int, partial);
        QFETCH(CheckUpdateDialog::State, end);
        QFETCH(QString, text);

        // Each row changes at most one thing about the good setup; only the block matching the
        // row's keyword runs.
        m_server->setRoute("/latest.txt", {200, latest});
        if (change == "norange")
            m_server->setRoute("/image.tar", {200, m_image, false});
        if (change == "badhash")
            m_server->setRoute("/image.tar.sha256", {200, QByteArray(64, 'a')});
        if (change == "image404")
            m_server->setRoute("/image.tar", {404, "<html>No such file</html>"});
        if (change == "hash404")
            m_server->setRoute("/image.tar.sha256", {404, "<html>No such file</html>"});
        if (change == "empty")
            m_server->setRoute("/image.tar", {200, QByteArray()});
        // Announces half the image's length but sends all of it.
        if (change == "long") {
            TestHttpServer::Route route{200, m_image};
            route.headLength = m_image.size() / 2;
            m_server->setRoute("/image.tar", route);
        }
        // The fourth field makes the server drop the connection partway through.
        if (change == "drop")
            m_server->setRoute("/image.tar", {200, m_image, true, true});
        if (change == "version404")
            m_server->setRoute("/latest.txt", {404, "<html>3.2.3.0</html>"});
        if (change == "notes404")
            m_server->setRoute("/notes.txt", {404, "<html>gone</html>"});
        if (change == "script1" || change == "scriptWhy")
            writeFile(recordDir() + "/exit", "1");
        if (change == "scriptWhy")
            writeFile(
                recordDir() + "/say",
                "tar: early noise\nupdate_script: the update holds a link (A.app/x)\ntar: late noise\n");
        // Takes a free port and then closes the listener, so connections to that address are
        // refused.
        if (change == "down") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            const QByteArray base = "http://127.0.0.1:" + QByteArray::number(closed.serverPort());
            closed.close();
            writeIni(base + "/latest.txt", base);
        }
        // A plain http address fails before any request is sent, which is why the dialog never
        // shows Checking for this row.
        if (change == "http")
            writeIni("http://www.lumivane.example/latest.txt", "http://www.lumivane.example");
        TestHttpServer::Route redirect{302, "moved"};
        if (change == "versionToHttp" || change == "imageToHttp") {
            redirect.location = "http://www.lumivane.example/elsewhere";
            m_server->setRoute(change == "versionToHttp" ? "/latest.txt" : "/image.tar", redirect);
        }
        // Redirects the version address to itself, so the client must stop after a limited number
        // of hops.
        if (change == "versionLoop") {
            redirect.location = m_server->url("/latest.txt");
            m_server->setRoute("/latest.txt", redirect);
        }
        TestHttpServer::Route endless{200, QByteArray()};
        endless.endless = true;
        if (change == "endlessHash")
            m_server->setRoute("/image.tar.sha256", endless);
        // An endless body whose announced length equals the image size, so more arrives than was
        // announced.
        if (change == "endlessImage") {
            endless.headLength = m_image.size();
            m_server->setRoute("/image.tar", endless);
        }
        // Announces 50 GiB (50 << 30 bytes), above the 2048 MB limit, while sending the real
        // image.
        if (change == "huge") {
            TestHttpServer::Route route{200, m_image};
            route.headLength = qint64(50) << 30;
            m_server->setRoute("/image.tar", route);
        }
        if (change == "noRoom")
            m_checker->setDiskReserve(qint64(1) << 60);
        // The file-size limit makes the image's writes fail past 100 KB.
        struct rlimit oldLimit;
        // The limit is read for every row, and the guard restores it on any exit, including a
        // failed QCOMPARE that returns early.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        auto restoreLimit = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &oldLimit); });

        // 40 % of 307200 bytes is 122880. The Partial40 file holds that many bytes, and a resumed
        // GET must ask for "bytes=122880-".
        const qint64 cut = m_image.size() * 40 / 100;
        if (partial != NoPartial) {
            QVERIFY(QDir().mkpath(cacheDir()));
            if (partial == Partial40)
                writeFile(imagePath(), m_image.left(int(cut)));
            if (partial == PartialFull)
                writeFile(imagePath(), m_image);
            if (partial == PartialOversize)
                writeFile(imagePath(), QByteArray(m_image.size() + 1000, 'x'));
        }

        // Set only after any partial file has been written, since the Partial40 file alone (122880
        // bytes) is above the 102400-byte limit. SIGXFSZ is ignored so that going past the limit
        // makes the write fail instead of killing the test process.
        if (change == "writeFails") {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = oldLimit;
            small.rlim_cur = 100 * 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }

        auto dlg = openDialog();
        // An address that is not used fails at once; any other starts a check.
        if (change != "http") {
            QCOMPARE(dlg->state(), CheckUpdateDialog::State::Checking);
            QCOMPARE(dlg->m_labNewVersionInfo->text(), QString("Checking for update now, please wait..."));
        }
        QTRY_VERIFY_WITH_TIMEOUT(dlg->state() != CheckUpdateDialog::State::Checking, testwait::kHangMs);
        // Only a found update goes on to a download; every other row ends with the check.
        const bool found = dlg->state() == CheckUpdateDialog::State::UpdateFound;
        if (found) {
            QCOMPARE(dlg->m_labNewVersionTiltle->text(), QString("What's New? - Version 3.2.3.0"));
            // The notes show only the entries for the new version, numbered, with & escaped for
            // the label's rich text.
            QVERIFY(dlg->m_labNewVersionInfo->text().contains("1. Faster &amp; smaller<br/>"));
            QVERIFY(!dlg->m_labNewVersionInfo->text().contains("Old"));
            QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dlg->state() == CheckUpdateDialog::State::Completed
                                         || dlg->state() == CheckUpdateDialog::State::Failed,
                                     testwait::kHangMs);
        }
        QCOMPARE(dlg->state(), end);
        if (!text.isEmpty())
            QVERIFY2(dlg->m_labNewVersionInfo->text().contains(text),
                     qPrintable(dlg->m_labNewVersionInfo->text()));

        const QStringList args =
            QString::fromUtf8(readFile(recordDir() + "/args")).split('\n', Qt::SkipEmptyParts);
        const bool scriptRan = !args.isEmpty();
        // The script runs for every row that completes and for the two script rows, and for no
        // other row.
        QCOMPARE(scriptRan, end == CheckUpdateDialog::State::Completed || change.startsWith("script"));
        if (scriptRan) {
            QCOMPARE(
                args,
                ExeUpdateScriptThread::scriptArguments(ExeUpdateScriptThread::scriptPath(), imagePath()));
            QCOMPARE(readFile(recordDir() + "/sha").trimmed(), m_imageHash);
            // After the script has run, the downloaded image is gone, whatever the script's exit
            // code was.
            QVERIFY(!QFile::exists(imagePath()));
        }

        if (end == CheckUpdateDialog::State::Completed) {
            QCOMPARE(dlg->m_widButtons->isVisible(), true);
            QCOMPARE(dlg->m_widProgress->isVisible(), false);
            QVERIFY(dlg->m_btnUpdateCompleted->isVisible());
            QVERIFY(!dlg->m_btnUpdate->isVisible());
            QCOMPARE(dlg->m_pgrDownload->value(), 100);
            QCOMPARE(dlg->m_labDownloadPercent->text(), QString("100 %"));
        }
        if (end == CheckUpdateDialog::State::Failed) {
            QCOMPARE(dlg->m_btnUpdate->isVisible(), true);
            QVERIFY(dlg->m_widButtons->isVisible());
            QVERIFY(!dlg->m_widProgress->isVisible());
            // Whatever stays behind is a true prefix of the image, never an
            // error page or a stray tail.
            const QByteArray left = readFile(imagePath());
            QVERIFY(m_image.startsWith(left));
            QVERIFY(left.size() < m_image.size());
            // A download said to be deleted is gone.
            if (dlg->m_labNewVersionInfo->text().contains("deleted"))
                QVERIFY(!QFile::exists(imagePath()));
            // The heading names the step that failed.
            const QString heading = !found    ? "The check for updates did not succeed"
                : change.startsWith("script") ? "The update did not succeed"
                                              : "The download did not succeed";
            QCOMPARE(dlg->m_labNewVersionTiltle->text(), heading);
        }

        // For a resumed row, the first image GET asks for the bytes after the 40 % prefix; with
        // norange a second GET then fetches the whole file.
        const auto gets = m_server->requests("GET", "/image.tar");
        if (partial == Partial40 && end == CheckUpdateDialog::State::Completed) {
            QCOMPARE(gets.value(0).header("Range"), "bytes=" + QByteArray::number(cut) + "-");
            if (change == "norange")
                QCOMPARE(gets.size(), 2); // once ignored, then fetched whole
        }
        // A complete file already on disk is installed without any image request.
        if (partial == PartialFull)
            QVERIFY(gets.isEmpty());
    }

    void requestHeaders()
    {
        // An offer equal to the installed version, so the version text is the only request.
        m_server->setRoute("/latest.txt", {200, "3.2.2.0"});
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::NoUpdate, testwait::kHangMs);
        const auto requests = m_server->requests("GET", "/latest.txt");
        QCOMPARE(requests.size(), 1);
        const TestHttpServer::Request& r = requests.first();
        // The agent is checked by its prefix; the other headers must match exactly.
        QVERIFY(r.header("User-Agent").startsWith("Mozilla/5.0"));
        QCOMPARE(r.header("Accept"),
                 QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(r.header("Accept-Language"), QByteArray("zh-cn,zh;q=0.5"));
        QCOMPARE(r.header("Accept-Charset"), QByteArray("utf-8;q=0.7,*;q=0.7"));
        // The network layer's own offer, which it can decode, not a raw one.
        QVERIFY(r.header("Accept-Encoding") != "deflate");
    }

    // A second "Check for Update" during a download shows that download
    // and starts neither a check nor a second download.
    void secondCheckShowsTheDownload()
    {
        // The route's extra fields keep the transfer running long enough for the first dialog to
        // close partway through.
        m_server->setRoute("/image.tar", {200, m_image, true, false, 40, 16 * 1024});
        auto first = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), CheckUpdateDialog::State::UpdateFound, testwait::kHangMs);
        QTest::mouseClick(first->m_btnUpdate, Qt::LeftButton);
        QCOMPARE(first->state(), CheckUpdateDialog::State::Downloading);
        QVERIFY(first->m_widProgress->isVisible());
        QVERIFY(!first->m_widButtons->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(first->m_pgrDownload->value() > 0, testwait::kHangMs);
        first.reset(); // closing the dialog leaves the download running

        // Counted before the second dialog opens, so that any new check would show up in the log.
        const int checks = m_server->requests("GET", "/latest.txt").size();
        auto second = openDialog();
        // The second dialog opens straight into the running download instead of starting a check.
        QCOMPARE(second->state(), CheckUpdateDialog::State::Downloading);
        QVERIFY(second->m_widProgress->isVisible());
        QCOMPARE(second->m_labNewVersionTiltle->text(), QString("What's New? - Version 3.2.3.0"));
        QTest::mouseClick(second->m_btnUpdate, Qt::LeftButton); // hidden: nothing may start
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), CheckUpdateDialog::State::Completed, testwait::kHangMs);
        QCOMPARE(m_server->requests("GET", "/latest.txt").size(), checks);
        // One image GET in all: the click on the hidden button did not start a second transfer.
        QCOMPARE(m_server->requests("GET", "/image.tar").size(), 1);
        QCOMPARE(readFile(recordDir() + "/sha").trimmed(), m_imageHash);
    }

    // Stop ends a download under way and deletes what it wrote; the longest
    // event-loop stall meanwhile goes to the benchmark.
    void stopDeletesPartial()
    {
        m_server->setRoute("/image.tar", {200, m_image, true, false, 40, 16 * 1024});
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::UpdateFound, testwait::kHangMs);
        // A 5 ms timer keeps the longest gap between its ticks, which is the longest time the
        // event loop was blocked during the download and the stop.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            longest = qMax(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        tick.start(5);
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        QVERIFY(dlg->m_btnStop->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(dlg->m_pgrDownload->value() >= 10, testwait::kHangMs);
        QVERIFY(QFileInfo(imagePath()).size() > 0);
        QTest::mouseClick(dlg->m_btnStop, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::Failed, testwait::kHangMs);
        tick.stop();
        // The stall is reported as a named figure in milliseconds, with 500 passed as the last
        // argument.
        figures::report("update.download_longest_stall", double(longest), "ms", 500);
        QCOMPARE(dlg->m_labNewVersionTiltle->text(), QString("The download was stopped"));
        QVERIFY(dlg->m_labNewVersionInfo->text().contains("stopped"));
        // Stopping deletes the partial file, returns the checker to Idle and never runs the
        // script.
        QVERIFY(!QFile::exists(imagePath()));
        QCOMPARE(m_checker->stage(), UpdateStage::Idle);
        QVERIFY(readFile(recordDir() + "/args").isEmpty());
    }

    void untrustedCertificate_data()
    {
        QTest::addColumn<bool>("download"); // the check or the download meets it
        QTest::newRow("check") << false;
        QTest::newRow("download") << true;
    }
    // A server whose certificate is not trusted gives nothing, for the
    // check and the download alike.
    void untrustedCertificate()
    {
        QFETCH(bool, download);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support in this Qt");
        const QString key = m_tmp.path() + "/key.pem";
        const QString cert = m_tmp.path() + "/cert.pem";
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                       "1", "-subj", "/CN=127.0.0.1"});
        if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a test certificate here");
        TlsServer tls(readFile(cert), readFile(key));
        QVERIFY(tls.listen(QHostAddress::LocalHost, 0));
        const QByteArray https = "https://127.0.0.1:" + QByteArray::number(tls.serverPort());
        // The download row keeps the check on the plain test server and puts only the image and
        // its checksum behind TLS; the check row puts everything there.
        if (download)
            writeIni(m_server->url("/latest.txt"), m_server->url(""), https);
        else
            writeIni(https + "/latest.txt", https);

        auto dlg = openDialog();
        QTRY_VERIFY_WITH_TIMEOUT(dlg->state() != CheckUpdateDialog::State::Checking, testwait::kHangMs);
        if (download) {
            QCOMPARE(dlg->state(), CheckUpdateDialog::State::UpdateFound);
            QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::Failed, testwait::kHangMs);
        QVERIFY2(dlg->m_labNewVersionInfo->text().contains("certificate could not be verified"),
                 qPrintable(dlg->m_labNewVersionInfo->text()));
        // At least one handshake shows that the client did connect, so the failure came from the
        // certificate check.
        QVERIFY(tls.handshakes > 0);
        QVERIFY(!QFile::exists(imagePath()));
    }

    void retryChecksAgain()
    {
        m_server->setRoute("/latest.txt", {200, "not a version"});
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::Failed, testwait::kHangMs);
        QVERIFY(dlg->m_btnCancel->isVisible());
        m_server->setRoute("/latest.txt", {200, "3.2.2.0"});
        // After a failed check, the update button acts as Retry and starts a new check at once.
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        QCOMPARE(dlg->state(), CheckUpdateDialog::State::Checking);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::NoUpdate, testwait::kHangMs);
        QCOMPARE(m_server->requests("GET", "/latest.txt").size(), 2);
        QVERIFY(dlg->isVisible());
        // After a "no update" result, the same button closes the dialog.
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton); // "OK" closes
        QVERIFY(!dlg->isVisible());
    }

    // Three failed host look-ups while a request runs end the check.
    void lostNetworkFails()
    {
        // The version body arrives slowly enough that the check is still running while host
        // look-up results are fed in.
        m_server->setRoute("/latest.txt", {200, QByteArray(64, '3'), true, false, 2000, 1});
        auto dlg = openDialog();
        QCOMPARE(m_checker->stage(), UpdateStage::Checking);
        QHostInfo failed;
        failed.setError(QHostInfo::HostNotFound);
        m_checker->onLookUpHost(failed);
        QHostInfo ok;
        // A successful look-up between failures does not reset the count; the third failure still
        // ends the check.
        m_checker->onLookUpHost(ok);
        m_checker->onLookUpHost(failed);
        QCOMPARE(dlg->state(), CheckUpdateDialog::State::Checking);
        m_checker->onLookUpHost(failed);
        QCOMPARE(dlg->state(), CheckUpdateDialog::State::Failed);
        QVERIFY(dlg->m_labNewVersionInfo->text().contains("could not be reached"));
        QCOMPARE(m_checker->stage(), UpdateStage::Idle);
    }

    // Losing the network during a download ends it with a failure; Retry
    // checks again and the download goes on from what is on disk.
    void lostNetworkDuringDownloadResumes()
    {
        m_server->setRoute("/image.tar", {200, m_image, true, false, 40, 16 * 1024});
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::UpdateFound, testwait::kHangMs);
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dlg->m_pgrDownload->value() >= 10, testwait::kHangMs);
        // Simulates losing the connection while the transfer is running.
        m_checker->onConnectInternetError();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::Failed, testwait::kHangMs);
        QVERIFY(dlg->m_labNewVersionInfo->text().contains("could not be reached"));
        const QByteArray kept = readFile(imagePath());
        QVERIFY(!kept.isEmpty());
        QVERIFY(m_image.startsWith(kept));

        // The retry is served in full at normal speed.
        m_server->setRoute("/image.tar", {200, m_image});
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton); // Retry
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::UpdateFound, testwait::kHangMs);
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::Completed, testwait::kHangMs);
        const auto gets = m_server->requests("GET", "/image.tar");
        QCOMPARE(gets.size(), 2);
        // The second GET resumes at exactly the number of bytes kept on disk.
        QCOMPARE(gets.last().header("Range"), "bytes=" + QByteArray::number(kept.size()) + "-");
        QCOMPARE(readFile(recordDir() + "/sha").trimmed(), m_imageHash);
    }

    void progressDisplay_data()
    {
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("installing");
        // The percentage is done*100/total, cut down to a whole number, and 0 when total is 0: 1/3
        // → 33 and 996/1000 → 99. A finished download shows 99 with the installing status until
        // onEnd sets 100. The last row needs 50 without overflow, because 2^62 * 100 in 64 bits
        // wraps to 0.
        QTest::newRow("nothing yet") << 0ull << 0ull << 0 << false;
        QTest::newRow("a third") << 1ull << 3ull << 33 << false;
        QTest::newRow("99.6 %") << 996ull << 1000ull << 99 << false;
        QTest::newRow("all") << 1000ull << 1000ull << 99 << true;
        QTest::newRow("huge") << (1ull << 62) << (1ull << 63) << 50 << false;
    }
    void progressDisplay()
    {
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        QFETCH(int, shown);
        QFETCH(bool, installing);
        m_server->setRoute("/latest.txt", {200, "3.2.2.0"});
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::NoUpdate, testwait::kHangMs);
        // The real check finishes first; then begin, progress and end are called directly.
        dlg->onBegin();
        dlg->onProgress(done, total);
        QCOMPARE(dlg->m_pgrDownload->value(), shown);
        QCOMPARE(dlg->m_labDownloadPercent->text(), QString("%1 %").arg(shown));
        QCOMPARE(dlg->m_labStatus->text().startsWith("Installing the latest version of Media Converter"),
                 installing);
        dlg->onEnd();
        QCOMPARE(dlg->m_pgrDownload->value(), 100);
        QVERIFY(!dlg->m_widProgress->isVisible());
    }

    void restart_data()
    {
        QTest::addColumn<bool>("converting");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("idle") << false << 0 << true;
        QTest::newRow("converting, confirmed") << true << int(QMessageBox::Ok) << true;
        QTest::newRow("converting, declined") << true << int(QMessageBox::Cancel) << false;
    }
    // OK after an install closes the program the normal way and starts only
    // its own executable; while conversions run it asks first.
    void restart()
    {
        QFETCH(bool, converting);
        QFETCH(int, answer);
        QFETCH(bool, restarts);
        m_server->setRoute("/latest.txt", {200, "3.2.2.0"});
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::NoUpdate, testwait::kHangMs);
        // Reports an update and its end to reach Completed without a real download.
        dlg->onHaveUpdate(true, "3.2.3.0", QString());
        dlg->onEnd();
        QCOMPARE(dlg->state(), CheckUpdateDialog::State::Completed);
        int closed = 0;
        bool asked = false;
        // Replaces the conversion query and the close action, so nothing really shuts down and the
        // test can count the closes.
        dlg->setConversionQuery([converting] { return converting; });
        dlg->setCloseApplication([&closed] { ++closed; });
        if (converting)
            whenModal([&](QWidget* box) {
                asked = true;
                static_cast<QDialog*>(box)->done(answer);
            });
        QTest::mouseClick(dlg->m_btnUpdateCompleted, Qt::LeftButton);
        QCOMPARE(asked, converting);
        QTRY_COMPARE_WITH_TIMEOUT(closed, restarts ? 1 : 0, testwait::kHangMs);
        QCOMPARE(UpdateRestart::isRequested(), restarts);
        QCOMPARE(dlg->isVisible(), !restarts);
        // In every row the restart target is this test's own executable.
        QCOMPARE(UpdateRestart::program(), QCoreApplication::applicationFilePath());
        if (!restarts) {
            // Declined: it says when the update takes effect, and OK now
            // only closes, without asking again.
            QCOMPARE(
                dlg->m_labNewVersionTiltle->text(),
                QString(
                    "Version 3.2.3.0 is installed. It will be used the next time Media Converter starts."));
            asked = false;
            QTest::mouseClick(dlg->m_btnUpdateCompleted, Qt::LeftButton);
            QVERIFY(!asked);
            QVERIFY(!dlg->isVisible());
            QCOMPARE(closed, 0);
            QVERIFY(!UpdateRestart::isRequested());
        }
        // Resets the restart request so it cannot carry over past this test.
        UpdateRestart::cancel();
    }

    void privateCacheFolder()
    {
        auto dlg = openDialog();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::UpdateFound, testwait::kHangMs);
        // A link planted where the folder goes is refused, not followed.
        QVERIFY(QDir().mkpath(m_tmp.path() + "/elsewhere"));
        QVERIFY(QFile::link(m_tmp.path() + "/elsewhere", cacheDir()));
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        // The refusal comes at once on the click, before any request is sent.
        QCOMPARE(dlg->state(), CheckUpdateDialog::State::Failed);
        QVERIFY(dlg->m_labNewVersionInfo->text().contains("could not be stored"));
        // Nothing was written through the planted link.
        QVERIFY(QDir(m_tmp.path() + "/elsewhere").isEmpty());
        QVERIFY(QFile::remove(cacheDir()));

        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton); // Retry
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::UpdateFound, testwait::kHangMs);
        QTest::mouseClick(dlg->m_btnUpdate, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->state(), CheckUpdateDialog::State::Completed, testwait::kHangMs);
        // After a successful run, the cache folder grants no permissions to group or others.
        QCOMPARE(QFileInfo(cacheDir()).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
    }
};

// QTEST_MAIN creates the application object the dialogs need and runs the private slots, with init
// and cleanup around each one.
QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
