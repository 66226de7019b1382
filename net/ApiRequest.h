// The steps every REST facade call shares: the URL of the path, the request, and its entity holder.
#pragma once

#include <QMap>
#include <QString>

class EntityNetworkReplyHolder;
class QObject;

using ApiParams = QMap<QString, QString>;

// No time-out.
constexpr int kApiNoTimeout = -1;

// GET or POST of the API path, forced to https, wrapped in a new holder parented to parent.
EntityNetworkReplyHolder *apiGet(QObject *parent, const QString &path, ApiParams params, int timeoutMs);
EntityNetworkReplyHolder *apiPost(QObject *parent, const QString &path, ApiParams params, int timeoutMs);
// POST of a call that changes state on the server: never sent twice (HttpMgr::postOnce).
EntityNetworkReplyHolder *apiPostOnce(QObject *parent, const QString &path, ApiParams params, int timeoutMs);
// GET of a URL used as it is.
EntityNetworkReplyHolder *urlGet(QObject *parent, const QString &url, ApiParams params, int timeoutMs);
// POST of the configuration value under key, and of the server's clock against ours: the same call for both
// roles.
EntityNetworkReplyHolder *apiConfigByKey(QObject *parent, const QString &key, int timeoutMs);
EntityNetworkReplyHolder *apiServerTime(QObject *parent, int timeoutMs);
// The canned answer of the API name, delivered without a request.
EntityNetworkReplyHolder *cannedReply(QObject *parent, const QString &apiName);

// The local time in milliseconds since the epoch, in decimal.
QString clientLocalTimestamp();
