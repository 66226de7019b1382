// The trophy list: rows for the students only, check state following the channel, the selection in
// check order and the Send button following it, and the hub's avatar and state signals.
#include "classroom/StudentAwardsListItem.h"
#include "classroom/WidgetAwardsList.h"
#include "session/UserList.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds one roster entry for the tests. The name is derived from the uid, so "s1" gets "name-s1",
// and the row label check in rowsAndFirstEntry relies on that pattern. Leaving out the avatar
// gives a null path.
Utility::UserInfo member(const QString &uid, int type, bool inChannel, const QString &avatar = QString())
{
    Utility::UserInfo info;
    info.uid = uid;
    info.name = QStringLiteral("name-") + uid;
    info.type = type;
    info.inChannel = inChannel;
    info.avatar = avatar;
    return info;
}

// Keeps the row order, so comparing its result checks the order of the rows as well as who has
// one.
QStringList rowUids(const WidgetAwardsList &list)
{
    QStringList uids;
    for (StudentAwardsListItem *row : list.rows())
        uids << row->uid();
    return uids;
}

QPushButton *sendButton(QWidget &list)
{
    return list.findChild<QPushButton *>(QStringLiteral("btnSend"));
}

// Found by object name inside the row, so renaming the check box in the widget breaks these tests.
QCheckBox *checkOf(StudentAwardsListItem *row)
{
    return row->findChild<QCheckBox *>(QStringLiteral("checkBox"));
}

} // namespace

// Each test builds its own roster and list and drives them directly: the roster through
// setUserList, channel changes by calling the hub's slots, the teacher's choices through the check
// boxes. The roster is declared before the list, so it is destroyed after the list that was given
// its address.
class TestAwardsList : public QObject
{
    Q_OBJECT
private:
    // Holds the picture written by avatars(); the directory is removed with the test object.
    QTemporaryDir m_tmp;

    // Teacher t1 first, then students s1 (in the channel when asked) and s2, s3 (out).
    void fill(UserList &users, bool s1InChannel)
    {
        users.append(member(QStringLiteral("t1"), UserList::kTeacherType, true));
        users.append(member(QStringLiteral("s1"), UserList::kStudentType, s1InChannel));
        users.append(member(QStringLiteral("s2"), UserList::kStudentType, false));
        users.append(member(QStringLiteral("s3"), UserList::kStudentType, false));
        // The index is a position in the append order: 0 is right only because t1 was appended
        // first.
        users.setTeacherIdx(0);
    }

private slots:
    // Without a roster the list must stay usable: no rows, and nothing to send.
    void nullRoster()
    {
        WidgetAwardsList list;
        list.setUserList(nullptr);
        QVERIFY(list.rows().isEmpty());
        QVERIFY(!sendButton(list)->isEnabled());
    }

    void rowsAndFirstEntry()
    {
        UserList users;
        fill(users, false);
        WidgetAwardsList list;
        list.setUserList(&users);
        // t1 is in the roster but has no row, so row numbers run one behind roster positions: s1
        // is row 0, s2 row 1.
        QCOMPARE(rowUids(list), QStringList({"s1", "s2", "s3"}));
        for (StudentAwardsListItem *row : list.rows()) {
            QVERIFY(!checkOf(row)->isChecked());
            // A single arg() fills both places: for s1 the label reads "name-s1  s1", with two
            // spaces.
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("labNickName"))->text(),
                QStringLiteral("name-%1  %1").arg(row->uid()));
        }
        QVERIFY(!sendButton(list)->isEnabled());
        auto *items = list.findChild<QListWidget *>(QStringLiteral("listWidget"));
        // The list item itself can be neither selected nor enabled; choosing goes through the
        // check box of the row widget laid over it.
        QCOMPARE(items->item(0)->flags(), Qt::NoItemFlags);
        QCOMPARE(items->item(0)->sizeHint(), QSize(270, 60));

        // The first student to enter is checked, selected and enables Send.
        list.slot_onUpdateStudentInChannelState(QStringLiteral("s2"), true);
        QVERIFY(checkOf(list.rows().at(1))->isChecked());
        QCOMPARE(list.selection(), QList<QString>({"s2"}));
        QVERIFY(sendButton(list)->isEnabled());
        // The teacher or an unknown uid change nothing.
        list.slot_onUpdateStudentInChannelState(QStringLiteral("t1"), true);
        list.slot_onUpdateStudentInChannelState(QStringLiteral("x9"), true);
        QCOMPARE(list.selection(), QList<QString>({"s2"}));
        // Leaving the channel unchecks; the last one out disables Send.
        list.slot_onUpdateStudentInChannelState(QStringLiteral("s2"), false);
        // The check came from entering the channel, and leaving takes it back without any click.
        QVERIFY(list.selection().isEmpty());
        QVERIFY(!sendButton(list)->isEnabled());
    }

    void inChannelAtStartAndCheckOrder()
    {
        UserList users;
        fill(users, true);
        WidgetAwardsList list;
        list.setUserList(&users);
        // A student already in the channel is checked by setUserList alone; no state slot has been
        // called here.
        QVERIFY(checkOf(list.rows().at(0))->isChecked());
        QCOMPARE(list.selection(), QList<QString>({"s1"}));
        QVERIFY(sendButton(list)->isEnabled());

        // The selection follows the order of checking, not the rows.
        checkOf(list.rows().at(2))->click(); // as the teacher's click
        // Checking from code counts like a click. Row 2 was checked before row 1, so s3 comes
        // before s2 in the selection.
        checkOf(list.rows().at(1))->setChecked(true);
        QCOMPARE(list.selection(), QList<QString>({"s1", "s3", "s2"}));
        // Taking out the first entry leaves the others in their order.
        checkOf(list.rows().at(0))->setChecked(false);
        QCOMPARE(list.selection(), QList<QString>({"s3", "s2"}));

        QSignalSpy sent(&list, &WidgetAwardsList::signal_sendPraise);
        QTest::mouseClick(sendButton(list), Qt::LeftButton);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().first().value<QList<QString>>(), QList<QString>({"s3", "s2"}));
        // Sending does not clear the selection, so the same students can be praised again.
        QCOMPARE(list.selection(), QList<QString>({"s3", "s2"}));

        // Unchecking the rest disables Send.
        checkOf(list.rows().at(2))->setChecked(false);
        checkOf(list.rows().at(1))->setChecked(false);
        QVERIFY(!sendButton(list)->isEnabled());
    }

    void avatars()
    {
        const QString picture = m_tmp.filePath(QStringLiteral("s1.png"));
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(picture));
        UserList users;
        users.append(member(QStringLiteral("t1"), UserList::kTeacherType, true));
        users.append(member(QStringLiteral("s1"), UserList::kStudentType, false, picture));
        users.append(member(QStringLiteral("s2"), UserList::kStudentType, false, m_tmp.filePath("none.png")));
        users.setTeacherIdx(0);
        WidgetAwardsList list;
        list.setUserList(&users);
        // Fetches the row anew on each call, so it reads the picture that the label holds at that
        // moment.
        const auto avatarOf = [&list](int row) {
            return list.rows()
                .at(row)
                ->findChild<QLabel *>(QStringLiteral("labAvatar"))
                ->pixmap(Qt::ReturnByValue)
                .toImage();
        };
        const QImage defaultHead = QPixmap(QStringLiteral(":/image/class/default_chathead.png")).toImage();
        // Guards the comparisons below: if the resource were missing, two null images would
        // compare equal and prove nothing.
        QVERIFY(!defaultHead.isNull());
        // One pixel in the middle is enough to recognise the green picture, and it does not depend
        // on how the edges are drawn.
        QCOMPARE(avatarOf(0).pixel(32, 32), QColor(Qt::green).rgba());
        // An unreadable file keeps the default picture.
        QCOMPARE(avatarOf(1), defaultHead);

        // A fetched avatar: a known uid gets the picture, an unknown or empty one nothing.
        list.slot_onUpdateStudentAvatar(QStringLiteral("s2"), picture);
        // s2 showed the default head until now, so any difference means that the fetched picture
        // arrived.
        QVERIFY(avatarOf(1) != defaultHead);
        const QImage before = avatarOf(0);
        list.slot_onUpdateStudentAvatar(QStringLiteral("x9"), QString());
        list.slot_onUpdateStudentAvatar(QStringLiteral("s1"), QString());
        // s1 keeps its green picture: an empty path does not put the default head back.
        QCOMPARE(avatarOf(0), before);
    }

    void closeButton()
    {
        QWidget classWindow;
        // Declared after its parent, so the list is destroyed first and the parent does not delete
        // it a second time.
        WidgetAwardsList list(&classWindow);
        classWindow.show();
        list.show();
        QSignalSpy closed(&list, &WidgetAwardsList::signal_awardsWidgetClose);
        QTest::mouseClick(list.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        // The click must both report the closing and hide the list; the class window stays open.
        QVERIFY(!list.isVisible());
    }
};

PELTO_QTEST_MAIN(TestAwardsList)
#include "tst_awardslist.moc"
