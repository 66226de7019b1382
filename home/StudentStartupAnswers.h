// What both student main windows do with their three start-up answers (the event-log clock, the late
// count-down, the chat phrases) and with a lesson card's join and class-recording clicks.
#pragma once

#include "net/BookedCourseDetail.h"
#include "net/EntityNetworkReplyHolder.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class BaseCourseMainWidget;
struct ClassMsgEntity;
class QJsonDocument;
class QWidget;

class StudentStartupAnswers
{
public:
    struct Requests
    {
        QPointer<EntityNetworkReplyHolder> loginCsTs;
        QPointer<EntityNetworkReplyHolder> lateCountDown;
        QPointer<EntityNetworkReplyHolder> classMsgForStudent;
    };

    // Sends the three requests, owned by owner, and applies their answers; nowMs is the window's clock.
    static void request(QObject *owner, Requests &requests, std::function<qint64()> nowMs);

    // A start-up answer as JSON; a critical line (secrets masked) and false when it is none.
    static bool parseAnswer(const QString &response, QJsonDocument &doc);
    // Each returns whether the answer changed anything.
    static bool applyLoginCsTs(const QString &response, qint64 nowMs);
    static bool applyLateCountDown(const QString &response);
    static bool applyClassMsgForStudent(const QString &response);
    // The chat phrases of a phrase list answer (the student's or the teacher's), Chinese and English.
    static QList<QPair<QString, QString>> chatPhrases(const QVector<ClassMsgEntity> &entities);

    // The student's picture on the window's button; only a web address is fetched.
    static void showAvatar(QObject *owner, const QString &avatar, QWidget *button, const QString &section);

    static void clickedJoinClass(BaseCourseMainWidget *window, const BookedCourseDetail &courseInfo);
    // Writes event 402 when the lesson has a recording; opens nothing.
    static void clickedVideoPlayback(bool hasVideoPlayback, const BookedCourseDetail &courseInfo, qint64 nowMs);

private:
    static void replace(QPointer<EntityNetworkReplyHolder> &slot, EntityNetworkReplyHolder *next);
};
