// A conversion task's record without a window: the trimmed length, facts
// and a format turned into target values, the values its engine
// configuration is made from (its own target and a merge target), a source
// changed on disk and its facts taken again, and its job against the
// recording engine: an open that is delivered and one that
// is let go of.
#include "QIAppUtil.h"
#include "clips/ConfigMapping.h"
#include "clips/SourceProbe.h"
#include "formats/ProfileFile.h"
#include "queue/ConvertJob.h"
#include "queue/ConvertTask.h"

#include "TestFormats.h"

#include <orvalta_fake_control.h>

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(uint64_t)

namespace {

SourceFacts facts1080(const QString& path = QStringLiteral("/media/clip.mov"))
{
    SourceFacts facts;
    facts.path = path;
    facts.name = QFileInfo(path).fileName();
    facts.suffix = QStringLiteral("mov");
    facts.bytes = 2048;
    facts.duration = 10000000;
    facts.width = 1920;
    facts.height = 1080;
    facts.frameRate = 25000;
    facts.videoBitRate = 4000000;
    facts.sampleRate = 44100;
    facts.channels = 2;
    facts.audioBitRate = 192000;
    facts.program = 0;
    facts.audioCount = 1;
    facts.subtitleCount = 2;
    return facts;
}

} // namespace

class TestConvertTask : public QObject
{
    Q_OBJECT

private slots:
    void init() { orvfake::reset(); }

    void lengthUs_data()
    {
        QTest::addColumn<uint64_t>("begin");
        QTest::addColumn<uint64_t>("end");
        QTest::addColumn<uint64_t>("length");
        QTest::newRow("whole source") << uint64_t(0) << uint64_t(0) << uint64_t(0);
        QTest::newRow("trimmed") << uint64_t(1000000) << uint64_t(4500000) << uint64_t(3500000);
        QTest::newRow("no end mark") << uint64_t(2000000) << uint64_t(0) << uint64_t(0);
        QTest::newRow("end before begin") << uint64_t(5000000) << uint64_t(3000000) << uint64_t(0);
        QTest::newRow("empty range") << uint64_t(3000000) << uint64_t(3000000) << uint64_t(0);
    }

    void lengthUs()
    {
        QFETCH(uint64_t, begin);
        QFETCH(uint64_t, end);
        QFETCH(uint64_t, length);
        ConvertTask task;
        task.applyFacts(facts1080());
        QCOMPARE(task.lengthUs(), uint64_t(10000000)); // the facts mark the whole source
        task.setTrim(begin, end);
        QCOMPARE(task.lengthUs(), length);
    }

    void factsAndFormat_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<bool>("probeFailed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("original is the source's") << "Original" << false << "1920*1080";
        QTest::newRow("a set size") << "1280*720" << false << "1280*720";
        QTest::newRow("a missing side is the source's") << "640*" << false << "640*1080";
        QTest::newRow("unreadable source") << "Original" << true << "";
    }

    void factsAndFormat()
    {
        QFETCH(QString, resolution);
        QFETCH(bool, probeFailed);
        QFETCH(QString, shown);
        SourceFacts facts = facts1080();
        facts.failed = probeFailed;
        ConvertTask task;
        task.applyFacts(facts);
        QVERIFY(task.applyFormat(mp4Format(resolution)));

        const Convertinfo& target = task.target();
        QCOMPARE(target.V_Resolution, resolution);
        QCOMPARE(target.V_Format, QString("MP4"));
        QCOMPARE(target.F_Duration, QString("00:00:10"));
        QCOMPARE(target.F_Format, QString("MOV"));
        QCOMPARE(task.sourceInfo().V_Resolution, QString("1920*1080"));
        QCOMPARE(task.sourceInfo().V_FrameRate, QString("25 FPS"));
        QCOMPARE(task.itemName(), QString("MP4 Video"));
        QCOMPARE(task.targetResolutionText(), shown);
        QCOMPARE(task.clips().streams.subtitle_index, probeFailed ? -1 : 1);

        // The same profile again is not taken twice: a changed value stays.
        Convertinfo changed = target;
        changed.V_BitRate = QStringLiteral("2500");
        task.setQualityValues(changed);
        QVERIFY(!task.applyFormat(mp4Format(QStringLiteral("320*240"))));
        QCOMPARE(task.target().V_BitRate, QString("2500"));
        QCOMPARE(task.target().V_Resolution, resolution);
    }

    // A source that tells no length, or less than it holds: the length a
    // conversion found is taken by an untrimmed task only, and only when
    // it is longer. While its job runs there, the task is past its stated
    // length (one that states none has no length to be past).
    void learnsItsRealLength_data()
    {
        QTest::addColumn<quint64>("probed");
        QTest::addColumn<quint64>("trimEnd"); // 0: untrimmed
        QTest::addColumn<quint64>("found");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("past"); // a job at `found` is past the stated length
        QTest::newRow("no length told") << quint64(0) << quint64(0) << quint64(6000000) << "--:--:--"
                                        << "00:00:06" << false;
        QTest::newRow("less than it holds") << quint64(100000) << quint64(0) << quint64(2000000) << "00:00:00"
                                            << "00:00:02" << true;
        QTest::newRow("trimmed") << quint64(10000000) << quint64(4000000) << quint64(12000000) << "00:00:10"
                                 << "00:00:10" << false;
        QTest::newRow("not longer") << quint64(10000000) << quint64(0) << quint64(9000000) << "00:00:10"
                                    << "00:00:10" << false;
        QTest::newRow("exactly as long") << quint64(10000000) << quint64(0) << quint64(10000000) << "00:00:10"
                                         << "00:00:10" << false;
    }

    void learnsItsRealLength()
    {
        QFETCH(quint64, probed);
        QFETCH(quint64, trimEnd);
        QFETCH(quint64, found);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, past);
        SourceFacts facts = facts1080();
        facts.duration = probed;
        ConvertTask task;
        task.applyFacts(facts);
        if (trimEnd)
            task.setTrim(0, trimEnd);
        QCOMPARE(task.sourceInfo().F_Duration, before);
        QCOMPARE(task.pastStatedLength(found), past);
        QCOMPARE(task.learnLength(found), before != after);
        QCOMPARE(task.sourceInfo().F_Duration, after);
        QCOMPARE(task.target().F_Duration, after);
        if (before != after)
            QCOMPARE(task.lengthText(), after);
    }

    // A source whose file on disk has another size or time of last change
    // than the probe found has changed; facts not read from a file never do.
    void changedOnDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::newRow("as probed") << "none" << false;
        QTest::newRow("other size") << "size" << true;
        QTest::newRow("same size, changed later") << "time" << true;
        QTest::newRow("gone") << "gone" << true;
        QTest::newRow("facts not read from a file") << "no stamp" << false;
    }

    void changedOnDisk()
    {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.mov");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'a'));
        file.close();
        SourceFacts facts = facts1080(path);
        if (change != "no stamp")
            facts.modified = QFileInfo(path).lastModified();
        ConvertTask task;
        task.applyFacts(facts);
        QVERIFY(!task.changedOnDisk());
        if (change == "size") {
            QVERIFY(file.open(QIODevice::Append));
            file.write("b");
            file.close();
        } else if (change == "time" || change == "no stamp") {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(facts.modified.isValid() ? facts.modified.addSecs(5)
                                                              : QDateTime::currentDateTime().addSecs(5),
                                     QFileDevice::FileModificationTime));
            file.close();
        } else if (change == "gone") {
            QVERIFY(QFile::remove(path));
        }
        QCOMPARE(task.changedOnDisk(), changed);
    }

    // The facts of a source read again after it changed on disk: the new
    // length, size and streams, what the person chose kept, the trim as far
    // as the new length goes.
    void takesChangedFacts_data()
    {
        QTest::addColumn<quint64>("begin"); // the trim before; end 0: untrimmed
        QTest::addColumn<quint64>("end");
        QTest::addColumn<quint64>("newLength");
        QTest::addColumn<quint64>("newBegin");
        QTest::addColumn<quint64>("newEnd");
        QTest::newRow("untrimmed, shorter")
            << quint64(0) << quint64(0) << quint64(4000000) << quint64(0) << quint64(4000000);
        QTest::newRow("untrimmed, longer")
            << quint64(0) << quint64(0) << quint64(30000000) << quint64(0) << quint64(30000000);
        QTest::newRow("trim inside the new length")
            << quint64(1000000) << quint64(3000000) << quint64(4000000) << quint64(1000000)
            << quint64(3000000);
        QTest::newRow("trim past the new end") << quint64(2000000) << quint64(8000000) << quint64(4000000)
                                               << quint64(2000000) << quint64(4000000);
        QTest::newRow("trim starting past the new end")
            << quint64(5000000) << quint64(8000000) << quint64(4000000) << quint64(0) << quint64(4000000);
    }

    void takesChangedFacts()
    {
        QFETCH(quint64, begin);
        QFETCH(quint64, end);
        QFETCH(quint64, newLength);
        QFETCH(quint64, newBegin);
        QFETCH(quint64, newEnd);
        ConvertTask task;
        task.applyFacts(facts1080());
        task.applyFormat(mp4Format());
        task.setName(QStringLiteral("holiday.mov"));
        if (end)
            task.setTrim(begin, end);
        task.clips().crop.rotate = 90;
        // An external subtitle file chosen in the editor (past the two
        // embedded streams and the closed captions).
        task.clips().streams.subtitle_index = 4;
        task.clips().streams.subtitle_file = QStringLiteral("/media/clip.srt");
        task.clips().streams.audio_index = 1;

        SourceFacts replaced = facts1080();
        replaced.bytes = 1024 * 1024;
        replaced.duration = newLength;
        replaced.width = 640;
        replaced.height = 480;
        replaced.subtitleCount = 0;
        task.takeChangedFacts(replaced);

        QCOMPARE(task.totalUs(), newLength);
        QCOMPARE(task.beginUs(), newBegin);
        QCOMPARE(task.endUs(), newEnd);
        QCOMPARE(task.sizeText(), QIAppUtil::size2String(1024 * 1024));
        QCOMPARE(task.sourceInfo().F_Duration, getTime(newLength));
        QCOMPARE(task.sourceInfo().F_Size, task.sizeText());
        QCOMPARE(task.sourceResolutionText(), QStringLiteral("640*480"));
        QCOMPARE(task.name(), QStringLiteral("holiday.mov"));
        QCOMPARE(task.target().V_BitRate, QStringLiteral("1000"));
        QCOMPARE(task.clips().crop.rotate, 90);
        QCOMPARE(task.clips().streams.audio_index, 0);
        QCOMPARE(task.clips().streams.subtitle_count, 0);
        QCOMPARE(task.clips().streams.subtitle_index, 2);
        QCOMPARE(task.clips().streams.subtitle_file, QStringLiteral("/media/clip.srt"));
    }

    void estimateFollowsTheTrim()
    {
        ConvertTask task;
        task.applyFacts(facts1080());
        task.applyFormat(mp4Format(QStringLiteral("Original")));
        // (1000 + 128) kbps over 10 s, then over the 4 s left by the trim.
        QCOMPARE(task.estimatedOutputBytes(), 1128ull * 10 * 1000 / 8);
        task.setTrim(3000000, 7000000);
        QCOMPARE(task.estimatedOutputBytes(), 1128ull * 4 * 1000 / 8);
        // A rate the profile leaves to the source is estimated with the source's.
        Convertinfo source = task.target();
        source.V_BitRate = QStringLiteral("Original");
        task.setQualityValues(source);
        QCOMPARE(task.estimatedOutputBytes(), (4000ull + 128) * 4 * 1000 / 8);
    }

    void mappingValues_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("its own target") << false;
        QTest::newRow("a merge target") << true;
    }

    void mappingValues()
    {
        QFETCH(bool, merge);
        ConvertTask task;
        task.applyFacts(facts1080());
        task.applyFormat(mp4Format(QStringLiteral("Original")));
        task.clips().crop.rotate = 90;
        task.clips().text.text = QStringLiteral("mark");

        Convertinfo mergeTarget;
        mergeTarget.isVideo = true;
        mergeTarget.V_Resolution = QStringLiteral("1280*");
        mergeTarget.V_BitRate = QStringLiteral("800");
        mergeTarget.A_Channel = QStringLiteral("1");
        mergeTarget.A_SampleRate = QStringLiteral("Auto");
        mergeTarget.A_BitRate = QStringLiteral("Auto");
        mergeTarget.V_Format = QStringLiteral("AVI");
        const Convertinfo target = merge ? mergeTarget : task.target();

        const MappingValues values = task.mappingValues(target);
        QCOMPARE(values.target.V_Format, target.V_Format);
        QCOMPARE(values.width, merge ? 1280 : 1920);
        QCOMPARE(values.height, 1080);
        QCOMPARE(values.videoBitRate, merge ? 800 : 1000);
        QCOMPARE(values.channels, merge ? 1 : 2);
        QCOMPARE(values.sampleRate, 44100);
        QCOMPARE(values.audioBitRate, merge ? 0 : 128);
        // The clip records are the task's whichever target it is written with.
        QCOMPARE(values.crop.rotate, 90);
        QCOMPARE(values.text.text, QString("mark"));
        QCOMPARE(values.streams.subtitle_count, 2);
    }

    // The job opens on the opener thread with the task's values and trim,
    // and hands the converter over on this thread.
    void jobOpensWithTheTaskValues()
    {
        orvfake::setCreateFiles(false);
        const QString source = QStringLiteral("/media/clip.mov");
        orvfake::setMedia(source.toStdString(), orvfake::MediaFacts());
        ConvertTask task;
        task.applyFacts(facts1080(source));
        task.applyFormat(mp4Format(QStringLiteral("1280*720")));
        task.setTrim(1000000, 3000000);

        ConvertJob job;
        int opened = 0;
        job.open(task, QStringLiteral("/out/clip.mp4"), [&] { ++opened; });
        QVERIFY(job.isOpening());
        ConvertJob::waitForOpens();
        QCOMPARE(opened, 1);
        QVERIFY(!job.isOpening());
        QVERIFY(job.created() && job.isOpen());
        const std::string label = orvfake::label(job.converter());
        const auto record = orvfake::converter(label);
        QVERIFY(record);
        QCOMPARE(record->src, source.toStdString());
        QCOMPARE(record->dst, std::string("/out/clip.mp4"));
        QCOMPARE(record->container.value_or(""), std::string("mp4"));
        QCOMPARE(record->beginUs, uint64_t(1000000));
        QCOMPARE(record->lengthUs, uint64_t(2000000));
        QCOMPARE(record->config.at("SetVideoSize"), std::string("1280, 720"));
        // The configuration goes once the open was handed over.
        QCOMPARE(orvfake::calls("Config_Release(").size(), size_t(1));

        QVERIFY(job.start());
        job.releaseLater();
        QVERIFY(!job.converter());
        ConvertJob::waitForOpener();
        QCOMPARE(orvfake::calls("Converter_Release(" + label + ")").size(), size_t(1));
    }

    // A job let go of while it opens never calls back; its open is released
    // once it returns.
    void abandonedOpenIsReleased()
    {
        orvfake::setCreateFiles(false);
        const QString source = QStringLiteral("/media/clip.mov");
        orvfake::setMedia(source.toStdString(), orvfake::MediaFacts());
        ConvertTask task;
        task.applyFacts(facts1080(source));
        task.applyFormat(mp4Format(QStringLiteral("Original")));

        int opened = 0;
        {
            ConvertJob job;
            job.open(task, QStringLiteral("/out/a.mp4"), [&] { ++opened; });
            job.abandonOpen();
            QVERIFY(!job.isOpening());
        }
        {
            // Dropped while it opens: waited for and released.
            ConvertJob job;
            job.open(task, QStringLiteral("/out/b.mp4"), [&] { ++opened; });
        }
        ConvertJob::waitForOpens();
        QCOMPARE(opened, 0);
        QCOMPARE(orvfake::calls("Converter_Open(").size(), size_t(2));
        QCOMPARE(orvfake::calls("Converter_Release(").size(), size_t(2));
        QCOMPARE(orvfake::calls("Config_Release(").size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestConvertTask)
#include "tst_converttask.moc"
