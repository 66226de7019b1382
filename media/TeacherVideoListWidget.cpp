#include "media/TeacherVideoListWidget.h"

#include <QListWidget>
#include <QVBoxLayout>

TeacherVideoListWidget::TeacherVideoListWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("TeacherVideoListWidget"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listVideo"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(300, 240);
}

void TeacherVideoListWidget::bindData(const ClassInfoEntity &classInfo, const QVector<VideoMaterial> &videos)
{
    m_classId = classInfo.class_id;
    m_list->clear();
    if (videos.isEmpty()) {
        m_list->addItem(tr("no video"));
        return;
    }
    for (const VideoMaterial &video : videos)
        m_list->addItem(video.name);
}
