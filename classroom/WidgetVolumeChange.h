// The holder of a tool bar's audio button; a widget of its own so style sheets can select it.
#pragma once

#include <QWidget>

class WidgetVolumeChange : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetVolumeChange(QWidget *parent = nullptr);
};
