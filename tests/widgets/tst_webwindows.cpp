// The in-client web windows against real pages on a loopback TLS server: new-tab links, the back button,
// certificate trust, the empty address box and the close signals.
#include "core/Paths.h"
#include "net/DevCaCertificates.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/CustomWebEngineView.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetHelper.h"
#include "widgets/WebEnginePageEx.h"
#include "widgets/WebPageViewForm.h"
#include "widgets/WebVideoPlayForm.h"
#include "widgets/WebWindowHooks.h"
#include "widgets/WebWindowInstaller.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;

namespace {

// Upper limit in milliseconds for one wait on the engine. The waits return as soon as their
// condition holds, so only a failing run spends the full 20 seconds.
constexpr int kWaitMs = 20000;

// Both links lead to the second page: "tab" asks for a new tab, "same" stays in the page. "same"
// covers x 0 to 300 and y 100 to 200, so that a mouse click at (150, 150) lands on it; move one
// and the other must follow.
const QByteArray kFirstPage
    = "<!DOCTYPE html><html><body><a id=\"tab\" href=\"/second.html\" target=\"_blank\">"
      "second</a><a id=\"same\" href=\"/second.html\" style=\"position:absolute;left:0;top:100px;"
      "width:300px;height:100px;display:block\">same</a></body></html>";
const QByteArray kSecondPage = "<!DOCTYPE html><html><body><p>second</p></body></html>";

// The flag picks who signed the server's certificate: the test CA or one the client does not know.
// The caller owns the server and keeps it alive while its pages are in use.
std::unique_ptr<LocalHttpServer> pageServer(bool knownCa)
{
    using namespace pelto::test;
    auto server = knownCa ? std::make_unique<LocalHttpServer>(serverCertificate(), serverKey())
                          : std::make_unique<LocalHttpServer>(unknownCaServerCertificate(), unknownCaServerKey());
    server->reply(QStringLiteral("/first.html"), HttpCannedAnswer::text(kFirstPage));
    server->reply(QStringLiteral("/second.html"), HttpCannedAnswer::text(kSecondPage));
    return server;
}

// The script runs asynchronously in the page, so the caller must wait for its effect. The id goes
// unescaped into a quoted string and has to be a plain name.
void clickLink(QWebEngineView *view, const char *id)
{
    view->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click();").arg(QLatin1String(id)));
}

} // namespace

// The tests drive real windows against a server made for each test, and share the process-wide
// trust settings and message box handler, which cleanup() puts back. QtTest runs the slots in the
// order declared here, so moving a declaration changes what the engine has already seen.
class TestWebWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    // First: the engine remembers a certificate it accepted for the rest of the run.
    void certificateTrust_data();
    void certificateTrust();
    void newTabLoadsInTheSameViewAndBackReturns();
    void backUsesThePageHistoryWithoutNewTabs();
    void viewMadeAheadShowsTheFirstPageAlone();
    void emptyVideoAddressShowsTheBoxAndABlankView();
    void closeSignalsCarryTheirTag();
    void closedThroughTheWindowManagerOnly();
    void installedPageOpenersSetTheMediaFlag();

private:
    // A develop build that trusts the test CA through dev_config.ini, or a shipped one.
    void useEnvironment(const QString &env);
};

void TestWebWindows::initTestCase()
{
    // QSignalSpy can record the enum argument of the close signal only if its type is registered.
    qRegisterMetaType<MinorTypeEnum>();
    // The file name must match the ca_certificates value set in useEnvironment().
    QFile pem(applicationDir() + QStringLiteral("/dev-ca.pem"));
    QVERIFY(pem.open(QIODevice::WriteOnly));
    pem.write(pelto::test::testCaCertificate().toPem());
    // Closing flushes the certificate to disk before useEnvironment() has it applied.
    pem.close();
    useEnvironment(QStringLiteral("develop"));
}

// Runs after each data row, failed ones included. It drops a handler that may refer to a finished
// test's local list, and returns to the develop build so that a "master" row does not stop later
// pages from loading.
void TestWebWindows::cleanup()
{
    MessageBoxGate::setHandler({});
    useEnvironment(QStringLiteral("develop"));
}

void TestWebWindows::useEnvironment(const QString &env)
{
    // The environment and the setting are in place before the certificates are applied. The
    // setting is written for a shipped build too, so the "master" rows show that naming a CA there
    // does not bring trust.
    TestDevConfig::useBuiltin(env);
    TestDevConfig::setDevConfigValue(QStringLiteral("ca_certificates"), QStringLiteral("dev-ca.pem"));
    applyDevCaCertificates();
}

void TestWebWindows::newTabLoadsInTheSameViewAndBackReturns()
{
    // Declared before the window, so the server is destroyed after it.
    auto server = pageServer(true);
    const QUrl first(server->url(QStringLiteral("/first.html")));
    const QUrl second(server->url(QStringLiteral("/second.html")));
    WebPageViewForm form(NaturalSpelling);
    form.show();
    CustomWebEngineView *view = form.view();
    // Attached before the load starts, so its end cannot be missed.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form.startPageView(first.toString());
    QVERIFY(loaded.wait(kWaitMs));
    // Taking the entry out empties the spy, so the later check that it is not empty means a second
    // load has finished.
    QCOMPARE(loaded.takeFirst().at(0).toBool(), true);

    clickLink(view, "tab");
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), second, kWaitMs);
    // Following a new-tab link records the page that was left, here the first one.
    QCOMPARE(view->historyUrls(), QList<QUrl> {first});
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kWaitMs);

    auto *back = form.findChild<QPushButton *>(QStringLiteral("btnBack"));
    // The second page is not in the recorded list, so back loads the list's last entry, the first
    // page.
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), first, kWaitMs);
    // Back on the page that was left does nothing more (the decision is taken at once, nothing is loaded).
    loaded.clear();
    // Now the current page is itself at index 0 of the list, with nothing before it, so the step
    // is None.
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(view->url(), first);
    QCOMPARE(view->historyUrls(), QList<QUrl> {first});
}

void TestWebWindows::backUsesThePageHistoryWithoutNewTabs()
{
    auto server = pageServer(true);
    const QUrl first(server->url(QStringLiteral("/first.html")));
    const QUrl second(server->url(QStringLiteral("/second.html")));
    WebPageViewForm form(SleepStory);
    form.show();
    CustomWebEngineView *view = form.view();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form.startPageView(first.toString());
    QVERIFY(loaded.wait(kWaitMs));
    loaded.clear();
    // A real click: the engine's back skips pages left without the user's touch.
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), kWaitMs);
    // The engine's input goes to the focus proxy, not to the view, so the click is sent there. The
    // point falls inside the "same" link of kFirstPage.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(view->url(), second);
    // An ordinary link adds nothing to the new-tab list. Back must then come from the page's own
    // history, which is why its Back action has to be enabled.
    QVERIFY(view->historyUrls().isEmpty());
    QVERIFY(view->pageAction(QWebEnginePage::Back)->isEnabled());
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnBack")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), first, kWaitMs);
}

void TestWebWindows::viewMadeAheadShowsTheFirstPageAlone()
{
    // A view made and drawn off screen before the window (the warm-up's) is the one the window shows, placed
    // as a view the window makes itself, and its page has nothing before the first address to go back to.
    auto server = pageServer(true);
    const QUrl first(server->url(QStringLiteral("/first.html")));
    QPointer<CustomWebEngineView> made = WebPageViewForm::makeView();
    // Lets the view be shown and drawn without appearing on the user's screen. The window must
    // clear this again, or the view would stay invisible inside it.
    made->setAttribute(Qt::WA_DontShowOnScreen);
    made->resize(WebPageViewForm::viewSize());
    // An empty script uses the page without loading an address, so it leaves no entry in the
    // history counted below.
    made->page()->runJavaScript(QString());
    made->show();
    QTRY_VERIFY_WITH_TIMEOUT(made->focusProxy(), kWaitMs);

    // From here the window takes over the view; the QPointer only watches it.
    auto form = std::make_unique<WebPageViewForm>(SleepStory, made);
    // The reference: a window that makes its own view, against which the placement is compared.
    WebPageViewForm plain(SleepStory);
    QCOMPARE(form->view(), made.data());
    for (WebPageViewForm *window : {form.get(), &plain}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A made view goes in just after the window's first drawing.
        QTRY_COMPARE_WITH_TIMEOUT(window->view()->window(), window, kWaitMs);
        // Checked only once the view's top-level window is the form, since until then the view is
        // still a window of its own.
        QVERIFY(window->view()->isVisible());
        QVERIFY(!window->view()->testAttribute(Qt::WA_DontShowOnScreen));
        QCOMPARE(window->view()->size(), WebPageViewForm::viewSize());
        // QRect::bottom() is the last row inside the rectangle, so this leaves five rows below the
        // view: in a window 690 high the view ends at row 684, and 685 to 689 stay free.
        QCOMPARE(window->view()->geometry().bottom(), window->height() - 6);
        QVERIFY(window->view()->page()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
        QCOMPARE(window->view()->contextMenuPolicy(), Qt::NoContextMenu);
    }
    // Compared after the loop, when both views have been placed.
    QCOMPARE(form->view()->geometry(), plain.view()->geometry());

    QSignalSpy loaded(made.data(), &QWebEngineView::loadFinished);
    form->startPageView(first.toString());
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(loaded.first().at(0).toBool(), true);
    QCOMPARE(made->url(), first);
    // One entry means that preparing the view left no blank page ahead of the first address.
    QCOMPARE(made->page()->history()->count(), 1);
    QVERIFY(!made->pageAction(QWebEnginePage::Back)->isEnabled());
    // The window owns it: it goes with the window.
    form.reset();
    QTRY_VERIFY(made.isNull());
}

void TestWebWindows::certificateTrust_data()
{
    // "window" chooses the form to build, "knownCa" the server's certificate, and "loads" the
    // expected result of the load.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("env");
    QTest::addColumn<bool>("knownCa");
    QTest::addColumn<bool>("loads");
    // The two shipped rows stand before the develop row that accepts the same developer CA. After
    // an acceptance the engine would remember the certificate and these pages could load.
    QTest::newRow("content window, shipped build, developer CA") << "content"
                                                                 << "master" << true << false;
    QTest::newRow("video window, shipped build, developer CA") << "video"
                                                               << "master" << true << false;
    QTest::newRow("content window, develop, developer CA") << "content"
                                                           << "develop" << true << true;
    // Being a develop build is not enough: a certificate from a CA that is not configured is still
    // refused.
    QTest::newRow("content window, develop, unknown CA") << "content"
                                                         << "develop" << false << false;
    QTest::newRow("media window, develop, developer CA") << "media"
                                                         << "develop" << true << true;
    QTest::newRow("media window, develop, unknown CA") << "media"
                                                       << "develop" << false << false;
    QTest::newRow("video window, develop, unknown CA") << "video"
                                                       << "develop" << false << false;
}

void TestWebWindows::certificateTrust()
{
    QFETCH(QString, window);
    QFETCH(QString, env);
    QFETCH(bool, knownCa);
    QFETCH(bool, loads);
    // Set before the server and the window exist, so that the page is created under the row's
    // trust settings.
    useEnvironment(env);
    auto server = pageServer(knownCa);
    const QString url = server->url(QStringLiteral("/first.html"));
    // Declared after the server, so the window and its page go first.
    std::unique_ptr<QWidget> form;
    QWebEngineView *view = nullptr;
    if (window == QLatin1String("content")) {
        auto *content = new WebPageViewForm(EnglishSong);
        // The unique_ptr takes ownership at once, so a failing check below does not leak the
        // window; the raw pointer is kept for the calls the base class lacks.
        form.reset(content);
        view = content->view();
        content->show();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        content->startPageView(url);
        // A refused load also finishes, with false, so the wait succeeds in both cases and the
        // argument tells them apart.
        QVERIFY(loaded.wait(kWaitMs));
        QCOMPARE(loaded.first().at(0).toBool(), loads);
    } else {
        // "media" and "video" are the same class; only this second argument differs, so both kinds
        // of page go through the trust check.
        auto *video = new WebVideoPlayForm(QStringLiteral("50120"), window == QLatin1String("media"));
        form.reset(video);
        view = video->view();
        video->show();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        video->loadUrl(url);
        QVERIFY(loaded.wait(kWaitMs));
        QCOMPARE(loaded.first().at(0).toBool(), loads);
    }
    // A refused certificate means the page was never asked for.
    QCOMPARE(server->requests(QStringLiteral("/first.html")).size(), loads ? 1 : 0);
}

void TestWebWindows::emptyVideoAddressShowsTheBoxAndABlankView()
{
    QList<MessageBoxGate::Request> boxes;
    // The handler refers to a local list, which is why cleanup() has to remove it after the test.
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &request) {
        boxes << request;
        return QMessageBox::Ok;
    });
    auto server = pageServer(true);
    WebVideoPlayForm form(QStringLiteral("50121"), true);
    form.show();
    QSignalSpy loaded(form.view(), &QWebEngineView::loadFinished);
    // A real page is loaded first, so the blank page afterwards is a change and not merely the
    // view's starting state.
    form.loadUrl(server->url(QStringLiteral("/second.html")));
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(form.mediaPage()->openedUrl(), QUrl(server->url(QStringLiteral("/second.html"))));
    form.loadUrl(QString());
    // The box is raised inside loadUrl() itself, so no waiting is needed here, unlike for the view
    // below.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().kind, MessageBoxGate::Critical);
    // With the form as its parent the box belongs to this window and not to another one.
    QCOMPARE(boxes.first().parent, &form);
    QCOMPARE(boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(boxes.first().text, QStringLiteral("播放的视频地址不能为空"));
    QCOMPARE(boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Blanking the view is an asynchronous load. The form's own url() is kept apart from it and is
    // empty rather than "about:blank".
    QTRY_COMPARE_WITH_TIMEOUT(form.view()->url(), QUrl(QStringLiteral("about:blank")), kWaitMs);
    QCOMPARE(form.url(), QString());
}

void TestWebWindows::closeSignalsCarryTheirTag()
{
    // Started before the empty address is passed, so that the critical message is caught.
    MessageCapture capture;
    auto server = pageServer(true);
    const QString address = server->url(QStringLiteral("/second.html"));
    WebPageViewForm content(ParentChildedu);
    QSignalSpy contentClosed(&content, &WebPageViewForm::signal_webPageClosed);
    content.startPageView(QString());
    QCOMPARE(capture.messages(QtCriticalMsg), QStringList {QStringLiteral("Start page view url is null.")});
    // An empty address is only logged: no load starts, and the view has no address yet.
    QCOMPARE(content.view()->url(), QUrl());
    content.startPageView(address);
    content.show();
    // Closed without waiting for the page, so the signal cannot depend on a finished load.
    QVERIFY(content.close());
    QCOMPARE(contentClosed.size(), 1);
    QCOMPARE(contentClosed.first().at(0).value<MinorTypeEnum>(), ParentChildedu);
    // The signal hands back the address as it was passed to startPageView(), next to the window's
    // type.
    QCOMPARE(contentClosed.first().at(1).toString(), address);
    // The mask leaves either the maximize flag or nothing; an empty set means the button is not
    // offered.
    QCOMPARE(content.windowFlags() & Qt::WindowMaximizeButtonHint, Qt::WindowFlags());
    QCOMPARE(content.size(), QSize(1024, 690));

    WebVideoPlayForm video(QStringLiteral("50122"), false);
    QSignalSpy videoClosed(&video, &WebVideoPlayForm::signal_pageViewFormClosed);
    // Without the media argument there is no media page, so callers have to check for null.
    QVERIFY(!video.mediaPage());
    QCOMPARE(video.windowTitle(), QStringLiteral("VidoPlayer"));
    QCOMPARE(video.minimumSize(), QSize(1024, 666));
    video.show();
    QVERIFY(video.close());
    QCOMPARE(videoClosed.size(), 1);
    // The video window is tagged with the id string from its constructor, not with a type.
    QCOMPARE(videoClosed.first().at(0).toString(), QStringLiteral("50122"));
}

void TestWebWindows::closedThroughTheWindowManagerOnly()
{
    // Both web windows are ordinary windows: the window manager frames them with its title bar and its
    // close button, and nothing of their own draws a second close over the page's top right corner.
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    // Clears the application-wide sheet on each way out, including the early return of a failed
    // check, so that the next test starts unstyled.
    const auto unstyled = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto server = pageServer(true);
    const QString address = server->url(QStringLiteral("/first.html"));
    // A failed check inside a lambda returns from the lambda only, so the caller has to ask
    // currentTestFailed() before it goes on.
    const auto checkWindow = [](QWidget *window, const QStringList &ownButtons) {
        const Qt::WindowFlags flags = window->windowFlags();
        // The type bits are compared whole, because Qt::Window is also contained in types such as
        // Qt::Dialog.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
        QStringList buttons;
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            // Asks whether the button would show when the window does, which leaves out hidden
            // buttons that exist only as objects.
            if (button->isVisibleTo(window))
                buttons << button->objectName();
        }
        QCOMPARE(buttons, ownButtons);
        // Where a close of its own stood, the window shows its header or the page once drawn: light, no cross.
        QTRY_VERIFY_WITH_TIMEOUT(qGray(window->grab().toImage().pixel(window->width() - 32, 23)) > 128, kWaitMs);
        // Grabbed again after the wait, so the scan works on one picture taken once the page was
        // light.
        const QImage picture = window->grab().toImage();
        // Samples each second pixel of the top right corner. For a width of 1024 that is x 976 to
        // 1014 and y 8 to 38, all of which must be brighter than 128 in grey.
        for (int x = window->width() - 48; x < window->width() - 8; x += 2) {
            for (int y = 8; y < 40; y += 2)
                QVERIFY2(qGray(picture.pixel(x, y)) > 128, qPrintable(QStringLiteral("dark at %1,%2").arg(x).arg(y)));
        }
    };

    WebPageViewForm content(ParentChildedu);
    content.startPageView(address);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    // The content window has one button of its own, back; the video window below has none.
    checkWindow(&content, {QStringLiteral("btnBack")});
    if (QTest::currentTestFailed())
        return;

    WebVideoPlayForm video(QStringLiteral("50123"), true);
    video.loadUrl(address);
    // Larger than the minimum of 1024 by 666. The scan is measured from the right edge, so at this
    // width it covers x 1152 to 1190.
    video.resize(1200, 700);
    video.show();
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    checkWindow(&video, {});
}

void TestWebWindows::installedPageOpenersSetTheMediaFlag()
{
    // An exercise window may record (camera and microphone); the other class pages may not.
    WebWindowInstaller::install();
    // Each round goes through the installed hook and not the constructor, so it checks that the
    // opener passes the right flag.
    for (const bool media : {false, true}) {
        QStringList closedIds;
        // Refers to this round's list, so the window has to be closed before the round ends.
        const auto onClosed = [&closedIds](const QString &id) { closedIds << id; };
        const QString title = media ? QStringLiteral("课后练习") : QStringLiteral("录屏回放");
        const QString blank = QStringLiteral("about:blank");
        QPointer<QWidget> window = media
            ? WebWindowHooks::openMediaClassPage(QStringLiteral("50123"), title, blank, onClosed)
            : WebWindowHooks::openClassPage(QStringLiteral("50123"), title, blank, onClosed);
        auto *form = qobject_cast<WebVideoPlayForm *>(window.data());
        QVERIFY(form);
        QCOMPARE(form->hasMedia(), media);
        QCOMPARE(form->mediaPage() != nullptr, media);
        QCOMPARE(form->windowTitle(), title);
        // The window deletes itself after closing, so the raw pointer is not used beyond this
        // line.
        QVERIFY(form->close());
        // The callback has run by the time close() returns, once and with the id given to the
        // opener.
        QCOMPARE(closedIds, QStringList {QStringLiteral("50123")});
        QTRY_VERIFY(window.isNull());
    }
}

// Written out instead of using the test macro, because the context sharing attribute has to be set
// before the application object is constructed.
int main(int argc, char *argv[])
{
    // The web engine shares its GL contexts with the widgets; the test runs as root in CI.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Set before the web engine starts its helper processes, which inherit the environment.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Constructed before the application and so destroyed after it, which keeps the data directory
    // there until the windows and the engine are gone.
    pelto::test::TempDataRoot dataRoot;
    QApplication app(argc, argv);
    // A fixed 96 dpi keeps font-dependent layout the same between machines, which the size and
    // pixel checks rely on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    pelto::test::initTestEnvironment();
    // Created after the application, so it is destroyed while the application still exists.
    TestWebWindows tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return pelto::test::finishTestRun(QTest::qExec(&tc, argc, argv));
}

#include "tst_webwindows.moc"
