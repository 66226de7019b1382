#include "classroom/MonitorMemberTab.h"

#include "session/UserList.h"
#include "widgets/UserCheckBox.h"

#include <QGroupBox>
#include <QVBoxLayout>

MonitorMemberTab::MonitorMemberTab(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    auto *members = new QGroupBox(tr("Members"), this);
    members->setObjectName(QStringLiteral("groupMembers"));
    m_memberLayout = new QVBoxLayout(members);
    column->addWidget(members);
}

void MonitorMemberTab::addMemberBoxes(UserList *roster, const QString &classId, bool withMemberType)
{
    m_classId = classId;
    if (roster == nullptr)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        auto *box = new UserCheckBox(member.uid + QStringLiteral(" - ") + member.name, this);
        box->setObjectName(QStringLiteral("checkMember_") + member.uid);
        box->setUid(member.uid);
        if (withMemberType)
            box->setUserType(member.type);
        m_memberLayout->addWidget(box);
        m_boxes.append(box);
    }
}
