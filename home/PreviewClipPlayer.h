// The voice clip player of the old preview window: plays one local file at a time and reports its state.
// The program's plays through a sound player; tests put in a player of their own.
#pragma once

#include "platform/media/SoundPlayer.h"

#include <QObject>
#include <QString>

#include <functional>

class PreviewClipPlayer : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<PreviewClipPlayer *(QObject *parent)>;

    // A player owned by parent: the test factory's when one is set, else the sound player one.
    static PreviewClipPlayer *create(QObject *parent);
    // An empty factory restores the sound player one.
    static void setFactoryForTesting(Factory factory);

    using QObject::QObject;

    virtual void setVolume(int volume) = 0;
    virtual void setMedia(const QString &filePath) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;

signals:
    void stateChanged(platform::ISoundPlayer::State state);
};
