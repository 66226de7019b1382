// Stand-in for the micro-class (recorded lesson) window until its player is built: shows the lesson's
// title, the micro lesson's description and its cover, and reports its close with the lesson.
#pragma once

#include "net/BookedCourseDetail.h"
#include "net/MaterialRecords.h"

#include <QWidget>

class QLabel;

class MicroClassWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MicroClassWidget(QWidget *parent = nullptr);

    // 1 opened from the completed lessons, 2 from the make-up lessons.
    void setSource(int source);
    int source() const { return m_source; }
    void setCourseDetail(const BookedCourseDetail &courseDetail);
    BookedCourseDetail courseDetail() const { return m_courseDetail; }
    void setMicroClassInfo(const MicroClassInfoEntity &info);
    MicroClassInfoEntity microClassInfo() const { return m_info; }
    // Paints the picture file as the cover; a file that is no picture leaves the cover empty.
    void setCoverImage(const QString &path);
    bool hasCover() const;

signals:
    void signal_microClassWidgetClosed(BookedCourseDetail courseDetail);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_cover = nullptr;
    int m_source = 1;
    BookedCourseDetail m_courseDetail;
    MicroClassInfoEntity m_info;
};
