// A recorder of an audio input into a file, so that callers need not link the multimedia library: the
// program makes one through createAudioRecorder (platform/media/MultimediaLibrary.h).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// How a recording is encoded; -1 leaves a value to the encoder. quality and encodingMode carry the
// multimedia library's numbers.
struct AudioEncoderSettings
{
    enum EncodingMode
    {
        ConstantQualityEncoding = 0,
        ConstantBitRateEncoding = 1,
        AverageBitRateEncoding = 2,
        TwoPassEncoding = 3,
    };

    QString codec;
    int sampleRate = -1;
    int bitRate = -1;
    int channelCount = -1;
    int quality = 2; // normal
    EncodingMode encodingMode = ConstantQualityEncoding;
};

class IAudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setOutputLocation(const QUrl &location) = 0;
    // Empty: the default input.
    virtual void setAudioInput(const QString &name) = 0;
    virtual void setEncodingSettings(const AudioEncoderSettings &settings, const QString &container) = 0;
    // Each recording ends in exactly one of the two signals: finished after stop() once its file holds
    // what was recorded, or errorOccurred as soon as it fails (also when stop() finds nothing recorded).
    virtual void record() = 0;
    virtual void stop() = 0;
    // Empty until the recorder has looked at the inputs, which it may do after it was made.
    virtual QStringList audioInputs() const = 0;
    virtual QString audioInputDescription(const QString &name) const = 0;
    virtual QString errorString() const = 0;

signals:
    // The input is being recorded: a recording's seconds count from here.
    void started();
    // A recording could not start, broke off or recorded nothing; errorString says why.
    void errorOccurred();
    // The recording stopped and its file is written.
    void finished();
};

} // namespace platform
