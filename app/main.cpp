#include "app/AppMain.h"
#include "device/QPeltoSettingWidget.h"
#include "whiteboard/AnimationWebEnginePage.h"
#include "widgets/WebWindowInstaller.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
    // Only the program links the web engine: its courseware views and web windows show their pages in it.
    AnimationWebEnginePage::install();
    WebWindowInstaller::install();
    // The settings panel's "Clear" empties the web pages' cache along with the course files.
    QPeltoSettingWidget::setHttpCacheClearer(&WebWindowInstaller::clearHttpCache);
    return AppMain::run(argc, argv);
}
