// The award mode of the class window: its own tiles, bound to the members' video on entry, following
// the channel's joins and leaves while shown, and unbound on exit. The role panels lay the tiles out.
#pragma once

#include "classroom/WidgetClassMode.h"

class UserList;
class WidgetVideoItemList;

class PrizeModel : public WidgetClassMode
{
    Q_OBJECT
public:
    explicit PrizeModel(QWidget *parent = nullptr);
    ~PrizeModel() override;

    void enterMode(WidgetClassRoom *room, WidgetVideoItemList *previousItems) override;
    void exitMode() override;
    void destoryMode() override;
    void switchUserVideo(const QString &uid, bool attach) override;

public slots:
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;

public:
    WidgetVideoItemList *getVideoItemList() override;
    QString classId() const { return m_classId; }

protected:
    // Builds the tiles from the roster and places them.
    virtual void CreateVideo(UserList *users) = 0;
    // Brings one member's tile up to date from the roster.
    virtual void refreshUserTile(const QString &uid) = 0;
    // Chooses the award set from the members' award versions.
    virtual void setAwardType(const UserList &users) = 0;

    QString m_classId;
    WidgetVideoItemList *m_videoItems = nullptr; // owned
};
