// Opens the help and forgot-password pages in the system browser; tests put a recorder in its place.
#pragma once

#include <QUrl>

#include <functional>

bool openLoginUrl(const QUrl &url);
// null restores the system browser.
void setLoginUrlOpener(std::function<bool(const QUrl &)> opener);
