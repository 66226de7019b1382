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
}

PELTO_QTEST_MAIN(TestPdfEngineLibrary)
#include "tst_pdfenginelibrary.moc"
