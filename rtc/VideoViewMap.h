// The views one frame observer shows frames in, by uid, each with its hand-off mailbox; a view that
// is deleted anywhere leaves every map.
#pragma once

#include "rtc/VideoFrameHandOff.h"

#include <QMap>
#include <QMutex>

class QObject;

// The observer holds mutex() through a whole frame; the ...Locked lookups expect it held.
class VideoViewMap : public IVideoViewHolder
{
public:
    VideoViewMap();
    ~VideoViewMap() override;
    VideoViewMap(const VideoViewMap &) = delete;
    VideoViewMap &operator=(const VideoViewMap &) = delete;

    QMutex &mutex() { return m_mutex; }
    VideoFrameHandOff &handOff() { return m_handOff; }

    // A null view removes the entry for uid.
    void setView(qint64 uid, QObject *view);
    void forgetView(QObject *view) override;

    QObject *viewLocked(qint64 uid) const { return m_views.value(uid, nullptr); }
    // The own camera's view: the one under the own uid, else the one under 0.
    QObject *localViewLocked(qint64 ownUid) const;

private:
    QMutex m_mutex;
    QMap<qint64, QObject *> m_views;
    VideoFrameHandOff m_handOff;
};
