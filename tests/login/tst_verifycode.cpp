/*
 * Checks how the verification picture is fetched and shown on a button, against a local HTTPS
 * server. getVerifyCode() removes cached copies, puts the fallback picture on the button and
 * starts a download; its holder then reports success with a file path or failure. The tests play
 * the caller's part and pass the result on to the button.
 */
#include "core/Paths.h"
#include "login/VerifyCode.h"
#include "net/ApiHost.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/StyleSheetUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace pelto::test;

namespace {

const QString kPath = QStringLiteral("/PTV1/Public/verify");

// A real PNG, so that it can be decoded and cropped, in the same size as the test button.
QByteArray png()
{
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts a file where the download of this URL would be cached. A QVERIFY that fails here ends just
// this helper; the test is marked as failed but its caller goes on.
void plant(const QString &url)
{
    QDir().mkpath(imageDownloadDir());
    QFile file(localFilePathForUrl(url, imageDownloadDir()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("an old picture");
}

} // namespace

class TestVerifyCode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { trustTestCa(); }
    void init();
    void cleanup();

    void cachedCopiesRemovedAndFetchedOverHttps();
    void failureShowsTheFallback();

private:
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestVerifyCode::init()
{
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    TestDevConfig::pointAt(m_server->baseUrl());
}

void TestVerifyCode::cleanup()
{
    // The network manager goes first, while the server it talked to still exists.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

void TestVerifyCode::cachedCopiesRemovedAndFetchedOverHttps()
{
    HttpCannedAnswer answer(200, png());
    answer.withHeader("Content-Type", "image/png");
    m_server->reply(kPath, answer);
    const QString secure = getUrl(kPath, true);
    // The cache file is named after the URL, so the https and http forms of the same path are
    // planted and checked separately.
    const QString plain = getUrl(kPath, false);
    QObject owner;
    QPushButton button;
    button.resize(100, 40);

    // The second round starts with a picture already fetched in the first, and must fetch again
    // all the same.
    for (int round = 0; round < 2; ++round) {
        plant(secure);
        plant(plain);
        NetWorkDownloadReplyHolder *holder = getVerifyCode(&owner, &button);
        QVERIFY(holder);
        // Both copies are gone before anything is fetched.
        QVERIFY(!QFile::exists(localFilePathForUrl(secure, imageDownloadDir())));
        QVERIFY(!QFile::exists(localFilePathForUrl(plain, imageDownloadDir())));
        QVERIFY(button.styleSheet().contains(kVerifyCodeFallbackImage));
        // Connecting after the call is early enough, because the answer can't be handled until the
        // event loop runs in wait().
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY(succeeded.wait(5000));
        // The second argument of the signal is the path of the downloaded file.
        const QString path = succeeded.first().at(1).toString();
        showVerifyCodeImage(&button, path);
        // The picture is shown cropped to the button, from the picture cache.
        QVERIFY(button.styleSheet().contains(centerCropCachePath(path, button.size())));
    }
    const QList<HttpRecordedRequest> requests = m_server->requests(kPath);
    QCOMPARE(requests.size(), 2); // one per fetch: the cache never answers
    for (const HttpRecordedRequest &request : requests) {
        QVERIFY(request.isTls);
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("gzip"));
    }
}

void TestVerifyCode::failureShowsTheFallback()
{
    m_server->reply(kPath, QByteArray("gone"), 500);
    QObject owner;
    QPushButton button;
    button.resize(100, 40);
    // A leftover picture from before, which must be gone from the style sheet afterwards rather
    // than stand beside the fallback.
    button.setStyleSheet(QStringLiteral("QPushButton\n{\nborder-image:url(/tmp/old.png);\n}"));
    NetWorkDownloadReplyHolder *holder = getVerifyCode(&owner, &button);
    // Showing the fallback on failure is connected here, by the caller of getVerifyCode().
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, &owner,
        [&button](int) { showVerifyCodeFallback(&button); });
    QSignalSpy failed(holder, &NetWorkDownloadReplyHolder::signal_onFailure);
    QVERIFY(failed.wait(5000));
    QVERIFY(button.styleSheet().contains(QStringLiteral(":/image/login/refresh_code.png")));
    QVERIFY(!button.styleSheet().contains(QStringLiteral("/tmp/old.png")));
}

PELTO_QTEST_MAIN(TestVerifyCode)
#include "tst_verifycode.moc"
#include "widgets/StyleSheetUtil.h"
