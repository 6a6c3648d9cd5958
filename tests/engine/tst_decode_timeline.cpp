// The mending of one item's time stamps on their way from the decoder: a
// leap that is a damaged stamp, a real gap, a jump beyond the bound of a
// broken time line, pictures without a time, and the item's end; past a
// stated length, padding told from a source that holds more.
#include "job/decode_timeline.h"

#include <QtTest>

using orv::DecodeTimeline;
using orv::FramePtr;

namespace {

// Frames as "v<ms>" (a picture), "a<ms>" (10 ms of silence), "A<ms>"
// (10 ms of a tone), "v?" or "a?" (no time), taken in order, then the end.
bool feed(DecodeTimeline& timeline, const QString& in)
{
    for (const QString& token : in.split(' ')) {
        const bool video = token.startsWith('v');
        FramePtr f(av_frame_alloc());
        if (!f)
            return false;
        if (!video) {
            f->sample_rate = 48000;
            f->nb_samples = 480;
        }
        if (token.startsWith('A')) {
            f->format = AV_SAMPLE_FMT_FLT;
            av_channel_layout_default(&f->ch_layout, 1);
            if (av_frame_get_buffer(f.get(), 0) < 0)
                return false;
            float* s = reinterpret_cast<float*>(f->data[0]);
            for (int i = 0; i < f->nb_samples; ++i)
                s[i] = (i % 48) < 24 ? 0.5f : -0.5f;
        }
        const int64_t t = token.mid(1) == "?" ? INT64_MIN : token.mid(1).toLongLong() * 1000;
        if (!timeline.take(video, std::move(f), t))
            return false;
    }
    return timeline.finish();
}

} // namespace

class TestDecodeTimeline : public QObject
{
    Q_OBJECT

private slots:
    void mends_data();
    void mends();
    void pastTheStatedLength_data();
    void pastTheStatedLength();
    void capturesJoined_data();
    void capturesJoined();
};

void TestDecodeTimeline::mends_data()
{
    // Frames as "v<ms>" (a picture) or "a<ms>" (10 ms of sound), "v?" for
    // a picture without a time; what comes out, at the placed times; and
    // which streams reached the item's end (10 s, pictures to 10.08 s).
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("ended");
    QTest::addColumn<int>("dropped"); // ms placed over what came before
    QTest::newRow("in order") << "v0 a0 v40 a10 v80"
                              << "v0 a0 v40 a10 v80"
                              << "" << 0;
    QTest::newRow("damaged picture stamp") << "v0 v40 v80 v5080 v120 v160"
                                           << "v0 v40 v80 v120 v120 v160"
                                           << "" << 0;
    QTest::newRow("damaged sound stamp") << "a0 a10 a20 a3020 a30 a40"
                                         << "a0 a10 a20 a30 a30 a40"
                                         << "" << 0;
    QTest::newRow("real gap") << "v0 v40 v2000 v2040 v2080 v2120 v2160"
                              << "v0 v40 v2000 v2040 v2080 v2120 v2160"
                              << "" << 0;
    // sound after a real gap steps back a few ms: not back before the leap
    QTest::newRow("real gap, then a step back") << "a0 a10 a20 a2000 a1995 a2010"
                                                << "a0 a10 a20 a2000 a1995 a2010"
                                                << "" << 0;
    QTest::newRow("jump beyond the bound") << "v0 v40 v40040 v40080 v40120 v40160 v40200"
                                           << "v0 v40 v80 v120 v160 v200 v240"
                                           << "" << 0;
    QTest::newRow("pictures without a time") << "v? v? v?"
                                             << "v0 v40 v80"
                                             << "" << 0;
    // a clock that restarts or steps back is joined on and keeps its gaps;
    // one that jumped by years tells no gap any more
    QTest::newRow("clock restarts") << "v0 v400 v800 v0 v400 a300 a310 a0 a10"
                                    << "v0 v400 v800 v840 v1240 a300 a310 a320 a330"
                                    << "" << 0;
    QTest::newRow("clock jumps, then leaps and steps back")
        << "a0 a10 a90000 a90010 a90700 a90710 a90000 a90010"
        << "a0 a10 a20 a30 a40 a50 a60 a70"
        << "" << 0;
    // one stretch whose clock steps back, then the clock before it again:
    // the return lands where that clock says, no gap
    const auto run = [](char kind, int fromMs, int toMs, int stepMs) {
        QStringList tokens;
        for (int ms = fromMs; ms <= toMs; ms += stepMs)
            tokens << QString("%1%2").arg(kind).arg(ms);
        return tokens.join(' ');
    };
    QTest::newRow("clock steps back, then returns")
        << QStringList{run('v', 0, 2360, 40), run('v', 0, 720, 40), run('v', 3141, 3541, 40),
                       run('a', 0, 2370, 10), run('a', 0, 750, 10), run('a', 3141, 3541, 10)}
               .join(' ')
        << QStringList{run('v', 0, 2360, 40), run('v', 2400, 3120, 40), run('v', 3141, 3541, 40),
                       run('a', 0, 2370, 10), run('a', 2380, 3130, 10), run('a', 3141, 3541, 10)}
               .join(' ')
        << "" << 0;
    QTest::newRow("step back within a frame's overlap") << "a0 a10 a5 a20"
                                                        << "a0 a10 a5 a20"
                                                        << "" << 0;
    // a step back short of a broken clock is taken as it is: what it
    // overlaps is dropped on its way, and counted
    QTest::newRow("sound steps back 100 ms") << "a0 a10 a20 a30 a40 a50 a60 a70 a80 a90 a0 a10 a20 a30"
                                             << "a0 a10 a20 a30 a40 a50 a60 a70 a80 a90 a0 a10 a20 a30"
                                             << "" << 40;
    QTest::newRow("a picture 200 ms back") << "v0 v40 v80 v120 v160 v0"
                                           << "v0 v40 v80 v120 v160 v0"
                                           << "" << 40;
    // each stream's first stamp leaps and too little follows to tell: the
    // leaps are taken as they are at the end, pictures first
    QTest::newRow("the item's end") << "a9990 a10000 a10010 v10040 v10120"
                                    << "v10040 a9990"
                                    << "va" << 0;
}

void TestDecodeTimeline::mends()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, ended);
    QFETCH(int, dropped);
    DecodeTimeline::Bounds bounds;
    bounds.lengthUs = 10000000;
    bounds.videoEndUs = 10080000;
    QStringList placed;
    DecodeTimeline timeline(bounds, [&](bool video, FramePtr f) {
        placed << QString("%1%2").arg(video ? 'v' : 'a').arg(f->pts / 1000);
        return true;
    });
    QVERIFY(feed(timeline, in));
    // pictures and sound in order of arrival within each stream
    auto only = [](const QString& list, QChar kind) {
        QStringList kept;
        for (const QString& token : list.split(' '))
            if (token.startsWith(kind))
                kept << token;
        return kept.join(' ');
    };
    QCOMPARE(only(placed.join(' '), 'v'), only(out, 'v'));
    QCOMPARE(only(placed.join(' '), 'a'), only(out, 'a'));
    QCOMPARE(timeline.ended(true), ended.contains('v'));
    QCOMPARE(timeline.ended(false), ended.contains('a'));
    QCOMPARE(timeline.delivered(true) + timeline.delivered(false), qint64(placed.size()));
    QCOMPARE(timeline.droppedUs(), qint64(dropped) * 1000);
}

void TestDecodeTimeline::pastTheStatedLength_data()
{
    // As above, "a<ms>" being 10 ms of sound; the stated length is 100 ms,
    // pictures to 180 ms.
    QTest::addColumn<bool>("toEnd");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("overran");
    // Padding is what the codec's own frame explains: one picture past the
    // picture bound, one sound frame, silence up to 300 ms.
    QTest::newRow("padding is dropped") << true << "v0 A0 v40 A50 v80 A100 a110 a120 v120 v160 v200"
                                        << "v0 A0 v40 A50 v80 v120 v160" << false;
    QTest::newRow("silence well past") << true << "v0 A0 v40 a100 a200 a500"
                                       << "v0 A0 v40 a100 a200 a500" << true;
    QTest::newRow("a second picture") << true << "v0 v40 v200 v240"
                                      << "v0 v40 v200 v240" << true;
    QTest::newRow("a second sound frame") << true << "A0 A90 A100 A110"
                                          << "A0 A90 A100 A110" << true;
    QTest::newRow("sound of no time past") << true << "A0 A100 A? A?"
                                           << "A0 A100 A? A?" << true;
    QTest::newRow("a trim ends") << false << "v0 a0 a100 v200 a500"
                                 << "v0 a0" << false;
}

void TestDecodeTimeline::pastTheStatedLength()
{
    QFETCH(bool, toEnd);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(bool, overran);
    DecodeTimeline::Bounds bounds;
    bounds.lengthUs = 100000;
    bounds.videoEndUs = 180000;
    bounds.mayOverrun = toEnd;
    QStringList placed;
    int calls = 0;
    DecodeTimeline timeline(
        bounds,
        [&](bool video, FramePtr f) {
            const QChar kind = video ? 'v' : orv::soundIsSilent(f.get()) ? 'a' : 'A';
            placed << (f->pts == AV_NOPTS_VALUE ? QString("%1?").arg(kind)
                                                : QString("%1%2").arg(kind).arg(f->pts / 1000));
            return true;
        },
        [&] { ++calls; });
    QVERIFY(feed(timeline, in));
    QCOMPARE(placed.join(' '), out);
    QCOMPARE(timeline.overran(), overran);
    QCOMPARE(calls, overran ? 1 : 0);
}

void TestDecodeTimeline::capturesJoined_data()
{
    // As in mends, in a container whose clock may break (a transport
    // stream) or not; the item's length is 60 s.
    QTest::addColumn<bool>("mayBreak");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    const auto run = [](char kind, int fromMs, int toMs, int stepMs) {
        QStringList tokens;
        for (int ms = fromMs; ms <= toMs; ms += stepMs)
            tokens << QString("%1%2").arg(kind).arg(ms);
        return tokens.join(' ');
    };
    // every stream leaps 22 s at once: the second capture follows on from
    // the furthest stream, pictures and sound together
    const QString joined = QStringList{run('v', 0, 400, 40), run('a', 0, 430, 10), run('a', 22440, 22700, 10),
                                       run('v', 22440, 22680, 40), run('a', 22710, 23000, 10)}
                               .join(' ');
    const QString closed = QStringList{run('v', 0, 400, 40), run('a', 0, 430, 10), run('a', 440, 700, 10),
                                       run('v', 440, 680, 40), run('a', 710, 1000, 10)}
                               .join(' ');
    QTest::newRow("every stream leaps 22 s") << true << joined << closed;
    QTest::newRow("pictures leap first")
        << true
        << QStringList{run('v', 0, 400, 40), run('a', 0, 430, 10), run('v', 22440, 22680, 40),
                       run('a', 22440, 23000, 10)}
               .join(' ')
        << closed;
    // the pictures, still decoding, have not reached the joint yet when the
    // sound's leap is told
    QTest::newRow("pictures come late")
        << true
        << QStringList{run('v', 0, 200, 40), run('a', 0, 430, 10), run('a', 22440, 23100, 10),
                       run('v', 240, 400, 40), run('v', 22440, 22680, 40)}
               .join(' ')
        << QStringList{run('v', 0, 200, 40), run('a', 0, 430, 10), run('a', 440, 1100, 10),
                       run('v', 240, 400, 40), run('v', 440, 680, 40)}
               .join(' ');
    // a leap of one stream while the other goes on is a gap, kept
    const QString soundGap = QStringList{run('v', 0, 12000, 40), run('a', 0, 430, 10),
                                         run('a', 12440, 12700, 10), run('v', 12040, 12680, 40)}
                                 .join(' ');
    QTest::newRow("sound alone leaps 12 s") << true << soundGap << soundGap;
    // 10 s or less is no joint, and a clock that does not break keeps it
    const QString short10 = QStringList{run('v', 0, 400, 40), run('a', 0, 430, 10),
                                        run('a', 10440, 10700, 10), run('v', 10440, 10680, 40)}
                                .join(' ');
    QTest::newRow("every stream leaps 10 s") << true << short10 << short10;
    // captures shorter than the wait: the second leaps on among the frames
    // held, and waits to be told in its turn
    QTest::newRow("captures shorter than the wait")
        << true
        << QStringList{run('a', 0, 430, 10), run('a', 12440, 12700, 10), run('a', 24710, 25500, 10)}.join(' ')
        << run('a', 0, 1500, 10);
    QTest::newRow("clock that does not break") << false << joined << joined;
    // a damaged stamp 22 s ahead is still one frame that follows on
    QTest::newRow("damaged stamp 22 s ahead") << true << "v0 v40 v80 a0 a10 v22120 v160 v200 a20"
                                              << "v0 v40 v80 v120 v160 v200 a0 a10 a20";
}

void TestDecodeTimeline::capturesJoined()
{
    QFETCH(bool, mayBreak);
    QFETCH(QString, in);
    QFETCH(QString, out);
    DecodeTimeline::Bounds bounds;
    bounds.lengthUs = 60000000;
    bounds.videoEndUs = 60080000;
    bounds.clockMayBreak = mayBreak;
    QStringList video, sound;
    DecodeTimeline timeline(bounds, [&](bool isVideo, FramePtr f) {
        (isVideo ? video : sound) << QString("%1%2").arg(isVideo ? 'v' : 'a').arg(f->pts / 1000);
        return true;
    });
    QVERIFY(feed(timeline, in));
    QStringList wantVideo, wantSound;
    for (const QString& token : out.split(' '))
        (token.startsWith('v') ? wantVideo : wantSound) << token;
    QCOMPARE(video.join(' '), wantVideo.join(' '));
    QCOMPARE(sound.join(' '), wantSound.join(' '));
    QCOMPARE(timeline.droppedUs(), qint64(0));
}

QTEST_GUILESS_MAIN(TestDecodeTimeline)
#include "tst_decode_timeline.moc"
