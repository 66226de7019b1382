#include "classroom/ClassToolButtons.h"

#include "chat/WidgetChatBase.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetAwardsList.h"
#include "whiteboard/IDrawingBoard.h"
#include "whiteboard/WidgetColorPallet.h"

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
    popup->move(window.placePopup(popup));
    popup->show();
    popup->raise();
}

void ClassToolButtons::colorClicked(ClassWidget &window)
{
    togglePopup(window, window.colorPallet());
}

void ClassToolButtons::chatClicked(ClassWidget &window)
{
    togglePopup(window, window.chatWidget());
}

void ClassToolButtons::trophyClicked(ClassWidget &window)
{
    togglePopup(window, window.awardsList());
}
