/*
 * Fills a list with student rows and keeps the uids of the checked ones in m_selection. Checks
 * travel one way: a row reports through signal_checkedState, slot_onCheckedState updates the
 * selection, and the Send button follows it. Channel and avatar updates look up the row by uid.
 */
#include "classroom/WidgetAwardsList.h"

#include "classroom/ClassMembers.h"
#include "classroom/StudentAwardsListItem.h"
#include "session/UserList.h"
#include "ui_WidgetAwardsList.h"

#include <QListWidgetItem>
#include <QtDebug>

WidgetAwardsList::WidgetAwardsList(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetAwardsList>())
{
    // setupUi also links slots named on_object_signal to the form's objects, so renaming a button
    // or its slot breaks the link without a compile error.
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    m_selection.clear();
}

WidgetAwardsList::~WidgetAwardsList() = default;

// Nothing here empties the list, so a second call would add a second set of rows.
void WidgetAwardsList::setUserList(UserList *users, const ClassMembers *memberRows)
{
    if (!users) {
        qInfo() << "Class user list is null.";
        return;
    }
    const QVector<Utility::UserInfo> members = users->getUserInfos();
    const QString teacherUid = users->getTeacher().uid;
    for (const Utility::UserInfo &member : members) {
        if (member.uid == teacherUid)
            continue;
        auto *row = new StudentAwardsListItem();
        // Connected before the row is filled, so a check reported during setUserInfo already
        // reaches the selection.
        connect(row, &StudentAwardsListItem::signal_checkedState, this, &WidgetAwardsList::slot_onCheckedState);
        row->setUserInfo(member, memberRows != nullptr ? memberRows->member(member.uid).joined : member.inChannel);
        auto *item = new QListWidgetItem(ui->listWidget);
        item->setFlags(Qt::NoItemFlags);
        item->setBackground(QColor(229, 233, 232));
        // The list takes an item's height from this hint, not from the row widget placed on it.
        item->setSizeHint(QSize(270, 60));
        ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
        ui->listWidget->setItemWidget(item, row);
    }
    ui->btnSend->setEnabled(!m_selection.isEmpty());
}

QList<StudentAwardsListItem *> WidgetAwardsList::rows() const
{
    QList<StudentAwardsListItem *> list;
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        if (auto *row = qobject_cast<StudentAwardsListItem *>(ui->listWidget->itemWidget(ui->listWidget->item(i))))
            list.append(row);
    }
    return list;
}

StudentAwardsListItem *WidgetAwardsList::rowOf(const QString &uid) const
{
    for (StudentAwardsListItem *row : rows()) {
        if (row->uid() == uid)
            return row;
    }
    return nullptr;
}

// Checking A, then B, then unchecking and checking A again gives B, A. Each change must be
// reported once: a repeated check would enter the uid twice.
void WidgetAwardsList::slot_onCheckedState(QString uid, bool state)
{
    if (state)
        m_selection.append(uid);
    else
        m_selection.removeOne(uid);
    ui->btnSend->setEnabled(!m_selection.isEmpty());
}

// Overrides a choice the teacher made by hand. m_selection is not touched here; it changes when
// the row reports its new state.
void WidgetAwardsList::slot_onUpdateStudentInChannelState(QString uid, bool isInChannel)
{
    if (StudentAwardsListItem *row = rowOf(uid))
        row->setChecked(isInChannel);
}

void WidgetAwardsList::slot_onUpdateStudentAvatar(QString uid, QString picPath)
{
    if (StudentAwardsListItem *row = rowOf(uid))
        row->setAvatar(picPath);
}

void WidgetAwardsList::on_btnClose_clicked()
{
    close();
    emit signal_awardsWidgetClose();
}

void WidgetAwardsList::on_btnSend_clicked()
{
    emit signal_sendPraise(m_selection);
    // Sent, the panel goes as by its close button: left open it stood under the trophy show and then under
    // whatever the teacher opened next. The checks stay for the next time.
    close();
    emit signal_awardsWidgetClose();
}
