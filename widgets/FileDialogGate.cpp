/*
 * Sends each file request to the installed handler if there is one, otherwise to QFileDialog's
 * static functions.
 */
#include "widgets/FileDialogGate.h"

FileDialogGate::Handler &FileDialogGate::handler()
{
    static Handler current;
    return current;
}

void FileDialogGate::setHandler(Handler next)
{
    handler() = std::move(next);
}

QStringList FileDialogGate::getOpenFileNames(
    QWidget *parent, const QString &caption, const QString &folder, const QString &filter, QFileDialog::Options options)
{
    // The values follow the field order of Request; caption, folder and filter are all strings, so
    // swapping them would still compile.
    if (handler())
        return handler()({OpenFiles, parent, caption, folder, filter, options});
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, nullptr, options);
}

QString FileDialogGate::getSaveFileName(
    QWidget *parent, const QString &caption, const QString &folder, const QString &filter, QFileDialog::Options options)
{
    if (handler()) {
        const QStringList chosen = handler()({SaveFile, parent, caption, folder, filter, options});
        // value(0) gives an empty string for an empty list, so a cancelled choice needs no check
        // of its own.
        return chosen.value(0);
    }
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, nullptr, options);
}
