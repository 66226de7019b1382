// The entry of the web engine plugin: the program loads it the first time a web window or an H5
// courseware page is opened (app/WebEngineLoader).
#include "whiteboard/AnimationWebEnginePage.h"
#include "widgets/WebWindowInstaller.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void peltoWebEngineInstall()
{
    AnimationWebEnginePage::install();
    WebWindowInstaller::install();
}

extern "C" Q_DECL_EXPORT void peltoWebEngineClearHttpCache()
{
    WebWindowInstaller::clearHttpCache();
}

extern "C" Q_DECL_EXPORT void peltoWebEngineWarmUp()
{
    WebWindowInstaller::warmUp();
}

extern "C" Q_DECL_EXPORT void peltoWebEngineDrawOffScreen(void (*drawn)())
{
    WebWindowInstaller::drawOffScreen(drawn);
}
