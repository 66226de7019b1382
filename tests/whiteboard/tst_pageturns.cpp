// Turning the board's pages: every page shape shown whole on the board, and the pages rendered ahead
// dropped once a zoom or a further turn leaves them unwanted.
#include "tests/support/FakePdfEngine.h"
#include "tests/support/TestMain.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/PagePrefetcher.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QMutex>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using pelto::test::FakePdfEngine;

namespace {

// Renders off the GUI thread wait at a gate the test opens, and are listed as "page@scale".
class GatedEngine final : public MuPdfAPI
{
public:
    explicit GatedEngine(FakePdfEngine &inner)
        : m_inner(inner)
    { }
    bool open(const unsigned short *path, const char *password) override { return m_inner.open(path, password); }
    void close() override { m_inner.close(); }
    void pageSize(int page, float size[2]) override { m_inner.pageSize(page, size); }
    // Only a render from another thread is recorded and held; one on the application's thread goes
    // straight through, since the test opens the gate from there and would wait for itself. The
    // entry is listed before started is released, so whoever has acquired started finds it in
    // background.
    bool render(int page, MuPdfRenderInfo *out, float scale) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            {
                QMutexLocker lock(&mutex);
                background << QStringLiteral("%1@%2").arg(page).arg(double(scale));
            }
            started.release();
            gate.acquire();
        }
        return m_inner.render(page, out, scale);
    }
    int pageCount() override { return m_inner.pageCount(); }

    QMutex mutex;
    QStringList background;
    QSemaphore started;
    QSemaphore gate;

private:
    FakePdfEngine &m_inner;
};

// A document file the fake engines accept.
QString fakePdf(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("fake.pdf"));
    QFile file(path);
    // The write must return all 8 bytes of the header; a failed open or a short write gives an
    // empty path. The file is closed as it leaves scope, so the bytes are written out before the
    // caller uses the path.
    return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4") == 8 ? path : QString();
}

} // namespace

class TestPageTurns : public QObject
{
    Q_OBJECT
private slots:
    void turnsFitEveryPageShape_data();
    void turnsFitEveryPageShape();
    void staleRendersAreSkipped_data();
    void staleRendersAreSkipped();
};

void TestPageTurns::turnsFitEveryPageShape_data()
{
    QTest::addColumn<QSizeF>("from");
    QTest::addColumn<QSizeF>("to");
    // The 2000 x 1000 page fits the board at 50 %, and one step brings that to 60 %. The 600 x
    // 2000 page then measures 360 x 1200, higher than the board's 500, so that row scrolls.
    QTest::addColumn<int>("zoomSteps");
    QTest::addColumn<QSize>("shown"); // on the 1000 x 500 board
    QTest::addColumn<bool>("scrolls");
    // The smaller ratio decides the fit: min(1000 / 600, 500 / 2000) is 0.25, which makes 600 x
    // 2000 into 150 x 500.
    QTest::newRow("landscape to portrait, fitted")
        << QSizeF(2000, 1000) << QSizeF(600, 2000) << 0 << QSize(150, 500) << false;
    QTest::newRow("portrait to landscape, fitted")
        << QSizeF(600, 2000) << QSizeF(2000, 1000) << 0 << QSize(1000, 500) << false;
    QTest::newRow("square to wide, fitted")
        << QSizeF(1000, 1000) << QSizeF(4000, 1000) << 0 << QSize(1000, 250) << false;
    // A zoom is the user's: the next page keeps it (60 %) and scrolls.
    QTest::newRow("zoomed in, kept") << QSizeF(2000, 1000) << QSizeF(600, 2000) << 1 << QSize(360, 1200) << true;
}

void TestPageTurns::turnsFitEveryPageShape()
{
    QFETCH(QSizeF, from);
    QFETCH(QSizeF, to);
    QFETCH(int, zoomSteps);
    QFETCH(QSize, shown);
    QFETCH(bool, scrolls);
    QTemporaryDir dir;
    FakePdfEngine engine({from, to});
    QWidget window;
    window.resize(1000, 560);
    // The window owns the board as its child, and both go before the engine, which is declared
    // earlier and which the board's document points to.
    auto *board = new WidgetWhiteBoard(&window, false, std::make_unique<MaterialDoc>(&engine, &FakePdfEngine::keep));
    board->setGeometry(0, 0, 1000, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(board->openMaterialFile(fakePdf(dir)));
    for (int i = 0; i < zoomSteps; ++i)
        board->on_btnZoomIn_clicked();

    board->on_btnNextPage_clicked();
    QCOMPARE(board->currentPageIndex(), 1);
    QCOMPARE(board->pageImageSize(), shown);
    QCOMPARE(!board->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"))->isHidden(), scrolls);
    // Compares doubled centres to stay in whole numbers: a 150 wide page at x 425 gives 2 * 425 +
    // 150 - 1000 = 0. The tolerance of 1 covers an odd remainder, which cannot be split evenly.
    const auto wholeAndCentred = [board] {
        const QRect page(board->pageOffset(), board->pageImageSize());
        return QRect(QPoint(0, 0), board->size()).contains(page)
            && qAbs(2 * page.x() + page.width() - board->width()) <= 1
            && qAbs(2 * page.y() + page.height() - board->height()) <= 1;
    };
    QCOMPARE(wholeAndCentred(), !scrolls);

    // Back the same way: a fitted board fits the first page again.
    board->on_btnPrePage_clicked();
    if (zoomSteps == 0) {
        QCOMPARE(
            board->scalePercent(), std::min(1000.0f / float(from.width()), 500.0f / float(from.height())) * 100.0f);
        QVERIFY(wholeAndCentred());
    }
}

void TestPageTurns::staleRendersAreSkipped_data()
{
    QTest::addColumn<bool>("zoom");
    QTest::newRow("a zoom asks for other pages") << true;
    QTest::newRow("the board renders on its own") << false;
}

void TestPageTurns::staleRendersAreSkipped()
{
    QFETCH(bool, zoom);
    QTemporaryDir dir;
    FakePdfEngine inner(QVector<QSizeF>(6, QSizeF(2000, 1000)));
    GatedEngine engine(inner);
    MaterialDoc document(&engine, &FakePdfEngine::keep);
    QVERIFY(document.open(fakePdf(dir), QString()));
    QMutex lock;
    {
        // Lives in an inner block so that it is destroyed before the document is closed below.
        PagePrefetcher prefetcher(&document, &lock);
        QSignalSpy rendered(&prefetcher, &PagePrefetcher::rendered);
        prefetcher.request({1, 2, 3}, 50);
        // Page 1 is on its way when the turn or the zoom comes.
        QVERIFY(engine.started.tryAcquire(1, 5000));
        if (zoom)
            prefetcher.request({4}, 60);
        else
            prefetcher.cancel();
        // More permits than there are pages asked for, so a page that should have been skipped
        // runs through and shows in the list instead of hanging at the gate.
        engine.gate.release(10);
        if (zoom) {
            QTRY_VERIFY(!rendered.isEmpty() && rendered.last().at(0).toInt() == 4);
        } else {
            // A render already under way when cancel() comes still reports its page, so one signal
            // is expected.
            QTRY_COMPARE(rendered.size(), 1);
            // The extra 50 ms give page 2 or 3 the time to turn up, which the list below would
            // show.
            QTest::qWait(50);
        }
        QMutexLocker listed(&engine.mutex);
        QCOMPARE(engine.background,
            zoom ? QStringList({QStringLiteral("1@50"), QStringLiteral("4@60")}) : QStringList({"1@50"}));
    }
    document.close();
}

PELTO_QTEST_MAIN(TestPageTurns)
#include "tst_pageturns.moc"
