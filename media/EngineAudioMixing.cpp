/*
 * Passes one sound file to the engine's mixer and remembers whether the engine took it. filePath
 * must be set before start; pause and resume look only at the path, while finish looks at started.
 * showPlayPosition stands apart and keeps a time label up to date.
 */
#include "media/EngineAudioMixing.h"

#include "media/MediaControlUtil.h"
#include "rtc/SDKProxy.h"

#include <QDebug>

bool EngineAudioMixing::start()
{
    qInfo("onPlay, isOnlyLocalhasVoice:%d", int(onlyLocalHasVoice));
    if (filePath.isEmpty()) {
        qCritical("audioFilePath is empty");
        // Having nothing to mix is not a refusal, so callers do not fall back to the player's
        // sound. started is not set, and finish has nothing to stop.
        return true;
    }
    const int ret = SDKProxy::instance()->startAudioMixing(filePath, onlyLocalHasVoice);
    if (ret != 0) {
        qCritical("startAudioMixing failed, ret:%d", ret);
        return false;
    }
    started = true;
    return true;
}

void EngineAudioMixing::pause() const
{
    if (!filePath.isEmpty())
        SDKProxy::instance()->pauseAudioMixing();
    else
        qCritical("audioFilePath is empty");
}

void EngineAudioMixing::resume() const
{
    if (!filePath.isEmpty())
        SDKProxy::instance()->resumeAudioMixing();
    else
        qCritical("audioFilePath is empty");
}

void EngineAudioMixing::finish(StopBy stopBy)
{
    if (!started) {
        qWarning("bStartAudioMixing is not started");
        return;
    }
    // AllFiles ends other files' mixes too. ThisFile stops by path, so filePath must still be the
    // one given to start.
    if (stopBy == StopBy::AllFiles)
        SDKProxy::instance()->stopAllAudioMixing();
    else
        SDKProxy::instance()->stopAudioMixing(filePath);
    started = false;
}

bool showPlayPosition(QLabel *curTimeLabel, qlonglong position)
{
    qInfo("slot_curPosTimer_timeout, currentPosition:%lld", position);
    // At zero or below the label keeps its text. A missing label, in contrast, still returns true,
    // as the result speaks only of the position.
    if (position <= 0)
        return false;
    const QString text = formatPlayTime(position);
    qInfo("currentPositionString:%s", qUtf8Printable(text));
    if (curTimeLabel)
        curTimeLabel->setText(text);
    return true;
}
