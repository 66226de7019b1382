#include "media/StudentVideoControlUtil.h"

#include "core/SignalQueueMgr.h"
#include "core/TextCut.h"
#include "media/PlayerPlacement.h"
#include "media/StudentVideoPlayerWidget.h"
#include "media/VideoControlMessages.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include <QWidget>

StudentVideoControlUtil::StudentVideoControlUtil(QObject *parent)
    : QObject(parent)
{
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveVideoControl, this,
        &StudentVideoControlUtil::slot_receiveVideoControl);
}

StudentVideoControlUtil::~StudentVideoControlUtil()
{
    // The player is a window of its own; it must not reach back into a class window that is gone.
    if (m_playerWidget) {
        m_playerWidget->setMicrophoneRestorer({});
        m_playerWidget->setClassWindow(nullptr);
        m_playerWidget->close();
    }
}

void StudentVideoControlUtil::setClassInfo(const ClassInfoEntity &classInfo)
{
    qInfo("setClassInfo");
    m_classInfo = classInfo;
}

void StudentVideoControlUtil::setMicrophoneRestorer(std::function<void()> restorer)
{
    m_microphoneRestorer = std::move(restorer);
}

StudentVideoPlayerWidget *StudentVideoControlUtil::playerWidget() const
{
    return m_playerWidget;
}

QWidget *StudentVideoControlUtil::classWindow() const
{
    return qobject_cast<QWidget *>(parent());
}

void StudentVideoControlUtil::slot_receiveVideoControl(const ImMsgInfo &, const ProtocolVideoControl &protocol)
{
    qInfo("slot_receiveVideoControl");
    if (protocol.classid != m_classInfo.class_id) {
        qCritical("different class id, recv:%s, self:%s", qUtf8Printable(leftWhole(protocol.classid, 64)),
            qUtf8Printable(m_classInfo.class_id));
        return;
    }
    if (protocol.type == VideoControlMessages::VIDEO_INIT) {
        onVideoInit(protocol);
        return;
    }
    // Play, pause, resume and finished follow each other from 1.
    static const char *const kLogLines[] = {"onVideoPlay", "onVideoPause", "onVideoResume", "onVideoFinished"};
    if (protocol.type < VideoControlMessages::VIDEO_PLAY || protocol.type > VideoControlMessages::VIDEO_FINISHED)
        return;
    qInfo("%s", kLogLines[protocol.type - VideoControlMessages::VIDEO_PLAY]);
    if (!m_playerWidget) {
        qCritical("playerWidget is empty");
        return;
    }
    switch (protocol.type) {
    case VideoControlMessages::VIDEO_PLAY:
        m_playerWidget->onPlay();
        break;
    case VideoControlMessages::VIDEO_PAUSE:
        m_playerWidget->onPause();
        break;
    case VideoControlMessages::VIDEO_RESUME:
        m_playerWidget->onResume();
        break;
    default:
        m_playerWidget->onFinished(protocol.videoid);
        break;
    }
}

void StudentVideoControlUtil::onVideoInit(const ProtocolVideoControl &protocol)
{
    qInfo("onVideoInit");
    // Any open student player closes (and lifts the mute it made) before the new one opens.
    SignalQueueMgr::instance()->signalStudentVideoPlay();
    VideoMaterial material;
    if (!findMatchedVideoMaterial(protocol, material)) {
        // No player for a video this class does not have: nothing hidden stays to be played later.
        qCritical("findMatchedVideoUrl failed");
        return;
    }
    // A tool window of the class window, so it stays over that window and nowhere else.
    auto *player = new StudentVideoPlayerWidget(classWindow());
    m_playerWidget = player;
    player->setClassWindow(classWindow());
    player->setClassLink(m_link);
    if (m_microphoneRestorer)
        player->setMicrophoneRestorer(m_microphoneRestorer);
    player->init(nullptr, nullptr, nullptr);
    connect(player, &BaseMainWidget::signal_close, this, &StudentVideoControlUtil::slot_player_closed);
    if (classWindow() != nullptr) {
        qInfo("connect signal teacher offline");
        connect(
            this, &StudentVideoControlUtil::signal_teacher_offline, player, &StudentVideoPlayerWidget::slot_to_close);
    }
    player->setAttribute(Qt::WA_DeleteOnClose);
    player->openVideoMaterial(m_classInfo, material);
    // Within the class window's own area, below the title strip that holds its window buttons, not where
    // the window manager happens to put a new window; beside the video tiles, so the teacher stays in sight.
    QWidget *window = classWindow();
    if (window != nullptr && window->isVisible()) {
        const QRect area = PlayerPlacement::areaOf(window);
        const QRect beside = PlayerPlacement::areaBesideTiles(area, m_tilesArea ? m_tilesArea() : QRect());
        PlayerPlacement::placeWithin(player, beside.isEmpty() ? area : beside);
    } else {
        PlayerPlacement::placeOver(player, nullptr, PlayerPlacement::screenRoom(nullptr));
    }
    player->show();
}

bool StudentVideoControlUtil::findMatchedVideoMaterial(const ProtocolVideoControl &protocol, VideoMaterial &out) const
{
    qInfo("findMatchedVideoMaterial, mid:%s, teachervideourl:%s", qUtf8Printable(leftWhole(protocol.mid, 64)),
        qUtf8Printable(leftWhole(protocol.video, 512)));
    if (protocol.mid != m_classInfo.material.mid) {
        qCritical("different mid, from protocol:%s, current:%s", qUtf8Printable(leftWhole(protocol.mid, 64)),
            qUtf8Printable(m_classInfo.material.mid));
        return false;
    }
    const QString wanted = protocol.videoid.toLower();
    for (const VideoMaterial &video : m_classInfo.material.videos) {
        if (video.id.toLower() == wanted) {
            out = video;
            qInfo().noquote() << QStringLiteral("find it! videoId:%1, videoUrl:%2").arg(video.id, video.video);
            return true;
        }
    }
    return false;
}

void StudentVideoControlUtil::slot_player_closed()
{
    qInfo("slot_player_closed");
    // A player closed earlier (replaced by a newer one) must not make the util forget the new one.
    QObject *closed = sender();
    if (closed != nullptr && closed != m_playerWidget.data())
        return;
    m_playerWidget = nullptr;
}

void StudentVideoControlUtil::slot_teacher_offline()
{
    emit signal_teacher_offline();
}
