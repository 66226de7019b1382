/*
 * Builds the shared inside of a download popup: a backing widget made at construction, and a
 * caption, bar and close button that the subclass adds through addControls. That call has to come
 * before setProgress or progress, since the bar does not exist until then.
 */
#include "home/DownloadProgressPopup.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

DownloadProgressPopup::DownloadProgressPopup(QWidget *parent)
    : QWidget(parent)
    , m_backing(new QWidget(this))
{
    m_backing->setObjectName(QStringLiteral("widget"));
    m_backing->setAttribute(Qt::WA_StyledBackground);
}

QPushButton *DownloadProgressPopup::addControls(QPoint origin, int barWidth, QPoint closeAt)
{
    auto *caption = new QLabel(tr("Material download"), m_backing);
    caption->setObjectName(QStringLiteral("label"));
    caption->setGeometry(origin.x(), origin.y(), 105, 14);

    m_bar = new QProgressBar(m_backing);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    // With origin y at 10, the caption covers 10 to 24 and the bar starts at 26.
    m_bar->setGeometry(origin.x(), origin.y() + 16, barWidth, 6);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);

    auto *close = new QPushButton(m_backing);
    close->setObjectName(QStringLiteral("pushButton"));
    close->setGeometry(closeAt.x(), closeAt.y(), 14, 14);
    // Returned unconnected, so the caller decides what closing does.
    return close;
}

void DownloadProgressPopup::setProgress(int percent)
{
    // QProgressBar ignores a value outside 0 to 100 and keeps the old one.
    m_bar->setValue(percent);
}

int DownloadProgressPopup::progress() const
{
    return m_bar->value();
}
