/*
 * Starts, stops, pauses and queries the playing of an audio file by writing and reading named
 * engine parameters. Each request first checks the engine pointer, then goes through
 * withParameter, which borrows the parameter interface for a single call. startMixing remembers
 * the path it was given; stopMixing accepts only that path, while stopAllMixing needs none. The
 * mixing flag follows the requests made here, not the engine's answers.
 */
#include "rtc/AgoraAudioMixingHelper.h"

#include "platform/rtc/agora/IAgoraRtcEngine.h"

#include <QDebug>

namespace {

constexpr int kNoParameterInterface = -7;
constexpr int kConvertedPathSize = 1024;

const char *const kStartKey = "che.audio.start_file_as_playout";
const char *const kStopKey = "che.audio.stop_file_as_playout";
const char *const kPauseKey = "che.audio.pause_file_as_playout";
const char *const kLengthKey = "che.audio.get_mixing_file_length_ms";
const char *const kPlayedKey = "che.audio.get_mixing_file_played_ms";

QString jsonEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// The interface is released as soon as the callable returns, so the callable must not keep the
// pointer. Its result is passed back unchanged, which lets a lambda return its own codes, such as
// the -2 in startMixing.
template<typename Call> int AgoraAudioMixingHelper::withParameter(Call &&call)
{
    void *found = nullptr;
    if (m_engine->queryInterface(agora::rtc::AGORA_IID_RTC_ENGINE_PARAMETER, &found) != 0 || !found)
        return kNoParameterInterface;
    auto *parameter = static_cast<agora::rtc::IRtcEngineParameter *>(found);
    const int result = call(parameter);
    parameter->release();
    return result;
}

QByteArray AgoraAudioMixingHelper::startValue(
    const QString &convertedPath, bool loopback, bool keepMicrophone, int cycle)
{
    // "replace" is the inverse of keepMicrophone. The path a.mp3 with loopback false,
    // keepMicrophone true and cycle 1 gives
    // {"filePath":"a.mp3","loopback":false,"replace":false,"cycle":1}.
    return QStringLiteral(R"({"filePath":"%1","loopback":%2,"replace":%3,"cycle":%4})")
        .arg(jsonEscaped(convertedPath), loopback ? QStringLiteral("true") : QStringLiteral("false"),
            keepMicrophone ? QStringLiteral("false") : QStringLiteral("true"))
        .arg(cycle)
        .toUtf8();
}

int AgoraAudioMixingHelper::startMixing(const QString &filePath, bool loopback, bool keepMicrophone, int cycle)
{
    if (!m_engine) {
        qCritical() << "engine is null";
        return -1;
    }
    m_mixing = true;
    qInfo().noquote() << QStringLiteral("startAudioMixing filePath:%1").arg(filePath);
    m_currentFile = filePath;
    return withParameter([&](agora::rtc::IRtcEngineParameter *parameter) {
        char converted[kConvertedPathSize] = {};
        if (parameter->convertPath(filePath.toUtf8().constData(), converted, sizeof(converted)) != 0)
            return -2;
        // Forces an end inside the buffer, so that fromUtf8 cannot read past it whatever
        // convertPath wrote.
        converted[kConvertedPathSize - 1] = '\0';
        // The limit applies to the finished UTF-8 bytes, with keys and escapes included: 511 bytes
        // pass and 512 are refused. A character outside ASCII takes two to four of them.
        const QByteArray value = startValue(QString::fromUtf8(converted), loopback, keepMicrophone, cycle);
        // A value cut to the limit would be broken JSON: refuse it instead.
        if (value.size() > kMaxStartValueLength) {
            qCritical().noquote() << QStringLiteral("startAudioMixing value too long: %1 > %2")
                                         .arg(value.size())
                                         .arg(kMaxStartValueLength);
            return -1;
        }
        return parameter->setObject(kStartKey, value.constData());
    });
}

int AgoraAudioMixingHelper::stopMixing(const QString &filePath)
{
    if (!m_engine) {
        qCritical() << "engine is null";
        return -1;
    }
    qInfo().noquote() << QStringLiteral("stopAudioMixing filePath:%1").arg(filePath);
    // Compares with the path as given to startMixing, not the converted one. On a mismatch the
    // flag stays set and the engine is not called.
    if (filePath != m_currentFile) {
        qCritical() << "different file, return";
        return -1;
    }
    m_mixing = false;
    return withParameter([](agora::rtc::IRtcEngineParameter *p) { return p->setBool(kStopKey, true); });
}

int AgoraAudioMixingHelper::stopAllMixing()
{
    if (!m_engine) {
        qCritical() << "engine is null";
        return -1;
    }
    m_mixing = false;
    qInfo() << "stopAudioMixing";
    return withParameter([](agora::rtc::IRtcEngineParameter *p) { return p->setBool(kStopKey, true); });
}

int AgoraAudioMixingHelper::setBool(const char *key, bool value)
{
    if (!m_engine) {
        qCritical() << "engine is null";
        return -1;
    }
    return withParameter([&](agora::rtc::IRtcEngineParameter *p) { return p->setBool(key, value); });
}

int AgoraAudioMixingHelper::pauseMixing()
{
    return setBool(kPauseKey, true);
}

// There is no separate resume parameter: writing false to the pause key continues the file.
int AgoraAudioMixingHelper::resumeMixing()
{
    return setBool(kPauseKey, false);
}

int AgoraAudioMixingHelper::getInt(const char *key, int noEngineAnswer)
{
    if (!m_engine) {
        qCritical() << "engine is null";
        return noEngineAnswer;
    }
    return withParameter([&](agora::rtc::IRtcEngineParameter *p) {
        int value = 0;
        const int result = p->getInt(key, value);
        // The value and the engine's error code share one return, so a caller has to rule out the
        // codes before using the result as milliseconds.
        return result == 0 ? value : result;
    });
}

int AgoraAudioMixingHelper::mixingLengthMs()
{
    return getInt(kLengthKey, -1);
}

int AgoraAudioMixingHelper::mixingPlayedMs()
{
    return getInt(kPlayedKey, 0);
}
