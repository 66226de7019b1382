// What the whiteboard sharing tests share: a class roster, a board over a fake PDF, the role and own user, and
// the classroom messages the dispatcher hands to its transports.
#pragma once

#include "protocol/TurnToPageData.h"
#include "protocol/dispatch/ClassInbox.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class MaterialDoc;
class WidgetWhiteBoard;

namespace pelto::test {

class FakePdfEngine;

extern const QString kClassId;
extern const QString kTeacherUid; // "9001"
extern const QString kOwnUid; // "1001", the logged-in student
extern const QString kOtherUid; // "1002"
extern const QString kThirdUid; // "1003"
extern const QString kQuietUid; // "1004", a member who draws nothing

// The channel messages the dispatcher sent, as envelope texts in order; with forward set they also go out on
// the program's MQTT transport.
class ChannelCapture final : public MsgTransports
{
public:
    explicit ChannelCapture(std::shared_ptr<QStringList> texts, bool forward = false)
        : m_texts(std::move(texts))
        , m_forward(forward ? std::make_unique<SingletonMsgTransports>() : nullptr)
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override
    {
        m_texts->append(text);
        return m_forward ? m_forward->mqttSendChannelMsg(text) : 1;
    }
    int mqttSendPeerMsg(const QString &, const QString &) override { return 1; }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    std::shared_ptr<QStringList> m_texts;
    std::unique_ptr<SingletonMsgTransports> m_forward;
};

// Teacher t1, then the own student s1, then s2, s3 and s4; all in the channel at protocol version 3.
void fillRoster(UserList &roster, const QString &ownUid = kOwnUid);

// The class's outbox as the class session makes it: over the test's dispatcher (read at each send), for the class,
// as the logged-in user, or as sender where a test runs two members' boards side by side.
ClassOutbox classOutbox(const QString &sender = QString(), const QString &classId = kClassId);

// The class's inbox as the class session makes it: over the test's dispatcher (read each time a board connects,
// so a dispatcher made anew between tests is heard), for the open class.
std::unique_ptr<ClassInbox> classInbox(const QString &classId = kClassId);

// Writes a built-in settings file of the role into dir and logs uid in.
void useRole(const QString &dir, bool student, const QString &uid);

// The envelope of a message another member's program sends.
QString memberMessage(int type, const QString &sender, const QJsonObject &data);

// The envelope's fields of a sent text; an empty object when it is not JSON.
QJsonObject envelopeOf(const QString &text);

// The packed points of a sent stroke's data: a 305's own, or those of the element in a 300's objectdetail.
QJsonArray strokePoints(const QJsonObject &data, bool whole);

// A window with a 1000 x 500 board over one fake page of 2000 x 1000 points, so the page image is 1000 x 500.
class BoardWindow
{
public:
    BoardWindow();
    ~BoardWindow();
    // Null when the window does not show or the page does not open.
    WidgetWhiteBoard *open(int pages = 3);
    // A board made by make (a role board) over pages of the given size in points.
    using MakeBoard = std::function<WidgetWhiteBoard *(QWidget *parent, std::unique_ptr<MaterialDoc> document)>;
    WidgetWhiteBoard *openWith(const MakeBoard &make, int pages = 3, const QSizeF &pageSize = QSizeF(2000, 1000));
    QWidget *window() { return &m_window; }
    FakePdfEngine *engine() { return m_engine.get(); }

private:
    QTemporaryDir m_dir;
    // The board's document uses the engine until the window is gone.
    std::unique_ptr<FakePdfEngine> m_engine;
    QWidget m_window;
};

// What the class does with a board's or a courseware view's own page turn: tells the class (301) in the own
// member's name. The views only ask; the class window passes the ask on to the class session.
template<typename View> void passPageTurnsToClass(View *view, const QString &classId)
{
    QObject::connect(view, &View::pageTurnRequested, view, [classId](int page, const QString &materialId) {
        SendAndReceiveMsg::instance()->sendChannelMsg(
            TurnToPageData {classId, materialId, 0, page}, MessageType::WBPage, GlobalCurrentUser::uid());
    });
}

} // namespace pelto::test
