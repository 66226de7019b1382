// The one road of the file choosers, so tests can answer them without a display.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class FileDialogGate
{
public:
    enum Kind
    {
        OpenFiles,
        SaveFile
    };

    struct Request
    {
        Kind kind = OpenFiles;
        QWidget *parent = nullptr;
        QString caption;
        QString folder;
        QString filter;
        QFileDialog::Options options;
    };

    // The chosen paths; empty when cancelled. A save dialog answers at most one.
    using Handler = std::function<QStringList(const Request &)>;

    static QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &folder,
        const QString &filter, QFileDialog::Options options = QFileDialog::Options());
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
        const QString &filter, QFileDialog::Options options = QFileDialog::Options());

    // Replaces the dialogs; an empty handler restores them.
    static void setHandler(Handler handler);

private:
    static Handler &handler();
};
