// Base of the tool bars on the video tiles: holds the member the buttons act on and draws the
// microphone level on the audio button.
#pragma once

#include "session/UserList.h"

#include <QWidget>

class QPushButton;

class WidgetVideoTool : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetVideoTool(QWidget *parent = nullptr);

    void setUserInfo(const Utility::UserInfo &info) { m_userInfo = info; }
    Utility::UserInfo userInfo() const { return m_userInfo; }
    virtual void setVolume(int volume) = 0;
    virtual void updateButtons(bool hovered, bool joined) = 0;
    // The class shows the H5 courseware (its click switch is offered), not the board.
    void setCoursewareShown(bool shown) { m_coursewareShown = shown; }

    // The six-frame sprite of an image on 36-pixel frames.
    static QString spriteSheet(const QString &image);
    // The audio sprite for a level reported by the engine of the given kind; empty for no change.
    static QString audioImageForVolume(int volume, int sdkType);

protected:
    void applyVolume(QPushButton *button, int volume);
    // The event record of a mute press: mode 0 when the control became enabled.
    void writeMuteEvent(int type, bool enabled) const;
    // A mute switch pressed: the flag flips, and the click and the mute event are written with the
    // new state, which is returned.
    bool toggleMute(bool &enabled, const char *clickName, int type) const;
    // The click of a button acting on the member, with the state it leaves.
    void writeClick(const char *clickName, int flag) const;
    QString roomId() const;
    int userNumber() const { return m_userInfo.uid.toInt(); }

    Utility::UserInfo m_userInfo;
    bool m_coursewareShown = false;
};
