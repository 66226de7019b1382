// The student's drawing tool bar: pen, undo, eraser, colour and chat.
#pragma once

#include "whiteboard/WidgetInteraction.h"

#include <memory>

namespace Ui {
class WidgetInteractionStudent;
}

class WidgetInteractionStudent : public WidgetInteraction
{
    Q_OBJECT
public:
    explicit WidgetInteractionStudent(QWidget *parent);
    ~WidgetInteractionStudent() override;

    void setDrawToolsEnabled(bool enable) override;
    // Supervision: the drawing buttons stay off, whatever the boards ask for the pen later.
    void disableDrawButtons();

public slots:
    void slot_setEnablePenBtn(bool enable) override;
    void slot_setColorBtnImg(int idx) override;

protected:
    bool reportsDisabledPenHover() const override { return false; }

private:
    std::unique_ptr<Ui::WidgetInteractionStudent> ui;
    bool m_disabled = false;
};
