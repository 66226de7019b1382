// What the upgrade windows may reach of the student main window, handed down by the composition root
// (the main window lives in a folder above this one).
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
    // Gives the main window a new update prompt to keep and connect.
    std::function<void(QWidget *prompt)> hostUpdatePrompt;

    static const HomeWindowAccess &current();
    static void set(HomeWindowAccess access);

    // Null-safe helpers over the callbacks.
    static QWidget *currentMainWindow();
    static QWidget *currentShade();
    static QWidget *currentSettingPanel();
};
