/*
 * Turns the text of a version-check answer into an UpgradeInfoEntity. parseUpgradeAnswer checks
 * the outer JSON and passes its "data" object to readUpgradeInfo; versionModeOf then takes the
 * launch mode from the filled entity.
 */
#include "upgrade/UpgradeInfoEntity.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/RecordReaders.h"
#include "upgrade/InstallRoot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

UpgradeInfoEntity readUpgradeInfo(const QJsonObject &data)
{
    UpgradeInfoEntity info;
    RecordReader in(data, QStringLiteral("UpgradeInfoEntity"));
    in.read("LatestVer", info.latestVersion);
    in.read("UpdateLog", info.updateLog);
    in.read("FileMd5", info.fileMd5);
    in.read("DownLoadMainUrl", info.downloadMainUrl);
    in.read("type", info.type);
    in.read("status", info.status);
    in.read("silentMode2", info.silentMode2);
    in.read("autoInstall2", info.autoInstall2);
    in.read("versionMode", info.versionMode);
    in.read("zipUrl", info.zipUrl);
    in.read("zipMd5", info.zipMd5);
    in.read("ignoreRatio", info.ignoreRatio);
    return info;
}

// On Unreadable, info keeps what the caller had in it; on NoData it is emptied, so an earlier
// offer does not outlive an answer that brings none.
UpgradeAnswer parseUpgradeAnswer(const QString &response, UpgradeInfoEntity &info)
{
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(response)));
        return UpgradeAnswer::Unreadable;
    }
    // Well-formed JSON can still have an array at the top, such as [1]. No parse error exists for
    // that, so IllegalValue is logged in its place.
    if (!document.isObject()) {
        qCritical(
            "parse json error:%d, json:%s", int(QJsonParseError::IllegalValue), qUtf8Printable(maskSecrets(response)));
        return UpgradeAnswer::Unreadable;
    }
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isObject()) {
        info = UpgradeInfoEntity();
        return UpgradeAnswer::NoData;
    }
    info = readUpgradeInfo(data.toObject());
    return UpgradeAnswer::Read;
}

int versionModeOf(const UpgradeInfoEntity &info)
{
    return launchModeFromVersionMode(info.versionMode);
}
