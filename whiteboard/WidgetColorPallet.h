// The colour palette popup of the drawing tools (a placeholder with the palette's signals until the palette is built).
#pragma once

#include <QColor>
#include <QWidget>

class WidgetColorPallet : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetColorPallet(QWidget *parent = nullptr);

signals:
    void getColor(const QColor &color);
    void signal_mouseOut();
    void signal_getColorIndex(int index);
};
