// What one running class knows besides its widgets: the class record, its clocks and durations, the
// transports' and engine's flags and the view flags the components share. Held by the class session.
#pragma once

#include "classroom/ClassRunData.h"
#include "net/ClassInfoEntity.h"
#include "rtc/CameraNoFrame.h"
#include "rtc/MicNoSoundDetector.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class EntityNetworkReplyHolder;
class UserListRoster;
class WidgetVideoItem;

struct ClassState
{
    // The class.
    QString classId;
    ClassInfoEntity classInfo;
    std::unique_ptr<ClassRunData> runData;

    // Duration and clocks.
    int lateLimitedTime = 180;
    bool lateLogicEnabled = false;
    int classDuration = 0;
    qint64 realBeginTime = 0;
    int classOriginCount = 0;
    qint64 totalLeaveTime = 0;
    qint64 teacherLastLeaveTime = 0;
    int runDataTick = 3;
    // 64 bits: a clock 25 days off would wrap 32.
    qint64 serverTimeOffsetMs = 0;
    int preClassReportCount = 0;
    bool finishReported = false;
    bool finishNoticeShown = false;
    bool progressStyleSet = false;
    bool countdownStarted = false;
    bool teacherArrived = false;
    bool heartbeatStarted = false;
    QString beijingClockText = QStringLiteral("BJT ");

    // Engine events and transports.
    MicNoSoundDetector noSoundDetector;
    CameraNoFrame noFrameDetector;
    bool cameraBusyShown = false;
    QString hostIpAddress;
    qint64 lastNetworkToastMs = 0;
    QStringList failedTrackUrls;
    QString enterMessageId; // no send assigns it: the send-error slot logs only a match
    QPointer<UserListRoster> imRoster; // handed to the IM transport; dropped with the roster

    // Replies held while a request runs.
    QPointer<EntityNetworkReplyHolder> serverTimeReply;
    QPointer<EntityNetworkReplyHolder> encourageReply;
    QPointer<EntityNetworkReplyHolder> heartbeatReply;
    QPointer<EntityNetworkReplyHolder> sdkInfoReply;

    // What the window shows.
    WidgetVideoItem *lastClickedVideoItem = nullptr;
    bool selectingMember = false;
    bool sharingDesktop = false;
    bool teacherVideoEnlarged = false;
    bool restoreRequested = false;
    bool playingVideo = false;
    bool pressShift = false;
    bool awardsShown = false;
    bool tipsShown = true;
    int videoItemWidth = 265;

    // Material, function control and tool bar.
    int currentPage = 1; // the teacher's page, 1-based, as last turned
    bool turnPageLocked = false; // teacher: the students may not turn pages
    bool pageTurnAllowed = false; // student: the teacher let this student turn pages
};
