/*
 * Turns the phrase chosen in the shared base into one chat message to the class's teacher. The
 * base keeps the choice and does the sending and closing, while this panel supplies the button and
 * layout from its form and fills in the message.
 */
#include "chat/WidgetChatStu.h"

#include "core/GlobalDataMgr.h"
#include "protocol/ChatMessage.h"
#include "session/UserList.h"

#include "ui_WidgetChatStu.h"

#include <QtDebug>

WidgetChatStu::WidgetChatStu(QWidget *parent)
    : WidgetChatBase(parent)
    , ui(std::make_unique<Ui::WidgetChatStu>())
{
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    ui->verticalLayoutExpressions->setAlignment(Qt::AlignTop);
    setWindowFlags(Qt::FramelessWindowHint);
}

WidgetChatStu::~WidgetChatStu() = default;

QPushButton *WidgetChatStu::sendButton() const
{
    return ui->btnSendStu;
}

QVBoxLayout *WidgetChatStu::expressionLayout() const
{
    return ui->verticalLayoutExpressions;
}

void WidgetChatStu::on_btnSendStu_clicked()
{
    // The roster supplies the teacher's uid, so without it there is no addressee and the panel
    // stays open.
    if (m_userList == nullptr) {
        qInfo() << "newchat: userList is null.";
        return;
    }
    // The id decides, not the text: clearing a choice leaves the old text behind.
    if (m_curRadioId == -1) {
        qCritical() << "newchat: curRadioId is -1";
        return;
    }
    const Utility::UserInfo teacher = m_userList->getTeacher();
    ChatMessage message;
    message.class_id = m_classId;
    message.content_cn = m_curExpressContent;
    // The Chinese phrase itself is the lookup key for the English one.
    message.content_en = GlobalDataMgr::instance()->studentCommonMsgByKey(m_curExpressContent);
    message.to_user = teacher.uid;
    message.need_reply = 1;
    sendAndClose(message, m_curExpressContent, message.content_cn);
}

void WidgetChatStu::on_btncloseWidgetChatStu_clicked()
{
    closePanel();
}
