// Base of the two modes the classroom container shows one at a time: the class window and the award mode.
#pragma once

#include <QWidget>

class UserList;
class WidgetClassRoom;
class WidgetVideoItemList;

class WidgetClassMode : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kClassMode = 0;
    static constexpr int kPrizeMode = 1;

    explicit WidgetClassMode(QWidget *parent = nullptr);
    ~WidgetClassMode() override;

    // Takes the tiles over from the mode being left.
    virtual void enterMode(WidgetClassRoom *room, WidgetVideoItemList *videos) = 0;
    virtual void exitMode() = 0;
    virtual void destoryMode() = 0;
    virtual void switchUserVideo(const QString &uid, bool attach) = 0;

signals:
    // The mode's switch asks the container for the mode of this type (kClassMode, kPrizeMode).
    void switchModeRequested(int modeType);
    // The mode's camera or audio button asks the container for its device panel.
    void deviceSettingRequested();

public slots:
    virtual void slot_onChannelUserJoined(QString uid) = 0;
    virtual void slot_onChannelUserLeaved(QString uid) = 0;

public:
    virtual WidgetVideoItemList *getVideoItemList() = 0;

    // Set by the container right after the mode is made.
    void setClassRoom(WidgetClassRoom *room) { m_room = room; }
    WidgetClassRoom *classRoom() const { return m_room; }
    int modeType() const { return m_modeType; }
    UserList *userList() const { return m_userList; }
    // The container's roster is about to go.
    void releaseUserList() { m_userList = nullptr; }
    // "ClassMode", "PrizeMode", or empty for any other type.
    static QString modeName(int modeType);
    QString modeName() const { return modeName(m_modeType); }

protected:
    UserList *m_userList = nullptr; // the container's roster; not owned
    int m_modeType = kClassMode;
    WidgetClassRoom *m_room = nullptr; // not owned
};
