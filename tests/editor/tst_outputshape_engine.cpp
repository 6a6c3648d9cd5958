// The editor's output preview and its snapshots with the real engine, for
// output frames shaped unlike the source: the picture keeps its shape.
#include "../MediaTools.h"

#include "QVideoEditDlg.h"
#include "QVideoShowWidget.h"
#include "VideoImageWindow.h"
#include "editing/SnapshotWriter.h"

#include "../Waits.h"
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The bounding box of the bright pixels: the white square on black.
QRect brightBox(const QImage& image)
{
    // Left and top start at the far edges and right and bottom at -1, so the first bright pixel
    // sets all four; if no pixel is bright, right stays -1.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A gray level above 128 counts as part of the white square, and the black background
            // stays out.
            if (qGray(image.pixel(x, y)) > 128) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // A QRect built from two corner points includes both of them, so a 60-pixel square found from
    // x 130 to 189 gives width 60. An image with no bright pixel gives an empty rectangle, which
    // the caller rejects.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

class TestOutputShapeEngine : public QObject
{
    Q_OBJECT
private slots:
    void squareStaysSquare_data();
    void squareStaysSquare();
};

void TestOutputShapeEngine::squareStaysSquare_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("output");
    QTest::newRow("4:3 to 16:9") << QSize(320, 240) << QSize(1280, 720);
    QTest::newRow("16:9 to 352x288") << QSize(320, 180) << QSize(352, 288);
    QTest::newRow("16:9 at its own size") << QSize(320, 180) << QSize(0, 0);
}

void TestOutputShapeEngine::squareStaysSquare()
{
    QFETCH(QSize, source);
    QFETCH(QSize, output);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("the ffmpeg command is needed to make the clip");
    QTemporaryDir dir;
    const QString clip = dir.filePath("square.mp4");
    mediatools::ClipSpec spec;
    const int side = 60;
    // The square is centred in the source frame. For 320 x 240 it is drawn at x = (320 - 60) / 2 =
    // 130 and y = (240 - 60) / 2 = 90.
    spec.video = QString("color=c=black:s=%1x%2:r=25,drawbox=x=%3:y=%4:w=%5:h=%5:color=white:t=fill")
                     .arg(source.width())
                     .arg(source.height())
                     .arg((source.width() - side) / 2)
                     .arg((source.height() - side) / 2)
                     .arg(side);
    spec.seconds = "3";
    QVERIFY(mediatools::makeClip(clip, spec));

    QVideoEditDlg editor;
    editor.show();
    QVERIFY(editor.SetVideoFile(clip, unsigned(output.width()), unsigned(output.height())));
    editor.OnBtnPause();
    const QSize frame = output.isNull() ? source : output;

    // The preview's picture area has the output frame's shape.
    const QRect view = editor.m_videoPreviewWidget->videoView()->geometry();
    QVERIFY(!view.isEmpty());
    // The view's width-to-height ratio must match the frame's within 0.02. For 1280 x 720 (about
    // 1.778), it must lie between about 1.758 and 1.798.
    QVERIFY2(qAbs(double(view.width()) / view.height() - double(frame.width()) / frame.height()) < 0.02,
             qPrintable(QString("view %1 x %2").arg(view.width()).arg(view.height())));

    // The snapshot is the processed picture at the output frame's size.
    SnapshotWriter writer;
    QSignalSpy done(&writer, &SnapshotWriter::finished);
    QCOMPARE(writer.take(editor.player(), dir.path(), "PNG"), SnapshotWriter::Saving);
    QVERIFY(done.wait(testwait::kHangMs));
    QVERIFY(done.at(0).at(0).toBool());
    const QImage shot(done.at(0).at(1).toString());
    QCOMPARE(shot.size(), frame);
    const QRect square = brightBox(shot);
    QVERIFY(!square.isEmpty());
    // Worked case: a 320 x 240 source stretched to 1280 x 720 scales by 4 across and 3 down, so
    // the square would be 240 x 180. With its shape kept, it would be 180 x 180. Only 2 pixels of
    // difference are allowed.
    QVERIFY2(qAbs(square.width() - square.height()) <= 2,
             qPrintable(QString("saved %1 x %2").arg(square.width()).arg(square.height())));
    // Drawn in the preview: the same square, scaled alike both ways.
    const double shownW = square.width() * double(view.width()) / frame.width();
    const double shownH = square.height() * double(view.height()) / frame.height();
    QVERIFY2(qAbs(shownW - shownH) <= 2.0, qPrintable(QString("shown %1 x %2").arg(shownW).arg(shownH)));
}

QTEST_MAIN(TestOutputShapeEngine)
#include "tst_outputshape_engine.moc"
