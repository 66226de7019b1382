/*
 * Opens a session on a Janus media server over HTTP, attaches a video room handle to it and asks
 * that handle for a room per class id, keeping the random pin of each room made. createRooms()
 * drives the sequence and call() does one blocking request. The order is fixed, since the session
 * id and then the handle id become parts of the next request's path.
 */
#include "tools/apiserver/MediaRooms.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

MediaRooms::MediaRooms(const QUrl &server, const QString &roomKey)
    : m_server(server)
    , m_roomKey(roomKey)
{ }

// Waits in a local event loop, so other events of this thread are handled meanwhile. True needs
// both a reply without a network error and "janus" saying "success"; answer is replaced only when
// the network part went well.
bool MediaRooms::call(const QString &path, const QByteArray &body, QJsonObject *answer, QString *error)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy); // the media server is local
    QUrl url = m_server;
    // The path is appended to the one configured: a base of /janus and a session 12 give
    // /janus/12.
    url.setPath(m_server.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // After five seconds the loop ends with the reply still unfinished, which isFinished() tells
    // apart from a network error below.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (ok)
        *answer = QJsonDocument::fromJson(reply->read(1 << 20)).object();
    else
        *error = reply->isFinished() ? reply->errorString() : QStringLiteral("the media server did not answer");
    delete reply;
    return ok && answer->value(QLatin1String("janus")).toString() == QLatin1String("success");
}

bool MediaRooms::createRooms(const QStringList &classIds, QString *error)
{
    QJsonObject answer;
    // Reads answer as it is at the moment of the call, so an id must be taken before the next
    // call() replaces it. A missing id comes out as 0 and counts as failure.
    const auto idOf = [&answer] {
        return answer.value(QLatin1String("data")).toObject().value(QLatin1String("id")).toVariant().toULongLong();
    };
    if (!call(QString(), R"({"janus":"create","transaction":"rooms"})", &answer, error) || idOf() == 0) {
        *error = QStringLiteral("no session on the media server: %1").arg(*error);
        return false;
    }
    const QString session = QStringLiteral("/%1").arg(idOf());
    if (!call(session, R"({"janus":"attach","plugin":"janus.plugin.videoroom","transaction":"rooms"})", &answer, error)
        || idOf() == 0) {
        *error = QStringLiteral("the media server has no video rooms: %1").arg(*error);
        return false;
    }
    const QString handle = session + QStringLiteral("/%1").arg(idOf());
    bool allMade = true;
    for (const QString &classId : classIds) {
        bool numeric = false;
        const qulonglong room = classId.toULongLong(&numeric);
        // The number travels as a double, which holds whole numbers exactly up to 2^53. A skipped
        // class gets no pin and does not make the result false.
        if (!numeric || room == 0 || room >= (1ull << 53))
            continue; // rooms are numbered by class
        QByteArray pinBytes(16, '\0');
        QRandomGenerator::system()->generate(pinBytes.begin(), pinBytes.end());
        const QString pin = QString::fromLatin1(pinBytes.toHex());
        const QJsonObject body {{QStringLiteral("request"), QStringLiteral("create")},
            {QStringLiteral("room"), double(room)}, {QStringLiteral("admin_key"), m_roomKey},
            {QStringLiteral("pin"), pin}, {QStringLiteral("publishers"), 16},
            {QStringLiteral("videocodec"), QStringLiteral("vp8")},
            {QStringLiteral("audiocodec"), QStringLiteral("opus")}};
        const QJsonObject message {{QStringLiteral("janus"), QStringLiteral("message")},
            {QStringLiteral("transaction"), QStringLiteral("room-%1").arg(classId)}, {QStringLiteral("body"), body}};
        if (!call(handle, QJsonDocument(message).toJson(QJsonDocument::Compact), &answer, error)) {
            allMade = false;
            break;
        }
        const QJsonObject data
            = answer.value(QLatin1String("plugindata")).toObject().value(QLatin1String("data")).toObject();
        // "success" covers the request as such; the plugin reports its own refusal inside
        // plugindata.
        if (data.value(QLatin1String("videoroom")).toString() != QLatin1String("created")) {
            *error = QStringLiteral("room %1 refused: %2").arg(classId, data.value(QLatin1String("error")).toString());
            allMade = false;
            break;
        }
        // Stored after the room is confirmed, so pinFor() stays empty for a refused one.
        m_pins.insert(classId, pin);
    }
    call(session, R"({"janus":"destroy","transaction":"rooms"})", &answer, error);
    return allMade;
}
