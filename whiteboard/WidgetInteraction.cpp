/*
 * Routes clicks on the shared tool bar to the class window and to one board at a time. A derived
 * constructor passes its buttons to setButtons and then calls connectClassWindowButtons, which
 * ties pen, colour and chat to the class window and subscribes to SignalBrushMgr. Each material
 * type announced there reaches slot_setBrushObject, which moves the erase, pen, undo and text
 * clicks by dropping stored connections and making new ones. Pen hovering goes from eventFilter
 * through a signal to the class window.
 */
#include "whiteboard/WidgetInteraction.h"

#include "whiteboard/IClassWindowTools.h"
#include "whiteboard/IDrawingBoard.h"
#include "whiteboard/SignalBrushMgr.h"

#include <QEvent>
#include <QPushButton>

// The cast gives null for a null parent or one that is no class window; the tool bar then runs
// without a host.
WidgetInteraction::WidgetInteraction(QWidget *parent)
    : QWidget(nullptr)
    , m_parentWidget(parent)
    , m_classWindow(dynamic_cast<IClassWindowTools *>(parent))
{ }

WidgetInteraction::~WidgetInteraction() = default;

void WidgetInteraction::setMessageWarn(bool warn)
{
    Q_UNUSED(warn)
}

void WidgetInteraction::slot_setClickedTextBtn(bool checked)
{
    if (m_buttons.text)
        m_buttons.text->setChecked(checked);
}

void WidgetInteraction::slot_setClickedPenBtn(bool checked)
{
    m_buttons.pen->setChecked(checked);
}

void WidgetInteraction::slot_setClickedChatBnt(bool checked)
{
    m_buttons.chat->setChecked(checked);
}

void WidgetInteraction::slot_setEnablePenBtn(bool enable)
{
    m_buttons.pen->setEnabled(enable);
}

void WidgetInteraction::slot_setEnableTextBtn(bool enable)
{
    if (m_buttons.text)
        m_buttons.text->setEnabled(enable);
}

void WidgetInteraction::setPenBtnActiveLook(bool active)
{
    if (active) {
        // This single rule names no button state, so the picture stays cut at 184, the checked and
        // hovered look, whatever the pointer does.
        m_buttons.pen->setStyleSheet(
            QStringLiteral("QPushButton{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 184 repeat;\n}\n\n"));
        return;
    }
    // The looks lie 46 apart in one picture: 0, 46 and 92 for normal, hovered and pressed, then
    // 138, 184 and 230 for the same three when checked.
    m_buttons.pen->setStyleSheet(QStringLiteral(
        "QPushButton{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 0 repeat;\n}\n\n"
        "QPushButton:hover{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 46 repeat;\n}\n\n"
        "QPushButton:pressed{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 92 repeat;\n}\n\n"
        "QPushButton:checked{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 138 repeat;\n}\n\n"
        "QPushButton:checked:hover{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 184 repeat;\n}\n\n"
        "QPushButton:checked:pressed{\n\tborder-image: url(:/image/class/icon_pen_t.png) 0 0 0 230 repeat;\n}\n\n"));
}

QRect WidgetInteraction::penBtnGlobalRect()
{
    // geometry() is relative to the button's parent, so only its size is kept and the corner is
    // replaced by the screen position.
    QRect rect = m_buttons.pen->geometry();
    rect.moveTopLeft(m_buttons.pen->mapToGlobal(QPoint(0, 0)));
    return rect;
}

void WidgetInteraction::setButtons(const Buttons &buttons)
{
    m_buttons = buttons;
    // Pen and erase must be set by now; text is the one button the other methods test for null.
    m_buttons.pen->installEventFilter(this);
    m_buttons.erase->installEventFilter(this);
}

IClassWindowTools *WidgetInteraction::classWindow() const
{
    // m_classWindow is a plain pointer to the same object, so the QPointer is asked first: it
    // turns null when the window is destroyed.
    return m_parentWidget ? m_classWindow : nullptr;
}

void WidgetInteraction::connectClassWindowButtons()
{
    IClassWindowTools *host = classWindow();
    QWidget *context = m_parentWidget.data();
    if (!host)
        return;
    connect(SignalBrushMgr::instance(), &SignalBrushMgr::signal_setBrushObject, this,
        &WidgetInteraction::slot_setBrushObject);
    // With the window as context, Qt removes these connections when it is destroyed, so the
    // captured host is not called afterwards.
    connect(m_buttons.pen, &QPushButton::clicked, context, [host] { host->on_btnPen_clicked(); });
    connect(this, &WidgetInteraction::signal_btnPen_hovered_changed, context,
        [host](bool hovered) { host->on_btnPen_hovered_changed(hovered); });
    connect(m_buttons.color, &QPushButton::clicked, context, [host] { host->on_btnColor_clicked(); });
    connect(m_buttons.chat, &QPushButton::clicked, context, [host] { host->on_btnChat_clicked(); });
}

void WidgetInteraction::setPenHoverWatch(bool on)
{
    if (on)
        m_buttons.pen->installEventFilter(this);
    else
        m_buttons.pen->removeEventFilter(this);
}

void WidgetInteraction::slot_setBrushObject(CourseMaterialType type)
{
    IClassWindowTools *host = classWindow();
    // Other material types leave the buttons on the board they drive now.
    if (!host || (type != COURSE_MATERIAL_PDF && type != COURSE_MATERIAL_ANIMATION))
        return;
    IDrawingBoard *whiteBoard = host->drawingWhiteBoard();
    IDrawingBoard *courseware = host->drawingCoursewareView();
    IDrawingBoard *target = type == COURSE_MATERIAL_PDF ? whiteBoard : courseware;
    IDrawingBoard *other = type == COURSE_MATERIAL_PDF ? courseware : whiteBoard;
    // Either board may be missing. The old one is released even if there is no new target, and the
    // buttons then drive no board.
    if (other)
        disconnectBoard(other);
    if (target) {
        // The class window announces the material more than once: one click must reach the board
        // once.
        disconnectBoard(target);
        connectBoard(target);
    }
}

void WidgetInteraction::connectBoard(IDrawingBoard *board)
{
    QObject *context = board->drawingBoardObject();
    if (!context)
        context = this;
    // The handles are kept per board because connections to lambdas can only be undone through
    // them.
    QVector<QMetaObject::Connection> &connections = m_boardConnections[board];
    connections.append(
        connect(m_buttons.erase, &QPushButton::clicked, context, [board] { board->on_btnErase_clicked(); }));
    connections.append(connect(
        m_buttons.pen, &QPushButton::clicked, context, [board](bool checked) { board->on_btnPen_clicked(checked); }));
    connections.append(
        connect(m_buttons.undo, &QPushButton::clicked, context, [board] { board->on_btnUndo_clicked(); }));
    if (m_buttons.text)
        connections.append(
            connect(m_buttons.text, &QPushButton::clicked, context, [board] { board->on_btnText_clicked(); }));
}

void WidgetInteraction::disconnectBoard(IDrawingBoard *board)
{
    // take() also removes the entry, and gives an empty list for a board that was never connected.
    const QVector<QMetaObject::Connection> connections = m_boardConnections.take(board);
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
}

bool WidgetInteraction::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttons.pen && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // Enter is reported as true and Leave as false.
        if (m_buttons.pen->isEnabled() || reportsDisabledPenHover())
            emit signal_btnPen_hovered_changed(event->type() == QEvent::Enter);
    }
    // The event is only observed here; the button still gets it for its own hover look.
    return QWidget::eventFilter(watched, event);
}
