// A panel the user drags around inside its parent with the left button.
#pragma once

#include "widgets/IWidget.h"

#include <QPoint>

class WidgetDragMove : public IWidget
{
    Q_OBJECT
public:
    explicit WidgetDragMove(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_pressOffset;
};
