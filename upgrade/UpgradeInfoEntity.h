// The server's answer to the version check: what is on offer and how it may be installed.
#pragma once

#include <QMetaType>
#include <QString>

class QJsonObject;

struct UpgradeInfoEntity
{
    QString latestVersion; // "LatestVer", a.b.c.d
    QString updateLog; // "UpdateLog"
    QString fileMd5; // "FileMd5", of the full installer
    QString downloadMainUrl; // "DownLoadMainUrl", the full installer
    QString type; // "type", read only
    QString status; // "status", read only
    QString silentMode2; // "silentMode2": "1" installs without a dialog
    QString autoInstall2; // "autoInstall2": "1" installs without asking
    QString versionMode; // "versionMode": "1" gray, "2" no upgrade, else normal
    QString zipUrl; // "zipUrl", the version package
    QString zipMd5; // "zipMd5"
    QString ignoreRatio; // "ignoreRatio": percent below which a class start stops the download
};
Q_DECLARE_METATYPE(UpgradeInfoEntity)

// Reads the twelve texts by key; a number becomes its text, a missing key leaves the text empty.
UpgradeInfoEntity readUpgradeInfo(const QJsonObject &data);

// How a whole answer of the version check was read.
enum class UpgradeAnswer
{
    Unreadable, // no JSON object
    NoData, // an object without a "data" object: nothing on offer
    Read,
};
UpgradeAnswer parseUpgradeAnswer(const QString &response, UpgradeInfoEntity &info);

// The version mode as a launch mode: "1" gives 1, "2" gives 2, anything else 0.
int versionModeOf(const UpgradeInfoEntity &info);
