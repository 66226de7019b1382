/*
 * Runs a board's PDF download against a local https server and checks the order of the attempts,
 * the stall handling, the reuse of files in the resource folder and what the user sees. A test
 * sets canned answers, makeBoard() builds the board and gives it the URLs, and loadPdfMaterial()
 * starts the attempts. The outcome is read from the loader, the loading panel, the folder and the
 * requests the server recorded. The program's clock stands still, so a stall comes about by
 * advancing it and then calling slot_checkDownloadding(). The server and the PDF bytes are shared
 * by the tests.
 */
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "net/HttpUtil.h"
#include "session/AppContext.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/PdfMaterialLoader.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/LoadingWidget.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace pelto::test;
using Kind = HttpCannedAnswer::Kind;

namespace {

// Empty for a file that cannot be opened as well as for an empty one. Comparing with m_pdf still
// tells a missing file apart, because initTestCase() makes sure m_pdf is not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The network layer reports progress at most every 100 ms from the request's start: a first chunk sent at once
// over loopback would never be reported, so the stalling answers wait a little first.
constexpr int kFirstChunkDelayMs = 200;

// The callers count on half the body arriving before the stall: 100000 of 200000 bytes, 50000 of
// 100000, 10000 of 20000.
HttpCannedAnswer stalling(const QByteArray &body, Kind kind = Kind::Stall)
{
    return HttpCannedAnswer::file(body, kind).delayed(kFirstChunkDelayMs);
}

// Fills the body with lower-case letters in steps of 7 (a, h, o, v, c and so on), so it has no PDF
// header and serves as a download that cannot be opened.
QByteArray bodyOf(int size)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7) % 26);
    return body;
}

} // namespace

class TestPdfMaterialLoading : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void attemptOrder_data();
    void attemptOrder();
    void reloadStartsFromTheMainUrl();
    void stallJumpsToTheProxy();
    void stalledProxyGivesUp();
    void retryBelowTheOldCountStillProgresses();
    void earlierHttpDownloadOpensWithoutRequest();
    void corruptFoundFileIsFetchedAgain();
    void missingEngineKeepsTheFile();
    void caption_data();
    void caption();
    void completeDownloadOnlyForATeacherAfterAGoodOpen_data();
    void completeDownloadOnlyForATeacherAfterAGoodOpen();
    void emptyMainUrlShowsTheBusyPane();

private:
    // A board of the given role in a shown window, with the class record's URLs on the test server.
    WidgetWhiteBoard *makeBoard(bool student, const QString &backupPath = QStringLiteral("/backup.pdf"),
        std::unique_ptr<MaterialDoc> document = nullptr);
    void configure(const QString &proxyServer, const QString &stagnateTimeout = QStringLiteral("15"));
    QStringList requestedPaths() const;
    int panelState() const;
    QString shownCaption() const;

    QTemporaryDir m_tmp;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QWidget> m_window;
    // Child of m_window and destroyed with it; m_loader is fetched from this board in makeBoard().
    // Both are set to null in cleanup() so that they do not dangle between tests.
    WidgetWhiteBoard *m_board = nullptr;
    PdfMaterialLoader *m_loader = nullptr;
    QByteArray m_pdf;
};

void TestPdfMaterialLoading::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Has to come before the first request, which goes over https to a server with a certificate
    // of the test's own authority.
    trustTestCa();
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    const QString pdfPath = m_tmp.filePath(QStringLiteral("lesson.pdf"));
    QVERIFY(writeTestPdf(pdfPath, {QSizeF(600, 400), QSizeF(600, 400)}));
    m_pdf = fileBytes(pdfPath);
    QVERIFY(!m_pdf.isEmpty());
}

void TestPdfMaterialLoading::init()
{
    // The downloads' stall checks compare seconds on the program's clock, which only the test moves on.
    TestServices::clock().stop();
    m_server->clearAnswers();
    m_server->clearRequests();
    // A file left in the folder would be opened without a request and spoil the counts of requests
    // and of files.
    QDir resources(courseResourceDir());
    for (const QString &name : resources.entryList(QDir::Files))
        QVERIFY(resources.remove(name));
    configure(m_server->url(QStringLiteral("/proxy/")));
}

void TestPdfMaterialLoading::cleanup()
{
    // Deletes the board with its window, while the clock is still stopped; the two raw pointers
    // are only valid up to here.
    m_window.reset();
    m_board = nullptr;
    m_loader = nullptr;
    setBuiltinSettingsFileForTesting(QString());
    TestServices::clock().followSystem();
}

void TestPdfMaterialLoading::configure(const QString &proxyServer, const QString &stagnateTimeout)
{
    // Starts from a default AppConfigData, so a proxy or time-out set for one test does not carry
    // over into the next call.
    AppConfigData config;
    config.material_proxy_server = proxyServer;
    config.material_stagnate_timeout = stagnateTimeout;
    AppContext::instance()->setAppConfig(config);
}

// Builds the board in the order the tests rely on: role, window and board, then the URLs. Nothing
// is requested yet, so a test can still place files or attach signal spies before it calls
// loadPdfMaterial().
WidgetWhiteBoard *TestPdfMaterialLoading::makeBoard(
    bool student, const QString &backupPath, std::unique_ptr<MaterialDoc> document)
{
    useRole(m_tmp.path(), student, student ? kOwnUid : kTeacherUid);
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_board = new WidgetWhiteBoard(m_window.get(), false, std::move(document));
    // The teacher's board tells the class when its material is open.
    m_board->setAnnouncesMaterialOpen(!student);
    m_board->setGeometry(0, 0, 800, 500);
    m_window->show();
    m_loader = m_board->materialLoader();
    // The class record may name plain http: every attempt still goes over https.
    QString mainUrl = m_server->url(QStringLiteral("/files/main.pdf"));
    mainUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    const QString backupUrl = backupPath.isEmpty() ? QString() : m_server->url(backupPath);
    m_board->setMaterialInfo(QStringLiteral("m1"), mainUrl, backupUrl);
    return m_board;
}

// Lists the paths in the order in which the server recorded them. The mark on a request without
// TLS makes it differ from each expected path, so the comparison fails.
QStringList TestPdfMaterialLoading::requestedPaths() const
{
    QStringList paths;
    for (const HttpRecordedRequest &request : m_server->requests()) {
        // Only the test's https server exists: a plain-http request would never reach it.
        if (!request.isTls)
            paths << QStringLiteral("plain:") + request.path;
        else
            paths << request.path;
    }
    return paths;
}

int TestPdfMaterialLoading::panelState() const
{
    auto *panel = m_window->findChild<LoadingWidget *>();
    return panel ? panel->state() : -1;
}

QString TestPdfMaterialLoading::shownCaption() const
{
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("labelLoadingNum"));
    return label ? label->text() : QString();
}

// The proxy URL is the proxy server followed by the path of the main URL: /proxy/ and
// /files/main.pdf give /proxy/files/main.pdf. Without a proxy server the last attempt falls back
// to the main URL, and without a back-up there are two attempts in place of three.
void TestPdfMaterialLoading::attemptOrder_data()
{
    QTest::addColumn<QString>("proxyServer");
    QTest::addColumn<QString>("backupPath");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("proxyCaption");
    QTest::newRow("main, back-up, proxy")
        << QStringLiteral("/proxy/") << QStringLiteral("/backup.pdf")
        << QStringList {"/files/main.pdf", "/backup.pdf", "/proxy/files/main.pdf"} << true;
    QTest::newRow("no proxy server: the main URL again")
        << QString() << QStringLiteral("/backup.pdf")
        << QStringList {"/files/main.pdf", "/backup.pdf", "/files/main.pdf"} << true;
    QTest::newRow("empty back-up goes to the proxy")
        << QStringLiteral("/proxy/") << QString() << QStringList {"/files/main.pdf", "/proxy/files/main.pdf"} << true;
}

// No answers are set, so each attempt fails and the loader works through its whole list before the
// panel shows the failure.
void TestPdfMaterialLoading::attemptOrder()
{
    QFETCH(QString, proxyServer);
    QFETCH(QString, backupPath);
    QFETCH(QStringList, paths);
    QFETCH(bool, proxyCaption);
    configure(proxyServer.isEmpty() ? QString() : m_server->url(proxyServer));
    ActionEventLogFiles logs;
    makeBoard(false, backupPath);
    m_board->loadPdfMaterial();
    QVERIFY(m_loader->isStallTimerActive());
    QTRY_COMPARE_WITH_TIMEOUT(panelState(), int(LoadingWidget::Failed), 10000);
    QCOMPARE(requestedPaths(), paths);
    QVERIFY(!m_loader->isStallTimerActive());
    QVERIFY(!m_loader->isDownloading());
    QCOMPARE(m_board->pageCount(), 0);
    if (proxyCaption)
        QVERIFY(shownCaption().startsWith(
            Translatelanguage::instance()->translate(QStringLiteral("proxyDownloadingMaterial"), 0)));
    QCOMPARE(logs.actions(QStringLiteral("class_download_pdf_fail")).size(), paths.size());
    // Each logged body adds 0 or 1. The start pattern includes the https scheme, so it also proves
    // that the http URL of the class record was changed before it was logged. With three paths
    // both counts must reach 3.
    int started = 0;
    int failed = 0;
    for (const QString &body : logs.eventBodies()) {
        started += body.contains(QLatin1String("\"event_id\":214,\"event_name\":\"resource_download\",\"attribute\":{"
                                               "\"type\":1,\"state\":1,\"file_url\":\"https://"));
        failed += body.contains(QLatin1String("\"state\":3"));
    }
    QCOMPARE(started, paths.size());
    QCOMPARE(failed, paths.size());
}

// The first load uses up main, back-up and proxy, three requests that all fail. Only then does the
// main URL get an answer, so the reload succeeds at its first attempt and must ask for nothing
// else.
void TestPdfMaterialLoading::reloadStartsFromTheMainUrl()
{
    makeBoard(false);
    m_board->loadPdfMaterial();
    QTRY_COMPARE_WITH_TIMEOUT(panelState(), int(LoadingWidget::Failed), 10000);
    QCOMPARE(m_server->requestCount(), 3);
    m_server->reply(QStringLiteral("/files/main.pdf"), HttpCannedAnswer::file(m_pdf));
    m_server->clearRequests();
    auto *reload = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonReload"));
    QVERIFY(reload);
    QTest::mouseClick(reload, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_board->pageCount(), 2, 10000);
    QCOMPARE(requestedPaths(), QStringList {"/files/main.pdf"});
    QCOMPARE(panelState(), int(LoadingWidget::HiddenToo));
    QVERIFY(!m_loader->isStallTimerActive());
}

void TestPdfMaterialLoading::stallJumpsToTheProxy()
{
    configure(m_server->url(QStringLiteral("/proxy/")), QStringLiteral("1"));
    m_server->reply(QStringLiteral("/files/main.pdf"), stalling(bodyOf(200000), Kind::Stall));
    m_server->reply(QStringLiteral("/proxy/files/main.pdf"), HttpCannedAnswer::file(m_pdf));
    makeBoard(true);
    m_board->loadPdfMaterial();
    // Qt reports progress at most every 100 ms, so the count seen may stop short of the 100000 bytes
    // sent before the stall when the last of them arrive soon after an earlier report.
    QTRY_VERIFY_WITH_TIMEOUT(m_loader->lastBytesReceived() > 0, 10000);
    QVERIFY(m_loader->lastBytesReceived() <= 100000);
    QVERIFY(QRegularExpression(QStringLiteral(" \\[\\d+%\\]$")).match(shownCaption()).hasMatch());
    // Not yet stalled: nothing changes.
    m_loader->slot_checkDownloadding();
    QCOMPARE(m_loader->downloadAttempts(), 1);
    TestServices::clock().advance(2 * 1000);
    // Called directly instead of waiting for the stall timer. With 2 s gone against a time-out of
    // 1 s, the main download is given up and the proxy tried next.
    m_loader->slot_checkDownloadding();
    QVERIFY(m_loader->isUsingProxy());
    QTRY_COMPARE_WITH_TIMEOUT(m_board->pageCount(), 2, 10000);
    // The back-up URL is skipped on a stall.
    QCOMPARE(requestedPaths(), (QStringList {"/files/main.pdf", "/proxy/files/main.pdf"}));
    QCOMPARE(panelState(), int(LoadingWidget::HiddenToo));
    QVERIFY(!m_loader->isStallTimerActive());
    // The aborted download left no file behind the one that opened.
    QCOMPARE(QDir(courseResourceDir()).entryList(QDir::Files).size(), 1);
}

// Both downloads stall: the first look moves from the main URL to the proxy, a later one gives up
// for good. The aborted downloads must leave no file, or the next load would find a partial one.
void TestPdfMaterialLoading::stalledProxyGivesUp()
{
    configure(m_server->url(QStringLiteral("/proxy/")), QStringLiteral("1"));
    m_server->reply(QStringLiteral("/files/main.pdf"), stalling(bodyOf(200000), Kind::Stall));
    m_server->reply(QStringLiteral("/proxy/files/main.pdf"), stalling(bodyOf(100000), Kind::Stall));
    makeBoard(true);
    m_board->loadPdfMaterial();
    QTRY_VERIFY_WITH_TIMEOUT(m_loader->lastBytesReceived() > 0, 10000);
    TestServices::clock().advance(2 * 1000);
    m_loader->slot_checkDownloadding();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 2, 10000);
    // The proxy's bytes before its stall arrive (Qt reports progress at most every 100 ms, so the count seen may
    // stop short of the 50000 sent).
    QTRY_VERIFY_WITH_TIMEOUT(m_loader->lastBytesReceived() > 0, 10000);
    QVERIFY(shownCaption().startsWith(
        Translatelanguage::instance()->translate(QStringLiteral("proxyDownloadingMaterial"), 0)));
    // Then nothing more comes: the download through the proxy ends once the clock has moved past the stall time
    // with no new bytes. (A report of bytes still on their way when the clock moved puts the end off to the next
    // look.)
    for (QDeadlineTimer deadline(10000); panelState() != int(LoadingWidget::Failed) && !deadline.hasExpired();) {
        // Moves 2 s in each round against a time-out of 1 s, so one round without new bytes is
        // enough to end the download.
        TestServices::clock().advance(2 * 1000);
        m_loader->slot_checkDownloadding();
        if (panelState() != int(LoadingWidget::Failed))
            QTest::qWait(20);
    }
    QCOMPARE(panelState(), int(LoadingWidget::Failed));
    QVERIFY(!m_loader->isStallTimerActive());
    QVERIFY(!m_loader->isDownloading());
    QVERIFY(!m_loader->isUsingProxy());
    // Main and proxy only: the back-up is passed over, and the main URL is not tried again after
    // the proxy.
    QCOMPARE(m_server->requestCount(), 2);
    QCOMPARE(m_board->pageCount(), 0);
    QVERIFY(QDir(courseResourceDir()).entryList(QDir::Files).isEmpty());
}

void TestPdfMaterialLoading::retryBelowTheOldCountStillProgresses()
{
    // The main download gets far and breaks; the back-up then receives less than that before the clock moves on.
    m_server->reply(QStringLiteral("/files/main.pdf"), stalling(bodyOf(400000), Kind::Truncate));
    m_server->reply(QStringLiteral("/backup.pdf"), stalling(bodyOf(20000), Kind::Stall));
    // The request signal moves the clock 10 s on before the delayed body arrives, so start and
    // first bytes of the back-up get different times. The server outlives this test, which is why
    // the connection is cut at the end.
    connect(m_server.get(), &LocalHttpServer::requestReceived, this, [this](const HttpRecordedRequest &request) {
        if (request.path == QLatin1String("/backup.pdf"))
            TestServices::clock().advance(10 * 1000);
    });
    makeBoard(true);
    m_board->loadPdfMaterial();
    QTRY_COMPARE_WITH_TIMEOUT(m_loader->downloadAttempts(), 2, 10000);
    // Some of the 10000 bytes it sends before its stall (the last report may stop short of them).
    QTRY_VERIFY_WITH_TIMEOUT(m_loader->lastBytesReceived() > 0, 10000);
    // 10 s since the back-up's bytes, 20 s since it started: below the 15 s time-out only when its bytes counted.
    TestServices::clock().advance(10 * 1000);
    m_loader->slot_checkDownloadding();
    QVERIFY(!m_loader->isUsingProxy());
    QVERIFY(m_loader->isDownloading());
    QCOMPARE(requestedPaths(), (QStringList {"/files/main.pdf", "/backup.pdf"}));
    // Now 16 s have passed since the back-up's last bytes, more than the 15 s set by init(), and
    // the loader changes to the proxy.
    TestServices::clock().advance(6 * 1000);
    m_loader->slot_checkDownloadding();
    QVERIFY(m_loader->isUsingProxy());
    disconnect(m_server.get(), &LocalHttpServer::requestReceived, this, nullptr);
}

// The file is stored under the name derived from the http URL, while the attempts use https; the
// load must still find it. It opens within loadPdfMaterial() itself, so the page count is checked
// without waiting.
void TestPdfMaterialLoading::earlierHttpDownloadOpensWithoutRequest()
{
    makeBoard(false);
    QString httpUrl = m_server->url(QStringLiteral("/files/main.pdf"));
    httpUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    QFile file(localFilePathForUrl(httpUrl, courseResourceDir()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_pdf);
    file.close();
    QSignalSpy complete(m_board, &WidgetWhiteBoard::signal_completeDownload);
    m_board->loadPdfMaterial();
    QCOMPARE(m_board->pageCount(), 2);
    QCOMPARE(complete.size(), 1);
    QCOMPARE(m_board->materialFilePath(), file.fileName());
    QCOMPARE(panelState(), int(LoadingWidget::HiddenToo));
    QVERIFY(!m_loader->isStallTimerActive());
    QCoreApplication::processEvents();
    QCOMPARE(m_server->requestCount(), 0);
}

void TestPdfMaterialLoading::corruptFoundFileIsFetchedAgain()
{
    m_server->reply(QStringLiteral("/files/main.pdf"), HttpCannedAnswer::file(m_pdf));
    makeBoard(false);
    const QString path = localFilePathForUrl(m_server->url(QStringLiteral("/files/main.pdf")), courseResourceDir());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Has a valid header but no document behind it, so a look at the first bytes would accept it
    // and only opening it shows the damage.
    file.write("%PDF-1.4 cut short");
    file.close();
    QSignalSpy complete(m_board, &WidgetWhiteBoard::signal_completeDownload);
    m_board->loadPdfMaterial();
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 10000);
    QCOMPARE(m_board->pageCount(), 2);
    QCOMPARE(requestedPaths(), QStringList {"/files/main.pdf"});
    QCOMPARE(fileBytes(path), m_pdf);
}

void TestPdfMaterialLoading::missingEngineKeepsTheFile()
{
    // No PDF engine: nothing opens, yet the download is sound. It stays, is not fetched again at the next
    // load, and the board says why it shows nothing.
    m_server->reply(QStringLiteral("/files/main.pdf"), HttpCannedAnswer::file(m_pdf));
    makeBoard(false, QStringLiteral("/backup.pdf"), std::make_unique<MaterialDoc>(nullptr, nullptr));
    const QString path = localFilePathForUrl(m_server->url(QStringLiteral("/files/main.pdf")), courseResourceDir());
    QSignalSpy complete(m_board, &WidgetWhiteBoard::signal_completeDownload);
    // Loads the shipped texts; the check for PDF below makes sure that a real reason was found
    // there and not an empty text.
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    const QString told = Translatelanguage::instance()->translate(QStringLiteral("pdfEngineMissing"), 1);
    QVERIFY2(told.contains(QLatin1String("PDF")), qPrintable(told));
    // The first round downloads the file; the next two find it in the folder, so one request
    // remains the total.
    for (int load = 0; load < 3; ++load) {
        m_board->loadPdfMaterial();
        QTRY_COMPARE_WITH_TIMEOUT(panelState(), int(LoadingWidget::Failed), 10000);
        QCOMPARE(fileBytes(path), m_pdf);
        auto *reason = m_window->findChild<QLabel *>(QStringLiteral("labelLoadingFailure"));
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), told);
    }
    QCOMPARE(requestedPaths(), QStringList {"/files/main.pdf"});
    QCOMPARE(complete.size(), 0);
    QCOMPARE(m_board->pageCount(), 0);
}

// Percentages are rounded, not cut off: 45.6 shows as 46 and 99.5 as 100.
void TestPdfMaterialLoading::caption_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("99.5") << 99.5 << QStringLiteral(" [100%]");
    QTest::newRow("45.6") << 45.6 << QStringLiteral(" [46%]");
    QTest::newRow("0") << 0.0 << QStringLiteral(" [0%]");
}

void TestPdfMaterialLoading::caption()
{
    QFETCH(double, percent);
    QFETCH(QString, shown);
    makeBoard(true);
    m_loader->setLoadingProgress(percent);
    QCOMPARE(
        shownCaption(), Translatelanguage::instance()->translate(QStringLiteral("downloadingMaterial"), 0) + shown);
}

void TestPdfMaterialLoading::completeDownloadOnlyForATeacherAfterAGoodOpen_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("goodFile");
    QTest::addColumn<int>("completions");
    QTest::addColumn<int>("panel");
    QTest::newRow("teacher, good file") << false << true << 1 << int(LoadingWidget::HiddenToo);
    QTest::newRow("teacher, file that does not open") << false << false << 0 << int(LoadingWidget::Failed);
    QTest::newRow("student, good file") << true << true << 0 << int(LoadingWidget::HiddenToo);
}

// Serves either the PDF or 3000 letters, which download without error but do not open. A good open
// reports completion for the teacher only; the student's board shows the pages and stays silent.
void TestPdfMaterialLoading::completeDownloadOnlyForATeacherAfterAGoodOpen()
{
    QFETCH(bool, student);
    QFETCH(bool, goodFile);
    QFETCH(int, completions);
    QFETCH(int, panel);
    m_server->reply(QStringLiteral("/files/main.pdf"), HttpCannedAnswer::file(goodFile ? m_pdf : bodyOf(3000)));
    makeBoard(student);
    QSignalSpy complete(m_board, &WidgetWhiteBoard::signal_completeDownload);
    m_board->loadPdfMaterial();
    QTRY_VERIFY_WITH_TIMEOUT(!m_loader->isDownloading(), 10000);
    QTRY_COMPARE(panelState(), panel);
    QCOMPARE(complete.size(), completions);
    QCOMPARE(m_board->isCompleteDownload(), completions == 1);
    QCOMPARE(m_board->pageCount(), goodFile ? 2 : 0);
    // One request in all rows: a complete download that does not open is not followed by the
    // back-up or the proxy.
    QCOMPARE(m_server->requestCount(), 1);
}

void TestPdfMaterialLoading::emptyMainUrlShowsTheBusyPane()
{
    makeBoard(false);
    // Replaces the URLs set by makeBoard(). Two blanks count as no URL, so the load shows the
    // no-data state at once and starts neither a request nor the stall timer.
    m_board->setMaterialInfo(QStringLiteral("m1"), QStringLiteral("  "), QString());
    m_board->loadPdfMaterial();
    QCOMPARE(panelState(), int(LoadingWidget::NoData));
    QVERIFY(!m_loader->isStallTimerActive());
    QCoreApplication::processEvents();
    QCOMPARE(m_server->requestCount(), 0);
}

PELTO_QTEST_MAIN(TestPdfMaterialLoading)
#include "tst_pdfmaterialloading.moc"
