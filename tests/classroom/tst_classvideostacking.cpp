// The class video player under a real window manager, in both roles: it belongs to the maximised class window
// (WM_TRANSIENT_FOR names it), opens beside the video tiles, and a click on the class window raises that window
// without putting the playing player behind it. Read from the X server itself: the property, the active window and the
// frames' order.
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "media/ListItemTeacherVideo.h"
#include "media/StudentVideoControlUtil.h"
#include "media/StudentVideoPlayerWidget.h"
#include "media/TeacherVideoListWidget.h"
#include "media/TeacherVideoPlayerWidget.h"
#include "platform/media/AVPlayer.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/classroom/WindowManagerProcess.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace pelto::test;

namespace {

// A connection of the test's own to the display the widgets are on: what the server and the window manager
// hold, not what Qt believes.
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
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name) const
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_c, cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A property holding one window id; 0 when it is not set.
    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property) const
    {
        const xcb_get_property_cookie_t cookie = xcb_get_property(m_c, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_c, cookie, nullptr), &free);
        if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<xcb_window_t *>(xcb_get_property_value(reply.get()));
    }

    xcb_window_t transientFor(xcb_window_t window) const { return windowProperty(window, XCB_ATOM_WM_TRANSIENT_FOR); }
    xcb_window_t activeWindow() const { return windowProperty(m_root, atom("_NET_ACTIVE_WINDOW")); }
    bool windowManagerRunning() const { return windowProperty(m_root, atom("_NET_SUPPORTING_WM_CHECK")) != 0; }

    // The root's children, bottom first: the window manager's frames in their stacking order.
    QVector<xcb_window_t> stack() const { return children(m_root); }

    // The child of the root that holds the window: its frame under a window manager.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        for (int depth = 0; depth < 16 && window != 0; ++depth) {
            const xcb_query_tree_cookie_t cookie = xcb_query_tree(m_c, window);
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> reply(
                xcb_query_tree_reply(m_c, cookie, nullptr), &free);
            if (!reply)
                return 0;
            if (reply->parent == m_root)
                return window;
            window = reply->parent;
        }
        return 0;
    }

    // Where the window stands among the root's children (higher is nearer the viewer); -1: not there.
    int stackIndex(xcb_window_t window) const { return stack().indexOf(topLevelOf(window)); }

    // Asks the window manager to activate the window as a pager does: it raises and focuses it.
    void activate(xcb_window_t window) const
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

private:
    QVector<xcb_window_t> children(xcb_window_t window) const
    {
        const xcb_query_tree_cookie_t cookie = xcb_query_tree(m_c, window);
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> reply(
            xcb_query_tree_reply(m_c, cookie, nullptr), &free);
        QVector<xcb_window_t> out;
        if (!reply)
            return out;
        const xcb_window_t *list = xcb_query_tree_children(reply.get());
        for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i)
            out << list[i];
        return out;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
};

// A point of the class window that the player does not cover: where a teacher clicks her board.
QPoint classWindowPoint(const QWidget *room, const QWidget *player)
{
    const QRect area(room->mapToGlobal(QPoint(0, 0)), room->size());
    const QRect covered = player->frameGeometry().adjusted(-20, -20, 20, 20);
    // Across the middle first (the board), then down both sides.
    QList<QPoint> candidates;
    for (int k = 1; k < 4; ++k)
        candidates << QPoint(area.left() + area.width() * k / 4, area.center().y());
    for (int k = 2; k < 8; ++k) {
        const int y = area.top() + area.height() * k / 8;
        candidates << QPoint(area.left() + 60, y) << QPoint(area.right() - 60, y);
    }
    // The student's player fills the class area below the title strip: what shows is the strip.
    candidates << QPoint(area.left() + area.width() / 3, area.top() + 12);
    for (const QPoint &p : candidates) {
        if (!covered.contains(p))
            return p;
    }
    return QPoint();
}

} // namespace

class TestClassVideoStacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void playerStaysOverClassWindow_data();
    void playerStaysOverClassWindow();

private:
    // Opens the role's class window maximised and its player playing "At the zoo"; null on failure.
    QWidget *openPlayingPlayer(const QString &role);
    // The way a person brings the class window forward: a click on it (when xdotool can make a real one), and
    // the window manager's activation, which raises it as the click does.
    void clickClassWindow(const QPoint &at);

    QProcess m_windowManager;
    std::unique_ptr<XServer> m_x;
    RoleWindowFixture m_f;
    bool m_canClick = false;
};

void TestClassVideoStacking::initTestCase()
{
    RoleWindowFixture::initOnce();
    m_x = std::make_unique<XServer>();
    QVERIFY2(m_x->ok(), "no X display");
    QVERIFY2(startWindowManager(m_windowManager),
        "openbox is installed with the packages: the stacking is the window manager's");
    QTRY_VERIFY_WITH_TIMEOUT(m_x->windowManagerRunning(), 30000);
    m_canClick = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    if (!m_canClick)
        qWarning("no xdotool: the class window is brought forward by the window manager's activation alone");
}

void TestClassVideoStacking::cleanupTestCase()
{
    stopWindowManager(m_windowManager);
    m_x.reset();
}

void TestClassVideoStacking::init()
{
    m_f.setUp();
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
}

void TestClassVideoStacking::cleanup()
{
    m_f.tearDown();
    QtAV::AVPlayer::setBackendFactory({});
    QDir(downloadResourceDir()).removeRecursively();
}

QWidget *TestClassVideoStacking::openPlayingPlayer(const QString &role)
{
    ClassInfoEntity info = sampleClass();
    if (!addDownloadedVideo(info))
        return nullptr;
    const bool teacher = role == QLatin1String("teacher");
    m_f.useRole(role, teacher ? kTeacherUid : kMiaUid);
    QWidget *window = teacher ? static_cast<QWidget *>(m_f.open<TeacherClassWidget>(info))
                              : static_cast<QWidget *>(m_f.open<StudentClassWidget>(info));
    if (window == nullptr)
        return nullptr;
    m_f.room->showMaximized();
    if (!QTest::qWaitForWindowExposed(m_f.room.get(), 20000))
        return nullptr;
    if (!QTest::qWaitFor([this] { return bool(m_f.room->windowState() & Qt::WindowMaximized); }, 20000))
        return nullptr;
    // The tiles take their size from the maximised window: their column is laid out again before the video
    // comes, as in a class that has run a while.
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    if (teacher) {
        auto *classWindow = static_cast<TeacherClassWidget *>(window);
        auto *button = classWindow->findChild<QPushButton *>(QStringLiteral("btnTeachingVideo"));
        if (button == nullptr)
            return nullptr;
        button->click();
        TeacherVideoListWidget *list = classWindow->videoListWidget();
        if (list == nullptr)
            return nullptr;
        auto *tile = qobject_cast<ListItemTeacherVideo *>(list->listWidget()->itemWidget(list->listWidget()->item(0)));
        if (tile == nullptr)
            return nullptr;
        tile->playButton()->click();
        TeacherVideoPlayerWidget *player = tile->playerWidget();
        if (player == nullptr || !QTest::qWaitForWindowExposed(player, 20000))
            return nullptr;
        receive(501, kMiaUid, {{"type", 6}, {"classid", kClassId}});
        return player->controlUtil()->isPlaying() ? player : nullptr;
    }
    auto *classWindow = static_cast<StudentClassWidget *>(window);
    const QJsonObject video {{"classid", kClassId}, {"mid", info.material.mid},
        {"videoid", info.material.videos.first().id}, {"video", info.material.videos.first().video},
        {"name", info.material.videos.first().name}};
    QJsonObject init = video;
    init.insert(QStringLiteral("type"), 5);
    receive(501, kTeacherUid, init);
    StudentVideoPlayerWidget *player = classWindow->videoControl()->playerWidget();
    if (player == nullptr || !QTest::qWaitForWindowExposed(player, 20000))
        return nullptr;
    QJsonObject play = video;
    play.insert(QStringLiteral("type"), 1);
    receive(501, kTeacherUid, play);
    return player->isPlaying() ? player : nullptr;
}

void TestClassVideoStacking::clickClassWindow(const QPoint &at)
{
    if (m_canClick) {
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("1")});
    }
    m_x->activate(xcb_window_t(m_f.room->winId()));
}

void TestClassVideoStacking::playerStaysOverClassWindow_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher") << QStringLiteral("teacher");
    QTest::newRow("student") << QStringLiteral("student");
}

void TestClassVideoStacking::playerStaysOverClassWindow()
{
    QFETCH(QString, role);
    QPointer<QWidget> player = openPlayingPlayer(role);
    QVERIFY2(player != nullptr, "the class video did not open and play");
    const auto classWindow = xcb_window_t(m_f.room->winId());
    const auto playerWindow = xcb_window_t(player->winId());

    // Both are framed: the window manager runs and manages them.
    QTRY_VERIFY_WITH_TIMEOUT(m_x->topLevelOf(classWindow) != classWindow, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_x->topLevelOf(playerWindow) != playerWindow, 20000);
    QCOMPARE(m_windowManager.state(), QProcess::Running);

    // The player is the class window's own: the window manager keeps it over that window.
    QTRY_COMPARE_WITH_TIMEOUT(m_x->transientFor(playerWindow), classWindow, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_x->stackIndex(playerWindow) > m_x->stackIndex(classWindow), 20000);
    QVERIFY(m_x->stackIndex(classWindow) >= 0);

    const QPoint board = classWindowPoint(m_f.room.get(), player);
    QVERIFY2(!board.isNull(),
        qPrintable(QStringLiteral("the player (%1,%2 %3x%4) covers the whole class window (%5x%6)")
                       .arg(player->frameGeometry().x())
                       .arg(player->frameGeometry().y())
                       .arg(player->frameGeometry().width())
                       .arg(player->frameGeometry().height())
                       .arg(m_f.room->width())
                       .arg(m_f.room->height())));
    // Beside the video tiles, never over them: the teacher's picture and the students' stay in sight.
    const QWidget *tiles = m_f.room->findChild<QWidget *>(QStringLiteral("widgetVideo"));
    QVERIFY(tiles != nullptr && tiles->isVisible());
    const QRect tilesOnScreen(tiles->mapToGlobal(QPoint(0, 0)), tiles->size());
    QTRY_VERIFY2_WITH_TIMEOUT(!player->frameGeometry().intersects(tilesOnScreen),
        qPrintable(QStringLiteral("the player (%1,%2 %3x%4) covers the tiles (%5,%6 %7x%8)")
                       .arg(player->frameGeometry().x())
                       .arg(player->frameGeometry().y())
                       .arg(player->frameGeometry().width())
                       .arg(player->frameGeometry().height())
                       .arg(tilesOnScreen.x())
                       .arg(tilesOnScreen.y())
                       .arg(tilesOnScreen.width())
                       .arg(tilesOnScreen.height())),
        20000);
    for (int click = 0; click < 2; ++click) {
        // The player has the focus first, so the class window's activation shows that the click was handled.
        m_x->activate(playerWindow);
        QTRY_COMPARE_WITH_TIMEOUT(m_x->activeWindow(), playerWindow, 20000);
        clickClassWindow(board);
        QTRY_COMPARE_WITH_TIMEOUT(m_x->activeWindow(), classWindow, 20000);
        QVERIFY2(m_x->stackIndex(playerWindow) > m_x->stackIndex(classWindow),
            qPrintable(QStringLiteral("the %1's player went behind its class window").arg(role)));
        QVERIFY(player != nullptr && player->isVisible());
    }
    QCOMPARE(m_x->transientFor(playerWindow), classWindow);

    // The class ends as the class window leaves it: the player goes with it.
    SignalQueueMgr::instance()->signalClassWidgetClosed();
    QTRY_VERIFY_WITH_TIMEOUT(player == nullptr || !player->isVisible(), 20000);
}

PELTO_QTEST_MAIN(TestClassVideoStacking)
#include "tst_classvideostacking.moc"
