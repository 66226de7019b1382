#include "widgets/WebPageOpener.h"

#include "core/LogMask.h"
#include "widgets/MessageBoxGate.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

WebPageOpener::Handler &handler()
{
    static WebPageOpener::Handler current;
    return current;
}

const QString kNotOpenedText = QStringLiteral("Failed to open web page, please open it manually.");

bool fail(const char *what, const char *why, QWidget *boxParent)
{
    qWarning("%s not opened: %s", what, why);
    MessageBoxGate::about(boxParent, QStringLiteral("pelto "), kNotOpenedText);
    return false;
}

} // namespace

bool WebPageOpener::isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool WebPageOpener::open(const QString &address, const char *what, QWidget *boxParent)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!isWebPage(url))
        return fail(
            what, address.isEmpty() ? "the address is empty" : "the address is not an http or https page", boxParent);
    const bool opened = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        return fail(what, "the desktop did not take it", boxParent);
    qInfo("%s opened: %s", what, qUtf8Printable(maskSecrets(address)));
    return true;
}

void WebPageOpener::tellNotOpened(const QString &address, QWidget *boxParent)
{
    qWarning("web page not opened: the desktop did not take it");
    MessageBoxGate::about(boxParent, QStringLiteral("pelto "), kNotOpenedText + QLatin1Char('\n') + address);
}

void WebPageOpener::setHandler(Handler next)
{
    handler() = std::move(next);
}
