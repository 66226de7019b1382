/*
 * Lets the user tick class members and send them a refresh command, either to re-enter the class
 * (type 2) or to restart the program (type 3). The base tab supplies the ticked boxes and the send
 * button; a click turns the selected radio button into a type, picks a text for each member and
 * sends both through the session.
 */
#include "classroom/WidgetReEnter.h"

#include "classroom/ClassSession.h"
#include "session/UserList.h"
#include "widgets/UserCheckBox.h"

#include <QDebug>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

WidgetReEnter::WidgetReEnter(QWidget *parent)
    : MonitorMemberTab(parent, true)
{
    setObjectName(QStringLiteral("WidgetReEnter"));
    m_radioReEnter = new QRadioButton(tr("Re-enter the class"), this);
    m_radioReEnter->setObjectName(QStringLiteral("radioReEnter"));
    m_radioRestart = new QRadioButton(tr("Restart the program"), this);
    m_radioRestart->setObjectName(QStringLiteral("radioRestart"));
    // One choice is always selected, so a send always has a type and a text.
    m_radioReEnter->setChecked(true);
    // The cast is unchecked: the base constructor must already have installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addWidget(m_radioReEnter);
    column->addWidget(m_radioRestart);
    QPushButton *send = addSendButton();
    column->addStretch();
    connect(send, &QPushButton::clicked, this, &WidgetReEnter::on_btnSendMsg_clicked);
}

QString WidgetReEnter::alertText(int type, int memberType)
{
    // Any member type other than teacher gets the Chinese text.
    const bool teacher = memberType == UserList::kTeacherType;
    if (type == 2) {
        return teacher ? QStringLiteral("The backend system detected your current class may have an exception, "
                                        "It will auto reenter classroom for you! ")
                       : QStringLiteral("系统检测到您的当节课有异常，需要重进课堂，即将为您自动重新进入课堂！");
    }
    if (type == 3) {
        return teacher ? QStringLiteral("The backend system detected your current class may have an exception, "
                                        "It will auto restart aplication for you! ")
                       : QStringLiteral("系统检测到您的程序可能有异常，需要重启软件，即将为您重启软件！");
    }
    return QString();
}

void WidgetReEnter::on_btnSendMsg_clicked()
{
    qInfo() << "on_btnSendMsg_clicked";
    const int type = m_radioReEnter->isChecked() ? 2 : m_radioRestart->isChecked() ? 3 : 0;
    if (type == 0)
        return;
    // Each ticked member gets a separate send with its own text: a restart for one teacher and one
    // student makes two type 3 sends, one in English and one in Chinese. With no box ticked,
    // nothing is sent.
    for (UserCheckBox *box : checkedBoxes()) {
        const QString uid = box->getUid();
        const QString alertMsg = alertText(type, box->getUserType());
        m_session->sendRefresh(uid, type, alertMsg);
        qInfo().noquote() << QStringLiteral("SendMsg to %1, content:%2").arg(uid, alertMsg);
    }
}
