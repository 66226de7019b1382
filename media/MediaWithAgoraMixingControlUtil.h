// A video player whose separate audio file is mixed into the class audio through the engine proxy,
// and whose whole duration is asked of the file server.
#pragma once

#include "media/EngineAudioMixing.h"
#include "media/MediaControlUtil.h"

#include <QPointer>

class EntityNetworkReplyHolder;

class MediaWithAgoraMixingControlUtil : public MediaControlUtil
{
    Q_OBJECT
public:
    explicit MediaWithAgoraMixingControlUtil(QObject *parent = nullptr);
    ~MediaWithAgoraMixingControlUtil() override;

    // Before the first play. A non-empty URL asks for its duration ("?avinfo").
    void setAudioFile(const QString &audioUrl, const QString &audioFilePath);
    void setIsOnlyLocalhasVoice(bool value);
    bool isOnlyLocalhasVoice() const { return m_mixing.onlyLocalHasVoice; }
    bool isAudioMixingStarted() const { return m_mixing.started; }

public slots:
    void onFinished() override;
    void onPlay() override;
    void onPause() override;
    void onResume() override;
    void slot_onSuccess_getAvInfoFromQiNiu(const QString &response);

private:
    QString m_audioUrl;
    QPointer<EntityNetworkReplyHolder> m_avInfoReply;
    EngineAudioMixing m_mixing;
};
