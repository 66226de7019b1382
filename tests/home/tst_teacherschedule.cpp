// The teacher schedule window against a local HTTPS server: which class is selected, the details in
// local and Beijing time, the student cards, the failure panes, Start Class, and the silent refresh.
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "home/ClassListItem.h"
#include "home/StudentsInfoItem.h"
#include "home/TeacherCourseMainWidget.h"
#include "net/DownloadResourceMgr.h"
#include "net/HttpMgr.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetHelper.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using pelto::test::ScopedTimeZone;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// Both paths are served by routes that init registers. The request counts kept under them tell the
// tests how often the window asked for the day list and for the details of one class.
const QString kListPath = QStringLiteral("/PTV1/PcTeacher/getScheduleByDay");
const QString kDetailsPath = QStringLiteral("/PTV1/PcTeacher/getClassInfo");
const QString kNoClassText = QStringLiteral("There is no class");
// Taken as the start of the current day by the window, through setZeroTimestamp. Begin times are
// built on top of it: kToday + 9 * kHour is 09:00 UTC, and kToday + 33 * kHour is 09:00 on the
// next day.
constexpr uint kToday = 1767744000; // 2026-01-07 00:00 UTC
constexpr qint64 kHour = 3600;

// Wraps data in the envelope used by both endpoints. Code 200 gets an empty errorMsg, other codes
// get "failed". When data is left out it is sent as a JSON null, so the key is still present in
// error answers.
QByteArray answer(int code, const QJsonValue &data = QJsonValue())
{
    return QJsonDocument(QJsonObject {{QStringLiteral("errorCode"), code},
                             {QStringLiteral("errorMsg"), code == 200 ? QString() : QStringLiteral("failed")},
                             {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// One class as the day list sends it. Here begin_time and status are strings, while course() sends
// the same two as numbers, so the tests feed the window both forms.
QJsonObject row(const QString &id, qint64 begin, const QString &status, int useTool = 2)
{
    return QJsonObject {{QStringLiteral("class_id"), id}, {QStringLiteral("begin_time"), QString::number(begin)},
        {QStringLiteral("pub_cls_id"), QStringLiteral("0")}, {QStringLiteral("free_try"), QStringLiteral("0")},
        {QStringLiteral("status"), status}, {QStringLiteral("use_tool"), useTool},
        {QStringLiteral("material"), QJsonObject {{QStringLiteral("level"), QStringLiteral("2")}}},
        {QStringLiteral("resource"), QJsonArray()}};
}

// Groups the classes of one day under its timestamp. An empty array is a valid day: noClassAtAll
// uses it to get a placeholder row under the header.
QJsonObject day(qint64 timestamp, const QJsonArray &classes)
{
    return QJsonObject {{QStringLiteral("timestamp"), timestamp}, {QStringLiteral("data"), classes}};
}

// Gives each n its own values: student(1) has id 20001, gender "1", age "6" and the address that
// answersLoggedMasked later searches the log for. Odd n gives gender "1", even n gives "2".
QJsonObject student(int n)
{
    return QJsonObject {{QStringLiteral("id"), QString::number(20000 + n)},
        {QStringLiteral("nickname"), QStringLiteral("Kid %1").arg(n)}, {QStringLiteral("gender"), n % 2 ? "1" : "2"},
        {QStringLiteral("age"), QString::number(5 + n)}, {QStringLiteral("avatar"), QString()},
        {QStringLiteral("email"), QStringLiteral("kid%1.parent@example.com").arg(n)},
        {QStringLiteral("proposals"), QJsonArray()}};
}

// The details answer for one class, with students numbered from 1 up to the given count. A useTool
// of 1 makes it a meeting class, for which zoomId matters; the default of 2 is a class joined
// inside the program.
QJsonObject course(
    const QString &id, qint64 begin, int status, int students = 1, int useTool = 2, const QString &zoomId = QString())
{
    QJsonArray list;
    for (int i = 1; i <= students; ++i)
        list.append(student(i));
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("begin_time"), begin},
        {QStringLiteral("status"), status}, {QStringLiteral("use_tool"), useTool}, {QStringLiteral("zoom_id"), zoomId},
        {QStringLiteral("version"), 1}, {QStringLiteral("platform"), 1},
        {QStringLiteral("material"), QJsonObject {{QStringLiteral("ename"), QStringLiteral("Animals")}}},
        {QStringLiteral("student"), list}, {QStringLiteral("resource"), QJsonArray()}};
}

// Records what the window hands to the system browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Found by its name through the meta-object system, because initTestCase registers it as the
    // string "open". It has to remain a slot with a single QUrl parameter.
    void open(const QUrl &url) { urls.append(url); }
};

// Records the class joins instead of entering a classroom, and whether a download was stopped first.
class ProbeWindow : public TeacherCourseMainWidget
{
public:
    // The spy is borrowed and may be null. A test that passes one must keep it alive for as long
    // as the window can join a class; startClass does so by declaring the spy before the window.
    ProbeWindow(Hooks hooks, QSignalSpy *aborts)
        : TeacherCourseMainWidget(std::move(hooks))
        , m_aborts(aborts)
    { }
    void joinClass(const QString &classId) override
    {
        // Overriding joinClass keeps a real classroom from being opened, so a click on the join
        // button ends here and leaves only the id behind.
        joined.append(classId);
        abortsAtJoin = m_aborts ? m_aborts->count() : -1;
    }
    QStringList joined;
    // Number of abort signals already seen when joinClass ran. 0 means the join came before the
    // download was stopped, 1 would mean the stop came first, and -1 means no join happened or no
    // spy was given.
    int abortsAtJoin = -1;

private:
    QSignalSpy *m_aborts;
};

} // namespace

// Each test fills m_schedule and m_courses, builds a window with makeWindow and waits for what the
// server's answers do to it. The routes read these members at request time, so a test can fill
// them after init has run. Message boxes and opened addresses are collected in m_boxes and m_urls,
// which init empties before each test and each data row.
class TestTeacherSchedule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selection_data();
    void selection();
    void reselectAfterRefresh();
    void noClassAtAll();
    void listFailure_data();
    void listFailure();
    void detailsFailure_data();
    void detailsFailure();
    void timeText_data();
    void timeText();
    void startClass_data();
    void startClass();
    void meetingUrl_data();
    void meetingUrl();
    void studentRows();
    void silentRefresh();
    void timerAndDay();
    void answersLoggedMasked();

private:
    std::unique_ptr<ProbeWindow> makeWindow(QSignalSpy *aborts = nullptr);
    // Waits until the details of the class are shown.
    bool waitForCourse(TeacherCourseMainWidget *w, const QString &id);
    QListWidgetItem *rowOf(TeacherCourseMainWidget *w, const QString &classId) const;
    // Replaces the whole list answer. The route reads m_schedule on each request, so a new
    // schedule also takes effect for a window that is already open, at its next refresh.
    void serveSchedule(const QJsonArray &days) { m_schedule = answer(200, days); }

    std::unique_ptr<LocalHttpServer> m_server;
    QByteArray m_schedule;
    // Details by class id. An id that is in the schedule but not in here is answered with
    // errorCode 404.
    QHash<QString, QJsonObject> m_courses;
    // Sent for any class id while m_overrideDetails is true. The flag alone decides, so init
    // resets only the flag and a leftover answer does no harm.
    HttpCannedAnswer m_detailsOverride;
    bool m_overrideDetails = false;
    QList<MessageBoxGate::Request> m_boxes;
    UrlRecorder m_urls;
};

// Sets up what is shared by the whole process and stays the same for all tests: locale,
// certificate trust, language texts, the message box handler, the fixed day, the URL handler and
// the logged-in teacher. Anything a single test changes belongs in init or cleanup instead.
void TestTeacherSchedule::initTestCase()
{
    // Keeps number and date formatting independent of the machine's locale, since the tests
    // compare whole label texts.
    QLocale::setDefault(QLocale::c());
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // Box requests are recorded and answered with Ok at once, so a test does not wait for a user
    // and can check kind, title and text afterwards.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes.append(request);
        return QMessageBox::Ok;
    });
    // Pins the day so the schedule does not depend on the real clock. timerAndDay checks that this
    // value is sent as the date of the list request.
    TeacherCourseMainWidget::setZeroTimestamp([] { return kToday; });
    // Qt passes https addresses opened through QDesktopServices to m_urls instead of the system
    // browser. The handler is registered for the https scheme only.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    TeacherUserInfo teacher;
    teacher.id = QStringLiteral("30001");
    teacher.nickname = QStringLiteral("Ms Olsen");
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

// Gives each test a fresh server. The server must be created before pointAt, which needs its base
// URL, and the routes are in place before any window can send a request.
void TestTeacherSchedule::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_courses.clear();
    m_overrideDetails = false;
    // The default schedule has no days at all. timerAndDay relies on it, as it looks only at the
    // requests and not at the rows.
    m_schedule = answer(200, QJsonArray());
    m_server->route(kListPath, [this](const HttpRecordedRequest &) { return HttpCannedAnswer::json(m_schedule); });
    // The override is checked first, so it wins even for an id that m_courses knows. Otherwise the
    // cid parameter of the request picks the course.
    m_server->route(kDetailsPath, [this](const HttpRecordedRequest &r) {
        if (m_overrideDetails)
            return m_detailsOverride;
        const QString cid = r.queryValue(QStringLiteral("cid"));
        return HttpCannedAnswer::json(
            m_courses.contains(cid) ? answer(200, m_courses.value(cid)) : answer(404, QJsonValue()));
    });
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
    HttpMgr::instance()->init();
    // The timeout is a static setting and outlives the window. Without this line the 3000 ms of
    // the failure tests would carry over into the tests that follow them.
    TeacherCourseMainWidget::setRequestTimeoutMs(0);
    m_boxes.clear();
    m_urls.urls.clear();
}

// Takes things down from the users to what they use: windows first, then the download, then
// HttpMgr, and the server last. With the server gone first, requests still open would fail while
// their owners were alive to react.
void TestTeacherSchedule::cleanup()
{
    // Deleting one top-level window can delete another that is in the list. The QPointer to that
    // one then turns null, and deleting null does nothing; plain pointers would be deleted twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // The rows of startClass that do not join leave their hanging download running, so it has to
    // be stopped here.
    DownloadResourceMgr::instance()->abortDownload();
    // Empties the stored settings so that nothing saved during one test reaches the next.
    ConfigFile::openStore()->clear();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// Builds a window whose outside effects are held still. The singleShot hook drops its callback, so
// actions delayed through it do not run, and the device check passes without looking at the
// machine.
std::unique_ptr<ProbeWindow> TestTeacherSchedule::makeWindow(QSignalSpy *aborts)
{
    BaseCourseMainWidget::Hooks hooks;
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    hooks.deviceCheck = [](QString &) { return true; };
    return std::make_unique<ProbeWindow>(std::move(hooks), aborts);
}

// Both conditions are needed: the id tells which details arrived, and the hidden pane tells that
// loading has ended. If the same class is already shown the wait can succeed at once, so tests
// that reload a class first wait for the request count to grow.
bool TestTeacherSchedule::waitForCourse(TeacherCourseMainWidget *w, const QString &id)
{
    return QTest::qWaitFor(
        [&] { return w->currentCourse().id == id && w->classLoading()->state() == LoadingWidget::HiddenToo; }, 10000);
}

// Finds a row by class id, not by position, because day headers take up places in the same list.
// Items whose widget is not a ClassListItem are skipped, and the result is null when no row has
// the id.
QListWidgetItem *TestTeacherSchedule::rowOf(TeacherCourseMainWidget *w, const QString &classId) const
{
    auto *list = w->findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    for (int i = 0; i < list->count(); ++i) {
        auto *row = qobject_cast<ClassListItem *>(list->itemWidget(list->item(i)));
        if (row && row->classId() == classId)
            return list->item(i);
    }
    return nullptr;
}

// The columns hold the statuses of 1001 at 09:00, 1002 at 10:00 and 1003 on the next day. Statuses
// 1 and 2 count as open; 0, 3 and 4 do not. With 3, 1, 1 the first open one is 1002, and with 3,
// 4, 0 none is open, so the choice falls back to 1001.
void TestTeacherSchedule::selection_data()
{
    QTest::addColumn<QString>("nineStatus");
    QTest::addColumn<QString>("tenStatus");
    QTest::addColumn<QString>("nextDayStatus");
    QTest::addColumn<QString>("selected");
    QTest::newRow("first open row: 10:00") << "3"
                                           << "1"
                                           << "1"
                                           << "1002";
    QTest::newRow("status 2 is open") << "2"
                                      << "1"
                                      << "1"
                                      << "1001";
    QTest::newRow("first open row on a later day") << "3"
                                                   << "4"
                                                   << "1"
                                                   << "1003";
    QTest::newRow("none open: first row") << "3"
                                          << "4"
                                          << "0"
                                          << "1001";
}

void TestTeacherSchedule::selection()
{
    QFETCH(QString, nineStatus);
    QFETCH(QString, tenStatus);
    QFETCH(QString, nextDayStatus);
    QFETCH(QString, selected);
    serveSchedule(
        {day(kToday, {row("1001", kToday + 9 * kHour, nineStatus), row("1002", kToday + 10 * kHour, tenStatus)}),
            day(kToday + 24 * kHour, {row("1003", kToday + 33 * kHour, nextDayStatus)})});
    // All three courses exist, so a wrong choice would load without trouble and show up as a wrong
    // id instead of a failed request.
    for (const char *id : {"1001", "1002", "1003"})
        m_courses.insert(id, course(id, kToday + 9 * kHour, 1));
    auto w = makeWindow();
    QVERIFY(waitForCourse(w.get(), selected));
    QCOMPARE(w->selectedClassId(), selected);
    auto *list = w->findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    // Two headers, three class rows; headers cannot be selected.
    QCOMPARE(list->count(), 5);
    // The items are header, 1001, 1002, header, 1003, which puts the headers at 0 and 3.
    QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
    QCOMPARE(list->item(3)->flags(), Qt::NoItemFlags);
    QCOMPARE(list->currentItem(), rowOf(w.get(), selected));
    // Filling the list and selecting a row must lead to a single details load, not one for each
    // row or a second one for the same row.
    QCOMPARE(m_server->requests(kDetailsPath).size(), 1);

    // The frame lines run clear of the class's buttons, never across them.
    w->show();
    // The layout has to be applied before the positions below mean anything, so the window is
    // shown and its pending events are handled first.
    QApplication::processEvents();
    for (const char *lineName : {"frameUpperLine", "frameLowerLine"}) {
        auto *line = w->findChild<QFrame *>(QLatin1String(lineName));
        QVERIFY(line);
        for (const char *name : {"btnToPelto2", "pushButtonJoinClass", "pushButtonMemo"}) {
            auto *button = w->findChild<QPushButton *>(QLatin1String(name));
            // A button's own position is relative to its parent, so its corner is mapped to window
            // coordinates before it is compared with the line.
            const QRect place(button->mapTo(w.get(), QPoint(0, 0)), button->size());
            QVERIFY2(!place.intersects(line->geometry()),
                qPrintable(QStringLiteral("%1 %2,%3 %4x%5 crosses %6 at y %7")
                               .arg(QLatin1String(name))
                               .arg(place.x())
                               .arg(place.y())
                               .arg(place.width())
                               .arg(place.height())
                               .arg(QLatin1String(lineName))
                               .arg(line->y())));
        }
    }
}

// A class picked by hand must survive a refresh. 1001 is over and 1002 is open, so the automatic
// choice would be 1002; only a remembered selection brings back 1001.
void TestTeacherSchedule::reselectAfterRefresh()
{
    serveSchedule({day(kToday, {row("1001", kToday + 9 * kHour, "3"), row("1002", kToday + 10 * kHour, "1")})});
    m_courses.insert("1001", course("1001", kToday + 9 * kHour, 3));
    m_courses.insert("1002", course("1002", kToday + 10 * kHour, 1));
    auto w = makeWindow();
    QVERIFY(waitForCourse(w.get(), "1002"));
    auto *list = w->findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    list->setCurrentItem(rowOf(w.get(), "1001"));
    QVERIFY(waitForCourse(w.get(), "1001"));
    auto *selectedRow = qobject_cast<ClassListItem *>(list->itemWidget(rowOf(w.get(), "1001")));
    QCOMPARE(selectedRow->styleSheet(), QStringLiteral("color:rgb(255,255,255);"));
    // The row left behind takes its unselected look back.
    QCOMPARE(qobject_cast<ClassListItem *>(list->itemWidget(rowOf(w.get(), "1002")))->styleSheet(),
        QStringLiteral("color:#525252;"));

    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonUpClass")), Qt::LeftButton);
    // The three requests are 1002 at the start, 1001 after the pick and 1001 again after the
    // refresh. Waiting for the third makes sure the checks below see the reloaded state and not
    // the one from before the click.
    QTRY_COMPARE(m_server->requests(kDetailsPath).size(), 3);
    QVERIFY(waitForCourse(w.get(), "1001"));
    QCOMPARE(m_server->requests(kDetailsPath).last().queryValue(QStringLiteral("cid")), QStringLiteral("1001"));
    QCOMPARE(list->currentItem(), rowOf(w.get(), "1001"));
}

// Two days without classes give a header and a dash row each, so four items. No row can be
// selected, hence no details are requested and the pane ends in NoData.
void TestTeacherSchedule::noClassAtAll()
{
    serveSchedule({day(kToday, {}), day(kToday + 24 * kHour, {})});
    // Capturing starts before the window exists, so that messages logged from its constructor on
    // are caught.
    pelto::test::MessageCapture log;
    auto w = makeWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->classLoading()->state(), int(LoadingWidget::NoData), 10000);
    QVERIFY(log.contains(QStringLiteral("no class at all")));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("labelLoadingNoData"))->text(), kNoClassText);
    auto *list = w->findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    QCOMPARE(list->count(), 4);
    for (int i : {1, 3}) {
        QCOMPARE(list->item(i)->flags(), Qt::NoItemFlags);
        auto *dash = qobject_cast<ClassListItem *>(list->itemWidget(list->item(i)));
        QVERIFY(dash);
        // The window is not shown in this test, so isVisible would be false for both labels.
        // isVisibleTo asks whether the label would appear if its row did.
        QVERIFY(dash->findChild<QWidget *>(QStringLiteral("labelEmtey"))->isVisibleTo(dash));
        QVERIFY(!dash->findChild<QWidget *>(QStringLiteral("labelTime"))->isVisibleTo(dash));
    }
    QVERIFY(m_server->requests(kDetailsPath).isEmpty());
}

// The codes are the errorCode inside the JSON body. 404 counts as an empty schedule and not as an
// error, 401 is the only row that also raises a box, and a missing body or a missing answer ends
// in the Failed pane.
void TestTeacherSchedule::listFailure_data()
{
    QTest::addColumn<HttpCannedAnswer>("reply");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("box");
    QTest::newRow("404: no class") << HttpCannedAnswer::json(answer(404)) << int(LoadingWidget::NoData) << false;
    QTest::newRow("401: box") << HttpCannedAnswer::json(answer(401)) << int(LoadingWidget::Failed) << true;
    QTest::newRow("500") << HttpCannedAnswer::json(answer(500)) << int(LoadingWidget::Failed) << false;
    QTest::newRow("empty body") << HttpCannedAnswer(200, QByteArray()) << int(LoadingWidget::Failed) << false;
    QTest::newRow("never answers") << HttpCannedAnswer::hang() << int(LoadingWidget::Failed) << false;
}

void TestTeacherSchedule::listFailure()
{
    QFETCH(HttpCannedAnswer, reply);
    QFETCH(int, state);
    QFETCH(bool, box);
    // Long enough for a TLS answer on a loaded machine, short enough for the row that never answers.
    TeacherCourseMainWidget::setRequestTimeoutMs(3000);
    // Takes the place of the list route set in init, for this row's reply. The reply is copied
    // into the handler because it is sent again when the reload button is clicked.
    m_server->route(kListPath, [reply](const HttpRecordedRequest &) { return reply; });
    auto w = makeWindow();
    // The pane must be in its loading state as soon as the constructor returns, before any event
    // has been handled.
    QCOMPARE(w->classLoading()->state(), int(LoadingWidget::Loading));
    QTRY_COMPARE_WITH_TIMEOUT(w->classLoading()->state(), state, 10000);
    if (state == LoadingWidget::NoData)
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("labelLoadingNoData"))->text(), kNoClassText);
    QCOMPARE(m_boxes.size(), box ? 1 : 0);
    if (box) {
        QCOMPARE(m_boxes.first().kind, MessageBoxGate::Critical);
        QCOMPARE(m_boxes.first().title, QStringLiteral("pelto"));
        QCOMPARE(m_boxes.first().text, QStringLiteral("server error, please logout and re-login!"));
    }
    // The reload button asks again.
    const int asked = m_server->requests(kListPath).size();
    // The count is taken before the click, as the first request is already in it. Only the arrival
    // of the second one is checked, since the server would give the same failing reply again.
    if (state == LoadingWidget::Failed) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonReload")), Qt::LeftButton);
        QTRY_COMPARE(m_server->requests(kListPath).size(), asked + 1);
    }
}

void TestTeacherSchedule::detailsFailure_data()
{
    QTest::addColumn<HttpCannedAnswer>("reply");
    QTest::newRow("500") << HttpCannedAnswer::json(answer(500));
    QTest::newRow("never answers") << HttpCannedAnswer::hang();
}

// The list succeeds and only the details fail, so the failure seen in the pane comes from the
// second step. Waiting for the details request first proves that this step was reached.
void TestTeacherSchedule::detailsFailure()
{
    QFETCH(HttpCannedAnswer, reply);
    // Long enough for a TLS answer on a loaded machine, short enough for the row that never answers.
    TeacherCourseMainWidget::setRequestTimeoutMs(3000);
    serveSchedule({day(kToday, {row("1001", kToday + 9 * kHour, "1")})});
    m_detailsOverride = reply;
    m_overrideDetails = true;
    auto w = makeWindow();
    QTRY_COMPARE(m_server->requests(kDetailsPath).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w->classLoading()->state(), int(LoadingWidget::Failed), 10000);
    // A failed details load is reported in the pane alone, without a message box.
    QVERIFY(m_boxes.isEmpty());
}

// The same moment seen from two zones. 02:40 UTC is 10:40 in Beijing, which is eight hours ahead;
// on a machine set to Asia/Shanghai the local half therefore equals the Beijing half.
void TestTeacherSchedule::timeText_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC") << QByteArray("UTC") << "2026-01-07 02:40 local time (2026-01-07 10:40 BeiJing Time)";
    QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai")
                                   << "2026-01-07 10:40 local time (2026-01-07 10:40 BeiJing Time)";
}

void TestTeacherSchedule::timeText()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    // The zone must be in force before the window formats its times, and it stays so until the end
    // of the test.
    ScopedTimeZone pinned(zone);
    // Built explicitly in UTC, so the moment is the same whichever zone is pinned.
    const qint64 begin = QDateTime(QDate(2026, 1, 7), QTime(2, 40), Qt::UTC).toSecsSinceEpoch();
    serveSchedule({day(kToday, {row("1001", begin, "1")})});
    m_courses.insert("1001", course("1001", begin, 1));
    auto w = makeWindow();
    QVERIFY(waitForCourse(w.get(), "1001"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("labelCST"))->text(), text);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_9"))->text(), QStringLiteral("Material: Animals"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("classId"))->text(), QStringLiteral("1001"));
}

// For a class with tool 2 the status decides: 1 and 2 join, 3 and 4 do nothing. For a meeting,
// tool 1, the address is opened even when the class is over, and an id that is not made of digits
// gives a box and no address. The grey look follows the status alone, so a finished meeting is
// grey yet still opens.
void TestTeacherSchedule::startClass_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("useTool");
    QTest::addColumn<QString>("zoomId");
    QTest::addColumn<bool>("joins");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("grey");
    QTest::newRow("open class joins") << 1 << 2 << "" << true << "" << false << false;
    QTest::newRow("status 2 joins") << 2 << 2 << "" << true << "" << false << false;
    QTest::newRow("over: nothing") << 3 << 2 << "" << false << "" << false << true;
    QTest::newRow("status 4: nothing") << 4 << 2 << "" << false << "" << false << true;
    // Uses the program's own host setting, so the expected address follows it.
    const QString meeting = meetingHost() + QStringLiteral("/j/81234567890");
    QTest::newRow("meeting, open") << 1 << 1 << "81234567890" << false << meeting << false << false;
    QTest::newRow("meeting, over") << 3 << 1 << "81234567890" << false << meeting << false << true;
    QTest::newRow("meeting id with letters") << 1 << 1 << "8123abc" << false << "" << true << false;
    QTest::newRow("meeting id with a path") << 1 << 1 << "1/../../x" << false << "" << true << false;
    QTest::newRow("meeting id empty") << 1 << 1 << "" << false << "" << true << false;
}

void TestTeacherSchedule::startClass()
{
    QFETCH(int, status);
    QFETCH(int, useTool);
    QFETCH(QString, zoomId);
    QFETCH(bool, joins);
    QFETCH(QString, url);
    QFETCH(bool, box);
    QFETCH(bool, grey);
    serveSchedule({day(kToday, {row("1001", kToday + 9 * kHour, QString::number(status), useTool)})});
    m_courses.insert("1001", course("1001", kToday + 9 * kHour, status, 1, useTool, zoomId));
    // A material download runs, so that entering the class can be seen to stop it.
    QTemporaryDir dir;
    // A file that is not answered keeps the download running until the click, so there is
    // something to stop.
    m_server->reply(QStringLiteral("/files/hang.mp4"), HttpCannedAnswer::hang());
    DownloadResourceMgr::instance()->downloadResources(
        QStringLiteral("1001"), {{m_server->url(QStringLiteral("/files/hang.mp4")), dir.path()}});
    // Created after the download was started, so only aborts from this point on are counted, both
    // here and in abortsAtJoin.
    QSignalSpy aborts(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_abort);

    auto w = makeWindow(&aborts);
    QVERIFY(waitForCourse(w.get(), "1001"));
    auto *join = w->findChild<QPushButton *>(QStringLiteral("pushButtonJoinClass"));
    {
        // Painted through the program's own sheet: grey once the class is over, else blue.
        qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
        // The style sheet belongs to the application and not to the window. The guard takes it off
        // even when a comparison below fails and returns early.
        const auto plainSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        const QColor face(grey ? QStringLiteral("#BEBEBE") : QStringLiteral("#598EEF"));
        for (QPushButton *button : {join, w->findChild<QPushButton *>(QStringLiteral("btnToPelto2"))}) {
            QCOMPARE(button->grab().toImage().pixelColor(6, button->height() / 2), face);
        }
    }
    // The button's own flag: its box shows only while files are missing.
    QCOMPARE(!w->findChild<QPushButton *>(QStringLiteral("btnClassDownload"))->isHidden(), useTool != 1);

    QTest::mouseClick(join, Qt::LeftButton);
    // The click runs its handler directly, so the join can be checked right away without waiting.
    QCOMPARE(w->joined, joins ? QStringList {QStringLiteral("1001")} : QStringList());
    if (joins) {
        // Joined first, then the download stopped.
        QCOMPARE(w->abortsAtJoin, 0);
        QCOMPARE(aborts.count(), 1);
    } else {
        QCOMPARE(aborts.count(), 0);
    }
    // Compares the whole list, so an address opened twice, or one opened when none is expected,
    // fails as well.
    QCOMPARE(m_urls.urls, url.isEmpty() ? QList<QUrl>() : QList<QUrl> {QUrl(url)});
    QCOMPARE(m_boxes.size(), box ? 1 : 0);
    if (box)
        QCOMPARE(m_boxes.first().text, QStringLiteral("Failed to open web page, please open it manually."));
}

void TestTeacherSchedule::meetingUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("url");
    QTest::newRow("digits") << "https://meet.example"
                            << "81234567890"
                            << "https://meet.example/j/81234567890";
    QTest::newRow("host with a slash") << "https://meet.example/"
                                       << "42"
                                       << "https://meet.example/j/42";
    QTest::newRow("space") << "https://meet.example"
                           << "812 345"
                           << "";
    QTest::newRow("query") << "https://meet.example"
                           << "1?pwd=x"
                           << "";
    QTest::newRow("plain http host") << "http://meet.example"
                                     << "42"
                                     << "";
    QTest::newRow("no host") << ""
                             << "42"
                             << "";
    // These are digits in Unicode terms, and QChar::isDigit accepts them. The row makes sure that
    // only ASCII 0 to 9 pass.
    QTest::newRow("non-ASCII digits") << "https://meet.example" << QString::fromUtf8("١٢٣") << "";
}

void TestTeacherSchedule::meetingUrl()
{
    QFETCH(QString, host);
    QFETCH(QString, id);
    QFETCH(QString, url);
    // A refused input must give a default QUrl, which startClass sees as no address opened and a
    // box shown.
    QCOMPARE(TeacherCourseMainWidget::meetingUrl(host, id), url.isEmpty() ? QUrl() : QUrl(url));
}

// Cards are laid out two to a row, so five students fill rows of 2, 2 and 1. Going on to a class
// with two students checks that the old rows are removed and not added to.
void TestTeacherSchedule::studentRows()
{
    serveSchedule({day(kToday, {row("1001", kToday + 9 * kHour, "1"), row("1002", kToday + 10 * kHour, "1")})});
    m_courses.insert("1001", course("1001", kToday + 9 * kHour, 1, 5));
    m_courses.insert("1002", course("1002", kToday + 10 * kHour, 1, 2));
    auto w = makeWindow();
    QVERIFY(waitForCourse(w.get(), "1001"));
    auto *area = w->findChild<QWidget *>(QStringLiteral("studentsWidget"));
    auto *rows = qobject_cast<QVBoxLayout *>(area->layout());
    // Counts only the direct children of each row widget. It expects each layout item to hold a
    // widget, so a spacer or nested layout in this layout would break it.
    const auto cardsPerRow = [rows] {
        QList<int> counts;
        for (int i = 0; i < rows->count(); ++i) {
            counts << rows->itemAt(i)
                          ->widget()
                          ->findChildren<StudentsInfoItem *>(QString(), Qt::FindDirectChildrenOnly)
                          .size();
        }
        return counts;
    };
    QCOMPARE(cardsPerRow(), (QList<int> {2, 2, 1}));

    auto *list = w->findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    list->setCurrentItem(rowOf(w.get(), "1002"));
    QVERIFY(waitForCourse(w.get(), "1002"));
    QCOMPARE(cardsPerRow(), (QList<int> {2}));
    // Searches the whole area, not just the layout. Cards taken out of the layout but still
    // children of the area would be found here, though cardsPerRow would miss them.
    QCOMPARE(area->findChildren<StudentsInfoItem *>().size(), 2);
}

// Whether a details load shows the loading pane depends on the list load before it. The test goes
// through both cases: a silent refresh followed by a selection, then a refresh by button followed
// by a selection.
void TestTeacherSchedule::silentRefresh()
{
    serveSchedule({day(kToday, {row("1001", kToday + 9 * kHour, "1"), row("1002", kToday + 10 * kHour, "1")})});
    m_courses.insert("1001", course("1001", kToday + 9 * kHour, 1));
    m_courses.insert("1002", course("1002", kToday + 10 * kHour, 1));
    auto w = makeWindow();
    QVERIFY(waitForCourse(w.get(), "1001"));
    LoadingWidget *pane = w->classLoading();
    QList<int> statesSeen;
    // Reads the pane whenever a request reaches the server. A loading pane that showed up only
    // during the refresh would be gone by the final check, but is caught here.
    connect(m_server.get(), &LocalHttpServer::requestReceived, this, [&] { statesSeen << pane->state(); });

    // Calls the timer's slot directly, as waiting for the real interval would take two minutes.
    w->timerUpdataClassList();
    QCOMPARE(pane->state(), int(LoadingWidget::HiddenToo));
    // The first request came from opening the window, the second from the refresh. The count is
    // needed because 1001 was already shown, so waitForCourse alone could succeed before the
    // refresh had done anything.
    QTRY_COMPARE(m_server->requests(kDetailsPath).size(), 2);
    QVERIFY(waitForCourse(w.get(), "1001"));
    QVERIFY(!statesSeen.contains(LoadingWidget::Loading));
    // A details load after a silent list load stays silent too.
    auto *list = w->findChild<QListWidget *>(QStringLiteral("teacherClassList"));
    list->setCurrentItem(rowOf(w.get(), "1002"));
    QCOMPARE(pane->state(), int(LoadingWidget::HiddenToo));
    QVERIFY(waitForCourse(w.get(), "1002"));

    // After a loud load the details load shows the pane.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonUpClass")), Qt::LeftButton);
    QCOMPARE(pane->state(), int(LoadingWidget::Loading));
    QVERIFY(waitForCourse(w.get(), "1002"));
    // The same selection step as after the silent refresh, now expected to show the pane at once.
    list->setCurrentItem(rowOf(w.get(), "1001"));
    QCOMPARE(pane->state(), int(LoadingWidget::Loading));
    QVERIFY(waitForCourse(w.get(), "1001"));
}

// Checks the list request and the repeating timer of 120000 ms, which is two minutes. A refresh by
// hand must leave the timer running, or the automatic refreshes would end after the first click.
void TestTeacherSchedule::timerAndDay()
{
    auto w = makeWindow();
    QTRY_COMPARE(m_server->requests(kListPath).size(), 1);
    QCOMPARE(m_server->requests(kListPath).first().queryValue(QStringLiteral("date")), QString::number(kToday));
    QCOMPARE(m_server->requests(kListPath).first().queryValue(QStringLiteral("show_v2")), QStringLiteral("1"));
    QTimer *timer = w->refreshTimer();
    QCOMPARE(timer->interval(), 120000);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonUpClass")), Qt::LeftButton);
    QVERIFY(timer->isActive());
    QTRY_COMPARE(m_server->requests(kListPath).size(), 2);
}

// The two response lines must be in the log, which gives the last check its meaning: the address
// is absent because it was masked, not because nothing was logged.
void TestTeacherSchedule::answersLoggedMasked()
{
    serveSchedule({day(kToday, {row("1001", kToday + 9 * kHour, "1")})});
    m_courses.insert("1001", course("1001", kToday + 9 * kHour, 1, 1));
    pelto::test::MessageCapture log;
    auto w = makeWindow();
    QVERIFY(waitForCourse(w.get(), "1001"));
    QVERIFY(log.contains(QStringLiteral("slot_onSuccess_getCourseDetailsList response:")));
    QVERIFY(log.contains(QStringLiteral("slot_onSuccess_getTeacherCourseList response:")));
    // Only the start of the address, up to the @ sign, is searched for, so a log that masks just
    // the domain would also fail.
    QVERIFY(!log.contains(QStringLiteral("kid1.parent@")));
}

// The moc include after it is needed because classes with Q_OBJECT are defined in this source file
// and not in a header.
PELTO_QTEST_MAIN(TestTeacherSchedule)
#include "tst_teacherschedule.moc"
