#include "classroom/ClassToolButtons.h"
#include "classroom/ClassVideoSelection.h"

#include "chat/WidgetChatBase.h"
#include "classroom/ClassChatHooks.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassWidget.h"
#include "classroom/TeacherNewCourseTips.h"
#include "classroom/WidgetAwardsList.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Translatelanguage.h"
#include "net/ApiHost.h"
#include "session/AppContext.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/IDrawingBoard.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/WebPageOpener.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QtDebug>

IDrawingBoard *ClassToolButtons::whiteBoard(ClassWidget &window)
{
    return dynamic_cast<IDrawingBoard *>(window.whiteBoard());
}

void ClassToolButtons::togglePopup(ClassWidget &window, QWidget *popup)
{
    if (popup == nullptr)
        return;
    if (popup->isVisible()) {
        popup->hide();
        return;
    }
    popup->move(window.selection()->placePopup(popup));
    popup->show();
    popup->raise();
}

void ClassToolButtons::colorClicked(ClassWidget &window)
{
    togglePopup(window, window.colorPallet());
}

void ClassToolButtons::chatClicked(ClassWidget &window)
{
    window.chatHooks()->toggleChat();
}

void ClassToolButtons::trophyClicked(ClassWidget &window)
{
    WidgetAwardsList *list = window.awardsList();
    if (list == nullptr) {
        window.state().awardsShown = false;
        return;
    }
    window.state().awardsShown = !window.state().awardsShown;
    if (window.state().awardsShown) {
        list->move(window.selection()->placePopup(list));
        list->show();
        list->raise();
    } else {
        list->hide();
    }
}

void ClassToolButtons::penHovered(ClassWidget &window, bool hovered)
{
    WidgetPens *pens = window.pensPopup();
    if (pens == nullptr)
        return;
    if (hovered) {
        pens->show();
        pens->raise();
        return;
    }
    // The popup stays while the cursor moves from the button up into it.
    QRect area(pens->mapToGlobal(QPoint(0, 0)), pens->size());
    if (WidgetInteraction *bar = window.interaction())
        area.setBottom(bar->mapToGlobal(QPoint(0, 0)).y() + 1);
    if (!area.contains(QCursor::pos()) || QApplication::mouseButtons() != Qt::NoButton)
        pens->hide();
}

void ClassToolButtons::tipsClicked(ClassWidget &window)
{
    window.state().tipsShown = !window.state().tipsShown;
    if (TeacherNewCourseTips *tips = window.demands()->tipsPanel())
        tips->setVisible(window.state().tipsShown);
}

void ClassToolButtons::helpdeskClicked(ClassWidget &window)
{
    if (!isStudentRole()) {
        window.chatHooks()->helpdesk();
        return;
    }
    // The class's begin by the server-corrected clock: a wrong local clock neither opens it early nor refuses it.
    const qint64 nowSecs = (window.session().timers()->nowMs() + AppContext::instance()->timeOffset()) / 1000;
    if (nowSecs >= window.state().classInfo.begin_time.toLongLong() + kHomeTestingAfterSeconds) {
        emit window.signal_openHomeTesting();
        return;
    }
    MessageBoxGate::information(nullptr, QStringLiteral("提示"), QStringLiteral("课程内容上完后才可进行出门闯关"));
}

void ClassToolButtons::turnPage(ClassWidget &window, int step)
{
    if (AppContext::instance()->classMaterialType() == 1) {
        AnimationCoursewareView *view = window.getAnimationCoursewareView();
        if (view != nullptr && view->isResourcesLoaded())
            view->gotoPage(view->getCurrentPage() + step, true);
        return;
    }
    auto *board = qobject_cast<WidgetWhiteBoard *>(window.whiteBoard());
    if (board == nullptr)
        return;
    if (step > 0)
        board->on_btnNextPage_clicked();
    else
        board->on_btnPrePage_clicked();
}

void ClassToolButtons::zoom(ClassWidget &window, int direction)
{
    auto *board = qobject_cast<WidgetWhiteBoard *>(window.whiteBoard());
    if (board == nullptr)
        return;
    if (direction > 0)
        board->on_btnZoomIn_clicked();
    else if (direction < 0)
        board->on_btnZoomOut_clicked();
    else
        board->on_btnZoomReset_clicked();
}

void ClassToolButtons::switchClicked(ClassWidget &window)
{
    int type = 0;
    if (!isStudentRole()) {
        type = AppContext::instance()->classMaterialType() != 1 ? 1 : 0;
        window.material()->switchClassMaterial(type);
        type = AppContext::instance()->classMaterialType();
    }
    window.material()->sendMaterialSwitch(type);
}

void ClassToolButtons::openHelpUrl(ClassWidget &window)
{
    const QString url = getHelpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo().noquote() << "open help button is code:" << opened << "url:" << url;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_help"), QStringLiteral("{code:%1, url:%2}").arg(opened ? 1 : 0).arg(url));
    if (!opened)
        WebPageOpener::tellNotOpened(url, &window);
}

int ClassToolButtons::deviceChangeMessageBox(ClassWidget &window, const QString &messageKey)
{
    Translatelanguage *texts = Translatelanguage::instance();
    return MessageBoxGate::information(&window, texts->translate(QStringLiteral("pelto"), 0),
        texts->translate(messageKey, 0), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

void ClassToolButtons::connectForm(ClassWidget &window, QPushButton *helpdesk, QPushButton *updateClass)
{
    const ClassFormParts &form = window.form();
    ClassWidget *w = &window;
    QObject::connect(form.btnTips, &QPushButton::clicked, w, [w] { tipsClicked(*w); });
    QObject::connect(form.btnZoomIn, &QPushButton::clicked, w, [w] { zoom(*w, 1); });
    QObject::connect(form.btnZoomOut, &QPushButton::clicked, w, [w] { zoom(*w, -1); });
    QObject::connect(form.btnZoomReset, &QPushButton::clicked, w, [w] { zoom(*w, 0); });
    QObject::connect(form.btnPrePage, &QPushButton::clicked, w, [w] { turnPage(*w, -1); });
    QObject::connect(form.btnNextPage, &QPushButton::clicked, w, [w] { turnPage(*w, 1); });
    QObject::connect(form.btnSwitch, &QPushButton::clicked, w, [w] { switchClicked(*w); });
    QObject::connect(form.btnTurnPageControll, &QPushButton::clicked, w, [w] { w->functions()->toggleTurnPageLock(); });
    QObject::connect(helpdesk, &QPushButton::clicked, w, [w] { helpdeskClicked(*w); });
    QObject::connect(updateClass, &QPushButton::clicked, w, [w] { w->session().transportUpkeep()->reEnterClass(); });
}

void ClassToolButtons::wireDrawingTools(ClassWidget &window)
{
    WidgetColorPallet *pallet = window.colorPallet();
    WidgetPens *pens = window.pensPopup();
    // The board takes its pen colour from the palette once the drawing tools are wired to it.
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(window.whiteBoard())) {
        QObject::connect(pallet, &WidgetColorPallet::signal_mouseOut, board, &WidgetWhiteBoard::mouseIn);
        QObject::connect(pallet, &WidgetColorPallet::getColor, board, &WidgetWhiteBoard::setColor);
        QObject::connect(&window, &ClassWidget::signal_releaseUserList, board, &WidgetWhiteBoard::slot_releaseUserList);
    }
    QObject::connect(pens, &WidgetPens::signal_getPenType, &window, &ClassWidget::on_pen_selected);
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(window.whiteBoard()))
        QObject::connect(pens, &WidgetPens::signal_getPenType, board, &WidgetWhiteBoard::slot_getPenType);

    WidgetInteraction *interaction = window.interaction();
    if (interaction == nullptr || (window.whiteBoard() == nullptr && window.getAnimationCoursewareView() == nullptr))
        return;
    SignalBrushMgr *brushes = SignalBrushMgr::instance();
    QObject::connect(
        brushes, &SignalBrushMgr::signal_setClickedTextBtn, interaction, &WidgetInteraction::slot_setClickedTextBtn);
    QObject::connect(
        brushes, &SignalBrushMgr::signal_setClickedPenBtn, interaction, &WidgetInteraction::slot_setClickedPenBtn);
    QObject::connect(
        brushes, &SignalBrushMgr::signal_setEnablePenBtn, interaction, &WidgetInteraction::slot_setEnablePenBtn);
    QObject::connect(brushes, &SignalBrushMgr::signal_setClickedPenBtn, pens, &WidgetPens::slot_selectPenType);
    QObject::connect(brushes, &SignalBrushMgr::signal_hideWidgetPens, pens, &QWidget::hide);
    QObject::connect(
        pallet, &WidgetColorPallet::signal_getColorIndex, interaction, &WidgetInteraction::slot_setColorBtnImg);
}
