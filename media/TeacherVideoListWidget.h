// Stand-in until the in-class video list lands: the teacher's list of the lesson's videos; closing it
// tells the class window.
#pragma once

#include "net/ClassInfoEntity.h"
#include "widgets/BaseMainWidget.h"

class QListWidget;

class TeacherVideoListWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherVideoListWidget(QWidget *parent = nullptr);

    // Rebuilds the rows; "no video" when the list is empty.
    void bindData(const ClassInfoEntity &classInfo, const QVector<VideoMaterial> &videos);
    QString classId() const { return m_classId; }
    QListWidget *list() const { return m_list; }

private:
    QString m_classId;
    QListWidget *m_list = nullptr;
};
