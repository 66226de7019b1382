/*
 * Builds one tile per roster entry and finds it again by position, by role or by uid. addWidgets
 * keeps the tile indexes equal to the roster's, storing null where a member's type has no tile, so
 * callers of at must expect null inside the range too. setMembers and setLocalAudioSwitch have to
 * come before addWidgets, which hands their values to each tile as it is made.
 */
#include "classroom/WidgetVideoItemList.h"

#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "core/Translatelanguage.h"
#include "session/UserList.h"

#include <QtDebug>

WidgetVideoItemList::WidgetVideoItemList(const ClassCapabilities &capabilities, QObject *parent)
    : QObject(parent)
    , m_capabilities(capabilities)
{ }

WidgetVideoItemList::~WidgetVideoItemList()
{
    clear();
}

// Appends to what is there, while the teacher's and the own index come fresh from the roster. Call
// clear before filling the list again, or these indexes point at the earlier tiles.
void WidgetVideoItemList::addWidgets(UserList *users, QWidget *parent)
{
    if (users == nullptr) {
        qWarning() << "userList is null.";
        return;
    }
    qInfo().noquote() << QStringLiteral("addWidgets, userCount:%1").arg(users->size());
    m_teacherIdx = users->getTeacherIdx();
    m_curUserIdx = users->getCurUserIdx();
    for (int i = 0; i < users->size(); ++i) {
        const Utility::UserInfo member = users->at(i);
        WidgetVideoItem *item = nullptr;
        if (member.type == UserList::kStudentType)
            item = new WidgetVideoItemS(m_capabilities, parent);
        else if (member.type == UserList::kTeacherType)
            item = new WidgetVideoItemT(m_capabilities, parent);
        if (item == nullptr) {
            // Keeps indexes in step with the roster.
            qWarning().noquote()
                << QStringLiteral("addWidgets: member %1 of type %2 has no tile.").arg(member.uid).arg(member.type);
            m_items.append(nullptr);
            continue;
        }
        // The member comes first: setMembers looks up the row by the uid that setUserInfo stores.
        item->setUserInfo(member);
        item->setMembers(m_members);
        item->setLocalAudioSwitch(m_localAudio);
        m_items.append(item);
        qInfo().noquote() << QStringLiteral("created videoItem, userName:%1, uid:%2, type:%3")
                                 .arg(member.name, member.uid)
                                 .arg(member.type);
        // Written after setUserInfo, which has just put the real name there; a later setUserInfo
        // would put it back.
        if (i == m_curUserIdx)
            item->setNickNameText(Translatelanguage::instance()->translate(QStringLiteral("Me"), 0));
    }
}

WidgetVideoItem *WidgetVideoItemList::itemAt(int idx, const QString &complaint) const
{
    // An index still at -1, as before addWidgets or after clear, ends here too.
    if (idx < 0 || idx >= m_items.size()) {
        qCritical().noquote() << complaint.arg(idx);
        return nullptr;
    }
    return m_items.at(idx);
}

WidgetVideoItem *WidgetVideoItemList::at(int idx) const
{
    return itemAt(idx, QStringLiteral("idx is incorrect. idx:%1"));
}

WidgetVideoItem *WidgetVideoItemList::getTeacherItem() const
{
    return itemAt(m_teacherIdx, QStringLiteral("teacherIdx is incorrect, you may not initialized. teacheIdx:%1"));
}

WidgetVideoItem *WidgetVideoItemList::getCurUserItem() const
{
    return itemAt(m_curUserIdx, QStringLiteral("curUserIdx is incorrect, you may not initialized. curUserIdx:%1"));
}

WidgetVideoItem *WidgetVideoItemList::getItemByUid(const QString &uid) const
{
    for (WidgetVideoItem *item : m_items) {
        if (item != nullptr && item->getUserInfo().uid == uid)
            return item;
    }
    qCritical().noquote() << QStringLiteral("not found WidgetVideoItem, uid:%1").arg(uid);
    return nullptr;
}

// Forgets the tiles without deleting them, since they belong to their parent window.
void WidgetVideoItemList::clear()
{
    m_items.clear();
    m_teacherIdx = -1;
    m_curUserIdx = -1;
}

void WidgetVideoItemList::setStudentItemsVisible(bool visible)
{
    for (WidgetVideoItem *item : qAsConst(m_items)) {
        if (item != nullptr && item->getUserInfo().type == UserList::kStudentType)
            item->setVisible(visible);
    }
}

void WidgetVideoItemList::setCoursewareShown(bool shown)
{
    for (WidgetVideoItem *item : qAsConst(m_items)) {
        if (item != nullptr)
            item->setCoursewareShown(shown);
    }
}
