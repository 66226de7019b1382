// The camera and audio buttons of the class window's tool bar (a placeholder until the in-class device panel is built).
#pragma once

#include <QWidget>

class ClassWidgetSetting : public QWidget
{
    Q_OBJECT
public:
    explicit ClassWidgetSetting(QWidget *parent = nullptr);
};
