#include "app/AppMain.h"
#include "app/WebEngineLoader.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
    // The web engine is a plugin: its courseware views and web windows load it when first opened.
    WebEngineLoader::installHooks();
    return AppMain::run(argc, argv);
}
