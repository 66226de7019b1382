#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakePdfEngine.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawLineUnit.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/LoadingWidget.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <atomic>
#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::FakePdfEngine;

namespace {

// A line that counts how often it is painted.
class CountingLine : public DrawLineUnit
{
public:
    CountingLine(const QString &owner, const QPoint &from, const QPoint &to)
        : DrawLineUnit(3, QColor(0, 0, 255), owner)
    {
        appendPoint(from);
        appendPoint(to);
    }
    void draw(QPaintDevice *target, int offsetX, int offsetY, int width, int height) override
    {
        ++paints;
        DrawLineUnit::draw(target, offsetX, offsetY, width, height);
    }
    int paints = 0;
};

DrawLayer *segment(const QString &owner, const QPoint &from, const QPoint &to)
{
    auto *line = new DrawLineUnit(2, Qt::red, owner);
    line->appendPoint(from);
    line->appendPoint(to);
    return line;
}

// Units and their test names on the page, in list order.
using UnitRow = QPair<QString, QString>; // (owner, "x0,y0-x1,y1" or "text")

DrawLayer *makeUnit(const UnitRow &row)
{
    if (row.second == QLatin1String("text"))
        return new TextUnit(Qt::red, row.first, QStringLiteral("DejaVu Sans"));
    const QStringList ends = row.second.split(QLatin1Char('-'));
    auto point = [](const QString &text) {
        const QStringList xy = text.split(QLatin1Char(','));
        return QPoint(xy.at(0).toInt(), xy.at(1).toInt());
    };
    return segment(row.first, point(ends.at(0)), point(ends.at(1)));
}

QWheelEvent wheel(const QPoint &angle)
{
    return QWheelEvent(
        QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

} // namespace

namespace {

// The fixture's engine, with the renders made on the GUI thread told apart from the prefetcher's.
class ThreadCountingEngine final : public MuPdfAPI
{
public:
    explicit ThreadCountingEngine(FakePdfEngine &inner)
        : m_inner(inner)
    { }
    bool open(const unsigned short *path, const char *password) override { return m_inner.open(path, password); }
    void close() override { m_inner.close(); }
    void pageSize(int page, float size[2]) override { m_inner.pageSize(page, size); }
    bool render(int page, MuPdfRenderInfo *out, float scale) override
    {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? guiRenders : backgroundRenders);
        return m_inner.render(page, out, scale);
    }
    int pageCount() override { return m_inner.pageCount(); }

    std::atomic<int> guiRenders {0};
    std::atomic<int> backgroundRenders {0};

private:
    FakePdfEngine &m_inner;
};

} // namespace

class TestWhiteBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensAtFitWithPoppler();
    void zoomStepsAndLimits();
    void zoomFromTheFarLeftCentres();
    void gotoPageRules();
    void failedRenderKeepsThePage();
    void wheelScrollsWholeSteps();
    void pageButtonsLogEvenPastTheEnd();
    void arrowKeysSkipTextInput();
    void undoAndErase_data();
    void undoAndErase();
    void cacheRepaintsOnlyWhatChanged();
    void undoOverLongStrokesPaintsAsAWholePaint();
    void noDocumentPaintsGrey();
    void resizeFitsAndCentres();
    void reopeningRendersTheNewDocument();
    void neighbourPagesComeFromThePrefetcher();
    void keptPagesFollowTheShownPage();
    void pictureCoversTheShownPage_data();
    void pictureCoversTheShownPage();

private:
    WidgetWhiteBoard *makeBoard(std::unique_ptr<MaterialDoc> doc);
    // countThreads: the board renders through m_counting, over the fixture's engine.
    WidgetWhiteBoard *openFakeBoard(const QVector<QSizeF> &pages, bool countThreads = false);
    QString writePdf(const QVector<QSizeF> &pages);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_chatEdit = nullptr;
    std::unique_ptr<FakePdfEngine> m_engine;
    std::unique_ptr<ThreadCountingEngine> m_counting;
};

void TestWhiteBoard::initTestCase()
{
    // What a board shows after a paint is compared with what it should show: on a busy machine a paint
    // within the board's time budget may hold only part of the page.
    BoardPaintCache::setBudgetForTesting(BoardPaintCache::kUnlimitedBudget);
}

void TestWhiteBoard::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 560);
    m_chatEdit = new QLineEdit(m_window.get());
    m_chatEdit->setObjectName(QStringLiteral("editChat"));
    m_chatEdit->setGeometry(0, 520, 200, 30);
}

void TestWhiteBoard::cleanup()
{
    m_window.reset();
    m_counting.reset();
    m_engine.reset();
    m_dir.reset();
}

WidgetWhiteBoard *TestWhiteBoard::makeBoard(std::unique_ptr<MaterialDoc> doc)
{
    auto *board = new WidgetWhiteBoard(m_window.get(), false, std::move(doc));
    board->setGeometry(0, 0, 1000, 500);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    board->setUserList(nullptr, QStringLiteral("900"));
    return board;
}

QString TestWhiteBoard::writePdf(const QVector<QSizeF> &pages)
{
    const QString path = m_dir->filePath(QStringLiteral("lesson.pdf"));
    return pelto::test::writeTestPdf(path, pages) ? path : QString();
}

WidgetWhiteBoard *TestWhiteBoard::openFakeBoard(const QVector<QSizeF> &pages, bool countThreads)
{
    m_engine = std::make_unique<FakePdfEngine>(pages);
    MuPdfAPI *engine = m_engine.get();
    if (countThreads) {
        m_counting = std::make_unique<ThreadCountingEngine>(*m_engine);
        engine = m_counting.get();
    }
    auto *board = makeBoard(std::make_unique<MaterialDoc>(engine, &FakePdfEngine::keep));
    QFile file(m_dir->filePath(QStringLiteral("fake.pdf")));
    if (!board || !file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4") != 8)
        return nullptr;
    file.close();
    return board->openMaterialFile(file.fileName()) ? board : nullptr;
}

void TestWhiteBoard::opensAtFitWithPoppler()
{
    const QString path = writePdf({QSizeF(2000, 1000), QSizeF(1000, 1000), QSizeF(500, 1500)});
    QVERIFY(!path.isEmpty());
    auto *board = makeBoard(std::make_unique<MaterialDoc>());
    QVERIFY(board);
    QSignalSpy pages(board, &WidgetWhiteBoard::returnPageNum);
    QVERIFY(board->openMaterialFile(path));
    QCOMPARE(board->materialFilePath(), path);
    QCOMPARE(board->pageCount(), 3);
    QCOMPARE(board->currentPageIndex(), 0);
    QCOMPARE(board->scalePercent(), 50.0f);
    QCOMPARE(board->pageImageSize(), QSize(1000, 500));
    QCOMPARE(board->pageOffset(), QPoint(0, 0));
    auto *hBar = board->findChild<QScrollBar *>(QStringLiteral("horizontalScrollBar"));
    auto *vBar = board->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
    QVERIFY(hBar && vBar);
    QVERIFY(hBar->isHidden());
    QVERIFY(vBar->isHidden());
    auto *loading = board->findChild<LoadingWidget *>();
    QVERIFY(loading);
    QVERIFY(!loading->isVisible());
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.first(), (QList<QVariant> {1, 3}));

    // The page shows: the black corner mark and the drawing over it.
    board->board().addUnit(0, segment(QStringLiteral("u1"), QPoint(2000, 5000), QPoint(8000, 5000)));
    const QImage shot = board->grab().toImage();
    QCOMPARE(QColor(shot.pixel(3, 3)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(500, 250)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(500, 100)), QColor(Qt::white));

    // Page 1 (1000 x 1000) fits at 50 % too, centred.
    board->on_btnNextPage_clicked();
    QCOMPARE(board->currentPageIndex(), 1);
    QCOMPARE(board->pageImageSize(), QSize(500, 500));
    QCOMPARE(board->pageOffset(), QPoint(250, 0));
    // The portrait page 2 (500 x 1500) comes whole, fitted by its height: 500 / 1500.
    board->on_btnNextPage_clicked();
    QVERIFY(qAbs(board->scalePercent() - 100.0f / 3.0f) < 0.001f);
    QVERIFY(qAbs(board->pageImageSize().height() - 500) <= 1);
    QVERIFY(vBar->isHidden());
}

void TestWhiteBoard::zoomStepsAndLimits()
{
    ActionEventLogFiles logs;
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    QCOMPARE(board->scalePercent(), 50.0f);
    QList<float> scales;
    for (int i = 0; i < 6; ++i) {
        board->on_btnZoomIn_clicked();
        scales << board->scalePercent();
    }
    QCOMPARE(scales, (QList<float> {60, 70, 80, 90, 100, 100}));
    QCOMPARE(board->pageImageSize(), QSize(2000, 1000));
    QTRY_VERIFY(logs.actions(QStringLiteral("click_doc_zoom_in")).contains(QStringLiteral("click|{rate:60}")));
    QCOMPARE(logs.actions(QStringLiteral("click_doc_zoom_in")).count(QStringLiteral("click|{rate:100}")), 2);

    scales.clear();
    for (int i = 0; i < 9; ++i) {
        board->on_btnZoomOut_clicked();
        scales << board->scalePercent();
    }
    QCOMPARE(scales, (QList<float> {90, 80, 70, 60, 50, 40, 30, 25, 25}));
    QTRY_VERIFY(logs.actions(QStringLiteral("click_doc_zoom_out")).contains(QStringLiteral("click|{rate:25}")));

    // Up and Down are the zoom buttons.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    board->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    board->slot_keyPressEvent(&up);
    QCOMPARE(board->scalePercent(), 35.0f);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    board->slot_keyPressEvent(&down);
    QCOMPARE(board->scalePercent(), 25.0f);

    board->on_btnZoomReset_clicked();
    QCOMPARE(board->scalePercent(), 50.0f);
    QTRY_VERIFY(logs.actions(QStringLiteral("click_doc_zoom_reset")).contains(QStringLiteral("click|{rate:50}")));
}

void TestWhiteBoard::zoomFromTheFarLeftCentres()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    auto *hBar = board->findChild<QScrollBar *>(QStringLiteral("horizontalScrollBar"));
    board->on_btnZoomIn_clicked(); // 60 %: 1200 wide, centred
    QCOMPARE(board->pageOffset().x(), -100);
    QCOMPARE(hBar->maximum(), 200);
    QCOMPARE(hBar->value(), 100);
    QVERIFY(!hBar->isHidden());

    // Half way stays half way.
    board->on_btnZoomIn_clicked(); // 70 %: 1400 wide
    QCOMPARE(board->pageOffset().x(), -200);
    QCOMPARE(hBar->value(), 200);

    // Dragged to the far left, a zoom centres again.
    hBar->setValue(0);
    board->on_horizontalScrollBar_sliderMoved(0);
    QCOMPARE(board->pageOffset().x(), 0);
    board->on_btnZoomIn_clicked(); // 80 %: 1600 wide
    QCOMPARE(board->pageOffset().x(), -300);
    QCOMPARE(hBar->value(), 300);
}

void TestWhiteBoard::gotoPageRules()
{
    ActionEventLogFiles logs;
    {
        // No document.
        auto *empty = makeBoard(std::make_unique<MaterialDoc>(new FakePdfEngine, [](MuPdfAPI *e) { delete e; }));
        QVERIFY(empty);
        QVERIFY(!empty->gotoPage(0, 100));
        delete empty;
    }
    auto *board = openFakeBoard({QSizeF(2000, 1000), QSizeF(1000, 1000)});
    QVERIFY(board);
    const int renders = m_engine->renderCalls;
    QSignalSpy pages(board, &WidgetWhiteBoard::returnPageNum);
    QVERIFY(board->gotoPage(0, 50));
    QCOMPARE(m_engine->renderCalls, renders);
    QCOMPARE(pages.count(), 0);
    QTRY_COMPARE(
        logs.eventBodies()
            .filter(QStringLiteral(R"("event_id":261,"event_name":"turn_page","attribute":{"room":"900","page":0})"))
            .size(),
        2); // the opening and this call

    QVERIFY(!board->gotoPage(2, 50));
    QVERIFY(!board->gotoPage(-1, 50));
    QCOMPARE(board->currentPageIndex(), 0);
    QCOMPARE(pages.count(), 0);

    QVERIFY(board->gotoPage(1, 50));
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.first(), (QList<QVariant> {2, 2}));
    QTRY_VERIFY(logs.eventBodies().contains(
        QStringLiteral(R"("event_id":261,"event_name":"turn_page","attribute":{"room":"900","page":1})")));

    QSignalSpy turned(board, &WidgetWhiteBoard::signal_turnPage);
    board->notifyCurrentPage();
    QCOMPARE(turned.count(), 1);
    QCOMPARE(turned.first().first().toInt(), 2);
    QCOMPARE(pages.last(), (QList<QVariant> {2, 2}));
}

void TestWhiteBoard::failedRenderKeepsThePage()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000), QSizeF(1000, 1000)});
    QVERIFY(board);
    m_engine->failRender = true;
    QSignalSpy pages(board, &WidgetWhiteBoard::returnPageNum);
    QVERIFY(!board->gotoPage(1, 50));
    board->on_btnZoomIn_clicked();
    QCOMPARE(board->currentPageIndex(), 0);
    QCOMPARE(board->scalePercent(), 50.0f);
    QCOMPARE(board->pageImageSize(), QSize(1000, 500));
    QCOMPARE(pages.count(), 0);
}

void TestWhiteBoard::wheelScrollsWholeSteps()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    auto *vBar = board->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
    // At fit there is nothing to scroll.
    QWheelEvent idle = wheel(QPoint(0, -240));
    QApplication::sendEvent(board, &idle);
    QCOMPARE(board->pageOffset(), QPoint(0, 0));

    QVERIFY(board->gotoPage(0, 100)); // 2000 x 1000 in 1000 x 500, centred
    QCOMPARE(board->pageOffset(), QPoint(-500, -250));
    QCOMPARE(vBar->maximum(), 500);

    QWheelEvent small = wheel(QPoint(0, 60));
    QApplication::sendEvent(board, &small);
    QCOMPARE(board->pageOffset().y(), -250);

    QWheelEvent up = wheel(QPoint(0, 240));
    QApplication::sendEvent(board, &up);
    QCOMPARE(board->pageOffset().y(), -10);
    QCOMPARE(vBar->value(), 10);

    QWheelEvent far = wheel(QPoint(0, 1200));
    QApplication::sendEvent(board, &far);
    QCOMPARE(vBar->value(), 0);
    QCOMPARE(board->pageOffset().y(), 0);

    QWheelEvent down = wheel(QPoint(0, -1200));
    QApplication::sendEvent(board, &down);
    QCOMPARE(vBar->value(), 500);
    QCOMPARE(board->pageOffset().y(), -500);

    QWheelEvent sideways = wheel(QPoint(-360, 0));
    QApplication::sendEvent(board, &sideways);
    QCOMPARE(board->pageOffset(), QPoint(-860, -500));

    // The preview board does not scroll.
    board->setPreviewFlag(true);
    QApplication::sendEvent(board, &up);
    QCOMPARE(board->pageOffset(), QPoint(-860, -500));
}

void TestWhiteBoard::pageButtonsLogEvenPastTheEnd()
{
    ActionEventLogFiles logs;
    auto *board = openFakeBoard({QSizeF(2000, 1000), QSizeF(2000, 1000)});
    QVERIFY(board);
    board->on_btnNextPage_clicked();
    QCOMPARE(board->currentPageIndex(), 1);
    board->on_btnNextPage_clicked();
    QCOMPARE(board->currentPageIndex(), 1);
    QTRY_COMPARE(logs.actions(QStringLiteral("click_next_page")),
        (QStringList {QStringLiteral("click|page:1"), QStringLiteral("click|page:2")}));
    board->on_btnPrePage_clicked();
    board->on_btnPrePage_clicked();
    QCOMPARE(board->currentPageIndex(), 0);
    QTRY_COMPARE(logs.actions(QStringLiteral("click_pre_page")),
        (QStringList {QStringLiteral("click|{page:0}"), QStringLiteral("click|{page:-1}")}));
}

void TestWhiteBoard::arrowKeysSkipTextInput()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000), QSizeF(2000, 1000), QSizeF(2000, 1000)});
    QVERIFY(board);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);

    m_chatEdit->setFocus();
    QTRY_VERIFY(m_chatEdit->hasFocus());
    board->slot_keyPressEvent(&right);
    QCOMPARE(board->currentPageIndex(), 0);

    board->setFocus();
    QTRY_VERIFY(!m_chatEdit->hasFocus());
    board->slot_keyPressEvent(&right);
    QCOMPARE(board->currentPageIndex(), 1);
    board->slot_keyPressEvent(&right);
    QCOMPARE(board->currentPageIndex(), 2);
    board->slot_keyPressEvent(&left);
    QCOMPARE(board->currentPageIndex(), 1);

    // A hidden board ignores the keys.
    board->hide();
    board->slot_keyPressEvent(&right);
    QCOMPARE(board->currentPageIndex(), 1);
}

void TestWhiteBoard::undoAndErase_data()
{
    QTest::addColumn<QList<UnitRow>>("units");
    QTest::addColumn<QString>("operation"); // "undo <uid>" or "erase <uid>"
    QTest::addColumn<QList<int>>("remaining"); // indices into units; -1 alone: no entry left

    const QString a = QStringLiteral("alice");
    const QString b = QStringLiteral("bob");
    QTest::newRow("three chained segments go together") << QList<UnitRow> {{a, "100,100-200,200"},
        {a, "500,500-600,600"}, {a, "600,600-700,700"}, {a, "700,700-800,800"}}
                                                        << QStringLiteral("undo alice") << QList<int> {0};
    QTest::newRow("a text breaks the chain")
        << QList<UnitRow> {{a, "500,500-600,600"}, {a, "text"}, {a, "600,600-700,700"}, {a, "700,700-800,800"}}
        << QStringLiteral("undo alice") << QList<int> {0, 1};
    QTest::newRow("another user's chained unit stays")
        << QList<UnitRow> {{b, "500,500-600,600"}, {a, "600,600-700,700"}, {a, "700,700-800,800"}}
        << QStringLiteral("undo alice") << QList<int> {0};
    QTest::newRow("the last own stroke under someone else's")
        << QList<UnitRow> {{a, "100,100-200,200"}, {a, "200,200-300,300"}, {b, "300,300-400,400"}}
        << QStringLiteral("undo alice") << QList<int> {2};
    QTest::newRow("nothing of that user")
        << QList<UnitRow> {{b, "100,100-200,200"}} << QStringLiteral("undo alice") << QList<int> {0};
    QTest::newRow("undo keeps an emptied entry")
        << QList<UnitRow> {{a, "100,100-200,200"}} << QStringLiteral("undo alice") << QList<int> {};
    QTest::newRow("erase removes only theirs")
        << QList<UnitRow> {{a, "100,100-200,200"}, {b, "200,200-300,300"}, {a, "text"}, {b, "400,400-500,500"}}
        << QStringLiteral("erase alice") << QList<int> {1, 3};
    QTest::newRow("erase is case-sensitive")
        << QList<UnitRow> {{a, "100,100-200,200"}} << QStringLiteral("erase Alice") << QList<int> {0};
    QTest::newRow("erase drops an emptied entry")
        << QList<UnitRow> {{a, "100,100-200,200"}, {a, "text"}} << QStringLiteral("erase alice") << QList<int> {-1};
}

void TestWhiteBoard::undoAndErase()
{
    QFETCH(QList<UnitRow>, units);
    QFETCH(QString, operation);
    QFETCH(QList<int>, remaining);
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    QList<DrawLayer *> made;
    for (const UnitRow &row : units) {
        made << makeUnit(row);
        board->board().addUnit(0, made.last());
    }
    board->board().addUnit(0, nullptr);
    QCOMPARE(board->board().pageUnits(0).size(), units.size());

    const QStringList words = operation.split(QLatin1Char(' '));
    if (words.first() == QLatin1String("undo"))
        board->board().removeLastStroke(words.last(), 0);
    else
        board->board().clearUserUnits(words.last(), 0);

    if (remaining == QList<int> {-1}) {
        QVERIFY(!board->board().hasPageEntry(0));
        return;
    }
    QVERIFY(board->board().hasPageEntry(0));
    QList<DrawLayer *> expected;
    for (int index : remaining)
        expected << made.at(index);
    QCOMPARE(board->board().pageUnits(0), expected);
}

void TestWhiteBoard::cacheRepaintsOnlyWhatChanged()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000), QSizeF(2000, 1000)});
    QVERIFY(board);
    QList<CountingLine *> lines;
    for (int i = 0; i < 500; ++i) {
        const QPoint from((i * 37) % 9000 + 200, (i * 53) % 9000 + 200);
        auto *line
            = new CountingLine(i % 2 ? QStringLiteral("alice") : QStringLiteral("bob"), from, from + QPoint(600, 300));
        lines << line;
        board->board().addUnit(0, line);
    }
    // The picture is painted a slice at a time (more than one on a slow machine): it is whole once none is due.
    board->grab();
    QTRY_VERIFY_WITH_TIMEOUT(!board->isPaintPending(), 60000);
    for (auto *line : lines)
        QVERIFY(line->paints <= 1);

    auto paintsAll = [&lines](int count) {
        return std::all_of(lines.begin(), lines.end(), [count](CountingLine *line) { return line->paints == count; });
    };
    // One more repaint draws no unit again.
    board->grab();
    QVERIFY(paintsAll(1));

    // What painting the page and every unit in order gives, without the board's picture.
    auto fullPaint = [board](int pageIndex) {
        QImage fresh(board->size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        const QRect page(board->pageOffset(), board->pageImageSize());
        {
            QPainter painter(&fresh);
            painter.fillRect(page, Qt::white);
        }
        for (DrawLayer *unit : board->board().pageUnits(pageIndex))
            unit->draw(&fresh, page.x(), page.y(), page.width(), page.height());
        return fresh.copy(page);
    };
    auto shown = [board] {
        const QRect page(board->pageOffset(), board->pageImageSize());
        return board->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(page);
    };
    // fullPaint paints each unit once more: the counts are brought back to the board's own.
    auto forgetTestPaints = [board](int pageIndex) {
        for (DrawLayer *unit : board->board().pageUnits(pageIndex))
            --static_cast<CountingLine *>(unit)->paints;
    };

    // Across the lower part of the page, over many lines.
    auto *extra = new CountingLine(QStringLiteral("alice"), QPoint(100, 9000), QPoint(9900, 9500));
    board->board().addUnit(0, extra);
    QCOMPARE(shown(), fullPaint(0));
    forgetTestPaints(0);
    QCOMPARE(extra->paints, 1);
    QVERIFY(paintsAll(1));

    // Units of another page do not touch the picture.
    auto *elsewhere = new CountingLine(QStringLiteral("alice"), QPoint(0, 0), QPoint(100, 100));
    board->board().addUnit(1, elsewhere);
    board->grab();
    QCOMPARE(elsewhere->paints, 0);
    QVERIFY(paintsAll(1));

    // Erase paints the rest again.
    // bob's lines are deleted with his units: drop them from the list while they still exist.
    lines.erase(std::remove_if(
                    lines.begin(), lines.end(), [](CountingLine *l) { return l->ownerId() == QLatin1String("bob"); }),
        lines.end());
    board->board().clearUserUnits(QStringLiteral("bob"), 0);
    QCOMPARE(shown(), fullPaint(0));
    forgetTestPaints(0);
    QVERIFY(paintsAll(2));
    QCOMPARE(extra->paints, 2);

    // Undo paints again only the lines that reach where the undone stroke lay, and the picture is
    // still the full paint's, where lines crossed it too.
    board->board().removeLastStroke(QStringLiteral("alice"), 0); // the extra line
    QCOMPARE(shown(), fullPaint(0));
    forgetTestPaints(0);
    const auto repainted = std::count_if(lines.begin(), lines.end(), [](CountingLine *l) { return l->paints == 3; });
    QVERIFY(repainted > 0);
    QVERIFY(repainted < lines.size());
    QVERIFY(std::all_of(lines.begin(), lines.end(), [](CountingLine *l) { return l->paints == 2 || l->paints == 3; }));
    for (auto *line : lines)
        line->paints = 0;

    // Turning away and back shows the kept picture: nothing is painted again.
    QVERIFY(board->gotoPage(1, board->scalePercent()));
    board->grab();
    QCOMPARE(elsewhere->paints, 1);
    QVERIFY(board->gotoPage(0, board->scalePercent()));
    QCOMPARE(shown(), fullPaint(0));
    forgetTestPaints(0);
    QVERIFY(paintsAll(0));

    // A page that changed while another was shown is painted again when turned to.
    auto *later = new CountingLine(QStringLiteral("bob"), QPoint(5000, 5000), QPoint(6000, 6000));
    board->board().addUnit(1, later);
    QVERIFY(board->gotoPage(1, board->scalePercent()));
    QCOMPARE(shown(), fullPaint(1));
    QCOMPARE(later->paints, 2); // the board's and the test's
    QCOMPARE(elsewhere->paints, 3);

    board->resetBoard();
    QVERIFY(!board->board().hasPageEntry(0));
    QVERIFY(!board->board().hasPageEntry(1));
}

void TestWhiteBoard::undoOverLongStrokesPaintsAsAWholePaint()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    // Long strokes across the page, each painted in many parts, and short ones over them.
    for (int s = 0; s < 6; ++s) {
        auto *unit = new DrawCurveUnit(5, QColor::fromHsv(40 * s, 200, 200), QStringLiteral("bob"), false);
        for (int i = 0; i < 900; ++i)
            unit->appendPoint(QPoint(200 + i * 10, 1000 + s * 1400 + (i % 40) * 30));
        board->board().addUnit(0, unit);
    }
    for (int s = 0; s < 3; ++s) {
        auto *unit = new DrawCurveUnit(3, Qt::black, QStringLiteral("alice"), false);
        for (int i = 0; i < 10; ++i)
            unit->appendPoint(QPoint(3000 + s * 1500 + i * 40, 1500 + i * 600));
        board->board().addUnit(0, unit);
    }
    board->grab();
    QTRY_VERIFY_WITH_TIMEOUT(!board->isPaintPending(), 60000);
    const QRect page(board->pageOffset(), board->pageImageSize());
    auto fullPaint = [board, page] {
        QImage fresh(board->size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        {
            QPainter painter(&fresh);
            painter.fillRect(page, Qt::white);
        }
        for (DrawLayer *unit : board->board().pageUnits(0))
            unit->draw(&fresh, page.x(), page.y(), page.width(), page.height());
        return fresh.copy(page);
    };
    // What the board shows once the paints it has left to do are done (a loaded machine may need several slices; a
    // board that never settles fails the comparison that follows).
    auto shown = [board, page] {
        board->grab();
        (void)QTest::qWaitFor([board] { return !board->isPaintPending(); }, 60000);
        return board->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(page);
    };
    // Each undo paints over where its stroke lay only the parts of the long strokes that reach it: the page is the
    // whole paint's all the same, and a stroke appended meanwhile is painted once, over it.
    board->board().removeLastStroke(QStringLiteral("alice"), 0);
    QCOMPARE(shown(), fullPaint());
    board->board().removeLastStroke(QStringLiteral("alice"), 0);
    auto *late = new DrawCurveUnit(4, Qt::red, QStringLiteral("carol"), false);
    for (int i = 0; i < 10; ++i)
        late->appendPoint(QPoint(3100 + i * 40, 1600 + i * 600));
    board->board().addUnit(0, late);
    QCOMPARE(shown(), fullPaint());
}

void TestWhiteBoard::noDocumentPaintsGrey()
{
    auto *board = makeBoard(std::make_unique<MaterialDoc>(new FakePdfEngine, [](MuPdfAPI *e) { delete e; }));
    QVERIFY(board);
    const QImage shot = board->grab().toImage();
    QCOMPARE(QColor(shot.pixel(500, 250)), QColor(70, 68, 68));
}

void TestWhiteBoard::resizeFitsAndCentres()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    board->on_btnZoomIn_clicked();
    QCOMPARE(board->scalePercent(), 60.0f);

    board->resize(800, 600); // fit 40 %
    QCOMPARE(board->scalePercent(), 40.0f);
    QCOMPARE(board->pageImageSize(), QSize(800, 400));
    QCOMPARE(board->pageOffset(), QPoint(0, 100));

    board->resize(1200, 500); // fit 50 %, limited by the height
    QCOMPARE(board->scalePercent(), 50.0f);
    QCOMPARE(board->pageOffset(), QPoint(100, 0));

    // Wider at the same fit: nothing to render, but the page moves to the new centre.
    const int renders = m_engine->renderCalls;
    board->resize(1400, 500);
    QCOMPARE(m_engine->renderCalls, renders);
    QCOMPARE(board->scalePercent(), 50.0f);
    QCOMPARE(board->pageOffset(), QPoint(200, 0));

    // A board of no size has nothing to fit to: the scale stays.
    board->resize(0, 0);
    QCOMPARE(board->scalePercent(), 50.0f);
    QCOMPARE(board->pageImageSize(), QSize(1000, 500));
}

void TestWhiteBoard::reopeningRendersTheNewDocument()
{
    auto *board = openFakeBoard({QSizeF(2000, 1000)});
    QVERIFY(board);
    const int renders = m_engine->renderCalls;
    QSignalSpy pages(board, &WidgetWhiteBoard::returnPageNum);
    // Same page and scale as before, yet a new document has to be drawn.
    m_engine->pageColor = 0xff00ff00u;
    QVERIFY(board->openMaterialFile(m_dir->filePath(QStringLiteral("fake.pdf"))));
    QCOMPARE(m_engine->renderCalls, renders + 1);
    QCOMPARE(pages.count(), 1);
    QCOMPARE(QColor(board->grab().toImage().pixel(500, 250)), QColor(Qt::green));
}

void TestWhiteBoard::neighbourPagesComeFromThePrefetcher()
{
    // Pages of different sizes, so the shown image tells which page it is.
    const QVector<QSizeF> pages {QSizeF(2000, 1000), QSizeF(1000, 1000), QSizeF(2000, 500), QSizeF(1500, 1000)};
    auto *board = openFakeBoard(pages, true);
    QVERIFY(board);
    board->prefetchInBackground();
    const float scale = board->scalePercent();
    auto sizeAt = [scale](const QSizeF &points) {
        return QSize(int(points.width() * scale / 100.0f), int(points.height() * scale / 100.0f));
    };

    board->gotoPage(1, scale);
    QTRY_VERIFY(board->hasRenderedPage(2));
    QVERIFY(board->hasRenderedPage(0)); // the page turned from, rendered by the board
    QVERIFY(!board->hasRenderedPage(3));
    QCOMPARE(m_counting->backgroundRenders.load(), 1);
    // Both threads render with the one document the board opened.
    QCOMPARE(m_engine->openCalls, 1);
    const int renders = m_counting->guiRenders;

    QVERIFY(board->gotoPage(2, scale));
    QCOMPARE(m_counting->guiRenders.load(), renders);
    QCOMPARE(board->pageImageSize(), sizeAt(pages.at(2)));
    const QPoint inside = board->pageOffset() + QPoint(5, 5);
    QCOMPARE(QColor(board->grab().toImage().pixel(inside)), QColor(Qt::white));

    // Back to a page the board rendered itself: from its own cache.
    QVERIFY(board->gotoPage(1, scale));
    QCOMPARE(m_counting->guiRenders.load(), renders);
    QCOMPARE(board->pageImageSize(), sizeAt(pages.at(1)));

    // Another scale renders anew: the kept pages were for the old one.
    board->on_btnZoomIn_clicked();
    QCOMPARE(m_counting->guiRenders.load(), renders + 1);
    QTRY_VERIFY(board->hasRenderedPage(2));
    QVERIFY(board->gotoPage(2, board->scalePercent()));
    QCOMPARE(m_counting->guiRenders.load(), renders + 1);

    // The board emptied: nothing rendered before is shown for the next document.
    board->resetBoard();
    QVERIFY(!board->hasRenderedPage(1));
    QVERIFY(!board->hasRenderedPage(3));
    // The prefetcher's thread ends before the document does.
    delete board;
}

void TestWhiteBoard::keptPagesFollowTheShownPage()
{
    // A class walking forward and back: each turn by one page in either direction finds its page
    // rendered, and the board keeps only the shown page and its neighbours.
    const QVector<QSizeF> pages(6, QSizeF(2000, 1000));
    auto *board = openFakeBoard(pages, true);
    QVERIFY(board);
    board->prefetchInBackground();
    const float scale = board->scalePercent();
    board->gotoPage(1, scale);
    for (int page : {2, 3, 4, 3, 2, 1, 2, 3}) {
        const int shown = board->currentPageIndex();
        QTRY_VERIFY(board->hasRenderedPage(shown - 1) && board->hasRenderedPage(shown + 1));
        const int renders = m_counting->guiRenders;
        QVERIFY(board->gotoPage(page, scale));
        QCOMPARE(m_counting->guiRenders.load(), renders);
        int kept = 0;
        for (int other = 0; other < pages.size(); ++other) {
            if (board->hasRenderedPage(other)) {
                ++kept;
                QVERIFY2(
                    qAbs(other - page) <= 1, qPrintable(QStringLiteral("page %1 kept at %2").arg(other).arg(page)));
            }
        }
        QVERIFY(kept <= 3);
    }
    delete board;
}

void TestWhiteBoard::pictureCoversTheShownPage_data()
{
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<int>("zoomSteps");
    // The board is 1000x500.
    QTest::newRow("narrow page, centred") << QSizeF(1000, 1000) << 0;
    QTest::newRow("zoomed past the board, scrolled") << QSizeF(2000, 1000) << 3;
}

void TestWhiteBoard::pictureCoversTheShownPage()
{
    // The board's picture covers only the part of the page it shows; strokes land where a full
    // paint of the page puts them, wherever the page lies, before and after a scroll.
    QFETCH(QSizeF, pageSize);
    QFETCH(int, zoomSteps);
    auto *board = openFakeBoard({pageSize});
    QVERIFY(board);
    for (int i = 0; i < 40; ++i) {
        const QPoint from((i * 241) % 9000 + 300, (i * 383) % 9000 + 300);
        board->board().addUnit(0, segment(QStringLiteral("alice"), from, from + QPoint(700, 500)));
    }
    for (int i = 0; i < zoomSteps; ++i)
        board->on_btnZoomIn_clicked();
    auto compareShown = [board] {
        const QRect page(board->pageOffset(), board->pageImageSize());
        // The scroll bars lie over the board's right and bottom edges.
        const QRect visible = page & board->rect().adjusted(0, 0, -40, -40);
        QImage full(board->size(), QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        {
            QPainter painter(&full);
            painter.fillRect(page, Qt::white);
        }
        for (DrawLayer *unit : board->board().pageUnits(0))
            unit->draw(&full, page.x(), page.y(), page.width(), page.height());
        const QImage shot = board->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return !visible.isEmpty() && shot.copy(visible) == full.copy(visible);
    };
    QVERIFY(compareShown());
    auto *hBar = board->findChild<QScrollBar *>(QStringLiteral("horizontalScrollBar"));
    QVERIFY(hBar);
    if (hBar->isVisible()) {
        hBar->setValue(hBar->maximum());
        board->on_horizontalScrollBar_sliderMoved(hBar->maximum());
        QVERIFY(compareShown());
    }
    delete board;
}

PELTO_QTEST_MAIN(TestWhiteBoard)
#include "tst_whiteboard.moc"
