/*
 * Keeps one replaceable opener for each of three window kinds and forwards open requests to it.
 * The setters fill the slots of a single shared object, and the open calls pass a slot's opener
 * and their arguments to one template, which returns the opener's window or null.
 */
#include "widgets/WebWindowHooks.h"

#include <QDebug>

namespace {

struct Openers
{
    WebWindowHooks::ContentOpener content;
    WebWindowHooks::PageOpener page;
    WebWindowHooks::PageOpener mediaPage;
};

Openers &openers()
{
    // Built on first use, so a setter works however early it is called.
    static Openers installed;
    return installed;
}

// Takes the opener by value: the copy runs, so an opener may install its successor while it runs.
template<typename Opener, typename... Args> QWidget *runOpener(Opener opener, const char *kind, const Args &...args)
{
    // Calling an empty std::function would throw, so this check turns an uninstalled opener into a
    // warning and null.
    if (!opener) {
        qWarning("web windows: no %s window opener installed", kind);
        return nullptr;
    }
    return opener(args...);
}

} // namespace

void WebWindowHooks::setContentOpener(ContentOpener opener)
{
    // An empty opener moved in here leaves the slot empty, so later calls return null.
    openers().content = std::move(opener);
}

void WebWindowHooks::setPageOpener(PageOpener opener)
{
    openers().page = std::move(opener);
}

void WebWindowHooks::setMediaPageOpener(PageOpener opener)
{
    openers().mediaPage = std::move(opener);
}

QWidget *WebWindowHooks::openContentPage(
    MinorTypeEnum type, const QString &title, const QString &url, const ContentClosed &onClosed)
{
    return runOpener(openers().content, "content", type, title, url, onClosed);
}

QWidget *WebWindowHooks::openClassPage(
    const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed)
{
    return runOpener(openers().page, "class page", classId, title, url, onClosed);
}

QWidget *WebWindowHooks::openMediaClassPage(
    const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed)
{
    return runOpener(openers().mediaPage, "media page", classId, title, url, onClosed);
}
