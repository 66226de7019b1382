// Shows a local folder in the desktop's file manager, and says so plainly where none takes it.
#pragma once

#include <QString>

#include <functional>

class QUrl;
class QWidget;

class FolderOpener
{
public:
    // Hands a folder's address to the desktop; true when it was taken.
    using Handler = std::function<bool(const QUrl &url)>;

    // Opens the folder; when no file manager takes it, shows over boxParent that the folder could not
    // be shown, with its path to open by hand, in the role's language. False when nothing opened.
    static bool open(const QString &folder, QWidget *boxParent);
    // The box's text for the folder.
    static QString notOpenedText(const QString &folder);

    // Tests: replaces the desktop; an empty handler restores it.
    static void setHandler(Handler handler);
};
