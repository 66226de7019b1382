/*
 * Works the student's buttons, the units received from the class and the helpdesk request. A
 * request passes a check dialog, then the form; once the form reports it sent, its issue tags pick
 * self-help pages read from disk at construction, and one panel shows them joined. The form and
 * that panel are children held by QPointer, tested before use. Erase and undo do nothing without a
 * roster.
 */
#include "whiteboard/WidgetWhiteBoardStudent.h"

#include "chat/CommentCheckWidget.h"
#include "chat/WidgetHelpRemind.h"
#include "chat/WidgetHelpdeskStudent.h"
#include "core/ActionLog.h"
#include "core/Paths.h"
#include "protocol/ImMsgInfo.h"
#include "session/UserList.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/TextUnit.h"
#include "widgets/promptMessageWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>

#include <algorithm>

WidgetWhiteBoardStudent::WidgetWhiteBoardStudent(QWidget *parent, std::unique_ptr<MaterialDoc> document)
    : WidgetWhiteBoard(parent, false, std::move(document))
{
    m_helpdesk = new WidgetHelpdeskStudent(this);
    m_helpdesk->hide();
    connect(
        m_helpdesk, &WidgetHelpdeskStudent::signal_sentHelpdeskMsg, this, &WidgetWhiteBoardStudent::onHelpdeskMsgSent);
    loadSelfRescuePages();
}

WidgetHelpdeskStudent *WidgetWhiteBoardStudent::helpdesk() const
{
    return m_helpdesk;
}

WidgetHelpRemind *WidgetWhiteBoardStudent::helpRemind() const
{
    return m_helpRemind;
}

void WidgetWhiteBoardStudent::setUserList(UserList *roster, const QString &classId)
{
    WidgetWhiteBoard::setUserList(roster, classId);
    if (m_helpdesk)
        m_helpdesk->setClassId(classId);
}

void WidgetWhiteBoardStudent::setClassChat(ClassChat *chat)
{
    if (m_helpdesk)
        m_helpdesk->setClassChat(chat);
}

void WidgetWhiteBoardStudent::showHelpdesk()
{
    if (!m_helpdesk)
        return;
    // The self-help pages of the last request are still being read.
    if (m_helpRemind && m_helpRemind->isVisible())
        return;
    // Logged before the check dialog, so a request the student then gives up still counts as a
    // click.
    ActionLog::instance()->actionClick(QStringLiteral("click_helpdesk"), QStringLiteral("{}"));
    CommentCheckWidget check(this);
    if (check.exec() != QDialog::Accepted)
        return;
    qInfo("checked successfully");
    // The board may have gone with the class window while the dialog ran.
    if (!m_helpdesk)
        return;
    m_helpdesk->show();
    m_helpdesk->raise();
}

void WidgetWhiteBoardStudent::on_btnErase_clicked()
{
    if (!userList())
        return;
    // Her own units of the page go, here and on every board.
    board().eraseOwn(currentPageIndex());
    update();
    qInfo("clicked erase");
}

void WidgetWhiteBoardStudent::on_btnUndo_clicked()
{
    if (!userList())
        return;
    // The uid goes only into the log line; the undo itself is given just the page.
    const QString uid = userList()->getCurrentUser().uid;
    const int page = currentPageIndex();
    qInfo().noquote() << QStringLiteral("Clicked undo draw uid:%1, page index:%2").arg(uid).arg(page);
    board().undoOwn(page);
    update();
}

// The unit is filed before any turn, so the page shown next already holds it. With index 2 shown,
// a teacher's unit on index 4 turns the board to 4, and reading the current page again afterwards
// lets the repaint follow. With passedOn set, index 2 stays.
void WidgetWhiteBoardStudent::placeReceived(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn)
{
    if (!unit)
        return;
    board().fileReceived(page, unit, passedOn);
    // Exact comparison: the board follows only the class's teacher, and only where the teacher draws: the
    // units passed on for other members lie on every page that holds some.
    const QString teacher = userList()->getTeacher().uid;
    if (!passedOn && !teacher.isEmpty() && info.uid == teacher && page != currentPageIndex())
        showPage(page);
    if (page == currentPageIndex())
        update();
}

void WidgetWhiteBoardStudent::loadSelfRescuePages()
{
    loadSelfRescuePages(resourcesDir());
}

void WidgetWhiteBoardStudent::loadSelfRescuePages(const QString &folder)
{
    // Emptied first, so that a reload from another folder keeps no earlier page where the new file
    // is missing.
    m_selfRescuePages.clear();
    for (int i = 0; i < 3; ++i) {
        const QString text = readTextFile(joinPath(folder, QStringLiteral("SelfRescue%1.html").arg(i)));
        if (!text.isEmpty())
            m_selfRescuePages.insert(i, text);
    }
}

QString WidgetWhiteBoardStudent::readTextFile(const QString &path)
{
    qInfo().noquote() << QStringLiteral("start read %1 file.").arg(path);
    QFile file(path);
    if (!file.exists()) {
        qCritical().noquote() << QStringLiteral("The file %1 is not exist.").arg(path);
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << QStringLiteral("read %1 file error.").arg(path);
        return QString();
    }
    // Text mode turns CR LF into LF, so fewer bytes than the size are normal. More bytes, or none,
    // count as a failed read, an empty file included.
    const qint64 size = file.size();
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || bytes.size() > size) {
        qCritical("reading occurs error.");
        return QString();
    }
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// Tags 1 and 2 share page 0, tag 4 takes page 1 and tag 3 page 2; other tags add nothing. Tags 3,
// 2, 1 thus give page 0 once, then page 2.
void WidgetWhiteBoardStudent::onHelpdeskMsgSent(QVector<int> issueTags)
{
    QSet<int> pages;
    for (int tag : issueTags) {
        if (tag == 1 || tag == 2)
            pages.insert(0);
        else if (tag == 4)
            pages.insert(1);
        else if (tag == 3)
            pages.insert(2);
    }
    qInfo().noquote() << QStringLiteral("issueTypes:") << pages;
    if (pages.isEmpty()) {
        showPromptMessage(QStringLiteral("您已成功发送信息，感谢您的反馈!"), this, 2, false);
        return;
    }
    QList<int> ordered = pages.values();
    // QSet keeps no order, so without the sort the pages could be joined differently from one
    // request to another.
    std::sort(ordered.begin(), ordered.end());
    qInfo().noquote() << QStringLiteral("listTypes:") << ordered;
    QString text;
    for (int page : ordered)
        text += m_selfRescuePages.value(page);
    // Made on first need and reused; if it was destroyed, the QPointer is null and a new one is
    // made.
    if (!m_helpRemind)
        m_helpRemind = new WidgetHelpRemind(this);
    m_helpRemind->setRemedyText(text);
    m_helpRemind->show();
    m_helpRemind->raise();
    qInfo().noquote() << QStringLiteral("self rescue Info:") << text;
}
