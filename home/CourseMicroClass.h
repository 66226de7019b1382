// The micro classes of the schedule window's completed and make-up lessons: a card's micro-class click
// loads the lesson's micro lesson under a loading panel, fetches its cover and opens it in a
// MicroClassWidget; one window per lesson, one load at a time.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "net/MaterialRecords.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class CourseMainWidget;
class EntityNetworkReplyHolder;
class LoadingWidget;
class MicroClassWidget;
class NetWorkDownloadReplyHolder;

class CourseMicroClass : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNoMicroClassText = QStringLiteral("该节课无微课堂");
    static inline const QString kEnterFailedText = QStringLiteral("进入微课堂失败");
    // The error code whose message the server means to be shown as it stands.
    static constexpr int kShownMessageCode = 410;

    explicit CourseMicroClass(CourseMainWidget *window);
    // The micro-class windows still open go with the schedule window.
    ~CourseMicroClass() override;

    bool isIdle() const { return idle; }
    LoadingWidget *loadingPanel() const;
    MicroClassWidget *openWindow(const QString &classId) const;
    int openWindowCount() const { return windows.size(); }
    BookedCourseDetail clickedLesson() const { return clicked; }

public slots:
    void slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo);
    void slot_getMicroClassInfo();
    void slot_onStart_getMicroClassInfo();
    void slot_onFinish_getMicroClassInfo();
    void slot_onSuccess_getMicroClassInfo(QString response);
    void slot_onFailure_getMicroClassInfo(BaseEntity baseEntity);
    void slot_onSuccess_download_MicroVideoCover(QString url, QString filePath);
    void slot_onFailure_download_MicroVideoCover(int errorCode);
    void slot_microClassWClosed(BookedCourseDetail courseDetail);

private:
    // 1 from the completed lessons, 2 from the make-up lessons.
    int source() const;
    void endPanel();
    void writeEnterEvent(const BookedCourseDetail &lesson);

    CourseMainWidget *window;
    bool idle = true;
    BookedCourseDetail clicked;
    MicroClassInfoEntity info;
    QMap<QString, QPointer<MicroClassWidget>> windows;
    QPointer<LoadingWidget> panel;
    QPointer<EntityNetworkReplyHolder> infoReply;
    QPointer<NetWorkDownloadReplyHolder> coverReply;
};
