#include "home/StudentPreview.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StudentPreview::StudentPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StudentPreview"));
    setWindowTitle(QStringLiteral("学习材料"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("labTitle"));
    m_tabList = new QLabel(this);
    m_tabList->setObjectName(QStringLiteral("labTabs"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(m_title);
    layout->addWidget(m_tabList);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &StudentPreview::onCloseClicked);
    resize(480, 320);
}

void StudentPreview::setCourseInfo(const QString &classId, const OldPreviewMaterials &materials, int source)
{
    m_classId = classId;
    m_materials = materials;
    m_source = source;
    m_tabs.clear();
    // A tab whose material is absent is left out.
    if (!materials.vocabulary.isEmpty() || !materials.sentence.isEmpty() || !materials.tips.isEmpty())
        m_tabs << QStringLiteral("CourseOverviewTab");
    if (!materials.mainurl.isEmpty())
        m_tabs << QStringLiteral("TeachingMaterialTab");
    if (!materials.voices.isEmpty())
        m_tabs << QStringLiteral("AudioContentTab");
    if (!materials.videos.isEmpty())
        m_tabs << QStringLiteral("VideoContentTab");
    if (!materials.backurl.isEmpty())
        m_tabs << QStringLiteral("ClassMaterialTab");
    m_title->setText(QStringLiteral("%1 (%2)").arg(classId, materials.mid));
    m_tabList->setText(m_tabs.join(QLatin1Char('\n')));
}

void StudentPreview::onCloseClicked()
{
    if (m_source == 0) {
        m_closeReported = true;
        emit signalPreviewClosed(m_classId);
        return;
    }
    close();
}

void StudentPreview::closeEvent(QCloseEvent *event)
{
    // The receiver may close the window in answer to the report: it is given once.
    if (!m_closeReported) {
        m_closeReported = true;
        emit signalPreviewClosed(m_classId);
    }
    QWidget::closeEvent(event);
}
