// Opens addresses that come from the server in the system browser, only when they are web pages.
#pragma once

#include <QString>

#include <functional>

class QUrl;
class QWidget;

class WebPageOpener
{
public:
    // Hands a URL to the desktop; true when it was taken.
    using Handler = std::function<bool(const QUrl &url)>;

    // A non-empty http or https address with a host.
    static bool isWebPage(const QUrl &url);
    // Opens the address (parsed tolerantly) when it is a web page; otherwise, or when the desktop
    // refuses it, logs a warning naming what it was and shows "Failed to open web page, please open it
    // manually." over boxParent (none: a box of its own). False when nothing was opened.
    static bool open(const QString &address, const char *what, QWidget *boxParent = nullptr);
    // For callers with an opener of their own: the same box, with the address to open by hand.
    static void tellNotOpened(const QString &address, QWidget *boxParent = nullptr);

    // Tests: replaces the desktop; an empty handler restores it.
    static void setHandler(Handler handler);
};
