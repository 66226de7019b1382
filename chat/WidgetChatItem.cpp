#include "chat/WidgetChatItem.h"

#include "chat/ChatEventRecord.h"
#include "core/BuiltinSettings.h"
#include "protocol/ChatMessage.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

namespace {
constexpr int kChatType = 3;
}

WidgetChatItem::WidgetChatItem(QWidget *parent)
    : WidgetMessageItemBase(parent)
{
    setObjectName(QStringLiteral("WidgetChatItem"));
    resize(500, 30);
    setFixedHeight(30);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("widget"));
    outer->addWidget(row);
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_labelHead = new QLabel(row);
    m_labelHead->setObjectName(QStringLiteral("labelUserHead"));
    m_labelHead->setFixedSize(30, 30);
    layout->addWidget(m_labelHead);
    layout->addSpacing(4);
    m_labelMessage = new QLabel(row);
    m_labelMessage->setObjectName(QStringLiteral("labelChatMessage"));
    m_labelMessage->setFixedHeight(28);
    // A received phrase is a peer's text: it never brings markup into the class window.
    m_labelMessage->setTextFormat(Qt::PlainText);
    m_labelMessage->adjustSize();
    layout->addWidget(m_labelMessage);
    layout->addSpacing(10);
    m_btnOk = new QPushButton(QStringLiteral("OK"), row);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setFixedSize(55, 26);
    m_btnOk->hide();
    layout->addWidget(m_btnOk);
    layout->addStretch();
    connect(m_btnOk, &QPushButton::clicked, this, &WidgetChatItem::on_btnOk_clicked);
}

WidgetChatItem::~WidgetChatItem() = default;

void WidgetChatItem::bindData(const QString &text, int msgType, const QString &headPicPath, const QString &msgId)
{
    Q_UNUSED(msgId)
    if (msgType != kChatType) {
        qDebug() << "newhat: bindData:not recognized message type";
        return;
    }
    m_labelMessage->setText(text);
    m_labelMessage->adjustSize();
    if (!headPicPath.isEmpty()) {
        // A local file or the built-in default: only its path goes into the label's own sheet.
        m_labelHead->setStyleSheet(
            QStringLiteral("QLabel\n{\n  border-image:url(%1);\n  border-radius:15px;\n  border:2px solid;\n}")
                .arg(headPicPath));
    }
}

void WidgetChatItem::setOkButtonVisible(bool visible)
{
    m_btnOk->setVisible(visible);
}

void WidgetChatItem::on_btnOk_clicked()
{
    const ChatMessage reply = ChatMessage::okReply(m_classId, m_senderUid);
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->sendPeerMsg(reply, SendAndReceiveMsg::MsgType_Chat, GlobalCurrentUser::uid(), m_senderUid);
    // The send hands the message to the transports and returns no id of its own.
    const QString msgId;
    hub->emitChatOkMsg(isStudentRole() ? reply.content_cn : reply.content_en, msgId);
    m_btnOk->hide();
    qInfo().noquote() << QStringLiteral("newchat sendTextMsg, msgSender:%1").arg(m_senderUid);
    ChatEventRecord::writeMessage(
        354, QStringLiteral("message_reply_ok"), m_classId, m_labelMessage->text(), m_senderUid);
}
