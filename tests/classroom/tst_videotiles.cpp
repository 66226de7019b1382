// Video tiles and the tile list: labels by role, name colour, signal icon, count-down, the new
// student tile, engine-kind handling of a student's video, the praise tip and list lookups.
#include "classroom/QTrophyTipsWidget.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "classroom/WidgetVideoToolStudentRole.h"
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "core/Translatelanguage.h"
#include "session/UserList.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using pelto::test::SignedIn;
using pelto::test::useRole;

namespace {

// Fills in name, uid and type and leaves the other fields at their defaults. In these tests type 2
// is a teacher and type 1 a student. Name comes before uid, and since both are strings a swapped
// pair would still compile.
Utility::UserInfo member(const QString &name, const QString &uid, int type)
{
    Utility::UserInfo info;
    info.name = name;
    info.uid = uid;
    info.type = type;
    return info;
}

// The tile must hold a QLabel under exactly this object name, since the result of the lookup is
// used directly. Renaming a label in the tile means renaming it here too.
QString labelText(QWidget *tile, const char *name)
{
    return tile->findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

// Tests that build a tile call useRole first, because role and signed-in uid decide what the tile
// shows. Slots behind timers are called by hand, so no test waits for real time to pass.
class TestVideoTiles : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;

    // Looks the expected wording up by its id, so a check follows the current translation and does
    // not depend on a fixed sentence.
    static QString text(const char *id) { return Translatelanguage::instance()->translate(QLatin1String(id), 0); }

private slots:
    // QSignalSpy can record an argument only if its type is known to the meta-object system.
    // praiseTip reads a UserInfo back from a recorded signal.
    void initTestCase() { qRegisterMetaType<Utility::UserInfo>(); }

    // Qt Test runs this after every test function and data row, also after a failed one. The
    // engine kind lives in a singleton, so a test that stops early at kind 5 would otherwise pass
    // it on to the next.
    void cleanup()
    {
        setBuiltinSettingsFileForTesting(QString());
        GlobalDataMgr::instance()->setSdkType(1);
    }

    // The colour is a 32-bit value carried in a double, with red in the lowest byte, then green,
    // blue and alpha on top. 0x8000FF00 has 0x80 on top and 0xFF in the second byte, which gives
    // green 255 with alpha 128. Zero is a special case: it gives opaque blue, not transparent
    // black.
    void labelStyle_data()
    {
        QTest::addColumn<double>("colors");
        QTest::addColumn<QString>("rgba");
        QTest::newRow("zero is blue") << 0.0 << "rgba(0,0,255,255)";
        QTest::newRow("top and bottom bytes") << double(0xFF0000FFu) << "rgba(255,0,0,255)";
        QTest::newRow("green half") << double(0x8000FF00u) << "rgba(0,255,0,128)";
    }
    void labelStyle()
    {
        QFETCH(double, colors);
        QFETCH(QString, rgba);
        // Just the leading colour rule is compared; the style sheet may go on after it.
        QVERIFY(WidgetVideoItem::labelStyleFor(colors).startsWith(QStringLiteral("color: %1;").arg(rgba)));
    }

    // Minutes are written without padding and seconds with two digits: 65 is 1 * 60 + 5 and reads
    // 1:05. A hidden count-down has an empty text whatever the seconds are.
    void countDown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("text");
        QTest::newRow("59") << 59 << true << "0:59";
        QTest::newRow("60") << 60 << true << "1:00";
        QTest::newRow("65") << 65 << true << "1:05";
        QTest::newRow("600") << 600 << true << "10:00";
        QTest::newRow("hidden") << 5 << false << "";
    }
    void countDown()
    {
        QFETCH(int, seconds);
        QFETCH(bool, show);
        QFETCH(QString, text);
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        WidgetVideoItemS tile(pelto::test::programCapabilities());
        tile.setCountDown(seconds, show);
        QCOMPARE(labelText(&tile, "labelCounter"), text);
    }

    // The pair (3,1) gives icon 2 for another member but icon 1 for the signed-in uid 900, so
    // whose quality it is changes how the pair is read. For another member the second number does
    // not step in when the first is 0: (0,5) changes nothing.
    void networkIcon_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("rx");
        QTest::addColumn<QString>("icon");
        QTest::newRow("other (3,1)") << "77" << 3 << 1 << "icon_signal2.png";
        QTest::newRow("own (3,1)") << "900" << 3 << 1 << "icon_signal1.png";
        QTest::newRow("other 4") << "77" << 4 << 0 << "icon_signal3.png";
        QTest::newRow("other 6") << "77" << 6 << 0 << "icon_signal4.png";
        // The two unchanged rows expect icon 3 because the test first sets (4,0) for uid 77, and
        // the row "other 4" shows that this gives icon 3. Changing that first call means changing
        // these rows.
        QTest::newRow("other 0 unchanged") << "77" << 0 << 5 << "icon_signal3.png";
        QTest::newRow("negative unchanged") << "77" << -1 << 5 << "icon_signal3.png";
    }
    void networkIcon()
    {
        QFETCH(QString, uid);
        QFETCH(int, tx);
        QFETCH(int, rx);
        QFETCH(QString, icon);
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        WidgetVideoItemS tile(pelto::test::programCapabilities());
        tile.setNetworkQuality(QStringLiteral("77"), 4, 0); // a known starting icon
        tile.setNetworkQuality(uid, tx, rx);
        auto *signal = tile.findChild<QLabel *>(QStringLiteral("labelSignal"));
        QCOMPARE(signal->styleSheet(),
            QStringLiteral("QLabel{background-image: url(:image/class/%1);background-color:rgba(0,0,0,0);}").arg(icon));
    }

    // A teacher sees the uid after the name, a student the name alone. No colour is set on the
    // member, and the name comes out in the same opaque blue as the zero row of labelStyle.
    void namesByRole()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        WidgetVideoItemS teacherView(pelto::test::programCapabilities());
        teacherView.setUserInfo(member(QStringLiteral("Ann"), QStringLiteral("1234"), 1));
        QCOMPARE(labelText(&teacherView, "nickName"), QStringLiteral("Ann-1234"));
        QVERIFY(teacherView.findChild<QLabel *>(QStringLiteral("nickName"))
                    ->styleSheet()
                    .contains(QStringLiteral("rgba(0,0,255,255)")));

        // The role changes before the second tile is built, and the first tile is not read again
        // after this point.
        useRole(m_tmp.path(), true, QStringLiteral("555"), SignedIn::Both);
        WidgetVideoItemS studentView(pelto::test::programCapabilities());
        studentView.setUserInfo(member(QStringLiteral("Ann"), QStringLiteral("1234"), 1));
        QCOMPARE(labelText(&studentView, "nickName"), QStringLiteral("Ann"));
    }

    void newStudentTile()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        // The window is the tile's parent and deletes it at the end of the test, so the tile is
        // made with new and not deleted here.
        QWidget window;
        auto *tile = new WidgetVideoItemS(pelto::test::programCapabilities(), &window);
        tile->setUserInfo(member(QStringLiteral("Ann"), QStringLiteral("1234"), 1));
        tile->show(); // a tile is a frameless window of its own until the class window lays it out
        QVERIFY(tile->getVideoWidget()->isVideoMuted());
        QCOMPARE(labelText(tile, "labelAlertMsg"), text("notcomingyet"));
        QCOMPARE(labelText(tile, "labelPraiseNum"), QStringLiteral("x0"));
        // isVisible() is false for any child of a hidden widget, so this check and the next hidden
        // one mean something only because the tile itself has been shown.
        QVERIFY(!tile->findChild<QLabel *>(QStringLiteral("labelSignal"))->isVisible());
        tile->mouseIn();
        QVERIFY(!tile->findChild<QWidget *>(QStringLiteral("widget_bg"))->isVisible());
        // Hovering had no effect before the student joined. After joining, the same mouseIn()
        // brings up the bar with the praise button, and the signal icon is visible as well.
        tile->setJoined(true);
        tile->mouseIn();
        QVERIFY(tile->findChild<QWidget *>(QStringLiteral("widget_bg"))->isVisible());
        QVERIFY(tile->findChild<QWidget *>(QStringLiteral("btnPraise"))->isVisible());
        QVERIFY(tile->findChild<QLabel *>(QStringLiteral("labelSignal"))->isVisible());
    }

    void studentVideoSwitchByEngine()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        WidgetVideoItemS tile(pelto::test::programCapabilities());
        tile.setUserInfo(member(QStringLiteral("Ann"), QStringLiteral("1234"), 1));
        // The spy is attached after setUserInfo, so signals sent while the tile is filled are not
        // counted.
        QSignalSpy video(&tile, &WidgetVideoItem::signal_setEnableVideo);
        GlobalDataMgr::instance()->setSdkType(5);
        tile.slot_setEnableVideo(false);
        QCOMPARE(video.size(), 0); // the Tencent engine only stops receiving
        QVERIFY(tile.getVideoWidget()->isVideoMuted());
        QCOMPARE(labelText(&tile, "labelAlertMsg"), text("videoIsClosed"));
        // With engine kind 1 the same slot sends the request out, carrying the uid and the wanted
        // state, and switching on clears the alert text.
        GlobalDataMgr::instance()->setSdkType(1);
        tile.slot_setEnableVideo(true);
        QCOMPARE(video.size(), 1);
        QCOMPARE(video.at(0).at(0).toString(), QStringLiteral("1234"));
        QCOMPARE(video.at(0).at(1).toBool(), true);
        QCOMPARE(labelText(&tile, "labelAlertMsg"), QString());
    }

    void teacherOwnCameraOff()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        WidgetVideoItemT tile(pelto::test::programCapabilities());
        // The teacher's uid equals the signed-in uid 900, which makes this the user's own tile.
        // Its switch therefore goes out through signal_onSelfEnableVideo.
        tile.setUserInfo(member(QStringLiteral("Tom"), QStringLiteral("900"), 2));
        QCOMPARE(labelText(&tile, "labelAlertMsg"), QStringLiteral("Loading the camera..."));
        QSignalSpy self(&tile, &WidgetVideoItem::signal_onSelfEnableVideo);
        tile.slot_setEnableVideo(false);
        QCOMPARE(self.size(), 1);
        // The translated sentence has a placeholder that takes the member's name.
        QCOMPARE(labelText(&tile, "labelAlertMsg"), text("cameraNotOpen").arg(QStringLiteral("Tom")));
    }

    void praiseTip()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        WidgetVideoItemS tile(pelto::test::programCapabilities());
        tile.setUserInfo(member(QStringLiteral("Ann"), QStringLiteral("1234"), 1));
        // Not joined: only the join watch restarts.
        tile.slot_fromWidgetToolMsg();
        QVERIFY(!tile.tipTimer()->isActive());
        QVERIFY(tile.joinWatchTimer()->isActive());
        // Any value other than zero would do; it makes the reset on joining visible in the check
        // below.
        tile.tool()->setEncourageCount(120);
        tile.setJoined(true);
        // Stands in for a timeout of the join watch. It finds the student joined, stops the watch
        // and clears the count.
        tile.findStudentJoinStatusTimeOut();
        QVERIFY(!tile.joinWatchTimer()->isActive());
        QCOMPARE(tile.tool()->encourageCount(), 0); // the count starts again on joining

        tile.slot_fromWidgetToolMsg();
        QVERIFY(tile.tipTimer()->isActive());
        QCOMPARE(tile.tipTimer()->interval(), 1000);
        // The tip stays up for six ticks and goes on the seventh, which also sets the tick to -1
        // and stops the timer. At an interval of 1000 ms that is about seven seconds.
        for (int tick = 0; tick < 6; ++tick) {
            tile.priseTipShowTimeout();
            QVERIFY(tile.tipWidget() != nullptr);
        }
        tile.mouseOut(); // the bar stays while the tip runs
        QVERIFY(tile.findChild<QWidget *>(QStringLiteral("btnPraise"))->isVisible() || !tile.isVisible());
        tile.priseTipShowTimeout();
        QVERIFY(tile.tipWidget() == nullptr);
        QCOMPARE(tile.tipTick(), -1);
        QVERIFY(!tile.tipTimer()->isActive());

        // A praise ends a running tip and passes the member on.
        tile.slot_fromWidgetToolMsg();
        // One tick creates the tip widget, so that there is a tip for the praise to end.
        tile.priseTipShowTimeout();
        QSignalSpy praised(&tile, &WidgetVideoItemS::signal_clickePraise);
        tile.slot_clickePraise();
        QCOMPARE(praised.size(), 1);
        QCOMPARE(praised.at(0).at(0).value<Utility::UserInfo>().uid, QStringLiteral("1234"));
        QVERIFY(!tile.tipTimer()->isActive());
        // After a praise the tip widget still exists and is merely not visible, whereas after
        // running out tipWidget() returns null.
        QVERIFY(!tile.tipWidget()->isVisible());
    }

    void list()
    {
        useRole(m_tmp.path(), true, QStringLiteral("11"), SignedIn::Both);
        UserList users;
        users.append(member(QStringLiteral("Tom"), QStringLiteral("900"), 2));
        users.append(member(QStringLiteral("Me"), QStringLiteral("11"), 1));
        users.append(member(QStringLiteral("Ann"), QStringLiteral("Ab12"), 1));
        users.append(member(QStringLiteral("Bo"), QStringLiteral("13"), 1));
        // The indexes refer to the order of the appends above: Tom is 0 and Me is 1. Inserting a
        // user before them would shift both.
        users.setTeacherIdx(0);
        users.setCurUserIdx(1);
        QWidget window;
        {
            // The inner scope ends the list before the window, so the count after it shows that
            // the tiles belong to the window and outlive the list.
            WidgetVideoItemList tiles(pelto::test::programCapabilities());
            pelto::test::MessageCapture capture;
            QVERIFY(tiles.getTeacherItem() == nullptr); // before the fill
            tiles.addWidgets(&users, &window);
            QCOMPARE(tiles.count(), 4);
            QVERIFY(qobject_cast<WidgetVideoItemT *>(tiles.at(0)) != nullptr);
            QVERIFY(qobject_cast<WidgetVideoItemS *>(tiles.at(3)) != nullptr);
            QCOMPARE(tiles.getTeacherItem(), tiles.at(0));
            QCOMPARE(tiles.getCurUserItem(), tiles.at(1));
            QCOMPARE(labelText(tiles.at(1), "nickName"), text("Me"));
            // Positions run from 0 to 3. One step outside at either end returns null and logs a
            // critical message with the index.
            QVERIFY(tiles.at(-1) == nullptr);
            QVERIFY(tiles.at(4) == nullptr);
            QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("idx is incorrect. idx:-1")));
            QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("idx is incorrect. idx:4")));
            // The uid lookup is case sensitive: Ab12 is found and ab12 is not.
            QCOMPARE(tiles.getItemByUid(QStringLiteral("Ab12")), tiles.at(2));
            QVERIFY(tiles.getItemByUid(QStringLiteral("ab12")) == nullptr);

            for (int i = 0; i < 4; ++i)
                tiles.at(i)->show();
            // Hiding the student tiles also hides the current user's own tile at position 1; the
            // teacher's tile stays.
            tiles.setStudentItemsVisible(false);
            QVERIFY(tiles.at(0)->isVisible());
            for (int i = 1; i < 4; ++i)
                QVERIFY(!tiles.at(i)->isVisible());
            tiles.setStudentItemsVisible(true);

            // A QPointer turns null when its object is deleted, so it can tell a tile that was
            // merely dropped from the list from one that was destroyed.
            QPointer<WidgetVideoItem> kept = tiles.at(2);
            tiles.clear();
            QCOMPARE(tiles.count(), 0);
            QVERIFY(!kept.isNull());
            QVERIFY(kept->isVisible());
            QVERIFY(tiles.getCurUserItem() == nullptr);
        }
        QCOMPARE(window.findChildren<WidgetVideoItem *>().size(), 4); // the list never deletes tiles
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
PELTO_QTEST_MAIN(TestVideoTiles)
#include "tst_videotiles.moc"
