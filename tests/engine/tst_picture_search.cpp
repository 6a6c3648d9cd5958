// The search for the picture a time means, on its own: a file as a list of
// pictures and a seek that lands where such a container's seek lands,
// driven as the preview's reader and findPicture drive it.
#include "media/picture_at.h"

#include <QtTest>

#include <vector>

namespace {

using orv::FramePtr;
using orv::PictureSearch;

constexpr int64_t kMs = 1000;

struct Picture
{
    int64_t us;
    bool key;
};

// Pictures every `stepMs` up to `endMs`, a key picture every `keyMs`.
std::vector<Picture> steady(int64_t endMs, int64_t stepMs, int64_t keyMs)
{
    std::vector<Picture> pictures;
    for (int64_t t = 0; t < endMs; t += stepMs)
        pictures.push_back({t * kMs, t % keyMs == 0});
    return pictures;
}

// Where a seek to atUs starts reading: the key picture at or before it
// (an indexed container), or the first key picture at or after it (a TS,
// which seeks by its packets' times and skips to a key picture).
size_t landing(const std::vector<Picture>& pictures, int64_t atUs, bool late)
{
    if (atUs <= 0)
        return 0;
    if (late) {
        for (size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i].key && pictures[i].us >= atUs)
                return i;
        return pictures.size();
    }
    size_t found = 0;
    for (size_t i = 0; i < pictures.size() && pictures[i].us <= atUs; ++i)
        if (pictures[i].key)
            found = i;
    return found;
}

struct Outcome
{
    bool found = false;
    int64_t us = -1;
    bool still = false, atEnd = false;
    int64_t followingUs = -1;
    QList<qint64> triesAt;
};

Outcome drive(const std::vector<Picture>& pictures, bool late, int64_t targetUs, int64_t frameUs,
              bool accurate, int64_t firstBackUs)
{
    PictureSearch search(targetUs, frameUs, accurate, firstBackUs);
    Outcome o;
    PictureSearch::Next next = PictureSearch::Next::Again;
    while (next == PictureSearch::Next::Again && o.triesAt.size() < 20) {
        const int64_t at = search.tryAtUs();
        o.triesAt << at;
        search.start(at <= 0);
        next = PictureSearch::Next::More;
        for (size_t i = landing(pictures, at, late); i < pictures.size() && next == PictureSearch::Next::More;
             ++i) {
            FramePtr f(av_frame_alloc());
            f->pts = pictures[i].us;
            next = search.picture(std::move(f), pictures[i].us, 0);
        }
        if (next == PictureSearch::Next::More)
            next = search.ended();
    }
    if (next != PictureSearch::Next::Found)
        return o;
    o.found = true;
    FramePtr f = search.takeFound();
    o.us = search.foundUs();
    if (f->pts != o.us)
        o.us = -2; // the frame handed back is not the one timed
    o.still = search.still();
    o.atEnd = search.atEnd();
    if (FramePtr following = search.takeFollowing())
        o.followingUs = following->pts;
    return o;
}

} // namespace

class TestPictureSearch : public QObject
{
    Q_OBJECT

private slots:
    void search_data();
    void search();
};

void TestPictureSearch::search_data()
{
    QTest::addColumn<QVector<qint64>>("picturesMs"); // empty: 25 fps to 10 s, a key every 2 s
    QTest::addColumn<int>("keyMs"); // for the steady pictures, or every listed one a key (0)
    QTest::addColumn<bool>("late"); // the seek lands on the next key picture
    QTest::addColumn<qint64>("targetUs");
    QTest::addColumn<bool>("accurate");
    QTest::addColumn<qint64>("firstBackUs");
    // found picture (-1: none), still, at end, following picture (-1: none)
    QTest::addColumn<QList<qint64>>("want");
    QTest::addColumn<QList<qint64>>("triesAt");

    const QVector<qint64> steady25;
    QTest::newRow("on a picture") << steady25 << 2000 << false << 3000000LL << true << 0LL
                                  << QList<qint64>{3000000, 0, 0, -1} << QList<qint64>{3000000};
    QTest::newRow("between pictures: the next") << steady25 << 2000 << false << 3010000LL << true << 0LL
                                                << QList<qint64>{3040000, 0, 0, -1} << QList<qint64>{3010000};
    // a begin worked out from the picture's time a few µs past it
    QTest::newRow("4 µs past a picture") << steady25 << 2000 << false << 3000004LL << true << 0LL
                                         << QList<qint64>{3000000, 0, 0, -1} << QList<qint64>{3000004};
    QTest::newRow("not accurate: the key picture")
        << steady25 << 2000 << false << 3500000LL << false << 0LL << QList<qint64>{2000000, 0, 0, -1}
        << QList<qint64>{3500000};
    // a TS lands on the next key picture: the search steps back 1 s, 2 s ...
    QTest::newRow("late seek steps back")
        << steady25 << 2000 << true << 5000000LL << true << 0LL << QList<qint64>{5000000, 0, 0, -1}
        << QList<qint64>{5000000, 4000000};
    QTest::newRow("late seek, not accurate")
        << steady25 << 2000 << true << 5500000LL << false << 0LL << QList<qint64>{4000000, 0, 0, -1}
        << QList<qint64>{5500000, 4500000, 3500000};
    // a reader that learnt its key pictures' gap starts that far back
    QTest::newRow("late seek from a learnt gap")
        << steady25 << 2000 << true << 5000000LL << true << 2040000LL << QList<qint64>{5000000, 0, 0, -1}
        << QList<qint64>{2960000};
    // one key picture: every try but the first from the start lands nowhere
    QTest::newRow("one key picture") << steady25 << 100000 << true << 5000000LL << true << 0LL
                                     << QList<qint64>{5000000, 0, 0, -1}
                                     << QList<qint64>{5000000, 4000000, 3000000, 1000000, 0};
    // a still stretch: the picture on screen at the time, the next after it
    const QVector<qint64> stills{0, 500, 1000, 1500};
    QTest::newRow("inside a still") << stills << 0 << false << 700000LL << true << 0LL
                                    << QList<qint64>{500000, 1, 0, 1000000} << QList<qint64>{700000};
    QTest::newRow("a still's own time") << stills << 0 << false << 1000000LL << true << 0LL
                                        << QList<qint64>{1000000, 0, 0, -1} << QList<qint64>{1000000};
    // past the last picture: the last one, at the end
    QTest::newRow("past the end") << stills << 0 << false << 1700000LL << true << 0LL
                                  << QList<qint64>{1500000, 1, 1, -1} << QList<qint64>{1700000};
    QTest::newRow("nothing decodes") << QVector<qint64>{-1} << 0 << false << 700000LL << true << 0LL
                                     << QList<qint64>{-1, 0, 0, -1} << QList<qint64>{700000, 0};
}

void TestPictureSearch::search()
{
    QFETCH(QVector<qint64>, picturesMs);
    QFETCH(int, keyMs);
    QFETCH(bool, late);
    QFETCH(qint64, targetUs);
    QFETCH(bool, accurate);
    QFETCH(qint64, firstBackUs);
    QFETCH(QList<qint64>, want);
    QFETCH(QList<qint64>, triesAt);

    std::vector<Picture> pictures;
    if (picturesMs.isEmpty())
        pictures = steady(10000, 40, keyMs);
    for (qint64 ms : picturesMs)
        if (ms >= 0)
            pictures.push_back({ms * kMs, keyMs == 0 || ms % keyMs == 0});
    const Outcome o = drive(pictures, late, targetUs, 40000, accurate, firstBackUs);
    QCOMPARE(o.triesAt, triesAt);
    QCOMPARE(o.found, want[0] >= 0);
    QCOMPARE(o.us, want[0]);
    QCOMPARE(qint64(o.still), want[1]);
    QCOMPARE(qint64(o.atEnd), want[2]);
    QCOMPARE(o.followingUs, want[3]);
}

QTEST_GUILESS_MAIN(TestPictureSearch)
#include "tst_picture_search.moc"
