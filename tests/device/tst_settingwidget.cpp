/*
 * Checks the settings window: its pages, the network test, the download folder and the update
 * check. The window is driven by clicks, while message boxes, folder opening and name lookups go
 * to handlers that record or answer them. A network test collects three results, two round trips
 * and the channel quality from the SDK event bus, in any order; when the last one is in, the
 * button is enabled again and one report goes to the local server. init() gives each test a new
 * server and empty records, and cleanup() removes the handlers that may refer to a finished test.
 */
#include "app/StartOrder.h"
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "device/SettingWidget.h"
#include "net/HttpMgr.h"
#include "rtc/SDKEventsBus.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/FolderOpener.h"
#include "widgets/MessageBoxGate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace pelto::test;

namespace {

// The network test sends its report here; init() gives the path an answer, and the tests read the
// request back.
const QString kTrackPath = QStringLiteral("/logstores/pelto-platform-log/track");

// Compared with the label's sheet character for character, so the selector, quotes and spaces have
// to match the window's own text.
QString iconSheet(const char *icon)
{
    return QStringLiteral("QLabel{ border-image: url(\":/image/network/%1.png\");}").arg(QLatin1String(icon));
}

// Creates the file with one byte, or cuts an existing one down to it. The directory has to exist
// already.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// The recorded boxes and opened folders are members because the handlers, which are called from
// inside the window's code, write to them and the tests read them afterwards.
class TestSettingWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void publicHost_data();
    void publicHost();
    void pages_data();
    void pages();
    void roundTripLevels_data();
    void roundTripLevels();
    void channelLevels_data();
    void channelLevels();
    void agoraSkipsFourReports();
    void completesInAnyOrderAndReports();
    void silentEngineEndsTheTest();
    void clearEmptiesOnlyTheDownloadFolder_data();
    void clearEmptiesOnlyTheDownloadFolder();
    void clearWithAnEmptyPath();
    void openRecreatesADeletedFolder();
    void openWithoutFileManagerSaysSo();
    void noNewVersionOnlyForTheAskingWindow();

private:
    // Clicks "Test"; resolved names go to this address (empty: the lookups fail).
    void startTest(SettingWidget &window, const QString &address);
    // Returns null for a name the form does not have.
    QLabel *label(SettingWidget &window, const char *name) { return window.findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *button(SettingWidget &window, const char *name)
    {
        return window.findChild<QPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<LocalHttpServer> m_server;
    // The boxes asked for since init(), in order of appearance.
    QList<MessageBoxGate::Request> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok; // how a question box is answered
    // The folders given to the default opener since init().
    QList<QUrl> m_opened;
};

void TestSettingWidget::initTestCase()
{
    registerStartupMetaTypes();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // Installed once for the whole run, so it needs no renewal in init(); only the records and the
    // answer are reset there. An About box has nothing to decide and gets Ok, while the other
    // kinds get m_answer.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes.append(request);
        return request.kind == MessageBoxGate::About ? QMessageBox::Ok : m_answer;
    });
}

void TestSettingWidget::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listenOn(0));
    m_server->reply(kTrackPath, HttpCannedAnswer::json(R"({"errorCode":200})"));
    TestDevConfig::pointAt(m_server->baseUrl());
    // With type 5 the window names the channel "( Tencent )" and takes the first quality report;
    // agoraSkipsFourReports() changes it to 1.
    GlobalDataMgr::instance()->setSdkType(5);
    m_boxes.clear();
    m_answer = QMessageBox::Ok;
    m_opened.clear();
    FolderOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        // True means that the folder was opened, so no box follows.
        return true;
    });
}

void TestSettingWidget::cleanup()
{
    CNsLookup::setResolverForTesting(nullptr);
    // A test may have installed a handler that refers to its own local variables, which are gone
    // by now.
    FolderOpener::setHandler(nullptr);
    // The HTTP manager goes before the server it talks to.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

void TestSettingWidget::startTest(SettingWidget &window, const QString &address)
{
    // Has to be in place before the click, which starts the lookups. The address is copied into
    // the handler because the handler outlives this call, and each name gets the same one.
    CNsLookup::setResolverForTesting([address](const QString &) { return address; });
    QTest::mouseClick(button(window, "btnSpeedTest"), Qt::LeftButton);
}

void TestSettingWidget::form()
{
    SettingWidget window;
    QCOMPARE(window.size(), QSize(501, 583));
    // Equal minimum and maximum mean that the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.windowTitle(), QStringLiteral("Setting"));
    QVERIFY(window.windowFlags() & Qt::Tool);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->count(), 5);
    // Tab 3 is the device page, matching the device button that is checked below. The tab bar is
    // hidden, so the pages are changed with the buttons alone.
    QCOMPARE(tabs->currentIndex(), 3);
    QVERIFY(tabs->tabBar()->isHidden());
    QVERIFY(label(window, "labelAudioTitle")->isHidden());
    QVERIFY(button(window, "pushButtonDevice")->isChecked());
    // The initial sheet is written differently from those set after a test, so iconSheet() does
    // not fit here.
    QCOMPARE(label(window, "labChannelNode")->styleSheet(),
        QStringLiteral("border-image: url(:/image/network/networkdown.png);"));
    QCOMPARE(window.channelTimeoutMs(), 15000);
    // Checks the resource and also that Qt can read the GIF format, without which the waiting
    // animation would stay blank.
    QVERIFY(QMovie(QStringLiteral(":/image/loading/loading.gif")).isValid());
    QVERIFY(!QPixmap(QStringLiteral(":/image/setting/settingLogo.png")).isNull());
}

void TestSettingWidget::publicHost_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("configured"); // public_host of dev_config.ini
    // Null and empty differ here: a null expectation stands for builtinPublicHost(), while an
    // empty configured value means that nothing is configured.
    QTest::addColumn<QString>("expected"); // null: the built-in setting
    QTest::newRow("develop, configured") << "develop"
                                         << "10.9.8.7"
                                         << "10.9.8.7";
    QTest::newRow("develop, not configured: this machine") << "develop"
                                                           << ""
                                                           << "127.0.0.1";
    // The configured host is set in this row as well, to show that it is ignored outside develop.
    QTest::newRow("master: the built-in host") << "master"
                                               << "10.9.8.7" << QString();
}

void TestSettingWidget::publicHost()
{
    QFETCH(QString, env);
    QFETCH(QString, configured);
    QFETCH(QString, expected);
    TestDevConfig::useBuiltin(env);
    TestDevConfig::setDevConfigValue(QStringLiteral("public_host"), configured);
    QCOMPARE(SettingWidget::publicHostName(), expected.isNull() ? builtinPublicHost() : expected);
}

void TestSettingWidget::pages_data()
{
    QTest::addColumn<QString>("pageButton");
    QTest::addColumn<int>("page");
    // The numbers are tab indexes, which do not follow the order of the buttons.
    QTest::newRow("device") << "pushButtonDevice" << 3;
    QTest::newRow("download") << "pushButtonFile" << 1;
    QTest::newRow("network") << "btnNetworkTest" << 4;
    QTest::newRow("about") << "pushButtonAbout" << 2;
}

void TestSettingWidget::pages()
{
    QFETCH(QString, pageButton);
    QFETCH(int, page);
    SettingWidget window;
    // Without this the device row would pass even if its button did nothing, as that page is open
    // from the start. In the about row the page's button is clicked twice and has to stay checked.
    QTest::mouseClick(button(window, "pushButtonAbout"), Qt::LeftButton); // start elsewhere
    QTest::mouseClick(button(window, qPrintable(pageButton)), Qt::LeftButton);
    QCOMPARE(window.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->currentIndex(), page);
    // Exactly the clicked button may be checked, so each of the four is looked at.
    for (const char *name : {"pushButtonDevice", "pushButtonFile", "btnNetworkTest", "pushButtonAbout"})
        QCOMPARE(button(window, name)->isChecked(), pageButton == QLatin1String(name));
    if (page == 1) {
        // Opening the page fills in the path; clearWithAnEmptyPath() relies on the field being
        // empty until then.
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("lineEditFileName"))->text(),
            QDir::toNativeSeparators(downloadResourceDir()));
    }
    if (page == 2)
        QCOMPARE(label(window, "labelVersion")->text(),
            (isStudentRole() ? QStringLiteral("版本:") : QStringLiteral("version:")) + appVersion());
}

void TestSettingWidget::roundTripLevels_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("icon");
    // Up to and including 300 ms is good, up to and including 600 ms is normal, and more is bad.
    // Any negative value, not just -1, means no connection.
    QTest::newRow("0") << 0 << "networkgood";
    QTest::newRow("300") << 300 << "networkgood";
    QTest::newRow("301") << 301 << "networknormal";
    QTest::newRow("600") << 600 << "networknormal";
    QTest::newRow("601") << 601 << "networkbad";
    QTest::newRow("-1") << -1 << "networkdown";
    QTest::newRow("-5") << -5 << "networkdown";
}

void TestSettingWidget::roundTripLevels()
{
    QFETCH(int, ms);
    QFETCH(QString, icon);
    SettingWidget window;
    // Both slots are called directly, without a running test, and must follow the same scale.
    window.slot_onLocalNetworkQuality(ms);
    window.slot_onLoginNetworkQuality(ms);
    QCOMPARE(label(window, "labLocalNode")->styleSheet(), iconSheet(qPrintable(icon)));
    QCOMPARE(label(window, "labLoginNode")->styleSheet(), iconSheet(qPrintable(icon)));
}

void TestSettingWidget::channelLevels_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("icon");
    // Both ends of the scale show networkdown: 0 is unknown and 6 is down. Between them, 1 and 2
    // are good, 3 is normal, 4 and 5 are bad.
    QTest::newRow("0 unknown") << 0 << "networkdown";
    QTest::newRow("1") << 1 << "networkgood";
    QTest::newRow("2") << 2 << "networkgood";
    QTest::newRow("3") << 3 << "networknormal";
    QTest::newRow("4") << 4 << "networkbad";
    QTest::newRow("5") << 5 << "networkbad";
    QTest::newRow("6 down") << 6 << "networkdown";
}

void TestSettingWidget::channelLevels()
{
    QFETCH(int, quality);
    QFETCH(QString, icon);
    SettingWidget window;
    // A report counts only during a test, so one is started first. The empty address makes the
    // lookups fail, which keeps real echoes out of this test.
    startTest(window, QString());
    // The label plays the waiting animation until the quality arrives, and then shows the icon
    // instead.
    QVERIFY(label(window, "labChannelNode")->movie());
    QCOMPARE(label(window, "labChannelName")->text(), QStringLiteral("( Tencent )"));
    emit SDKEventsBus::instance()->signal_onLastmailQuality(quality);
    QVERIFY(!label(window, "labChannelNode")->movie());
    QCOMPARE(label(window, "labChannelNode")->styleSheet(), iconSheet(qPrintable(icon)));
}

void TestSettingWidget::agoraSkipsFourReports()
{
    // Set before the window is made and the test started, overriding the 5 from init().
    GlobalDataMgr::instance()->setSdkType(1);
    SettingWidget window;
    // The second run proves that the count of skipped reports starts again with each test; if it
    // went on, the first report of that run would already be taken.
    for (int run = 0; run < 2; ++run) {
        startTest(window, QString());
        QCOMPARE(label(window, "labChannelName")->text(), QStringLiteral("( Agora )"));
        for (int i = 0; i < 4; ++i)
            emit SDKEventsBus::instance()->signal_onLastmailQuality(1);
        // Four reports of quality 1 would show networkgood if one of them counted, but the
        // animation still runs. The fifth one decides.
        QVERIFY(label(window, "labChannelNode")->movie());
        // The two runs end with different qualities, 5 and 3, so an icon left from the first run
        // cannot pass for the second.
        emit SDKEventsBus::instance()->signal_onLastmailQuality(run == 0 ? 5 : 3);
        QCOMPARE(label(window, "labChannelNode")->styleSheet(), iconSheet(run == 0 ? "networkbad" : "networknormal"));
        // The failed lookups may finish later than the fifth report. The next run needs the button
        // enabled, since a disabled button ignores clicks.
        QTRY_VERIFY(button(window, "btnSpeedTest")->isEnabled());
    }
}

void TestSettingWidget::completesInAnyOrderAndReports()
{
    SettingWidget window;
    // Each name leads to loopback, so both round trips are really measured, but on this machine.
    startTest(window, QStringLiteral("127.0.0.1"));
    QVERIFY(!button(window, "btnSpeedTest")->isEnabled());
    // The engine answers before either name is resolved.
    emit SDKEventsBus::instance()->signal_onLastmailQuality(3);
    // One of three results is in; the button has to stay disabled until the two round trips have
    // arrived as well.
    QVERIFY(!button(window, "btnSpeedTest")->isEnabled());
    // The report is sent only once the test is complete, so its arrival also marks the end of the
    // test.
    QVERIFY(m_server->waitForRequests(1, 20000));
    QVERIFY(button(window, "btnSpeedTest")->isEnabled());
    for (const char *node : {"labLocalNode", "labLoginNode"}) {
        QVERIFY(!label(window, node)->movie());
        // The measured time varies, so any level is accepted except networkdown, which would mean
        // that loopback did not answer.
        QVERIFY2(label(window, node)->styleSheet() != iconSheet("networkdown"), node);
    }

    const HttpRecordedRequest track = m_server->lastRequest();
    QCOMPARE(track.path, kTrackPath);
    QCOMPARE(track.queryValue(QStringLiteral("APIVersion")), QStringLiteral("0.6.0"));
    QCOMPARE(track.queryValue(QStringLiteral("__topic__")), QStringLiteral("prod-platform-log"));
    QCOMPARE(track.queryValue(QStringLiteral("scene")), QStringLiteral("031"));
    QCOMPARE(track.queryValue(QStringLiteral("type")), QStringLiteral("NetworkWarning"));
    const QString data = track.queryValue(QStringLiteral("data"));
    const QJsonObject perf = QJsonDocument::fromJson(data.toUtf8()).object().value(QStringLiteral("perf")).toObject();
    // Parsing the data and writing it again in compact form must give the same bytes, so it
    // carries no extra spaces or line breaks.
    QCOMPARE(
        data.toUtf8(), QJsonDocument(QJsonDocument::fromJson(data.toUtf8()).object()).toJson(QJsonDocument::Compact));
    // Numbers are sent as strings here, and the checks read them as such: a JSON number would come
    // back from toString() as an empty string.
    QCOMPARE(perf.value(QStringLiteral("cpu")).toString(), QStringLiteral("0"));
    QCOMPARE(perf.value(QStringLiteral("mem")).toString(), QStringLiteral("0"));
    const QJsonObject net = perf.value(QStringLiteral("net")).toObject();
    QCOMPARE(net.value(QStringLiteral("mqtt")).toString(), QStringLiteral("0"));
    for (const char *key : {"pub", "api"}) {
        bool number = false;
        QVERIFY(net.value(QLatin1String(key)).isString());
        QVERIFY(net.value(QLatin1String(key)).toString().toDouble(&number) >= 0 && number);
    }
    const QJsonObject sdk = net.value(QStringLiteral("sdk")).toObject();
    QCOMPARE(sdk.value(QStringLiteral("type")).toString(), QStringLiteral("tencent"));
    QVERIFY(sdk.value(QStringLiteral("ver")).isString());
    // The default of -1 makes a missing key fail. Unlike its neighbours, the quality has to be a
    // JSON number, which isDouble() checks.
    QCOMPARE(sdk.value(QStringLiteral("quality")).toInt(-1), 3);
    QVERIFY(sdk.value(QStringLiteral("quality")).isDouble());
}

void TestSettingWidget::silentEngineEndsTheTest()
{
    SettingWidget window;
    // Set before the test starts. With 0 ms the channel gives up as soon as the event loop runs,
    // instead of after the usual 15 seconds.
    window.setChannelTimeoutMs(0);
    startTest(window, QString());
    QVERIFY(m_server->waitForRequests(1));
    QVERIFY(button(window, "btnSpeedTest")->isEnabled());
    QCOMPARE(label(window, "labChannelNode")->styleSheet(), iconSheet("networkdown"));
    const QJsonObject net = QJsonDocument::fromJson(m_server->lastRequest().queryValue(QStringLiteral("data")).toUtf8())
                                .object()
                                .value(QStringLiteral("perf"))
                                .toObject()
                                .value(QStringLiteral("net"))
                                .toObject();
    // Silence is reported as quality 0, the unknown level. A missing key would give the default -1
    // and fail.
    QCOMPARE(net.value(QStringLiteral("sdk")).toObject().value(QStringLiteral("quality")).toInt(-1), 0);
    // Failed lookups: round trips of -1 ms, so -0.001 s.
    QCOMPARE(net.value(QStringLiteral("pub")).toString(), QStringLiteral("-0.001"));
    QCOMPARE(net.value(QStringLiteral("api")).toString(), QStringLiteral("-0.001"));
    // A late engine report belongs to no test.
    emit SDKEventsBus::instance()->signal_onLastmailQuality(1);
    QCOMPARE(label(window, "labChannelNode")->styleSheet(), iconSheet("networkdown"));
}

void TestSettingWidget::clearEmptiesOnlyTheDownloadFolder_data()
{
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton
    QTest::newRow("declined") << int(QMessageBox::No);
    // Closing the question counts as a refusal; only Yes clears the folder.
    QTest::newRow("question closed") << int(QMessageBox::Escape);
    QTest::newRow("agreed") << int(QMessageBox::Yes);
}

void TestSettingWidget::clearEmptiesOnlyTheDownloadFolder()
{
    QFETCH(int, answer);
    m_answer = QMessageBox::StandardButton(answer);
    const bool agreed = answer == QMessageBox::Yes;
    const QString downloads = downloadResourceDir();
    // The folder gets one entry of each kind that clearing has to handle: a plain file, nested
    // directories, a hidden file and a link to a directory outside.
    touch(downloads + QStringLiteral("/lesson.pdf"));
    QVERIFY(QDir(downloads).mkpath(QStringLiteral("course/pages")));
    touch(downloads + QStringLiteral("/course/pages/1.png"));
    touch(downloads + QStringLiteral("/.keep"));
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(QStringLiteral("mine.txt")));
    QTemporaryDir outside;
    touch(outside.filePath(QStringLiteral("linked.txt")));
    QFile::remove(downloads + QStringLiteral("/link")); // left by a declined row
    QVERIFY(QFile::link(outside.path(), downloads + QStringLiteral("/link")));
    // Hidden and System are needed to see .keep and a link whose target is gone; without them the
    // comparison could miss a leftover.
    const auto inDownloads = [&downloads] {
        return QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = inDownloads();

    SettingWidget window;
    QSignalSpy refreshed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_updateResDownloadicon);
    // The field shows another folder, to prove that clearing works on downloadResourceDir() and
    // not on the displayed text. The text still must not be empty, as an empty field ends the
    // click without a question.
    window.findChild<QLineEdit *>(QStringLiteral("lineEditFileName"))->setText(elsewhere.path());
    QTest::mouseClick(button(window, "pushButtonClear"), Qt::LeftButton);

    // Asked first, under the program's one title; nothing goes without a yes.
    QVERIFY(!m_boxes.isEmpty());
    QCOMPARE(m_boxes.at(0).kind, MessageBoxGate::Warning);
    QCOMPARE(m_boxes.at(0).title, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0));
    QCOMPARE(m_boxes.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so a hasty Enter deletes nothing.
    QCOMPARE(m_boxes.at(0).defaultButton, QMessageBox::No);
    // After a yes only the hidden .keep remains; the course directory and the link are gone. After
    // any other answer the listing is the same as before.
    QCOMPARE(inDownloads(), agreed ? QStringList {QStringLiteral(".keep")} : before);
    QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("mine.txt"))));
    // The link itself is removed but not followed, so the file behind it has to survive.
    QVERIFY(QFile::exists(outside.filePath(QStringLiteral("linked.txt"))));
    // The question comes alone when refused; a yes is followed by the notice that everything is
    // cleared.
    QCOMPARE(m_boxes.size(), agreed ? 2 : 1);
    if (agreed) {
        QCOMPARE(m_boxes.at(1).kind, MessageBoxGate::About);
        QCOMPARE(m_boxes.at(1).text, Translatelanguage::instance()->translate(QStringLiteral("allclear"), 0));
    }
    QCOMPARE(refreshed.count(), agreed ? 1 : 0);
}

void TestSettingWidget::clearWithAnEmptyPath()
{
    touch(downloadResourceDir() + QStringLiteral("/kept.pdf"));
    SettingWidget window;
    QSignalSpy refreshed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_updateResDownloadicon);
    // The download page was never opened in this window, so its path field is still empty. Both
    // buttons must then leave the folder alone, without a box and without opening anything.
    QTest::mouseClick(button(window, "pushButtonClear"), Qt::LeftButton);
    QTest::mouseClick(button(window, "pushButtonOpenFile"), Qt::LeftButton);
    QVERIFY(QFile::exists(downloadResourceDir() + QStringLiteral("/kept.pdf")));
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(m_opened.isEmpty());
    // Across both clicks the download icons are refreshed exactly once, even though nothing was
    // deleted.
    QCOMPARE(refreshed.count(), 1);
}

void TestSettingWidget::openRecreatesADeletedFolder()
{
    SettingWidget window;
    // Opening the page fills in the path, without which the open button does nothing.
    QTest::mouseClick(button(window, "pushButtonFile"), Qt::LeftButton);
    const QString folder = downloadResourceDir();
    QVERIFY(QDir(folder).removeRecursively());
    bool existedWhenOpened = false;
    // Replaces the handler from init() to look at the folder at the very moment of opening. A
    // check after the click could not tell whether the folder was created before or after that.
    FolderOpener::setHandler([&](const QUrl &url) {
        m_opened.append(url);
        existedWhenOpened = QFileInfo(url.toLocalFile()).isDir();
        return true;
    });
    QTest::mouseClick(button(window, "pushButtonOpenFile"), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl> {QUrl::fromLocalFile(folder)});
    QVERIFY(existedWhenOpened);
}

// Where no file manager takes the folder, the click says so with the folder's path instead of nothing.
void TestSettingWidget::openWithoutFileManagerSaysSo()
{
    SettingWidget window;
    QTest::mouseClick(button(window, "pushButtonFile"), Qt::LeftButton);
    // False stands for a system that has nothing to open the folder with.
    FolderOpener::setHandler([](const QUrl &) { return false; });
    QTest::mouseClick(button(window, "pushButtonOpenFile"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, FolderOpener::notOpenedText(downloadResourceDir()));
    // The path is at the end of the text and in the platform's own notation.
    QVERIFY(m_boxes.first().text.endsWith(QDir::toNativeSeparators(downloadResourceDir())));
}

void TestSettingWidget::noNewVersionOnlyForTheAskingWindow()
{
    // Both windows exist while the answer comes in, but only the one whose button was clicked may
    // show a box.
    SettingWidget window;
    SettingWidget other;
    QTest::mouseClick(button(window, "pushButtonChecChecUpgrade"), Qt::LeftButton);
    // The asking window is remembered in the shared upgrade manager, and that is how the answer
    // finds its way back.
    QVERIFY(UpgradeMgr::instance()->getPromptWidget() == &window);
    // Emitted by hand in place of a real answer to the update request.
    emit UpgradeMgr::instance()->signal_on_no_new_version();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.at(0).parent == &window);
    QCOMPARE(m_boxes.at(0).text, Translatelanguage::instance()->translate(QStringLiteral("alreadylatestversion"), 0));
    window.close();
    // Closing the window withdraws it as the one to be told, so the second answer adds no box:
    // neither the closed window nor the other one reacts.
    QVERIFY(!UpgradeMgr::instance()->getPromptWidget());
    emit UpgradeMgr::instance()->signal_on_no_new_version();
    QCOMPARE(m_boxes.size(), 1);
}

PELTO_QTEST_MAIN(TestSettingWidget)
#include "tst_settingwidget.moc"
