// The windows the student's course page opens for its lessons: a lesson's micro class (asked for by the
// cards of both lists), its old-version preview and the home testing page (asked for through the signal
// hub). One micro class or old preview window per lesson and one home testing window in all; an open
// window is raised when asked for again.
#pragma once

#include "home/MicroClassOpener.h"
#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class EntityNetworkReplyHolder;
class MicroClassWidget;
class StudentPreview;
class QWidget;

class CoursePageLessonWindows : public QObject
{
    Q_OBJECT
public:
    // Which history tab the page shows: 1 completed, 2 make-up.
    using TabSource = std::function<int()>;

    static inline const QString kNoMicroClassText = MicroClassOpener::kNoMicroClassText;
    static inline const QString kHomeTestingTitle = QStringLiteral("出门闯关");

    // The page is the parent, carries the loading pane and the message boxes.
    CoursePageLessonWindows(QWidget *page, TabSource tabSource);
    // Open micro class and preview windows go with the page; the home testing window is released.
    ~CoursePageLessonWindows() override;

    MicroClassOpener *microClass() const { return m_micro; }
    bool isMicroClassIdle() const;
    MicroClassWidget *microClassWindow(const QString &classId) const;
    StudentPreview *oldPreviewWindow(const QString &classId) const;
    int oldPreviewWindowCount() const { return m_oldPreviewWindows.size(); }
    bool isOldPreviewPending(const QString &classId) const { return m_oldPreviewRequests.contains(classId); }
    QWidget *homeTestingWindow() const { return m_homeTestingWindow; }

public slots:
    void slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo);
    void slot_onOldPreView(QString classID, QString mid, int courseType);
    void slot_onStart_getOldPreviewData() { }
    void slot_onFinish_getOldPreviewData() { }
    void slot_onOldPreviewClosed(QString classid);
    void slot_openHomeTesting(QString id, QString url);
    void slot_openHomeTestingClosed(QString id);

private:
    // The answer of the request for classId, asked with courseType.
    void onSuccess_getOldPreviewData(const QString &classId, int courseType, const QString &response);
    void onFailure_getOldPreviewData(const QString &classId, const BaseEntity &baseEntity);

    QWidget *m_page;
    TabSource m_tabSource;
    MicroClassOpener *m_micro = nullptr;
    // A running request per class id, so a second ask while it runs sends nothing.
    QMap<QString, QPointer<EntityNetworkReplyHolder>> m_oldPreviewRequests;
    QMap<QString, QPointer<StudentPreview>> m_oldPreviewWindows;
    QPointer<QWidget> m_homeTestingWindow;
};
