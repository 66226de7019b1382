#include "widgets/BaseMainWidget.h"

#include "widgets/FrameLess.h"
#include "widgets/PopupPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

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

void BaseMainWidget::setVisible(bool visible)
{
    const bool showing = visible && isWindow() && !isVisible();
    // Placed once the native window exists, a window is where it was asked to be, but Qt may keep
    // the spot the window manager reported while framing it (often the screen's corner): whatever
    // is then centred over it lands off by its position.
    if (showing && !m_placed) {
        m_placed = true;
        if (!testAttribute(Qt::WA_Moved) && !isMaximized() && !isFullScreen())
            PopupPlacement::placeNewWindow(this);
    }
    QFrame::setVisible(visible);
    if (showing && windowHandle()) {
        // Where the window was asked to be as it goes on screen (a -geometry argument included).
        m_shownAt = windowHandle()->position();
        m_awaitingFirstReport = testAttribute(Qt::WA_Moved) && windowState() == Qt::WindowNoState;
    }
}

void BaseMainWidget::moveEvent(QMoveEvent *event)
{
    // A window shown again is framed anew, and the report of that can carry a stale place: the window
    // did not move, so Qt is told again where it is.
    const QPoint at = geometry().topLeft();
    if (event->spontaneous() && m_awaitingFirstReport) {
        m_awaitingFirstReport = false;
        if (at != m_shownAt && windowState() == Qt::WindowNoState && isVisible()) {
            move(m_shownAt + (pos() - at));
            return;
        }
    } else if (!event->spontaneous() && at != m_shownAt) {
        m_awaitingFirstReport = false; // moved by the program or the user since
    }
    QFrame::moveEvent(event);
}

bool BaseMainWidget::closeAllWindowsFromProgram()
{
    // Closing one window may close or delete others: each is looked at again as its turn comes.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    bool allClosed = true;
    for (const QPointer<QWidget> &window : windows) {
        if (window.isNull() || !window->isVisible() || window->windowType() == Qt::Desktop
            || window->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        if (!window->close())
            allClosed = false;
    }
    return allClosed;
}
