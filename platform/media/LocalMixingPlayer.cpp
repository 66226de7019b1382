#include "platform/media/LocalMixingPlayer.h"

#include "platform/media/AVPlayer.h"

namespace QtAV {

LocalMixingPlayer::LocalMixingPlayer(QObject *parent)
    : QObject(parent)
{ }

LocalMixingPlayer::~LocalMixingPlayer()
{
    // An object that was never installed must not remove a listener somebody else set.
    if (m_installed)
        synthrtc::setMixingListener({});
}

void LocalMixingPlayer::install()
{
    QPointer<LocalMixingPlayer> self(this);
    // Engines call from their own threads; the player lives on this object's thread.
    synthrtc::setMixingListener([self](synthrtc::MixingEvent event, const std::string &path) {
        const QString file = QString::fromStdString(path);
        QMetaObject::invokeMethod(
            self.data(),
            [self, event, file] {
                if (self)
                    self->onMixing(event, file);
            },
            Qt::QueuedConnection);
    });
    m_installed = true;
}

void LocalMixingPlayer::onMixing(synthrtc::MixingEvent event, const QString &path)
{
    if (!m_player)
        m_player = new AVPlayer(this);
    switch (event) {
    case synthrtc::MixingEvent::Start:
        qInfo("local mixing play:%s", qUtf8Printable(path));
        // Without this, a start with the path already playing would be ignored, and a paused one
        // would resume instead of starting over.
        m_player->stop();
        m_player->play(path);
        break;
    case synthrtc::MixingEvent::Pause:
        m_player->pause(true);
        break;
    case synthrtc::MixingEvent::Resume:
        m_player->pause(false);
        break;
    case synthrtc::MixingEvent::Stop:
        m_player->stop();
        break;
    }
}

} // namespace QtAV
