// The material download popups: the painted box's bar steps and erasing, and the popups' close buttons.
#include "home/WidgetAllClassDownloadResource.h"
#include "home/WidgetDownloadResChange.h"
#include "home/WidgetSingleClassDownloadResource.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Rows of one column inside the bar's area that differ from an unpainted box; the blue fill among them.
struct Painted
{
    int rows = 0;
    bool blue = false;
};

// Draws the box and an untouched one of the same size and compares them down column 6. The
// untouched box has never been advanced, so its bar height is 0 and it shows bare background; a
// row that differs from it was painted by the bar.
Painted paintedRows(WidgetDownloadResChange &box)
{
    WidgetDownloadResChange blank;
    blank.resize(box.size());
    const QImage empty = blank.grab().toImage();
    const QImage image = box.grab().toImage();
    Painted painted;
    for (int y = 0; y < image.height(); ++y) {
        const QColor colour(image.pixel(6, y));
        if (image.pixel(6, y) != empty.pixel(6, y))
            ++painted.rows;
        // White and grey have equal red and blue, so the margin of 60 lets only a clearly blue
        // pixel count as fill.
        if (colour.blue() > colour.red() + 60)
            painted.blue = true;
    }
    return painted;
}

} // namespace

// The box is checked both through barHeight() and isStopped() and through what it paints, so state
// and drawing cannot drift apart unnoticed.
class TestDownloadPopups : public QObject
{
    Q_OBJECT
private slots:
    void barSteps_data();
    void barSteps();
    void stoppedErasesUntilNextStep();
    void closeButtonsOnlyReport();
};

void TestDownloadPopups::barSteps_data()
{
    QTest::addColumn<int>("advances");
    QTest::addColumn<int>("height");
    QTest::newRow("new box") << 0 << 0;
    QTest::newRow("first step") << 1 << 2;
    QTest::newRow("full") << 6 << 12;
    // Each step adds 2, up to 12 at the sixth; the seventh goes back to 2, not to 0, so the eighth
    // gives 4.
    QTest::newRow("starts again") << 7 << 2;
    QTest::newRow("eight steps") << 8 << 4;
}

void TestDownloadPopups::barSteps()
{
    QFETCH(int, advances);
    QFETCH(int, height);
    WidgetDownloadResChange box;
    box.resize(22, 22);
    for (int i = 0; i < advances; ++i)
        box.advance();
    QCOMPARE(box.barHeight(), height);
    QVERIFY(!box.isStopped());
    // The outline's pen adds at most a row above and below; nothing at all while the height is 0.
    const Painted painted = paintedRows(box);
    if (height == 0) {
        QCOMPARE(painted.rows, 0);
    } else {
        QVERIFY2(painted.rows >= height && painted.rows <= height + 2, qPrintable(QString::number(painted.rows)));
        QVERIFY(painted.blue);
    }
}

void TestDownloadPopups::stoppedErasesUntilNextStep()
{
    WidgetDownloadResChange box;
    box.resize(22, 22);
    box.advance();
    box.advance();
    QVERIFY(paintedRows(box).blue);
    // Stopping erases the bar but keeps the height: two steps made 4, and the step after the stop
    // gives 6, not 2.
    box.setStopped(true);
    QVERIFY(box.isStopped());
    QCOMPARE(paintedRows(box).rows, 0);
    box.advance();
    QVERIFY(!box.isStopped());
    QCOMPARE(box.barHeight(), 6);
    QVERIFY(paintedRows(box).blue);
}

void TestDownloadPopups::closeButtonsOnlyReport()
{
    QWidget window;
    auto *single = new WidgetSingleClassDownloadResource(&window);
    auto *all = new WidgetAllClassDownloadResource(&window);
    // The window must be shown, or isVisible() would be false for the popups whatever the close
    // buttons do.
    window.show();
    QSignalSpy singleStop(single, &WidgetSingleClassDownloadResource::signal_stop_download);
    QSignalSpy allStop(all, &WidgetAllClassDownloadResource::signal_stop_download_allres);
    // Both popups name their button pushButton, so the search starts from each popup rather than
    // from the window.
    QTest::mouseClick(single->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    QTest::mouseClick(all->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    QCOMPARE(singleStop.count(), 1);
    QCOMPARE(allStop.count(), 1);
    // Hiding is the window's answer to the signal, not the popup's.
    QVERIFY(single->isVisible());
    QVERIFY(all->isVisible());
    for (QWidget *popup : {static_cast<QWidget *>(single), static_cast<QWidget *>(all)}) {
        auto *bar = popup->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(!bar->isTextVisible());
    }
}

PELTO_QTEST_MAIN(TestDownloadPopups)
#include "tst_downloadpopups.moc"
