/*
 * Tests how a MaterialDoc opens a PDF and turns its pages into images. Most tests hand it a fake
 * engine whose counters and failure switches show which calls get through; the rest write small
 * PDFs and go through the real engine. The path is the same in both: open() checks the file before
 * the engine sees it, renderPage() checks the page number, and the pixels are copied so that the
 * image no longer depends on the engine. The last test covers compactPage(), which stores opaque
 * pages in fewer bytes.
 */
#include "platform/pdf/PopplerPdfEngine.h"
#include "tests/support/FakePdfEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "whiteboard/MaterialDoc.h"

#include <QFile>
#include <QTemporaryDir>

using pelto::test::FakePdfEngine;
using pelto::test::MessageCapture;

// Qt Test calls init() before each test function and each of its data rows, so no files carry over
// from one row to the next.
class TestMaterialDoc : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void isPdfFile_data();
    void isPdfFile();
    void openChecksTheFileFirst();
    void renderRefusesPagesOutsideTheDocument();
    void renderedImageOutlivesTheEngineBuffer_data();
    void renderedImageOutlivesTheEngineBuffer();
    void pagesKeptCompact_data();
    void pagesKeptCompact();
    void engineDropsItsBufferOnceCopied_data();
    void engineDropsItsBufferOnceCopied();
    void failedRenderLeavesTheImage();
    void popplerSizesAndScales_data();
    void popplerSizesAndScales();
    void popplerRejectsDamagedFiles_data();
    void popplerRejectsDamagedFiles();
    void popplerRefusesRendersOverTheBudget();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    // The directory and its files are deleted when this pointer is replaced or the test object
    // goes.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMaterialDoc::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The file is closed when the function returns, so its bytes are on disk before the path is used.
// An existing file is overwritten. The path is returned even if opening fails, which then shows up
// in the calling test.
QString TestMaterialDoc::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The five characters %PDF- must stand at the very start. Four of them aren't enough, and a single
// space in front already makes the answer no.
void TestMaterialDoc::isPdfFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isPdf");
    QTest::newRow("header") << QByteArray("%PDF-1.7\n%...") << true;
    QTest::newRow("header only") << QByteArray("%PDF-") << true;
    QTest::newRow("four bytes") << QByteArray("%PDF") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("hello, this is not a document") << false;
    QTest::newRow("header later") << QByteArray(" %PDF-1.4") << false;
}

void TestMaterialDoc::isPdfFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isPdf);
    const QString path = writeFile(QStringLiteral("material.pdf"), bytes);
    MessageCapture capture;
    QCOMPARE(MaterialDoc::isPdfFile(path), isPdf);
    if (isPdf)
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("The file of  %1 is PDF.").arg(path)));
    else
        QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("The file of %1 is not PDF.").arg(path)));

    // A file that cannot be read is no PDF and says nothing.
    MessageCapture quiet;
    QVERIFY(!MaterialDoc::isPdfFile(m_dir->filePath(QStringLiteral("missing.pdf"))));
    QVERIFY(quiet.messages().isEmpty());
}

void TestMaterialDoc::openChecksTheFileFirst()
{
    FakePdfEngine engine;
    // The engine is declared before the document and so is destroyed after it. Keep that order, as
    // the document holds a pointer to it.
    MaterialDoc doc(&engine, &FakePdfEngine::keep);
    QVERIFY(!doc.isOpened());
    const QString first = writeFile(QStringLiteral("first.pdf"), "%PDF-1.4 first");
    const QString second = writeFile(QStringLiteral("second.pdf"), "%PDF-1.4 second");
    const QString text = writeFile(QStringLiteral("notes.pdf"), "plain notes");

    MessageCapture capture;
    QVERIFY(!doc.open(QString(), QString()));
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("the variable of fileName is empty.")));
    // The empty name is refused before the engine is asked.
    QCOMPARE(engine.openCalls, 0);

    QVERIFY(doc.open(first, QString()));
    QVERIFY(doc.isOpened());
    QCOMPARE(engine.openedPath, first);
    QCOMPARE(engine.closeCalls, 0);

    // Not a PDF: the shown document stays open.
    QVERIFY(!doc.open(text, QString()));
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("the file of \"%1\" is not PDF format.").arg(text)));
    QVERIFY(doc.isOpened());
    QCOMPARE(engine.closeCalls, 0);
    QCOMPARE(engine.openCalls, 1);

    // A second document closes the first.
    QVERIFY(doc.open(second, QString()));
    QCOMPARE(engine.closeCalls, 1);
    QCOMPARE(engine.openedPath, second);

    // A failed open leaves nothing open.
    engine.failOpen = true;
    QVERIFY(!doc.open(first, QString()));
    QVERIFY(!doc.isOpened());

    // Closing with nothing open is allowed.
    doc.close();
    QVERIFY(!doc.isOpened());
}

void TestMaterialDoc::renderRefusesPagesOutsideTheDocument()
{
    FakePdfEngine engine({QSizeF(100, 200), QSizeF(300, 100)});
    MaterialDoc doc(&engine, &FakePdfEngine::keep);
    QVERIFY(doc.open(writeFile(QStringLiteral("a.pdf"), "%PDF-1.4"), QString()));
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.pageSize(1), qMakePair(300.0f, 100.0f));
    QCOMPARE(doc.pageSize(2), qMakePair(0.0f, 0.0f));

    QImage image;
    // Pages count from zero, so with two pages the page count itself is the first number out of
    // range. Neither this call nor the one for -1 may reach the engine, and the image stays null.
    QVERIFY(!doc.renderPage(doc.pageCount(), 100, &image));
    QVERIFY(!doc.renderPage(-1, 100, &image));
    QCOMPARE(engine.renderCalls, 0);
    QVERIFY(image.isNull());

    QVERIFY(doc.renderPage(1, 50, &image));
    QCOMPARE(engine.renderCalls, 1);
    // The scale is in percent: 300 x 100 at 50 gives 150 x 50.
    QCOMPARE(image.size(), QSize(150, 50));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
}

void TestMaterialDoc::renderedImageOutlivesTheEngineBuffer_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("as rendered") << false << QImage::Format_ARGB32;
    // White paper is opaque: three bytes a pixel.
    QTest::newRow("compact") << true << QImage::Format_RGB888;
}

// The document is closed and destroyed before the pixels are read. An image that only wrapped the
// engine's buffer would then read freed memory, in both the plain and the compact form.
void TestMaterialDoc::renderedImageOutlivesTheEngineBuffer()
{
    QFETCH(bool, compact);
    QFETCH(QImage::Format, format);
    FakePdfEngine engine;
    QImage image;
    {
        MaterialDoc doc(&engine, &FakePdfEngine::keep);
        QVERIFY(doc.open(writeFile(QStringLiteral("a.pdf"), "%PDF-1.4"), QString()));
        QVERIFY(doc.renderPage(0, 10, &image, compact));
        // The engine wipes and frees its buffer on close.
        doc.close();
        QCOMPARE(engine.closeCalls, 1);
    }
    QCOMPARE(image.size(), QSize(60, 80));
    QCOMPARE(image.format(), format);
    // pixel() returns opaque ARGB for either format, so the same white value fits both rows.
    QCOMPARE(image.pixel(30, 40), 0xffffffffu);
}

void TestMaterialDoc::engineDropsItsBufferOnceCopied_data()
{
    QTest::addColumn<bool>("compact");
    QTest::newRow("as rendered") << false;
    QTest::newRow("compact") << true;
}

void TestMaterialDoc::engineDropsItsBufferOnceCopied()
{
    // The engine is told after each render it made that its pixels are no longer read; here it wipes
    // and frees them then, and the page still shows.
    QFETCH(bool, compact);
    // The callback captures nothing and so can only reach a static counter. That outlives a data
    // row, hence the reset on the next line.
    static int drops = 0;
    drops = 0;
    FakePdfEngine engine;
    MaterialDoc doc(&engine, &FakePdfEngine::keep, [](MuPdfAPI *dropped) {
        ++drops;
        static_cast<FakePdfEngine *>(dropped)->close();
    });
    QVERIFY(doc.open(writeFile(QStringLiteral("a.pdf"), "%PDF-1.4"), QString()));
    QImage image;
    QVERIFY(doc.renderPage(0, 10, &image, compact));
    QCOMPARE(drops, 1);
    QCOMPARE(image.size(), QSize(60, 80));
    QCOMPARE(image.pixel(30, 40), 0xffffffffu);

    // A render the engine refused, or a page it was not asked for, leaves nothing to drop.
    engine.isOpen = true;
    engine.failRender = true;
    QVERIFY(!doc.renderPage(0, 10, &image, compact));
    QVERIFY(!doc.renderPage(5, 10, &image, compact));
    // Still 1: neither the failed render nor the page out of range called the callback again.
    QCOMPARE(drops, 1);
}

// The caller's image is replaced only when a render succeeds, so a page already shown survives a
// failure.
void TestMaterialDoc::failedRenderLeavesTheImage()
{
    FakePdfEngine engine;
    MaterialDoc doc(&engine, &FakePdfEngine::keep);
    QVERIFY(doc.open(writeFile(QStringLiteral("a.pdf"), "%PDF-1.4"), QString()));
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    engine.failRender = true;
    QVERIFY(!doc.renderPage(0, 100, &image));
    QCOMPARE(image.size(), QSize(3, 3));
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::red));
}

void TestMaterialDoc::popplerSizesAndScales_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("50 %") << 50.0f;
    QTest::newRow("100 %") << 100.0f;
    QTest::newRow("200 %") << 200.0f;
}

// Goes through a document that was given no engine, with pages of different shapes so that swapped
// sides or page numbers would show. A 600 x 400 page at 50 % should come out at 300 x 200.
void TestMaterialDoc::popplerSizesAndScales()
{
    QFETCH(float, scale);
    const QVector<QSizeF> pages {QSizeF(600, 400), QSizeF(300, 500), QSizeF(250, 250)};
    const QString path = m_dir->filePath(QStringLiteral("lesson.pdf"));
    QVERIFY(pelto::test::writeTestPdf(path, pages));

    MaterialDoc doc;
    QVERIFY(doc.open(path, QString()));
    QCOMPARE(doc.pageCount(), 3);
    for (int page = 0; page < pages.size(); ++page) {
        const auto size = doc.pageSize(page);
        QCOMPARE(qRound(size.first), int(pages.at(page).width()));
        QCOMPARE(qRound(size.second), int(pages.at(page).height()));

        QImage image;
        QVERIFY(doc.renderPage(page, scale, &image));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        // One pixel of tolerance leaves room for the way the engine rounds a scaled side.
        QVERIFY(qAbs(image.width() - pages.at(page).width() * scale / 100) <= 1);
        QVERIFY(qAbs(image.height() - pages.at(page).height() * scale / 100) <= 1);
        // The black square of the top-left corner, white paper elsewhere.
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)), QColor(Qt::white));
    }
}

void TestMaterialDoc::popplerRejectsDamagedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("header then garbage") << QStringLiteral("garbage");
    QTest::newRow("not a PDF") << QStringLiteral("text");
}

void TestMaterialDoc::popplerRejectsDamagedFiles()
{
    QFETCH(QString, kind);
    const QString good = m_dir->filePath(QStringLiteral("good.pdf"));
    QVERIFY(pelto::test::writeTestPdf(good, {QSizeF(200, 200), QSizeF(300, 300)}));
    const QString bad = m_dir->filePath(QStringLiteral("bad.pdf"));
    if (kind == QLatin1String("truncated")) {
        QVERIFY(pelto::test::writeTruncatedCopy(good, bad, 0.3));
    } else {
        // The garbage starts with a PDF header, so it passes the first check and fails in the
        // engine. The plain text never gets that far, which is why the two end differently below.
        QByteArray bytes = kind == QLatin1String("garbage") ? QByteArray("%PDF-1.4\n") : QByteArray("plain text\n");
        // A fixed pattern instead of random bytes keeps the test repeatable. As 131 is odd, the
        // low byte runs through all 256 values before it repeats.
        for (int i = 0; i < 4096; ++i)
            bytes.append(char((i * 131) & 0xff));
        writeFile(QStringLiteral("bad.pdf"), bytes);
    }

    MaterialDoc doc;
    // A good document has to be open first, or the test couldn't tell whether the refused file
    // closed it.
    QVERIFY(doc.open(good, QString()));
    QVERIFY(!doc.open(bad, QString()));
    QImage image;
    if (kind == QLatin1String("text")) {
        // Refused before the engine sees it: the good document is still shown.
        QVERIFY(doc.isOpened());
        QVERIFY(doc.renderPage(1, 100, &image));
    } else {
        // The engine closed the good document before it failed on this one.
        QVERIFY(!doc.isOpened());
        QCOMPARE(doc.pageCount(), 0);
        QVERIFY(!doc.renderPage(0, 100, &image));
        QVERIFY(image.isNull());
    }
}

void TestMaterialDoc::popplerRefusesRendersOverTheBudget()
{
    const QString path = m_dir->filePath(QStringLiteral("poster.pdf"));
    QVERIFY(pelto::test::writeTestPdf(path, {QSizeF(14000, 14000)}));
    MaterialDoc doc;
    QVERIFY(doc.open(path, QString()));
    QImage image;
    MessageCapture capture;
    // 196 megapixels at 100 %.
    QVERIFY(!doc.renderPage(0, 100, &image));
    QVERIFY(image.isNull());
    QVERIFY(capture.contains(QStringLiteral("over the budget")));
    // A tenth of each side is a hundredth of the pixels: 1400 x 1400 is 1.96 megapixels, so the
    // same page now renders.
    QVERIFY(doc.renderPage(0, 10, &image));
    QCOMPARE(image.size(), QSize(1400, 1400));

    PopplerPdfEngine engine;
    // With a budget of 1000 pixels the 100 x 100 page is refused at full size, being 10,000
    // pixels, and passes at 30 %, where it has 900.
    engine.setPixelBudget(1000);
    const QString small = m_dir->filePath(QStringLiteral("small.pdf"));
    QVERIFY(pelto::test::writeTestPdf(small, {QSizeF(100, 100)}));
    // The engine lives on the stack, so the function passed with it does nothing and leaves its
    // lifetime to this test.
    MaterialDoc limited(&engine, [](MuPdfAPI *) {});
    QVERIFY(limited.open(small, QString()));
    QVERIFY(!limited.renderPage(0, 100, &image));
    QVERIFY(limited.renderPage(0, 30, &image));
}

void TestMaterialDoc::pagesKeptCompact_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<QImage::Format>("kept");

    QImage paper(40, 30, QImage::Format_ARGB32);
    paper.fill(0xfffafaf0u);
    // One pixel of another colour makes the comparison notice a conversion that moves or swaps
    // colours.
    paper.setPixel(3, 4, 0xff102030u);
    QTest::newRow("opaque paper") << paper << QImage::Format_RGB888;
    QImage seeThrough = paper;
    // The half-transparent pixel is the last of the 40 x 30 image, so a search for transparency
    // that stops early would miss it. The copy detaches on this write and the paper row stays
    // opaque.
    seeThrough.setPixel(39, 29, 0x80102030u);
    QTest::newRow("one see-through pixel") << seeThrough << QImage::Format_ARGB32;
    QImage other(40, 30, QImage::Format_RGB16);
    other.fill(Qt::white);
    QTest::newRow("other format") << other << QImage::Format_RGB16;
    QTest::newRow("null") << QImage() << QImage::Format_Invalid;
}

void TestMaterialDoc::pagesKeptCompact()
{
    QFETCH(QImage, page);
    QFETCH(QImage::Format, kept);
    const QImage compact = MaterialDoc::compactPage(page);
    QCOMPARE(compact.format(), kept);
    QCOMPARE(compact.size(), page.size());
    // The same picture, pixel for pixel.
    QCOMPARE(compact.convertToFormat(QImage::Format_ARGB32), page.convertToFormat(QImage::Format_ARGB32));
}

PELTO_QTEST_MAIN(TestMaterialDoc)
#include "tst_materialdoc.moc"
