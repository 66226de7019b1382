// The classroom container window: title bar, mode area and the role's class window.
#pragma once

#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>

class ClassWidget;
class WidgetClassMode;
class UserList;
struct ClassInfoEntity;

class WidgetClassRoom : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetClassRoom(QWidget *parent = nullptr);
    ~WidgetClassRoom() override;

    void startClass(const QString &classId);
    // The class information has arrived: the roster is filled and the class window shows its tiles.
    void startClass(const ClassInfoEntity &classInfo);
    ClassWidget *classWidget() const { return m_classWidget; }
    QString classId() const { return m_classId; }
    // From the start of a class until the window closes.
    bool isInClass() const { return m_inClass; }

    // Fills the roster: teacher, own student, then the other students in the class's order.
    void initUserList(const ClassInfoEntity &classInfo);
    UserList *getUserList() const { return m_userList; }

    // Where each member's video is rendered; an entry is replaced by a later one.
    void setUserVideoWidget(const QString &uid, QWidget *widget);
    QWidget *getUserVideoWidget(const QString &uid) const;

    // Leaves the shown mode and enters the one of the type (0 class, 1 award); tiles pass between them.
    void switchMode(int modeType);
    WidgetClassMode *currentMode() const { return m_currentMode; }
    WidgetClassMode *mode(int modeType) const;

signals:
    // The roster is gone; holders drop their pointers.
    void signal_releaseUserList();
    // The class's video channel was joined (channel id, own uid).
    void signal_joinVideoChannelSuccess(QString channelId, QString uid);
    // The window is closing (true) or stays (false).
    void signal_closingClassRoom(bool bClosing);

protected:
    // Ends the class: the hub's close signal and the context's class state.
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_classId;
    bool m_inClass = false;
    UserList *m_userList = nullptr;
    ClassWidget *m_classWidget = nullptr; // a child
    QHash<QString, QPointer<QWidget>> m_uidVideoWidgets;
    QVector<WidgetClassMode *> m_modes; // children
    WidgetClassMode *m_currentMode = nullptr;
};
