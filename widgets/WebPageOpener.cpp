/*
 * Checks an address, hands it to an installed handler or else to the desktop, and reports the
 * outcome as a bool. Each failure goes through one path that logs the reason and shows a box with
 * the address, so the user can open it by hand. The handler is shared by the whole process, and
 * the user's role picks the title and language of the box.
 */
#include "widgets/WebPageOpener.h"

#include "core/BuiltinSettings.h"
#include "core/LogMask.h"
#include "core/Translatelanguage.h"
#include "widgets/MessageBoxGate.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

WebPageOpener::Handler &handler()
{
    // Created on first use and returned by reference, so setHandler replaces the very object
    // open() calls.
    static WebPageOpener::Handler current;
    return current;
}

// The student's boxes carry her product title, as all her other boxes do; the teacher's notice keeps its own.
QString boxTitle()
{
    return isStudentRole() ? Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0)
                           : QStringLiteral("pelto ");
}

// Returns false in every case, so open() can report and leave in one statement.
bool fail(const QString &address, const char *what, const char *why, QWidget *boxParent)
{
    qWarning("%s not opened: %s", what, why);
    MessageBoxGate::about(
        boxParent, boxTitle(), WebPageOpener::notOpenedText(QString::fromUtf8(what), address.trimmed()));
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
    // The scheme and host are checked before any opener is called, so a file: or mailto: address
    // never reaches the desktop.
    if (!isWebPage(url))
        return fail(address, what,
            address.isEmpty() ? "the address is empty" : "the address is not an http or https page", boxParent);
    // An empty std::function tests false, which selects the desktop.
    const bool opened = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        return fail(address, what, "no browser took it (none installed or no desktop handler)", boxParent);
    qInfo("%s opened: %s", what, qUtf8Printable(maskSecrets(address)));
    return true;
}

void WebPageOpener::tellNotOpened(const QString &address, QWidget *boxParent, const QString &page)
{
    qWarning("web page not opened: the desktop did not take it");
    MessageBoxGate::about(boxParent, boxTitle(), notOpenedText(page, address));
}

QString WebPageOpener::notOpenedText(const QString &page, const QString &address)
{
    const bool student = isStudentRole();
    const QString first = student ? QStringLiteral("网页打开失败，请手动打开。")
                                  : QStringLiteral("Failed to open web page, please open it manually.");
    const QString where = !address.isEmpty() ? address
        : student                            ? QStringLiteral("（没有网址）")
                                             : QStringLiteral("(no address)");
    if (page.isEmpty())
        return first + QLatin1Char('\n') + where;
    // A teacher's call with page "Help" and an empty address gives the first line, then "Help: (no
    // address)".
    return first + QLatin1Char('\n') + page + (student ? QStringLiteral("：") : QStringLiteral(": ")) + where;
}

void WebPageOpener::setHandler(Handler next)
{
    handler() = std::move(next);
}
