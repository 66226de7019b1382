// The PDF engine as the program gets it: a plugin loaded when the first material document is made.
// Without the plugin a document cannot open (with a warning, once); with it the document opens and
// renders, and only then is Poppler in the process.
#include "platform/pdf/PdfEngineLibrary.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "whiteboard/MaterialDoc.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool popplerMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpoppler");
}

} // namespace

class TestPdfEngineLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void missingPluginOpensNothing();
    void pluginOpensAndRenders();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
};

void TestPdfEngineLibrary::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pdf = m_dir.filePath(QStringLiteral("lesson.pdf"));
    QVERIFY(pelto::test::writeTestPdf(m_pdf, {QSizeF(842, 595), QSizeF(842, 595)}));
}

void TestPdfEngineLibrary::missingPluginOpensNothing()
{
    QTemporaryDir empty;
    platform::setPdfEnginePluginDirForTesting(empty.path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PDF engine not loaded: ")));
    for (int i = 0; i < 2; ++i) { // one warning: the failed load is not retried
        MaterialDoc doc;
        QVERIFY(!doc.open(m_pdf, QString()));
    }
    QVERIFY(!popplerMapped());
}

void TestPdfEngineLibrary::pluginOpensAndRenders()
{
    platform::setPdfEnginePluginDirForTesting(QStringLiteral(PELTO_PLUGIN_DIR));
    QVERIFY(!popplerMapped());
    MaterialDoc doc;
    QVERIFY(doc.open(m_pdf, QString()));
    QVERIFY(popplerMapped());
    QCOMPARE(doc.pageCount(), 2);
    QImage page;
    QVERIFY(doc.renderPage(1, 50, &page));
    QVERIFY(!page.isNull());
    // Poppler's picture of a page is opaque: every alpha byte set, so that the board keeps it at
    // three bytes a pixel.
    QCOMPARE(page.format(), QImage::Format_ARGB32);
    QCOMPARE(page.pixel(2, 2), qRgb(0, 0, 0)); // the black square in the corner
    QCOMPARE(page.pixel(page.width() - 1, page.height() - 1), qRgb(255, 255, 255)); // the paper
    bool opaque = true;
    for (int y = 0; y < page.height() && opaque; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width() && opaque; ++x)
            opaque = qAlpha(line[x]) == 255;
    }
    QVERIFY(opaque);
    QVERIFY(doc.renderPage(0, 50, &page, true));
    QCOMPARE(page.format(), QImage::Format_RGB888);
}

PELTO_QTEST_MAIN(TestPdfEngineLibrary)
#include "tst_pdfenginelibrary.moc"
