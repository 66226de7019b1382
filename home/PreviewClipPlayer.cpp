/*
 * Plays voice clips by forwarding each call to the platform's sound player and passing its state
 * changes on, unless create() finds a test factory and returns that factory's player instead.
 */
#include "home/PreviewClipPlayer.h"

#include "platform/media/MultimediaLibrary.h"

#include <QUrl>

namespace {

class MediaClipPlayer : public PreviewClipPlayer
{
public:
    explicit MediaClipPlayer(QObject *parent)
        : PreviewClipPlayer(parent)
        , m_player(platform::createSoundPlayer(this))
    {
        // Signal to signal: the state is emitted again unchanged, so listeners need only the base
        // class.
        connect(m_player, &platform::ISoundPlayer::stateChanged, this, &PreviewClipPlayer::stateChanged);
    }

    void setVolume(int volume) override { m_player->setVolume(volume); }
    void setMedia(const QString &filePath) override { m_player->setMedia(QUrl::fromLocalFile(filePath)); }
    void play() override { m_player->play(); }
    void stop() override { m_player->stop(); }

private:
    platform::ISoundPlayer *m_player;
};

PreviewClipPlayer::Factory &testFactory()
{
    // Starts as an empty function, which create() tests as false.
    static PreviewClipPlayer::Factory factory;
    return factory;
}

} // namespace

PreviewClipPlayer *PreviewClipPlayer::create(QObject *parent)
{
    if (testFactory())
        return testFactory()(parent);
    return new MediaClipPlayer(parent);
}

void PreviewClipPlayer::setFactoryForTesting(Factory factory)
{
    testFactory() = std::move(factory);
}
