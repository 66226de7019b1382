// What one running class knows besides its widgets: the class record, its clocks and durations, the
// transports' flags and what the class shows. Private to the class session and its parts; the components read
// it through the session's accessors.
#pragma once

#include "classroom/ClassRunData.h"
#include "net/ClassInfoEntity.h"

#include <QPointer>
#include <QString>

#include <memory>

class EntityNetworkReplyHolder;
class UserListRoster;

struct ClassState
{
    // The class.
    QString classId;
    ClassInfoEntity classInfo;
    std::unique_ptr<ClassRunData> runData;

    // The clocks the other parts read too (the rest is kept by ClassTimers).
    qint64 realBeginTime = 0;
    // Server minus local clock: the join's estimate, then the server time's answer. 64 bits: a clock 25 days
    // off would wrap 32.
    qint64 serverTimeOffsetMs = 0;
    bool teacherArrived = false;
    // The teacher has been in the media channel in this class: she is not late, even after she stepped out.
    bool teacherCame = false;

    // Transports.
    QString hostIpAddress;
    QString enterMessageId; // no send assigns it: the send-error slot logs only a match
    QPointer<UserListRoster> imRoster; // handed to the IM transport; dropped with the roster

    // The server time's reply while its request runs.
    QPointer<EntityNetworkReplyHolder> serverTimeReply;

    // What the class shows.
    int materialType = 0; // 0 the PDF on the board, 1 the H5 courseware
    int currentPage = 1; // the teacher's page, 1-based, as last turned
    int pageToGoBackTo = 0; // the page a teacher re-entering the class left it on; 0 none
    bool pageTurnsLocked = false; // teacher: the students may not turn pages
    bool pageTurnAllowed = false; // student: the teacher let this student turn pages
    bool sharingDesktop = false;
    bool teacherVideoEnlarged = false;
};
