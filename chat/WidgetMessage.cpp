/*
 * Shows a class's chat as a list of rows and sends the user's texts and pictures. Lines arrive
 * from ClassChat through showLine, which builds a row of the right kind and hands it to
 * addMessageRow. Sending goes the other way, into the chat, and the user's own row appears when
 * the chat reports the line back. A picture from a file or a screen cut is uploaded first, and its
 * message is sent when the upload answers with a url. The roster and the chat must both be set for
 * a message to go out, because the slots return early without them.
 */
#include "chat/WidgetMessage.h"

#include "chat/ClassChat.h"
#include "chat/WidgetMessageItemHelpdesk.h"
#include "chat/WidgetMessageItemLeft.h"
#include "chat/WidgetMessageItemRight.h"
#include "chat/WidgetScreen.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/TextCut.h"
#include "core/Translatelanguage.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/MaterialRecords.h"
#include "net/StudentApis.h"
#include "protocol/MessageTypes.h"
#include "session/UserList.h"
#include "widgets/FileDialogGate.h"

#include "ui_WidgetMessage.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QKeyEvent>
#include <QListWidgetItem>

namespace {

// The roster's entry of the uid; empty when the roster does not know it.
Utility::UserInfo memberOf(const UserList &users, const QString &uid)
{
    Utility::UserInfo member;
    users.getUserByUid(uid, member);
    return member;
}

} // namespace

WidgetMessage::WidgetMessage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetMessage>())
{
    ui->setupUi(this);
    ui->widgetMenu->hide();
    // The radio buttons are set from m_sendKey, so its default in the header decides the mode
    // shown at the start.
    ui->radioCtrlEnter->setChecked(m_sendKey == CtrlEnterKey);
    ui->radioEnter->setChecked(m_sendKey == EnterKey);
    ui->textInput->installEventFilter(this);
    connect(ui->btnSend, &QPushButton::clicked, this, &WidgetMessage::slot_send);
    connect(ui->radioCtrlEnter, &QRadioButton::clicked, this, &WidgetMessage::slot_RadioCtrlEnterClickFruits);
    connect(ui->radioEnter, &QRadioButton::clicked, this, &WidgetMessage::slot_RadioEnterClickFruits);
    // The cut button emits this signal instead of calling the slot, so others can listen to the
    // start of a cut too.
    connect(this, &WidgetMessage::signal_clickCutImage, this, &WidgetMessage::slot_cutImage);
}

void WidgetMessage::setChat(ClassChat *chat)
{
    // Without this, lines of the previous chat would still become rows here, and setting the same
    // chat twice would show each line twice. Rows already in the list stay.
    if (m_chat != nullptr)
        m_chat->disconnect(this);
    m_chat = chat;
    if (chat != nullptr)
        connect(chat, &ClassChat::lineAdded, this, &WidgetMessage::showLine);
}

// Own lines are recognised here by isOwn and shown from line.shown with their message id, so the
// row can follow the delivery. Lines of others go through the receive slots, which look the sender
// up in the roster.
void WidgetMessage::showLine(const ClassChatLine &line)
{
    switch (line.kind) {
    case ClassChatLine::Text:
        if (line.isOwn())
            addOwnRow(line.shown, MessageType::Text, line.msgId);
        else
            slot_receiveTextMsg(line.info, line.text);
        break;
    case ClassChatLine::Picture:
        if (line.isOwn())
            addOwnRow(line.shown, MessageType::Picture, line.msgId);
        else
            slot_receiveImageMsg(line.info, line.picture);
        break;
    case ClassChatLine::HelpdeskNotice:
        slot_receiveVistrelHelpdeskMsg(line.info, line.notice);
        break;
    case ClassChatLine::Phrase:
        // The phrases have a display of their own over the board.
        break;
    }
}

// The capture has no parent, so Qt would not delete it with this window. m_screen is already null
// if the capture has deleted itself.
WidgetMessage::~WidgetMessage()
{
    // A capture still open ends with the chat.
    if (m_screen)
        m_screen->deleteLater();
}

QListWidget *WidgetMessage::messageList() const
{
    return ui->listMessage;
}

// Puts a finished row at the end of the list, which takes the widget over. The row's height is
// read once, here, so the callers fill the row with its data first. At 300 rows one is removed
// before the new one is added, so the count stays at 300.
void WidgetMessage::addMessageRow(QWidget *row)
{
    // The oldest rows go first: a flood of messages must not grow the list without bound.
    while (ui->listMessage->count() >= kMaxRows) {
        QListWidgetItem *oldest = ui->listMessage->item(0);
        // The widget has to be fetched while its item is still in the list; after takeItem it can
        // no longer be found through the item.
        if (QWidget *widget = ui->listMessage->itemWidget(oldest))
            widget->deleteLater();
        // takeItem hands the item over to the caller, so it must be deleted here.
        delete ui->listMessage->takeItem(0);
    }
    auto *item = new QListWidgetItem(ui->listMessage);
    item->setSizeHint(QSize(ui->listMessage->width(), row->height()));
    ui->listMessage->setItemWidget(item, row);
    ui->listMessage->scrollToBottom();
}

QString WidgetMessage::sendTextMsg(const TextMessage &message)
{
    // The own row comes with the chat's new line.
    if (m_chat == nullptr) {
        qWarning() << "newchat: no class chat, the text is not sent";
        return QString();
    }
    return m_chat->sendText(message);
}

QString WidgetMessage::sendImageMsg(const ImageMessage &message, const QString &localFile)
{
    if (m_chat == nullptr) {
        qWarning() << "newchat: no class chat, the picture is not sent";
        return QString();
    }
    // The message carries the uploaded url, while localFile is the path of the same picture on
    // this machine.
    return m_chat->sendPicture(message, localFile);
}

// Starts one upload and returns at once. With a.png and b.jpg chosen together, two uploads run and
// m_lastPicturePath ends as b.jpg; the copy of filePath in the lambda still pairs each answer with
// its own file, whichever comes first. Since this is the context of the connection, an answer
// after the window is gone calls nothing.
void WidgetMessage::uploadChatPic(const QString &filePath)
{
    EntityNetworkReplyHolder *holder = StudentApis::instance()->uploadChatPic(this, filePath);
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, &WidgetMessage::slot_onStart_getChatPicUrl);
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this, &WidgetMessage::slot_onFinish_getChatPicUrl);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, &WidgetMessage::slot_onFailure_getChatPicUrl);
    // Each answer belongs to its own file, also when several were chosen at once.
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
        [this, filePath](const QString &response) { sendUploadedPicture(filePath, response); });
}

// ---- receiving ----

void WidgetMessage::addPeerRow(const QString &content, int type, const QString &avatar, const QString &name)
{
    auto *row = new WidgetMessageItemLeft(ui->listMessage);
    row->bindData(content, type, avatar, name);
    addMessageRow(row);
}

void WidgetMessage::slot_receiveTextMsg(const ImMsgInfo &info, const TextMessage &textData)
{
    if (!m_userList)
        return;
    // Name and avatar both come from the roster, so a sender it does not know gets a row with
    // neither.
    const Utility::UserInfo member = memberOf(*m_userList, info.uid);
    addPeerRow(textData.content, MessageType::Text, member.avatar, member.name);
    // Typed by a person: logged masked, and a long one in part.
    qInfo().noquote() << maskedExcerpt(
        QStringLiteral("text: ") + textData.content + QStringLiteral("  classId:") + textData.classid);
}

void WidgetMessage::slot_receiveImageMsg(const ImMsgInfo &info, const ImageMessage &imageData)
{
    if (!m_userList)
        return;
    // Unlike a text row, a picture row takes the name from the message itself and just the avatar
    // from the roster.
    addPeerRow(imageData.url, MessageType::Picture, memberOf(*m_userList, info.uid).avatar, imageData.nickname);
    qInfo().noquote() << maskedExcerpt(
        QStringLiteral("imageData.url: ") + imageData.url + QStringLiteral("  classId:") + imageData.classid);
}

void WidgetMessage::slot_receiveVistrelHelpdeskMsg(const ImMsgInfo &info, const VistrelHelpdeskEntity &entity)
{
    Q_UNUSED(info)
    if (!m_userList)
        return;
    auto *row = new WidgetMessageItemHelpdesk(ui->listMessage);
    // The member shown is the one the notice is about, entity.user_id, not the sender in info.
    const Utility::UserInfo member = memberOf(*m_userList, entity.user_id);
    // Class 12 with member Ann, uid 7, gives "Lesson 12 Ann-7". The uid is taken from the roster's
    // entry, so for an unknown member both name and uid are blank. The three values are filled in
    // one pass, so a percent sign in a name is not taken for a placeholder.
    const QString classInfo = QStringLiteral("Lesson %1 %2-%3").arg(entity.classid, member.name, member.uid);
    // A tag missing from m_issueNames gives an empty text, so setIssueNames should run before
    // notices arrive.
    const QString issue = m_issueNames.value(entity.issue_tag);
    row->setData(classInfo, issue, entity.status);
    addMessageRow(row);
    qInfo().noquote()
        << QStringLiteral("classInfo:%1, issueType:%2, status:%3").arg(classInfo, issue).arg(entity.status);
}

// ---- sending ----

void WidgetMessage::slot_send()
{
    if (!m_userList)
        return;
    // Clicking the send button can take the focus away from the input; this gives it back, also
    // when there is nothing to send.
    ui->textInput->setFocus();
    const QString text = ui->textInput->toPlainText();
    // Text of blanks alone is not empty and is sent as typed.
    if (text.isEmpty())
        return;
    TextMessage message;
    message.nickname = m_userList->getCurrentUser().name;
    message.classid = m_classId;
    message.content = text;
    sendTextMsg(message);
    ui->textInput->clear();
    activateWindow();
}

void WidgetMessage::on_btnPic_clicked()
{
    const QStringList files = FileDialogGate::getOpenFileNames(this,
        Translatelanguage::instance()->translate(QStringLiteral("choosepicture"), 0), QString(),
        Translatelanguage::instance()->translate(QStringLiteral("Imagestype"), 0), QFileDialog::DontUseNativeDialog);
    // Files take the same path as a screen cut, so signal_clickCutImageFinish is emitted once for
    // each file too. An empty selection does nothing.
    for (const QString &file : files)
        slot_SendImage(file);
}

void WidgetMessage::on_btnCut_clicked()
{
    emit signal_clickCutImage();
}

void WidgetMessage::slot_cutImage()
{
    if (m_screen)
        return;
    // Set before the capture starts, because slot_messageWidgetHide checks it and a hide request
    // may come while the capture is up. slot_SendImage clears it.
    m_cutting = true;
    m_screen = new WidgetScreen(nullptr);
    m_screen->setAttribute(Qt::WA_ShowModal);
    // The capture ends in its own slot; it is deleted once control is back in the event loop.
    connect(m_screen, &WidgetScreen::signal_quit, this, &WidgetMessage::slot_SendImage);
    connect(m_screen, &WidgetScreen::signal_quit, m_screen, &QObject::deleteLater);
    m_screen->startCapture();
}

// Both the end of a screen cut and each chosen file arrive here. The cut state is reset and the
// finish signal sent before the path is checked, so a cut that ends without a picture also
// releases the panel.
void WidgetMessage::slot_SendImage(const QString &imageFile)
{
    qInfo().noquote() << QStringLiteral("slot_SendImage str:") + imageFile;
    m_cutting = false;
    emit signal_clickCutImageFinish();
    if (imageFile.isEmpty())
        return;
    m_lastPicturePath = imageFile;
    uploadChatPic(imageFile);
}

void WidgetMessage::slot_onStart_getChatPicUrl() { }

void WidgetMessage::slot_onFinish_getChatPicUrl() { }

void WidgetMessage::slot_onSuccess_getChatPicUrl(const QString &response)
{
    sendUploadedPicture(m_lastPicturePath, response);
}

void WidgetMessage::slot_onFailure_getChatPicUrl(const BaseEntity &baseEntity)
{
    qWarning().noquote() << QStringLiteral("newchat: picture upload failed, %1").arg(baseEntity.toString());
}

// Turns an upload's answer into a picture message. An unreadable answer or one without a url is
// logged and dropped, so no message goes out with a picture that cannot be loaded. Nickname and
// class id are read now, when the answer arrives, not when the file was chosen.
void WidgetMessage::sendUploadedPicture(const QString &filePath, const QString &response)
{
    // Checked again here, since the roster may have been taken away while the upload ran.
    if (!m_userList)
        return;
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote()
            << QStringLiteral("parse json error:%1, json:%2").arg(error.error).arg(leftWhole(response, 512));
        qWarning().noquote() << QStringLiteral("newchat: picture not sent, the upload answer is unreadable: ")
                + filePath;
        return;
    }
    ChatPicEntity answer;
    parseChatPicResponse(document.object(), answer);
    if (answer.url.isEmpty()) {
        qWarning().noquote() << QStringLiteral("newchat: picture not sent, the upload answer has no url: ") + filePath;
        return;
    }
    ImageMessage message;
    message.nickname = m_userList->getCurrentUser().name;
    message.classid = m_classId;
    // The last four characters of the path: "C:/pics/cat.png" gives ".png".
    message.type = filePath.right(4);
    message.url = answer.url;
    sendImageMsg(message, filePath);
    qInfo().noquote() << QStringLiteral("slot_onSuccess_getChatPicUrl url:") + answer.url;
}

void WidgetMessage::addOwnRow(const QString &content, int type, const QString &msgId)
{
    // Without a roster there is no avatar to show, and the row is left out although the chat has
    // the line.
    if (!m_userList)
        return;
    auto *row = new WidgetMessageItemRight(ui->listMessage);
    // The send results come queued: the row follows the chat before its id can be answered.
    row->setChat(m_chat);
    row->bindData(content, type, m_userList->getCurrentUser().avatar, msgId);
    addMessageRow(row);
}

// ---- window controls ----

void WidgetMessage::on_btnLogo_clicked()
{
    emit signal_hideMessageWidget();
}

// Decides whether Enter sends or starts a new line. In Enter mode the key must come without
// modifiers, so Shift+Enter or Ctrl+Enter goes on to the editor. In Ctrl+Enter mode Ctrl is
// enough, even together with Shift, and Enter alone goes on to the editor.
bool WidgetMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->textInput && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            // Enter on the number pad carries KeypadModifier; it is masked out so that this key
            // counts as plain too.
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if ((m_sendKey == CtrlEnterKey && ctrl) || (m_sendKey == EnterKey && plain)) {
                slot_send();
                // The key is used up here; passed on, it would reach the input that slot_send has
                // just cleared.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the panel back to its resting state: title shown, menu closed, input without focus. It does
// not hide the window itself.
void WidgetMessage::slot_messageWidgetHide()
{
    if (m_cutting)
        return;
    ui->widgetTitle->show();
    ui->widgetMenu->hide();
    ui->textInput->clearFocus();
    qInfo("slot_messageWidgetHide");
}

void WidgetMessage::on_btnMenu_clicked()
{
    // isHidden reports the menu's own hidden flag, whether or not the window around it is on
    // screen, so this toggles the menu reliably.
    ui->widgetMenu->setVisible(ui->widgetMenu->isHidden());
}

void WidgetMessage::slot_RadioCtrlEnterClickFruits()
{
    // Takes effect with the next key press, when eventFilter reads m_sendKey.
    m_sendKey = CtrlEnterKey;
    ui->widgetMenu->hide();
}

void WidgetMessage::slot_RadioEnterClickFruits()
{
    m_sendKey = EnterKey;
    ui->widgetMenu->hide();
}
