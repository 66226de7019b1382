/*
 * Starts API requests through the shared HttpMgr and wraps each reply in a holder parented to the
 * caller's object. The path-based calls ask getUrl for the address at the moment of the call, so a
 * newly chosen network line applies from the next request on. cannedReply takes its answer from
 * MockHttpResponseMgr instead but returns the same holder type.
 */
#include "net/ApiRequest.h"

#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/MockEntityNetworkReplyHolder.h"
#include "net/MockHttpResponseMgr.h"

#include <QDateTime>

EntityNetworkReplyHolder *apiGet(QObject *parent, const QString &path, ApiParams params, int timeoutMs)
{
    // Once getUrl has made the path a complete https URL, nothing sets this apart from urlGet.
    return urlGet(parent, getUrl(path, true), std::move(params), timeoutMs);
}

EntityNetworkReplyHolder *apiPost(QObject *parent, const QString &path, ApiParams params, int timeoutMs)
{
    return new EntityNetworkReplyHolder(parent, HttpMgr::instance()->post(getUrl(path, true), params, timeoutMs));
}

EntityNetworkReplyHolder *apiPostOnce(QObject *parent, const QString &path, ApiParams params, int timeoutMs)
{
    return new EntityNetworkReplyHolder(parent, HttpMgr::instance()->postOnce(getUrl(path, true), params, timeoutMs));
}

EntityNetworkReplyHolder *urlGet(QObject *parent, const QString &url, ApiParams params, int timeoutMs)
{
    return new EntityNetworkReplyHolder(parent, HttpMgr::instance()->get(url, params, timeoutMs));
}

EntityNetworkReplyHolder *apiConfigByKey(QObject *parent, const QString &key, int timeoutMs)
{
    return apiPost(parent, QStringLiteral("/PTV1/Config/getByKey"), {{QStringLiteral("keys"), key}}, timeoutMs);
}

EntityNetworkReplyHolder *apiServerTime(QObject *parent, int timeoutMs)
{
    return apiPost(parent, QStringLiteral("/PTV1/Time/now"),
        {{QStringLiteral("client_local_ts"), clientLocalTimestamp()}}, timeoutMs);
}

EntityNetworkReplyHolder *cannedReply(QObject *parent, const QString &apiName)
{
    return new MockEntityNetworkReplyHolder(parent, MockHttpResponseMgr::instance()->response(apiName));
}

QString clientLocalTimestamp()
{
    // Counted from the UTC epoch, so the machine's time zone does not change the value.
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}
