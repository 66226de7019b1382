// Small rules shared around HTTP: request names for logs and events, download file names, log-safe texts.
#pragma once

#include <QMap>
#include <QString>

// Lower-case hex MD5 of the text's UTF-8 bytes.
QString md5Hex(const QString &text);

// "<md5Hex(url + "_pelto")>.<suffix of the URL's file name>" (no "." without a suffix).
QString localFileNameForUrl(const QString &url);
// That name inside dirPath.
QString localFilePathForUrl(const QString &url, const QString &dirPath);
// True when the file for url exists in dirPath and is not empty.
bool isFileAlreadyDownloaded(const QString &url, const QString &dirPath);

// "<second-to-last>_<last>" of the URL's "/" parts (".../PTV1/PcClass/classInfo" gives
// "PcClass_classInfo"); a text without "/" is returned as it is.
QString apiNameFromUrl(const QString &url);
// apiNameFromUrl followed by "_failure".
QString apiFailureEventName(const QString &url);

// "key:<k>, value:<v>" per entry, run together, with secret values masked.
QString paramsLogText(const QMap<QString, QString> &params);
// The value as it may be logged under that name (masked when the name marks a secret).
QString loggableValue(const QString &name, const QString &value);
// A cookie value as it may be logged: never the value itself.
QString loggableCookieValue(const QByteArray &value);
