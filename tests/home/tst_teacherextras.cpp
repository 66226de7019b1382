// The teacher schedule window's extras against a local HTTPS server: material downloads and their
// prompts, the version-2 buttons and the switch, the close box, the helpdesk poll and panel, the web
// links and the three start-up answers.
#include "chat/WidgetAlertMsg.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "home/DownloadClassResourceUtil.h"
#include "home/TeacherCourseMainWidget.h"
#include "home/TeacherMaterialDownloads.h"
#include "home/WidgetAllClassDownloadResource.h"
#include "home/WidgetDownloadResChange.h"
#include "home/WidgetSingleClassDownloadResource.h"
#include "net/DownloadResourceMgr.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "platform/os/NextGenClientLocator.h"
#include "session/AppContext.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/WebPageOpener.h"
#include "widgets/promptMessageWidget.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// Each path serves twice: as the key of a route in init() and as the key for looking up the
// recorded requests in the tests.
const QString kListPath = QStringLiteral("/PTV1/PcTeacher/getScheduleByDay");
const QString kDetailsPath = QStringLiteral("/PTV1/PcTeacher/getClassInfo");
const QString kHelpdeskPath = QStringLiteral("/PTV1/PcTeacher/helpDeskList");
const QString kWebUrlPath = QStringLiteral("/PTV1/Public/webUrl");
const QString kWakeUpPath = QStringLiteral("/PTV1/PcTeacher/wakeUpH5");
const QString kTimePath = QStringLiteral("/PTV1/Time/now");
const QString kConfigPath = QStringLiteral("/PTV1/Config/getByKey");
const QString kFailedWebPage = QStringLiteral("Failed to open web page, please open it manually.");
const QString kFailedApp = QStringLiteral("Failed to open the application, please open it manually.");
// Also returned by the window's zero-timestamp hook, so the schedule served for this day is the
// window's today. Lessons begin 36000 seconds later, at 10:00 UTC.
constexpr uint kToday = 1767744000; // 2026-01-07 00:00 UTC

// A code other than 200 gets the message "failed" and, unless data is passed, a null data field.
// Tests use answer(500) for a request the server refuses although the HTTP exchange itself works.
QByteArray answer(int code, const QJsonValue &data = QJsonValue())
{
    return QJsonDocument(QJsonObject {{QStringLiteral("errorCode"), code},
                             {QStringLiteral("errorMsg"), code == 200 ? QString() : QStringLiteral("failed")},
                             {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// An empty voice stands for an item with a single file. With a voice address the item counts as
// two downloads, as the downloadFiles() rows show.
QJsonObject media(int mid, const QString &path, const QString &voice = QString())
{
    return QJsonObject {{QStringLiteral("mid"), mid}, {QStringLiteral("name"), QStringLiteral("m")},
        {QStringLiteral("type"), 1}, {QStringLiteral("path"), path}, {QStringLiteral("voice"), voice},
        {QStringLiteral("md5"), QString()}};
}

// A schedule entry, where most numbers are sent as text. The default use_tool of 2 marks a class
// of this client; noClassOfThisClient() passes 1 to get one that is not.
QJsonObject row(const QString &id, const QJsonArray &resource, int useTool = 2)
{
    return QJsonObject {{QStringLiteral("class_id"), id},
        {QStringLiteral("begin_time"), QString::number(kToday + 36000)},
        {QStringLiteral("pub_cls_id"), QStringLiteral("0")}, {QStringLiteral("free_try"), QStringLiteral("0")},
        {QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("use_tool"), useTool},
        {QStringLiteral("material"), QJsonObject {{QStringLiteral("level"), QStringLiteral("2")}}},
        {QStringLiteral("resource"), resource}};
}

// The details answer for one class, with begin_time and status as numbers where row() sends text.
// The teacher's document address contains a space on purpose, so opening the cover also covers an
// address that is not neatly encoded.
QJsonObject course(const QString &id, const QJsonArray &resource, int version = 1, int platform = 1, int status = 1)
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("begin_time"), int(kToday + 36000)},
        {QStringLiteral("status"), status}, {QStringLiteral("use_tool"), 2}, {QStringLiteral("zoom_id"), QString()},
        {QStringLiteral("version"), version}, {QStringLiteral("platform"), platform},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("ename"), QStringLiteral("Animals")},
                {QStringLiteral("pdf_tch"), QStringLiteral("https://docs.example.test/701 teacher.pdf")}}},
        {QStringLiteral("student"), QJsonArray()}, {QStringLiteral("resource"), resource}};
}

// findChildren() reaches only the window's descendants, so prompts without a parent are picked up
// from the application's top-level widgets.
QList<promptMessageWidget *> prompts(QWidget *window)
{
    QList<promptMessageWidget *> found = window->findChildren<promptMessageWidget *>();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *prompt = qobject_cast<promptMessageWidget *>(w))
            found.append(prompt);
    }
    return found;
}

} // namespace

// The routes set in init() read the answer members when a request arrives, not when the route is
// made. A test can therefore change an answer at any point, even with the window open, and the
// next request gets it. The handlers set in initTestCase() record boxes, opened pages and started
// programs in the same object.
class TestTeacherExtras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadFiles_data();
    void downloadFiles();
    void zeroSizeFileIsMissing();
    void noClassOfThisClient();
    void downloadOneClass();
    void classButtonDuringAllDownload();
    void arrowDuringClassDownload();
    void stopAllFromPopup();

    void courseVersion_data();
    void courseVersion();
    void switchInstalledClient_data();
    void switchInstalledClient();
    void switchWebClassroom_data();
    void switchWebClassroom();
    void closeBox_data();
    void closeBox();

    void helpdeskTimeOnlyGrows();
    void helpdeskTimeout();
    void helpdeskPanel();
    void memoAndMaterialLinks();
    void coverOpensTeacherDocument();

    void clockOffset_data();
    void clockOffset();
    void heartbeatAndPhrases_data();
    void heartbeatAndPhrases();

private:
    std::unique_ptr<TeacherCourseMainWidget> makeWindow();
    bool waitForCourse(TeacherCourseMainWidget *w, const QString &id);
    void serveOneClass(const QJsonArray &resource, int version = 1, int platform = 1, int status = 1);
    QPushButton *button(QWidget *w, const char *name) const { return w->findChild<QPushButton *>(QLatin1String(name)); }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const MessageBoxGate::Request &r : m_boxes)
            texts.append(r.text);
        return texts;
    }

    std::unique_ptr<LocalHttpServer> m_server;
    QByteArray m_schedule;
    // Class details by class id. An id that is not in here is answered with code 404.
    QHash<QString, QJsonObject> m_courses;
    QByteArray m_helpdesk;
    QByteArray m_webUrl;
    QByteArray m_wakeUp;
    QByteArray m_time;
    // Answers by the requested "keys" text, which must match exactly. Anything else gets code 500.
    QHash<QString, QByteArray> m_config;
    // Filled by both message box handlers in the order the boxes appear. Tests that open a box on
    // the way to the one they check have to clear it first.
    QList<MessageBoxGate::Request> m_boxes;
    QList<QUrl> m_opened;
    // The button index given back to a box with choices. For the close box 0 is Exit, 1 Log out
    // and 2 Cancel, and -1 stands for a box closed without a button.
    int m_choice = 2;
    QList<QPair<QString, QStringList>> m_started;
    bool m_startWorks = true;
};

void TestTeacherExtras::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // Answers in place of the box, so no modal window blocks the test run. The handlers capture
    // this object and stay installed for all tests, which is why init() empties the lists they
    // fill.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes.append(request);
        return QMessageBox::Ok;
    });
    MessageBoxGate::setChoiceHandler([this](const MessageBoxGate::Request &request, const QStringList &buttons, int) {
        m_boxes.append(request);
        // The button labels are added to the recorded text, for example " [Exit|Log out|Cancel]",
        // so one text comparison checks the question, the buttons and their order.
        m_boxes.last().text += QStringLiteral(" [") + buttons.join(QLatin1Char('|')) + QLatin1Char(']');
        return m_choice;
    });
    WebPageOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    NextGenClientLocator::setStarter([this](const QString &program, const QStringList &arguments) {
        m_started.append({program, arguments});
        // The call is recorded before the result is given, so a start that fails still appears in
        // m_started.
        return m_startWorks;
    });
    TeacherCourseMainWidget::setZeroTimestamp([] { return kToday; });
    // Prompts stay until the test ends, so they can be counted.
    promptMessageWidget::setSecondMsForTesting(600000);
    TeacherUserInfo teacher;
    // This id becomes part of the settings group for the helpdesk time, which
    // helpdeskTimeOnlyGrows() expects to be helpdesk/30001.
    teacher.id = QStringLiteral("30001");
    teacher.nickname = QStringLiteral("Ms Olsen");
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

void TestTeacherExtras::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_courses.clear();
    // By default the day has no classes. Tests that need one call serveOneClass() before they make
    // the window.
    m_schedule = answer(200, QJsonArray());
    m_helpdesk = answer(200, QJsonObject {{QStringLiteral("total"), 0}, {QStringLiteral("data"), QJsonArray()}});
    m_webUrl = answer(200, QJsonObject {{QStringLiteral("url"), QStringLiteral("https://memo.example.test/x")}});
    m_wakeUp = answer(200, QJsonObject {{QStringLiteral("url"), QStringLiteral("https://h5.example.test/room")}});
    // The time request fails by default, so outside clockOffset() no answer moves the event log's
    // offset.
    m_time = answer(500);
    m_config.clear();
    m_server->route(kListPath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::json(m_schedule); });
    m_server->route(kDetailsPath, [this](const HttpRecordedRequest &r) {
        const QString cid = r.queryValue(QStringLiteral("cid"));
        return HttpCannedAnswer::json(m_courses.contains(cid) ? answer(200, m_courses.value(cid)) : answer(404));
    });
    m_server->route(kHelpdeskPath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::json(m_helpdesk); });
    m_server->route(kWebUrlPath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::json(m_webUrl); });
    m_server->route(kWakeUpPath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::json(m_wakeUp); });
    m_server->route(kTimePath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::json(m_time); });
    m_server->route(kConfigPath, [this](const HttpRecordedRequest &r) {
        // The recorded request is const and decodeBody() changes it, so the work is done on a
        // copy. The form value is read only after decoding.
        HttpRecordedRequest copy = r;
        copy.decodeBody();
        return HttpCannedAnswer::json(m_config.value(copy.formValue(QStringLiteral("keys")), answer(500)));
    });
    // The address has to be in the configuration before HttpMgr is initialised, and it is known
    // only once the server exists.
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
    HttpMgr::instance()->init();
    // Undoes the one-second limit that helpdeskTimeout() sets. The value is static, so it would
    // otherwise carry over into the following tests.
    TeacherCourseMainWidget::setRequestTimeoutMs(0);
    m_boxes.clear();
    m_opened.clear();
    m_started.clear();
    m_startWorks = true;
    m_choice = 2;
    DottingLog::instance()->setTimeOffset(0);
    AppContext::instance()->resetClassState();
}

void TestTeacherExtras::cleanup()
{
    // A test's own window is already gone here, since its unique_ptr ends with the test function.
    // This removes what is left, such as prompts without a parent and the fake login window.
    // QPointer guards against widgets that are deleted along with an earlier one.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Several tests end with a stalled download. It is aborted before the folder is removed, so
    // that nothing is still writing there.
    DownloadResourceMgr::instance()->abortDownload();
    QDir(downloadResourceDir()).removeRecursively();
    ConfigFile::openStore()->clear();
    // Removes the install folder that switchInstalledClient() stores. Left in place, it would
    // affect the row that expects no settings value.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(NextGenClientLocator::kSettingsScope))
        .clear();
    // clockOffset() sets the shared clock to a fixed time, so it is returned to the system time
    // for the next test.
    TestServices::clock().followSystem();
    // The client side is reset while its server still exists.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

std::unique_ptr<TeacherCourseMainWidget> TestTeacherExtras::makeWindow()
{
    BaseCourseMainWidget::Hooks hooks;
    // Postponed calls are dropped, so periodic work runs only when a test calls it, as
    // helpdeskTimeOnlyGrows() does with timerUpdataClassList().
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    hooks.deviceCheck = [](QString &) { return true; };
    // A plain widget takes the place of the login window. closeBox() finds it by its object name,
    // and cleanup() deletes it because nothing here owns it.
    hooks.loginWindow = [] {
        auto *login = new QWidget;
        login->setObjectName(QStringLiteral("fakeLoginWindow"));
        return login;
    };
    auto w = std::make_unique<TeacherCourseMainWidget>(std::move(hooks));
    w->resize(1040, 680);
    return w;
}

// Waits for both the course id and the hidden loading cover, as one alone could be reached while
// the window is still busy. The result is returned for the caller to put in QVERIFY, because that
// macro leaves the function with an empty return and cannot be used in one that returns bool.
bool TestTeacherExtras::waitForCourse(TeacherCourseMainWidget *w, const QString &id)
{
    return QTest::qWaitFor(
        [&] { return w->currentCourse().id == id && w->classLoading()->state() == LoadingWidget::HiddenToo; }, 10000);
}

// Puts class 1001 in both the day's list and the details, with the same resources, because the
// window takes the two from separate requests. Version, platform and status go only into the
// details.
void TestTeacherExtras::serveOneClass(const QJsonArray &resource, int version, int platform, int status)
{
    m_schedule = answer(200,
        QJsonArray {QJsonObject {{QStringLiteral("timestamp"), qint64(kToday)},
            {QStringLiteral("data"), QJsonArray {row(QStringLiteral("1001"), resource)}}}});
    m_courses.insert(QStringLiteral("1001"), course(QStringLiteral("1001"), resource, version, platform, status));
}

// ---- Material downloads ----

void TestTeacherExtras::downloadFiles_data()
{
    QTest::addColumn<QJsonArray>("resource");
    QTest::addColumn<QStringList>("urls");
    const QString a = QStringLiteral("https://cdn.example.test/a.pdf");
    const QString v = QStringLiteral("https://cdn.example.test/a.mp3");
    QTest::newRow("empty voice: one file") << QJsonArray {media(701, a)} << QStringList {a};
    QTest::newRow("voice: two files") << QJsonArray {media(701, a, v)} << QStringList {a, v};
    // Two items with the same address give two entries: the list is not reduced to distinct files.
    QTest::newRow("shared file kept twice") << QJsonArray {media(701, a), media(702, a)} << QStringList {a, a};
    QTest::newRow("none") << QJsonArray() << QStringList();
}

void TestTeacherExtras::downloadFiles()
{
    QFETCH(QJsonArray, resource);
    QFETCH(QStringList, urls);
    CourseDetailsListResponse parsed;
    QVERIFY(parseCourseDetailsListResponse(QString::fromUtf8(answer(200, course("1", resource))), parsed));
    ResourceFileList files;
    // An entry left from earlier use. It must be gone afterwards, which shows that the conversion
    // replaces the list and does not add to it.
    files.append({QStringLiteral("stale"), QStringLiteral("stale")});
    TeacherMaterialDownloads::convertToDownloadFiles(parsed.data.resource, files);
    QStringList got;
    for (const ResourceFile &file : files) {
        got.append(file.first);
        // The second part of an entry is the target folder, not the file name. Both sides are made
        // absolute so that a different spelling of the same folder does not fail the test.
        QCOMPARE(QDir(file.second).absolutePath(), QDir(downloadResourceDir()).absolutePath());
    }
    QCOMPARE(got, urls);
    // Nothing has been downloaded at this point, so only the row without files counts as complete.
    // An empty resource list is complete by definition.
    QCOMPARE(TeacherMaterialDownloads::isAllResourceDownloaded(parsed.data.resource), urls.isEmpty());
}

void TestTeacherExtras::zeroSizeFileIsMissing()
{
    const QString url = m_server->url(QStringLiteral("/files/z.pdf"));
    QVector<TeacherMediaItem> items(1);
    items[0].mid = 701;
    items[0].path = url;
    ResourceFileList files;
    TeacherMaterialDownloads::convertToDownloadFiles(items, files);
    // The local name is derived from the address and the folder in the entry. QFile creates no
    // folders, so opening the file for writing below also requires that the folder exists by then.
    QFile file(localFilePathForUrl(url, files.first().second));
    // Opening for writing and closing at once leaves a file of zero bytes, as an interrupted
    // download might. It must still count as missing.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!TeacherMaterialDownloads::isAllResourceDownloaded(items));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four bytes are enough to turn the same file into a downloaded one. No md5 is set on the
    // item.
    file.write("%PDF");
    file.close();
    QVERIFY(TeacherMaterialDownloads::isAllResourceDownloaded(items));
}

void TestTeacherExtras::noClassOfThisClient()
{
    const QJsonArray resource {media(701, m_server->url(QStringLiteral("/files/m.pdf")))};
    // The list entry says use_tool 1 while the details below say 2. The red dot must stay hidden,
    // so it cannot be the value in the details that decides it.
    m_schedule = answer(200,
        QJsonArray {QJsonObject {{QStringLiteral("timestamp"), qint64(kToday)},
            {QStringLiteral("data"), QJsonArray {row(QStringLiteral("1001"), resource, 1)}}}});
    m_courses.insert(QStringLiteral("1001"), course(QStringLiteral("1001"), resource));
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    // The outside-meeting class's file is missing, but it is not this client's: no red dot.
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("label_red"))->isHidden());
}

// Takes one class through the whole download: the red dot and "Download" at first, then both files
// fetched, one prompt, and finally the list rebuilt with "Complete" and no dot.
void TestTeacherExtras::downloadOneClass()
{
    m_server->reply(QStringLiteral("/files/1001.pdf"), HttpCannedAnswer::file("%PDF-1001"));
    m_server->reply(QStringLiteral("/files/1001.mp3"), HttpCannedAnswer::file("ID3-1001"));
    serveOneClass({media(
        701, m_server->url(QStringLiteral("/files/1001.pdf")), m_server->url(QStringLiteral("/files/1001.mp3")))});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("label_red"))->isHidden());
    QCOMPARE(button(w.get(), "btnClassDownload")->text(), QStringLiteral("Download"));
    // The spy is connected before the click so that an early completion cannot be missed.
    QSignalSpy resOk(w->downloads(), &TeacherMaterialDownloads::signal_downloadResOk);
    QTest::mouseClick(button(w.get(), "btnClassDownload"), Qt::LeftButton);
    QCOMPARE(w->downloads()->kind(), int(TeacherMaterialDownloads::OneClass));
    QTRY_COMPARE_WITH_TIMEOUT(resOk.count(), 2, 10000); // both drivers report the set
    // A completed download returns the kind to NoDownload. A stopped one does not, as
    // arrowDuringClassDownload() shows.
    QCOMPARE(w->downloads()->kind(), int(TeacherMaterialDownloads::NoDownload));
    QStringList texts;
    for (promptMessageWidget *prompt : prompts(w.get()))
        texts.append(prompt->displayedText());
    // Although the completion is reported twice, the teacher must see a single prompt. The second
    // report finds the kind already reset.
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.first().startsWith(QStringLiteral("The course resources download have completed.")));
    // The voice file is checked on disk under the name derived from its address, which proves that
    // the second file of the item was fetched with its own content.
    QFile saved(localFilePathForUrl(m_server->url(QStringLiteral("/files/1001.mp3")), downloadResourceDir()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("ID3-1001"));
    // The rebuilt list finds everything on disk: the class shows complete and the dot goes.
    QTRY_COMPARE_WITH_TIMEOUT(button(w.get(), "btnClassDownload")->text(), QStringLiteral("Complete"), 10000);
    QTRY_VERIFY(w->findChild<QLabel *>(QStringLiteral("label_red"))->isHidden());
}

void TestTeacherExtras::classButtonDuringAllDownload()
{
    // The stalled answer keeps the download unfinished, so the test can press other buttons while
    // it is surely still running.
    m_server->reply(QStringLiteral("/files/slow.mp4"),
        HttpCannedAnswer::file(QByteArray(4096, 'v'), HttpCannedAnswer::Kind::Stall));
    serveOneClass({media(701, m_server->url(QStringLiteral("/files/slow.mp4")))});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QTest::mouseClick(button(w.get(), "btnClassDownloadAll"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().kind, MessageBoxGate::About);
    QCOMPARE(m_boxes.first().title, QStringLiteral("pelto "));
    QVERIFY(m_boxes.first().text.startsWith(QStringLiteral("Clicking the \"Ok\" button to download all")));
    // The download of all classes runs under this fixed id instead of a class id, which is how the
    // tests tell the two kinds apart in the shared DownloadResourceMgr.
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("pelto"));
    // The dot is hidden as soon as the download of all classes starts, although the file is not
    // there yet. stopAllFromPopup() shows it coming back.
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("label_red"))->isHidden());
    QVERIFY(button(w.get(), "btnClassDownloadAll")->styleSheet().contains(QLatin1String("arrow_downloading.png")));

    // Created after the start, so it counts only aborts caused by the clicks that follow.
    QSignalSpy aborts(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_abort);
    QTest::mouseClick(button(w.get(), "btnClassDownload"), Qt::LeftButton);
    QCOMPARE(prompts(w.get()).size(), 1);
    QVERIFY(prompts(w.get()).first()->displayedText().startsWith(
        QStringLiteral("Download in progress, please try again later.")));
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("pelto"));
    // The class button is refused with a prompt and leaves the running download alone: no abort,
    // the same id and the same kind.
    QCOMPARE(aborts.count(), 0);
    QCOMPARE(w->downloads()->kind(), int(TeacherMaterialDownloads::AllClasses));

    // The arrow again stops it.
    QTest::mouseClick(button(w.get(), "btnClassDownloadAll"), Qt::LeftButton);
    QCOMPARE(aborts.count(), 1);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QString());
    // Stopping asks no question, so the box from the start is still the only one.
    QCOMPARE(m_boxes.size(), 1);
}

void TestTeacherExtras::arrowDuringClassDownload()
{
    m_server->reply(QStringLiteral("/files/slow.mp4"),
        HttpCannedAnswer::file(QByteArray(4096, 'v'), HttpCannedAnswer::Kind::Stall));
    serveOneClass({media(701, m_server->url(QStringLiteral("/files/slow.mp4")))});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QTest::mouseClick(button(w.get(), "btnClassDownload"), Qt::LeftButton);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("1001"));
    QTest::mouseClick(button(w.get(), "btnClassDownloadAll"), Qt::LeftButton);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(prompts(w.get()).size(), 1);
    const QString text = prompts(w.get()).first()->displayedText();
    QVERIFY(text.startsWith(QStringLiteral("Download in progress, please try again later")));
    // The arrow's prompt has no full stop after "later", while the class button's prompt in
    // classButtonDuringAllDownload() has one. The two are separate texts, and this line checks
    // that the right one is used.
    QVERIFY(!text.startsWith(QStringLiteral("Download in progress, please try again later.")));
    // The arrow neither stops nor replaces the class's download, and it does not ask its usual
    // question either.
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("1001"));

    // A second press on Download stops the class's download; the kind stays until a completion.
    QSignalSpy aborts(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_abort);
    QTest::mouseClick(button(w.get(), "btnClassDownload"), Qt::LeftButton);
    QCOMPARE(aborts.count(), 1);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QString());
    QCOMPARE(button(w.get(), "btnClassDownload")->text(), QStringLiteral("Download"));
    QCOMPARE(w->downloads()->kind(), int(TeacherMaterialDownloads::OneClass));
}

void TestTeacherExtras::stopAllFromPopup()
{
    m_server->reply(QStringLiteral("/files/slow.mp4"),
        HttpCannedAnswer::file(QByteArray(4096, 'v'), HttpCannedAnswer::Kind::Stall));
    serveOneClass({media(701, m_server->url(QStringLiteral("/files/slow.mp4")))});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QTest::mouseClick(button(w.get(), "btnClassDownloadAll"), Qt::LeftButton);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("pelto"));
    // Taken before the click, so that the final check sees exactly one further list request,
    // caused by the stop.
    const int listRequests = m_server->requests(kListPath).size();
    QTest::mouseClick(
        w->downloads()->allPopup()->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QString());
    QVERIFY(w->downloads()->allPopup()->isHidden());
    // The file is still missing after the stop, so the dot is shown again and the arrow gets its
    // idle picture back.
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("label_red"))->isHidden());
    QVERIFY(button(w.get(), "btnClassDownloadAll")->styleSheet().contains(QLatin1String("icon_dow.png")));
    QTRY_COMPARE(m_server->requests(kListPath).size(), listRequests + 1);
}

// ---- Version 2 and closing ----

void TestTeacherExtras::courseVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("platform");
    QTest::addColumn<QString>("switchText"); // empty: the switch button hidden
    QTest::addColumn<int>("versionType");
    QTest::addColumn<int>("platformType");
    // For version 1 the platform in the answer is not used: it sends platform 1, yet the window
    // reports 0.
    QTest::newRow("this client") << 1 << 1 << "" << 1 << 0;
    QTest::newRow("installed 2.0") << 2 << 1 << "Switch to Pelto 2.0" << 2 << 1;
    QTest::newRow("web 2.0") << 2 << 2 << "Go to Pelto 2.0 Website" << 2 << 2;
    // The platform type 7 is kept as received, but there is no switch button for it. The join and
    // memo buttons stay visible, while widget_6 is hidden because the version is still 2.
    QTest::newRow("2.0 unknown platform") << 2 << 7 << "" << 2 << 7;
    // A version other than 2 is treated like version 1, so 5 becomes version type 1 and platform
    // type 0, even though the answer names platform 2.
    QTest::newRow("unknown version") << 5 << 2 << "" << 1 << 0;
}

void TestTeacherExtras::courseVersion()
{
    QFETCH(int, version);
    QFETCH(int, platform);
    QFETCH(QString, switchText);
    QFETCH(int, versionType);
    QFETCH(int, platformType);
    // A file not on disk: a class of this client offers "Download".
    serveOneClass({media(701, m_server->url(QStringLiteral("/files/missing.pdf")))}, version, platform);
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QCOMPARE(w->versionType(), versionType);
    QCOMPARE(w->platformType(), platformType);
    QPushButton *toPelto2 = button(w.get(), "btnToPelto2");
    QCOMPARE(toPelto2->isVisible(), !switchText.isEmpty());
    if (!switchText.isEmpty())
        QCOMPARE(toPelto2->text(), switchText);
    // The switch button and the join and memo buttons exclude each other, so exactly one of the
    // two ways into the class is offered. isVisible() needs the window to be shown first.
    QCOMPARE(button(w.get(), "pushButtonJoinClass")->isVisible(), switchText.isEmpty());
    QCOMPARE(button(w.get(), "pushButtonMemo")->isVisible(), switchText.isEmpty());
    QCOMPARE(w->findChild<QWidget *>(QStringLiteral("widget_6"))->isVisible(), versionType == 1);
}

void TestTeacherExtras::switchInstalledClient_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("install"); // "": no settings value; "file": the client there; "folder": no file
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("started");
    const QString first = QStringLiteral("Please take classes in 2.0");
    // From status 3 on the click ends with a log line only: no box and no start, even though the
    // client is installed.
    QTest::newRow("class is over") << 3 << "file" << true << QStringList() << false;
    QTest::newRow("no settings value") << 1 << "" << true << QStringList {first, kFailedApp} << false;
    // The settings name a folder, but the program is not in it. The result is the same as without
    // a setting: the notice, then the failure box, and no attempt to start.
    QTest::newRow("value without the program") << 1 << "folder" << true << QStringList {first, kFailedApp} << false;
    QTest::newRow("client started") << 1 << "file" << true << QStringList {first} << true;
    // Here the program is found and the start is attempted, so it counts as started, but the
    // starter returns false and the failure box follows. Status 2 also shows that the class need
    // not be at 1 for the switch to work.
    QTest::newRow("start failed") << 2 << "file" << false << QStringList {first, kFailedApp} << true;
}

void TestTeacherExtras::switchInstalledClient()
{
    QFETCH(int, status);
    QFETCH(QString, install);
    QFETCH(bool, startWorks);
    QFETCH(QStringList, boxes);
    QFETCH(bool, started);
    QTemporaryDir dir;
    QString program;
    if (!install.isEmpty()) {
        // Windows-style separators, as the installer writes them.
        QString folder = QDir::toNativeSeparators(dir.path());
        // toNativeSeparators() changes nothing on systems that use forward slashes, so the
        // backslashes are forced. The locator has to cope with them, since the expected program
        // path below uses forward slashes.
        folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
        QSettings(
            QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(NextGenClientLocator::kSettingsScope))
            .setValue(QString::fromLatin1(NextGenClientLocator::kFolderValue), folder);
        program = dir.path() + QStringLiteral("/PELTO_ENGLISH/PELTO_ENGLISH.EXE");
        if (install == QLatin1String("file")) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PELTO_ENGLISH")));
            QFile exe(program);
            // An empty file will do: the starter set in initTestCase() only records the call, so
            // the program is not run.
            QVERIFY(exe.open(QIODevice::WriteOnly));
        }
    }
    m_startWorks = startWorks;
    serveOneClass({}, 2, 1, status);
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    // Capturing starts after the window has loaded, so the message looked for below comes from the
    // click.
    pelto::test::MessageCapture log;
    QTest::mouseClick(button(w.get(), "btnToPelto2"), Qt::LeftButton);
    QCOMPARE(boxTexts(), boxes);
    if (status >= 3)
        QVERIFY(log.contains(QStringLiteral("class is over!")));
    QCOMPARE(m_started.size(), started ? 1 : 0);
    if (started) {
        QCOMPARE(m_started.first().first, program);
        // The program's own path is expected again as its single argument.
        QCOMPARE(m_started.first().second, QStringList {program});
    }
    // Platform 1 goes to the installed client. The address of the web classroom must not be
    // requested, not even when the start fails.
    QVERIFY(m_server->requests(kWakeUpPath).isEmpty());
}

void TestTeacherExtras::switchWebClassroom_data()
{
    QTest::addColumn<QByteArray>("wakeUp");
    QTest::addColumn<QString>("opened"); // empty: nothing opened, the box instead
    QTest::newRow("web classroom") << answer(
        200, QJsonObject {{QStringLiteral("url"), QStringLiteral("https://h5.example.test/room?id=1")}})
                                   << "https://h5.example.test/room?id=1";
    QTest::newRow("empty url") << answer(200, QJsonObject {{QStringLiteral("url"), QString()}}) << "";
    // A file address is a valid URL but not a web page, so it must end in the failure box and not
    // reach the opener.
    QTest::newRow("file url") << answer(
        200, QJsonObject {{QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}})
                              << "";
    QTest::newRow("failure") << answer(500) << "";
}

void TestTeacherExtras::switchWebClassroom()
{
    QFETCH(QByteArray, wakeUp);
    QFETCH(QString, opened);
    m_wakeUp = wakeUp;
    serveOneClass({}, 2, 2);
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QTest::mouseClick(button(w.get(), "btnToPelto2"), Qt::LeftButton);
    // A click ends either in an opened page or in a box. Waiting for the sum covers both outcomes
    // without knowing which one comes, and it fails if both have happened.
    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size() + m_boxes.size(), 1, 10000);
    const QList<HttpRecordedRequest> posts = m_server->requests(kWakeUpPath);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().method, QByteArray("POST"));
    HttpRecordedRequest post = posts.first();
    // The form value is read only after decoding, and decodeBody() changes the request, hence the
    // copy.
    post.decodeBody();
    QCOMPARE(post.formValue(QStringLiteral("class_id")), QStringLiteral("1001"));
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(boxTexts().size(), 1);
        // Only the beginning is compared, because the box adds further lines about the page, as
        // memoAndMaterialLinks() shows.
        QVERIFY2(boxTexts().first().startsWith(kFailedWebPage), qPrintable(boxTexts().first()));
    } else {
        QCOMPARE(m_opened.first().toString(), opened);
    }
}

void TestTeacherExtras::closeBox_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("allDownload");
    QTest::addColumn<bool>("windowOpen");
    QTest::addColumn<bool>("downloadAfter");
    QTest::newRow("cancel") << 2 << true << true << true;
    // Closing the box without choosing a button counts as Cancel: the window stays open and the
    // download goes on.
    QTest::newRow("closed otherwise") << -1 << false << true << true;
    QTest::newRow("log out stops the all download") << 1 << true << false << false;
    // Logging out stops only the download of all classes. With the row above, this shows that the
    // kind of download decides, not the closing itself.
    QTest::newRow("log out keeps a class download") << 1 << false << false << true;
    QTest::newRow("exit") << 0 << false << false << true;
}

void TestTeacherExtras::closeBox()
{
    QFETCH(int, choice);
    QFETCH(bool, allDownload);
    QFETCH(bool, windowOpen);
    QFETCH(bool, downloadAfter);
    m_server->reply(QStringLiteral("/files/slow.mp4"),
        HttpCannedAnswer::file(QByteArray(4096, 'v'), HttpCannedAnswer::Kind::Stall));
    serveOneClass({media(701, m_server->url(QStringLiteral("/files/slow.mp4")))});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QTest::mouseClick(button(w.get(), allDownload ? "btnClassDownloadAll" : "btnClassDownload"), Qt::LeftButton);
    QVERIFY(!DownloadResourceMgr::instance()->currentResourceId().isEmpty());
    // Starting the download of all classes has already recorded its own question, so the list is
    // emptied to leave only the close box.
    m_boxes.clear();
    m_choice = choice;
    QTest::mouseClick(button(w.get(), "closePushButton"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().kind, MessageBoxGate::Warning);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Pelto English 1.0"));
    QCOMPARE(
        m_boxes.first().text, QStringLiteral("Are you sure you want to close the platform? [Exit|Log out|Cancel]"));
    QCOMPARE(w->isVisible(), windowOpen);
    QCOMPARE(!DownloadResourceMgr::instance()->currentResourceId().isEmpty(), downloadAfter);
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Looks for the widget made by the loginWindow hook. It must exist after Log out and after no
    // other choice.
    const bool loginShown = std::any_of(windows.cbegin(), windows.cend(),
        [](QWidget *t) { return t->objectName() == QLatin1String("fakeLoginWindow"); });
    QCOMPARE(loginShown, choice == 1);
}

// ---- Helpdesk and links ----

void TestTeacherExtras::helpdeskTimeOnlyGrows()
{
    const auto page = [](const QJsonArray &messages) {
        return answer(
            200, QJsonObject {{QStringLiteral("total"), messages.size()}, {QStringLiteral("data"), messages}});
    };
    // The finish time is sent as text and the id is the same each time, so only the time
    // distinguishes the messages.
    const auto message = [](const char *finishTime) {
        return QJsonObject {{QStringLiteral("id"), QStringLiteral("801")}, {QStringLiteral("finish_time"), finishTime}};
    };
    const QString group = TeacherCourseMainWidget::helpdeskGroup();
    QCOMPARE(group, QStringLiteral("helpdesk/30001"));
    // Stored before the window is made, because the window reads its starting value from the
    // settings. The group contains the teacher's id, which keeps the times of different teachers
    // apart.
    ConfigFile::setValue(QStringLiteral("latest_msg_time"), 1000u, group);
    const auto stored = [&group] { return ConfigFile::getValue(QStringLiteral("latest_msg_time"), 0, group).toUInt(); };

    // The second message is later but must be ignored. The stored time becomes 2000 and not 9999,
    // so only the first message of the page counts.
    m_helpdesk = page({message("2000"), message("9999")});
    auto w = makeWindow();
    QCOMPARE(w->latestHelpdeskTime(), 1000u);
    QTRY_COMPARE_WITH_TIMEOUT(stored(), 2000u, 10000);
    const HttpRecordedRequest first = m_server->requests(kHelpdeskPath).first();
    QCOMPARE(first.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(first.queryValue(QStringLiteral("page_size")), QStringLiteral("1"));

    // Four answers that must not lower or clear the stored 2000: an older time, no message, a time
    // that is not a number, and broken JSON.
    const QList<QByteArray> later {
        page({message("1500")}), page({}), page({message("not a time")}), QByteArray("{oops")};
    for (const QByteArray &next : later) {
        m_helpdesk = next;
        // A new capture for each round. With a shared one, the handler's line from an earlier
        // answer would end the wait before the new answer has arrived.
        pelto::test::MessageCapture log;
        w->timerUpdataClassList();
        // Each answer ends in one of the two handlers.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("onHelpdeskMsgListSuccess response"))
                || log.contains(QStringLiteral("slot_onFailure_getHelpdeskMsgList")),
            10000);
        QCOMPARE(stored(), 2000u);
        QCOMPARE(w->latestHelpdeskTime(), 2000u);
    }
    // A later time is still accepted after all the ignored answers, so the unusable ones have not
    // blocked the update.
    m_helpdesk = page({message("2500")});
    w->timerUpdataClassList();
    QTRY_COMPARE(stored(), 2500u);
}

void TestTeacherExtras::helpdeskTimeout()
{
    // Replaces the routes from init() with ones that leave the request open, so only the window's
    // own time limit can end it.
    m_server->route(kHelpdeskPath, [](const HttpRecordedRequest &) { return HttpCannedAnswer::hang(); });
    m_server->route(kWebUrlPath, [](const HttpRecordedRequest &) { return HttpCannedAnswer::hang(); });
    // Set before the window is made, since its first helpdesk request goes out at creation.
    TeacherCourseMainWidget::setRequestTimeoutMs(1000);
    pelto::test::MessageCapture log;
    auto w = makeWindow();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("slot_onFailure_getHelpdeskMsgList")), 10000);
    w->getMemoUrl(QStringLiteral("1001"), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("slot_onFailure_getMemoUrl")), 10000);
    // A link request that times out is only logged. An answer without an address, by contrast,
    // brings up a box in memoAndMaterialLinks().
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void TestTeacherExtras::helpdeskPanel()
{
    auto w = makeWindow();
    w->show();
    // The panel is created by the first click on the alert button, so the pointer is null until
    // then.
    QVERIFY(!w->helpdeskPanel());
    QTest::mouseClick(button(w.get(), "btnAlert"), Qt::LeftButton);
    WidgetAlertMsg *panel = w->helpdeskPanel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    // The panel covers the window except for the top 40 pixels, which leaves the alert button's
    // bar reachable to close it again.
    QCOMPARE(panel->geometry(), QRect(0, 40, w->width(), w->height() - 40));
    // The size limits are lifted because resize() would otherwise be held to them. The check on
    // the window's size confirms that the new size was accepted.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(1200, 800);
    QCOMPARE(w->size(), QSize(1200, 800));
    // The panel follows the window while open: 800 - 40 = 760 pixels high and the full width of
    // 1200.
    QCOMPARE(panel->geometry(), QRect(0, 40, 1200, 760));
    QTest::mouseClick(button(w.get(), "btnAlert"), Qt::LeftButton);
    QVERIFY(panel->isHidden());
    // The second click hides the panel without deleting it, so the same object remains for the
    // next click.
    QCOMPARE(w->helpdeskPanel(), panel);
}

void TestTeacherExtras::memoAndMaterialLinks()
{
    serveOneClass({});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    // The address contains a space and an ampersand, so the memo page must open even though the
    // text is not a neatly encoded URL.
    m_webUrl = answer(200, QJsonObject {{QStringLiteral("url"), QStringLiteral("https://memo.example.test/a b&c=1")}});
    QTest::mouseClick(button(w.get(), "pushButtonMemo"), Qt::LeftButton);
    // The first answer has to arrive before m_webUrl changes, because the route reads the member
    // when the request comes in. Without the wait, the memo click could get the empty address.
    QTRY_COMPARE(m_opened.size(), 1);
    m_webUrl = answer(200, QJsonObject {{QStringLiteral("url"), QString()}});
    QTest::mouseClick(button(w.get(), "pushButtonMeterial"), Qt::LeftButton);
    QTRY_COMPARE(m_boxes.size(), 1);
    // The box names the button's page and says it had no address.
    QCOMPARE(boxTexts(), QStringList {kFailedWebPage + QStringLiteral("\nMaterial Link: (no address)")});
    QCOMPARE(m_opened.size(), 1);

    const QList<HttpRecordedRequest> asks = m_server->requests(kWebUrlPath);
    QCOMPARE(asks.size(), 2);
    // Sorts the query items so that the two requests can be compared regardless of parameter
    // order.
    auto items = [](const HttpRecordedRequest &r) {
        QList<QPair<QString, QString>> list = r.queryItems();
        std::sort(list.begin(), list.end());
        return list;
    };
    QCOMPARE(asks.at(0).queryValue(QStringLiteral("type")), QStringLiteral("2"));
    QCOMPARE(asks.at(1).queryValue(QStringLiteral("type")), QStringLiteral("3"));
    QCOMPARE(asks.at(0).queryValue(QStringLiteral("class_id")), QStringLiteral("1001"));
    QCOMPARE(asks.at(0).queryValue(QStringLiteral("source")), QStringLiteral("13"));
    auto memo = items(asks.at(0));
    auto material = items(asks.at(1));
    // Type 2 asks for the memo and type 3 for the material. With that one item removed the two
    // queries must be identical, so both buttons send the same class, source and other parameters.
    memo.removeAll({QStringLiteral("type"), QStringLiteral("2")});
    material.removeAll({QStringLiteral("type"), QStringLiteral("3")});
    QCOMPARE(memo, material);
}

void TestTeacherExtras::coverOpensTeacherDocument()
{
    serveOneClass({});
    auto w = makeWindow();
    w->show();
    QVERIFY(waitForCourse(w.get(), QStringLiteral("1001")));
    QTest::mouseClick(w->findChild<QLabel *>(QStringLiteral("labelClassCover")), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    // Only the host is compared, which leaves open how the space in the document's name is
    // encoded.
    QCOMPARE(m_opened.first().host(), QStringLiteral("docs.example.test"));
}

// ---- Start-up answers ----

void TestTeacherExtras::clockOffset_data()
{
    QTest::addColumn<double>("client");
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("server");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("offset");
    // Half the round trip without the server's delay is (1300 - 1000 - 100) / 2 = 100, so the
    // offset is 5000 + 100 - 1300 = 3800.
    QTest::newRow("server ahead") << 1000.0 << 100.0 << 5000.0 << qint64(1300) << qint64(3800);
    // With the client's clock ahead the offset is negative: half is (10200 - 10000 - 0) / 2 = 100,
    // and 5000 + 100 - 10200 = -5100.
    QTest::newRow("client ahead") << 10000.0 << 0.0 << 5000.0 << qint64(10200) << qint64(-5100);
}

void TestTeacherExtras::clockOffset()
{
    QFETCH(double, client);
    QFETCH(double, delay);
    QFETCH(double, server);
    QFETCH(qint64, now);
    QFETCH(qint64, offset);
    // Fixes the time at which the answer counts as received. It is set before the window is made,
    // because the time request goes out at creation.
    TestServices::clock().set(now);
    m_time = answer(200,
        QJsonObject {{QStringLiteral("client_local_ts"), client}, {QStringLiteral("server_delay"), delay},
            {QStringLiteral("server_local_ts"), server}});
    auto w = makeWindow();
    QTRY_COMPARE_WITH_TIMEOUT(DottingLog::instance()->timeOffset(), offset, 10000);
    HttpRecordedRequest ask = m_server->requests(kTimePath).first();
    ask.decodeBody();
    // Only the presence of the field is checked. The offset is worked out from the client time in
    // the answer, which here is chosen by the row.
    QVERIFY(ask.hasFormField(QStringLiteral("client_local_ts")));
}

void TestTeacherExtras::heartbeatAndPhrases_data()
{
    QTest::addColumn<QByteArray>("heartbeat");
    QTest::addColumn<QByteArray>("phrases");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("phraseCount");
    const QJsonArray two {QJsonObject {{QStringLiteral("content_cn"), QStringLiteral("好")},
                              {QStringLiteral("content_en"), QStringLiteral("Good")}},
        QJsonObject {{QStringLiteral("content_cn"), QStringLiteral("再来")},
            {QStringLiteral("content_en"), QStringLiteral("Again")}}};
    // The interval is sent in seconds and kept in milliseconds, so 30 becomes 30000.
    QTest::newRow("both answered") << answer(200, QJsonObject {{QStringLiteral("heartbeat_interval"), 30}})
                                   << answer(200, QJsonObject {{QStringLiteral("class_msg_for_teacher"), two}}) << 30000
                                   << 2;
    // A successful answer without the phrase list empties the list, so the count is 0. In the last
    // row the request fails and the one old phrase stays.
    QTest::newRow("keys absent") << answer(200, QJsonObject {}) << answer(200, QJsonObject {})
                                 << AppContext::kDefaultHeartBeatIntervalMs << 0;
    // An array where a number is expected gives the default interval, not 0, which would leave no
    // pause between heartbeats.
    QTest::newRow("interval not a number, empty list")
        << answer(200, QJsonObject {{QStringLiteral("heartbeat_interval"), QJsonArray()}})
        << answer(200, QJsonObject {{QStringLiteral("class_msg_for_teacher"), QJsonArray()}})
        << AppContext::kDefaultHeartBeatIntervalMs << 0;
    QTest::newRow("failures keep both") << answer(500) << answer(500) << AppContext::kDefaultHeartBeatIntervalMs << 1;
}

void TestTeacherExtras::heartbeatAndPhrases()
{
    QFETCH(QByteArray, heartbeat);
    QFETCH(QByteArray, phrases);
    QFETCH(int, intervalMs);
    QFETCH(int, phraseCount);
    // One old phrase makes the outcomes distinct: 2 when replaced, 0 when emptied and 1 when kept.
    GlobalDataMgr::instance()->setMsgForTeacherList({{QStringLiteral("旧"), QStringLiteral("Old")}});
    m_config.insert(QStringLiteral("heartbeat_interval"), heartbeat);
    m_config.insert(QStringLiteral("class_msg_for_teacher"), phrases);
    // Capturing begins before the window is made, as both configuration requests are sent from its
    // creation and their handlers' lines must not be missed.
    pelto::test::MessageCapture log;
    auto w = makeWindow();
    // Each answer ends in its success or failure handler, which log their names first.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("slot_onGetConfigSuccess"))
            || log.contains(QStringLiteral("slot_onGetConfigFailure")),
        10000);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("slot_onClassMsgForTeacherSuccess"))
            || log.contains(QStringLiteral("slot_onClassMsgForTeacherFailure")),
        10000);
    QCOMPARE(AppContext::instance()->heartBeatInterval(), intervalMs);
    QCOMPARE(GlobalDataMgr::instance()->msgForTeacherListSize(), phraseCount);
}

// The moc output is included after this line because the test class with Q_OBJECT is declared in
// this source file.
PELTO_QTEST_MAIN(TestTeacherExtras)
#include "tst_teacherextras.moc"
