/*
 * Checks how the global format choice is read and kept: a default-constructed chunk's built-in
 * values, the default-format file that Init reads or rewrites (with a broken one set aside as
 * ".bad"), and a profile's values as getConvertXMLInfo takes them. init() runs before each test,
 * resets g_itemChunk and deletes the default-format file, so no test sees another's choice. The
 * data-driven tests pair file bytes with the expected item and profile and with what happens to
 * the file. readFile and writeFile let each test compare exact bytes before and after.
 */
#include "../ResourceCopy.h"
#include "../Waits.h"

#include "QIAppUtil.h"
#include "files/DataFile.h"
#include "formats/GobelItemChunk.h"
#include "formats/ProfileFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QtTest>

// The current format choice: the default-format file and the reading of a
// profile's current values (its standard preset where it has none).
class TstFormatChoice : public QObject
{
    Q_OBJECT

private:
    ResourceCopy m_resources; // a profile is shipped by the test
    static QString resources() { return QIAppUtil::getResourcePath(); }
    // Creates any missing parent folders and truncates earlier content, so each row starts from
    // exactly its own bytes.
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // Returns empty bytes for a missing or unreadable file, so an absent ".bad" compares equal to
    // an empty expectation.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY(m_resources.isValid()); }

    // With the file removed, Init finds no file unless the test writes one.
    void init()
    {
        g_itemChunk.setDefaultinfo();
        g_itemChunk.m_convertinfo = Convertinfo();
        QFile::remove(GobelItemChunk::defaultXmlPath());
    }

    // A freshly constructed chunk, not the global one, holds the MP4 defaults, with selection off
    // and no profile values read.
    void builtInDefaults()
    {
        GobelItemChunk chunk;
        QCOMPARE(chunk.imagename, QString("MP4.png"));
        QCOMPARE(chunk.itemname, QString("MP4"));
        QCOMPARE(chunk.relevantfile, QString("MP4 Video.xml"));
        QVERIFY(!chunk.m_bEnableSelect);
        QVERIFY(chunk.m_convertinfo.V_Format.isEmpty());
    }

    // With no file present, Init writes the defaults as one item element under a "default" root.
    void initWithoutFileWritesDefaults()
    {
        g_itemChunk.Init();
        QDomDocument doc;
        QVERIFY(doc.setContent(readFile(GobelItemChunk::defaultXmlPath())));
        const QDomElement item = doc.documentElement().firstChildElement();
        QCOMPARE(doc.documentElement().tagName(), QString("default"));
        QCOMPARE(item.tagName(), QString("item"));
        QCOMPARE(item.attribute("imagename"), QString("MP4.png"));
        QCOMPARE(item.attribute("itemname"), QString("MP4"));
        QCOMPARE(item.attribute("relevantfile"), QString("MP4 Video.xml"));
    }

    // fileKept means the file is byte-identical after Init; setAside means its original bytes were
    // copied to ".bad". E.g. "other tag" has no item, yet the file stays as it was; "empty root"
    // gets rewritten without being set aside.
    void initReadsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("item") << QByteArray("<default><item imagename=\"AVI.png\" itemname=\"AVI\" "
                                            "relevantfile=\"AVI Video.xml\"/></default>")
                              << "AVI"
                              << "AVI Video.xml" << true << false;
        QTest::newRow("other tag") << QByteArray("<default><entry itemname=\"AVI\"/></default>") << "MP4"
                                   << "MP4 Video.xml" << true << false;
        QTest::newRow("empty root") << QByteArray("<default/>") << "MP4"
                                    << "MP4 Video.xml" << false << false;
        // A choice that would make every conversion fail falls back to the
        // built-in one; the person's file is kept aside.
        QTest::newRow("no itemname") << QByteArray("<default><item imagename=\"AVI.png\" "
                                                   "relevantfile=\"AVI Video.xml\"/></default>")
                                     << "MP4"
                                     << "MP4 Video.xml" << false << true;
        QTest::newRow("missing profile") << QByteArray("<default><item imagename=\"X.png\" itemname=\"X\" "
                                                       "relevantfile=\"No Such Profile.xml\"/></default>")
                                         << "MP4"
                                         << "MP4 Video.xml" << false << true;
        QTest::newRow("broken") << QByteArray("<default><item") << "MP4"
                                << "MP4 Video.xml" << false << true;
        // 30000 unclosed item tags inside the root must end like a broken file: built-in choice,
        // file rewritten, bytes set aside.
        QTest::newRow("deeply nested") << "<default>" + QByteArray("<item>").repeated(30000) + "</default>"
                                       << "MP4"
                                       << "MP4 Video.xml" << false << true;
    }

    void initReadsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, item);
        QFETCH(QString, profile);
        QFETCH(bool, fileKept);
        QFETCH(bool, setAside);
        const QString path = GobelItemChunk::defaultXmlPath();
        // Removes a ".bad" left by an earlier row, so the comparison sees only this row's copy.
        QFile::remove(path + ".bad");
        writeFile(path, content);
        g_itemChunk.Init();
        QCOMPARE(g_itemChunk.itemname, item);
        QCOMPARE(g_itemChunk.relevantfile, profile);
        const QByteArray after = readFile(path);
        QCOMPARE(after == content, fileKept);
        // A replaced file must hold the MP4 default choice.
        if (!fileKept)
            QVERIFY(after.contains("itemname=\"MP4\""));
        QCOMPARE(readFile(path + ".bad"), setAside ? content : QByteArray());
    }

    // The shipped default profile must give a complete H.264/AAC MP4 preset
    // whose values the settings dialog can offer.
    void shippedDefaultProfile()
    {
        g_itemChunk.getConvertXMLInfo();
        const Convertinfo& info = g_itemChunk.m_convertinfo;
        QVERIFY(info.isVideo);
        QCOMPARE(info.V_Encoder, QString("H264"));
        QCOMPARE(info.A_Encoder, QString("AAC"));
        QCOMPARE(info.V_Format, QString("MP4"));
        QCOMPARE(info.V_Extend, QString("mp4"));

        QDomDocument doc;
        QVERIFY(doc.setContent(readFile(GobelItemChunk::profilePath("MP4 Video.xml"))));
        const QDomElement root = doc.documentElement();
        // The first element must be ATTRIBUTE_VALUE, giving each key's offered values as a comma
        // list, and the first preset must follow it directly.
        const QDomElement lists = root.firstChildElement();
        QCOMPARE(lists.tagName(), QString("ATTRIBUTE_VALUE"));
        const QStringList keys{"V_Encoder", "V_Resolution", "V_FrameRate",  "V_BitRate",
                               "A_Encoder", "A_Channel",    "A_SampleRate", "A_BitRate"};
        const QStringList presets{"HIGH_QUALITY_VALUE", "STANDARD_QUALITY_VALUE", "SMALL_QUALITY_VALUE",
                                  "TEMP_QUALITY_VALUE"};
        QCOMPARE(lists.nextSiblingElement().tagName(), presets.at(0));
        for (const QString& preset : presets) {
            const QDomElement e = root.firstChildElement(preset);
            QVERIFY2(!e.isNull(), qPrintable(preset));
            // Each preset value must appear in its key's list, e.g. a list of "128,192" with a
            // preset of "160" fails.
            for (const QString& key : keys)
                QVERIFY2(lists.attribute(key).split(',').contains(e.attribute(key)),
                         qPrintable(preset + " " + key + "=" + e.attribute(key)));
        }
    }

    // Rows: only OnlyAudio exactly "Y" makes audio; of two standard presets the later wins; TEMP
    // values beat the standard ones. A broken file leaves bit rate and format as they were, while
    // a file with no preset still updates the format.
    void profileReading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("isVideo");
        QTest::addColumn<QString>("bitRate");
        QTest::addColumn<QString>("format");
        const QByteArray tail = "<VIDIO_FOMAT_INFO V_Format=\"MP3\" V_Extend=\"mp3\"/></P>";
        QTest::newRow("audio") << QByteArray("<P OnlyAudio=\"Y\"><STANDARD_QUALITY_VALUE A_BitRate=\"128\"/>")
                + tail << false << "128"
                               << "MP3";
        QTest::newRow("lower-case y is video")
            << QByteArray("<P OnlyAudio=\"y\"><STANDARD_QUALITY_VALUE A_BitRate=\"128\"/>") + tail << true
            << "128"
            << "MP3";
        QTest::newRow("later preset wins") << QByteArray("<P><STANDARD_QUALITY_VALUE A_BitRate=\"96\"/>"
                                                         "<STANDARD_QUALITY_VALUE A_BitRate=\"192\"/>")
                + tail << true << "192"
                                           << "MP3";
        QTest::newRow("current values over the standard ones")
            << QByteArray(
                   "<P><TEMP_QUALITY_VALUE A_BitRate=\"64\"/><STANDARD_QUALITY_VALUE A_BitRate=\"128\"/>")
                + tail
            << true << "64"
            << "MP3";
        // Broken or missing parts leave the previous values in place.
        QTest::newRow("broken") << QByteArray("<P><STANDARD") << false << "old"
                                << "OLD";
        QTest::newRow("no preset") << QByteArray("<P>") + tail << true << "old"
                                   << "MP3";
    }

    void profileReading()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, isVideo);
        QFETCH(QString, bitRate);
        QFETCH(QString, format);
        // Each row writes its own profile and points the choice at it; the "old", "OLD" and
        // "shown" markers show which fields the read left untouched, and F_Name must survive every
        // read.
        writeFile(GobelItemChunk::profilePath("Test Profile.xml"), content);
        g_itemChunk.relevantfile = "Test Profile.xml";
        g_itemChunk.m_convertinfo.A_BitRate = "old";
        g_itemChunk.m_convertinfo.V_Format = "OLD";
        g_itemChunk.m_convertinfo.F_Name = "shown";
        g_itemChunk.getConvertXMLInfo();
        QCOMPARE(g_itemChunk.m_convertinfo.isVideo, isVideo);
        QCOMPARE(g_itemChunk.m_convertinfo.A_BitRate, bitRate);
        QCOMPARE(g_itemChunk.m_convertinfo.V_Format, format);
        QCOMPARE(g_itemChunk.m_convertinfo.F_Name, QString("shown"));
    }

    // What a task's settings saved, and its rows show, is what a merge
    // switched on afterwards writes.
    void mergeTakesTheSavedValues()
    {
        const QString path = GobelItemChunk::profilePath("Saved Profile.xml");
        writeFile(path,
                  "<P><STANDARD_QUALITY_VALUE V_Resolution=\"1280*720\"/>"
                  "<TEMP_QUALITY_VALUE V_Resolution=\"1280*720\"/>"
                  "<VIDIO_FOMAT_INFO V_Format=\"MP4\" V_Extend=\"mp4\"/></P>");
        Convertinfo task;
        // The task's values are read from the TEMP preset, then the changed resolution is written
        // back as its current values.
        QVERIFY(ProfileFile::read(path, QStringLiteral("TEMP_QUALITY_VALUE"), task));
        task.V_Resolution = "640*480";
        QVERIFY(ProfileFile::writeCurrent(path, task));
        // Waits, up to the test's hang limit, for DataFile to report its changes, so the read
        // below sees the written file.
        QVERIFY(DataFile::waitForChanges(testwait::kHangMs));
        g_itemChunk.relevantfile = "Saved Profile.xml";
        g_itemChunk.getConvertXMLInfo();
        // The saved 640*480 must replace the 1280*720 that both presets held, with the format
        // still read.
        QCOMPARE(g_itemChunk.m_convertinfo.V_Resolution, QString("640*480"));
        QCOMPARE(g_itemChunk.m_convertinfo.V_Format, QString("MP4"));
    }

    // A valid profile is read first so the values are known; pointing at a missing profile must
    // then leave them unchanged.
    void missingProfileKeepsValues()
    {
        g_itemChunk.getConvertXMLInfo();
        const Convertinfo before = g_itemChunk.m_convertinfo;
        g_itemChunk.relevantfile = "No Such Profile.xml";
        g_itemChunk.getConvertXMLInfo();
        QCOMPARE(g_itemChunk.m_convertinfo.V_Format, before.V_Format);
        QCOMPARE(g_itemChunk.m_convertinfo.V_BitRate, before.V_BitRate);
    }
};

QTEST_GUILESS_MAIN(TstFormatChoice)
#include "tst_formatchoice.moc"
