// The drawing tool bar's view of a role's class window: the steps both roles' windows take alike, done by
// the window's tool buttons.
#pragma once

#include "classroom/ClassToolButtons.h"

// A role window derives from ClassWidget and from this, and hands over its tool buttons once its init has
// made them; Tools is the tool bar's interface of the role. Until then the buttons do nothing.
template<typename Tools> class ClassWindowTools : public Tools
{
public:
    void setToolButtons(ClassToolButtons *buttons) { m_buttons = buttons; }

    IDrawingBoard *drawingWhiteBoard() override { return m_buttons != nullptr ? m_buttons->whiteBoard() : nullptr; }
    IDrawingBoard *drawingCoursewareView() override { return nullptr; }
    int getCurrentUserPaletteType() override { return m_buttons != nullptr ? m_buttons->ownPaletteType() : 0; }
    void on_btnPen_clicked() override { }
    void on_btnPen_hovered_changed(bool hovered) override { call(&ClassToolButtons::penHovered, hovered); }
    void on_btnColor_clicked() override { call(&ClassToolButtons::colorClicked); }
    void on_btnChat_clicked() override { call(&ClassToolButtons::chatClicked); }
    void on_btnTrophy_clicked() override { call(&ClassToolButtons::trophyClicked); }

private:
    template<typename Step, typename... Args> void call(Step step, Args... args)
    {
        if (m_buttons != nullptr)
            (m_buttons->*step)(args...);
    }

    ClassToolButtons *m_buttons = nullptr; // the window's; lives as long as the window
};
