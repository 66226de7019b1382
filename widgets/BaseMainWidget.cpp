#include "widgets/BaseMainWidget.h"

#include "widgets/FrameLess.h"
#include "widgets/PopupPlacement.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShowEvent>

namespace {
QString address(const void *object)
{
    return QString::number(reinterpret_cast<quintptr>(object), 16);
}

// The virtual desktop: all screens of the primary screen's desktop.
QRect desktopGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}
} // namespace

BaseMainWidget::BaseMainWidget(QWidget *parent)
    : QFrame(parent)
    , m_frameLess(new FrameLess(this))
{
    qInfo().noquote() << QStringLiteral("BaseMainWidget created:0x%1").arg(address(this));
    setAutoFillBackground(true);
    setWindowIcon(QIcon(QStringLiteral(":/image/login/logo.png")));
    const QRect desktop = desktopGeometry();
    qInfo().noquote() << QStringLiteral("BaseMainWidget desktop_width = %1, desktop_height = %2.")
                             .arg(desktop.width())
                             .arg(desktop.height());
    m_frameLess->setDragArea(desktop.width(), desktop.height(), 50, 100);
}

BaseMainWidget::~BaseMainWidget()
{
    qInfo().noquote() << QStringLiteral("BaseMainWidget destructed:0x%1").arg(address(this));
    delete m_frameLess;
}

void BaseMainWidget::setResizable(bool resizable)
{
    m_frameLess->setResizable(resizable);
}

void BaseMainWidget::setDragArea(int areaWidth, int areaHeight, int margin, int spareMargin)
{
    m_frameLess->setDragArea(areaWidth, areaHeight, margin, spareMargin);
}

void BaseMainWidget::closeEvent(QCloseEvent *event)
{
    qInfo().noquote() << QStringLiteral("BaseMainWidget closeEvent:0x%1").arg(address(this));
    emit signal_close();
    QFrame::closeEvent(event);
}

void BaseMainWidget::showEvent(QShowEvent *event)
{
    if (!m_placed && isWindow() && !event->spontaneous()) {
        m_placed = true;
        if (!testAttribute(Qt::WA_Moved) && !isMaximized() && !isFullScreen())
            PopupPlacement::placeNewWindow(this);
    }
    QFrame::showEvent(event);
}
