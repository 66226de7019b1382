// One class member's video tile: picture, name, praise count, alert and count-down lines, signal
// icon and the role tool bar shown on hover once the member has joined.
#pragma once

#include "classroom/ClassCapabilities.h"
#include "classroom/ClassMembers.h"
#include "session/UserList.h"
#include "widgets/IWidget.h"

#include <QImage>

#include <functional>
#include <memory>

class QLabel;
class WidgetVideo;
class WidgetVideoTool;

namespace Ui {
class WidgetVideoItem;
}

class WidgetVideoItem : public IWidget
{
    Q_OBJECT
public:
    // What the window showing the tile may do: one that manages the members sees the students' ids, one that
    // enlarges its own video the enlarge button.
    explicit WidgetVideoItem(const ClassCapabilities &capabilities, QWidget *parent = nullptr);
    ~WidgetVideoItem() override;

    // The tile draws its member's row from now on: each change of it shows (the joined look, the praise
    // count, the switches' states), what other parts set meanwhile stays until the row changes again.
    void setMembers(const ClassMembers *members);
    // The own microphone's switch, as the class window hands it to the tiles that have one.
    virtual void setLocalAudioSwitch(std::function<int(bool)> localAudio) { (void)localAudio; }

    // These reach the role tool bar too, when the tile has one.
    virtual void setVolume(int volume);
    // The class shows the H5 courseware: the tool offers its click switch.
    void setCoursewareShown(bool shown);
    virtual void setUserInfo(const Utility::UserInfo &info);
    virtual void setToolVisible(bool visible);
    virtual void updateTools(bool hovered);
    virtual void setAudioMuted(bool muted) { (void)muted; }
    virtual void setAudioBtnEnabled(bool enabled) { (void)enabled; }
    virtual void modifyTchVideoBtnStyle() { }
    virtual void updateVideoAudioBtnStatus() { }
    virtual void switchSmallVideo();
    virtual void hideOverlay();

    Utility::UserInfo getUserInfo() const { return m_userInfo; }
    WidgetVideo *getVideoWidget() const;
    bool isJoined() const { return m_joined; }
    // The class's tiles (the award mode's too) draw joined from their member's row alone; this is for a tile
    // that follows no rows.
    void setJoined(bool joined);
    void setSignalVisible(bool visible);
    void muteVideo(bool bMute);
    void setAlertMsg(const QString &text);
    // A member not in the channel yet: the "notcomingyet" text over a blank tile without the signal icon.
    void showNotComingYet();
    // The joined look drawn again from the member's row, over a notice that covered it while the row stood.
    void redrawJoined();
    void setCountDownMsg(const QString &text);
    void setCountDown(int seconds, bool show);
    void setPraiseCount(int count);
    void setNetworkQuality(const QString &uid, int txQuality, int rxQuality);
    void setShowEnlargeBtn(bool show);
    void setVideoCrop(bool crop);
    bool switchVideoWidget(WidgetVideo *view);
    bool attachVideoView();
    bool detachVideoView();
    // Writes over the name, as the tile list does for the own tile.
    void setNickNameText(const QString &text);

    static QString countDownText(int seconds, bool show);
    static QString labelStyleFor(double colors);
    // The name's sheet in a text colour: the name lies on a plate dark or light enough that it reads over
    // any picture, from a white wall to a dark room.
    static QString nameStyleFor(const QColor &text);

signals:
    void signal_setEnableVideo(QString uid, bool bEnable);
    void signal_onSelfEnableVideo(bool enable);

public slots:
    void setLabelStyle(double colors);
    void slot_deliverImage(int uid, QImage img);
    virtual void on_btnVideoEnlarge_clicked() { }
    void mouseIn() override;
    void mouseOut() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Places the role tool bar in the form's tool row.
    void addTool(WidgetVideoTool *tool);
    QWidget *formChild(const char *name) const;
    // Shows what changed from `before` to `row`.
    virtual void showMember(const ClassMember &row, const ClassMember &before);

    std::unique_ptr<Ui::WidgetVideoItem> ui;
    QLabel *m_signalIcon = nullptr;
    WidgetVideoTool *m_roleTool = nullptr;
    const ClassCapabilities m_capabilities;
    Utility::UserInfo m_userInfo;
    bool m_joined = false;
    const ClassMembers *m_members = nullptr;
    ClassMember m_shown; // the member's row as last drawn
    QMetaObject::Connection m_membersFollowed;
};
