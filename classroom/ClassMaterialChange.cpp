#include "classroom/ClassMaterialChange.h"

#include "classroom/ClassWidget.h"
#include "core/BuiltinSettings.h"
#include "core/SignalBrushMgr.h"
#include "session/AppContext.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QtDebug>

void ClassMaterialChange::switchTo(ClassWidget &window, int type, const ClassInfoEntity &classInfo)
{
    qInfo().noquote() << QStringLiteral("switch material to %1").arg(type == 1 ? "Animation" : "Pdf");
    AppContext::instance()->setClassMaterialType(type);
    AnimationCoursewareView *courseware = window.getAnimationCoursewareView();
    auto *board = qobject_cast<WidgetWhiteBoard *>(window.whiteBoard());
    if (type == 1) {
        if (board != nullptr)
            board->hide();
        window.showAnimationMaterial();
        SignalBrushMgr::instance()->emitSetBrushObject(COURSE_MATERIAL_ANIMATION);
        return;
    }
    if (courseware != nullptr)
        courseware->hide();
    window.showPdfMaterial();
    SignalBrushMgr::instance()->emitSetBrushObject(COURSE_MATERIAL_PDF);
    if (board == nullptr || !board->materialFilePath().isEmpty())
        return;
    const ClassMaterial &material = classInfo.material;
    if (isStudentRole())
        board->setMaterialInfo(material.mid, material.mainurl, material.backurl);
    else
        board->setMaterialInfo(material.mid, material.tch_mainurl, material.tch_backurl);
    if (!material.mainurl.isEmpty() || !material.tch_mainurl.isEmpty())
        board->loadPdfMaterial();
}
