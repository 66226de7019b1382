/*
 * Lets a teacher pick a student and a phrase and send the phrase to that student. The base class
 * keeps the phrase rows, the class data and the sending path; this class adds the student buttons
 * and builds the message. Sending needs both a chosen student in m_curCheckedUser and a phrase in
 * m_curRadioId, and they may be picked in either order. setClassInfo should run before
 * setStudentInfo, because the number of students decides whether one is chosen beforehand.
 */
#include "chat/WidgetChat.h"

#include "core/GlobalDataMgr.h"
#include "protocol/ChatMessage.h"
#include "session/UserList.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_WidgetChat.h"

#include <QFontMetrics>
#include <QtDebug>

namespace {

// Pixels given to a student's name before it is elided.
constexpr int kNameWidth = 60;

} // namespace

WidgetChat::WidgetChat(QWidget *parent)
    : WidgetChatBase(parent)
    , ui(std::make_unique<Ui::WidgetChat>())
{
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    for (QWidget *styled : {static_cast<QWidget *>(this), ui->widget, ui->widget_stuone, ui->widget_stutwo})
        styled->setAttribute(Qt::WA_StyledBackground);
    ui->verticalLayoutExpressions->setAlignment(Qt::AlignTop);
    setWindowFlags(Qt::FramelessWindowHint);
    // The student controls stay hidden until setStudentInfo fills them, so a class with one
    // student shows a single button.
    for (QWidget *hidden : {static_cast<QWidget *>(ui->btnStuOne), static_cast<QWidget *>(ui->labelNameOne),
             static_cast<QWidget *>(ui->btnStuTwo), static_cast<QWidget *>(ui->labelNameTwo), ui->widget_stuone,
             ui->widget_stutwo})
        hidden->hide();
}

WidgetChat::~WidgetChat() = default;

QPushButton *WidgetChat::sendButton() const
{
    return ui->pushButton;
}

QVBoxLayout *WidgetChat::expressionLayout() const
{
    return ui->verticalLayoutExpressions;
}

// The teacher list holds (Chinese, English) pairs as the start-up answer gives them, and its index lookup
// serves the first text; the teacher sees and sends the English one, so the panel reads the pairs itself.
QString WidgetChat::teacherPhrase(int index)
{
    const CommonMsgList phrases = GlobalDataMgr::instance()->msgForTeacherList();
    // An index outside the list is logged and gives an empty text, as does every index while the
    // list is empty.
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
    // The search compares the whole English text, and the first matching pair wins if a phrase
    // occurs twice.
    for (const auto &pair : phrases) {
        if (pair.second == english)
            return pair.first;
    }
    return QString();
}

QString WidgetChat::elideName(const QString &text, int width) const
{
    // The first label's font is measured for both names, so the two labels need the same font.
    const QFontMetrics metrics(ui->labelNameOne->font());
    if (metrics.horizontalAdvance(text) < width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// Marks the circle and the name together; a value of which other than 1 means the second student.
void WidgetChat::setStudentChosen(int which, bool chosen)
{
    QWidget *circle = which == 1 ? ui->widget_stuone : ui->widget_stutwo;
    QLabel *name = which == 1 ? ui->labelNameOne : ui->labelNameTwo;
    for (QWidget *widget : {circle, static_cast<QWidget *>(name)})
        StyleSheetUtil::setLook(widget, "chosen", chosen);
}

// Even indexes fill the first student's place and odd ones the second's: 0 goes left to
// m_stuOneName, 1 to m_stuTwoName. The full nickname is kept beside the elided label text because
// pictures and the user lookup are matched by the full name.
void WidgetChat::setStudentInfo(QString avatarUrl, QString nickname, int index)
{
    Q_UNUSED(avatarUrl)
    if (index % 2 == 1) {
        m_stuTwoName = nickname;
        ui->labelNameTwo->setText(elideName(nickname, kNameWidth));
        ui->btnStuTwo->show();
        ui->labelNameTwo->show();
        ui->widget_stutwo->show();
    } else {
        m_stuOneName = nickname;
        ui->labelNameOne->setText(elideName(nickname, kNameWidth));
        ui->btnStuOne->show();
        ui->labelNameOne->show();
        ui->widget_stuone->show();
    }
    // A sole student is chosen at once, so the teacher needs to pick just a phrase.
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
        button = ui->btnStuOne;
    else if (studentName == m_stuTwoName)
        button = ui->btnStuTwo;
    // A picture for a name that matches neither student changes no button.
    if (button == nullptr)
        return;
    // The picture is a downloaded file: only its path goes into the button's own sheet.
    button->setStyleSheet(
        QStringLiteral("QPushButton\n{\n  border-image:url(%1);\n  border-radius:17px;\n  border:2px solid;\n}")
            .arg(filePath));
}

void WidgetChat::on_btnStuOne_clicked()
{
    chooseStudent(1, m_stuOneName);
}

void WidgetChat::on_btnStuTwo_clicked()
{
    chooseStudent(2, m_stuTwoName);
}

void WidgetChat::chooseStudent(int chosen, const QString &name)
{
    setStudentChosen(chosen, true);
    setStudentChosen(chosen == 1 ? 2 : 1, false);
    m_curCheckedUser = name;
    qInfo().noquote() << QStringLiteral("newchat: curRadioId = ") << m_curRadioId;
    // With no phrase picked yet, the button is left alone; slot_updateCurRadioId activates it
    // later, once canActivateSend sees the chosen student.
    if (m_curRadioId != -1)
        setSendActive(true);
}

void WidgetChat::resetSelection()
{
    // With one student the choice survives the reset, as there is no other to pick; with two, the
    // teacher must choose again the next time.
    if (m_classInfo.students.size() == 2) {
        setStudentChosen(1, false);
        m_curCheckedUser.clear();
    }
    setStudentChosen(2, false);
    clearPhraseChoice();
}

// Each missing precondition is logged and ends the call with the panel still open and the choices
// intact. The student's uid is looked up by name at this moment, so a student who is not in the
// user list cannot be addressed.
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
    // Stays empty when the English phrase has no partner in the teacher list.
    message.content_cn = teacherChinese(m_curExpressContent);
    message.to_user = member.uid;
    message.need_reply = 1;
    sendAndClose(message, m_curExpressContent, message.content_en,
        QStringLiteral("sendTextMsg, userName:%1, text:%2, uid:%3").arg(member.name, message.content_en, member.uid));
}

void WidgetChat::on_btncloseWidgetChat_clicked()
{
    closePanel();
}

// Narrows the base rule, which accepts any button, to drags with the left button held.
bool WidgetChat::dragsWith(Qt::MouseButtons buttons) const
{
    return buttons & Qt::LeftButton;
}
