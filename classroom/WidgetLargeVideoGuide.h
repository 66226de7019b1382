// The first-use guide over the enlarged teacher video (a placeholder until enlargement is built).
#pragma once

#include <QWidget>

class WidgetLargeVideoGuide : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetLargeVideoGuide(QWidget *parent = nullptr);

    // Places the guide's pointer at the teacher's tile.
    void moveGuide(int tileX, int tileY, int windowX, int windowY);
};
