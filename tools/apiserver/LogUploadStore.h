// Takes the helper daemon's log zips and keeps them in a folder of the server's own.
#pragma once

#include "tests/support/httpserver/HttpCannedAnswer.h"
#include "tests/support/httpserver/HttpRecordedRequest.h"

#include <QString>

class LogUploadStore
{
public:
    static constexpr qint64 kMaxBodySize = 16 * 1024 * 1024; // below the server's cap on held bytes

    // uploadsDir is created on the first upload.
    explicit LogUploadStore(const QString &uploadsDir);

    QString uploadsDir() const { return m_uploadsDir; }
    // POST multipart form with the zip in "appLog" and the fields "source", "time", "user_id".
    HttpCannedAnswer handle(const HttpRecordedRequest &request);
    // The file name used for a zip the client called clientName: kept when it is a plain
    // "di_*.zip" name, else one of the server's own; never a path.
    static QString storedName(const QString &clientName, qint64 nowMs);

private:
    QString m_uploadsDir;
};
