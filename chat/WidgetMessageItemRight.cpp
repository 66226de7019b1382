/*
 * Shows the user's own message and follows its delivery. bindData fills the row and enters
 * Sending, where a timer turns the loading image. The chat's sendStateChanged, connected in
 * setChat, leads through the two result slots to Failed or Sent, and both stop the timer. A click
 * on the failed mark asks the chat to send again and goes back to Sending. Results are matched by
 * message id, since the chat reports on other messages too.
 */
#include "chat/WidgetMessageItemRight.h"

#include "chat/ClassChat.h"
#include "protocol/MessageTypes.h"

#include "ui_WidgetMessageItemRight.h"

#include <QDebug>
#include <QEvent>

namespace {

constexpr int kLoadingFrames = 12;
constexpr int kLoadingIntervalMs = 300;

// One frame number for every row of the program, so all sending rows turn together.
int s_loadingFrame = 1;

const char kFailSheet[] = "background-image: url(:/image/class/icon_fail.png);";

} // namespace

WidgetMessageItemRight::WidgetMessageItemRight(QWidget *parent)
    : WidgetMessageItemBase(parent)
    , ui(std::make_unique<Ui::WidgetMessageItemRight>())
{
    ui->setupUi(this);
    // The base filters only the picture label, so the state label needs its own filter for the
    // click that sends again.
    ui->labelSendState->installEventFilter(this);
    connect(&m_timer, &QTimer::timeout, this, &WidgetMessageItemRight::slot_showLoadingImage);
}

WidgetMessageItemRight::~WidgetMessageItemRight() = default;

void WidgetMessageItemRight::setChat(ClassChat *chat)
{
    // Without this a row moved to another chat would still follow the old one, and setting the
    // same chat twice would handle each result twice.
    if (m_chat != nullptr)
        m_chat->disconnect(this);
    m_chat = chat;
    if (chat == nullptr)
        return;
    connect(chat, &ClassChat::sendStateChanged, this, [this](const QString &msgId, int state, int code) {
        if (state == ClassChatLine::Failed)
            slot_onMessageSendError(msgId, code);
        else if (state == ClassChatLine::Sent)
            slot_onMessageSendSuccess(msgId);
    });
}

void WidgetMessageItemRight::bindData(const QString &content, int type, const QString &headUrl, const QString &msgId)
{
    if (type == MessageType::Text) {
        setText(content, ui->labelMessage, this, ui->labelName->height());
    } else if (type == MessageType::Picture) {
        m_pictureSource = content;
        setPicture(content, ui->labelMessage, this, true);
    } else {
        qDebug("bindData:not recognized message type");
        return;
    }
    setHead(headUrl, ui->labelHead);
    setTime(ui->labelTime);
    setSendState(Sending, msgId);
}

void WidgetMessageItemRight::setSendState(int state, const QString &msgId)
{
    m_sendState = state;
    m_msgId = msgId;
    if (state == Sending) {
        ui->labelSendState->show();
        m_timer.start(kLoadingIntervalMs);
        // The first tick comes only after the interval, so a frame is shown at once; it also
        // replaces the failed image on a second try.
        showFrame(1);
    } else if (state == Failed) {
        ui->labelSendState->show();
        ui->labelSendState->setStyleSheet(QString::fromLatin1(kFailSheet));
        m_timer.stop();
    } else {
        ui->labelSendState->hide();
        m_timer.stop();
    }
}

void WidgetMessageItemRight::showFrame(int frame)
{
    ui->labelSendState->setStyleSheet(
        QStringLiteral("background-image: url(:/image/loading/loading_%1.png);").arg(frame));
}

void WidgetMessageItemRight::slot_showLoadingImage()
{
    // The number runs from 1 to 12 and round again: 11 % 12 + 1 = 12, then 12 % 12 + 1 = 1.
    s_loadingFrame = s_loadingFrame % kLoadingFrames + 1;
    showFrame(s_loadingFrame);
}

void WidgetMessageItemRight::slot_onMessageSendError(const QString &msgId, int ecode)
{
    // A row that has no id yet must not match a result whose id is empty as well.
    if (m_msgId.isEmpty() || msgId != m_msgId)
        return;
    qInfo().noquote() << QStringLiteral("newchat: message %1 not delivered, code %2").arg(msgId).arg(ecode);
    setSendState(Failed, m_msgId);
}

void WidgetMessageItemRight::slot_onMessageSendSuccess(const QString &msgId)
{
    if (m_msgId.isEmpty() || msgId != m_msgId)
        return;
    setSendState(Sent, m_msgId);
}

bool WidgetMessageItemRight::eventFilter(QObject *watched, QEvent *event)
{
    // Only the Failed state accepts the click, so a message that is under way or already sent
    // isn't sent twice.
    if (watched == ui->labelSendState && event->type() == QEvent::MouseButtonRelease && m_sendState == Failed) {
        if (m_chat != nullptr)
            m_chat->resend(m_msgId);
        setSendState(Sending, m_msgId);
        qDebug() << "sendMessageState:" << m_sendState;
    } else if (watched == ui->labelMessage && event->type() == QEvent::MouseButtonDblClick) {
        // Double clicks on the message go to the base, which opens the picture; for a text row it
        // has no picture label and passes them on.
        return WidgetMessageItemBase::eventFilter(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}
