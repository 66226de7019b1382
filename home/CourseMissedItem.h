// The card of one missed lesson: make-up badge, preview with its first-preview report, micro class.
#pragma once

#include "home/CourseRecordCardBase.h"
#include "net/BaseEntity.h"

class EntityNetworkReplyHolder;
class QLabel;

class CourseMissedItem : public CourseRecordCardBase
{
    Q_OBJECT
public:
    explicit CourseMissedItem(QWidget *parent = nullptr);

    void setCourseInfo(const BookedCourseDetail &courseInfo);
    // Tells the server that the missed lesson was previewed.
    void dottingMakeupCourse();

public slots:
    void slot_onSuccess_saveMakeupEvent(QString response);
    void slot_onFailure_saveMakeupEvent(BaseEntity baseEntity);

protected:
    void beforePreviewEvent() override;

private:
    QPointer<EntityNetworkReplyHolder> m_makeupReply;
    QLabel *m_labCourseStatus = nullptr;
};
