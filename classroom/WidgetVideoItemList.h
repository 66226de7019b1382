// The video tiles of one class window, in roster order, with the teacher's and the own tile.
#pragma once

#include "classroom/ClassCapabilities.h"

#include <QObject>
#include <QVector>

#include <functional>

class ClassMembers;
class UserList;
class WidgetVideoItem;
class QWidget;

class WidgetVideoItemList : public QObject
{
public:
    // The tiles it makes show what a window with these capabilities shows.
    explicit WidgetVideoItemList(const ClassCapabilities &capabilities, QObject *parent = nullptr);
    ~WidgetVideoItemList() override;

    // The tiles made from now on follow the class's member rows and get the own microphone's switch.
    void setMembers(const ClassMembers *members) { m_members = members; }
    void setLocalAudioSwitch(std::function<int(bool)> localAudio) { m_localAudio = std::move(localAudio); }
    // One tile per roster member, parented to the class window; the list does not own them.
    void addWidgets(UserList *users, QWidget *parent);
    int count() const { return m_items.size(); }
    WidgetVideoItem *at(int idx) const;
    WidgetVideoItem *getTeacherItem() const;
    WidgetVideoItem *getCurUserItem() const;
    WidgetVideoItem *getItemByUid(const QString &uid) const;
    void clear();
    // Every tile learns whether the class shows the H5 courseware.
    void setCoursewareShown(bool shown);
    void setStudentItemsVisible(bool visible);

private:
    // Null, with the complaint (%1: the index) logged, for an index outside the list.
    WidgetVideoItem *itemAt(int idx, const QString &complaint) const;

    const ClassCapabilities m_capabilities;
    QVector<WidgetVideoItem *> m_items;
    int m_teacherIdx = -1;
    int m_curUserIdx = -1;
    const ClassMembers *m_members = nullptr;
    std::function<int(bool)> m_localAudio;
};
