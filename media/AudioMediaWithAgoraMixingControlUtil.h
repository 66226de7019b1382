// An audio row whose file is mixed into the class audio through the engine proxy.
#pragma once

#include "media/AudioMediaControlUtil.h"

class AudioMediaWithAgoraMixingControlUtil : public AudioMediaControlUtil
{
    Q_OBJECT
public:
    explicit AudioMediaWithAgoraMixingControlUtil(QObject *parent = nullptr);
    ~AudioMediaWithAgoraMixingControlUtil() override;

    // Stores both; the duration comes from the row or the shared duration service, keyed by audioUrl.
    void setAudioFile(const QString &audioUrl, const QString &audioFilePath);
    bool isAudioMixingStarted() const { return m_bStartAudioMixing; }

public slots:
    void onFinished() override;
    void onPlay() override;
    void onPause() override;
    void onResume() override;

private:
    QString m_audioFilePath;
    // Never set: the audio rows always mix into the class audio.
    bool m_isOnlyLocalhasVoice = false;
    bool m_bStartAudioMixing = false;
};
