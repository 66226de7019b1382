#include "chat/WidgetChatStu.h"

#include "core/GlobalDataMgr.h"
#include "protocol/ChatMessage.h"
#include "session/UserList.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>

WidgetChatStu::WidgetChatStu(QWidget *parent)
    : WidgetChatBase(parent)
{
    buildForm();
    setWindowFlags(Qt::FramelessWindowHint);
}

WidgetChatStu::~WidgetChatStu() = default;

void WidgetChatStu::buildForm()
{
    setObjectName(QStringLiteral("WidgetChatStu"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(310, 326);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("widget"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setGeometry(0, 1, 311, 31);
    auto *caption = new QLabel(QStringLiteral("消息"), title);
    caption->setObjectName(QStringLiteral("label"));
    caption->setGeometry(60, 4, 175, 22);
    caption->setAlignment(Qt::AlignCenter);
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("btncloseWidgetChatStu"));
    close->setGeometry(285, 5, 20, 20);
    connect(close, &QPushButton::clicked, this, &WidgetChatStu::on_btncloseWidgetChatStu_clicked);

    auto *bottom = new QLabel(this);
    bottom->setObjectName(QStringLiteral("label_2"));
    bottom->setGeometry(0, 310, 310, 13);

    auto *listArea = new QWidget(this);
    listArea->setObjectName(QStringLiteral("layoutWidget"));
    listArea->setGeometry(0, 30, 311, 281);
    auto *listColumn = new QVBoxLayout(listArea);
    listColumn->setContentsMargins(0, 20, 0, 0);
    listColumn->setSpacing(0);
    auto *scroll = new QScrollArea(listArea);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFixedSize(285, 210);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setFixedWidth(270);
    contents->setMinimumHeight(250);
    m_listLayout = new QVBoxLayout(contents);
    m_listLayout->setSpacing(0);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(contents);
    listColumn->addWidget(scroll, 0, Qt::AlignHCenter);
    listColumn->addSpacing(10);
    m_btnSend = new QPushButton(QStringLiteral("发送"), listArea);
    m_btnSend->setObjectName(QStringLiteral("btnSendStu"));
    m_btnSend->setFixedSize(280, 34);
    m_btnSend->setProperty("active", false);
    listColumn->addWidget(m_btnSend, 0, Qt::AlignHCenter);
    connect(m_btnSend, &QPushButton::clicked, this, &WidgetChatStu::on_btnSendStu_clicked);
}

void WidgetChatStu::on_btnSendStu_clicked()
{
    if (m_userList == nullptr) {
        qInfo() << "newchat: userList is null.";
        return;
    }
    if (m_curRadioId == -1) {
        qCritical() << "newchat: curRadioId is -1";
        return;
    }
    const Utility::UserInfo teacher = m_userList->getTeacher();
    ChatMessage message;
    message.class_id = m_classId;
    message.content_cn = m_curExpressContent;
    message.content_en = GlobalDataMgr::instance()->studentCommonMsgByKey(m_curExpressContent);
    message.to_user = teacher.uid;
    message.need_reply = 1;
    sendAndClose(message, m_curExpressContent, message.content_cn);
}

void WidgetChatStu::on_btncloseWidgetChatStu_clicked()
{
    closePanel();
}
