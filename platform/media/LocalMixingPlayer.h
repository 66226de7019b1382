// Plays the file a stand-in RTC engine "mixes" out locally, so a person in a develop run hears the
// material. Installed only there; tests leave it out and the stand-in engines stay silent.
#pragma once

#include "platform/rtc/synthetic/SyntheticRtc.h"

#include <QObject>
#include <QPointer>

namespace QtAV {

class AVPlayer;

class LocalMixingPlayer : public QObject
{
    Q_OBJECT
public:
    explicit LocalMixingPlayer(QObject *parent = nullptr);
    ~LocalMixingPlayer() override;

    // Makes this object the stand-in engines' mixing listener (GUI thread).
    void install();
    // GUI thread: what the listener queues.
    void onMixing(synthrtc::MixingEvent event, const QString &path);
    AVPlayer *player() const { return m_player; }

private:
    AVPlayer *m_player = nullptr;
    bool m_installed = false;
};

} // namespace QtAV
