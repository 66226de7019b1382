// Base of the class window's drawing tool bar panels (a placeholder with the panels' slots until the tool bars are
// built).
#pragma once

#include <QWidget>

class WidgetInteraction : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetInteraction(QWidget *parent = nullptr);

public slots:
    virtual void slot_setClickedTextBtn(bool clicked) { (void)clicked; }
    virtual void slot_setClickedPenBtn(bool clicked) { (void)clicked; }
    virtual void slot_setEnablePenBtn(bool enabled) { (void)enabled; }
    virtual void slot_setColorBtnImg(int index) { (void)index; }
};
