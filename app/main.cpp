#include "app/AppMain.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
    return AppMain::run(argc, argv);
}
