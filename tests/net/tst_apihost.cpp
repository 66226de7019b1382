/*
 * Checks the server addresses worked out from settings kept outside the functions under test: the
 * environment, the role, the api_server value and the number of the chosen line. A test sets the
 * first three through TestDevConfig and the line through setNetLinkType(), then compares the
 * strings the address functions return. These settings outlive a single test, so cleanup() puts
 * them back between data rows. The scheme helpers and the peer name are different: they are tested
 * on a URL passed in, with no settings made first.
 */
#include "net/ApiHost.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"

#include <QUrl>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;

class TestApiHost : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    // Qt Test pairs slots by name: the one ending in _data fills a table, and its partner runs
    // once per row.
    void lineTable_data();
    void lineTable();
    void developServer_data();
    void developServer();
    void getUrl_data();
    void getUrl();
    void getApiHost_data();
    void getApiHost();
    void schemeForcing_data();
    void schemeForcing();
    void peerVerifyNameOfFixedAddress();
    void fixedUrls_data();
    void fixedUrls();
};

void TestApiHost::cleanup()
{
    setNetLinkType(0);
    TestDevConfig::reset();
}

void TestApiHost::lineTable_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("main") << "student" << 0 << "https://api.pelto.example";
    QTest::newRow("united states") << "student" << 1 << "https://api-us.pelto.example";
    QTest::newRow("europe") << "student" << 2 << "https://api-eu.pelto.example";
    QTest::newRow("singapore") << "teacher" << 3 << "https://api-sg.pelto.example";
    QTest::newRow("fixed address, student") << "student" << 4 << "http://203.0.113.12";
    QTest::newRow("fixed address, teacher") << "teacher" << 4 << "http://203.0.113.13";
    QTest::newRow("beyond the table") << "student" << 5 << "https://api.pelto.example";
    QTest::newRow("negative") << "teacher" << -1 << "https://api.pelto.example";
}

void TestApiHost::lineTable()
{
    QFETCH(QString, role);
    QFETCH(int, line);
    QFETCH(QString, expected);
    TestDevConfig::useBuiltin(QStringLiteral("master"), role);
    TestDevConfig::setDevConfigValue(QStringLiteral("api_server"), QStringLiteral("http://127.0.0.1:1"));

    QCOMPARE(getNetLinkType(), 0);
    setNetLinkType(line);
    // The number is stored as given, even -1 or 5. Falling back to the main address happens later,
    // when the URL is looked up.
    QCOMPARE(getNetLinkType(), line);
    // Created after setNetLinkType() and before the lookups, so the debug line found below must
    // come from one of the two lookups. It carries the raw number, for example "netLinkType: 5",
    // not the line fallen back to.
    MessageCapture capture;
    QCOMPARE(getApiBaseUrl(), expected);
    QCOMPARE(getApiBaseUrlForNetLink(line), expected);
    QVERIFY(capture.hasMessage(QtDebugMsg, QStringLiteral("netLinkType: %1").arg(line)));
}

void TestApiHost::developServer_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QVariant>("apiServer"); // invalid: no dev_config.ini
    QTest::addColumn<QString>("expected");
    QTest::newRow("develop, trimmed") << "develop" << QVariant(QStringLiteral("  http://10.1.2.3:8000 \t"))
                                      << "http://10.1.2.3:8000";
    QTest::newRow("Develop in another case")
        << "DeVeLoP" << QVariant(QStringLiteral("https://dev.example")) << "https://dev.example";
    QTest::newRow("no file: fallback") << "develop" << QVariant() << "http://127.0.0.1:8080";
    // QVariant(QString()) is valid although its string is null, so the test writes the key with
    // nothing in it. The row above passes an invalid QVariant and writes no key. Both must end at
    // the same fallback address.
    QTest::newRow("empty key: fallback") << "develop" << QVariant(QString()) << "http://127.0.0.1:8080";
    QTest::newRow("master ignores the file")
        << "master" << QVariant(QStringLiteral("http://10.1.2.3:8000")) << "https://api.pelto.example";
    QTest::newRow("other environment ignores the file")
        << "pre" << QVariant(QStringLiteral("http://10.1.2.3")) << "https://api.pelto.example";
}

void TestApiHost::developServer()
{
    QFETCH(QString, env);
    QFETCH(QVariant, apiServer);
    QFETCH(QString, expected);
    TestDevConfig::useBuiltin(env);
    if (apiServer.isValid())
        TestDevConfig::setDevConfigValue(QStringLiteral("api_server"), apiServer.toString());
    setNetLinkType(2);
    // Ignores case as the code under test must, so "DeVeLoP" takes the develop branch while "pre"
    // is handled like master.
    const bool develop = env.compare(QLatin1String("develop"), Qt::CaseInsensitive) == 0;
    QCOMPARE(getApiBaseUrl(), develop ? expected : QStringLiteral("https://api-eu.pelto.example"));
    // A develop build probes the develop server on every line; the others use the line table.
    if (develop) {
        for (int line = 0; line <= 4; ++line)
            QCOMPARE(getApiBaseUrlForNetLink(line), expected);
    } else {
        QCOMPARE(getApiBaseUrlForNetLink(0), QStringLiteral("https://api.pelto.example"));
    }
    // Checks both directions: a develop build reports to its own server, and the log address of
    // the others must not begin with the main API address.
    QCOMPARE(getLogTrackUrl().startsWith(expected), develop);
    if (develop)
        QCOMPARE(devApiServer(), expected);
}

void TestApiHost::getUrl_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("isHttps");
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral("/PTV1/PcClass/classInfo");
    QTest::newRow("main, https") << "master"
                                 << "student" << 0 << true << "https://api.pelto.example" + path;
    QTest::newRow("main, http") << "master"
                                << "student" << 0 << false << "http://api.pelto.example" + path;
    QTest::newRow("fixed address forced to https, student") << "master"
                                                            << "student" << 4 << true << "https://203.0.113.12" + path;
    QTest::newRow("fixed address forced to https, teacher") << "master"
                                                            << "teacher" << 4 << true << "https://203.0.113.13" + path;
    QTest::newRow("fixed address, http") << "master"
                                         << "student" << 4 << false << "http://203.0.113.12" + path;
    QTest::newRow("develop server forced to https") << "develop"
                                                    << "student" << 0 << true << "https://127.0.0.1:8080" + path;
    QTest::newRow("develop server, http") << "develop"
                                          << "student" << 0 << false << "http://127.0.0.1:8080" + path;
}

void TestApiHost::getUrl()
{
    QFETCH(QString, env);
    QFETCH(QString, role);
    QFETCH(int, line);
    QFETCH(bool, isHttps);
    QFETCH(QString, expected);
    TestDevConfig::useBuiltin(env, role);
    setNetLinkType(line);
    MessageCapture capture;
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(::getUrl(QStringLiteral("/PTV1/PcClass/classInfo"), isHttps), expected);
    QVERIFY(
        capture.hasMessage(QtInfoMsg, QStringLiteral("getUrl, isHttps:%1, url:%2").arg(isHttps ? 1 : 0).arg(expected)));
}

void TestApiHost::getApiHost_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("apiServer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("main") << "master" << 0 << ""
                          << "api.pelto.example";
    QTest::newRow("singapore") << "master" << 3 << ""
                               << "api-sg.pelto.example";
    QTest::newRow("fixed address") << "master" << 4 << ""
                                   << "203.0.113.12";
    QTest::newRow("develop http with port") << "develop" << 0 << "http://127.0.0.1:9000"
                                            << "127.0.0.1:9000";
    QTest::newRow("develop https") << "develop" << 0 << "https://dev.example/api"
                                   << "dev.example/api";
    QTest::newRow("develop without scheme") << "develop" << 0 << "dev.example:9000"
                                            << "api.pelto.example";
}

void TestApiHost::getApiHost()
{
    QFETCH(QString, env);
    QFETCH(int, line);
    QFETCH(QString, apiServer);
    QFETCH(QString, expected);
    TestDevConfig::useBuiltin(env);
    if (!apiServer.isEmpty())
        TestDevConfig::setDevConfigValue(QStringLiteral("api_server"), apiServer);
    setNetLinkType(line);
    QCOMPARE(::getApiHost(), expected);
}

void TestApiHost::schemeForcing_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("https");
    QTest::addColumn<QString>("http");
    QTest::addColumn<QString>("switched");
    QTest::newRow("http with an http URL in its query") << "http://a.example/p?next=http://b.example/q"
                                                        << "https://a.example/p?next=https://b.example/q"
                                                        << "http://a.example/p?next=http://b.example/q"
                                                        << "https://a.example/p?next=https://b.example/q";
    QTest::newRow("https") << "https://a.example/p"
                           << "https://a.example/p"
                           << "http://a.example/p"
                           << "http://a.example/p";
    // The scheme is recognised in either case, but a URL that already has the wanted one comes
    // back untouched, capitals included. Only a real change writes the new scheme in lower case.
    QTest::newRow("upper-case HTTPS") << "HTTPS://a.example/p"
                                      << "HTTPS://a.example/p"
                                      << "http://a.example/p"
                                      << "http://a.example/p";
    QTest::newRow("upper-case HTTP") << "HTTP://a.example/p"
                                     << "https://a.example/p"
                                     << "HTTP://a.example/p"
                                     << "https://a.example/p";
    QTest::newRow("no scheme") << "a.example/p?u=http://b"
                               << "a.example/p?u=http://b"
                               << "a.example/p?u=http://b"
                               << "a.example/p?u=http://b";
    QTest::newRow("https with an https URL in its query") << "https://a.example/?u=https://b"
                                                          << "https://a.example/?u=https://b"
                                                          << "http://a.example/?u=http://b"
                                                          << "http://a.example/?u=http://b";
}

void TestApiHost::schemeForcing()
{
    QFETCH(QString, url);
    QFETCH(QString, https);
    QFETCH(QString, http);
    QFETCH(QString, switched);
    QCOMPARE(toHttpsUrl(url), https);
    QCOMPARE(toHttpUrl(url), http);
    // Switching goes by the scheme at the start: an http URL must give the https column's value,
    // an https URL the http column's.
    QCOMPARE(switchUrlScheme(url), switched);
}

// A certificate is normally issued for a host name, so a connection to a bare address needs to be
// told which name to check. Both fixed addresses give the main host name, with or without an
// explicit port 443. The main host itself and the loopback address give an empty string, meaning
// no substitute name.
void TestApiHost::peerVerifyNameOfFixedAddress()
{
    QCOMPARE(apiPeerVerifyName(QUrl(QStringLiteral("https://203.0.113.12/PTV1/x"))), mainApiHostName());
    QCOMPARE(apiPeerVerifyName(QUrl(QStringLiteral("https://203.0.113.13:443/PTV1/x"))), mainApiHostName());
    QCOMPARE(apiPeerVerifyName(QUrl(QStringLiteral("https://api.pelto.example/PTV1/x"))), QString());
    QCOMPARE(apiPeerVerifyName(QUrl(QStringLiteral("https://127.0.0.1:8443/PTV1/x"))), QString());
}

// Only the help path differs by role; the login and log addresses expected below are the same for
// both.
void TestApiHost::fixedUrls_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("helpPath");
    QTest::newRow("student") << "student"
                             << "/Web/Index/helph5";
    QTest::newRow("teacher") << "teacher"
                             << "/Web/Index/faq";
}

void TestApiHost::fixedUrls()
{
    QFETCH(QString, role);
    QFETCH(QString, helpPath);
    TestDevConfig::useBuiltin(QStringLiteral("develop"), role);
    // A develop build's help is the develop server's page, like its reports.
    QCOMPARE(getHelpUrl(), devApiServer() + helpPath);
    // The login page stays on the public site even in a develop build, unlike the help page and
    // the log address.
    QCOMPARE(getWebLoginUrl(), QStringLiteral("https://www.pelto.example/index/login"));
    QCOMPARE(getLogTrackUrl(), devApiServer() + QStringLiteral("/logstores/pelto-platform-log/track"));
    // A server written with a closing slash gives no doubled one.
    TestDevConfig::pointAt(QStringLiteral("http://127.0.0.1:8080/"), role);
    QCOMPARE(getHelpUrl(), QStringLiteral("http://127.0.0.1:8080") + helpPath);
    // Changing the environment within one test also shows that the addresses are worked out again
    // on later calls, not kept from the first.
    TestDevConfig::useBuiltin(QStringLiteral("master"), role);
    QCOMPARE(getHelpUrl(), QStringLiteral("https://www.pelto.example") + helpPath);
    QCOMPARE(getLogTrackUrl(), QStringLiteral("http://pelto-log.example/logstores/pelto-platform-log/track"));
}

PELTO_QTEST_GUILESS_MAIN(TestApiHost)
#include "tst_apihost.moc"
