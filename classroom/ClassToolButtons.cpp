/*
 * Turns clicks on the class window's buttons into calls on the whiteboard, the courseware view or
 * the session, or into signals that leave the decision to the window. The constructor wires the
 * form's buttons, then links the palette, pen popup, tool bar and board through their signals,
 * with the shared brush manager as hub. The widgets are optional to differing degrees, so most
 * steps check for null first. The awards list arrives later through setAwardsList, and its shown
 * flag has to follow both the Trophy button and the list's own close button.
 */
#include "classroom/ClassToolButtons.h"

#include "classroom/ClassSession.h"
#include "classroom/WidgetAwardsList.h"
#include "core/ActionLog.h"
#include "core/Translatelanguage.h"
#include "net/ApiHost.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/IDrawingBoard.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/WebPageOpener.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QPushButton>
#include <QUrl>
#include <QtDebug>

ClassToolButtons::ClassToolButtons(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    // A window without a given button passes null and gets no connection. With this object as
    // context, Qt drops the connections when it is destroyed, so no lambda runs on a dead object.
    const auto onClick = [this](QPushButton *button, auto step) {
        if (button != nullptr)
            connect(button, &QPushButton::clicked, this, step);
    };
    onClick(widgets.tips, [this] { tipsClicked(); });
    onClick(widgets.zoomIn, [this] { zoom(1); });
    onClick(widgets.zoomOut, [this] { zoom(-1); });
    onClick(widgets.zoomReset, [this] { zoom(0); });
    onClick(widgets.prevPage, [this] { turnPage(-1); });
    onClick(widgets.nextPage, [this] { turnPage(1); });
    onClick(widgets.helpdesk, [this] { helpdeskClicked(); });
    onClick(widgets.updateClass, [this] { m_session.reEnterClass(); });
    if (widgets.pens != nullptr)
        widgets.pens->installEventFilter(this);
    // Reads m_widgets, not the constructor's argument, so it relies on the initializer list having
    // copied the widgets already.
    wireDrawingTools();
}

void ClassToolButtons::setAwardsList(WidgetAwardsList *list)
{
    m_awardsList = list;
    // The list's own close button puts it away too.
    if (list != nullptr)
        connect(list, &WidgetAwardsList::signal_awardsWidgetClose, this, [this] {
            // Without this reset the next Trophy click would take the list for shown and hide it,
            // and the user would have to click twice to see it again.
            m_awardsShown = false;
            // Closed by Send or its own button: the Trophy button no longer looks pressed.
            if (auto *button = m_widgets.interaction != nullptr
                    ? m_widgets.interaction->findChild<QPushButton *>(QStringLiteral("btnTrophy"))
                    : nullptr)
                button->setChecked(false);
        });
}

IDrawingBoard *ClassToolButtons::whiteBoard() const
{
    return m_widgets.board;
}

// The palette type is read from the roster at each call and not cached, so a roster replaced in
// the session takes effect at once.
int ClassToolButtons::ownPaletteType() const
{
    UserList *users = m_session.roster();
    if (users == nullptr) {
        qWarning() << "userList is nullptr";
        return 0;
    }
    return users->getCurrentUser().paletteType;
}

QPoint ClassToolButtons::placed(QWidget *popup) const
{
    // Without a placement function the popup's own position is returned, which makes the caller's
    // move leave it where it is.
    return m_widgets.placePopup ? m_widgets.placePopup(popup) : popup->pos();
}

// The result of the base class is passed on, so the pen popup still receives the Leave event after
// it was hidden here.
bool ClassToolButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widgets.pens && event->type() == QEvent::Leave)
        m_widgets.pens->hide();
    return QObject::eventFilter(watched, event);
}

void ClassToolButtons::togglePopup(QWidget *popup)
{
    if (popup == nullptr)
        return;
    if (popup->isVisible()) {
        popup->hide();
        return;
    }
    // The popup is placed before it is shown, so it does not appear at its old spot first; raise
    // then puts it above its sibling widgets.
    popup->move(placed(popup));
    popup->show();
    popup->raise();
}

void ClassToolButtons::colorClicked()
{
    togglePopup(m_widgets.pallet);
}

void ClassToolButtons::chatClicked()
{
    emit chatToggleRequested();
}

void ClassToolButtons::trophyClicked()
{
    WidgetAwardsList *list = m_awardsList;
    // A reference to the member, so the changes below are what awardsShown reports. A missing list
    // resets it to false, as nothing can be on show.
    bool &shown = m_awardsShown;
    if (list == nullptr) {
        shown = false;
        return;
    }
    shown = !shown;
    if (shown) {
        list->move(placed(list));
        list->show();
        list->raise();
    } else {
        list->hide();
    }
}

// Entering the pen button shows the popup; leaving it hides the popup only if the cursor is
// outside the popup's area or a mouse button is held down. Once the cursor is inside the popup,
// eventFilter takes over the hiding.
void ClassToolButtons::penHovered(bool hovered)
{
    WidgetPens *pens = m_widgets.pens;
    if (pens == nullptr)
        return;
    if (hovered) {
        pens->show();
        pens->raise();
        return;
    }
    // The popup stays while the cursor moves from the button up into it.
    QRect area(pens->mapToGlobal(QPoint(0, 0)), pens->size());
    // Stretches the area down to one pixel below the tool bar's top edge. With the popup ending at
    // y 500 and the bar starting at y 510, the bottom becomes 511, so the gap between them counts
    // as inside.
    if (WidgetInteraction *bar = m_widgets.interaction)
        area.setBottom(bar->mapToGlobal(QPoint(0, 0)).y() + 1);
    if (!area.contains(QCursor::pos()) || QApplication::mouseButtons() != Qt::NoButton)
        pens->hide();
}

void ClassToolButtons::tipsClicked()
{
    emit tipsToggleRequested();
}

void ClassToolButtons::helpdeskClicked()
{
    emit helpdeskRequested();
}

void ClassToolButtons::openHomeTestingWhenDue()
{
    // The class's begin by the server-corrected clock: a wrong local clock neither opens it early nor refuses it.
    const qint64 nowSecs = m_session.serverNowMs() / 1000;
    // With a begin time of 10000 the test opens from second 11200 on, that second included; at
    // 11199 the user gets the message instead.
    if (nowSecs >= m_session.classInfo().begin_time.toLongLong() + kHomeTestingAfterSeconds) {
        emit homeTestingRequested();
        return;
    }
    MessageBoxGate::information(nullptr, QStringLiteral("提示"), QStringLiteral("课程内容上完后才可进行出门闯关"));
}

void ClassToolButtons::turnPage(int step)
{
    // While courseware is shown a click goes to the courseware alone: if its resources are not
    // loaded yet the click is dropped, and the hidden whiteboard does not turn in its place.
    if (m_session.showsCourseware()) {
        AnimationCoursewareView *view = m_widgets.coursewareView;
        if (view != nullptr && view->isResourcesLoaded())
            view->gotoPage(view->getCurrentPage() + step, true);
        return;
    }
    WidgetWhiteBoard *board = m_widgets.board;
    if (board == nullptr)
        return;
    if (step > 0)
        board->on_btnNextPage_clicked();
    else
        board->on_btnPrePage_clicked();
}

// Only the sign of direction counts, and the whiteboard is the one target: unlike turnPage, this
// does not ask whether courseware is shown.
void ClassToolButtons::zoom(int direction)
{
    WidgetWhiteBoard *board = m_widgets.board;
    if (board == nullptr)
        return;
    if (direction > 0)
        board->on_btnZoomIn_clicked();
    else if (direction < 0)
        board->on_btnZoomOut_clicked();
    else
        board->on_btnZoomReset_clicked();
}

void ClassToolButtons::openHelpUrl(QWidget *parent)
{
    const QString url = getHelpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo().noquote() << "open help button is code:" << opened << "url:" << url;
    // The address is filled in last, so percent sequences in it, such as %2F, are not taken for
    // placeholders by a later arg call.
    ActionLog::instance()->actionClick(
        QStringLiteral("click_help"), QStringLiteral("{code:%1, url:%2}").arg(opened ? 1 : 0).arg(url));
    if (!opened)
        WebPageOpener::tellNotOpened(url, parent);
}

// Asks Yes or No with Yes as the default button and returns the gate's answer; only the body text
// depends on messageKey, the title key is fixed.
int ClassToolButtons::deviceChangeMessageBox(QWidget *parent, const QString &messageKey)
{
    Translatelanguage *texts = Translatelanguage::instance();
    return MessageBoxGate::information(parent, texts->translate(QStringLiteral("pelto"), 0),
        texts->translate(messageKey, 0), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

void ClassToolButtons::wireDrawingTools()
{
    WidgetColorPallet *pallet = m_widgets.pallet;
    WidgetPens *pens = m_widgets.pens;
    WidgetWhiteBoard *board = m_widgets.board;
    WidgetInteraction *interaction = m_widgets.interaction;
    // The board takes its pen colour from the palette once the drawing tools are wired to it.
    if (board != nullptr) {
        connect(pallet, &WidgetColorPallet::signal_mouseOut, board, &WidgetWhiteBoard::mouseIn);
        connect(pallet, &WidgetColorPallet::getColor, board, &WidgetWhiteBoard::setColor);
        connect(&m_session, &ClassSession::rosterReleased, board, &WidgetWhiteBoard::slot_releaseUserList,
            Qt::UniqueConnection);
    }
    if (pens == nullptr)
        return;
    // A pen chosen in the popup marks the tool bar's pen button.
    connect(pens, &WidgetPens::signal_getPenType, this, [interaction](DRAW_TYPE type) {
        // A type of -1 leaves the button's mark alone. The board is connected to the same signal
        // after this lambda, so with direct connections the tool bar is marked first.
        if (type != -1 && interaction != nullptr)
            interaction->slot_setClickedPenBtn(true);
    });
    if (board != nullptr)
        connect(pens, &WidgetPens::signal_getPenType, board, &WidgetWhiteBoard::slot_getPenType);

    // The brush manager is wired only for a window with a tool bar and at least one surface,
    // whiteboard or courseware. The palette and pen connections above do not depend on this.
    if (interaction == nullptr || (board == nullptr && m_widgets.coursewareView == nullptr))
        return;
    SignalBrushMgr *brushes = SignalBrushMgr::instance();
    connect(
        brushes, &SignalBrushMgr::signal_setClickedTextBtn, interaction, &WidgetInteraction::slot_setClickedTextBtn);
    connect(brushes, &SignalBrushMgr::signal_setClickedPenBtn, interaction, &WidgetInteraction::slot_setClickedPenBtn);
    connect(brushes, &SignalBrushMgr::signal_setEnablePenBtn, interaction, &WidgetInteraction::slot_setEnablePenBtn);
    // The same signal also marks the tool bar's pen button above, which keeps the popup's
    // selection and the button in step.
    connect(brushes, &SignalBrushMgr::signal_setClickedPenBtn, pens, &WidgetPens::slot_selectPenType);
    connect(brushes, &SignalBrushMgr::signal_hideWidgetPens, pens, &QWidget::hide);
    connect(pallet, &WidgetColorPallet::signal_getColorIndex, interaction, &WidgetInteraction::slot_setColorBtnImg);
}
