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
    // refuses it, logs a warning naming what it was and shows over boxParent (none: a box of its own)
    // that the page did not open, with the page's name (what) and its address to open by hand. False
    // when nothing was opened.
    static bool open(const QString &address, const char *what, QWidget *boxParent = nullptr);
    // For callers with an opener of their own: the same box, with the page's name when given.
    static void tellNotOpened(const QString &address, QWidget *boxParent = nullptr, const QString &page = QString());
    // The box's text: the first line in the role's language ("Failed to open web page, please open it
    // manually." for the teacher), then the page's name and its address.
    static QString notOpenedText(const QString &page, const QString &address);

    // Tests: replaces the desktop; an empty handler restores it.
    static void setHandler(Handler handler);
};
