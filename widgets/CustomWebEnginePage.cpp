/*
 * Filters navigation by comparing each clicked link with one configured address and lets the rest
 * through without asking the base class.
 */
#include "widgets/CustomWebEnginePage.h"

#include "core/BuiltinSettings.h"

CustomWebEnginePage::CustomWebEnginePage(QObject *parent)
    : WebEnginePageBase(parent)
{ }

CustomWebEnginePage::~CustomWebEnginePage() = default;

bool CustomWebEnginePage::isRefusedLink(const QUrl &url, NavigationType type)
{
    if (type != NavigationTypeLinkClicked)
        return false;
    // An empty setting refuses nothing. Both addresses are written out fully encoded, so the whole
    // address has to match, query included.
    const QString blocked = blockedProfileUrl();
    return !blocked.isEmpty() && url.toString(QUrl::FullyEncoded) == QUrl(blocked).toString(QUrl::FullyEncoded);
}

bool CustomWebEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(isMainFrame)
    if (isRefusedLink(url, type)) {
        qInfo("<WebPage> link to the profile page not followed.");
        return false;
    }
    return true;
}
