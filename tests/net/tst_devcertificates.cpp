/*
 * Checks that a developer's CA file is trusted in the develop environment only, and that this
 * decides whether an HTTPS request succeeds. Each row sets the environment and the ca_certificates
 * key, calls applyDevCaCertificates, then starts a new HttpMgr and asks a local TLS server for the
 * time. The default SSL configuration is shared by the whole process, so cleanup puts it back
 * after each row.
 */
#include "core/Paths.h"
#include "net/DevCaCertificates.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

class TestDevCertificates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trust_data();
    void trust();

private:
    std::unique_ptr<LocalHttpServer> m_server;
    // The default configuration as it was before any row added a certificate.
    QSslConfiguration m_original;
    QTemporaryDir m_dir;
};

void TestDevCertificates::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_original = QSslConfiguration::defaultConfiguration();
    // If the test CA were trusted from the start, rows that expect no added certificate would
    // connect anyway.
    QVERIFY(!m_original.caCertificates().contains(pelto::test::testCaCertificate()));
    // The test CA, as a developer's file: absolute, beside the program, and one without a certificate.
    QFile absolute(m_dir.filePath(QStringLiteral("ca.pem")));
    // The three files are closed, and so fully written, when these QFile objects go out of scope
    // at the end of this function, before the first row reads them.
    QVERIFY(absolute.open(QIODevice::WriteOnly));
    absolute.write(pelto::test::testCaCertificate().toPem());
    QFile beside(applicationDir() + QStringLiteral("/dev-ca.pem"));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.write(pelto::test::testCaCertificate().toPem());
    QFile empty(m_dir.filePath(QStringLiteral("empty.pem")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.write("no certificate here\n");
}

void TestDevCertificates::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    // The same successful answer for whatever is asked, so only the TLS handshake can make a row
    // differ.
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer::json(R"({"errorCode":200})"); });
}

void TestDevCertificates::cleanup()
{
    // A CA left in the default configuration would let a later row that expects 0 succeed.
    QSslConfiguration::setDefaultConfiguration(m_original);
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

void TestDevCertificates::trust_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("file"); // "<dir>" stands for the temporary folder
    QTest::addColumn<int>("added");

    QTest::newRow("develop, absolute path") << "develop"
                                            << "<dir>/ca.pem" << 1;
    QTest::newRow("develop, beside the program") << "develop"
                                                 << "dev-ca.pem" << 1;
    QTest::newRow("develop, no certificate in the file") << "develop"
                                                         << "<dir>/empty.pem" << 0;
    // The empty file name makes trust() skip setting the key altogether.
    QTest::newRow("develop, no key") << "develop" << QString() << 0;
    QTest::newRow("shipped environment ignores the key") << "master"
                                                         << "<dir>/ca.pem" << 0;
}

void TestDevCertificates::trust()
{
    QFETCH(QString, env);
    QFETCH(QString, file);
    QFETCH(int, added);
    TestDevConfig::pointAt(m_server->baseUrl());
    TestDevConfig::useBuiltin(env);
    // Only "<dir>" is replaced, so dev-ca.pem stays a relative name and has to be found beside the
    // program.
    if (!file.isEmpty())
        TestDevConfig::setDevConfigValue(
            QStringLiteral("ca_certificates"), QString(file).replace("<dir>", m_dir.path()));

    MessageCapture capture;
    QCOMPARE(applyDevCaCertificates(), added);
    if (file.endsWith(QLatin1String("empty.pem")))
        QVERIFY(capture.contains(QStringLiteral("<DebugConfig> no certificate in ca_certificates file:")));

    // The server's certificate is accepted exactly when its CA was added.
    Singleton<HttpMgr>::destroy();
    // Started after the certificates were applied, so that its connections use the list as it now
    // stands.
    HttpMgr::instance()->init();
    // Set back to develop for the request, so the master row differs from the first one only in
    // the certificates added.
    TestDevConfig::useBuiltin(QStringLiteral("develop"));
    QObject parent;
    EntityNetworkReplyHolder *holder = StudentApis::instance()->getServerTime(&parent);
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder, &EntityNetworkReplyHolder::signal_onFailure);
    // Either signal ends the wait, because a refused certificate is the expected result in the
    // rows with 0.
    QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + failed.count() > 0, 5000);
    // The first row adds 1 and must succeed once; the master row adds 0 for the same file and must
    // not succeed.
    QCOMPARE(succeeded.count(), added > 0 ? 1 : 0);
}

PELTO_QTEST_GUILESS_MAIN(TestDevCertificates)
#include "tst_devcertificates.moc"
