// The teacher's class video on a real display, under a window manager when one is installed: what the
// screen shows around the playing player is the class window (its board and the whole video list), the
// player leaves the video tiles in sight whatever the window's size, and once the video has ended the list
// is on screen with the Video button checked, so one click closes it.
#include "classroom/TeacherClassWidget.h"
#include "core/Paths.h"
#include "media/ListItemTeacherVideo.h"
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
#include <QScreen>

using namespace pelto::test;

namespace {

// Share of the sampled points of area (screen coordinates) where the screen shows what the widget draws.
double shownShare(const QImage &screen, QWidget *widget, const QRect &area, const QRect &skip = QRect())
{
    const QImage own = widget->grab().toImage();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    int points = 0;
    int same = 0;
    for (int y = area.top() + 4; y < area.bottom(); y += 12) {
        for (int x = area.left() + 4; x < area.right(); x += 12) {
            if (skip.contains(x, y))
                continue;
            const QPoint local = QPoint(x, y) - origin;
            if (!own.rect().contains(local) || !screen.rect().contains(x, y))
                continue;
            ++points;
            const QColor a = screen.pixelColor(x, y);
            const QColor b = own.pixelColor(local);
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24)
                ++same;
        }
    }
    return points > 0 ? double(same) / points : 0.0;
}

QImage screenImage(const QWidget *window)
{
    return window->screen()->grabWindow(0).toImage();
}

// Qt says a window is maximised as soon as it asks; the window manager's answer comes later, on a busy machine
// after the next steps began. Waits until the window's frame fills the screen's room.
bool awaitMaximized(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window, 20000))
        return false;
    const QRect room = window->screen()->availableGeometry();
    const auto filled = [window, room] {
        return (window->windowState() & Qt::WindowMaximized) && window->frameGeometry().width() >= room.width()
            && window->frameGeometry().height() >= room.height() * 9 / 10;
    };
    if (!QTest::qWaitFor(filled, 20000))
        qWarning() << "not maximised:" << window->frameGeometry() << "of" << room;
    return filled();
}

} // namespace

class TestTeacherVideoScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void playingAndEnded();
    void tilesStayInSight_data();
    void tilesStayInSight();

private:
    QProcess m_windowManager;
    RoleWindowFixture m_f;
};

void TestTeacherVideoScreen::initTestCase()
{
    RoleWindowFixture::initOnce();
    // A window manager frames and stacks the windows as on a desktop; without one the display test still runs.
    if (!startWindowManager(m_windowManager))
        qWarning("no openbox: the windows are not framed by a window manager");
}

void TestTeacherVideoScreen::cleanupTestCase()
{
    stopWindowManager(m_windowManager);
}

void TestTeacherVideoScreen::init()
{
    m_f.setUp();
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
}

void TestTeacherVideoScreen::cleanup()
{
    m_f.tearDown();
    QtAV::AVPlayer::setBackendFactory({});
    QDir(downloadResourceDir()).removeRecursively();
}

void TestTeacherVideoScreen::playingAndEnded()
{
    ClassInfoEntity info = sampleClass();
    QVERIFY(addDownloadedVideo(info));
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>(info);
    QVERIFY(window != nullptr);
    m_f.room->showMaximized();
    QVERIFY(awaitMaximized(m_f.room.get()));

    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnTeachingVideo"));
    QVERIFY(button != nullptr);
    button->click();
    QPointer<TeacherVideoListWidget> list = window->videoListWidget();
    QVERIFY(list != nullptr && list->isVisible());
    auto *tile = qobject_cast<ListItemTeacherVideo *>(list->listWidget()->itemWidget(list->listWidget()->item(0)));
    QVERIFY(tile != nullptr);
    tile->playButton()->click();
    QPointer<TeacherVideoPlayerWidget> player = tile->playerWidget();
    QVERIFY(player != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(player.data(), 20000));
    receive(501, kMiaUid, {{"type", 6}, {"classid", kClassId}});
    QVERIFY(player->controlUtil()->isPlaying());

    // While it plays: the player stands beside the list, not over it, and around the player the screen shows
    // the class window as it draws itself: the board and the whole list, no other window over them.
    const QRect listArea(list->mapToGlobal(QPoint(0, 0)), list->size());
    const auto rectText = [](const QRect &r) {
        return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!player->frameGeometry().intersects(listArea),
        qPrintable(QStringLiteral("player %1, list %2, class window %3")
                       .arg(rectText(player->frameGeometry()), rectText(listArea),
                           rectText(QRect(window->mapToGlobal(QPoint(0, 0)), window->size())))),
        20000);
    const QRect classArea(m_f.room->mapToGlobal(QPoint(0, 0)), m_f.room->size());
    QTRY_VERIFY_WITH_TIMEOUT(shownShare(screenImage(window), list, listArea) > 0.97, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        shownShare(screenImage(window), m_f.room.get(), classArea, player->frameGeometry()) > 0.9, 20000);

    // The video ends: the player goes, the list stays on screen and the button stays checked.
    auto *backend = qobject_cast<FakeAVPlayerBackend *>(player->player()->backend());
    QVERIFY(backend != nullptr);
    backend->advance(backend->duration() + 1000);
    QTRY_VERIFY_WITH_TIMEOUT(player.isNull() || !player->isVisible(), 20000);
    QVERIFY(list != nullptr && list->isVisible());
    QVERIFY(button->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(shownShare(screenImage(window), list, listArea) > 0.97, 20000);

    // One click closes the list it shows, a second opens it again.
    button->click();
    QVERIFY(window->videoListWidget() == nullptr);
    QVERIFY(!button->isChecked());
    QVERIFY(button->isEnabled());
    button->click();
    QVERIFY(window->videoListWidget() != nullptr && window->videoListWidget()->isVisible());
    QVERIFY(button->isChecked());
}

void TestTeacherVideoScreen::tilesStayInSight_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("maximised") << true;
    QTest::newRow("its own size") << false;
}

void TestTeacherVideoScreen::tilesStayInSight()
{
    QFETCH(bool, maximized);
    ClassInfoEntity info = sampleClass();
    QVERIFY(addDownloadedVideo(info));
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>(info);
    QVERIFY(window != nullptr);
    if (maximized) {
        m_f.room->showMaximized();
        QVERIFY(awaitMaximized(m_f.room.get()));
    } else {
        m_f.room->showNormal();
        m_f.room->resize(m_f.room->minimumSize());
        QVERIFY(QTest::qWaitForWindowExposed(m_f.room.get(), 20000));
        QTRY_COMPARE_WITH_TIMEOUT(m_f.room->size(), m_f.room->minimumSize(), 20000);
    }
    QVERIFY(window->videoTilesArea().isValid());

    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnTeachingVideo"));
    QVERIFY(button != nullptr);
    button->click();
    QPointer<TeacherVideoListWidget> list = window->videoListWidget();
    QVERIFY(list != nullptr && list->isVisible());
    auto *tile = qobject_cast<ListItemTeacherVideo *>(list->listWidget()->itemWidget(list->listWidget()->item(0)));
    QVERIFY(tile != nullptr);
    tile->playButton()->click();
    QPointer<TeacherVideoPlayerWidget> player = tile->playerWidget();
    QVERIFY(player != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(player.data(), 20000));

    // The player and its frame lie beside the tiles, and the screen shows the tiles as the window draws them.
    const auto tiles = [window] { return window->videoTilesArea(); };
    QTRY_VERIFY2_WITH_TIMEOUT(!player->frameGeometry().intersects(tiles()),
        qPrintable(QStringLiteral("player at (%1, %2) %3 x %4, tiles from x %5")
                       .arg(player->frameGeometry().x())
                       .arg(player->frameGeometry().y())
                       .arg(player->frameGeometry().width())
                       .arg(player->frameGeometry().height())
                       .arg(tiles().x())),
        20000);
    QVERIFY(player->width() >= player->minimumWidth() && player->height() >= player->minimumHeight());
    QTRY_VERIFY_WITH_TIMEOUT(shownShare(screenImage(window), m_f.room.get(), tiles()) > 0.9, 20000);
    player->close();
}

PELTO_QTEST_MAIN(TestTeacherVideoScreen)
#include "tst_teachervideoscreen.moc"
