// Plays a sound file straight to the machine's sound output, so that callers need not link the
// multimedia library: the program makes one through createAudioFileOutput
// (platform/media/MultimediaLibrary.h). Unlike a sound player it fails when there is no output device
// to play to, and it measures what it plays.
#pragma once

#include <QObject>
#include <QString>

namespace platform {

class IAudioFileOutput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Plays the file over and over until stop(), in place of what played; returns at once. Each play
    // ends in stop() or in errorOccurred.
    virtual void play(const QString &file) = 0;
    virtual void stop() = 0;
    // The level of the sound going to the output now, 0-255 (-60..0 dB); 0 while nothing plays.
    // Any thread.
    virtual int level() const = 0;
    // Microseconds of the file's sound the output has taken since the last play(). Any thread.
    virtual qint64 playedUs() const = 0;
    virtual QString errorString() const = 0;

signals:
    // The sound goes to the output device.
    void started();
    // No output device, a file that holds no sound, or an output that failed; errorString says why.
    void errorOccurred();
};

} // namespace platform
