// Which API server the program talks to, the network lines, scheme forcing and the few fixed URLs.
#pragma once

#include <QString>

class QUrl;

// The API base URL in force (no trailing "/"): the developer's server in the develop
// environment, else the chosen line's host.
QString getApiBaseUrl();
// The line table's base URL for a line type; the develop server for every line in the develop environment.
QString getApiBaseUrlForNetLink(int netLinkType);
// Base URL + path, forced to https or http.
QString getUrl(const QString &path, bool isHttps);
// The API base URL without its scheme.
QString getApiHost();
// The main API host name; also the name a certificate must carry on the fixed-address line.
QString mainApiHostName();
// The name to verify the server certificate against when it differs from the URL's host (the
// fixed-address line reaches the API server by IP); empty otherwise.
QString apiPeerVerifyName(const QUrl &url);

QString toHttpsUrl(const QString &url);
QString toHttpUrl(const QString &url);
QString switchUrlScheme(const QString &url);

// The network line the user picked in the line chooser (0 to 4); 0 at start, not kept between runs.
int getNetLinkType();
void setNetLinkType(int netLinkType);

// "api_server" of dev_config.ini, or the develop fallback server when it is missing or empty.
QString devApiServer();

QString getWebLoginUrl();
QString getHelpUrl();
QString getLogTrackUrl();
// The log service's class event store, on the same host as the platform log.
QString getClassEventTrackUrl();
