/*
 * Takes a log zip out of a multipart POST and writes it to the uploads folder under a name that is
 * still free there. A request passes its checks in order (method, body size, file part, folder)
 * before the write, and the first that fails decides the answer. Between requests the object holds
 * just the folder path, so the folder's contents tell which names are taken.
 */
#include "tools/apiserver/LogUploadStore.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

HttpCannedAnswer answer(int status, int errorCode, const QString &message)
{
    const QJsonObject body {{QStringLiteral("errorCode"), errorCode}, {QStringLiteral("errorMsg"), message}};
    return HttpCannedAnswer::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

} // namespace

LogUploadStore::LogUploadStore(const QString &uploadsDir)
    : m_uploadsDir(uploadsDir)
{ }

QString LogUploadStore::storedName(const QString &clientName, qint64 nowMs)
{
    // Dots are allowed inside the name, so ".." needs the separate test below: "di_a..b.zip"
    // matches here, yet is stored as upload_<nowMs>.zip.
    static const QRegularExpression plain(QStringLiteral("^di_[A-Za-z0-9_.-]{1,200}\\.zip$"));
    if (plain.match(clientName).hasMatch() && !clientName.contains(QLatin1String("..")))
        return clientName;
    return QStringLiteral("upload_%1.zip").arg(nowMs);
}

HttpCannedAnswer LogUploadStore::handle(const HttpRecordedRequest &request)
{
    if (request.method != "POST")
        return HttpCannedAnswer::text("method not allowed", 405).withHeader("Allow", "POST");
    if (request.body.size() > kMaxBodySize) {
        qInfo().noquote() << request.method << request.path << "-> 413";
        return answer(413, 413, QStringLiteral("log upload too large"));
    }
    const HttpRecordedPart *zip = nullptr;
    for (const HttpRecordedPart &part : request.parts) {
        // With several such parts the last one wins. The pointer goes into request.parts and is
        // valid as long as the request is.
        if (part.name() == QLatin1String("appLog") && !part.fileName().isEmpty())
            zip = &part;
    }
    if (!zip) {
        qInfo().noquote() << request.method << request.path << "-> 400";
        return answer(400, 400, QStringLiteral("no appLog file"));
    }
    if (!QDir().mkpath(m_uploadsDir))
        return answer(500, 500, QStringLiteral("cannot store the upload"));

    const QDir dir(m_uploadsDir);
    const QString base = storedName(zip->fileName(), QDateTime::currentMSecsSinceEpoch());
    QString name = base;
    // The number goes on base, not on the last try: di_a.zip, di_a-1.zip, di_a-2.zip.
    for (int n = 1; dir.exists(name); ++n)
        name = QFileInfo(base).completeBaseName() + QStringLiteral("-%1.zip").arg(n);
    QSaveFile file(dir.filePath(name));
    // QSaveFile puts the file in place at commit(), so a failed write leaves no partial zip under
    // this name.
    if (!file.open(QIODevice::WriteOnly) || file.write(zip->body) != zip->body.size() || !file.commit())
        return answer(500, 500, QStringLiteral("cannot store the upload"));

    QString fields;
    for (const HttpRecordedPart &part : request.parts) {
        if (part.fileName().isEmpty())
            fields += QStringLiteral(" %1=%2").arg(part.name(), QString::fromUtf8(part.body.left(64)));
    }
    qInfo().noquote() << request.method << request.path << "-> 200, stored" << dir.filePath(name) << fields;
    return answer(200, 200, QString());
}
