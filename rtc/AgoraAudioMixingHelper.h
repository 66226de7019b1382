// Plays teaching audio into the class through the Agora-kind engine's mixing parameters.
#pragma once

#include "core/Singleton.h"

#include <QString>

namespace agora::rtc {
class IRtcEngine;
class IRtcEngineParameter;
} // namespace agora::rtc

// One process-wide helper for whichever Agora-kind engine is current; GUI thread only. Made ahead of
// the engine proxy, so it outlives every engine.
class AgoraAudioMixingHelper
{
    PELTO_SINGLETON(AgoraAudioMixingHelper)

public:
    // The start value must fit the engine's 511-character parameter limit.
    static constexpr int kMaxStartValueLength = 511;

    void setEngine(agora::rtc::IRtcEngine *engine) { m_engine = engine; }
    agora::rtc::IRtcEngine *engine() const { return m_engine; }
    bool isMixing() const { return m_mixing; }
    QString currentFile() const { return m_currentFile; }

    // 0 done, the engine's code, -1 without an engine or with a path too long, -2 when the path
    // cannot be converted, -7 without a parameter interface.
    int startMixing(const QString &filePath, bool loopback, bool keepMicrophone, int cycle);
    int stopMixing(const QString &filePath);
    int stopAllMixing();
    int pauseMixing();
    int resumeMixing();
    // The value, or the engine's code; -1 (length) or 0 (played) without an engine.
    int mixingLengthMs();
    int mixingPlayedMs();

    // The start parameter's value; the path is escaped for JSON.
    static QByteArray startValue(const QString &convertedPath, bool loopback, bool keepMicrophone, int cycle);

private:
    AgoraAudioMixingHelper() = default;
    template<typename Call> int withParameter(Call &&call);
    int setBool(const char *key, bool value);
    int getInt(const char *key, int noEngineAnswer);

    QString m_currentFile;
    agora::rtc::IRtcEngine *m_engine = nullptr; // not owned
    bool m_mixing = false;
};
