// The student's side of the class video: takes the teacher's video commands for the own class, opens
// the player when a video is announced and passes play, pause, resume and finish to it.
#pragma once

#include "media/ClassVideoLink.h"
#include "net/ClassInfoEntity.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolVideoControl.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class StudentVideoPlayerWidget;
class QWidget;

class StudentVideoControlUtil : public QObject
{
    Q_OBJECT
public:
    // parent: the student's class window, or null.
    explicit StudentVideoControlUtil(QObject *parent = nullptr);
    ~StudentVideoControlUtil() override;

    void setClassInfo(const ClassInfoEntity &classInfo);
    // The class window's rule for turning the own microphone back on after the video.
    void setMicrophoneRestorer(std::function<void()> restorer);
    // Where the class window's video tiles are, in screen coordinates (empty: none shown): the player opens
    // beside them, never over the teacher's picture.
    void setTilesArea(std::function<QRect()> tilesArea) { m_tilesArea = std::move(tilesArea); }
    // The class the announced videos play in.
    void setClassLink(const ClassVideoLink &link) { m_link = link; }

    StudentVideoPlayerWidget *playerWidget() const;
    ClassInfoEntity classInfo() const { return m_classInfo; }

signals:
    // Relayed to the open player, which closes.
    void signal_teacher_offline();

public slots:
    void slot_receiveVideoControl(const ImMsgInfo &info, const ProtocolVideoControl &protocol);
    void slot_player_closed();
    void slot_teacher_offline();

private:
    void onVideoInit(const ProtocolVideoControl &protocol);
    bool findMatchedVideoMaterial(const ProtocolVideoControl &protocol, VideoMaterial &out) const;
    QWidget *classWindow() const;

    ClassInfoEntity m_classInfo;
    QPointer<StudentVideoPlayerWidget> m_playerWidget;
    std::function<void()> m_microphoneRestorer;
    std::function<QRect()> m_tilesArea;
    ClassVideoLink m_link;
};
