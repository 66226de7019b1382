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

#include <QAction>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebEngineView>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;

namespace {

constexpr int kWaitMs = 20000;

const QByteArray kFirstPage
    = "<!DOCTYPE html><html><body><a id=\"tab\" href=\"/second.html\" target=\"_blank\">"
      "second</a><a id=\"same\" href=\"/second.html\" style=\"position:absolute;left:0;top:100px;"
      "width:300px;height:100px;display:block\">same</a></body></html>";
const QByteArray kSecondPage = "<!DOCTYPE html><html><body><p>second</p></body></html>";

std::unique_ptr<LocalHttpServer> pageServer(bool knownCa)
{
    using namespace pelto::test;
    auto server = knownCa ? std::make_unique<LocalHttpServer>(serverCertificate(), serverKey())
                          : std::make_unique<LocalHttpServer>(unknownCaServerCertificate(), unknownCaServerKey());
    server->reply(QStringLiteral("/first.html"), HttpCannedAnswer::text(kFirstPage));
    server->reply(QStringLiteral("/second.html"), HttpCannedAnswer::text(kSecondPage));
    return server;
}

void clickLink(QWebEngineView *view, const char *id)
{
    view->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click();").arg(QLatin1String(id)));
}

} // namespace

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
    void emptyVideoAddressShowsTheBoxAndABlankView();
    void closeSignalsCarryTheirTag();
    void ownCloseButtonsCloseTheWindows();
    void installedPageOpenersSetTheMediaFlag();

private:
    // A develop build that trusts the test CA through dev_config.ini, or a shipped one.
    void useEnvironment(const QString &env);
};

void TestWebWindows::initTestCase()
{
    qRegisterMetaType<MinorTypeEnum>();
    QFile pem(applicationDir() + QStringLiteral("/dev-ca.pem"));
    QVERIFY(pem.open(QIODevice::WriteOnly));
    pem.write(pelto::test::testCaCertificate().toPem());
    pem.close();
    useEnvironment(QStringLiteral("develop"));
}

void TestWebWindows::cleanup()
{
    MessageBoxGate::setHandler({});
    useEnvironment(QStringLiteral("develop"));
}

void TestWebWindows::useEnvironment(const QString &env)
{
    TestDevConfig::useBuiltin(env);
    TestDevConfig::setDevConfigValue(QStringLiteral("ca_certificates"), QStringLiteral("dev-ca.pem"));
    applyDevCaCertificates();
}

void TestWebWindows::newTabLoadsInTheSameViewAndBackReturns()
{
    auto server = pageServer(true);
    const QUrl first(server->url(QStringLiteral("/first.html")));
    const QUrl second(server->url(QStringLiteral("/second.html")));
    WebPageViewForm form(NaturalSpelling);
    form.show();
    CustomWebEngineView *view = form.view();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    form.startPageView(first.toString());
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(loaded.takeFirst().at(0).toBool(), true);

    clickLink(view, "tab");
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), second, kWaitMs);
    QCOMPARE(view->historyUrls(), QList<QUrl> {first});
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kWaitMs);

    auto *back = form.findChild<QPushButton *>(QStringLiteral("btnBack"));
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), first, kWaitMs);
    // Back on the page that was left does nothing more (the decision is taken at once, nothing is loaded).
    loaded.clear();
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
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(view->url(), second);
    QVERIFY(view->historyUrls().isEmpty());
    QVERIFY(view->pageAction(QWebEnginePage::Back)->isEnabled());
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnBack")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), first, kWaitMs);
}

void TestWebWindows::certificateTrust_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("env");
    QTest::addColumn<bool>("knownCa");
    QTest::addColumn<bool>("loads");
    QTest::newRow("content window, shipped build, developer CA") << "content"
                                                                 << "master" << true << false;
    QTest::newRow("video window, shipped build, developer CA") << "video"
                                                               << "master" << true << false;
    QTest::newRow("content window, develop, developer CA") << "content"
                                                           << "develop" << true << true;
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
    useEnvironment(env);
    auto server = pageServer(knownCa);
    const QString url = server->url(QStringLiteral("/first.html"));
    std::unique_ptr<QWidget> form;
    QWebEngineView *view = nullptr;
    if (window == QLatin1String("content")) {
        auto *content = new WebPageViewForm(EnglishSong);
        form.reset(content);
        view = content->view();
        content->show();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        content->startPageView(url);
        QVERIFY(loaded.wait(kWaitMs));
        QCOMPARE(loaded.first().at(0).toBool(), loads);
    } else {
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
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &request) {
        boxes << request;
        return QMessageBox::Ok;
    });
    auto server = pageServer(true);
    WebVideoPlayForm form(QStringLiteral("50121"), true);
    form.show();
    QSignalSpy loaded(form.view(), &QWebEngineView::loadFinished);
    form.loadUrl(server->url(QStringLiteral("/second.html")));
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(form.mediaPage()->openedUrl(), QUrl(server->url(QStringLiteral("/second.html"))));
    form.loadUrl(QString());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().kind, MessageBoxGate::Critical);
    QCOMPARE(boxes.first().parent, &form);
    QCOMPARE(boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(boxes.first().text, QStringLiteral("播放的视频地址不能为空"));
    QCOMPARE(boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QTRY_COMPARE_WITH_TIMEOUT(form.view()->url(), QUrl(QStringLiteral("about:blank")), kWaitMs);
    QCOMPARE(form.url(), QString());
}

void TestWebWindows::closeSignalsCarryTheirTag()
{
    MessageCapture capture;
    auto server = pageServer(true);
    const QString address = server->url(QStringLiteral("/second.html"));
    WebPageViewForm content(ParentChildedu);
    QSignalSpy contentClosed(&content, &WebPageViewForm::signal_webPageClosed);
    content.startPageView(QString());
    QCOMPARE(capture.messages(QtCriticalMsg), QStringList {QStringLiteral("Start page view url is null.")});
    QCOMPARE(content.view()->url(), QUrl());
    content.startPageView(address);
    content.show();
    QVERIFY(content.close());
    QCOMPARE(contentClosed.size(), 1);
    QCOMPARE(contentClosed.first().at(0).value<MinorTypeEnum>(), ParentChildedu);
    QCOMPARE(contentClosed.first().at(1).toString(), address);
    QCOMPARE(content.windowFlags() & Qt::WindowMaximizeButtonHint, Qt::WindowFlags());
    QCOMPARE(content.size(), QSize(1024, 690));

    WebVideoPlayForm video(QStringLiteral("50122"), false);
    QSignalSpy videoClosed(&video, &WebVideoPlayForm::signal_pageViewFormClosed);
    QVERIFY(!video.mediaPage());
    QCOMPARE(video.windowTitle(), QStringLiteral("VidoPlayer"));
    QCOMPARE(video.minimumSize(), QSize(1024, 666));
    video.show();
    QVERIFY(video.close());
    QCOMPARE(videoClosed.size(), 1);
    QCOMPARE(videoClosed.first().at(0).toString(), QStringLiteral("50122"));
}

void TestWebWindows::ownCloseButtonsCloseTheWindows()
{
    // Without a window manager a window has no title bar: each web window closes from a button of its own,
    // drawn over the page at the top right, and closing that way reports its tag like any close.
    // The program's style sheet draws the buttons.
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    const auto unstyled = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto server = pageServer(true);
    const QString address = server->url(QStringLiteral("/first.html"));
    const auto checkButton = [](QWidget *window, QPushButton *button) {
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        const QRect area = button->geometry();
        QVERIFY2(window->rect().contains(area), qPrintable(QStringLiteral("%1,%2").arg(area.x()).arg(area.y())));
        QVERIFY(area.left() > window->width() / 2 && area.top() < 50);
        // Nothing covers it: the window's picture shows the cross of the button at its centre.
        const QPoint centre = button->mapTo(window, button->rect().center());
        QCOMPARE(window->childAt(centre), button);
        const QImage picture = window->grab().toImage();
        QVERIFY2(qGray(picture.pixel(centre)) < 128, "the close button's cross is not drawn");
    };

    WebPageViewForm content(ParentChildedu);
    QSignalSpy contentClosed(&content, &WebPageViewForm::signal_webPageClosed);
    content.startPageView(address);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    checkButton(&content, content.findChild<QPushButton *>(QStringLiteral("btnClose")));
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(content.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(!content.isVisible());
    QCOMPARE(contentClosed.size(), 1);
    QCOMPARE(contentClosed.first().at(1).toString(), address);

    WebVideoPlayForm video(QStringLiteral("50123"), true);
    QSignalSpy videoClosed(&video, &WebVideoPlayForm::signal_pageViewFormClosed);
    video.loadUrl(address);
    video.resize(1200, 700);
    video.show();
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    checkButton(&video, video.closeButton());
    if (QTest::currentTestFailed())
        return;
    // It follows the window's size.
    QCOMPARE(video.closeButton()->geometry().right(), video.width() - 1 - WebVideoPlayForm::kCloseMargin);
    QTest::mouseClick(video.closeButton(), Qt::LeftButton);
    QVERIFY(!video.isVisible());
    QCOMPARE(videoClosed.size(), 1);
    QCOMPARE(videoClosed.first().at(0).toString(), QStringLiteral("50123"));
}

void TestWebWindows::installedPageOpenersSetTheMediaFlag()
{
    // An exercise window may record (camera and microphone); the other class pages may not.
    WebWindowInstaller::install();
    for (const bool media : {false, true}) {
        QStringList closedIds;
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
        QVERIFY(form->close());
        QCOMPARE(closedIds, QStringList {QStringLiteral("50123")});
        QTRY_VERIFY(window.isNull());
    }
}

int main(int argc, char *argv[])
{
    // The web engine shares its GL contexts with the widgets; the test runs as root in CI.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    pelto::test::TempDataRoot dataRoot;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    pelto::test::initTestEnvironment();
    TestWebWindows tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return pelto::test::finishTestRun(QTest::qExec(&tc, argc, argv));
}

#include "tst_webwindows.moc"
