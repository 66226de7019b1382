/*
 * Sends login page URLs through one replaceable function, which starts as the desktop's own
 * opener.
 */
#include "login/LoginUrlOpener.h"

#include <QDesktopServices>

namespace {

std::function<bool(const QUrl &)> &opener()
{
    // Created on first use, so the order of static initialisation does not matter.
    static std::function<bool(const QUrl &)> open = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return open;
}

} // namespace

bool openLoginUrl(const QUrl &url)
{
    return opener()(url);
}

void setLoginUrlOpener(std::function<bool(const QUrl &)> open)
{
    opener() = open ? std::move(open) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}
