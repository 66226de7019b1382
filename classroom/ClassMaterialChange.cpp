/*
 * Decides which of two views, the PDF board or the H5 courseware, is shown and connected, at class
 * start and on each later switch. The shown view's page signals go up to the session, and turn
 * messages and page changes come back down to it, while the hidden view is unwired. A switch
 * therefore runs in a fixed order: the session learns the new type, the old view is cut off, the
 * new one is wired and shown, and the pens and palette are moved over. A page to restore after a
 * re-entry is held in one field, which also stops other pages from being kept until it is cleared.
 */
#include "classroom/ClassMaterialChange.h"

#include "classroom/ClassBoards.h"
#include "classroom/ClassSession.h"
#include "core/JsonText.h"
#include "core/SignalQueueMgr.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/MessageTypes.h"
#include "protocol/TurnToPageData.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

// These two are reported by useAnimation() and usePdf() on a switch, the one below by
// showAnimation() at class start. A class that opens on the PDF reports no event from here.
constexpr int kPdfClassEvent = 5001;
constexpr int kAnimationClassEvent = 5002;
// A teacher's class that opens on the H5 material.
constexpr int kAnimationClassOpenEvent = 5101;

// Connects or disconnects one signal-slot pair; a connection is made once however often the material changes.
template<typename Sender, typename Signal, typename Receiver, typename Slot>
void wire(bool on, Sender *sender, Signal signal, Receiver *receiver, Slot slot)
{
    // A missing widget makes the call do nothing, so the wiring methods can pass the board or the
    // view along without checking it.
    if (sender == nullptr || receiver == nullptr)
        return;
    // Qt can only recognise a repeated connection, or find the one to cut, when the slot is a
    // member function pointer. A lambda passed here would defeat both.
    if (on)
        QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(sender, signal, receiver, slot);
}

// The whiteboard or the animated courseware: the one the class draws on is shown and reports its page; the other is
// hidden (the class's boards hand the drawing messages to the board of the material shown).
template<typename Surface> void setDrawingSurface(Surface *surface, bool active)
{
    if (surface == nullptr)
        return;
    surface->setVisible(active);
    // Only the view being shown reports, and its wiring has to be in place by then, or page
    // signals raised by this call would reach nobody.
    if (active)
        surface->notifyCurrentPage();
}

} // namespace

// Keeps a copy of the widget pointers and deletes none of them, so the widgets have to stay alive
// as long as this object uses them.
ClassMaterialChange::ClassMaterialChange(ClassSession &session, const Widgets &widgets)
    : m_session(session)
    , m_widgets(widgets)
{
    if (widgets.switchMaterial != nullptr)
        connect(widgets.switchMaterial, &QPushButton::clicked, this, &ClassMaterialChange::switchClicked);
    // The teacher's page-turn lock shares the centred tool row with the switch and zoom buttons, and the courseware
    // hides it: the row keeps its room, so the buttons stay where they were and a second click on the switch does
    // not land on the zoom.
    if (session.capabilities().turnsPagesForClass && widgets.turnPageLock != nullptr) {
        QSizePolicy policy = widgets.turnPageLock->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widgets.turnPageLock->setSizePolicy(policy);
    }
}

int ClassMaterialChange::currentPage() const
{
    return m_session.currentPage();
}

// Only the page is padded, not the count, and the width is a minimum: page 3 of 5 gives "03/5",
// page 112 of 120 gives "112/120".
QString ClassMaterialChange::pageText(int pageNum, int totalNum)
{
    return QStringLiteral("%1/%2").arg(pageNum, 2, 10, QLatin1Char('0')).arg(totalNum);
}

// Connecting and disconnecting run through the same list, so a pair added here is also cut when
// the view is hidden. The role check is part of both directions: the capability has to be the same
// at both times, or the teacher's connections would be left behind.
void ClassMaterialChange::wireCourseware(bool on)
{
    using M = ClassMaterialChange;
    AnimationCoursewareView *view = m_widgets.coursewareView;
    wire(on, view, &AnimationCoursewareView::signal_returnPageNum, this, &M::showPageNum);
    wire(on, view, &AnimationCoursewareView::signal_switchMaterial, this, &M::switchClicked);
    wire(on, &m_session.inbox(), &ClassInbox::turnToPageReceived, view,
        &AnimationCoursewareView::slot_receiveTurnToPageMsg);
    if (!m_session.capabilities().turnsPagesForClass)
        return;
    // Two different signals: the first says which page is shown, the second asks for the whole
    // class to turn. The session's page change then comes back down to the view through the
    // connection after them.
    wire(on, view, &AnimationCoursewareView::signal_turnPage, this, &M::turnPage);
    wire(on, view, &AnimationCoursewareView::pageTurnRequested, this, &M::turnClassPage);
    wire(on, &m_session, &ClassSession::currentPageChanged, view, &AnimationCoursewareView::followClassPage);
    wire(on, view, &AnimationCoursewareView::signal_completeDownload, this, &M::completeDownload);
}

// The board's counterpart of wireCourseware(), under the same rules. It has no switch request,
// since only the courseware view sends one.
void ClassMaterialChange::wireBoard(bool on)
{
    using M = ClassMaterialChange;
    WidgetWhiteBoard *board = m_widgets.board;
    wire(on, board, &WidgetWhiteBoard::returnPageNum, this, &M::showPageNum);
    wire(on, &m_session.inbox(), &ClassInbox::turnToPageReceived, board, &WidgetWhiteBoard::slot_receiveTurnToPageMsg);
    if (!m_session.capabilities().turnsPagesForClass)
        return;
    wire(on, board, &WidgetWhiteBoard::signal_turnPage, this, &M::turnPage);
    wire(on, board, &WidgetWhiteBoard::pageTurnRequested, this, &M::turnClassPage);
    wire(on, &m_session, &ClassSession::currentPageChanged, board, &WidgetWhiteBoard::followClassPage);
    wire(on, board, &WidgetWhiteBoard::signal_completeDownload, this, &M::completeDownload);
}

// Without the right to lead, the view stays as it is and 0 is sent. The leader's own window
// switches first, and the type is then read back from the session, so the class is told what the
// session now holds.
void ClassMaterialChange::switchClicked()
{
    int type = 0;
    if (m_session.capabilities().leadsClassMaterial) {
        switchClassMaterial(m_session.showsCourseware() ? 0 : 1);
        type = m_session.materialType();
    }
    sendMaterialSwitch(type);
}

// The page is restored before the signal goes out, so listeners do not act on the first page of a
// re-entry. Running this twice does no harm to the page, because the first run clears it.
void ClassMaterialChange::completeDownload()
{
    restorePage();
    emit materialDownloaded();
}

void ClassMaterialChange::setZoomAndPageButtons(bool enabled)
{
    const Widgets &w = m_widgets;
    for (QPushButton *button : {w.zoomIn, w.zoomOut, w.zoomReset, w.prevPage, w.nextPage})
        button->setEnabled(enabled);
}

void ClassMaterialChange::showCoursewarePageTools()
{
    if (m_session.capabilities().turnsPagesForClass)
        m_widgets.turnPageLock->hide();
    else
        setZoomAndPageButtons(false);
}

// Without a roster nothing is set up. Type 1 opens the courseware and any other type the PDF.
void ClassMaterialChange::initClassMaterial(const ClassInfoEntity &classInfo)
{
    UserList *roster = m_session.roster();
    if (roster == nullptr)
        return;
    const Utility::UserInfo own = roster->getCurrentUser();
    if (WidgetColorPallet *pallet = m_widgets.pallet)
        pallet->setDefaultColor(own.penColor);
    const int materialType = m_session.materialType();
    // Read before the material shows its first page, which counts as a turn to page 1.
    m_pageToRestore = m_session.capabilities().restoresPageOnReentry ? m_session.pageToGoBackTo() : 0;
    qInfo().noquote() << QStringLiteral("This class init material type: ")
            + (materialType == 1 ? QStringLiteral("Animation") : QStringLiteral("Pdf"));
    if (materialType == 1)
        loadAnimation(classInfo);
    else
        showPdf();
    if (m_session.capabilities().usesTeachingTips)
        emit tipsPanelRequested();
    SignalBrushMgr::instance()->emitSetBrushObject(static_cast<CourseMaterialType>(materialType));
    switchBrushTarget(materialType);
    // Runs for the courseware too, so the board knows its class before a later switch. For a PDF
    // class it must follow showPdf(), whose wiring receives the page and download signals of the
    // load.
    startBoard(classInfo);
}

void ClassMaterialChange::loadAnimation(const ClassInfoEntity &classInfo)
{
    showAnimation();
    AnimationCoursewareView *view = m_widgets.coursewareView;
    if (view == nullptr)
        return;
    // The view is handed the roster pointer below, so it has to hear when the session releases
    // that roster.
    QObject::connect(&m_session, &ClassSession::rosterReleased, view, &AnimationCoursewareView::slot_releaseUserList,
        Qt::UniqueConnection);
    // The disconnect below must come after this call, which hands over the inbox: cutting a
    // connection that has not been made yet has no effect.
    view->startLesson(m_session.roster(), &m_session.outbox(), &m_session.inbox(), classInfo);
    // The window's click handling decides what reaches the page (a student on another page is sent back).
    QObject::disconnect(&m_session.inbox(), &ClassInbox::clickElementReceived, view,
        &AnimationCoursewareView::slot_receiveClickElementMsg);
}

void ClassMaterialChange::startBoard(const ClassInfoEntity &classInfo)
{
    WidgetWhiteBoard *board = m_widgets.board;
    if (board == nullptr)
        return;
    QObject::connect(&m_session, &ClassSession::rosterReleased, board, &WidgetWhiteBoard::slot_releaseUserList,
        Qt::UniqueConnection);
    board->setUserList(m_session.roster(), classInfo.class_id);
    board->setInbox(&m_session.inbox());
    // Every role's board shows the class's own pages; the teacher's copy with notes is the lesson plan's.
    const ClassMaterial &material = classInfo.material;
    board->setMaterialInfo(material.mid, material.mainurl, material.backurl);
    // A class record without any material has nothing for the board to show.
    const bool hasMaterial = !material.mid.isEmpty() || !material.mainurl.isEmpty();
    // While the courseware is shown no PDF is loaded; loadBoardMaterial() does that on the first
    // switch to the board if it still has no file.
    if (m_session.materialType() != 0)
        return;
    // A backurl alone does not count as material. The board is hidden again here because showPdf()
    // has already shown it.
    if (!hasMaterial) {
        board->hide();
        return;
    }
    board->show();
    // A board kept from the class's last window shows its page from the first frame, not the document's first.
    board->setPageToShowFirst(m_session.boards().pageToShowFirst());
    board->loadPdfMaterial();
}

void ClassMaterialChange::showAnimation()
{
    AnimationCoursewareView *view = m_widgets.coursewareView;
    if (view == nullptr)
        return;
    m_widgets.materialArea->addWidget(view);
    view->show();
    wireCourseware(true);
    showCoursewarePageTools();
    if (m_session.capabilities().leadsClassMaterial)
        emit classEventReportRequested(kAnimationClassOpenEvent);
}

void ClassMaterialChange::showPdf()
{
    wireBoard(true);
    if (WidgetWhiteBoard *board = m_widgets.board) {
        m_widgets.materialArea->addWidget(board);
        board->show();
    }
    // Only a class that opens on the PDF loses the button. usePdf() leaves it alone, so a class
    // that opened on the courseware can switch back and forth.
    m_widgets.switchMaterial->hide();
}

void ClassMaterialChange::switchClassMaterial(int type)
{
    // The session changes first because later steps ask it which material is on, such as
    // restorePage() when completeDownload() is called below. This method does not tell the class;
    // switchClicked() does that afterwards.
    m_session.showMaterial(type);
    const bool tips = m_session.capabilities().usesTeachingTips;
    if (type == 1) {
        ++m_switchesToAnimation;
        useAnimation();
        AnimationCoursewareView *view = m_widgets.coursewareView;
        if (tips && (view == nullptr || !view->isCompleteDownload())) {
            emit materialNotReady();
        }
    } else if (type == 0) {
        usePdf();
        loadBoardMaterial();
        WidgetWhiteBoard *board = m_widgets.board;
        // A PDF may have finished loading while the board was unwired, and its completion signal
        // then went unheard. A loaded board with the tips button still disabled is taken as that
        // case, and the completion is run by hand.
        if (tips && board != nullptr && board->isCompleteDownload() && !m_widgets.tips->isEnabled()) {
            completeDownload();
        } else if (tips && (board == nullptr || !board->isCompleteDownload())) {
            emit materialNotReady();
        }
    }
    SignalBrushMgr::instance()->emitSetBrushObject(static_cast<CourseMaterialType>(type));
    switchBrushTarget(type);
}

void ClassMaterialChange::loadBoardMaterial()
{
    WidgetWhiteBoard *board = m_widgets.board;
    // A board that already has a file keeps it, so switching back and forth does not load the PDF
    // again.
    if (board == nullptr || !board->materialFilePath().isEmpty())
        return;
    const ClassMaterial &material = m_session.classInfo().material;
    board->setMaterialInfo(material.mid, material.mainurl, material.backurl);
    if (!material.mainurl.isEmpty())
        board->loadPdfMaterial();
}

void ClassMaterialChange::useAnimation()
{
    // The board is cut off before it is hidden, and the view is wired before it is shown, so only
    // the shown view's page reaches the session.
    wireBoard(false);
    wireCourseware(true);
    WidgetWhiteBoard *board = m_widgets.board;
    AnimationCoursewareView *view = m_widgets.coursewareView;
    setDrawingSurface(board, false);
    setDrawingSurface(view, true);
    showCoursewarePageTools();
    if (m_session.capabilities().leadsClassMaterial)
        emit classEventReportRequested(kAnimationClassEvent);
    if (board != nullptr)
        board->resetPaintTool();
    // The repaint is only asked for here; it comes after the switch has ended.
    emit windowRefreshRequested();
}

void ClassMaterialChange::usePdf()
{
    wireCourseware(false);
    wireBoard(true);
    WidgetWhiteBoard *board = m_widgets.board;
    AnimationCoursewareView *view = m_widgets.coursewareView;
    setDrawingSurface(view, false);
    setDrawingSurface(board, true);
    // Undoes showCoursewarePageTools(). Without the teacher's permission to turn pages, a
    // student's buttons stay disabled as the courseware left them.
    if (m_session.capabilities().turnsPagesForClass)
        m_widgets.turnPageLock->show();
    else if (m_session.pageTurnAllowed())
        setPageToolEnabled(true);
    if (m_session.capabilities().leadsClassMaterial)
        emit classEventReportRequested(kPdfClassEvent);
    if (view != nullptr)
        view->resetPaintTool();
}

void ClassMaterialChange::showPageNum(int pageNum, int totalNum)
{
    m_widgets.pageNumber->setText(pageText(pageNum, totalNum));
}

// With page 7 to restore, a first page 1 is passed on as pageShown(1, false). Once restorePage()
// has cleared the field, the flag is true.
void ClassMaterialChange::turnPage(int pageNumber)
{
    // A re-entry's first page is not kept until the page it left is back.
    m_session.pageShown(pageNumber, m_pageToRestore == 0);
}

void ClassMaterialChange::turnClassPage(int pageNumber, const QString &materialId)
{
    m_session.turnClassPage(pageNumber, materialId, m_pageToRestore == 0);
}

void ClassMaterialChange::restorePage()
{
    const int page = m_pageToRestore;
    if (page <= 0)
        return;
    // Cleared before the view moves, so page signals raised by the move itself already count as
    // pages to keep.
    m_pageToRestore = 0;
    qInfo().noquote() << QStringLiteral("re-entered class %1: back to page %2").arg(m_session.classId()).arg(page);
    if (m_session.showsCourseware()) {
        // Class pages count from 1 and the views' pages from 0, so page 7 is index 6.
        if (AnimationCoursewareView *view = m_widgets.coursewareView)
            view->gotoPage(page - 1, true);
        return;
    }
    WidgetWhiteBoard *board = m_widgets.board;
    // The class is told only if the board accepted the page and has a roster.
    if (board != nullptr && board->gotoPage(page - 1, board->scalePercent()) && board->hasClassRoster())
        m_session.turnClassPage(page, board->materialId(), true);
}

void ClassMaterialChange::sendMaterialSwitch(int type)
{
    m_session.switchMaterial(type);
}

bool ClassMaterialChange::sendBackFromOtherPage(const QString &data)
{
    const QJsonDocument document = parseJsonText(data.toUtf8());
    AnimationCoursewareView *view = m_widgets.coursewareView;
    if (!document.isObject() || view == nullptr)
        return false;
    // am_page counts from 1 and the view's index from 0: at index 4 a click on page 5 matches and
    // returns false, while one on page 3 sends page 5 out. A missing am_page reads as 0 and so
    // differs from the first page on; a negative one is let through.
    const int page = document.object().value(QLatin1String("am_page")).toInt(0);
    const int index = view->getCurrentPage();
    qDebug() << "clicked page: " << page << " current page:" << index;
    if (page < 0 || page == index + 1)
        return false;
    m_session.turnPage(index + 1, m_session.classInfo().material.mid);
    return true;
}

void ClassMaterialChange::handleStudentClickElement(const QString &data)
{
    const QJsonDocument document = parseJsonText(data.toUtf8());
    // Text that is not a JSON object is logged and dropped; otherwise the whole object is passed
    // to the page, not just selected fields.
    if (!document.isObject()) {
        qCritical().noquote() << QStringLiteral("Message string is：") + data;
        return;
    }
    const QJsonObject click = document.object();
    AnimationCoursewareView *view = m_widgets.coursewareView;
    if (view != nullptr)
        view->sendMsgToWeb(MessageType::WebPageTrigger, click.toVariantMap());
}

void ClassMaterialChange::setPageToolEnabled(bool enabled)
{
    setZoomAndPageButtons(enabled);
}

// Moves the pens' and palette's signals to one view and cuts them from the other, so a stroke or
// colour choice does not act on both. Other types leave the wiring untouched, and repeating a call
// changes nothing.
void ClassMaterialChange::switchBrushTarget(int materialType)
{
    if (materialType != 0 && materialType != 1)
        return;
    WidgetPens *pens = m_widgets.pens;
    WidgetColorPallet *pallet = m_widgets.pallet;
    AnimationCoursewareView *view = m_widgets.coursewareView;
    WidgetWhiteBoard *board = m_widgets.board;
    const bool toBoard = materialType == 0;
    wire(!toBoard, pens, &WidgetPens::signal_getPenType, view, &AnimationCoursewareView::slot_getPenType);
    wire(!toBoard, pens, &WidgetPens::signal_mouseOut, view, &AnimationCoursewareView::mouseIn);
    wire(!toBoard, pallet, &WidgetColorPallet::getColor, view, &AnimationCoursewareView::slot_setColor);
    wire(!toBoard, pallet, &WidgetColorPallet::signal_mouseOut, view, &AnimationCoursewareView::mouseIn);
    wire(toBoard, pens, &WidgetPens::signal_getPenType, board, &WidgetWhiteBoard::slot_getPenType);
    wire(toBoard, pens, &WidgetPens::signal_mouseOut, board, &WidgetWhiteBoard::mouseIn);
    wire(toBoard, pallet, &WidgetColorPallet::getColor, board, &WidgetWhiteBoard::setColor);
    wire(toBoard, pallet, &WidgetColorPallet::signal_mouseOut, board, &WidgetWhiteBoard::mouseIn);
}
