#include "widgets/WebWindowHooks.h"

#include <QDebug>

namespace {

WebWindowHooks::ContentOpener &contentOpener()
{
    static WebWindowHooks::ContentOpener opener;
    return opener;
}

WebWindowHooks::PageOpener &pageOpener()
{
    static WebWindowHooks::PageOpener opener;
    return opener;
}

WebWindowHooks::PageOpener &mediaPageOpener()
{
    static WebWindowHooks::PageOpener opener;
    return opener;
}

} // namespace

void WebWindowHooks::setContentOpener(ContentOpener opener)
{
    contentOpener() = std::move(opener);
}

void WebWindowHooks::setPageOpener(PageOpener opener)
{
    pageOpener() = std::move(opener);
}

void WebWindowHooks::setMediaPageOpener(PageOpener opener)
{
    mediaPageOpener() = std::move(opener);
}

QWidget *WebWindowHooks::openContentPage(
    MinorTypeEnum type, const QString &title, const QString &url, const ContentClosed &onClosed)
{
    if (!contentOpener()) {
        qWarning("web windows: no content window opener installed");
        return nullptr;
    }
    // A copy runs, so an opener may install its successor while it runs.
    const auto opener = contentOpener();
    return opener(type, title, url, onClosed);
}

QWidget *WebWindowHooks::openClassPage(
    const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed)
{
    if (!pageOpener()) {
        qWarning("web windows: no class page window opener installed");
        return nullptr;
    }
    // A copy runs, so an opener may install its successor while it runs.
    const auto opener = pageOpener();
    return opener(classId, title, url, onClosed);
}

QWidget *WebWindowHooks::openMediaClassPage(
    const QString &classId, const QString &title, const QString &url, const PageClosed &onClosed)
{
    if (!mediaPageOpener()) {
        qWarning("web windows: no media page window opener installed");
        return nullptr;
    }
    // A copy runs, so an opener may install its successor while it runs.
    const auto opener = mediaPageOpener();
    return opener(classId, title, url, onClosed);
}
