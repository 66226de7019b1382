// Base of the two modes the classroom container shows one at a time: the class window and the award mode.
#pragma once

#include <QWidget>

#include <functional>
#include <utility>

class UserList;
class WidgetVideoItemList;

class WidgetClassMode : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kClassMode = 0;
    static constexpr int kPrizeMode = 1;

    explicit WidgetClassMode(QWidget *parent = nullptr);
    ~WidgetClassMode() override;

    // Where a member's video is now rendered; the container keeps it for whoever shows that video next.
    using VideoViewRecorder = std::function<void(const QString &uid, QWidget *view)>;

    // Takes the tiles over from the mode being left.
    virtual void enterMode(WidgetVideoItemList *videos) = 0;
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
    void setVideoViewRecorder(VideoViewRecorder recorder) { m_recordVideoView = std::move(recorder); }
    int modeType() const { return m_modeType; }
    // The class window's hold of the container's roster (the award modes read the session's).
    UserList *userList() const { return m_userList; }
    // "ClassMode", "PrizeMode", or empty for any other type.
    static QString modeName(int modeType);
    QString modeName() const { return modeName(m_modeType); }

protected:
    UserList *m_userList = nullptr; // the container's roster; not owned
    int m_modeType = kClassMode;
    VideoViewRecorder m_recordVideoView;
};
