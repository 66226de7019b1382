/*
 * Offers a list of ready phrases and an editable text box, and sends the box's text to the checked
 * members. Choosing a phrase replaces whatever is in the box. The send button then reads the box,
 * not the phrase, so edits made by hand go out. The checked boxes supply the uids, and the session
 * held as m_session does the sending.
 */
#include "classroom/WidgetSendSysMsg.h"

#include "classroom/ClassSession.h"
#include "widgets/UserCheckBox.h"

#include <QComboBox>
#include <QDebug>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

WidgetSendSysMsg::WidgetSendSysMsg(QWidget *parent)
    : MonitorMemberTab(parent)
{
    setObjectName(QStringLiteral("WidgetSendSysMsg"));
    const QList<QPair<QString, QString>> phrases = {
        {tr("Network"), QStringLiteral("系统检测到您的网络不稳定，请检查网络连接。")},
        {tr("Camera"), QStringLiteral("系统检测到您的摄像头没有画面，请检查摄像头。")},
        {tr("Microphone"), QStringLiteral("系统检测到您的麦克风没有声音，请检查麦克风。")},
        {tr("Teacher network"), QStringLiteral("Your network is unstable, please check your connection.")},
    };
    m_comboPhrase = new QComboBox(this);
    m_comboPhrase->setObjectName(QStringLiteral("comboBox_phrase"));
    // The translated label is the key, so two labels with the same translation would share the
    // later phrase. The list fixes the order shown, as QMap sorts by key.
    for (const auto &phrase : phrases) {
        m_phrases.insert(phrase.first, phrase.second);
        m_comboPhrase->addItem(phrase.first);
    }
    m_textMessage = new QPlainTextEdit(this);
    m_textMessage->setObjectName(QStringLiteral("textMessage"));
    // Set by hand because the combo's signal is connected further down, after its first entry is
    // already selected.
    m_textMessage->setPlainText(m_phrases.value(m_comboPhrase->currentText()));
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addWidget(m_comboPhrase);
    column->addWidget(m_textMessage);
    QPushButton *send = addSendButton();
    connect(m_comboPhrase, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_comboBox_phrase_currentIndexChanged(m_comboPhrase->itemText(index)); });
    connect(send, &QPushButton::clicked, this, &WidgetSendSysMsg::on_btnSendMsg_clicked);
}

void WidgetSendSysMsg::on_comboBox_phrase_currentIndexChanged(const QString &arg1)
{
    const QString text = m_phrases.value(arg1);
    qInfo().noquote() << QStringLiteral("set text edit content: ") + text;
    m_textMessage->setPlainText(text);
}

void WidgetSendSysMsg::on_btnSendMsg_clicked()
{
    qInfo() << "on_btnSendMsg_clicked";
    for (UserCheckBox *box : checkedBoxes()) {
        const QString uid = box->getUid();
        const QString content = m_textMessage->toPlainText();
        m_session->sendSysMsg(uid, content);
        qInfo().noquote() << QStringLiteral("SendMsg to %1, content:%2").arg(uid, content);
    }
}
