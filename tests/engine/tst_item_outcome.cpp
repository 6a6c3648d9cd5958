// The rule of an item's end: from what it held and wrote, its whole length
// and what the output holds of it.
#include "job/transcode_job.h"

#include <QtTest>

using orv::ItemHeld;
using orv::ItemOutcome;

class TestItemOutcome : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
};

void TestItemOutcome::outcome_data()
{
    // All lengths in ms. A sound output at 44.1 kHz lets a shortfall of two
    // 1152-sample frames (52 ms) count as whole; one with pictures at 25
    // fps two pictures (80 ms).
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("length"); // the item's stated length
    QTest::addColumn<bool>("toEnd"); // run to the end of its source
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("dropped"); // by broken time stamps
    QTest::addColumn<int>("decoderDrop"); // stated, not yielded
    QTest::addColumn<bool>("missing"); // a stream yielded nothing
    QTest::addColumn<int>("whole");
    QTest::addColumn<int>("converted");

    QTest::newRow("written its length")
        << false << 10000 << true << 10000 << 0 << 0 << false << 10000 << 10000;
    QTest::newRow("two frames short") << false << 10000 << true << 9950 << 0 << 0 << false << 10000 << 10000;
    QTest::newRow("cut short") << false << 10000 << true << 6000 << 0 << 0 << false << 10000 << 6000;
    QTest::newRow("pictures' slack") << true << 10000 << true << 9930 << 0 << 0 << false << 10000 << 10000;
    QTest::newRow("beyond the pictures' slack")
        << true << 10000 << true << 9900 << 0 << 0 << false << 10000 << 9900;
    QTest::newRow("trim, short") << false << 4000 << false << 3000 << 0 << 0 << false << 4000 << 3000;
    // a header that states less than its source holds, or nothing
    QTest::newRow("wrote more than stated")
        << false << 2000 << true << 4000 << 0 << 0 << false << 4000 << 4000;
    QTest::newRow("trim wrote more") << false << 2000 << false << 2500 << 0 << 0 << false << 2000 << 2000;
    QTest::newRow("no stated length") << false << 0 << true << 3000 << 0 << 0 << false << 3000 << 3000;
    // what the decoder does not yield of what is stated: an MP3's delay
    // and padding, the rest of a CAF's last packet
    QTest::newRow("decoder drop explains it")
        << false << 14054 << true << 14000 << 0 << 100 << false << 14000 << 14000;
    QTest::newRow("last packet's rest")
        << false << 20062 << true << 20000 << 0 << 62 << false << 20000 << 20000;
    QTest::newRow("decoder drop, cut short")
        << false << 14054 << true << 13500 << 0 << 100 << false << 13954 << 13500;
    QTest::newRow("decoder drop, trim")
        << false << 14054 << false << 14000 << 0 << 100 << false << 14054 << 14000;
    // what broken time stamps dropped: not whole, converted what was written
    QTest::newRow("time stamps dropped")
        << false << 4000 << true << 3800 << 200 << 0 << false << 4000 << 3800;
    QTest::newRow("dropped within the slack")
        << false << 4000 << true << 4000 << 30 << 0 << false << 4000 << 4000;
    QTest::newRow("dropped, past the stated")
        << false << 4000 << true << 5000 << 500 << 0 << false << 5500 << 5000;
    QTest::newRow("dropped, with a decoder drop")
        << false << 4000 << true << 3800 << 200 << 100 << false << 4000 << 3800;
    // written without a stream: none of it converted whole
    QTest::newRow("a stream missing") << true << 4000 << true << 4000 << 0 << 0 << true << 4000 << 0;
}

void TestItemOutcome::outcome()
{
    QFETCH(bool, pictures);
    QFETCH(int, length);
    QFETCH(bool, toEnd);
    QFETCH(int, written);
    QFETCH(int, dropped);
    QFETCH(int, decoderDrop);
    QFETCH(bool, missing);
    QFETCH(int, whole);
    QFETCH(int, converted);

    orv::OutputPlan plan;
    plan.audio.encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    QVERIFY(plan.audio.encoder);
    plan.sampleRate = 44100;
    if (pictures) {
        plan.video.encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        QVERIFY(plan.video.encoder);
        plan.fps = AVRational{25, 1};
    }
    orv::JobItem item;
    item.lengthUs = int64_t(length) * 1000;
    item.toEnd = toEnd;
    ItemHeld held;
    held.writtenUs = int64_t(written) * 1000;
    held.droppedUs = int64_t(dropped) * 1000;
    held.decoderDropUs = int64_t(decoderDrop) * 1000;
    held.streamMissing = missing;

    const ItemOutcome o = orv::itemOutcome(plan, item, held);
    QCOMPARE(o.wholeUs, int64_t(whole) * 1000);
    QCOMPARE(o.convertedUs, int64_t(converted) * 1000);
}

QTEST_GUILESS_MAIN(TestItemOutcome)
#include "tst_item_outcome.moc"
