// The pen choice popup of the drawing tools (a placeholder with the popup's signals until the popup is built).
#pragma once

#include "whiteboard/DrawLayer.h"

#include <QWidget>

class WidgetPens : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetPens(QWidget *parent = nullptr);

signals:
    void signal_getPenType(DRAW_TYPE type);
    void signal_mouseOut();

public slots:
    void slot_selectPenType(bool selected);
};
