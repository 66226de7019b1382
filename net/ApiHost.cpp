/*
 * Works out the base URL for API calls from the environment and the chosen network line, and
 * builds request, page and log URLs. s_netLinkType holds the line for the whole process:
 * setNetLinkType changes it and the next getApiBaseUrl reads it, so a URL built earlier keeps its
 * old host. In the develop environment the configured server takes the place of the line's host,
 * the help pages' host and the log host, while the login page stays on the web site.
 */
#include "net/ApiHost.h"

#include "core/BuiltinSettings.h"
#include "core/DevConfig.h"

#include <QDebug>
#include <QUrl>

namespace {

// Hosts of the deployment. The fixed addresses are the API server's own, one per role, for
// networks whose name resolution fails.
const QString kMainApiHost = QStringLiteral("api.pelto.example");
const QString kUsApiHost = QStringLiteral("api-us.pelto.example");
const QString kEuropeApiHost = QStringLiteral("api-eu.pelto.example");
const QString kSingaporeApiHost = QStringLiteral("api-sg.pelto.example");
const QString kStudentFixedAddress = QStringLiteral("203.0.113.12");
const QString kTeacherFixedAddress = QStringLiteral("203.0.113.13");
const QString kWebSiteHost = QStringLiteral("www.pelto.example");
const QString kLogTrackHost = QStringLiteral("pelto-log.example");
// A developer without dev_config.ini reaches a server on the own machine, never a shared host.
const QString kDevFallbackServer = QStringLiteral("http://127.0.0.1:8080");

const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

// Line types: 0 main host, 1 United States, 2 Europe, 3 Singapore, 4 fixed address.
constexpr int kLineUs = 1;
constexpr int kLineEurope = 2;
constexpr int kLineSingapore = 3;
constexpr int kLineFixedAddress = 4;

int s_netLinkType = 0;

bool isDevelopEnv()
{
    return apiEnvType() == 0;
}

QString lineBaseUrl(int netLinkType)
{
    qDebug() << "netLinkType:" << netLinkType;
    // A developer's run reaches only the develop server, whichever line is chosen.
    if (isDevelopEnv())
        return devApiServer().trimmed();
    switch (netLinkType) {
    case kLineUs:
        return kHttps + kUsApiHost;
    case kLineEurope:
        return kHttps + kEuropeApiHost;
    case kLineSingapore:
        return kHttps + kSingaporeApiHost;
    case kLineFixedAddress:
        // The one line with plain http in the table; getUrl with isHttps set still turns it into
        // https. The role picks the address, and apiPeerVerifyName recognises both.
        return kHttp + (isStudentRole() ? kStudentFixedAddress : kTeacherFixedAddress);
    default:
        return kHttps + kMainApiHost;
    }
}

} // namespace

QString getApiBaseUrl()
{
    // lineBaseUrl makes the same check, but asking first keeps its line log out of a develop run.
    if (isDevelopEnv())
        return devApiServer().trimmed();
    return lineBaseUrl(s_netLinkType);
}

QString getApiBaseUrlForNetLink(int netLinkType)
{
    return lineBaseUrl(netLinkType);
}

QString getUrl(const QString &path, bool isHttps)
{
    // The two parts are joined as they are and the table's hosts have no trailing slash, so path
    // must begin with "/".
    const QString joined = getApiBaseUrl() + path;
    const QString url = isHttps ? toHttpsUrl(joined) : toHttpUrl(joined);
    qInfo().noquote() << QStringLiteral("getUrl, isHttps:%1, url:%2").arg(isHttps ? 1 : 0).arg(url);
    return url;
}

QString getApiHost()
{
    QString base = getApiBaseUrl();
    if (base.startsWith(kHttps))
        return base.remove(kHttps);
    if (base.startsWith(kHttp))
        return base.remove(kHttp);
    return kMainApiHost;
}

QString mainApiHostName()
{
    return kMainApiHost;
}

QString apiPeerVerifyName(const QUrl &url)
{
    // QUrl::host leaves out scheme, port and path, so a fixed address matches whatever surrounds
    // it.
    const QString host = url.host();
    if (host == kStudentFixedAddress || host == kTeacherFixedAddress)
        return kMainApiHost;
    return QString();
}

QString toHttpsUrl(const QString &url)
{
    if (!url.startsWith(kHttp, Qt::CaseInsensitive))
        return url;
    QString result = url;
    return result.replace(kHttp, kHttps, Qt::CaseInsensitive);
}

QString toHttpUrl(const QString &url)
{
    if (!url.startsWith(kHttps, Qt::CaseInsensitive))
        return url;
    QString result = url;
    return result.replace(kHttps, kHttp, Qt::CaseInsensitive);
}

QString switchUrlScheme(const QString &url)
{
    // Text with neither scheme also goes to toHttpsUrl, which returns it unchanged, so only http
    // and https URLs flip.
    return url.startsWith(kHttps, Qt::CaseInsensitive) ? toHttpUrl(url) : toHttpsUrl(url);
}

int getNetLinkType()
{
    return s_netLinkType;
}

void setNetLinkType(int netLinkType)
{
    s_netLinkType = netLinkType;
}

QString devApiServer()
{
    const QString server = devConfigValue(QStringLiteral("api_server"));
    return server.isEmpty() ? kDevFallbackServer : server;
}

QString getWebLoginUrl()
{
    return kHttps + kWebSiteHost + QStringLiteral("/index/login");
}

QString getHelpUrl()
{
    const QString path = isStudentRole() ? QStringLiteral("/Web/Index/helph5") : QStringLiteral("/Web/Index/faq");
    // A develop build's pages are its server's, as its calls and reports are.
    if (isDevelopEnv()) {
        QString server = devApiServer().trimmed();
        while (server.endsWith(QLatin1Char('/')))
            server.chop(1);
        return server + path;
    }
    return kHttps + kWebSiteHost + path;
}

QString getLogTrackUrl()
{
    // The network line plays no part here; only the develop environment changes the log host.
    if (isDevelopEnv())
        return devApiServer().trimmed() + QStringLiteral("/logstores/pelto-platform-log/track");
    return QStringLiteral("http://") + kLogTrackHost + QStringLiteral("/logstores/pelto-platform-log/track");
}

QString getClassEventTrackUrl()
{
    if (isDevelopEnv())
        return devApiServer().trimmed() + QStringLiteral("/logstores/pelto-classroom-event/track");
    return QStringLiteral("http://") + kLogTrackHost + QStringLiteral("/logstores/pelto-classroom-event/track");
}
