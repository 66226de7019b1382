/*
 * Builds a column with a group box and fills it with one check box per roster member, each
 * carrying the member's uid. setUsers must run before a derived tab uses m_session, which is null
 * until then. checkedBoxes reads the states afresh on each call, so no selection is stored apart
 * from the boxes.
 */
#include "classroom/MonitorMemberTab.h"

#include "classroom/ClassSession.h"
#include "session/UserList.h"
#include "widgets/UserCheckBox.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

MonitorMemberTab::MonitorMemberTab(QWidget *parent, bool withMemberType)
    : QWidget(parent)
    , m_withMemberType(withMemberType)
{
    auto *column = new QVBoxLayout(this);
    auto *members = new QGroupBox(tr("Members"), this);
    members->setObjectName(QStringLiteral("groupMembers"));
    m_memberLayout = new QVBoxLayout(members);
    column->addWidget(members);
}

void MonitorMemberTab::setUsers(UserList *roster, ClassSession &session)
{
    // Session and class id are stored before the roster test, so a tab without a roster still
    // knows its class.
    m_session = &session;
    m_classId = session.classId();
    if (roster == nullptr)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        auto *box = new UserCheckBox(member.uid + QStringLiteral(" - ") + member.name, this);
        box->setObjectName(QStringLiteral("checkMember_") + member.uid);
        box->setUid(member.uid);
        if (m_withMemberType)
            box->setUserType(member.type);
        m_memberLayout->addWidget(box);
        m_boxes.append(box);
    }
}

QList<UserCheckBox *> MonitorMemberTab::checkedBoxes() const
{
    QList<UserCheckBox *> checked;
    for (UserCheckBox *box : m_boxes) {
        // A partially checked box doesn't count as chosen.
        if (box->checkState() == Qt::Checked)
            checked.append(box);
    }
    return checked;
}

QPushButton *MonitorMemberTab::addSendButton()
{
    auto *button = new QPushButton(tr("Send"), this);
    button->setObjectName(QStringLiteral("btnSendMsg"));
    // layout() is the column made in the constructor, so the button lands below the group box.
    layout()->addWidget(button);
    return button;
}
