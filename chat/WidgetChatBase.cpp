/*
 * Holds what the phrase chat panels share: phrase rows with one choice at a time, the sending
 * path, head pictures and dragging by mouse. A derived panel supplies its send button and phrase
 * layout through virtual methods, then builds a message and passes it to sendAndClose, which
 * records, sends, signals and closes. setClassInfo starts the picture downloads, whose slots later
 * fill m_headPics and pass student pictures on to the panel. The user list and class chat are set
 * from outside, and sending gives an empty message id without them.
 */
#include "chat/WidgetChatBase.h"

#include "chat/ChatEventRecord.h"
#include "chat/ClassChat.h"
#include "chat/WidgetCommonExpression.h"
#include "core/LogMask.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "protocol/ChatMessage.h"
#include "session/UserList.h"
#include "widgets/StyleSheetUtil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

// The answer of getHeadPicPath for a uid with no stored picture.
const QString WidgetChatBase::kDefaultHeadPic = QStringLiteral(":image/class/default_chathead.png");

namespace {

// Head pictures come only over verified https; any other address keeps the default picture.
bool isHeadPicUrl(const QString &url)
{
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return true;
    if (!url.isEmpty())
        qWarning().noquote() << QStringLiteral("newchat: head picture not fetched, not https");
    return false;
}

// The download slots of one head picture.
struct HeadPicSlots
{
    void (WidgetChatBase::*start)();
    void (WidgetChatBase::*finish)();
    void (WidgetChatBase::*success)(QString, QString);
    void (WidgetChatBase::*failure)(int);
};

// The teacher's picture, then the first and the second student's.
const HeadPicSlots kHeadPicSlots[] = {
    {&WidgetChatBase::slot_onStart_getTchPicFilePath, &WidgetChatBase::slot_onFinish_getTchPicFilePath,
        &WidgetChatBase::slot_onSuccess_getTchPicFilePath, &WidgetChatBase::slot_onFailure_getTchPicFilePath},
    {&WidgetChatBase::slot_onStart_getStuOnePicFilePath, &WidgetChatBase::slot_onFinish_getStuOnePicFilePath,
        &WidgetChatBase::slot_onSuccess_getStuOnePicFilePath, &WidgetChatBase::slot_onFailure_getStuOnePicFilePath},
    {&WidgetChatBase::slot_onStart_getStuTwoPicFilePath, &WidgetChatBase::slot_onFinish_getStuTwoPicFilePath,
        &WidgetChatBase::slot_onSuccess_getStuTwoPicFilePath, &WidgetChatBase::slot_onFailure_getStuTwoPicFilePath},
};

// The log lines of the first and the second student's picture.
struct StudentPicLog
{
    const char *arrived;
    const char *missing;
    const char *failed;
};

// Indexed by student, 0 or 1, whereas kHeadPicSlots has the teacher at 0 and so places the same
// students at 1 and 2.
const StudentPicLog kStudentPicLogs[] = {
    {"newchat: the first student pic filepath %1, url: %2", "newchat: m_classInfo.students.size is less than 0",
        "newchat: get the first student PicFilePath errorCode:"},
    {"newchat: the second student pic filepath %1, url: %2", "newchat: m_classInfo.students.size is less than 2",
        "newchat: get the second student PicFilePath errorCode:"},
};

} // namespace

WidgetChatBase::WidgetChatBase(QWidget *parent)
    : QWidget(parent)
{ }

WidgetChatBase::~WidgetChatBase() = default;

// The id must equal the row's position in m_rows, because the choice is later used as an index:
// add phrases with ids 0, 1, 2 in that order. The row is created without a parent and gets one
// through the panel's layout.
void WidgetChatBase::addExpression(QString text, int id)
{
    auto *row = new WidgetCommonExpression;
    connect(row, &WidgetCommonExpression::signal_radioBtn, this, &WidgetChatBase::slot_updateCurRadioId);
    row->setContent(text, id);
    m_rows.append(row);
    if (QVBoxLayout *layout = expressionLayout())
        layout->addWidget(row);
}

void WidgetChatBase::setStudentInfo(QString, QString, int) { }

void WidgetChatBase::setClassIdAndUserList(QString classId, UserList *userList)
{
    m_classId = classId;
    m_userList = userList;
}

void WidgetChatBase::setStudentHeadPic(QString, QString) { }

void WidgetChatBase::resetSelection()
{
    clearPhraseChoice();
}

void WidgetChatBase::setClassChat(ClassChat *chat)
{
    m_classChat = chat;
}

ClassChat *WidgetChatBase::classChat() const
{
    return m_classChat;
}

// Forgets the list without deleting it. To be called before the list goes away, since the panel
// keeps a plain borrowed reference; sends after this are refused.
void WidgetChatBase::slot_releaseUserList()
{
    m_userList = nullptr;
}

// Sets the button's look and nothing else here, so the click handler must still check its own
// preconditions.
void WidgetChatBase::setSendActive(bool active)
{
    if (QPushButton *button = sendButton())
        StyleSheetUtil::setLook(button, "active", active);
}

void WidgetChatBase::clearPhraseChoice()
{
    setSendActive(false);
    // The row is unchecked while m_curRadioId still names it; setting -1 first would leave its
    // radio checked. m_curExpressContent keeps the old text, so -1 is the sign that no phrase is
    // chosen.
    if (m_curRadioId >= 0 && m_curRadioId < m_rows.size())
        m_rows.at(m_curRadioId)->setChecked(false);
    m_curRadioId = -1;
}

void WidgetChatBase::slot_updateCurRadioId(int id)
{
    qInfo().noquote() << QStringLiteral("newchat: id: %1").arg(id);
    if (m_rows.isEmpty()) {
        qCritical() << "newchat: pvec.size() == 0 ";
        return;
    }
    // The id is used as an index below, so one outside the rows is refused and the former choice
    // stands.
    if (id < 0 || id >= m_rows.size()) {
        qCritical() << "newchat: id is illegal.";
        return;
    }
    if (id == m_curRadioId) {
        // A second press on the chosen phrase keeps it chosen.
        m_rows.at(id)->setChecked(true);
        return;
    }
    m_curRadioId = id;
    // A panel that still lacks something else, such as a chosen student, keeps its button inactive
    // and activates it when that arrives.
    if (canActivateSend())
        setSendActive(true);
    // Each radio sits in its own row, so the panel keeps them exclusive itself.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i != id && m_rows.at(i)->isChecked())
            m_rows.at(i)->setChecked(false);
    }
    // The text is copied at the moment of choice: with phrase 0 chosen and 2 pressed, row 0 is
    // unchecked and the text of row 2 becomes the one to send.
    m_curExpressContent = m_rows.at(id)->text();
    qInfo().noquote() << QStringLiteral("newchat: curExpressContent: %1").arg(m_curExpressContent);
}

// Returns the id given by the class chat, or an empty string when the user list or the chat is not
// set.
QString WidgetChatBase::sendChatMessage(const ChatMessage &message, const QString &shown)
{
    if (m_userList == nullptr) {
        qInfo() << "newchat: userList is null.";
        return QString();
    }
    if (m_classChat == nullptr) {
        qWarning() << "newchat: no class chat, the phrase is not sent";
        return QString();
    }
    return m_classChat->sendPhrase(message, shown);
}

// The event is recorded before the attempt to send, and the signal and the closing follow even
// when the id comes back empty, so receivers of signal_sendChatMsg must be ready for an empty
// msgId. WidgetChat passes m_curExpressContent itself as shownText, so nothing may change that
// member before the signal is emitted.
void WidgetChatBase::sendAndClose(
    const ChatMessage &message, const QString &shownText, const QString &eventContent, const QString &sentLine)
{
    ChatEventRecord::writeMessage(352, QStringLiteral("message_send"), m_classId, eventContent, message.to_user);
    const QString msgId = sendChatMessage(message, shownText);
    qInfo().noquote() << QStringLiteral("newchat: curExpressContent: %1, msgId: %2 ").arg(shownText, msgId);
    // A member's name may be the mobile number the account was made with.
    if (!sentLine.isEmpty())
        qInfo().noquote() << maskSecrets(sentLine);
    emit signal_sendChatMsg(shownText, msgId);
    closePanel();
}

void WidgetChatBase::closePanel()
{
    // resetSelection is virtual, so a derived panel also clears its own choices here and opens
    // fresh the next time.
    resetSelection();
    emit signal_closeChatWidget();
    close();
}

// ---- head pictures ----

void WidgetChatBase::setClassInfo(const ClassInfoEntity &classInfo)
{
    // Stored before the downloads start, because their slots read names and ids from m_classInfo
    // when a picture arrives.
    m_classInfo = classInfo;
    fetchHeadPic(m_classInfo.teacher.pic, 0);
    // The panels know a first and a second student only: further students get no download.
    for (int i = 0; i < m_classInfo.students.size() && i < 2; ++i)
        fetchHeadPic(m_classInfo.students.at(i).pic, i + 1);
}

// The picture number selects the set of slots: 0 for the teacher, 1 and 2 for the students. With a
// refused address no download starts and no slot runs, so getHeadPicPath goes on giving the
// default picture for that person.
void WidgetChatBase::fetchHeadPic(const QString &url, int picture)
{
    if (!isHeadPicUrl(url))
        return;
    // The holder is a child of the panel and goes with it.
    NetWorkDownloadReplyHolder *holder = downloadImage(this, url);
    const HeadPicSlots &handlers = kHeadPicSlots[picture];
    connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, this, handlers.start);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, this, handlers.finish);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, handlers.success);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, handlers.failure);
}

// Searches from the front and takes the first entry with this uid. An empty list is logged, but
// the default picture is still returned.
QString WidgetChatBase::getHeadPicPath(const QString &uid) const
{
    if (m_headPics.isEmpty())
        qCritical() << "newchat: hvec size is less than 0";
    for (const ChatHeadPic &pic : m_headPics) {
        if (pic.uid == uid)
            return pic.filePath;
    }
    return kDefaultHeadPic;
}

void WidgetChatBase::addHeadPic(const QString &uid, const QString &name, const QString &filePath)
{
    m_headPics.append(ChatHeadPic {uid, name, filePath});
}

// These empty slots complete the table, so fetchHeadPic can connect the same four signals for each
// picture. A failed teacher picture needs no handling, as the default one stays in use.
void WidgetChatBase::slot_onStart_getTchPicFilePath() { }
void WidgetChatBase::slot_onFinish_getTchPicFilePath() { }
void WidgetChatBase::slot_onFailure_getTchPicFilePath(int) { }
void WidgetChatBase::slot_onStart_getStuOnePicFilePath() { }
void WidgetChatBase::slot_onFinish_getStuOnePicFilePath() { }
void WidgetChatBase::slot_onStart_getStuTwoPicFilePath() { }
void WidgetChatBase::slot_onFinish_getStuTwoPicFilePath() { }

// The teacher's picture is just stored for getHeadPicPath; no button or signal is involved, unlike
// a student's.
void WidgetChatBase::slot_onSuccess_getTchPicFilePath(QString url, QString filePath)
{
    qInfo().noquote() << QStringLiteral("newchat: teacher pic filepath: %1, url: %2").arg(filePath, url);
    addHeadPic(m_classInfo.teacher.tid, m_classInfo.teacher.nickname, filePath);
}

void WidgetChatBase::slot_onSuccess_getStuOnePicFilePath(QString url, QString filePath)
{
    studentPicArrived(0, url, filePath);
}

void WidgetChatBase::slot_onSuccess_getStuTwoPicFilePath(QString url, QString filePath)
{
    studentPicArrived(1, url, filePath);
}

void WidgetChatBase::slot_onFailure_getStuOnePicFilePath(int errorCode)
{
    qCritical().noquote() << QLatin1String(kStudentPicLogs[0].failed) << errorCode;
}

void WidgetChatBase::slot_onFailure_getStuTwoPicFilePath(int errorCode)
{
    qCritical().noquote() << QLatin1String(kStudentPicLogs[1].failed) << errorCode;
}

void WidgetChatBase::studentPicArrived(int index, const QString &url, const QString &filePath)
{
    const StudentPicLog &lines = kStudentPicLogs[index];
    qInfo().noquote() << QString::fromLatin1(lines.arrived).arg(filePath, url);
    // The class data may have been replaced since the download began, so the index is checked
    // again before at(): index 1 with one student left stops here.
    if (m_classInfo.students.size() <= index) {
        qCritical() << lines.missing;
        return;
    }
    const ClassUserInfo &student = m_classInfo.students.at(index);
    // The picture is stored first, so a receiver of the signal below can already find it through
    // getHeadPicPath.
    addHeadPic(student.sid, student.nickname, filePath);
    setStudentHeadPic(filePath, student.nickname);
    emit signal_studentAvatarUpdated(student.sid, filePath);
}

// ---- dragging ----

bool WidgetChatBase::dragsWith(Qt::MouseButtons buttons) const
{
    return buttons != Qt::NoButton;
}

void WidgetChatBase::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    // The offset from the panel's position to the pointer stays fixed during a drag: pressed at
    // (500, 300) with the panel at (400, 200) it is (100, 100), so a pointer at (520, 310) asks
    // for the position (420, 210).
    m_dragOffset = event->globalPos() - pos();
    QWidget::mousePressEvent(event);
}

void WidgetChatBase::mouseMoveEvent(QMouseEvent *event)
{
    // m_pressed ties the move to a press this panel received itself, and dragsWith lets a derived
    // panel limit the buttons.
    if (m_pressed && dragsWith(event->buttons())) {
        const QPoint target = event->globalPos() - m_dragOffset;
        if (target.manhattanLength() > QApplication::startDragDistance()) {
            move(target);
            m_dragOffset = event->globalPos() - pos();
        }
    }
    QWidget::mouseMoveEvent(event);
}

// Releasing one button ends the drag even if another is still held; the next press starts a new
// one.
void WidgetChatBase::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}
