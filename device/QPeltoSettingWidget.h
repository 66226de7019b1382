// The student's settings dialog over the shade (a plain window until the dialog is built).
#pragma once

#include <QWidget>

class QPeltoSettingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QPeltoSettingWidget(QWidget *parent = nullptr);
};
