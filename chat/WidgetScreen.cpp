/*
 * Lets the user pick a rectangle of a frozen screen picture. startCapture takes the picture, press
 * and move set m_start and m_end, and the release opens a WidgetCut bar over that area. From then
 * on the bar's moves are written back to the same two points, so the preview follows it. The bar's
 * quit, the Escape key and a right button release after a drag end in finish, which reports
 * through signal_quit.
 */
#include "chat/WidgetScreen.h"

#include "chat/WidgetCut.h"

#include "ui_WidgetScreen.h"

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

std::function<QPixmap()> &screenSource()
{
    // Built on first use and handed out by reference, so setScreenSource can replace it for later
    // captures.
    static std::function<QPixmap()> source;
    return source;
}

// The bar's size row above the frame.
constexpr int kBarTop = 20;

} // namespace

WidgetScreen::WidgetScreen(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetScreen>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->virtualGeometry());
    move(0, 0);
    ui->labelCutImage->hide();
    const QPixmap cursor(QStringLiteral(":/image/class/cutCursor.png"));
    if (!cursor.isNull())
        setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    else
        setCursor(Qt::CrossCursor);
}

WidgetScreen::~WidgetScreen()
{
    // The bar has no parent to delete it, so a window destroyed before finish ran must do so. The
    // QPointer is null if the bar has already gone.
    if (m_cutBar)
        delete m_cutBar;
}

void WidgetScreen::setScreenSource(std::function<QPixmap()> source)
{
    screenSource() = std::move(source);
}

QPixmap WidgetScreen::grabScreen()
{
    if (screenSource())
        return screenSource()();
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0) : QPixmap();
}

void WidgetScreen::startCapture()
{
    m_screen = grabScreen();
    if (m_screen.isNull())
        qWarning("<ScreenCut> the screen picture could not be taken; the cut will be empty");
    show();
    update();
}

WidgetCut *WidgetScreen::cutBar() const
{
    return m_cutBar;
}

QRect WidgetScreen::selection() const
{
    if (m_start.isNull() || m_end.isNull())
        return QRect();
    // Works for a drag in any direction: from (300, 200) to (100, 50) it gives left 100, top 50,
    // width 200 and height 150.
    return QRect(qMin(m_start.x(), m_end.x()), qMin(m_start.y(), m_end.y()), qAbs(m_start.x() - m_end.x()),
        qAbs(m_start.y() - m_end.y()));
}

void WidgetScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The frozen screen is the background; the veil and the preview are children above it.
    QPainter painter(this);
    if (!m_screen.isNull())
        painter.drawPixmap(rect(), m_screen);
}

void WidgetScreen::refreshPreview()
{
    const QRect area = selection();
    const QPixmap part
        = m_screen.isNull() ? QPixmap() : m_screen.copy(area.left() + 2, area.top(), area.width(), area.height());
    ui->labelCutImage->setPixmap(part);
    ui->labelCutImage->setFixedSize(area.size());
    // Goes from global to this window's coordinates and then to those of widgetBackground.
    ui->labelCutImage->move(ui->widgetBackground->mapFrom(this, mapFromGlobal(area.topLeft())));
}

void WidgetScreen::mousePressEvent(QMouseEvent *event)
{
    m_start = event->globalPos();
}

void WidgetScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (m_start.isNull())
        return;
    ui->labelCutImage->show();
    m_end = event->globalPos();
    refreshPreview();
    update();
}

void WidgetScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // A press and release without a move leaves m_end unset and does nothing, whichever button it
    // was.
    if (m_end.isNull() || m_ended)
        return;
    unsetCursor();
    if (event->button() == Qt::RightButton) {
        qDebug("cut image click RightButton Quit!");
        finish(QString());
        return;
    }
    // Later releases must not open a second bar.
    if (m_cutBar)
        return;
    const QRect area = selection();
    m_cutBar = new WidgetCut(nullptr);
    m_cutBar->setAttribute(Qt::WA_ShowModal);
    m_cutBar->setScreenPicture(m_screen);
    m_cutBar->setCutSize(area.width(), area.height());
    // The bar starts above the selection by the height of its size row: for a selection at top 100
    // it is placed at 80, so its frame lies on the selection.
    m_cutBar->move(area.left(), area.top() - kBarTop);
    update();
    // Connected after the bar is sized and placed, so a signal_move raised by that doesn't reach
    // the slot.
    connect(m_cutBar, &WidgetCut::signal_move, this, &WidgetScreen::slot_cutMove);
    connect(m_cutBar, &WidgetCut::signal_quit, this, &WidgetScreen::slot_cutQuit);
    m_cutBar->show();
}

void WidgetScreen::keyReleaseEvent(QKeyEvent *event)
{
    qDebug("keyReleaseEvent!");
    if (event->key() == Qt::Key_Escape)
        finish(QString());
}

void WidgetScreen::slot_cutMove(QPoint topLeft, QPoint bottomRight)
{
    // The selection follows the area the bar cuts: the bar's corners are inclusive, and a bar wider than a
    // narrow selection still cuts only the selection's width.
    const QRect area = m_cutBar ? m_cutBar->cutArea()
                                : QRect(QPoint(topLeft.x(), topLeft.y() + kBarTop),
                                    QPoint(bottomRight.x(), bottomRight.y() - WidgetCut::kButtonRowHeight));
    m_start = area.topLeft();
    // QRect's bottomRight is the last point inside, but selection() subtracts the points. Left 100
    // and width 200 end at 299; with 1 added, 300 - 100 gives 200 again.
    m_end = area.bottomRight() + QPoint(1, 1);
    refreshPreview();
    update();
}

void WidgetScreen::slot_cutQuit(QString strFile)
{
    finish(strFile);
}

void WidgetScreen::finish(const QString &path)
{
    if (m_ended)
        return;
    // Set before the signal and close, so that a further quit, Escape or release finds the capture
    // ended.
    m_ended = true;
    m_screen = QPixmap();
    ui->labelCutImage->clear();
    if (m_cutBar) {
        // The bar may be inside its own slot: it goes when control is back in the event loop.
        m_cutBar->disconnect(this);
        m_cutBar->hide();
        m_cutBar->deleteLater();
        // Cleared at once, because deleteLater leaves the bar alive for now and the destructor
        // would otherwise delete it on the spot.
        m_cutBar = nullptr;
    }
    // This object is still used after the signal, which is why a receiver has to use deleteLater
    // and not delete.
    emit signal_quit(path);
    close();
}
