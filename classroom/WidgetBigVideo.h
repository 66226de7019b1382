// One member's video larger than a tile (a placeholder holding the view until the big video window is built).
#pragma once

#include "session/UserList.h"
#include "widgets/BaseMainWidget.h"

class WidgetVideo;

class WidgetBigVideo : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetBigVideo(QWidget *parent = nullptr);

    void setUserInfo(const Utility::UserInfo &info) { m_member = info; }
    Utility::UserInfo getUserInfo() const { return m_member; }
    // Registers the member's video with this view; true when the engine took it.
    bool attachVideoView();
    // Takes the view out of the engine again when it holds the member's video.
    void detachVideoView();
    bool isVideoAttached() const { return m_attached; }
    // 0 hidden, 1 small, 2 or 3 large.
    void setShowType(int type);
    int showType() const { return m_showType; }
    WidgetVideo *getVideoWidget() const { return m_view; }

signals:
    // The member's big video is to be closed.
    void signal_exitBigVideo(QString uid);

private:
    int registerView(QWidget *view);

    WidgetVideo *m_view = nullptr;
    Utility::UserInfo m_member;
    int m_showType = 0;
    bool m_attached = false;
};
