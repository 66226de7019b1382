#include "chat/WidgetChatItem.h"

#include "chat/ChatEventRecord.h"
#include "chat/ClassChat.h"
#include "protocol/MessageTypes.h"

#include "ui_WidgetChatItem.h"

#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace {

// The failure mark of a chat line, a little apart from the line.
const char kFailSheet[] = "margin-left:4px;background-image: url(:/image/class/icon_fail.png);";

} // namespace

WidgetChatItem::WidgetChatItem(QWidget *parent)
    : WidgetMessageItemBase(parent)
    , ui(std::make_unique<Ui::WidgetChatItem>())
{
    // The form shows the phrase as plain text: a peer's text never brings markup into the class window.
    ui->setupUi(this);
    ui->labelChatMessage->adjustSize();
    ui->btnOk->hide();
    ui->labelSendState->hide();
}

WidgetChatItem::~WidgetChatItem() = default;

void WidgetChatItem::setChat(ClassChat *chat)
{
    if (m_chat != nullptr)
        m_chat->disconnect(this);
    m_chat = chat;
    if (chat == nullptr)
        return;
    connect(chat, &ClassChat::sendStateChanged, this, [this](const QString &msgId, int state, int code) {
        if (state == ClassChatLine::Failed)
            slot_onMessageSendError(msgId, code);
    });
}

QLabel *WidgetChatItem::messageLabel() const
{
    return ui->labelChatMessage;
}

QLabel *WidgetChatItem::headLabel() const
{
    return ui->labelUserHead;
}

QPushButton *WidgetChatItem::okButton() const
{
    return ui->btnOk;
}

QLabel *WidgetChatItem::sendStateLabel() const
{
    return ui->labelSendState;
}

void WidgetChatItem::bindData(const QString &text, int msgType, const QString &headPicPath, const QString &msgId)
{
    if (msgType != MessageType::Chat) {
        qDebug() << "newhat: bindData:not recognized message type";
        return;
    }
    m_msgId = msgId;
    ui->labelChatMessage->setText(text);
    ui->labelChatMessage->adjustSize();
    if (!headPicPath.isEmpty()) {
        // A local file or the built-in default: only its path goes into the label's own sheet.
        ui->labelUserHead->setStyleSheet(
            QStringLiteral("QLabel\n{\n  border-image:url(%1);\n  border-radius:15px;\n  border:2px solid;\n}")
                .arg(headPicPath));
    }
}

void WidgetChatItem::setOkButtonVisible(bool visible)
{
    ui->btnOk->setVisible(visible);
}

void WidgetChatItem::on_btnOk_clicked()
{
    if (m_chat == nullptr) {
        qWarning() << "newchat: no class chat, the OK reply is not sent";
        return;
    }
    // The chat adds the reply's own line, whose row follows its send.
    m_chat->sendOkReply(m_classId, m_senderUid);
    ui->btnOk->hide();
    qInfo().noquote() << QStringLiteral("newchat sendTextMsg, msgSender:%1").arg(m_senderUid);
    ChatEventRecord::writeMessage(
        354, QStringLiteral("message_reply_ok"), m_classId, ui->labelChatMessage->text(), m_senderUid);
}

void WidgetChatItem::slot_onMessageSendError(const QString &msgId, int ecode)
{
    // A received line has no id; the other transports' results come under ids of their own.
    if (msgId.isEmpty() || msgId != m_msgId)
        return;
    m_sendFailed = true;
    ui->labelSendState->setStyleSheet(QString::fromLatin1(kFailSheet));
    ui->labelSendState->show();
    qWarning().noquote() << QStringLiteral("newchat: message not sent, msgId:%1, code:%2").arg(msgId).arg(ecode);
}
