#include "media/MicroClassWidget.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
// The cover is shown at this size at most, keeping its proportions.
const QSize kCoverSize(640, 360);
} // namespace

MicroClassWidget::MicroClassWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MicroClassWidget"));
    setWindowTitle(tr("Micro class"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_cover = new QLabel(this);
    m_cover->setObjectName(QStringLiteral("labelCover"));
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setMinimumSize(kCoverSize / 2);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("labelDescription"));
    m_description->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_cover, 1);
    layout->addWidget(m_description);
}

void MicroClassWidget::setSource(int source)
{
    m_source = source;
}

void MicroClassWidget::setCourseDetail(const BookedCourseDetail &courseDetail)
{
    m_courseDetail = courseDetail;
    const QString title
        = courseDetail.materials.mname.isEmpty() ? courseDetail.materials.cname : courseDetail.materials.mname;
    m_title->setText(title);
}

void MicroClassWidget::setMicroClassInfo(const MicroClassInfoEntity &info)
{
    m_info = info;
    m_description->setText(info.description);
    if (!info.title.isEmpty())
        m_title->setText(info.title);
}

void MicroClassWidget::setCoverImage(const QString &path)
{
    const QPixmap picture(path);
    if (picture.isNull()) {
        qWarning("micro class: the cover is no picture");
        m_cover->clear();
        return;
    }
    m_cover->setPixmap(picture.scaled(kCoverSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool MicroClassWidget::hasCover() const
{
    return !m_cover->pixmap(Qt::ReturnByValue).isNull();
}

void MicroClassWidget::closeEvent(QCloseEvent *event)
{
    emit signal_microClassWidgetClosed(m_courseDetail);
    QWidget::closeEvent(event);
}
