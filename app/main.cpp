#include "app/AppMain.h"
#include "classroom/ClassContainerCommands.h"
#include "classroom/WidgetClassRoom.h"
#include "whiteboard/AnimationWebEnginePage.h"
#include "widgets/WebVideoPlayForm.h"

#include <QtGlobal>

namespace {

// The classroom's after-class test page runs in the program's web page window.
QWidget *openHomeTestingWindow(WidgetClassRoom *room, const QString &classId, const QString &url)
{
    auto *form = new WebVideoPlayForm(classId, false);
    QObject::connect(
        form, &WebVideoPlayForm::signal_pageViewFormClosed, room, &WidgetClassRoom::slot_onHomeTestingViewClosed);
    form->loadUrl(url);
    return form;
}

} // namespace

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
    // Only the program links the web engine: its courseware views show their pages in it.
    AnimationWebEnginePage::install();
    ClassContainerCommands::setHomeTestingWindowFactory(&openHomeTestingWindow);
    return AppMain::run(argc, argv);
}
