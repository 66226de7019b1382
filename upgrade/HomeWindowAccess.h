// What the upgrade windows may reach of the student main window. The composition root hands it to
// UpgradeMgr in its hooks, and UpgradeMgr to the windows it makes (the main window lives in a folder
// above this one).
#pragma once

#include <functional>

class QWidget;

struct HomeWindowAccess
{
    // The current student main window, or null.
    std::function<QWidget *()> mainWindow;
    // Its shade overlay, null before it was first shown.
    std::function<QWidget *()> shade;
    // Creates the shade overlay once and shows it.
    std::function<void()> showShade;
    // Its settings panel, null before it was first opened.
    std::function<QWidget *()> settingPanel;

    // Null-safe reads over the callbacks: nothing without a main window.
    QWidget *currentMainWindow() const;
    QWidget *currentShade() const;
    QWidget *currentSettingPanel() const;
};
