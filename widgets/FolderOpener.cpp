/*
 * Turns a folder path into a local file address and offers it to the installed handler or the
 * desktop; a refusal is logged and shown in a message box.
 */
#include "widgets/FolderOpener.h"

#include "core/BuiltinSettings.h"
#include "core/Translatelanguage.h"
#include "widgets/MessageBoxGate.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace {

// One handler for the whole program, empty until setHandler fills it; an empty std::function tests
// as false, which selects the desktop.
FolderOpener::Handler &handler()
{
    static FolderOpener::Handler current;
    return current;
}

} // namespace

bool FolderOpener::open(const QString &folder, QWidget *boxParent)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    const bool opened = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        // Without a file manager (or a desktop handler for folders) the click would otherwise do nothing.
        qWarning("folder not opened: no file manager took it");
        MessageBoxGate::about(
            boxParent, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0), notOpenedText(folder));
    }
    // The box does not change the result: the caller still gets false.
    return opened;
}

QString FolderOpener::notOpenedText(const QString &folder)
{
    // The path is shown with the platform's own separators, since the user is to open it by hand.
    const QString path = QDir::toNativeSeparators(folder);
    return isStudentRole() ? QStringLiteral("没有可以打开目录的文件管理器，请手动打开：\n") + path
                           : QStringLiteral("No file manager could open the folder; please open it yourself:\n") + path;
}

void FolderOpener::setHandler(Handler next)
{
    handler() = std::move(next);
}
