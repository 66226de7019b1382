// Base of the in-class phrase chat panels of both roles: the class record, the head pictures of the teacher
// and the first two students, the phrase rows and their single choice, and dragging the panel.
#pragma once

#include "net/ClassInfoEntity.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

struct ChatMessage;
class ClassChat;
class QPushButton;
class QVBoxLayout;
class UserList;
class WidgetCommonExpression;

// One downloaded head picture.
struct ChatHeadPic
{
    QString uid;
    QString name;
    QString filePath;
};

class WidgetChatBase : public QWidget
{
    Q_OBJECT
public:
    static const QString kDefaultHeadPic;

    explicit WidgetChatBase(QWidget *parent = nullptr);
    ~WidgetChatBase() override;

    // Copies the record and starts the head-picture downloads.
    void setClassInfo(const ClassInfoEntity &classInfo);
    // The picture downloaded for uid (exact match), else the default picture.
    QString getHeadPicPath(const QString &uid) const;

    virtual void addExpression(QString text, int id);
    virtual void setStudentInfo(QString avatarUrl, QString nickname, int index);
    virtual void setClassIdAndUserList(QString classId, UserList *userList);
    virtual void setStudentHeadPic(QString filePath, QString studentName);
    virtual void resetSelection();
    // The class's chat the panel's phrases go through; not owned. Without one nothing is sent.
    void setClassChat(ClassChat *chat);
    ClassChat *classChat() const;

    // Read by the class window's tests and the panels.
    const ClassInfoEntity &classInfo() const { return m_classInfo; }
    QVector<ChatHeadPic> headPictures() const { return m_headPics; }
    QVector<WidgetCommonExpression *> expressionRows() const { return m_rows; }
    int curRadioId() const { return m_curRadioId; }
    QString curExpressContent() const { return m_curExpressContent; }
    UserList *userList() const { return m_userList; }
    QString classId() const { return m_classId; }

signals:
    void signal_sendChatMsg(QString content, QString msgId);
    void signal_closeChatWidget();
    // A student's avatar picture arrived (uid, local file).
    void signal_studentAvatarUpdated(QString uid, QString filePath);

public slots:
    virtual void slot_releaseUserList();
    // A phrase row was pressed.
    void slot_updateCurRadioId(int id);

    void slot_onStart_getTchPicFilePath();
    void slot_onFinish_getTchPicFilePath();
    void slot_onSuccess_getTchPicFilePath(QString url, QString filePath);
    void slot_onFailure_getTchPicFilePath(int errorCode);
    void slot_onStart_getStuOnePicFilePath();
    void slot_onFinish_getStuOnePicFilePath();
    void slot_onSuccess_getStuOnePicFilePath(QString url, QString filePath);
    void slot_onFailure_getStuOnePicFilePath(int errorCode);
    void slot_onStart_getStuTwoPicFilePath();
    void slot_onFinish_getStuTwoPicFilePath();
    void slot_onSuccess_getStuTwoPicFilePath(QString url, QString filePath);
    void slot_onFailure_getStuTwoPicFilePath(int errorCode);

protected:
    // The panel's send button and the layout its phrase rows go into.
    virtual QPushButton *sendButton() const = 0;
    virtual QVBoxLayout *expressionLayout() const = 0;
    // Whether the send button may turn active once a phrase is chosen.
    virtual bool canActivateSend() const { return true; }
    void setSendActive(bool active);
    // Unchecks the chosen row and forgets the choice (the text stays); the send button turns inactive.
    void clearPhraseChoice();
    // The send of both panels: writes event 352 with the shown text, sends, logs sentLine (when given), reports and
    // closes.
    void sendAndClose(const ChatMessage &message, const QString &shownText, const QString &eventContent,
        const QString &sentLine = QString());
    // Sends the message to its addressee through the class's chat, which adds the own line shown as `shown`; the id
    // under which its send result comes (empty when nothing was sent for want of a roster or a chat).
    QString sendChatMessage(const ChatMessage &message, const QString &shown);
    // Both close buttons.
    void closePanel();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The teacher's panel moves only with the left button held; the student's with any.
    virtual bool dragsWith(Qt::MouseButtons buttons) const;

    ClassInfoEntity m_classInfo;
    QVector<WidgetCommonExpression *> m_rows;
    QString m_curExpressContent;
    QString m_classId;
    UserList *m_userList = nullptr; // borrowed from the class window
    int m_curRadioId = -1;

private:
    void addHeadPic(const QString &uid, const QString &name, const QString &filePath);
    // Starts one head picture's download; picture 0 is the teacher's, 1 and 2 the first and second student's.
    void fetchHeadPic(const QString &url, int picture);
    // index 0 is the first student, 1 the second.
    void studentPicArrived(int index, const QString &url, const QString &filePath);

    QVector<ChatHeadPic> m_headPics;
    QPointer<ClassChat> m_classChat;
    bool m_pressed = false;
    QPoint m_dragOffset;
};
