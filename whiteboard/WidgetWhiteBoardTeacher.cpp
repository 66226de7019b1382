/*
 * Works the teacher's buttons: a page turn is shown on this board first and then sent to the
 * class, while erase and undo act on the current page through the inherited drawing board. The
 * helpdesk form is made hidden with the board and gets the roster and chat through it; its sent
 * signal brings up a notice.
 */
#include "whiteboard/WidgetWhiteBoardTeacher.h"

#include "chat/WidgetHelpdeskTeacher.h"
#include "chat/WidgetSendHelpdeskMsgSuccess.h"
#include "core/ActionLog.h"
#include "whiteboard/MaterialDoc.h"
#include "widgets/PopupPlacement.h"

#include <QtDebug>

WidgetWhiteBoardTeacher::WidgetWhiteBoardTeacher(QWidget *parent, std::unique_ptr<MaterialDoc> document)
    : WidgetWhiteBoard(parent, false, std::move(document))
{
    // The class waits for the teacher's material before it shows the teaching tools.
    setAnnouncesMaterialOpen(true);
    m_helpdesk = new WidgetHelpdeskTeacher(this);
    m_helpdesk->hide();
    connect(
        m_helpdesk, &WidgetHelpdeskTeacher::signal_sentHelpdeskMsg, this, &WidgetWhiteBoardTeacher::onHelpdeskMsgSent);
}

WidgetHelpdeskTeacher *WidgetWhiteBoardTeacher::helpdesk() const
{
    return m_helpdesk;
}

WidgetSendHelpdeskMsgSuccess *WidgetWhiteBoardTeacher::sentNotice() const
{
    return m_sentNotice;
}

void WidgetWhiteBoardTeacher::setUserList(UserList *roster, const QString &classId)
{
    WidgetWhiteBoard::setUserList(roster, classId);
    if (m_helpdesk)
        m_helpdesk->setUserList(roster, classId);
}

void WidgetWhiteBoardTeacher::setClassChat(ClassChat *chat)
{
    if (m_helpdesk)
        m_helpdesk->setClassChat(chat);
}

void WidgetWhiteBoardTeacher::showHelpdesk()
{
    if (!m_helpdesk)
        return;
    ActionLog::instance()->actionClick(QStringLiteral("click_helpdesk"), QStringLiteral("{}"));
    // Placed on every opening and before show, since the board's window may have moved or changed
    // size since the last time.
    PopupPlacement::centreOverWindow(m_helpdesk, this);
    m_helpdesk->show();
    m_helpdesk->raise();
}

void WidgetWhiteBoardTeacher::on_btnNextPage_clicked()
{
    // Read before showPage changes it. Indexes are 0-based and the class counts from 1: from index
    // 3 of 10 pages the board shows index 4 and sends page 5. From index 9, 11 exceeds 10 and
    // nothing is sent.
    const int page = currentPageIndex();
    showPage(page + 1);
    // On the last page nothing turns, so the class is not told of a page that does not exist.
    if (page + 2 <= pageCount())
        sendPageTurn(page + 2);
    qInfo().noquote() << QStringLiteral("clicked next page, pageNum:%1").arg(page + 2);
}

void WidgetWhiteBoardTeacher::on_btnPrePage_clicked()
{
    // The 0-based index of this page equals the 1-based number of the one before: from index 3 the
    // board shows index 2 and sends page 3.
    const int page = currentPageIndex();
    showPage(page - 1);
    if (page > 0)
        sendPageTurn(page);
    qInfo().noquote() << QStringLiteral("clicked pre page, pageNum:%1").arg(page);
}

void WidgetWhiteBoardTeacher::on_btnErase_clicked()
{
    // The page goes, here and on every board.
    board().eraseOwn(currentPageIndex());
    update();
    qInfo("clicked erase");
}

void WidgetWhiteBoardTeacher::on_btnUndo_clicked()
{
    const int page = currentPageIndex();
    qInfo().noquote() << QStringLiteral("Whiteboard clicked undo page index:") << page;
    board().undoOwn(page);
    update();
}

void WidgetWhiteBoardTeacher::onHelpdeskMsgSent()
{
    qInfo("You have sent helpdesk message to the backend system!");
    if (!m_sentNotice)
        m_sentNotice = new WidgetSendHelpdeskMsgSuccess(this);
    PopupPlacement::centreOverWindow(m_sentNotice, this);
    m_sentNotice->show();
    m_sentNotice->raise();
}
