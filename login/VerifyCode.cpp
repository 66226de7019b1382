#include "login/VerifyCode.h"

#include "core/Paths.h"
#include "net/ApiHost.h"
#include "net/Downloads.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include <QFile>
#include <QPushButton>

namespace {

const QString kVerifyPath = QStringLiteral("/PTV1/Public/verify");
const QString kSection = QStringLiteral("QPushButton");

void dropCachedCopy(const QString &url)
{
    if (!isFileAlreadyDownloaded(url, imageDownloadDir()))
        return;
    const QString path = localFilePathForUrl(url, imageDownloadDir());
    qWarning("verify code image:%s, already exist, delete it and download again.", qUtf8Printable(path));
    QFile::remove(path);
}

} // namespace

NetWorkDownloadReplyHolder *getVerifyCode(QObject *owner, QPushButton *target)
{
    const QString secureUrl = getUrl(kVerifyPath, true);
    qInfo(
        "getVerifyCode, imgUrl:%s, failureImg:%s", qUtf8Printable(secureUrl), qUtf8Printable(kVerifyCodeFallbackImage));
    dropCachedCopy(secureUrl);
    // A copy fetched over plain http by an older version must not be shown either.
    dropCachedCopy(getUrl(kVerifyPath, false));
    showVerifyCodeFallback(target);
    // Over https: the code is bound to the session cookie, which must not travel in clear.
    return downloadImage(owner, secureUrl);
}

void showVerifyCodeImage(QPushButton *target, const QString &filePath)
{
    if (target)
        setLabelImageStyle(target, kSection, filePath, false, true, true);
}

void showVerifyCodeFallback(QPushButton *target)
{
    if (target)
        setLabelImageStyle(target, kSection, kVerifyCodeFallbackImage, false, false, false);
}
