// The teacher's side of the students' demands and the page tips: the demand buttons, preference popups,
// new-demand notes and thanks pictures beside the students' tiles, the read receipt, and the course and
// own tips of the current page with the own tips saved on the server.
#pragma once

#include "classroom/TeacherNewCourseTips.h"
#include "net/ClassInfoEntity.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>

class BaseEntity;
class ClassWidget;
class EntityNetworkReplyHolder;

// Owned by the class window; works on the window's own state. `which` is 1 or 2: the demand set.
class ClassDemands
{
public:
    static constexpr int kThanksMs = 1500;
    static constexpr int kRevealTipsMs = 300;

    explicit ClassDemands(ClassWidget &window);

    // The student's preferences into the set's popup; a new demand gets its note instead of the button.
    void takeDemandsOf(const ClassUserInfo &student, int index, int which);
    // The thanks picture left of the set's demand button.
    void showThanks(int which);
    void openPreference(int which);
    void preferenceClosed(int which);
    void noteClosed(int which);
    void thanksTimeout(int which);
    void demandPosted(int which, bool ok, const BaseEntity *failure);
    void layout();
    // The single shot that takes the thanks picture away.
    QTimer *thanksTimer(int which) { return which == 1 ? &m_thanksOne : &m_thanksTwo; }

    void showTeacherTips();
    void completeDownload();
    void resetTipsWidget();
    void storeCustomTips(const QString &content, bool sent);
    void saveCustomTips(const QString &content);
    void saveTip(const QString &content);
    void sendTip(const QString &content);
    void deleteTips();
    void tipSent(bool ok, const BaseEntity *failure);
    // The own tips of the material type in use.
    QMap<int, CustomTipsEntry> &customTips();

private:
    QString tipContext() const;

    ClassWidget &m_w;
    QTimer m_thanksOne;
    QTimer m_thanksTwo;
    QPointer<EntityNetworkReplyHolder> m_tipReply;
};
