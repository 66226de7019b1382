#include "whiteboard/WebChannelBridge.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/Paths.h"
#include "core/TextCut.h"
#include "protocol/MessageTypes.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QWebEnginePage>
#include <QtDebug>

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The text of a handler parameter: a string as it is, anything else as compact JSON.
QString textOf(const QVariant &value)
{
    if (value.type() == QVariant::Map || value.type() == QVariant::List)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    return value.toString();
}

struct ClipInfo
{
    QString id;
    QString url;
    QString nativeType;
};

ClipInfo clipOf(const QVariant &param)
{
    const QVariantMap map = param.toMap();
    return ClipInfo {map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("url")).toString(),
        map.value(QStringLiteral("native_type")).toString()};
}

} // namespace

WebChannelBridge::WebChannelBridge(QObject *parent)
    : QObject(parent)
{
    handlers.insert(QStringLiteral("AMClassLoadJson"), [this](const QVariant &p) { return handleLoadJson(p); });
    handlers.insert(QStringLiteral("AMClassSignalCalled"), [this](const QVariant &p) { return handleSignalCalled(p); });
    handlers.insert(QStringLiteral("AMClassResourceLoadFinished"),
        [this](const QVariant &p) { return handleResourceLoadFinished(p); });
    handlers.insert(QStringLiteral("playAudio"), [this](const QVariant &p) { return handlePlayAudio(p); });
    handlers.insert(QStringLiteral("stopAudio"), [this](const QVariant &p) { return handleStopAudio(p); });
    handlers.insert(QStringLiteral("h5Log"), [this](const QVariant &p) { return handleH5Log(p); });
}

void WebChannelBridge::setPage(QWebEnginePage *webPage)
{
    page = webPage;
}

QString WebChannelBridge::loadLessonJson(const QString &path, const QString &materialId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << QStringLiteral("could't open projects json");
        return QString();
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    const QString text = stream.readAll();
    file.close();

    const QJsonObject configuration {{QStringLiteral("web_materials"), materialId},
        {QStringLiteral("isdebugger"), false}, {QStringLiteral("native"), QStringLiteral("2")},
        {QStringLiteral("extra"), QStringLiteral("#/preview")}};
    // A file that is not a JSON object gives the page empty data.
    const QJsonObject data = parseJsonText(text.toUtf8()).object();
    m_strResourceJson
        = compact(QJsonObject {{QStringLiteral("configuration"), configuration}, {QStringLiteral("data"), data}});
    qInfo().noquote() << QStringLiteral("m_strResourceJson: ") + m_strResourceJson;
    return text;
}

void WebChannelBridge::cacheMessage(const QString &message)
{
    lastCacheMessage = message;
}

void WebChannelBridge::logPageCall(const QString &message)
{
    // Every class message on H5 material reaches the page: a flood writes a few lines a second and a count.
    if (m_pageLog.admit(QStringLiteral("AMClassSignalCall"), QString()))
        qInfo().noquote() << QStringLiteral("AMClassSignalCall:") + maskedExcerpt(message);
}

void WebChannelBridge::sendMessage(const QString &message)
{
    logPageCall(message);
    callPage("AMClassSignalCall", message);
}

QString WebChannelBridge::callHandler(const QString &func, const QVariant &varParam)
{
    const auto it = handlers.constFind(func);
    if (it == handlers.constEnd()) {
        qWarning().noquote() << QStringLiteral("<H5> unknown handler from the page: %1").arg(leftWhole(func, 64));
        return QString();
    }
    return it.value()(varParam);
}

QString WebChannelBridge::handleLoadJson(const QVariant &)
{
    qInfo().noquote() << m_strResourceJson;
    return m_strResourceJson;
}

QString WebChannelBridge::handleSignalCalled(const QVariant &param)
{
    QJsonParseError error {};
    const QJsonDocument document = parseJsonText(param.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << QStringLiteral("<H5> AMClassSignalCalled without a JSON object dropped");
        return QString();
    }
    const QJsonObject object = document.object();
    if (object.value(QLatin1String("type")).toInt() != MessageType::WebPageTrigger)
        return QString();
    // Only an object goes to the class: the other members' views read it back as one.
    const QJsonValue data = object.value(QLatin1String("data"));
    if (!data.isObject()) {
        qWarning().noquote() << QStringLiteral("<H5> page trigger dropped: its data is not an object");
        return QString();
    }
    emit signal_webPageTrigger(compact(data.toObject()));
    return QString();
}

QString WebChannelBridge::handleResourceLoadFinished(const QVariant &)
{
    pageLoaded = true;
    emit signal_loadResourceFinished();
    if (!lastCacheMessage.isEmpty()) {
        const QString message = lastCacheMessage;
        logPageCall(message);
        callPage("AMClassSignalCall", message);
        qInfo().noquote() << QStringLiteral("sendMessage(lastCacheMessage): ") + maskedExcerpt(message);
        lastCacheMessage.clear();
    }
    return QString();
}

QString WebChannelBridge::handlePlayAudio(const QVariant &param)
{
    qInfo().noquote() << QStringLiteral("Animation class play audio");
    if (!currentAudioId.isEmpty()) {
        // The page hears the old clip end before the new one starts.
        SDKProxy::instance()->stopAllAudioMixing();
        endClip();
    }
    const ClipInfo clip = clipOf(param);
    qInfo().noquote() << QStringLiteral("Play audio information, id:%1, url:%2, native_type:%3")
                             .arg(clip.id, clip.url, clip.nativeType);
    const QString path = animationDir() + QStringLiteral("/dist/") + clip.url;
    qInfo().noquote() << QStringLiteral("audioLocalPath: ") + path;
    const QString localPath = clipPathInside(path);
    if (localPath.isEmpty())
        return QString();
    currentAudioId = clip.id;
    // A failed start is not the page's concern: it simply hears no end.
    SDKProxy::instance()->startAudioMixing(localPath, true);
    listenForClipEnd(true);
    // The engine's end reports come queued and name no clip: one already queued when this clip started
    // belongs to an earlier one. Reports count from this marker on, which runs after all of those.
    const quint64 serial = ++m_clipSerial;
    m_clipEndCounts = false;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial == m_clipSerial)
                m_clipEndCounts = true;
        },
        Qt::QueuedConnection);
    return QString();
}

QString WebChannelBridge::handleStopAudio(const QVariant &param)
{
    qInfo().noquote() << QStringLiteral("Animation class stop audio");
    const ClipInfo clip = clipOf(param);
    qInfo().noquote() << QStringLiteral("Stop audio play information, id:%1, url:%2, native_type:%3")
                             .arg(clip.id, clip.url, clip.nativeType);
    SDKProxy::instance()->stopAllAudioMixing();
    currentAudioId.clear();
    listenForClipEnd(false);
    ++m_clipSerial;
    return QString();
}

QString WebChannelBridge::handleH5Log(const QVariant &param)
{
    if (m_pageLog.admit(QStringLiteral("h5Log"), QString()))
        qInfo().noquote() << QStringLiteral("h5Log: ") + maskedExcerpt(textOf(param));
    return QString();
}

void WebChannelBridge::onPlayFinised()
{
    if (!m_clipEndCounts) {
        qInfo().noquote()
            << QStringLiteral("<H5> audio end of an earlier clip ignored, %1 plays on").arg(currentAudioId);
        return;
    }
    endClip();
}

void WebChannelBridge::endClip()
{
    ++m_clipSerial;
    m_clipEndCounts = false;
    const QString id = currentAudioId;
    currentAudioId.clear();
    listenForClipEnd(false);
    callPage("AMClassAudioCallback", id);
}

void WebChannelBridge::listenForClipEnd(bool listen)
{
    SDKEventsBus *hub = SDKEventsBus::instance();
    if (listen)
        connect(
            hub, &SDKEventsBus::signal_onBGMPlayFinished, this, &WebChannelBridge::onPlayFinised, Qt::UniqueConnection);
    else
        disconnect(hub, &SDKEventsBus::signal_onBGMPlayFinished, this, &WebChannelBridge::onPlayFinised);
}

QString WebChannelBridge::clipPathInside(const QString &path)
{
    // Page script names the clip: it may reach the unzipped lessons beside the player, nothing outside.
    const QString root = QDir(animationDir()).canonicalPath();
    // Dots are taken by the text first, so a missing or linked folder on the way changes nothing.
    const QString clip = QFileInfo(QDir::cleanPath(path)).canonicalFilePath();
    if (root.isEmpty() || clip.isEmpty() || !clip.startsWith(root + QLatin1Char('/'))) {
        qWarning().noquote()
            << QStringLiteral("<H5> audio clip refused: not a file inside the courseware folder: %1").arg(path);
        return QString();
    }
    return clip;
}

void WebChannelBridge::callPage(const char *function, const QString &text)
{
    if (!page) {
        qWarning().noquote() << QStringLiteral("<H5> no page for %1").arg(QLatin1String(function));
        return;
    }
    page->runJavaScript(QStringLiteral("%1(%2)").arg(QLatin1String(function), scriptStringLiteral(text)));
}

QString WebChannelBridge::scriptStringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (c == QLatin1Char('"')) {
            out += QLatin1String("\\\"");
        } else if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else if (c == QLatin1Char('/') && i > 0 && text.at(i - 1) == QLatin1Char('<')) {
            // "</" would close a script element the text is ever pasted into.
            out += QLatin1String("\\/");
        } else if (u < 0x20 || u == '\'' || u >= 0x7f) {
            // Control characters, the quote of the old call form, the line and paragraph
            // separators and everything beyond ASCII, lone surrogates included, as \u escapes.
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}
