/*
 * Guards each getter against an unset callback, and asks for the shade or settings panel only
 * while a main window exists.
 */
#include "upgrade/HomeWindowAccess.h"

QWidget *HomeWindowAccess::currentMainWindow() const
{
    return mainWindow ? mainWindow() : nullptr;
}

QWidget *HomeWindowAccess::currentShade() const
{
    return currentMainWindow() && shade ? shade() : nullptr;
}

QWidget *HomeWindowAccess::currentSettingPanel() const
{
    return currentMainWindow() && settingPanel ? settingPanel() : nullptr;
}
