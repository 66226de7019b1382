// The teacher's Trophy popup ("Trophy distribution"): Send gives the checked students their awards and closes
// the popup, as its close button does, so it never stands under the trophy show; the trophy button opens it
// again with one click, the checks kept.
#include "classroom/ClassPraise.h"
#include "classroom/StudentAwardsListItem.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "session/UserList.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>

using namespace pelto::test;

namespace {

QPushButton *button(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestTrophyPopup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void panelCloses_data();
    void panelCloses();
    void sendInClassWindow();

private:
    RoleWindowFixture m_f;
};

void TestTrophyPopup::initTestCase()
{
    RoleWindowFixture::initOnce();
}

void TestTrophyPopup::init()
{
    m_f.setUp();
}

void TestTrophyPopup::cleanup()
{
    m_f.tearDown();
}

void TestTrophyPopup::panelCloses_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("sends");
    QTest::newRow("close button") << QStringLiteral("btnClose") << 0;
    QTest::newRow("send") << QStringLiteral("btnSend") << 1;
}

void TestTrophyPopup::panelCloses()
{
    QFETCH(QString, buttonName);
    QFETCH(int, sends);
    UserList users;
    Utility::UserInfo teacher;
    teacher.uid = kTeacherUid;
    teacher.type = UserList::kTeacherType;
    teacher.inChannel = true;
    Utility::UserInfo mia;
    mia.uid = kMiaUid;
    mia.type = UserList::kStudentType;
    mia.inChannel = true;
    users.append(teacher);
    users.append(mia);
    users.setTeacherIdx(0);

    QWidget classWindow;
    classWindow.resize(800, 600);
    auto *list = new WidgetAwardsList(&classWindow);
    list->setUserList(&users);
    classWindow.show();
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(&classWindow));
    QSignalSpy sent(list, &WidgetAwardsList::signal_sendPraise);
    QSignalSpy closed(list, &WidgetAwardsList::signal_awardsWidgetClose);

    QTest::mouseClick(button(list, qPrintable(buttonName)), Qt::LeftButton);
    QCOMPARE(sent.size(), sends);
    if (sends > 0)
        QCOMPARE(sent.first().first().value<QList<QString>>(), QList<QString>({kMiaUid}));
    QCOMPARE(closed.size(), 1);
    QVERIFY(list->isHidden());
    // The checks stay for the next time it opens.
    QCOMPARE(list->selection(), QList<QString>({kMiaUid}));
}

void TestTrophyPopup::sendInClassWindow()
{
    m_f.useRole(QStringLiteral("teacher"), kTeacherUid);
    TeacherClassWidget *window = m_f.open<TeacherClassWidget>();
    QVERIFY(window != nullptr);
    m_f.room->resize(1280, 800);
    m_f.room->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_f.room.get()));
    WidgetAwardsList *list = window->awardsList();
    QVERIFY(list != nullptr);
    // The teacher and Mia are in the channel, Leo is not: Mia's row is checked as she comes in.
    window->session().setOwnInChannel(kTeacherUid, true);
    window->session().showMemberInChannel(kMiaUid, true);
    QCOMPARE(list->selection(), QList<QString>({kMiaUid}));

    QPushButton *trophy = button(window, "btnTrophy");
    QVERIFY(trophy != nullptr);
    trophy->click();
    QVERIFY(list->isVisible());

    // Send: Mia's award goes out, the trophy show starts and the popup is gone from over the class.
    QTest::mouseClick(button(list, "btnSend"), Qt::LeftButton);
    QCOMPARE(ofType(*m_f.sent, 403).size(), 1);
    QVERIFY(window->praise()->isAnimating());
    QVERIFY(list->isHidden());
    // The button no longer looks pressed for a popup that is gone.
    QVERIFY(!trophy->isCheckable() || !trophy->isChecked());

    // One click on the trophy opens it again, Mia still checked.
    trophy->click();
    QVERIFY(list->isVisible());
    QVERIFY(!trophy->isCheckable() || trophy->isChecked());
    QCOMPARE(list->selection(), QList<QString>({kMiaUid}));
}

PELTO_QTEST_MAIN(TestTrophyPopup)
#include "tst_trophypopup.moc"
