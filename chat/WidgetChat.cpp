#include "chat/WidgetChat.h"

#include "core/GlobalDataMgr.h"
#include "protocol/ChatMessage.h"
#include "session/UserList.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

constexpr int kNameWidth = 60;

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QWidget *studentColumn(QWidget *parent, const QString &suffix, QWidget **circle, QPushButton **button, QLabel **name)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    *circle = new QWidget(column);
    (*circle)->setObjectName(QStringLiteral("widget_stu%1").arg(suffix.toLower()));
    (*circle)->setAttribute(Qt::WA_StyledBackground);
    (*circle)->setFixedSize(38, 38);
    *button = new QPushButton(*circle);
    (*button)->setObjectName(QStringLiteral("btnStu%1").arg(suffix));
    (*button)->setGeometry(2, 2, 34, 34);
    (*button)->setFixedSize(34, 34);
    *name = new QLabel(column);
    (*name)->setObjectName(QStringLiteral("labelName%1").arg(suffix));
    (*name)->setFixedSize(kNameWidth, 15);
    (*name)->setAlignment(Qt::AlignCenter);
    (*name)->setTextFormat(Qt::PlainText);
    layout->addWidget(*circle, 0, Qt::AlignHCenter);
    layout->addWidget(*name, 0, Qt::AlignHCenter);
    return column;
}

} // namespace

WidgetChat::WidgetChat(QWidget *parent)
    : WidgetChatBase(parent)
{
    buildForm();
    setWindowFlags(Qt::FramelessWindowHint);
    for (QWidget *hidden : {static_cast<QWidget *>(m_btnStuOne), static_cast<QWidget *>(m_labelNameOne),
             static_cast<QWidget *>(m_btnStuTwo), static_cast<QWidget *>(m_labelNameTwo), m_widgetStuOne,
             m_widgetStuTwo})
        hidden->hide();
}

WidgetChat::~WidgetChat() = default;

void WidgetChat::buildForm()
{
    setObjectName(QStringLiteral("WidgetChat"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(310, 362);

    auto *title = new QWidget(this);
    title->setObjectName(QStringLiteral("widget"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setGeometry(0, 1, 311, 31);
    auto *caption = new QLabel(tr("Message"), title);
    caption->setObjectName(QStringLiteral("label"));
    caption->setGeometry(60, 4, 175, 22);
    caption->setAlignment(Qt::AlignCenter);
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("btncloseWidgetChat"));
    close->setGeometry(285, 5, 20, 20);
    connect(close, &QPushButton::clicked, this, &WidgetChat::on_btncloseWidgetChat_clicked);

    auto *students = new QWidget(this);
    students->setObjectName(QStringLiteral("layoutWidget"));
    students->setGeometry(-7, 30, 321, 71);
    auto *studentRow = new QHBoxLayout(students);
    studentRow->addStretch();
    studentRow->addWidget(
        studentColumn(students, QStringLiteral("One"), &m_widgetStuOne, &m_btnStuOne, &m_labelNameOne));
    studentRow->addStretch();
    studentRow->addWidget(
        studentColumn(students, QStringLiteral("Two"), &m_widgetStuTwo, &m_btnStuTwo, &m_labelNameTwo));
    studentRow->addStretch();
    connect(m_btnStuOne, &QPushButton::clicked, this, &WidgetChat::on_btnStuOne_clicked);
    connect(m_btnStuTwo, &QPushButton::clicked, this, &WidgetChat::on_btnStuTwo_clicked);

    auto *bottom = new QLabel(this);
    bottom->setObjectName(QStringLiteral("label_2"));
    bottom->setGeometry(0, 350, 310, 13);

    auto *listArea = new QWidget(this);
    listArea->setObjectName(QStringLiteral("layoutWidget1"));
    listArea->setGeometry(0, 100, 322, 259);
    auto *listColumn = new QVBoxLayout(listArea);
    listColumn->setContentsMargins(0, 10, 0, 0);
    auto *scroll = new QScrollArea(listArea);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // Rows are 270 wide and the scroll bar takes 8: narrower, the bar covers the rows' radio circles.
    scroll->setMinimumSize(280, 190);
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setFixedWidth(270);
    contents->setMinimumHeight(250);
    m_listLayout = new QVBoxLayout(contents);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(contents);
    listColumn->addWidget(scroll, 0, Qt::AlignHCenter);
    m_btnSend = new QPushButton(tr("Send"), listArea);
    m_btnSend->setObjectName(QStringLiteral("pushButton"));
    m_btnSend->setFixedSize(280, 34);
    m_btnSend->setProperty("active", false);
    listColumn->addWidget(m_btnSend, 0, Qt::AlignHCenter);
    connect(m_btnSend, &QPushButton::clicked, this, &WidgetChat::on_pushButton_clicked);
}

// The teacher list holds (Chinese, English) pairs as the start-up answer gives them, and its index lookup
// serves the first text; the teacher sees and sends the English one, so the panel reads the pairs itself.
QString WidgetChat::teacherPhrase(int index)
{
    const CommonMsgList phrases = GlobalDataMgr::instance()->msgForTeacherList();
    if (index < 0 || index >= phrases.size()) {
        qCritical().noquote() << QStringLiteral("newchat: invalid index: %1").arg(index);
        return QString();
    }
    return phrases.at(index).second;
}

QString WidgetChat::teacherChinese(const QString &english)
{
    const CommonMsgList phrases = GlobalDataMgr::instance()->msgForTeacherList();
    if (phrases.isEmpty())
        qCritical() << "newchat: msgForTeacherList is empty.";
    for (const auto &pair : phrases) {
        if (pair.second == english)
            return pair.first;
    }
    return QString();
}

QString WidgetChat::elideName(const QString &text, int width) const
{
    const QFontMetrics metrics(m_labelNameOne->font());
    if (metrics.horizontalAdvance(text) < width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void WidgetChat::setStudentChosen(int which, bool chosen)
{
    QWidget *circle = which == 1 ? m_widgetStuOne : m_widgetStuTwo;
    QLabel *name = which == 1 ? m_labelNameOne : m_labelNameTwo;
    for (QWidget *widget : {circle, static_cast<QWidget *>(name)}) {
        widget->setProperty("chosen", chosen);
        repolish(widget);
    }
}

void WidgetChat::setStudentInfo(QString avatarUrl, QString nickname, int index)
{
    Q_UNUSED(avatarUrl)
    if (index % 2 == 1) {
        m_stuTwoName = nickname;
        m_labelNameTwo->setText(elideName(nickname, kNameWidth));
        m_btnStuTwo->show();
        m_labelNameTwo->show();
        m_widgetStuTwo->show();
    } else {
        m_stuOneName = nickname;
        m_labelNameOne->setText(elideName(nickname, kNameWidth));
        m_btnStuOne->show();
        m_labelNameOne->show();
        m_widgetStuOne->show();
    }
    if (m_classInfo.students.size() == 1) {
        setStudentChosen(1, true);
        m_curCheckedUser = m_stuOneName;
    }
}

void WidgetChat::setStudentHeadPic(QString filePath, QString studentName)
{
    qInfo().noquote() << QStringLiteral("newchat: headPic: %1, stuName: %2").arg(filePath, studentName);
    QPushButton *button = nullptr;
    if (studentName == m_stuOneName)
        button = m_btnStuOne;
    else if (studentName == m_stuTwoName)
        button = m_btnStuTwo;
    if (button == nullptr)
        return;
    // The picture is a downloaded file: only its path goes into the button's own sheet.
    button->setStyleSheet(
        QStringLiteral("QPushButton\n{\n  border-image:url(%1);\n  border-radius:17px;\n  border:2px solid;\n}")
            .arg(filePath));
}

void WidgetChat::on_btnStuOne_clicked()
{
    setStudentChosen(1, true);
    setStudentChosen(2, false);
    m_curCheckedUser = m_stuOneName;
    qInfo().noquote() << QStringLiteral("newchat: curRadioId = ") << m_curRadioId;
    if (m_curRadioId != -1)
        setSendActive(true);
}

void WidgetChat::on_btnStuTwo_clicked()
{
    setStudentChosen(2, true);
    setStudentChosen(1, false);
    m_curCheckedUser = m_stuTwoName;
    qInfo().noquote() << QStringLiteral("newchat: curRadioId = ") << m_curRadioId;
    if (m_curRadioId != -1)
        setSendActive(true);
}

void WidgetChat::resetSelection()
{
    if (m_classInfo.students.size() == 2) {
        setStudentChosen(1, false);
        m_curCheckedUser.clear();
    }
    setStudentChosen(2, false);
    clearPhraseChoice();
}

void WidgetChat::on_pushButton_clicked()
{
    if (m_userList == nullptr) {
        qCritical() << "newchat: userList is null.";
        return;
    }
    if (m_curCheckedUser.isEmpty()) {
        qCritical() << "newchat: curCheckedUser is null";
        return;
    }
    if (m_curRadioId == -1) {
        qCritical() << "newchat: curRadioId == -1";
        return;
    }
    Utility::UserInfo member;
    if (!m_userList->getUserByName(m_curCheckedUser, member)) {
        qCritical().noquote()
            << QStringLiteral("newchat: can not get checked userinfo curCheckedUser: %1").arg(m_curCheckedUser);
        return;
    }
    ChatMessage message;
    message.class_id = m_classId;
    message.content_en = m_curExpressContent;
    message.content_cn = teacherChinese(m_curExpressContent);
    message.to_user = member.uid;
    message.need_reply = 1;
    sendAndClose(message, m_curExpressContent, message.content_en);
}

void WidgetChat::on_btncloseWidgetChat_clicked()
{
    closePanel();
}

bool WidgetChat::dragsWith(Qt::MouseButtons buttons) const
{
    return buttons & Qt::LeftButton;
}
