// An audio row whose file is mixed into the class audio through the engine proxy.
#pragma once

#include "media/AudioMediaControlUtil.h"
#include "media/EngineAudioMixing.h"

class AudioMediaWithAgoraMixingControlUtil : public AudioMediaControlUtil
{
    Q_OBJECT
public:
    explicit AudioMediaWithAgoraMixingControlUtil(QObject *parent = nullptr);
    ~AudioMediaWithAgoraMixingControlUtil() override;

    // Stores both; the duration comes from the row or the shared duration service, keyed by audioUrl.
    void setAudioFile(const QString &audioUrl, const QString &audioFilePath);
    bool isAudioMixingStarted() const { return m_mixing.started; }

public slots:
    void onFinished() override;
    void onPlay() override;
    void onPause() override;
    void onResume() override;

private:
    // Its only-local flag is never set: the audio rows always mix into the class audio.
    EngineAudioMixing m_mixing;
};
