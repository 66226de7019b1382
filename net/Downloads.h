// The download factories: one holder per file, saved into the folder of its kind.
#pragma once

#include <QString>

class NetWorkDownloadReplyHolder;
class QObject;

NetWorkDownloadReplyHolder *downloadToDir(QObject *parent, const QString &url, const QString &dirPath);
NetWorkDownloadReplyHolder *downloadImage(QObject *parent, const QString &url);
// Installers and PDFs are never fetched again over plain http.
NetWorkDownloadReplyHolder *downloadInstaller(QObject *parent, const QString &url);
NetWorkDownloadReplyHolder *downloadPdf(QObject *parent, const QString &url);
// Into the resource download folder joined with subPath (created when missing); a subPath that
// leads outside that folder is refused with -999.
NetWorkDownloadReplyHolder *downloadResource(QObject *parent, const QString &url, const QString &subPath);
NetWorkDownloadReplyHolder *downloadTeacherAudio(QObject *parent, const QString &url, const QString &name);

// Where downloadImage keeps the picture of url (present or not).
QString localImagePathForUrl(const QString &url);
