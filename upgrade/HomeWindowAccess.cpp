#include "upgrade/HomeWindowAccess.h"

namespace {
HomeWindowAccess &stored()
{
    static HomeWindowAccess access;
    return access;
}
} // namespace

const HomeWindowAccess &HomeWindowAccess::current()
{
    return stored();
}

void HomeWindowAccess::set(HomeWindowAccess access)
{
    stored() = std::move(access);
}

QWidget *HomeWindowAccess::currentMainWindow()
{
    return stored().mainWindow ? stored().mainWindow() : nullptr;
}

QWidget *HomeWindowAccess::currentShade()
{
    return currentMainWindow() && stored().shade ? stored().shade() : nullptr;
}

QWidget *HomeWindowAccess::currentSettingPanel()
{
    return currentMainWindow() && stored().settingPanel ? stored().settingPanel() : nullptr;
}
