// The drawing tool bar's view of a role's class window: the steps both roles' windows take alike.
#pragma once

#include "classroom/ClassToolButtons.h"
#include "classroom/ClassWidget.h"
#include "session/UserList.h"

#include <QtDebug>

// Window derives from ClassWidget and from this; Tools is the tool bar's interface of the role.
template<typename Window, typename Tools> class ClassWindowTools : public Tools
{
public:
    IDrawingBoard *drawingWhiteBoard() override { return ClassToolButtons::whiteBoard(window()); }
    IDrawingBoard *drawingCoursewareView() override { return nullptr; }
    int getCurrentUserPaletteType() override
    {
        UserList *users = window().userList();
        if (users == nullptr) {
            qWarning() << "userList is nullptr";
            return 0;
        }
        return users->getCurrentUser().paletteType;
    }
    void on_btnPen_clicked() override { }
    void on_btnPen_hovered_changed(bool hovered) override { ClassToolButtons::penHovered(window(), hovered); }
    void on_btnColor_clicked() override { ClassToolButtons::colorClicked(window()); }
    void on_btnChat_clicked() override { ClassToolButtons::chatClicked(window()); }
    void on_btnTrophy_clicked() override { ClassToolButtons::trophyClicked(window()); }

private:
    Window &window() { return static_cast<Window &>(*this); }
};
