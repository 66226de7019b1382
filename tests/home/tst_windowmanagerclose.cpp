// The window manager's close (what Alt+F4 and the frame's button send) of the class windows of both roles, the
// student's home and schedule and the teacher's schedule, under a real X server with openbox: it asks the question
// the window's own × asks, and only a yes closes the window; Escape or the box's own close is a no.
#include "classroom/WidgetClassRoom.h"
#include "core/Translatelanguage.h"
#include "home/BaseCourseMainWidget.h"
#include "home/CourseMainWidget.h"
#include "home/StudentHomePage.h"
#include "home/TeacherCourseMainWidget.h"
#include "net/HttpMgr.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/AppContext.h"
#include "signal/MqttImSdk.h"
#include "tests/classroom/WindowManagerProcess.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace pelto::test;

namespace {

// The test's own connection to the display: it asks the window manager to close a window as a pager or the
// window manager's own key binding does.
class XServer
{
public:
    XServer()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        if (ok())
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XServer() { xcb_disconnect(m_c); }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool ok() const { return m_c != nullptr && xcb_connection_has_error(m_c) == 0; }

    xcb_atom_t atom(const char *name) const
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_c, cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool hasProperty(xcb_window_t window, xcb_atom_t property) const
    {
        const xcb_get_property_cookie_t cookie
            = xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_c, cookie, nullptr), &free);
        return reply && reply->type != XCB_ATOM_NONE;
    }

    // The window manager has taken the window on: it put its frame's extents on it.
    bool managed(xcb_window_t window) const { return hasProperty(window, atom("_NET_FRAME_EXTENTS")); }
    bool windowManagerRunning() const { return hasProperty(m_root, atom("_NET_SUPPORTING_WM_CHECK")); }

    void askToClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2; // from a pager, the user's own request
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
};

BaseCourseMainWidget::Hooks quietHooks()
{
    BaseCourseMainWidget::Hooks hooks;
    // No first-use device check or guide starts by itself.
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    hooks.urlOpener = [](const QUrl &) {};
    hooks.loginWindow = []() -> QWidget * { return nullptr; };
    hooks.deviceCheck = [](QString &) { return true; };
    return hooks;
}

} // namespace

class TestWindowManagerClose : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void asksAsTheCloseButton_data();
    void asksAsTheCloseButton();
    void questionTakesEscape_data();
    void questionTakesEscape();

private:
    QProcess m_windowManager;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestWindowManagerClose::initTestCase()
{
    trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    if (!startWindowManager(m_windowManager))
        QSKIP("openbox is not installed");
    XServer x;
    QVERIFY(x.ok());
    QTRY_VERIFY_WITH_TIMEOUT(x.windowManagerRunning(), 10000);
}

void TestWindowManagerClose::cleanupTestCase()
{
    stopWindowManager(m_windowManager);
}

void TestWindowManagerClose::cleanup()
{
    MessageBoxGate::setHandler({});
    MessageBoxGate::setChoiceHandler({});
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SendAndReceiveMsg::instance()->clearClassMembers();
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<MqttImSdk, HttpMgr>();
    AppContext::instance()->resetClassState();
    m_server.reset();
    TestDevConfig::reset();
}

void TestWindowManagerClose::asksAsTheCloseButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("question"); // empty: the class window's own, in the role's language
    QTest::newRow("student's class window") << "class"
                                            << "student" << QString();
    QTest::newRow("teacher's class window") << "class"
                                            << "teacher" << QString();
    QTest::newRow("student's home") << "home"
                                    << "student" << QStringLiteral("你确定要退出上课平台软件吗?");
    QTest::newRow("student's schedule") << "schedule"
                                        << "student" << QStringLiteral("你确定要退出上课平台软件吗?");
    QTest::newRow("teacher's schedule") << "schedule"
                                        << "teacher" << QStringLiteral("Are you sure you want to close the platform?");
}

void TestWindowManagerClose::asksAsTheCloseButton()
{
    QFETCH(QString, window);
    QFETCH(QString, role);
    QFETCH(QString, question);
    const bool teacher = role == QLatin1String("teacher");
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    useOnlineRole(m_server->baseUrl(), role, teacher ? QStringLiteral("9001") : QStringLiteral("1001"));
    if (question.isEmpty()) // English for the teacher, Chinese for the student
        question = Translatelanguage::instance()->translate(QStringLiteral("suretoleaveclassroom"), teacher ? 1 : 2);

    QPointer<QWidget> shown;
    if (window == QLatin1String("class"))
        shown = new WidgetClassRoom;
    else if (window == QLatin1String("home"))
        shown = new StudentHomePage(quietHooks());
    else if (teacher)
        shown = new TeacherCourseMainWidget(quietHooks());
    else
        shown = new CourseMainWidget(quietHooks());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    XServer x;
    QTRY_VERIFY_WITH_TIMEOUT(x.managed(xcb_window_t(shown->winId())), 10000);

    // Every question of either kind, answered "no" first (the last button, Cancel, for the choices).
    QStringList asked;
    bool yes = false;
    MessageBoxGate::setHandler([&](const MessageBoxGate::Request &request) {
        asked << request.text;
        return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    MessageBoxGate::setChoiceHandler([&](const MessageBoxGate::Request &request, const QStringList &buttons, int) {
        asked << request.text;
        return yes ? 0 : int(buttons.size()) - 1;
    });

    x.askToClose(xcb_window_t(shown->winId()));
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
    QCOMPARE(asked.first(), question);
    // Answered no: the window stays, as after its own ×.
    QCoreApplication::processEvents();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());

    yes = true;
    x.askToClose(xcb_window_t(shown->winId()));
    QTRY_VERIFY_WITH_TIMEOUT(shown.isNull() || !shown->isVisible(), 10000);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.last(), question);
}

void TestWindowManagerClose::questionTakesEscape_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("byKey"); // Escape on the box; else the box's own close in its title bar
    const QList<QPair<const char *, QPair<QString, QString>>> windows {
        {"student's class window", {QStringLiteral("class"), QStringLiteral("student")}},
        {"student's home", {QStringLiteral("home"), QStringLiteral("student")}},
        {"student's schedule", {QStringLiteral("schedule"), QStringLiteral("student")}},
        {"teacher's schedule", {QStringLiteral("schedule"), QStringLiteral("teacher")}}};
    for (const auto &window : windows) {
        QTest::addRow("%s, Escape", window.first) << window.second.first << window.second.second << true;
        QTest::addRow("%s, the box's close", window.first) << window.second.first << window.second.second << false;
    }
}

void TestWindowManagerClose::questionTakesEscape()
{
    // The real boxes, as the user meets them: Escape or the box's own close leaves the box and the window
    // stays, as "取消" or "No" would leave it.
    QFETCH(QString, window);
    QFETCH(QString, role);
    QFETCH(bool, byKey);
    const bool teacher = role == QLatin1String("teacher");
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    useOnlineRole(m_server->baseUrl(), role, teacher ? QStringLiteral("9001") : QStringLiteral("1001"));
    QPointer<QWidget> shown;
    if (window == QLatin1String("class"))
        shown = new WidgetClassRoom;
    else if (window == QLatin1String("home"))
        shown = new StudentHomePage(quietHooks());
    else if (teacher)
        shown = new TeacherCourseMainWidget(quietHooks());
    else
        shown = new CourseMainWidget(quietHooks());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    XServer x;
    QTRY_VERIFY_WITH_TIMEOUT(x.managed(xcb_window_t(shown->winId())), 10000);

    // The box opens in a nested loop; it is dismissed there, and a box that stays is answered with its last
    // button so the loop ends.
    bool seen = false;
    bool left = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || seen)
            return;
        seen = true;
        poll.stop();
        if (byKey) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            (void)QTest::qWaitFor([&] { return box.isNull() || x.managed(xcb_window_t(box->winId())); }, 10000);
            if (box)
                x.askToClose(xcb_window_t(box->winId()));
        }
        left = QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 10000);
        if (!left && box)
            box->buttons().last()->click();
    });
    poll.start();
    x.askToClose(xcb_window_t(shown->winId()));
    QTRY_VERIFY_WITH_TIMEOUT(seen, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
    QVERIFY2(left, byKey ? "Escape left the question open" : "the box's close left the question open");
    QCoreApplication::processEvents();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
}

PELTO_QTEST_MAIN(TestWindowManagerClose)
#include "tst_windowmanagerclose.moc"
