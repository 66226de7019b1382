// The decisions of the in-client web windows that need no page: the back button, the capture grant, the refused
// profile link and the develop build's certificate trust.
#include "core/BuiltinSettings.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "widgets/CustomWebEnginePage.h"
#include "widgets/WebEnginePageEx.h"
#include "widgets/WebPageViewForm.h"

using Back = WebPageViewForm::BackAction;
using Feature = QWebEnginePage::Feature;
using Nav = QWebEnginePage::NavigationType;

// Lets QVariant carry the enum, which addColumn<Back>() and QFETCH need. It has to stand at global
// scope, ahead of their first use.
Q_DECLARE_METATYPE(WebPageViewForm::BackAction)

namespace {
QUrl page(const char *name)
{
    return QUrl(QStringLiteral("https://h5.pelto.example/") + QLatin1String(name));
}
} // namespace

// Each data table feeds one static decision function and compares its answer, so no window, page
// or server is created. A rule is changed by changing its rows, and the row names say which
// condition decides.
class TestWebWindowRules : public QObject
{
    Q_OBJECT
private slots:
    void backButton_data();
    void backButton();
    void captureGrant_data();
    void captureGrant();
    void profileLink_data();
    void profileLink();
    void devTrust_data();
    void devTrust();
};

// "history" holds the pages left through new tabs, oldest first. "loads" is an empty URL unless
// the action is Load.
void TestWebWindowRules::backButton_data()
{
    QTest::addColumn<bool>("pageBack");
    QTest::addColumn<QList<QUrl>>("history");
    QTest::addColumn<QUrl>("current");
    QTest::addColumn<Back>("action");
    QTest::addColumn<QUrl>("loads");
    const QList<QUrl> none;
    const QList<QUrl> three {page("a"), page("b"), page("c")};
    // With no new-tab history the answer rests on pageBack alone: true gives PageBack, false gives
    // None.
    QTest::newRow("no new tab, page can go back") << true << none << page("b") << Back::PageBack << QUrl();
    QTest::newRow("no new tab, page at its start") << false << none << page("a") << Back::None << QUrl();
    // x is not in the list, so the step goes to its last entry, c.
    QTest::newRow("left by a new tab: back to the last page left")
        << true << three << page("x") << Back::Load << page("c");
    // c is found at index 2, so index 1, b, is loaded. pageBack is true here too, but a history
    // that is not empty takes precedence.
    QTest::newRow("on the third page left: the one before") << true << three << page("c") << Back::Load << page("b");
    // b is at index 1 and a stands before it, yet the answer is None: the step back from index 1
    // to index 0 is not taken.
    QTest::newRow("on the second page left: nothing") << true << three << page("b") << Back::None << QUrl();
    QTest::newRow("on the first page left: nothing") << false << three << page("a") << Back::None << QUrl();
    // a stands at index 0 and index 3. The search stops at 0, which gives None; matching the last
    // one would have loaded c.
    QTest::newRow("first occurrence counts")
        << false << QList<QUrl> {page("a"), page("b"), page("c"), page("a")} << page("a") << Back::None << QUrl();
}

void TestWebWindowRules::backButton()
{
    QFETCH(bool, pageBack);
    QFETCH(QList<QUrl>, history);
    QFETCH(QUrl, current);
    QFETCH(Back, action);
    QFETCH(QUrl, loads);
    const WebPageViewForm::BackStep step = WebPageViewForm::backStep(pageBack, history, current);
    QCOMPARE(step.action, action);
    // Compared for the other actions as well, so None and PageBack must leave the URL empty.
    QCOMPARE(step.url, loads);
}

void TestWebWindowRules::captureGrant_data()
{
    QTest::addColumn<QUrl>("opened");
    QTest::addColumn<QUrl>("origin");
    QTest::addColumn<Feature>("feature");
    QTest::addColumn<bool>("granted");
    // The opened address has a path and a query while the origin has neither, so only scheme, host
    // and port can be compared.
    const QUrl opened(QStringLiteral("https://h5.pelto.example:8443/test/check.html?lesson=1"));
    const QUrl own(QStringLiteral("https://h5.pelto.example:8443/"));
    QTest::newRow("own origin, camera and microphone") << opened << own << Feature::MediaAudioVideoCapture << true;
    QTest::newRow("own origin, microphone") << opened << own << Feature::MediaAudioCapture << true;
    QTest::newRow("own origin, camera") << opened << own << Feature::MediaVideoCapture << true;
    // QUrl lower-cases the host while parsing, so capitals make no difference, nor does the
    // missing trailing slash.
    QTest::newRow("own origin, host in capitals")
        << opened << QUrl(QStringLiteral("https://H5.pelto.example:8443")) << Feature::MediaVideoCapture << true;
    // The right origin is not sufficient: outside the camera and microphone features, the answer
    // in these rows is a denial.
    QTest::newRow("own origin, location") << opened << own << Feature::Geolocation << false;
    QTest::newRow("own origin, notifications") << opened << own << Feature::Notifications << false;
    QTest::newRow("own origin, desktop capture") << opened << own << Feature::DesktopVideoCapture << false;
    QTest::newRow("own origin, mouse lock") << opened << own << Feature::MouseLock << false;
    QTest::newRow("another host") << opened << QUrl(QStringLiteral("https://ads.example:8443/"))
                                  << Feature::MediaAudioVideoCapture << false;
    // Without a port, https means 443, which differs from the 8443 that was opened.
    QTest::newRow("another port") << opened << QUrl(QStringLiteral("https://h5.pelto.example/"))
                                  << Feature::MediaAudioVideoCapture << false;
    // Page and origin agree here, so it is the plain http scheme that leads to the denial.
    QTest::newRow("plain http, same host")
        << QUrl(QStringLiteral("http://h5.pelto.example/check.html"))
        << QUrl(QStringLiteral("http://h5.pelto.example/")) << Feature::MediaAudioCapture << false;
    // An empty opened URL matches no origin, so a request that comes before the first page is
    // denied.
    QTest::newRow("nothing opened yet") << QUrl() << own << Feature::MediaAudioCapture << false;
    // An absent port and a written 443 are the same origin for https, so the ports must be
    // compared with the scheme's default filled in.
    QTest::newRow("default https port written out")
        << QUrl(QStringLiteral("https://h5.pelto.example/check.html"))
        << QUrl(QStringLiteral("https://h5.pelto.example:443")) << Feature::MediaAudioCapture << true;
}

void TestWebWindowRules::captureGrant()
{
    QFETCH(QUrl, opened);
    QFETCH(QUrl, origin);
    QFETCH(Feature, feature);
    QFETCH(bool, granted);
    // The other answer is an explicit denial, not PermissionUnknown.
    QCOMPARE(WebEnginePageEx::permissionFor(opened, origin, feature),
        granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

void TestWebWindowRules::profileLink_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<Nav>("type");
    QTest::addColumn<bool>("refused");
    const QUrl profile(blockedProfileUrl());
    // These checks guard the table itself: with an invalid or malformed profile address the rows
    // below would prove nothing about the rule.
    QVERIFY(profile.isValid());
    QCOMPARE(profile.path(), QStringLiteral("/mp/profile_ext"));
    QVERIFY(profile.query().startsWith(QLatin1String("action=home&__biz=")));
    QVERIFY(profile.query().endsWith(QLatin1String("&subscene=0")));
    QCOMPARE(profile.fragment(), QStringLiteral("wechat_redirect"));
    QTest::newRow("profile link clicked") << profile << Nav::NavigationTypeLinkClicked << true;
    // The address is the same as in the row above; only the navigation type differs, and only the
    // click is refused.
    QTest::newRow("profile typed") << profile << Nav::NavigationTypeTyped << false;
    QTest::newRow("profile by script") << profile << Nav::NavigationTypeOther << false;
    QTest::newRow("profile reloaded") << profile << Nav::NavigationTypeReload << false;
    QUrl otherAccount = profile;
    // Host, path and fragment stay as they were, so this row fails if the rule stops comparing the
    // query.
    otherAccount.setQuery(QStringLiteral("action=home&__biz=T1RIRVI=&subscene=0"));
    QTest::newRow("another account clicked") << otherAccount << Nav::NavigationTypeLinkClicked << false;
    QTest::newRow("other link clicked") << page("a") << Nav::NavigationTypeLinkClicked << false;
}

void TestWebWindowRules::profileLink()
{
    QFETCH(QUrl, url);
    QFETCH(Nav, type);
    QFETCH(bool, refused);
    QCOMPARE(CustomWebEnginePage::isRefusedLink(url, type), refused);
}

void TestWebWindowRules::devTrust_data()
{
    using namespace pelto::test;
    QTest::addColumn<QList<QSslCertificate>>("chain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QList<QSslCertificate>>("devCas");
    QTest::addColumn<bool>("trusted");
    // The chain holds the server certificate alone, without its CA, so the issuer has to be found
    // in devCas.
    const QList<QSslCertificate> ours {serverCertificate()};
    const QList<QSslCertificate> stranger {unknownCaServerCertificate()};
    const QList<QSslCertificate> devCa {testCaCertificate()};
    QTest::newRow("signed by the developer CA") << ours << "127.0.0.1" << devCa << true;
    QTest::newRow("chain with the CA itself") << (ours + devCa) << "localhost" << devCa << true;
    // The signature still holds; the certificate just does not name this host.
    QTest::newRow("another host") << ours << "h5.pelto.example" << devCa << false;
    QTest::newRow("unknown CA") << stranger << "127.0.0.1" << devCa << false;
    // Carrying the CA in the chain earns nothing, because the first certificate is still not
    // signed by it.
    QTest::newRow("unknown CA claiming the developer CA in its chain")
        << (stranger + devCa) << "127.0.0.1" << devCa << false;
    // The chain and host are those of the first row. Since the CA is already trusted process-wide
    // when the rule runs, this shows that the devCas list decides, not the process default.
    QTest::newRow("no developer CA (shipped build)") << ours << "127.0.0.1" << QList<QSslCertificate>() << false;
    QTest::newRow("empty chain") << QList<QSslCertificate>() << "127.0.0.1" << devCa << false;
}

void TestWebWindowRules::devTrust()
{
    QFETCH(QList<QSslCertificate>, chain);
    QFETCH(QString, host);
    QFETCH(QList<QSslCertificate>, devCas);
    QFETCH(bool, trusted);
    // A develop build trusts its CA process-wide (the REST layer does this at start-up).
    pelto::test::trustTestCa();
    QCOMPARE(WebEnginePageBase::isDevTrusted(chain, host, devCas), trusted);
}

PELTO_QTEST_GUILESS_MAIN(TestWebWindowRules)
#include "tst_webwindowrules.moc"
